// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/AudioOutput.h"

#include "audio/AudioModule.h"
#include "audio/AudioNotice.h"
#include "audio/platform/RealTime.h"
#include "data/Seams.h"

#include <portaudio.h>

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The null driver renders like an audio callback would: just below the
// scheduler's real-time priority.
constexpr int kNullDriverPriority = 60;
}  // namespace

struct TAudioOutput::TImpl {
  // The renderer list. The audio thread holds it while a block renders;
  // other threads only while they add or remove an entry.
  std::mutex RenderLock;
  std::vector<IAudioRenderer*> Renderers;
  std::vector<IAudioTap*> Taps;  // guarded by RenderLock, as the renderers
  std::mutex StartLock;
  std::atomic<bool> Started{false};
  std::atomic<bool> Silent{false};
  std::atomic<int> Rate{kDefaultRate};
  bool PaInitialised = false;
  PaStream* Stream = nullptr;
  std::thread NullDriver;
  std::atomic<bool> StopNull{false};
  // Frames rendered since the output started, and the frame clock: frame n
  // is rendered at FrameZeroMicros + n / rate on the program clock (moved
  // when the driver resumes after a pause or falls behind).
  std::atomic<int64_t> Frames{0};
  std::atomic<int64_t> FrameZeroMicros{INT64_MIN};
  std::atomic<double> Latency{0};
  TOutputLatencyFollower LatencyReports;  // the device stream's callback only
  // The null driver's pause: it sleeps while nothing sounds.
  mutable std::mutex IdleLock;
  std::atomic<bool> NullRunning{false};
  std::condition_variable IdleWake;
  bool WakeAsked = false;  // guarded by IdleLock
  bool Paused = false;     // guarded by IdleLock
  // The last moment something sounded (or was about to), on the program
  // clock; the output pauses kIdleAfterMs after it.
  std::atomic<int64_t> LastSoundMicros{0};
  bool QuietLongEnough() const {
    return GetMicroseconds() - LastSoundMicros.load(std::memory_order_relaxed) >= int64_t(kIdleAfterMs) * 1000;
  }
  // A device's stream pauses the same way: its callback ends the stream
  // (the driver's thread goes), the keeper thread stops it properly and
  // starts it again when something is about to sound.
  std::thread Keeper;
  bool StopKeeper = false;     // guarded by IdleLock
  bool StreamEnded = false;    // guarded by IdleLock: the callback ended the stream
  std::atomic<bool> KeeperRunning{false};
  std::atomic<bool> StreamRunning{false};
  std::atomic<int64_t> RestartMicros{0};  // how long the last start of the stream took
  // What the stream was opened with (to open it again when it failed).
  PaStreamParameters Params{};
};

TAudioOutput& TAudioOutput::Instance() { return AudioModule().Output(); }

TAudioOutput::TAudioOutput() : impl_(std::make_unique<TImpl>()) {}
TAudioOutput::~TAudioOutput() { Stop(); }

int TAudioOutput::StreamCallback(float* out, int frames, double reportedLatency, bool ranDry) {
  TImpl& s = *impl_;
  // The first block of a stream started (again): its buffers fill, as after
  // an underrun.
  if (ranDry || s.FrameZeroMicros.load(std::memory_order_relaxed) == INT64_MIN) s.LatencyReports.Refill();
  const int64_t now = GetMicroseconds();
  const int64_t blockStart = BlockStartMicros(now, ranDry);
  Render(out, frames, blockStart);
  const int rate = s.Rate.load(std::memory_order_relaxed);
  s.Latency.store(s.LatencyReports.Add(reportedLatency, kBlockFrames, rate, double(now - blockStart) / 1e6),
                  std::memory_order_relaxed);
  if (!s.QuietLongEnough()) return paContinue;
  // Nothing has sounded for a while: the stream ends after this block,
  // unless something asked to sound meanwhile. (Never waits for the lock:
  // the next block asks again.)
  std::unique_lock<std::mutex> l(s.IdleLock, std::try_to_lock);
  if (!l.owns_lock()) return paContinue;
  if (s.WakeAsked) {
    s.WakeAsked = false;
    s.LastSoundMicros = GetMicroseconds();
    return paContinue;
  }
  s.Paused = true;
  return paComplete;
}

