#include "audio/platform/AudioOutput.h"

#include "audio/AUUtils.h"
#include "audio/AudioNotice.h"

#include <portaudio.h>

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

struct TAudioOutput::TImpl {
  std::mutex RenderLock;  // renderer list; held while a block renders
  std::vector<IAudioRenderer*> Renderers;
  std::mutex StartLock;
  std::atomic<bool> Started{false};
  std::atomic<bool> Silent{false};
  std::atomic<int> Rate{kDefaultRate};
  bool PaInitialised = false;
  PaStream* Stream = nullptr;
  std::thread NullDriver;
  std::atomic<bool> StopNull{false};
  std::atomic<int64_t> Frames{0};
  // The steady clock (ns) at which frame 0 is heard; set by the first block.
  std::atomic<int64_t> FrameZeroNs{0};
  std::atomic<double> Latency{0};
};

TAudioOutput& TAudioOutput::Instance() {
  static TAudioOutput* output = new TAudioOutput;  // used by audio threads until exit
  return *output;
}

TAudioOutput::TAudioOutput() : impl_(std::make_unique<TImpl>()) {}
TAudioOutput::~TAudioOutput() { Stop(); }

namespace {
int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int PaCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void* self) {
  static_cast<TAudioOutput*>(self)->Render(static_cast<float*>(output), int(frames));
  return paContinue;
}
}  // namespace

void TAudioOutput::Start() {
  std::lock_guard<std::mutex> g(impl_->StartLock);
  if (impl_->Started) return;
  // The output renders from its own thread until it is stopped; it is
  // stopped, with the rest of the audio layer, before statics die.
  RegisterAudioShutdownAtExit();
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
      p.suggestedLatency = info ? info->defaultLowOutputLatency : 0.02;
      for (double rate : {double(kDefaultRate), 48000.0, info ? info->defaultSampleRate : 0.0}) {
        if (rate <= 0) continue;
        if (Pa_OpenStream(&impl_->Stream, nullptr, &p, rate, kBlockFrames, paClipOff, &PaCallback,
                          this) == paNoError) {
          if (Pa_StartStream(impl_->Stream) == paNoError) {
            impl_->Rate = int(rate);
            if (const PaStreamInfo* si = Pa_GetStreamInfo(impl_->Stream)) impl_->Latency = si->outputLatency;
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
  impl_->NullDriver = std::thread([this] {
    using clock = std::chrono::steady_clock;
    std::vector<float> block(size_t(kBlockFrames) * 2);
    const auto period = std::chrono::nanoseconds(int64_t(kBlockFrames) * 1000000000 / impl_->Rate);
    auto next = clock::now();
    while (!impl_->StopNull) {
      Render(block.data(), kBlockFrames);
      next += period;
      const auto now = clock::now();
      if (now - next > std::chrono::milliseconds(100)) next = now;  // no bursts after a stall
      std::this_thread::sleep_until(next);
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
  impl_->Started = true;
}

void TAudioOutput::Stop() {
  std::lock_guard<std::mutex> g(impl_->StartLock);
  if (impl_->Stream) {
    Pa_StopStream(impl_->Stream);
    Pa_CloseStream(impl_->Stream);
    impl_->Stream = nullptr;
  }
  if (impl_->NullDriver.joinable()) {
    impl_->StopNull = true;
    impl_->NullDriver.join();
  }
  if (impl_->PaInitialised) Pa_Terminate();
  impl_->PaInitialised = false;
  impl_->Started = false;
  impl_->Silent = false;
  impl_->Latency = 0;
  impl_->Frames = 0;
  impl_->FrameZeroNs = 0;
}

bool TAudioOutput::Started() const { return impl_->Started; }
bool TAudioOutput::Silent() const { return impl_->Silent; }
int TAudioOutput::SampleRate() const { return impl_->Rate; }
int TAudioOutput::BlockFrames() const { return kBlockFrames; }
double TAudioOutput::OutputLatencySeconds() const { return impl_->Latency; }
int64_t TAudioOutput::FramesRendered() const { return impl_->Frames.load(); }

std::chrono::steady_clock::time_point TAudioOutput::FrameTime(int64_t frame) const {
  const int64_t ns = impl_->FrameZeroNs.load() + frame * 1000000000 / impl_->Rate.load();
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns));
}

void TAudioOutput::AddRenderer(IAudioRenderer* renderer) {
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  if (std::find(impl_->Renderers.begin(), impl_->Renderers.end(), renderer) == impl_->Renderers.end())
    impl_->Renderers.push_back(renderer);
}

void TAudioOutput::RemoveRenderer(IAudioRenderer* renderer) {
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  std::erase(impl_->Renderers, renderer);
}

void TAudioOutput::Render(float* out, int frames) {
  if (impl_->Frames.load(std::memory_order_relaxed) == 0)
    impl_->FrameZeroNs = SteadyNs() + int64_t(impl_->Latency.load() * 1e9);
  impl_->Frames.fetch_add(frames, std::memory_order_relaxed);
  std::memset(out, 0, sizeof(float) * size_t(frames) * 2);
  std::lock_guard<std::mutex> g(impl_->RenderLock);
  for (IAudioRenderer* r : impl_->Renderers) r->RenderAdd(out, frames);
}
