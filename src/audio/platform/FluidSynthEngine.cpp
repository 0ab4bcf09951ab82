// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/platform/FluidSynthEngine.h"

#include "audio/AudioModule.h"

#include "audio/AudioAnalysis_Clap.h"

#include "audio/AudioNotice.h"
#include "audio/platform/MidiPorts.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/stat.h>

namespace {
bool RegularFileExists(const std::string& p) {
  struct stat st {};
  return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void ApplyMessage(fluid_synth_t* s, uint8_t status, uint8_t d1, uint8_t d2) {
  const int ch = status & 0x0F;
  switch (status & 0xF0) {
    case 0x80: fluid_synth_noteoff(s, ch, d1); break;
    case 0x90:
      if (d2 == 0)
        fluid_synth_noteoff(s, ch, d1);
      else
        fluid_synth_noteon(s, ch, d1, d2);
      break;
    case 0xA0: fluid_synth_key_pressure(s, ch, d1, d2); break;
    case 0xB0: fluid_synth_cc(s, ch, d1, d2); break;
    case 0xC0: fluid_synth_program_change(s, ch, d1); break;
    case 0xD0: fluid_synth_channel_pressure(s, ch, d1); break;
    case 0xE0: fluid_synth_pitch_bend(s, ch, d1 | (d2 << 7)); break;
    default: break;
  }
}

struct TPending {
  uint8_t S, D1, D2;
};
constexpr size_t kMaxPending = 4096;

struct TTimed {
  int64_t Due;  // program clock, microseconds
  uint32_t Order;  // equal due times keep the order they came in
  uint8_t S, D1, D2;
};

// The synthesizer renders in steps of this many frames; a message takes
// effect at the start of a step.
constexpr int kSynthStep = 64;
// Largest block rendered in one piece; larger requests are split.
constexpr int kMaxChunk = 4096;
}  // namespace

struct TFluidSynthEngine::TImpl {
  fluid_settings_t* Settings = nullptr;
  fluid_synth_t* Synth = nullptr;
  mutable std::mutex Lock;  // Pending and the loaded state
  mutable std::condition_variable LoadedCv;
  std::vector<TPending> Pending;
  std::atomic<bool> Loaded{false};
  std::atomic<bool> Failed{false};
  std::thread Loader;
  // Render scratch, allocated once: the audio thread never allocates.
  std::vector<float> Left, Right;
  // Timed messages: added by the sequencer's thread, taken by the audio
  // thread (which holds TimedLock only to copy the due ones out).
  mutable std::mutex TimedLock;
  std::vector<TTimed> Timed;
  uint32_t TimedOrder = 0;
  std::vector<TTimed> Due;  // audio thread only
  int64_t FramesRendered = 0;  // audio thread only: the synthesizer's own frame count
  std::atomic<void (*)()> Activity{nullptr};
  double Rate = 44100;
};

TFluidSynthEngine::TFluidSynthEngine(int sampleRate) : impl_(std::make_unique<TImpl>()) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  impl_->Settings = new_fluid_settings();
  fluid_settings_setnum(impl_->Settings, "synth.sample-rate", sampleRate);
  impl_->Rate = sampleRate;
  fluid_settings_setint(impl_->Settings, "synth.reverb.active", 0);
  fluid_settings_setint(impl_->Settings, "synth.chorus.active", 0);
  fluid_settings_setint(impl_->Settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(impl_->Settings, "synth.threadsafe-api", 1);
  fluid_settings_setnum(impl_->Settings, "synth.gain", 0.6);
  impl_->Synth = new_fluid_synth(impl_->Settings);
  impl_->Pending.reserve(256);
  impl_->Left.resize(kMaxChunk);
  impl_->Right.resize(kMaxChunk);
  impl_->Timed.reserve(kMaxTimed);
  impl_->Due.reserve(kMaxTimed);
}

TFluidSynthEngine::~TFluidSynthEngine() {
  if (impl_->Loader.joinable()) impl_->Loader.join();
  delete_fluid_synth(impl_->Synth);
  delete_fluid_settings(impl_->Settings);
}

std::string TFluidSynthEngine::FindSoundFont(const std::string& preferred) {
  if (RegularFileExists(preferred)) return preferred;
  if (const char* env = std::getenv("HARMONAUT_SOUNDFONT"); env && RegularFileExists(env)) return env;
  for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                        "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (RegularFileExists(p)) return p;
  return {};
}

bool TFluidSynthEngine::LoadNow(const std::string& soundFont) {
  const bool ok = !soundFont.empty() && fluid_synth_sfload(impl_->Synth, soundFont.c_str(), 1) != FLUID_FAILED;
  if (!ok) {
    {
      std::lock_guard<std::mutex> g(impl_->Lock);
      impl_->Pending.clear();
      impl_->Failed = true;
    }
    impl_->LoadedCv.notify_all();
    AudioNotice(soundFont.empty() ? "No General MIDI SoundFont was found; the built-in synthesizer is silent."
                                  : "The SoundFont \"" + soundFont + "\" could not be loaded; the built-in synthesizer is silent.");
    return false;
  }
  {
    // Settings sent while loading still count; a note that was already ended
    // while loading is not started late. They are applied before the engine
    // counts as loaded, under the lock Send waits on, so nothing sent later
    // can overtake them.
    std::lock_guard<std::mutex> g(impl_->Lock);
    const std::vector<TPending>& pending = impl_->Pending;
    for (size_t i = 0; i < pending.size(); ++i) {
      const TPending& m = pending[i];
      const bool noteOn = (m.S & 0xF0) == 0x90 && m.D2 > 0;
      if (noteOn) {
        bool ended = false;
        for (size_t j = i + 1; j < pending.size() && !ended; ++j) {
          const TPending& o = pending[j];
          ended = (o.S & 0x0F) == (m.S & 0x0F) && o.D1 == m.D1 &&
                  ((o.S & 0xF0) == 0x80 || ((o.S & 0xF0) == 0x90 && o.D2 == 0) ||
                   ((o.S & 0xF0) == 0xB0 && o.D1 == 123));
        }
        if (ended) continue;
      } else if ((m.S & 0xF0) == 0x80 || (m.S & 0xF0) == 0x90) {
        continue;
      }
      ApplyMessage(impl_->Synth, m.S, m.D1, m.D2);
    }
    impl_->Pending.clear();
    impl_->Failed = false;
    impl_->Loaded = true;
  }
  impl_->LoadedCv.notify_all();
  return true;
}

void TFluidSynthEngine::LoadInBackground(const std::string& soundFont, std::function<void()> first) {
  if (impl_->Loader.joinable()) return;
  impl_->Loader = std::thread([this, soundFont, first = std::move(first)] {
    if (first) first();
    LoadNow(soundFont);
  });
}

void TFluidSynthEngine::SetSampleRate(int sampleRate) {
  if (impl_->Loaded || sampleRate <= 0 || double(sampleRate) == impl_->Rate) return;
  // Nothing has touched the synthesizer yet (messages wait for the load):
  // it is made again at the new rate.
  delete_fluid_synth(impl_->Synth);
  fluid_settings_setnum(impl_->Settings, "synth.sample-rate", sampleRate);
  impl_->Synth = new_fluid_synth(impl_->Settings);
  impl_->Rate = sampleRate;
}

bool TFluidSynthEngine::WaitLoaded(int timeoutMs) const {
  std::unique_lock<std::mutex> l(impl_->Lock);
  impl_->LoadedCv.wait_for(l, std::chrono::milliseconds(timeoutMs),
                           [&] { return impl_->Loaded || impl_->Failed; });
  return impl_->Loaded;
}

bool TFluidSynthEngine::Loaded() const { return impl_->Loaded; }
bool TFluidSynthEngine::LoadFailed() const { return impl_->Failed; }

void TFluidSynthEngine::SetActivityHandler(void (*handler)()) { impl_->Activity = handler; }

void TFluidSynthEngine::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  if (auto* wake = impl_->Activity.load()) wake();
  if (!impl_->Loaded) {
    std::lock_guard<std::mutex> g(impl_->Lock);
    if (!impl_->Loaded) {
      if (impl_->Pending.size() < kMaxPending) impl_->Pending.push_back({status, data1, data2});
      return;
    }
  }
  ApplyMessage(impl_->Synth, status, data1, data2);
}