namespace {
int PaCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
               PaStreamCallbackFlags flags, void* self) {
  // When the block's first frame is heard, on the driver's clock: through
  // ALSA the delay the device (or the sound server's plugin, with its
  // server's and sink's latency) reports now.
  const double latency =
      time && time->outputBufferDacTime > 0.0 ? time->outputBufferDacTime - time->currentTime : 0.0;
  return static_cast<TAudioOutput*>(self)->StreamCallback(static_cast<float*>(output), int(frames), latency,
                                                          (flags & paOutputUnderflow) != 0);
}

// The stream has ended (its callback said so, or the driver failed): the
// keeper stops it.
void PaFinished(void* self) { static_cast<TAudioOutput*>(self)->StreamEnded(); }

constexpr PaStreamFlags kStreamFlags = paClipOff | paPrimeOutputBuffersUsingStreamCallback;

bool BlockIsQuiet(const float* out, int frames) {
  for (int i = 0; i < frames * 2; ++i)
    if (std::fabs(out[i]) > 1e-6f) return false;
  return true;
}
}  // namespace

void TAudioOutput::Start() {
  std::lock_guard<std::mutex> g(impl_->StartLock);
  if (impl_->Started) return;
  // The output renders from its own thread until it is stopped; it is
  // stopped, with the rest of the audio layer, before statics die.
  RegisterAudioShutdownAtExit();
  impl_->Frames = 0;
  impl_->FrameZeroMicros = INT64_MIN;
  const char* env = std::getenv("HARMONAUT_AUDIO");
  const bool forceNull = env && std::string(env) == "null";
  if (!forceNull && Pa_Initialize() == paNoError) {
    impl_->PaInitialised = true;
    PaDeviceIndex dev = Pa_GetDefaultOutputDevice();
    // HARMONAUT_AUDIO=jack: the JACK server's default output.
    if (env && std::string(env) == "jack") {
      const PaHostApiIndex api = Pa_HostApiTypeIdToHostApiIndex(paJACK);
      const PaHostApiInfo* apiInfo = api >= 0 ? Pa_GetHostApiInfo(api) : nullptr;
      dev = apiInfo ? apiInfo->defaultOutputDevice : paNoDevice;
    }
    if (dev != paNoDevice) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
      PaStreamParameters p{};
      p.device = dev;
      p.channelCount = 2;
      p.sampleFormat = paFloat32;
      for (double rate : {double(kDefaultRate), 48000.0, info ? info->defaultSampleRate : 0.0}) {
        if (rate <= 0) continue;
        p.suggestedLatency = SuggestedOutputLatency(info ? info->name : nullptr,
                                                    info ? info->defaultLowOutputLatency : 0.0, kBlockFrames, rate);
        if (Pa_OpenStream(&impl_->Stream, nullptr, &p, rate, kBlockFrames, kStreamFlags, &PaCallback, this) ==
            paNoError) {
          impl_->Rate = int(rate);
          impl_->Params = p;
          const PaStreamInfo* si = Pa_GetStreamInfo(impl_->Stream);
          impl_->Latency = SaneOutputLatency(si ? si->outputLatency : 0.0, kBlockFrames, impl_->Rate);
          impl_->LatencyReports.Reset(impl_->Latency);
          impl_->LastSoundMicros = GetMicroseconds();
          Pa_SetStreamFinishedCallback(impl_->Stream, &PaFinished);
          const int64_t t0 = GetMicroseconds();
          if (Pa_StartStream(impl_->Stream) == paNoError) {
            impl_->RestartMicros = GetMicroseconds() - t0;
            impl_->StreamRunning = true;
            {
              std::lock_guard<std::mutex> l(impl_->IdleLock);
              impl_->StopKeeper = false;
              impl_->StreamEnded = false;
              impl_->Paused = false;
              impl_->WakeAsked = false;
            }
            impl_->KeeperRunning = true;
            impl_->Keeper = std::thread([this] { KeepStream(); });
            impl_->Started = true;
            return;
          }
          Pa_CloseStream(impl_->Stream);
          impl_->Stream = nullptr;
        }
      }
    }
  }
  // No device: the same callback at real-time pace, output discarded.
  impl_->Rate = kDefaultRate;
  impl_->Latency = double(kBlockFrames) / kDefaultRate;
  impl_->Silent = true;
  impl_->StopNull = false;
  impl_->LastSoundMicros = GetMicroseconds();
  impl_->NullRunning = true;
  impl_->NullDriver = std::thread([this] {
    RequestRealTimePriority(kNullDriverPriority);
    TImpl& s = *impl_;
    // The block and its pace; the frame clock is kept by Render.
    std::vector<float> block(size_t(kBlockFrames) * 2);
    const int64_t periodNs = int64_t(kBlockFrames) * 1000000000 / s.Rate;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!s.StopNull) {
      Render(block.data(), kBlockFrames);
      if (s.QuietLongEnough()) {
        // Nothing has sounded for a while: sleep until something will.
        std::unique_lock<std::mutex> l(s.IdleLock);
        if (!s.WakeAsked) {
          s.Paused = true;
          s.IdleWake.wait(l, [&] { return s.WakeAsked || s.StopNull.load(); });
          s.Paused = false;
          s.FrameZeroMicros = INT64_MIN;  // the frame clock starts again now
          clock_gettime(CLOCK_MONOTONIC, &next);
        }
        s.WakeAsked = false;
        s.LastSoundMicros = GetMicroseconds();
        continue;
      }
      int64_t ns = int64_t(next.tv_nsec) + periodNs;
      next.tv_sec += time_t(ns / 1000000000);
      next.tv_nsec = long(ns % 1000000000);
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const int64_t behindNs = (int64_t(now.tv_sec) - next.tv_sec) * 1000000000 + (now.tv_nsec - next.tv_nsec);
      if (behindNs > 100000000) next = now;  // no bursts after a stall
      while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
      }
    }
  });
  impl_->Started = true;
  // Switched off on purpose (tests, machines without sound): a log line only.
  if (forceNull)
    qInfo("Sound output is switched off (HARMONAUT_AUDIO=null); the program plays silently.");
  else
    AudioNotice("No audio output device was found; the program plays silently.");
}

