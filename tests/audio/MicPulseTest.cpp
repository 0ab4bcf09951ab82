// The microphone path end to end: a private sound server whose default input
// is a pipe, so that samples written into the pipe reach the program through
// PortAudio and ALSA exactly as a microphone's would. The test starts the
// server in a temporary folder and stops it again; where the server can't
// start the tests are skipped with the reason.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "MicSignals.h"
#include "support/TestEnv.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"
#include "data/Seams.h"

using namespace micsignals;

namespace {

// Events arrive on the audio thread.
struct TLockedEvents final : IMicEvents {
  std::mutex m;
  std::vector<int> buffers;
  std::vector<int32_t> claps;
  void WaveBuffer(int index) override {
    std::lock_guard<std::mutex> l(m);
    buffers.push_back(index);
  }
  void Clap(int32_t t) override {
    std::lock_guard<std::mutex> l(m);
    claps.push_back(t);
  }
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

class TPrivateSoundServer {
 public:
  TPrivateSoundServer() {
    dir_ = hmtest::FreshDir("pulse").toStdString();
    pipe_ = dir_ + "/mic";
    const std::string socket = dir_ + "/native";
    if (access("/usr/bin/pulseaudio", X_OK) != 0) {
      why_ = "pulseaudio is not installed";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      setenv("HOME", dir_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", dir_.c_str(), 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      const std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
      const std::string source =
          "module-pipe-source source_name=mic format=s16le rate=11025 channels=1 file=" + pipe_;
      execl("/usr/bin/pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
            "--use-pid-file=no", "--disable-shm=yes", "-L", native.c_str(), "-L", source.c_str(), "-L",
            "module-null-sink sink_name=out", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Ready when the pipe exists and the socket answers.
    for (int i = 0; i < 100 && !Ready(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!Ready(socket)) {
      why_ = "the private sound server did not start";
      return;
    }
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    writer_ = open(pipe_.c_str(), O_WRONLY);
    if (writer_ < 0)
      why_ = "the pipe source can't be opened";
    else
      StartFeeding();
  }
  ~TPrivateSoundServer() {
    StopFeeding();
    if (writer_ >= 0) close(writer_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    unsetenv("PULSE_SERVER");
  }
  const std::string& WhyNot() const { return why_; }

  // Like a microphone, the pipe delivers samples all the time, at the
  // device's pace: silence, and the queued sounds when they are due.
  // (Without samples the input stream could not even stop.)
  void StartFeeding() {
    feeding_ = true;
    feeder_ = std::thread([this] {
      const int chunk = kRate / 100;  // 10 ms
      const auto start = std::chrono::steady_clock::now();
      std::vector<int16_t> buf(static_cast<size_t>(chunk));
      for (int64_t written = 0; feeding_; written += chunk) {
        {
          std::lock_guard<std::mutex> l(m_);
          for (int16_t& v : buf) {
            v = queue_.empty() ? 0 : queue_.front();
            if (!queue_.empty()) queue_.pop_front();
          }
        }
        if (write(writer_, buf.data(), buf.size() * 2) < 0) return;
        std::this_thread::sleep_until(start + std::chrono::microseconds((written + chunk) * 1000000 / kRate));
      }
    });
  }
  void StopFeeding() {
    feeding_ = false;
    if (feeder_.joinable()) feeder_.join();
  }
  // Queues samples and waits until they have been delivered.
  void Play(const std::vector<int16_t>& s) {
    {
      std::lock_guard<std::mutex> l(m_);
      queue_.insert(queue_.end(), s.begin(), s.end());
    }
    for (;;) {
      {
        std::lock_guard<std::mutex> l(m_);
        if (queue_.empty()) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

 private:
  bool Ready(const std::string& socket) const {
    struct stat st{};
    return stat(pipe_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) && stat(socket.c_str(), &st) == 0;
  }
  std::string dir_, pipe_, why_;
  pid_t pid_ = -1;
  int writer_ = -1;
  std::atomic<bool> feeding_{false};
  std::thread feeder_;
  std::mutex m_;
  std::deque<int16_t> queue_;
};

}  // namespace

// A tone sung into the microphone reaches pitch detection as its note.
TEST(MicThroughSoundServer, SungToneGivesItsNote) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  auto stream = MakePortAudioMicStream();
  TLockedEvents ev;
  TMicInput mic(*stream, ev);
  ASSERT_TRUE(mic.StartMicInput(12, 2, 1, false)) << mic.LastError();
  // A sung-like tone: a sawtooth with vibrato would do; the voice of the
  // synthesizer is closer to singing.
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  std::vector<int16_t> tone;
  if (!sf.empty()) {
    TFluidSynthEngine synth(kHiRate);
    if (synth.LoadNow(sf)) tone = RenderTone(synth, 53, 57, kRate * 2, 20.0, 3);
  }
  if (tone.empty()) tone = MakeTone(TWave::Sawtooth, MidiToHz(57), kRate * 2, 8000.0, 20.0);
  std::thread player([&] { server.Play(tone); });
  int right = 0, pitched = 0;
  size_t seen = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (std::chrono::steady_clock::now() < until) {
    std::vector<int> now;
    {
      std::lock_guard<std::mutex> l(ev.m);
      now.assign(ev.buffers.begin() + long(seen), ev.buffers.end());
      seen = ev.buffers.size();
    }
    for (int b : now) {
      int cents = 0;
      double f = 0;
      const int note = mic.GetMidiTone(b, cents, f);
      if (note > 0) ++pitched;
      if (note == 57) ++right;
    }
    if (pitched >= 8) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  player.join();
  mic.StopMicInput();
  mic.CloseMicInput();
  EXPECT_GE(pitched, 4) << "buffers announced: " << seen;
  EXPECT_GE(right, pitched - 1) << "of " << pitched << " pitched buffers";
}

// Claps reach clap detection with their spacing kept to within 10 ms.
TEST(MicThroughSoundServer, ClapsKeepTheirTiming) {
  TPrivateSoundServer server;
  if (!server.WhyNot().empty()) GTEST_SKIP() << server.WhyNot();
  auto stream = MakePortAudioMicStream();
  TLockedEvents ev;
  TMicInput mic(*stream, ev);
  ASSERT_TRUE(mic.StartMicInput(4, 2, 2, false)) << mic.LastError();
  std::vector<double> onsets;
  const auto track = ClapTrack(4, 9, onsets);
  server.Play(track);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  mic.StopMicInput();
  mic.CloseMicInput();
  std::lock_guard<std::mutex> l(ev.m);
  ASSERT_EQ(ev.claps.size(), onsets.size());
  // The server's buffering delays every clap alike: compare the spacing.
  for (size_t i = 1; i < onsets.size(); ++i)
    EXPECT_NEAR(ev.claps[i] - ev.claps[0], onsets[i] - onsets[0], 10.0) << "clap " << i;
}
