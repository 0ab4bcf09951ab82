# Thin wrapper around CMake: install dependencies, configure, build, run, test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test bench clean fuzz stress

all: build

deps:
	@bash scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/harmonaut

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The kill trials of the stores at their full count (CI runs a small one).
STRESS_TRIALS ?= 1000
stress: build
	cd $(BUILD_DIR) && HARMONAUT_KILL_TRIALS=$(STRESS_TRIALS) QT_QPA_PLATFORM=offscreen \
	  tests/hm_test_data --gtest_filter='StoreFaults.*'

# libFuzzer targets built with clang (ASan and UBSan on), each run for
# FUZZ_SECONDS with the 512 MB limit; new inputs collect in $(FUZZ_DIR)/corpus.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?= data_files setup_file item_library tutor_file language_file reg_ini midi_packet wave_file export_package
fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DHM_FUZZ=ON \
	  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t; \
	  echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=quarantine_size_mb=64 QT_QPA_PLATFORM=offscreen HARMONAUT_AUDIO=null $(FUZZ_DIR)/tests/fuzz_$$t $(FUZZ_DIR)/corpus/$$t tests/fuzz/corpus/$$t \
	    -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=512 -malloc_limit_mb=512 -timeout=10 \
	    -artifact_prefix=$(FUZZ_DIR)/fuzz_$$t- -print_final_stats=1 || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR)
