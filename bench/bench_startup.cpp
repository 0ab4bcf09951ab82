// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: from starting the program until its main window is first
// painted, the time a user waits. Each start is a fresh process (this
// benchmark started again as the program: HM_STARTUP_CHILD), on the
// offscreen platform with the null audio driver, in a data root that one
// start before has set up (the first start makes the user). Once with no
// stored results and once with 100,000 of them for the user (ten answer
// items each, all within the statistics period).
#include <benchmark/benchmark.h>

#include "BenchLoad.h"
#include "app/Program.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Results.h"
#include "ui/HarmonautMain.h"
#include "ui/HarmonautMain_App.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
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
// window is written to stdout (steady clock, microseconds) and the process
// ends there (the start dialog may be modal: the paint comes inside it).
class TPaintWatch final : public QObject {
 public:
  explicit TPaintWatch(const THarmonautProgram& program) : program_(program) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() && program_.MainWindow() &&
        static_cast<QWidget*>(o)->window() == static_cast<QWidget*>(program_.MainWindow())) {
      rusage use{};
      getrusage(RUSAGE_SELF, &use);
      const long long cpu = (long long)use.ru_utime.tv_sec * 1000000 + use.ru_utime.tv_usec +
                            (long long)use.ru_stime.tv_sec * 1000000 + use.ru_stime.tv_usec;
      std::printf("PAINTED %lld %lld\n", static_cast<long long>(SteadyMicros()), cpu);
      std::fflush(stdout);
      _exit(0);
    }
    return false;
  }

 private:
  const THarmonautProgram& program_;
};

int RunChild(int argc, char** argv) {
  THarmonautApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  THarmonautProgram program;
  TPaintWatch watch(program);
  app.installEventFilter(&watch);
  if (!program.Start()) return 1;
  const int64_t until = SteadyMicros() + 30000000;
  while (SteadyMicros() < until) app.processEvents(QEventLoop::AllEvents, 10);
  return 2;
}

// One start in root; the milliseconds from spawning it to the paint, or a
// negative figure when it failed; cpuMs: the processor time the program
// took until then (all its threads; steadier than the wall time on a busy
// machine).
double StartOnce(const std::string& root, double* cpuMs = nullptr) {
  setenv("HARMONAUT_SHARED", (root + "/shared").c_str(), 1);
  setenv("HOME", (root + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HARMONAUT_AUDIO", "null", 1);
  if (!std::getenv("HARMONAUT_PROGRAM_DIR")) setenv("HARMONAUT_PROGRAM_DIR", HM_PROGRAM_DIR_DEFAULT, 1);
  setenv("HM_STARTUP_CHILD", "1", 1);
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0) return -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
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
    return -1;
  }
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof(buf))) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const size_t at = out.find("PAINTED ");
  if (at == std::string::npos) return -1;
  char* end = nullptr;
  const long long painted = std::strtoll(out.c_str() + at + 8, &end, 10);
  if (cpuMs) *cpuMs = double(std::strtoll(end, nullptr, 10)) / 1000.0;
  return double(painted - t0) / 1000.0;
}

// Results of user 1 as the results file stores them: a 294-byte head (its
// check value in the last four bytes) and its answer items of 56 bytes each.
void WriteResults(const std::string& file, int count) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  const double now = double(std::time(nullptr)) / 86400.0 + 25569.0;  // TDateTime
  std::vector<char> head(294), item(56);
  for (int i = 0; i < count; ++i) {
    std::fill(head.begin(), head.end(), 0);
    const uint16_t user = 1, exercise = uint16_t(1 + i % 12), items = 10;
    const double date = now - 20.0 + 20.0 * double(i) / double(count), duration = 0.002, answer = 0.0005;
    std::memcpy(&head[0], &user, 2);
    std::memcpy(&head[2], &exercise, 2);
    std::memcpy(&head[4], &date, 8);
    std::memcpy(&head[12], &duration, 8);
    std::memcpy(&head[20], &answer, 8);
    head[28] = 5;
    std::memcpy(&head[29], "Tutor", 5);
    head[80] = 6;
    std::memcpy(&head[81], "Lesson", 6);
    const uint16_t correct = 8, asked = 10;
    std::memcpy(&head[136], &correct, 2);
    std::memcpy(&head[138], &asked, 2);
    std::memcpy(&head[288], &items, 2);
    std::vector<char> answers;
    for (int k = 0; k < items; ++k) {
      std::fill(item.begin(), item.end(), 0);
      const uint16_t ok = 1, n = 1;
      std::memcpy(&item[0], &ok, 2);
      std::memcpy(&item[2], &n, 2);
      item[4] = 4;
      std::memcpy(&item[5], "Maj7", 4);
      answers.insert(answers.end(), item.begin(), item.end());
    }
    // Its check value as the program stores it (a result without one is
    // set aside as incomplete).
    const uint32_t crc = ChainedRecordCrc32(head.data(), kResultHeadCrcBytes, answers.data(), answers.size());
    std::memcpy(&head[kResultHeadCrcBytes], &crc, 4);
    f.write(head.data(), std::streamsize(head.size()));
    f.write(answers.data(), std::streamsize(answers.size()));
  }
}

// Arg: the number of stored results. HM_STARTUP_RUNS starts are timed
// (7 unless told); the median and the fastest are reported, of the wall
// time and of the program's processor time.
void BM_StartToMainWindowPainted(benchmark::State& state) {
  QTemporaryDir root;
  const std::string r = root.path().toStdString();
  for (const char* d : {"/shared", "/home", "/home/Documents"}) QDir().mkpath(QString::fromStdString(r + d));
  if (StartOnce(r) < 0) {
    state.SkipWithError("the program's first start did not paint its main window");
    return;
  }
  const std::string results = r + "/shared/Harmonaut/5.0/Data/Results/Res001.da5";
  WriteResults(results, int(state.range(0)));
  const char* runsEnv = std::getenv("HM_STARTUP_RUNS");
  const int runs = runsEnv ? std::max(1, std::atoi(runsEnv)) : 7;
  std::vector<double> ms, cpu;
  for (auto _ : state) {
    for (int i = 0; i < runs; ++i) {
      double c = 0;
      const double t = StartOnce(r, &c);
      if (t < 0) {
        state.SkipWithError("a start did not paint the main window");
        return;
      }
      ms.push_back(t);
      cpu.push_back(c);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::sort(cpu.begin(), cpu.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["min_ms"] = ms.front();
  state.counters["max_ms"] = ms.back();
  state.counters["cpu_median_ms"] = cpu[cpu.size() / 2];
  state.counters["cpu_min_ms"] = cpu.front();
  state.counters["load1"] = LoadAverage1();
}
BENCHMARK(BM_StartToMainWindowPainted)->Arg(0)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("HM_STARTUP_CHILD")) return RunChild(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
