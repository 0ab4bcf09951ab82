// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrivateSoundServer.h"

#include <fcntl.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "TestEnv.h"

extern char** environ;

namespace {

double SteadyMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The loudspeaker's sink plays the program's own format (32-bit float stereo
// at four times the microphone's rate: the server passes the samples on as
// they are); four of its frames make one microphone sample. It plays on the
// system clock, as a device's sink keeps to the device's; what it hands
// over waits in the loudspeaker's buffer, which plays once it holds
// kSpeakerCushion samples (and again so after running dry).
constexpr int kSpeakerRate = 4 * TPrivateSoundServer::kRate;
constexpr int kSpeakerFrameBytes = 8;
constexpr int kSpeakerCushion = TPrivateSoundServer::kRate / 50;  // 20 ms
// A loudspeaker's sound begins: a sample over this after kQuietBeforeOnset
// samples under it.
constexpr int kOnsetLevel = 3277;
constexpr int kQuietBeforeOnset = TPrivateSoundServer::kRate / 20;
// The slow loudspeaker's sink: 32-bit float stereo at a rate whose
// kSlowSinkMs fill a pipe of whole pages (64 KiB), its frames averaged down
// to the microphone's rate as they play.
constexpr int kSlowRate = 40960;
constexpr int kSlowPipeBytes = kSlowRate * kSpeakerFrameBytes * TPrivateSoundServer::kSlowSinkMs / 1000;
static_assert(kSlowPipeBytes == 65536);

}  // namespace

TPrivateSoundServer::TPrivateSoundServer(TKind kind) {
  dir_ = hmtest::FreshDir(QString("pulse-%1").arg(getpid())).toStdString();
  pipe_ = dir_ + "/mic";
  speakerPipe_ = dir_ + "/speaker";
  const std::string socket = dir_ + "/native";
  if (access("/usr/bin/pulseaudio", X_OK) != 0) {
    why_ = "pulseaudio is not installed (scripts/install-deps installs it)";
    return;
  }
  // PortAudio reaches the server through ALSA's pulse plugin.
  glob_t found{};
  const bool plugin = glob("/usr/lib{,64,/*}/alsa-lib/libasound_module_pcm_pulse.so", GLOB_BRACE, nullptr, &found) == 0;
  globfree(&found);
  if (!plugin) {
    why_ = "ALSA's pulse plugin is not installed (libasound2-plugins; scripts/install-deps installs it)";
    return;
  }
  // Everything the child needs is made before the fork: between fork and
  // exec only async-signal-safe calls.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 || v.rfind("PULSE_", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + dir_);
  env.push_back("XDG_RUNTIME_DIR=" + dir_);
  env.push_back("PULSE_RUNTIME_PATH=" + dir_);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string native = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
  std::string source = "module-pipe-source source_name=mic format=s16le rate=11025 channels=1 file=" + pipe_;
  std::string sink = "module-null-sink sink_name=out";
  if (kind == kLoudspeaker)
    sink = "module-pipe-sink sink_name=out format=float32le channels=2 use_system_clock_for_timing=yes rate=" +
           std::to_string(kSpeakerRate) + " file=" + speakerPipe_;
  if (kind == kSlowLoudspeaker || kind == kSlowHeadphones)
    sink = "module-pipe-sink sink_name=out format=float32le channels=2 use_system_clock_for_timing=no rate=" +
           std::to_string(kSlowRate) + " file=" + speakerPipe_;
  std::vector<std::string> args = {"pulseaudio",
                                   "-n",
                                   "--daemonize=no",
                                   "--exit-idle-time=-1",
                                   "--use-pid-file=no",
                                   "--disable-shm=yes",
                                   "-L",
                                   native,
                                   "-L",
                                   sink};
  if (kind != kOutputOnly) {
    args.push_back("-L");
    args.push_back(source);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);

  pid_ = fork();
  if (pid_ == 0) {
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    execve("/usr/bin/pulseaudio", argv.data(), envp.data());
    _exit(127);
  }
  if (null >= 0) close(null);
  if (pid_ < 0) {
    why_ = std::string("the sound server could not be started: ") + std::strerror(errno);
    return;
  }
  // Ready when the pipes exist and the socket is there; a loaded machine
  // may take its time, a server that gave up is seen at once.
  const double until = SteadyMs() + 30000;
  while (!Ready(socket, kind)) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      why_ = "the private sound server exited at start (exit status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
      return;
    }
    if (SteadyMs() > until) {
      why_ = "the private sound server did not start within 30 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
  if (kind == kOutputOnly) return;
  if (kind == kLoudspeaker || kind == kSlowLoudspeaker || kind == kSlowHeadphones) {
    // The sink keeps its own end open, so this one does not wait; what it
    // wrote before anyone listened is dropped.
    speaker_ = open(speakerPipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (speaker_ < 0) {
      why_ = "the loudspeaker's pipe can't be opened";
      return;
    }
    uint8_t drop[4096];
    while (read(speaker_, drop, sizeof drop) > 0) {
    }
    // The slow loudspeaker's pipe holds kSlowSinkMs: sized while it is
    // empty (the sink fills it again at once).
    slow_ = kind == kSlowLoudspeaker || kind == kSlowHeadphones;
    headphones_ = kind == kSlowHeadphones;
    for (const double until = SteadyMs() + 5000; slow_;) {
      while (read(speaker_, drop, sizeof drop) > 0) {
      }
      if (fcntl(speaker_, F_SETPIPE_SZ, kSlowPipeBytes) >= 0 && fcntl(speaker_, F_GETPIPE_SZ) == kSlowPipeBytes) break;
      if (SteadyMs() > until) {
        why_ = std::string("the slow loudspeaker's pipe can't hold ") + std::to_string(kSlowPipeBytes) + " bytes";
        return;
      }
    }
    air_.assign(size_t(std::lround(kAirMs * kRate / 1000.0)), 0);
  }
  writer_ = open(pipe_.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the server's end
  if (writer_ >= 0) fcntl(writer_, F_SETFL, fcntl(writer_, F_GETFL) | O_NONBLOCK);
  if (writer_ < 0)
    why_ = "the pipe source can't be opened";
  else
    StartFeeding();
}

TPrivateSoundServer::~TPrivateSoundServer() {
  StopFeeding();
  if (writer_ >= 0) close(writer_);
  if (speaker_ >= 0) close(speaker_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  unsetenv("PULSE_SERVER");
}

bool TPrivateSoundServer::Ready(const std::string& socket, TKind kind) const {
  struct stat st {};
  if (kind != kOutputOnly && !(stat(pipe_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))) return false;
  if ((kind == kLoudspeaker || kind == kSlowLoudspeaker || kind == kSlowHeadphones) &&
      !(stat(speakerPipe_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)))
    return false;
  return stat(socket.c_str(), &st) == 0;
}

void TPrivateSoundServer::PlaySlowLoudspeaker(int count) {
  // The sink's frames that play over the chunk's time (the fraction of one
  // carried to the next chunk), each microphone sample the mean of the
  // frames it spans; a sink that fell behind leaves silence.
  const double ratio = double(kSlowRate) / kRate;
  slowOwed_ += count * ratio;
  const auto want = size_t(slowOwed_);
  slowOwed_ -= double(want);
  std::vector<uint8_t> bytes(want * kSpeakerFrameBytes);
  size_t got = 0;
  for (ssize_t n; got < bytes.size() && (n = read(speaker_, bytes.data() + got, bytes.size() - got)) > 0;)
    got += size_t(n);
  const size_t frames = got / kSpeakerFrameBytes;
  if (frames < want && slowStarted_) {
    std::lock_guard<std::mutex> l(m_);
    ++ranDry_;
  }
  slowStarted_ = slowStarted_ || frames > 0;
  for (int i = 0; i < count; ++i) {
    const auto from = size_t(i * ratio), to = std::min(frames, size_t((i + 1) * ratio));
    float sum = 0;
    for (size_t f = from; f < to; ++f) {
      float lr[2];
      std::memcpy(lr, bytes.data() + f * kSpeakerFrameBytes, sizeof lr);
      sum += lr[0] + lr[1];
    }
    const float v = to > from ? sum / float(2 * (to - from)) : 0.0f;
    air_.push_back(int16_t(std::clamp(std::lround(v * 32767), -32768L, 32767L)));
  }
}

void TPrivateSoundServer::AddLoudspeaker(int16_t* out, int count, double firstMs) {
  if (slow_) {
    PlaySlowLoudspeaker(count);
    MixAir(out, count, firstMs);
    return;
  }
  // What the sink has handed over joins the loudspeaker's buffer, which
  // plays a chunk's time of it: a sink that fell behind leaves a gap of
  // silence, as a device's underrun does, and what it hands over later
  // plays later.
  uint8_t chunk[4096];
  for (ssize_t got; (got = read(speaker_, chunk, sizeof chunk)) > 0;)
    speakerQueue_.insert(speakerQueue_.end(), chunk, chunk + got);
  const size_t perSample = 4 * kSpeakerFrameBytes;
  if (!speakerPlaying_ && speakerQueue_.size() >= size_t(kSpeakerCushion) * perSample) speakerPlaying_ = true;
  size_t samples = 0;
  if (speakerPlaying_) {
    samples = std::min(size_t(count), speakerQueue_.size() / perSample);
    if (samples < size_t(count)) {
      speakerPlaying_ = false;
      std::lock_guard<std::mutex> l(m_);
      ++ranDry_;
    }
  }
  for (size_t i = 0; i < samples; ++i) {
    // Both channels, four frames: one microphone sample.
    float sum = 0;
    for (size_t k = 0; k < 8; ++k) {
      uint8_t b[4];
      for (uint8_t& x : b) {
        x = speakerQueue_.front();
        speakerQueue_.pop_front();
      }
      float v = 0;
      std::memcpy(&v, b, 4);
      sum += v;
    }
    air_.push_back(int16_t(std::clamp(std::lround(sum / 8 * 32767), -32768L, 32767L)));
  }
  for (size_t i = samples; i < size_t(count); ++i) air_.push_back(0);
  MixAir(out, count, firstMs);
}

void TPrivateSoundServer::MixAir(int16_t* out, int count, double firstMs) {
  for (int i = 0; i < count; ++i) {
    const int16_t v = air_.front();
    air_.pop_front();
    if (std::abs(int(v)) > kOnsetLevel) {
      if (quietFor_ >= kQuietBeforeOnset) {
        std::lock_guard<std::mutex> l(m_);
        onsets_.push_back(firstMs + double(i) * 1000.0 / kRate);
      }
      quietFor_ = 0;
    } else {
      ++quietFor_;
    }
    if (!headphones_) out[i] = int16_t(std::clamp(int(out[i]) + int(v), -32768, 32767));
  }
}

int TPrivateSoundServer::LoudspeakerRanDry() {
  std::lock_guard<std::mutex> l(m_);
  return ranDry_;
}

std::vector<double> TPrivateSoundServer::LoudspeakerOnsetsMs() {
  std::lock_guard<std::mutex> l(m_);
  return onsets_;
}

void TPrivateSoundServer::StartFeeding() {
  feeding_ = true;
  feeder_ = std::thread([this] {
    // 10 ms at a time, each chunk going into the pipe when its last sample
    // has sounded, as a sound card hands over a period: a sample's moment is
    // the feed's start plus its count at the rate.
    const int chunk = kRate / 100;
    const auto start = std::chrono::steady_clock::now();
    const double startMs = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    std::vector<int16_t> buf(static_cast<size_t>(chunk));
    for (int64_t written = 0; feeding_; written += chunk) {
      {
        std::lock_guard<std::mutex> l(m_);
        for (size_t i = 0; i < buf.size(); ++i) {
          const double atMs = startMs + double(written + int64_t(i)) * 1000.0 / kRate;
          if (timedAtMs_ >= 0 && atMs >= timedAtMs_) {
            markAt_ = taken_ + int64_t(queue_.size());
            queue_.insert(queue_.end(), timed_.begin(), timed_.end());
            timed_.clear();
            timedAtMs_ = -1;
          }
          if (queue_.empty()) {
            buf[i] = 0;
            continue;
          }
          if (taken_ == markAt_) markStartMs_ = atMs;
          buf[i] = queue_.front();
          queue_.pop_front();
          ++taken_;
        }
      }
      std::this_thread::sleep_until(start + std::chrono::microseconds((written + chunk) * 1000000 / kRate));
      // The loudspeaker played meanwhile: its sound goes in with the chunk.
      if (speaker_ >= 0) AddLoudspeaker(buf.data(), chunk, startMs + double(written) * 1000.0 / kRate);
      // A chunk (far below PIPE_BUF) goes in whole or not at all; while
      // the server reads nothing from the pipe (no one records) and the pipe
      // is full, it is dropped, as a sound card's overrun drops samples,
      // and the feed can always be stopped.
      if (write(writer_, buf.data(), buf.size() * 2) < 0 && errno != EAGAIN) {
        feeding_ = false;  // the server went away
        return;
      }
    }
  });
}

void TPrivateSoundServer::StopFeeding() {
  feeding_ = false;
  if (feeder_.joinable()) feeder_.join();
}

void TPrivateSoundServer::Queue(const std::vector<int16_t>& samples) {
  std::lock_guard<std::mutex> l(m_);
  markAt_ = taken_ + int64_t(queue_.size());
  markStartMs_ = -1;
  queue_.insert(queue_.end(), samples.begin(), samples.end());
}

void TPrivateSoundServer::QueueAt(const std::vector<int16_t>& samples, double atMs) {
  std::lock_guard<std::mutex> l(m_);
  markAt_ = -1;
  markStartMs_ = -1;
  timed_ = samples;
  timedAtMs_ = atMs;
}

bool TPrivateSoundServer::Idle() {
  std::lock_guard<std::mutex> l(m_);
  return queue_.empty();
}

double TPrivateSoundServer::LastStartMs() {
  std::lock_guard<std::mutex> l(m_);
  return markStartMs_;
}

void TPrivateSoundServer::Play(const std::vector<int16_t>& samples) {
  Queue(samples);
  while (!Idle() && feeding_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
