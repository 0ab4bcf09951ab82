// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioModule.h"

#include "audio/AUUtils.h"
#include "audio/AudioAnalysis_Echo.h"
#include "audio/Midi.h"
#include "audio/NullMidiSink.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "audio/platform/AudioOutput.h"
#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MidiPorts.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

struct TAudioModule::TImpl {
  // The program's sequencer plays through the MIDI output open at the
  // moment (read on the timer thread), else into the null sink.
  class TMidiOutForwarder final : public IMidiSink {
   public:
    explicit TMidiOutForwarder(const std::atomic<TMidiOut*>& out) : out_(out) {}
    void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override {
      Sink().RouteMidiMessage(status, data1, data2);
    }
    int64_t LeadMicros() override { return Sink().LeadMicros(); }
    int64_t StartDelayMicros() override { return Sink().StartDelayMicros(); }
    void RouteMidiMessageAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t dueMicros) override {
      Sink().RouteMidiMessageAt(status, data1, data2, dueMicros);
    }
    void CancelTimedMessages() override { Sink().CancelTimedMessages(); }

   private:
    IMidiSink& Sink() {
      TMidiOut* out = out_.load();
      return out ? static_cast<IMidiSink&>(*out) : none_;
    }
    const std::atomic<TMidiOut*>& out_;
    TNullMidiSink none_;
  };

  std::once_flag OutputMade, TimerMade, SequencerMade, SynthMade, ReferenceMade;
  // The MIDI output and input; the input's state. The output is freed only
  // after its pointer is cleared and the sequencer's playing is cleared.
  std::unique_ptr<TMidiOut> MidiOutObject;
  std::atomic<TMidiOut*> MidiOut{nullptr};
  std::unique_ptr<TMidiIn> MidiInObject;
  std::unique_ptr<TMidiInState> MidiInput = std::make_unique<TMidiInState>();
  TMidiOutForwarder Forwarder{MidiOut};
  std::unique_ptr<TSoundFiles> SoundFiles = std::make_unique<TSoundFiles>();
  TQtMessagePoster Poster;
  // The error and notice handlers, copied out under the lock to be called.
  mutable std::mutex ReportsLock;
  TAudioErrorHandler ErrorHandler;
  TAudioNoticeHandler NoticeHandler;
  // Destroyed in the reverse order: the synthesizer and the sequencer
  // before the timer thread and the output they use, the output before the
  // reference it hands its blocks to.
  std::unique_ptr<TEchoReference> ReferenceObject;
  std::unique_ptr<TAudioOutput> OutputObject;
  std::unique_ptr<TTimerThread> TimerObject;
  std::unique_ptr<TSequencer> SequencerObject;
  std::unique_ptr<TFluidSynthEngine> SynthObject;
  // Read without making anything (Deinit, SynthIfMade).
  std::atomic<TAudioOutput*> Output{nullptr};
  std::atomic<TTimerThread*> Timer{nullptr};
  std::atomic<TFluidSynthEngine*> Synth{nullptr};
  // Init and Deinit, one at a time; what Deinit stopped and Init restarts.
  std::mutex StartStop;
  bool OutputWasRunning = false;
};

TAudioModule::TAudioModule() : impl_(std::make_unique<TImpl>()) {}
TAudioModule::~TAudioModule() { Deinit(); }

TMidiOut* MidiOut() { return AudioModule().MidiOut(); }
TMidiIn* MidiIn() { return AudioModule().MidiIn(); }
void StopMidiInput() { AudioModule().StopMidiInput(); }

TAudioModule& AudioModule() {
  static auto* module = new TAudioModule;  // the layer's threads use it until they are stopped
  return *module;
}

void RegisterAudioShutdownAtExit() {
  static const bool registered = std::atexit([] { AudioModule().Deinit(); }) == 0;
  (void)registered;
}

TAudioOutput& TAudioModule::Output() {
  std::call_once(impl_->OutputMade, [this] {
    impl_->OutputObject.reset(new TAudioOutput);
    impl_->Output = impl_->OutputObject.get();
  });
  return *impl_->OutputObject;
}

TEchoReference& TAudioModule::OutputReference() {
  std::call_once(impl_->ReferenceMade, [this] {
    impl_->ReferenceObject = std::make_unique<TEchoReference>();
    Output().AddTap(impl_->ReferenceObject.get());
  });
  return *impl_->ReferenceObject;
}

TTimerThread& TAudioModule::Timer() {
  std::call_once(impl_->TimerMade, [this] {
    RegisterAudioShutdownAtExit();
    impl_->TimerObject = std::make_unique<TTimerThread>();
    impl_->TimerObject->Start();
    impl_->Timer = impl_->TimerObject.get();
  });
  return *impl_->TimerObject;
}

TSequencer& TAudioModule::Sequencer() {
  std::call_once(impl_->SequencerMade, [this] {
    auto s = std::make_unique<TSequencer>(Timer());
    s->SetSink(&impl_->Forwarder);
    s->InitPlayBuffer(&MainWindowPoster());
    impl_->SequencerObject = std::move(s);
  });
  return *impl_->SequencerObject;
}