void TAudioOutput::StartManual(int sampleRate) {
  std::lock_guard<std::mutex> g(impl_->StartLock);
  if (impl_->Started) return;
  impl_->Rate = sampleRate;
  impl_->Frames = 0;
  impl_->FrameZeroMicros = INT64_MIN;
  impl_->Started = true;
}

void TAudioOutput::StreamEnded() {
  {
    std::lock_guard<std::mutex> l(impl_->IdleLock);
    impl_->StreamEnded = true;
  }
  impl_->IdleWake.notify_all();
}

bool TAudioOutput::StartStreamAgain() {
  TImpl& s = *impl_;
  if (s.Stream && Pa_StartStream(s.Stream) == paNoError) return true;
  // Closed while idle, or lost by the driver (a sound server may drop it
  // after an underrun): opened anew with what it was opened with.
  if (s.Stream) Pa_CloseStream(s.Stream);
  s.Stream = nullptr;
  if (Pa_OpenStream(&s.Stream, nullptr, &s.Params, double(s.Rate.load()), kBlockFrames, kStreamFlags, &PaCallback,
                    this) != paNoError) {
    s.Stream = nullptr;
    return false;
  }
  Pa_SetStreamFinishedCallback(s.Stream, &PaFinished);
  return Pa_StartStream(s.Stream) == paNoError;
}

void TAudioOutput::KeepStream() {
  TImpl& s = *impl_;
  std::unique_lock<std::mutex> l(s.IdleLock);
  for (;;) {
    // While it runs, a look once a second: a driver whose thread failed
    // (a sound server that dropped the stream after an underrun) ends the
    // stream without a word.
    if (!s.IdleWake.wait_for(l, std::chrono::seconds(1), [&] { return s.StopKeeper || s.StreamEnded; }) &&
        Pa_IsStreamActive(s.Stream) == 1)
      continue;
    if (s.StopKeeper) break;
    // The stream has ended: it is stopped properly (the driver lets go of
    // the device). Ended by the callback because nothing sounds, it is
    // opened and started again when something will sound; ended by the
    // driver, after a moment.
    s.StreamEnded = false;
    const bool idle = s.Paused;
    l.unlock();
    Pa_StopStream(s.Stream);
    // Idle, it is closed too: a sound server then has no stream of ours to
    // keep in time.
    if (idle) {
      Pa_CloseStream(s.Stream);
      s.Stream = nullptr;
    }
    s.StreamRunning = false;
    l.lock();
    s.StreamEnded = false;  // said again while it was being stopped
    if (idle)
      s.IdleWake.wait(l, [&] { return s.StopKeeper || s.WakeAsked; });
    else
      s.IdleWake.wait_for(l, std::chrono::milliseconds(100), [&] { return s.StopKeeper; });
    if (s.StopKeeper) break;
    s.WakeAsked = false;
    s.LastSoundMicros = GetMicroseconds();
    s.FrameZeroMicros = INT64_MIN;  // the frame clock starts again with the first block
    l.unlock();
    const int64_t t0 = GetMicroseconds();
    const bool started = StartStreamAgain();
    s.RestartMicros = GetMicroseconds() - t0;
    l.lock();
    if (!started) {
      // The device went away: the output stays silent from here on.
      qWarning("The sound output could not be started again.");
      break;
    }
    s.StreamRunning = true;
    s.Paused = false;
  }
  s.KeeperRunning = false;
}

