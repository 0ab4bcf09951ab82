# SPDX-License-Identifier: GPL-3.0-or-later
# Thin wrapper around CMake: install dependencies, configure, build, run, test.
#   make test     everything (the CI's command)     make unit   the quick loop
#   make asan     ASan+UBSan build, unit and program tests (build-asan)
#   make tsan     ThreadSanitizer build, audio and MIDI tests (build-tsan)
# The presets are in CMakePresets.json; the compiler cache settings go with
# every compile (CMakeLists.txt).
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# WERROR=1 (CI): a warning in src/ fails the build (scripts/build-checked).
WERROR ?=
CTEST_ENV = QT_QPA_PLATFORM=offscreen

.PHONY: all deps configure build run test unit asan tsan bench format tidy clean fuzz stress

all: build

deps:
	@bash scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake --preset dev -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	$(if $(WERROR),scripts/build-checked,cmake --build) $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/app/harmonaut

test: build
	cd $(BUILD_DIR) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300

unit: build
	cd $(BUILD_DIR) && $(CTEST_ENV) ctest --output-on-failure -j $(JOBS) --timeout 300 -L unit

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: build
	@for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# The kill trials of the stores at their full count (CI runs a small one):
# every store killed at every file call of generated workloads; a failing
# run prints its seed (repeat it with HARMONAUT_STRESS_SEED=<seed>).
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

# clang-format over the C++ sources (rewrites them); clang-tidy over src/.
format:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

tidy: configure
	JOBS=$(JOBS) scripts/tidy $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
