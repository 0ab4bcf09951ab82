// The program idle on its start dialog: the real executable is started on
// an empty data root (offscreen, null audio driver, no MIDI port), left to
// settle, and then watched for ten seconds: the share of a core it uses and
// how often its threads wake (context switches per second, all threads and
// the busiest one).
#include <benchmark/benchmark.h>

#include "BenchLoad.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef HM_APP_PATH
#error "HM_APP_PATH names the program"
#endif

namespace {
// utime + stime of the whole process, in clock ticks.
long long CpuTicks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoll(field);
    if (i == 15) stime = std::stoll(field);
  }
  return utime + stime;
}

// Context switches of each thread, by thread id (name in the second map).
std::map<int, long long> Switches(pid_t pid, std::map<int, std::string>* names) {
  std::map<int, long long> out;
  QDir dir(QString("/proc/%1/task").arg(pid));
  for (const QString& tid : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + tid.toStdString() + "/status");
    std::string line;
    long long n = 0;
    std::string name;
    while (std::getline(f, line)) {
      if (line.rfind("Name:", 0) == 0) name = line.substr(6);
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        n += std::stoll(line.substr(line.find(':') + 1));
    }
    out[tid.toInt()] = n;
    if (names) (*names)[tid.toInt()] = name;
  }
  return out;
}

void BM_IdleOnStartDialog(benchmark::State& state) {
  QTemporaryDir root;
  const std::string r = root.path().toStdString();
  for (const char* d : {"/shared", "/home", "/home/Documents"}) QDir().mkpath(QString::fromStdString(r + d));
  setenv("HARMONAUT_SHARED", (r + "/shared").c_str(), 1);
  setenv("HOME", (r + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (r + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/home/.config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("HARMONAUT_AUDIO", "null", 1);
  constexpr int kWatchSeconds = 10;
  double cpuPct = 0, wakeups = 0, busiest = 0;
  std::string busiestName;
  for (auto _ : state) {
    // HM_BENCH_APP: another build of the program (before and after figures
    // in one run).
    std::string appPath = HM_APP_PATH;
    if (const char* other = std::getenv("HM_BENCH_APP")) appPath = other;
    std::vector<char> app(appPath.begin(), appPath.end());
    app.push_back('\0');
    char* argv[] = {app.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, app.data(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("the program did not start");
      return;
    }
    // Start-up (splash, background loading) over and the intro music (5 s,
    // then the output's second before it pauses) played out: idle is while
    // nothing sounds. HM_IDLE_SETTLE_S seconds, 10 unless told.
    const char* settle = std::getenv("HM_IDLE_SETTLE_S");
    std::this_thread::sleep_for(std::chrono::seconds(settle ? std::max(1, std::atoi(settle)) : 10));
    std::map<int, std::string> names;
    const long long cpu0 = CpuTicks(pid);
    const auto sw0 = Switches(pid, &names);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kWatchSeconds));
    const long long cpu1 = CpuTicks(pid);
    const auto sw1 = Switches(pid, &names);
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (cpu0 < 0 || cpu1 < 0) {
      state.SkipWithError("the program ended early");
      return;
    }
    cpuPct = 100.0 * double(cpu1 - cpu0) / double(sysconf(_SC_CLK_TCK)) / secs;
    long long total = 0, most = 0;
    for (const auto& [tid, n] : sw1) {
      const auto it = sw0.find(tid);
      const long long d = n - (it == sw0.end() ? 0 : it->second);
      total += d;
      if (d > most) {
        most = d;
        busiestName = names[tid];
      }
    }
    wakeups = double(total) / secs;
    busiest = double(most) / secs;
    state.counters["threads"] = double(sw1.size());
  }
  state.counters["cpu_pct"] = cpuPct;
  state.counters["wakeups_per_s"] = wakeups;
  state.counters["busiest_thread_per_s"] = busiest;
  state.SetLabel("busiest: " + busiestName);
  state.counters["load1"] = LoadAverage1();
}
BENCHMARK(BM_IdleOnStartDialog)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