TFluidSynthEngine& TAudioModule::Synth(const std::string& soundFont) {
  std::call_once(impl_->SynthMade, [this, &soundFont] {
    RegisterAudioShutdownAtExit();
    TAudioOutput& out = Output();
    // Rendered by the audio thread until the output stops. The output (its
    // driver's start takes a while) starts on the loader thread, then the
    // SoundFont loads there; messages sent meanwhile are kept.
    auto e = std::make_unique<TFluidSynthEngine>(out.Started() ? out.SampleRate() : TAudioOutput::kDefaultRate);
    TFluidSynthEngine* engine = e.get();
    engine->SetActivityHandler([] { AudioModule().Output().Wake(); });
    out.AddRenderer(engine);
    engine->LoadInBackground(TFluidSynthEngine::FindSoundFont(soundFont), [this, engine] {
      TAudioOutput& o = Output();
      o.Start();
      engine->SetSampleRate(o.SampleRate());
    });
    impl_->SynthObject = std::move(e);
    impl_->Synth = engine;
  });
  return *impl_->SynthObject;
}

TFluidSynthEngine* TAudioModule::SynthIfMade() const { return impl_->Synth.load(); }

TSoundFiles& TAudioModule::Sounds() { return *impl_->SoundFiles; }
TQtMessagePoster& TAudioModule::Poster() { return impl_->Poster; }

TMidiOut& TAudioModule::OpenMidiOut(std::unique_ptr<IMidiOutPort> ports, std::unique_ptr<ISynthPort> synth,
                                    TSequencer* sequencer, IMessagePoster* window) {
  CloseMidiOut();
  impl_->MidiOutObject = std::make_unique<TMidiOut>(std::move(ports), std::move(synth), sequencer, window);
  impl_->MidiOut = impl_->MidiOutObject.get();
  return *impl_->MidiOutObject;
}

TMidiIn& TAudioModule::OpenMidiIn(IMessagePoster* window, std::unique_ptr<IMidiInPort> ports) {
  CloseMidiIn();
  impl_->MidiInObject = std::make_unique<TMidiIn>(window, std::move(ports));
  return *impl_->MidiInObject;
}

void TAudioModule::CloseMidiIn() {
  if (!impl_->MidiInObject) return;
  StopMidiInput();
  impl_->MidiInObject.reset();  // closes the port: no packet arrives after this
}

void TAudioModule::CloseMidiOut() {
  if (!impl_->MidiOutObject) return;
  // The sequencer's sink stops using the output before it goes; its
  // destructor clears the playing under the sequencer's lock, so a step in
  // progress ends first.
  impl_->MidiOut = nullptr;
  impl_->MidiOutObject.reset();
}

TMidiOut* TAudioModule::MidiOut() const { return impl_->MidiOut.load(); }
TMidiIn* TAudioModule::MidiIn() const { return impl_->MidiInObject.get(); }
TMidiInState& TAudioModule::MidiInput() { return *impl_->MidiInput; }

void TAudioModule::StartMidiInput(uint8_t target, const std::string& storedDeviceName) {
  if (TMidiIn* in = MidiIn(); in && !in->Ready()) in->ChangeDeviceByName(storedDeviceName);
  impl_->MidiInput->Target = target;
}

void TAudioModule::StopMidiInput() { impl_->MidiInput->Target = 0; }

void TAudioModule::ReportErrorsTo(TAudioErrorHandler handler) {
  std::lock_guard<std::mutex> g(impl_->ReportsLock);
  impl_->ErrorHandler = std::move(handler);
}

void TAudioModule::ReportNoticesTo(TAudioNoticeHandler handler) {
  std::lock_guard<std::mutex> g(impl_->ReportsLock);
  impl_->NoticeHandler = std::move(handler);
}

TAudioErrorHandler TAudioModule::ErrorHandler() const {
  std::lock_guard<std::mutex> g(impl_->ReportsLock);
  return impl_->ErrorHandler;
}

TAudioNoticeHandler TAudioModule::NoticeHandler() const {
  std::lock_guard<std::mutex> g(impl_->ReportsLock);
  return impl_->NoticeHandler;
}

void TAudioModule::Init() {
  std::lock_guard<std::mutex> g(impl_->StartStop);
  if (impl_->OutputWasRunning) Output().Start();
  impl_->OutputWasRunning = false;
  if (TTimerThread* t = impl_->Timer.load(); t && !t->Running()) t->Start();
}

void TAudioModule::Deinit() {
  std::lock_guard<std::mutex> g(impl_->StartStop);
  // 1. The MIDI input: no packet reaches the kernel after this.
  CloseMidiIn();
  // 2. The MIDI output, while the timer thread still runs its steps.
  CloseMidiOut();
  // 3. The sound reaper, and every player with it.
  impl_->SoundFiles->Shutdown();
  // 4. The timer thread: nothing is dispatched after it.
  if (TTimerThread* t = impl_->Timer.load()) {
    t->ClearTimerEvents();
    t->Terminate();
  }
  // 5. The built-in synthesizer's SoundFont loader.
  if (TFluidSynthEngine* e = impl_->Synth.load()) e->JoinLoader();
  // 6. The output last.
  if (TAudioOutput* o = impl_->Output.load()) {
    impl_->OutputWasRunning = impl_->OutputWasRunning || o->Started();
    o->Stop();
  }
}
