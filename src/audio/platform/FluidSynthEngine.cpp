#include "audio/platform/FluidSynthEngine.h"

#include "audio/AUUtils.h"

#include "audio/AudioNotice.h"
#include "audio/platform/MidiPorts.h"

#include <fluidsynth.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>
#include <sys/stat.h>

namespace {
bool FileExists(const std::string& p) {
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
  std::vector<float> Left, Right;
};

TFluidSynthEngine::TFluidSynthEngine(int sampleRate) : impl_(std::make_unique<TImpl>()) {
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  impl_->Settings = new_fluid_settings();
  fluid_settings_setnum(impl_->Settings, "synth.sample-rate", sampleRate);
  fluid_settings_setint(impl_->Settings, "synth.reverb.active", 0);
  fluid_settings_setint(impl_->Settings, "synth.chorus.active", 0);
  fluid_settings_setint(impl_->Settings, "synth.dynamic-sample-loading", 1);
  fluid_settings_setint(impl_->Settings, "synth.threadsafe-api", 1);
  fluid_settings_setnum(impl_->Settings, "synth.gain", 0.6);
  impl_->Synth = new_fluid_synth(impl_->Settings);
  impl_->Pending.reserve(256);
}

TFluidSynthEngine::~TFluidSynthEngine() {
  if (impl_->Loader.joinable()) impl_->Loader.join();
  delete_fluid_synth(impl_->Synth);
  delete_fluid_settings(impl_->Settings);
}

std::string TFluidSynthEngine::FindSoundFont(const std::string& preferred) {
  if (FileExists(preferred)) return preferred;
  if (const char* env = std::getenv("HARMONAUT_SOUNDFONT"); env && FileExists(env)) return env;
  for (const char* p : {"/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                        "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (FileExists(p)) return p;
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

void TFluidSynthEngine::LoadInBackground(const std::string& soundFont) {
  if (impl_->Loader.joinable()) return;
  impl_->Loader = std::thread([this, soundFont] { LoadNow(soundFont); });
}

bool TFluidSynthEngine::WaitLoaded(int timeoutMs) const {
  std::unique_lock<std::mutex> l(impl_->Lock);
  impl_->LoadedCv.wait_for(l, std::chrono::milliseconds(timeoutMs),
                           [&] { return impl_->Loaded || impl_->Failed; });
  return impl_->Loaded;
}

bool TFluidSynthEngine::Loaded() const { return impl_->Loaded; }
bool TFluidSynthEngine::LoadFailed() const { return impl_->Failed; }

void TFluidSynthEngine::Send(uint8_t status, uint8_t data1, uint8_t data2) {
  if (!impl_->Loaded) {
    std::lock_guard<std::mutex> g(impl_->Lock);
    if (!impl_->Loaded) {
      if (impl_->Pending.size() < kMaxPending) impl_->Pending.push_back({status, data1, data2});
      return;
    }
  }
  ApplyMessage(impl_->Synth, status, data1, data2);
}

void TFluidSynthEngine::Render(float* left, float* right, int frames) {
  fluid_synth_write_float(impl_->Synth, frames, left, 0, 1, right, 0, 1);
}

void TFluidSynthEngine::RenderAdd(float* out, int frames) {
  if (!impl_->Loaded) return;
  auto& l = impl_->Left;
  auto& r = impl_->Right;
  if (l.size() < size_t(frames)) {
    l.resize(size_t(frames));
    r.resize(size_t(frames));
  }
  fluid_synth_write_float(impl_->Synth, frames, l.data(), 0, 1, r.data(), 0, 1);
  for (int i = 0; i < frames; ++i) {
    out[2 * i] += l[size_t(i)];
    out[2 * i + 1] += r[size_t(i)];
  }
}

namespace {
std::atomic<TFluidSynthEngine*> g_builtIn{nullptr};
}  // namespace

void TFluidSynthEngine::JoinLoader() {
  if (impl_->Loader.joinable()) impl_->Loader.join();
}

TFluidSynthEngine& BuiltInSynth(const std::string& soundFont) {
  static TFluidSynthEngine* engine = [&] {
    // The audio layer's threads end, in one order, before the process tears
    // down its statics (this one included).
    RegisterAudioShutdownAtExit();
    TAudioOutput& out = TAudioOutput::Instance();
    out.Start();
    auto* e = new TFluidSynthEngine(out.SampleRate());  // rendered by the audio thread until exit
    e->LoadInBackground(TFluidSynthEngine::FindSoundFont(soundFont));
    out.AddRenderer(e);
    g_builtIn = e;
    return e;
  }();
  return *engine;
}

void JoinBuiltInSynthLoader() {
  if (TFluidSynthEngine* e = g_builtIn.load()) e->JoinLoader();
}

void PrepareBuiltInSynth(const std::string& soundFont) { BuiltInSynth(soundFont); }

namespace {
class TBuiltInSynthPort final : public ISynthPort {
 public:
  bool Start() override {
    engine_ = &BuiltInSynth();
    return true;
  }
  void Send(uint8_t status, uint8_t data1, uint8_t data2) override {
    if (engine_) engine_->Send(status, data1, data2);
  }

 private:
  TFluidSynthEngine* engine_ = nullptr;
};
}  // namespace

std::unique_ptr<ISynthPort> CreateBuiltInSynthPort() { return std::make_unique<TBuiltInSynthPort>(); }
