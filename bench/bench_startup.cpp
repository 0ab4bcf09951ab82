// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from starting the program until its main window is first
// painted, the time a user waits. Each start is a fresh process (this
// benchmark started again as the program: HM_STARTUP_CHILD), on the
// offscreen platform with the null audio driver, in a data root that one
// start before has set up (the first start makes the user). Once with no
// stored results and once with 100,000 of them for the user (ten answer
// items each, all within the statistics period), written by the program's
// own results writer. Each start also reports when the user's statistics
// were ready (the program reads the results for them beside the start) and
// how many results they counted: a start that counted fewer than were
// stored fails the benchmark.
#include <benchmark/benchmark.h>

#include "BenchLoad.h"
#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "ui/HarmonautMain.h"
#include "ui/HarmonautMain_App.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef HM_PROGRAM_DIR_DEFAULT
#error "HM_PROGRAM_DIR_DEFAULT names the build's program folder"
#endif

namespace {
int64_t SteadyMicros() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The child: the program as main() runs it; the first paint of the main
// window is written to stdout (steady clock, microseconds, and the processor
// time so far), then, once the user's statistics are ready, how many
// results they counted and when; the process ends there (the start dialog
// may be modal: the paint and the wait come inside it).
class TPaintWatch final : public QObject {
 public:
  explicit TPaintWatch(const THarmonautProgram& program) : program_(program) {
    statistics_.setInterval(1);
    connect(&statistics_, &QTimer::timeout, this, [this] { ReportStatisticsWhenReady(); });
  }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (!painted_ && e->type() == QEvent::Paint && o->isWidgetType() && program_.MainWindow() &&
        static_cast<QWidget*>(o)->window() == static_cast<QWidget*>(program_.MainWindow())) {
      rusage use{};
      getrusage(RUSAGE_SELF, &use);
      const long long cpu = (long long)use.ru_utime.tv_sec * 1000000 + use.ru_utime.tv_usec +
                            (long long)use.ru_stime.tv_sec * 1000000 + use.ru_stime.tv_usec;
      std::printf("PAINTED %lld %lld\n", static_cast<long long>(SteadyMicros()), cpu);
      std::fflush(stdout);
      painted_ = true;
      waitUntil_ = SteadyMicros() + 60000000;
      statistics_.start();
    }
    return false;
  }

 private:
  // The results the user's statistics counted (all stored ones lie within
  // the period), or -1 when they are not ready within a minute.
  void ReportStatisticsWhenReady() {
    const bool ready = CurrentUser && CurrentUser->Calculated.Valid;
    if (!ready && SteadyMicros() < waitUntil_) return;
    long long counted = -1;
    if (ready) {
      counted = 0;
      for (int e = 1; e <= 12; ++e) counted += CurrentUser->Calculated.Items[e].ResultCount;
    }
    std::printf("STATISTICS %lld %lld\n", static_cast<long long>(SteadyMicros()), counted);
    std::fflush(stdout);
    _exit(0);
  }

  const THarmonautProgram& program_;
  QTimer statistics_;
  bool painted_ = false;
  int64_t waitUntil_ = 0;
};

int RunChild(int argc, char** argv) {
  THarmonautApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  THarmonautProgram program;
  TPaintWatch watch(program);
  app.installEventFilter(&watch);
  if (!program.Start()) return 1;
  const int64_t until = SteadyMicros() + 90000000;
  while (SteadyMicros() < until) app.processEvents(QEventLoop::AllEvents, 10);
  return 2;
}