void TAudioOutput::Stop() {
  std::lock_guard<std::mutex> g(impl_->StartLock);
  // Sets a thread's stop flag under the idle lock, wakes it and waits for its end.
  auto stopThread = [this](std::thread& thread, auto& stop) {
    {
      std::lock_guard<std::mutex> l(impl_->IdleLock);
      stop = true;
    }
    impl_->IdleWake.notify_all();
    thread.join();
  };
  if (impl_->Keeper.joinable()) stopThread(impl_->Keeper, impl_->StopKeeper);
  impl_->KeeperRunning = false;
  impl_->StreamRunning = false;
  if (impl_->Stream) {
    Pa_StopStream(impl_->Stream);
    Pa_CloseStream(impl_->Stream);
    impl_->Stream = nullptr;
  }
  if (impl_->NullDriver.joinable()) {
    stopThread(impl_->NullDriver, impl_->StopNull);
    impl_->NullRunning = false;
  }
  if (impl_->PaInitialised) Pa_Terminate();
  impl_->PaInitialised = false;
  impl_->Started = false;
  impl_->Silent = false;
  impl_->Latency = 0;
  impl_->Frames = 0;
  impl_->FrameZeroMicros = INT64_MIN;
  std::lock_guard<std::mutex> l(impl_->IdleLock);
  impl_->Paused = false;
  impl_->WakeAsked = false;
  impl_->StreamEnded = false;
}

bool TAudioOutput::Started() const { return impl_->Started; }
bool TAudioOutput::Silent() const { return impl_->Silent; }
int TAudioOutput::SampleRate() const { return impl_->Rate; }
int TAudioOutput::BlockFrames() const { return kBlockFrames; }
double SaneOutputLatency(double reported, int blockFrames, int rate) {
  const double block = rate > 0 ? double(blockFrames) / rate : 0.0;
  if (!(reported > 0.0) || reported > 1.0) return block;  // NaN too
  return std::max(reported, block);
}

void TOutputLatencyFollower::Reset(double opening) {
  count_ = next_ = 0;
  latency_ = opening;
  Refill();
}

void TOutputLatencyFollower::Refill() {
  refilling_ = true;
  sinceRefill_ = 0;
}

double TOutputLatencyFollower::Add(double reported, int blockFrames, int rate, double late) {
  const double block = rate > 0 ? double(blockFrames) / rate : 0.0;
  const bool settled = count_ >= kReports / 2;
  const bool figure = reported > 0.0 && reported <= 1.0;
  // A report that falls far under the latency held: the buffer ran dry and
  // fills again (a driver that does not say so).
  if (figure && settled && reported < latency_ / 2 && lastReported_ >= latency_ / 2) Refill();
  if (figure) lastReported_ = reported;
  if (refilling_) {
    const int settleBlocks = int(kSettleSeconds * rate / std::max(1, blockFrames));
    const bool back = figure && settled && reported + late >= latency_ - kBackWithin;
    refilling_ = !back && ++sinceRefill_ < settleBlocks;
  }
  if (figure && !refilling_) {
    reports_[size_t(next_)] = reported + late;
    next_ = (next_ + 1) % kReports;
    count_ = std::min(count_ + 1, kReports);
    if (count_ >= kReports / 2) {
      std::copy_n(reports_.begin(), count_, sorted_.begin());
      const auto middle = sorted_.begin() + count_ / 2;
      std::nth_element(sorted_.begin(), middle, sorted_.begin() + count_);
      latency_ = *middle;
    }
  }
  return latency_ = std::max(latency_, block);
}

double SuggestedOutputLatency(const char* deviceName, double deviceLowLatency, int blockFrames, double rate) {
  const double twoBlocks = rate > 0 ? 2.0 * blockFrames / rate : 0.0;
  const double wanted = deviceLowLatency > 0.0 ? std::min(deviceLowLatency, twoBlocks) : twoBlocks;
  const std::string name = deviceName ? deviceName : "";
  const bool soundServer = name == "default" || name == "pulse" || name == "pipewire";
  return soundServer ? std::max(wanted, kServerLatencySeconds) : wanted;
}

