// SPDX-License-Identifier: GPL-3.0-or-later
// The program idle on its start dialog: the real executable is started on
// an empty data root (offscreen, no MIDI port), left to settle, and then
// watched for ten seconds: the share of a core it uses and how often its
// threads wake (context switches per second, all threads and the busiest
// one). Once on the null audio driver, once on a private PulseAudio server
// with a null sink (the sound server's own share then counts too: while the
// program idles, and before the program started). And the first note after
// half a minute of silence on that server: how late it sounds against its
// due time.
#include <benchmark/benchmark.h>

#include "BenchLoad.h"
#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "audio/platform/AudioOutput.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MidiPorts.h"
#include "data/Seams.h"
#include "support/PrivateSoundServer.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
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

// The sound server fixture's folder (the tests' own lives in their main).
namespace hmtest {
QString FreshDir(const QString& name) {
  static QTemporaryDir root;
  QDir d(root.path() + "/" + name);
  d.removeRecursively();
  QDir().mkpath(d.path());
  return d.path();
}
}  // namespace hmtest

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

struct TIdleFigures {
  double CpuPct = 0, Wakeups = 0, Busiest = 0, ServerPct = -1, Threads = 0;
  std::string BusiestName;
  std::string Error;
};

double CpuPercent(long long ticks, double secs) { return 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / secs; }

// Starts the program (HM_BENCH_APP: another build of it, for before and
// after figures in one run), lets it settle and watches it; server: the
// sound server's process, watched alongside (0: none).
TIdleFigures WatchProgramIdle(pid_t server) {
  TIdleFigures f;
  QTemporaryDir root;
  const std::string r = root.path().toStdString();
  for (const char* d : {"/shared", "/home", "/home/Documents"}) QDir().mkpath(QString::fromStdString(r + d));
  setenv("HARMONAUT_SHARED", (r + "/shared").c_str(), 1);
  setenv("HOME", (r + "/home").c_str(), 1);
  setenv("XDG_DATA_HOME", (r + "/home/.local/share").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (r + "/home/.config").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  constexpr int kWatchSeconds = 10;
  std::string appPath = HM_APP_PATH;
  if (const char* other = std::getenv("HM_BENCH_APP")) appPath = other;
  std::vector<char> app(appPath.begin(), appPath.end());
  app.push_back('\0');
  char* argv[] = {app.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, app.data(), nullptr, nullptr, argv, environ) != 0) {
    f.Error = "the program did not start";
    return f;
  }
  // Start-up (splash, background loading) over and the intro music (5 s,
  // then the output's few seconds before it pauses) played out: idle is
  // while nothing sounds. A sound server's stream on a busy machine may
  // run well behind real time, so this waits HM_IDLE_SETTLE_S seconds, 30
  // unless told.
  const char* settle = std::getenv("HM_IDLE_SETTLE_S");
  std::this_thread::sleep_for(std::chrono::seconds(settle ? std::max(1, std::atoi(settle)) : 30));
  std::map<int, std::string> names;
  const long long cpu0 = CpuTicks(pid);
  const long long server0 = server > 0 ? CpuTicks(server) : 0;
  const auto sw0 = Switches(pid, &names);
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(kWatchSeconds));
  const long long cpu1 = CpuTicks(pid);
  const long long server1 = server > 0 ? CpuTicks(server) : 0;
  const auto sw1 = Switches(pid, &names);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  if (cpu0 < 0 || cpu1 < 0) {
    f.Error = "the program ended early";
    return f;
  }
  f.CpuPct = CpuPercent(cpu1 - cpu0, secs);
  if (server > 0) f.ServerPct = CpuPercent(server1 - server0, secs);
  long long total = 0, most = 0;
  for (const auto& [tid, n] : sw1) {
    const auto it = sw0.find(tid);
    const long long d = n - (it == sw0.end() ? 0 : it->second);
    total += d;
    if (d > most) {
      most = d;
      f.BusiestName = names[tid];
    }
  }
  f.Wakeups = double(total) / secs;
  f.Busiest = double(most) / secs;
  f.Threads = double(sw1.size());
  return f;
}

void Report(benchmark::State& state, const TIdleFigures& f) {
  state.counters["threads"] = f.Threads;
  state.counters["cpu_pct"] = f.CpuPct;
  state.counters["wakeups_per_s"] = f.Wakeups;
  state.counters["busiest_thread_per_s"] = f.Busiest;
  state.SetLabel("busiest: " + f.BusiestName);
  state.counters["load1"] = LoadAverage1();
}