// The data root's environment, for the starts and for this process.
void UseDataRoot(const std::string& root) {
  setenv("HARMONAUT_SHARED", (root + "/shared").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  if (!std::getenv("HARMONAUT_PROGRAM_DIR")) setenv("HARMONAUT_PROGRAM_DIR", HM_PROGRAM_DIR_DEFAULT, 1);
}

// What one start reported: the milliseconds from spawning it to the paint
// (negative when it did not paint); the processor time the program took
// until then (all its threads; steadier than the wall time on a busy
// machine); the milliseconds until the user's statistics were ready and the
// results they counted (-1 when they were not).
struct TStart {
  double PaintMs = -1;
  double CpuMs = 0;
  double StatisticsMs = -1;
  long long Counted = -1;
};

TStart StartOnce(const std::string& root) {
  TStart start;
  UseDataRoot(root);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HARMONAUT_AUDIO", "null", 1);
  setenv("HM_STARTUP_CHILD", "1", 1);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return start;
  int fds[2];
  if (pipe(fds) != 0) return start;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {self, nullptr};
  const int64_t t0 = SteadyMicros();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  unsetenv("HM_STARTUP_CHILD");
  if (rc != 0) {
    close(fds[0]);
    return start;
  }
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long painted = 0, cpu = 0, ready = 0, counted = -1;
  const size_t at = out.find("PAINTED ");
  if (at == std::string::npos || std::sscanf(out.c_str() + at, "PAINTED %lld %lld", &painted, &cpu) != 2) return start;
  start.PaintMs = double(painted - t0) / 1000.0;
  start.CpuMs = double(cpu) / 1000.0;
  const size_t stats = out.find("STATISTICS ");
  if (stats != std::string::npos && std::sscanf(out.c_str() + stats, "STATISTICS %lld %lld", &ready, &counted) == 2) {
    start.StatisticsMs = double(ready - t0) / 1000.0;
    start.Counted = counted;
  }
  return start;
}

// Count results of user 1, ten answer items each, dated within the last
// five days (the statistics count six), written by the program's results
// writer with their check values as the program stores them. Returns the
// results the program's reader then finds in the file (the statistics read
// it so).
long long WriteResults(const std::string& root, int count) {
  UseDataRoot(root);
  InitDataPaths();
  CommonData.Utf8Texts = 1;  // as the new store's common record says: texts stored as UTF-8
  const int user = 1;
  const double now = double(std::time(nullptr)) / 86400.0 + 25569.0;  // TDateTime
  ResultList = std::make_unique<TResultEntries>();
  ResultList->reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    auto info = std::make_shared<TResultInfo>();
    TFileResultHeadV5& h = info->Head;
    h.UserId = user;
    h.ExerciseId = uint16_t(1 + i % 12);
    h.Date = now - 5.0 + 5.0 * double(i) / double(count);
    h.Duration = 0.002;
    h.AnswerTime = 0.0005;
    h.Tutor.Assign("Tutor");
    h.LessonName.Assign("Lesson");
    h.Counts[0] = {8, 10};
    info->Items.resize(10);
    for (tChordResultNameItem& item : info->Items) {
      item.Correct = 1;
      item.Asked = 1;
      item.Name.Assign("Maj7");
    }
    h.ItemCount = uint16_t(info->Items.size());
    h.Crc = ResultCrc32(h, info->Items);
    ResultList->push_back({ResultSortKey(h.ExerciseId, h.Date), std::move(info)});
  }
  const bool saved = SaveResults(user);
  ResultList.reset();
  if (!saved) return -1;
  long long found = 0;
  if (!ReadResultHeads(DataFolderPath() + ResultFileNameOf(user), false, [&](const TFileResultHeadV5&) { ++found; }))
    return -1;
  return found;
}

// Set when a case failed: the benchmark then ends with a failure.
bool g_failed = false;

void Fail(benchmark::State& state, const std::string& why) {
  std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
  g_failed = true;
  state.SkipWithError(why.c_str());
}

// Arg: the number of stored results. HM_STARTUP_RUNS starts are timed
// (7 unless told); the median and the fastest are reported, of the wall
// time and of the program's processor time, and the median time until the
// statistics were ready.
void BM_StartToMainWindowPainted(benchmark::State& state) {
  QTemporaryDir root;
  const std::string r = root.path().toStdString();
  for (const char* d : {"/shared", "/home", "/home/Documents"}) QDir().mkpath(QString::fromStdString(r + d));
  if (StartOnce(r).PaintMs < 0) {
    Fail(state, "the program's first start did not paint its main window");
    return;
  }
  const int stored = int(state.range(0));
  if (stored > 0) {
    const long long found = WriteResults(r, stored);
    if (found != stored) {
      Fail(state, "the results file holds " + std::to_string(found) + " readable results of " + std::to_string(stored) +
                      " written");
      return;
    }
  }
  const char* runsEnv = std::getenv("HM_STARTUP_RUNS");
  const int runs = runsEnv ? std::max(1, std::atoi(runsEnv)) : 7;
  std::vector<double> ms, cpu, statistics;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      const TStart s = StartOnce(r);
      if (s.PaintMs < 0) {
        Fail(state, "a start did not paint the main window");
        return;
      }
      if (s.Counted != stored) {
        Fail(state, "a start's statistics counted " + std::to_string(s.Counted) + " of the " + std::to_string(stored) +
                        " stored results");
        return;
      }
      ms.push_back(s.PaintMs);
      cpu.push_back(s.CpuMs);
      statistics.push_back(s.StatisticsMs);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  std::sort(statistics.begin(), statistics.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["min_ms"] = ms.front();
  state.counters["max_ms"] = ms.back();
  state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
  state.counters["cpu_min_ms"] = cpu.front();
  state.counters["stats_median_ms"] = statistics[statistics.size() / 2];
  state.counters["results_read"] = double(stored);
  state.counters["load1"] = LoadAverage1();
}
BENCHMARK(BM_StartToMainWindowPainted)->Arg(0)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("HM_STARTUP_CHILD")) return RunChild(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