double TAudioOutput::OutputLatencySeconds() const { return impl_->Latency; }
int64_t TAudioOutput::FramesRendered() const { return impl_->Frames.load(); }
bool TAudioOutput::Paused() const {
  std::lock_guard<std::mutex> l(impl_->IdleLock);
  return impl_->Paused;
}

std::chrono::steady_clock::time_point TAudioOutput::FrameTime(int64_t frame) const {
  const int64_t us =
      impl_->FrameZeroMicros.load() + frame * 1000000 / impl_->Rate.load() + int64_t(impl_->Latency.load() * 1e6);
  return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
}

int64_t TAudioOutput::WakeDelayMicros() const {
  if (!impl_->KeeperRunning.load() || impl_->StreamRunning.load()) return 0;
  // The stream's start again, with room for a slower one than the last.
  return std::max<int64_t>(kMinWakeDelayMicros, impl_->RestartMicros.load() * 3 / 2 + 5000);
}

void TAudioOutput::Wake() {
  if (!impl_->NullRunning.load() && !impl_->KeeperRunning.load()) return;
  bool paused;
  {
    std::lock_guard<std::mutex> l(impl_->IdleLock);
    impl_->WakeAsked = true;
    paused = impl_->Paused;
  }
  if (paused) impl_->IdleWake.notify_all();
}

void TAudioOutput::AddRenderer(IAudioRenderer* renderer) {
  {
    std::lock_guard<std::mutex> g(impl_->RenderLock);
    if (std::find(impl_->Renderers.begin(), impl_->Renderers.end(), renderer) == impl_->Renderers.end())
      impl_->Renderers.push_back(renderer);
  }
  Wake();
}

void TAudioOutput::RemoveRenderer(IAudioRenderer* renderer) {
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  std::erase(impl_->Renderers, renderer);
}

void TAudioOutput::AddTap(IAudioTap* tap) {
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  if (std::find(impl_->Taps.begin(), impl_->Taps.end(), tap) == impl_->Taps.end()) impl_->Taps.push_back(tap);
}

void TAudioOutput::RemoveTap(IAudioTap* tap) {
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  std::erase(impl_->Taps, tap);
}

void TAudioOutput::Render(float* out, int frames) { Render(out, frames, BlockStartMicros(GetMicroseconds())); }

int64_t FollowFrameClock(int64_t zero, int64_t frameMicros, int64_t now, bool ranDry) {
  if (zero == INT64_MIN) return now - frameMicros;
  const int64_t late = now - (zero + frameMicros);
  if (ranDry || late > kRanDryLateMicros || late < -kFrameClockJumpMicros) return now - frameMicros;
  return zero + late / 256;
}

int64_t TAudioOutput::BlockStartMicros(int64_t now, bool ranDry) {
  // The frame clock: the block's first frame on the program clock. It
  // starts with the first block (and again after a pause); a device's
  // blocks follow it (FollowFrameClock).
  const int64_t rate = impl_->Rate.load();
  const int64_t frame = impl_->Frames.load(std::memory_order_relaxed);
  int64_t zero = impl_->FrameZeroMicros.load(std::memory_order_relaxed);
  // (The null driver keeps its own exact time; after a stall its blocks
  // simply come later.)
  if (zero == INT64_MIN || impl_->Stream) {
    zero = FollowFrameClock(zero, frame * 1000000 / rate, now, ranDry);
    impl_->FrameZeroMicros.store(zero, std::memory_order_relaxed);
  }
  return zero + frame * 1000000 / rate;
}

void TAudioOutput::Render(float* out, int frames, int64_t blockStartMicros) {
  impl_->Frames.fetch_add(frames, std::memory_order_relaxed);
  std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
  {
    std::lock_guard<std::mutex> g(impl_->RenderLock);
    for (IAudioRenderer* r : impl_->Renderers) r->RenderAddAt(out, frames, blockStartMicros);
    for (IAudioTap* t : impl_->Taps) t->OutputRendered(out, frames, impl_->Rate.load(std::memory_order_relaxed), blockStartMicros);
  }
  if (!BlockIsQuiet(out, frames)) impl_->LastSoundMicros.store(GetMicroseconds(), std::memory_order_relaxed);
}