void TFluidSynthEngine::SendAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) {
  if (!impl_->Loaded) {
    Send(status, data1, data2);  // kept until the SoundFont is in
    return;
  }
  if (auto* wake = impl_->Activity.load()) wake();
  {
    std::lock_guard<std::mutex> g(impl_->TimedLock);
    if (impl_->Timed.size() < size_t(kMaxTimed)) {
      impl_->Timed.push_back({dueMicros, impl_->TimedOrder++, status, data1, data2});
      return;
    }
  }
  ApplyMessage(impl_->Synth, status, data1, data2);
}

void TFluidSynthEngine::CancelTimed() {
  std::lock_guard<std::mutex> g(impl_->TimedLock);
  impl_->Timed.clear();
}

void TFluidSynthEngine::Render(float* left, float* right, int frames) {
  fluid_synth_write_float(impl_->Synth, frames, left, 0, 1, right, 0, 1);
  impl_->FramesRendered += frames;
}

void TFluidSynthEngine::RenderAdd(float* out, int frames) { RenderAddAt(out, frames, INT64_MIN); }

void TFluidSynthEngine::RenderAddAt(float* out, int frames, int64_t blockStartMicros) {
  if (!impl_->Loaded) return;
  TImpl& m = *impl_;
  // 1. The timed messages that fall in this block, with their frame: the
  // synthesizer step nearest to the due time (late ones: the first).
  m.Due.clear();
  const double framesPerMicro = m.Rate / 1e6;
  const int64_t firstFrame = m.FramesRendered;
  TakeDueMessages(m.TimedLock, m.Timed, m.Due, [&](TTimed& t) {
    int64_t at = 0;
    if (blockStartMicros != INT64_MIN) {
      const double offset = double(t.Due - blockStartMicros) * framesPerMicro;
      const int64_t frame = firstFrame + int64_t(std::llround(offset));
      at = std::max<int64_t>(0, (frame + kSynthStep / 2) / kSynthStep * kSynthStep - firstFrame);
    }
    if (at >= frames) return false;
    t.Due = at;  // from here on: the frame in this block
    return true;
  });
  // 2. Render up to each message's frame, apply it, go on.
  int done = 0;
  size_t next = 0;
  while (done < frames) {
    while (next < m.Due.size() && m.Due[next].Due <= done) {
      ApplyMessage(m.Synth, m.Due[next].S, m.Due[next].D1, m.Due[next].D2);
      ++next;
    }
    int until = next < m.Due.size() ? int(m.Due[next].Due) : frames;
    until = std::min(until, done + kMaxChunk);
    const int n = until - done;
    fluid_synth_write_float(m.Synth, n, m.Left.data(), 0, 1, m.Right.data(), 0, 1);
    m.FramesRendered += n;
    float* o = out + 2 * done;
    for (int i = 0; i < n; ++i) {
      o[2 * i] += m.Left[size_t(i)];
      o[2 * i + 1] += m.Right[size_t(i)];
    }
    done = until;
  }
}