void BM_IdleOnStartDialog(benchmark::State& state) {
  setenv("HARMONAUT_AUDIO", "null", 1);
  TIdleFigures f;
  for (auto _ : state) {
    f = WatchProgramIdle(0);
    if (!f.Error.empty()) {
      state.SkipWithError(f.Error.c_str());
      return;
    }
  }
  Report(state, f);
}
BENCHMARK(BM_IdleOnStartDialog)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same with the program's sound on a private PulseAudio server with a
// null sink, as on a desktop: server_pct is the server's share while the
// program idles, server_alone_pct its share in the five seconds before the
// program started.
void BM_IdleOnStartDialogPulseAudio(benchmark::State& state) {
  TPrivateSoundServer server(TPrivateSoundServer::kOutputOnly);
  if (!server.WhyNot().empty()) {
    state.SkipWithError(server.WhyNot().c_str());
    return;
  }
  unsetenv("HARMONAUT_AUDIO");
  TIdleFigures f;
  double alone = 0;
  for (auto _ : state) {
    const long long s0 = CpuTicks(server.Pid());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    alone = CpuPercent(CpuTicks(server.Pid()) - s0,
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    f = WatchProgramIdle(server.Pid());
    if (!f.Error.empty()) {
      state.SkipWithError(f.Error.c_str());
      return;
    }
  }
  Report(state, f);
  state.counters["server_pct"] = f.ServerPct;
  state.counters["server_alone_pct"] = alone;
}
BENCHMARK(BM_IdleOnStartDialogPulseAudio)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Notes when the first frame above -80 dB is rendered, on the program clock.
class TOnsetTap final : public IAudioRenderer {
 public:
  void RenderAdd(float*, int) override {}
  void RenderAddAt(float* out, int frames, int64_t blockStartMicros) override {
    if (onset_.load() != INT64_MIN) return;
    for (int i = 0; i < frames; ++i)
      if (std::fabs(out[2 * i]) > 1e-4f) {
        onset_ = blockStartMicros + int64_t(i) * 1000000 / TAudioOutput::Instance().SampleRate();
        return;
      }
  }
  void Reset() { onset_ = INT64_MIN; }
  int64_t Onset() const { return onset_.load(); }

 private:
  std::atomic<int64_t> onset_{INT64_MIN};
};

class TNullPoster final : public IMessagePoster {
 public:
  void PostMessage(int, uint32_t, int64_t) override {}
};

// One note through the sequencer and the built-in synthesizer on a private
// PulseAudio server, after HM_SILENCE_S seconds (30 unless told) of
// silence: late_ms is where its first sound is rendered against its due
// time (the start of playback plus the start delay the output asked for),
// from_play_ms the same against the call that started playback; missing:
// notes never rendered while they lasted; not_paused: tries where the output
// had not paused after the silence (its stream had stopped calling back).
void BM_FirstNoteAfterSilence(benchmark::State& state) {
  TPrivateSoundServer server(TPrivateSoundServer::kOutputOnly);
  if (!server.WhyNot().empty()) {
    state.SkipWithError(server.WhyNot().c_str());
    return;
  }
  if (TFluidSynthEngine::FindSoundFont().empty()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  unsetenv("HARMONAUT_AUDIO");
  TAudioOutput& out = TAudioOutput::Instance();
  PrepareBuiltInSynth();
  JoinBuiltInSynthLoader();
  // The synthesizer's loader starts the output only the first time; a
  // repetition of this benchmark (each on a new server, the last run's
  // output stopped at its end) starts it itself, or every note of it would
  // count as missing with no output running at all.
  out.Start();
  if (out.Silent()) {
    out.Stop();
    state.SkipWithError("the output did not open on the sound server");
    return;
  }
  const char* silenceEnv = std::getenv("HM_SILENCE_S");
  const int silence = silenceEnv ? std::max(1, std::atoi(silenceEnv)) : 30;
  TOnsetTap tap;
  out.AddRenderer(&tap);
  std::vector<double> late, fromPlay;
  int missing = 0, notPaused = 0;
  {
    TTimerThread timer;
    timer.Start();
    TSequencer seq(timer);
    TNullPoster poster;
    TMidiOut midi(nullptr, nullptr, &seq, &poster);
    midi.ChangeDevice(1);
    midi.RouteMidiMessage(0xC0, 0, 0);
    for (auto _ : state) {
      std::this_thread::sleep_for(std::chrono::seconds(silence));
      // The silence should have paused the output; where it has not, the
      // stream stopped calling back without pausing (a stall), and the note
      // waits for the stream, not for a start after a pause.
      if (!out.Paused()) ++notPaused;
      seq.InitPlayBuffer(&poster);
      seq.AddPlayEvent(1, 0x90 | 69 << 8 | 100 << 16, 0, dtMidi);
      seq.AddPlayEvent(1, 300, 0, dtTimer);
      seq.AddPlayEvent(1, 0xB0 | 120 << 8, 0, dtMidi);
      tap.Reset();
      const int64_t t0 = GetMicroseconds();
      const int64_t due = t0 + midi.StartDelayMicros();
      seq.StartPlayBuffer();
      const int64_t until = t0 + 2000000;
      while (tap.Onset() == INT64_MIN && GetMicroseconds() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      while (seq.Playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (tap.Onset() == INT64_MIN) {
        ++missing;
        continue;
      }
      late.push_back(double(tap.Onset() - due) / 1000.0);
      fromPlay.push_back(double(tap.Onset() - t0) / 1000.0);
    }
    seq.ClearPlayBuffer();
  }
  out.RemoveRenderer(&tap);
  state.counters["latency_ms"] = out.OutputLatencySeconds() * 1000.0;
  out.Stop();
  if (!late.empty()) {
    state.counters["late_ms_max"] = *std::max_element(late.begin(), late.end());
    state.counters["late_ms_min"] = *std::min_element(late.begin(), late.end());
    state.counters["from_play_ms_max"] = *std::max_element(fromPlay.begin(), fromPlay.end());
  }
  state.counters["missing"] = missing;
  state.counters["not_paused"] = notPaused;
  state.counters["load1"] = LoadAverage1();
}
BENCHMARK(BM_FirstNoteAfterSilence)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
