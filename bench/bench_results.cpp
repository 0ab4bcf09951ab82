// SPDX-License-Identifier: GPL-3.0-or-later
// Results files: appending 10,000 results, loading them, filtering (all and
// best only) and sorting them by their keys; and the first load of a file in
// a fresh process (a child per run), where the program meets it cold.
#include <benchmark/benchmark.h>

#include "BenchLoad.h"

#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataFolders.h"

namespace {
constexpr int kResults = 10000;
constexpr int kUser = 7;

std::unique_ptr<QTemporaryDir> g_dir;

void UseFreshStore() {
  g_dir = std::make_unique<QTemporaryDir>();
  setenv("HARMONAUT_SHARED", g_dir->path().toLocal8Bit().constData(), 1);
  InitDataPaths();
}

TFileResultHeadV5 Head(int i) {
  TFileResultHeadV5 h;
  h.UserId = kUser;
  h.ExerciseId = uint16_t(1 + i % 12);
  h.Date = 45000.0 + (i * 7919 % kResults) / 24.0;  // not in date order
  h.Duration = 0.01;
  h.AnswerTime = 0.004;
  h.Tutor.Assign("Standard tutor");
  h.LessonName.Assign("Lesson " + std::to_string(i % 40));
  h.LessonNumber = uint16_t(1 + i % 40);
  h.LessonQuestions = 10;
  h.Counts[0] = {uint16_t(i % 11), 10};
  return h;
}

std::vector<tChordResultNameItem> Items(int i) {
  std::vector<tChordResultNameItem> items(size_t(1 + i % 4));
  for (size_t k = 0; k < items.size(); ++k) {
    items[k].Correct = 1;
    items[k].Asked = 2;
    items[k].Name.Assign("Item " + std::to_string(k));
  }
  return items;
}

void FillStore() {
  UseFreshStore();
  for (int i = 0; i < kResults; ++i) AppendResult(Head(i), Items(i));
}

// The same results written in one go (a rewrite of the whole list), for
// large stores: the file is the same as appends would leave.
void WriteStore(int count) {
  UseFreshStore();
  CommonData.Utf8Texts = 1;
  ResultList = std::make_unique<TResultEntries>();
  for (int i = 0; i < count; ++i) {
    auto info = std::make_shared<TResultInfo>();
    info->Head = Head(i);
    const auto items = Items(i);
    info->Items.assign(items.begin(), items.end());
    info->Head.ItemCount = uint16_t(info->Items.size());
    info->Head.Crc = ResultCrc32(info->Head, info->Items);
    ResultList->push_back({ResultSortKey(info->Head.ExerciseId, info->Head.Date), std::move(info)});
  }
  SaveResults(kUser);
  ResultList.reset();
}

void BM_Append10000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    UseFreshStore();
    state.ResumeTiming();
    for (int i = 0; i < kResults; ++i) AppendResult(Head(i), Items(i));
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_Append10000)->Unit(benchmark::kMillisecond);

void BM_Load10000(benchmark::State& state) {
  FillStore();
  for (auto _ : state) {
    LoadResults(kUser);
    benchmark::DoNotOptimize(ResultList->size());
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_Load10000)->Unit(benchmark::kMillisecond);

void BM_FilterAll(benchmark::State& state) {
  FillStore();
  LoadResults(kUser);
  for (auto _ : state) {
    for (int ex = 1; ex <= 12; ++ex) FilterResults(ex, false, false, -1);
    benchmark::DoNotOptimize(FilteredResults->size());
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_FilterAll)->Unit(benchmark::kMillisecond);

void BM_FilterBestOnly(benchmark::State& state) {
  FillStore();
  LoadResults(kUser);
  for (auto _ : state) {
    for (int ex = 1; ex <= 12; ++ex) FilterResults(ex, true, false, -1);
    benchmark::DoNotOptimize(FilteredResults->size());
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_FilterBestOnly)->Unit(benchmark::kMillisecond);

void BM_Sort10000(benchmark::State& state) {
  FillStore();
  LoadResults(kUser);
  for (auto _ : state) {
    state.PauseTiming();
    TResultEntries copy = *ResultList;
    state.ResumeTiming();
    SortResultEntries(copy);
    benchmark::DoNotOptimize(copy.front().Text);
  }
  state.SetItemsProcessed(state.iterations() * kResults);
}
BENCHMARK(BM_Sort10000)->Unit(benchmark::kMillisecond);
// The child: loads the user's results from the store in HARMONAUT_SHARED,
// filters them for every exercise and sorts the list; prints microseconds
// (from the first load on: the data paths are set up before).
int ColdChild() {
  InitDataPaths();
  CommonData.Utf8Texts = 1;  // as the common record of a store in use says: texts stored as UTF-8
  const auto t0 = std::chrono::steady_clock::now();
  LoadResults(kUser);
  const auto t1 = std::chrono::steady_clock::now();
  for (int ex = 1; ex <= 12; ++ex) FilterResults(ex, false, false, -1);
  const auto t2 = std::chrono::steady_clock::now();
  SortResultEntries(*ResultList);
  const auto t3 = std::chrono::steady_clock::now();
  auto us = [](auto d) {
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
  };
  std::printf("%lld %zu load %lld filter %lld sort %lld\n", us(t3 - t0), ResultList->size(), us(t1 - t0), us(t2 - t1),
              us(t3 - t2));
  return 0;
}

// One fresh process per run: the store is written once, then each run
// starts this program as a child that loads, filters and sorts it cold.
void BM_ColdLoadFilterSort(benchmark::State& state) {
  const int count = int(state.range(0));
  WriteStore(count);
  double total = 0, worst = 0, phases[3] = {0, 0, 0};
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("pipe");
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    char self[] = "/proc/self/exe";
    char arg[] = "--cold-child";
    char* argv[] = {self, arg, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, self, &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    char buf[256] = {};
    const ssize_t n = rc == 0 ? read(fds[0], buf, sizeof buf - 1) : -1;
    close(fds[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    long long us = 0, loadUs = 0, filterUs = 0, sortUs = 0;
    size_t loaded = 0;
    if (n <= 0 ||
        std::sscanf(buf, "%lld %zu load %lld filter %lld sort %lld", &us, &loaded, &loadUs, &filterUs, &sortUs) != 5 ||
        loaded != size_t(count)) {
      state.SkipWithError("the child did not load the store");
      return;
    }
    total += double(us) / 1000.0;
    phases[0] += double(loadUs) / 1000.0;
    phases[1] += double(filterUs) / 1000.0;
    phases[2] += double(sortUs) / 1000.0;
    worst = std::max(worst, double(us) / 1000.0);
    state.SetIterationTime(double(us) / 1e6);
  }
  state.counters["mean_ms"] = total / double(state.iterations());
  state.counters["max_ms"] = worst;
  state.counters["load_ms"] = phases[0] / double(state.iterations());
  state.counters["filter_ms"] = phases[1] / double(state.iterations());
  state.counters["sort_ms"] = phases[2] / double(state.iterations());
  state.counters["load1"] = LoadAverage1();
}
BENCHMARK(BM_ColdLoadFilterSort)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--cold-child") == 0) return ColdChild();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