void TFluidSynthEngine::JoinLoader() {
  if (impl_->Loader.joinable()) impl_->Loader.join();
}

std::array<float, 128> RenderClickLevels(const std::string& soundFont, int channel, int program, int note,
                                         const int* velocities, int count) {
  // A tenth of a second from each note-on (the click and its ringing), each
  // from silence: what sounded before is cut off at once. Each note-on at
  // the start of one of the synthesizer's steps (it takes a message in at
  // the next step), so that the renderings lie sample on sample.
  constexpr int kRate = 22050, kFrames = 35 * kSynthStep;
  TFluidSynthEngine synth(kRate);
  if (count < 1 || !RegularFileExists(soundFont) || !synth.LoadNow(soundFont)) return {};
  const auto ch = uint8_t(channel & 0x0F), key = uint8_t(note & 0x7F);
  if (ch != 9 && program >= 0 && program < 128) synth.Send(uint8_t(0xC0 | ch), uint8_t(program), 0);
  std::vector<std::vector<float>> renders(static_cast<size_t>(count), std::vector<float>(kFrames));
  std::vector<float> right(kFrames), drain(2 * kSynthStep);
  std::vector<const float*> pointers;
  for (auto& r : renders) {
    const int k = int(pointers.size());
    synth.Send(uint8_t(0x90 | ch), key, uint8_t(std::clamp(velocities[k], 1, 127)));
    synth.Render(r.data(), right.data(), kFrames);
    for (int i = 0; i < kFrames; ++i) r[size_t(i)] = 0.5f * (r[size_t(i)] + right[size_t(i)]);
    synth.Send(uint8_t(0x80 | ch), key, 0);
    synth.Send(uint8_t(0xB0 | ch), 120, 0);  // all sound off
    synth.Render(drain.data(), drain.data() + kSynthStep, kSynthStep);
    pointers.push_back(r.data());
  }
  return TClapDetector::ClickLevelsOf(velocities, pointers.data(), count, kFrames);
}

