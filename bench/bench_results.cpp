// Results files: appending 10,000 results, loading them, filtering (all and
// best only) and sorting them by their keys.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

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
}  // namespace

BENCHMARK_MAIN();