TFluidSynthEngine& BuiltInSynth(const std::string& soundFont) { return AudioModule().Synth(soundFont); }

void JoinBuiltInSynthLoader() {
  if (TFluidSynthEngine* e = AudioModule().SynthIfMade()) e->JoinLoader();
}

void PrepareBuiltInSynth(const std::string& soundFont) { BuiltInSynth(soundFont); }

namespace {
// The synthesizer as TMidiOut sees it: a given engine, or the program's
// built-in one (created at the first Prepare or Start).
class TEngineSynthPort final : public ISynthPort {
 public:
  explicit TEngineSynthPort(TFluidSynthEngine* engine) : engine_(engine) {}
  bool Start() override {
    if (!engine_) engine_ = &BuiltInSynth();
    return true;
  }
  void Prepare() override {
    if (!engine_) PrepareBuiltInSynth();
  }
  void Send(uint8_t status, uint8_t data1, uint8_t data2) override {
    if (engine_) engine_->Send(status, data1, data2);
  }
  int64_t LeadMicros() override { return TFluidSynthEngine::kLeadMicros; }
  // A paused output's start again is part of the first note's delay. A
  // SoundFont still loading (the program's first notes soon after its
  // start) is waited for, up to kLoadWaitMs, so that the first note is due
  // once it can sound: kept until the SoundFont is in, it sounded that much
  // later than the notes after it (a count-in's first click 136 ms late in
  // the slow loudspeaker's program test, so that its sound was never learnt
  // and the downbeats after it were now and then taken for claps).
  static constexpr int kLoadWaitMs = 3000;
  int64_t StartDelayMicros() override {
    if (engine_ && !engine_->Loaded() && !engine_->LoadFailed()) engine_->WaitLoaded(kLoadWaitMs);
    return TFluidSynthEngine::kStartDelayMicros + TAudioOutput::Instance().WakeDelayMicros();
  }
  void SendAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) override {
    if (engine_) engine_->SendAt(status, data1, data2, dueMicros);
  }
  void CancelTimed() override {
    if (engine_) engine_->CancelTimed();
  }

 private:
  TFluidSynthEngine* engine_;
};
}  // namespace

std::unique_ptr<ISynthPort> CreateBuiltInSynthPort() { return std::make_unique<TEngineSynthPort>(nullptr); }

std::unique_ptr<ISynthPort> CreateEngineSynthPort(TFluidSynthEngine& engine) {
  return std::make_unique<TEngineSynthPort>(&engine);
}
