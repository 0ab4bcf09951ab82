// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel's devices over the audio layer: the microphone's hand-over from
// the audio thread, MIDI input reaching the kernel as posted messages, and
// the exercises' sound through the MIDI output.
#include <QCoreApplication>
#include <cmath>
#include <numbers>
#include <mutex>
#include <thread>

#include "KernelTestSupport.h"
#include "audio/AudioAnalysis_Clap.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/Midi.h"
#include "audio/ThreadTimer.h"
#include "audio/WindowMessages.h"
#include "audio/platform/MicStream.h"
#include "audio/platform/MidiPorts.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/KernelEvents.h"
#include "kernel/platform/MicEventRing.h"
#include "support/ProgramTestSupport.h"

using namespace kerneltest;

namespace {

// Runs the event loop until done() or ten seconds have passed.
bool PumpUntil(const std::function<bool()>& done) { return hmtest::PumpUntil(done, 10000); }

TEST(HeardDelay, TheClickDelayMeasuredIsTakenOnlyWhereItAgreesWithTheLatencyReported) {
  // The answer's beat is heard the delay the clap detector measures where
  // the clicks reach the microphone, else the output's latency as reported.
  // A measure 40 ms or more under the latency, or 120 ms over it, is no
  // loudspeaker's: through a sink adding 200 ms (175 reported) a delay
  // learnt at 24 ms from a chance match, or at 76 ms from a click the
  // sink's buffer, run dry, played early, graded the answer against it.
  struct TCase {
    int measured, reported, heard;
  };
  for (const TCase& c : {TCase{-1, 175, 175}, TCase{-1, -1, 0}, TCase{60, -1, 60},  // one or neither known
                         TCase{178, 175, 178}, TCase{165, 175, 165}, TCase{40, 17, 40},  // agreeing
                         TCase{24, 172, 172}, TCase{76, 162, 162},                       // learnt wrong
                         TCase{135, 175, 135}, TCase{134, 175, 175},                     // the edge under
                         TCase{259, 175, 259}, TCase{295, 175, 295}, TCase{296, 175, 175}}) {
    SCOPED_TRACE(std::to_string(c.measured) + " measured, " + std::to_string(c.reported) + " reported");
    EXPECT_EQ(TAudioDevices::HeardDelayOf(c.measured, c.reported), c.heard);
  }
}

TEST(MicEventRing, AFullRingDropsAndCountsTheNewestAndThenWakesAgain) {
  TMicEventRing ring;
  std::vector<uint32_t> got;
  ring.SetSink([&](int, uint32_t w, int64_t) { got.push_back(w); });
  std::thread audio([&] {
    for (int i = 0; i < 300; ++i) ring.WaveBuffer(i);
  });
  audio.join();
  EXPECT_EQ(ring.Drain(), TMicEventRing::kCapacity);
  EXPECT_EQ(ring.Dropped(), 300 - TMicEventRing::kCapacity);
  ASSERT_EQ(got.size(), size_t(TMicEventRing::kCapacity));
  for (int i = 0; i < TMicEventRing::kCapacity; ++i) EXPECT_EQ(got[size_t(i)], uint32_t(i));

  // The next event wakes the main thread by itself.
  std::thread later([&] { ring.WaveBuffer(7); });
  later.join();
  ASSERT_TRUE(PumpUntil([&] { return got.size() == size_t(TMicEventRing::kCapacity) + 1; }));
  EXPECT_EQ(got.back(), 7u);
}

TEST(MicEventRing, EveryEventWakesTheMainThreadAndArrivesInOrder) {
  TMicEventRing ring;
  std::vector<std::tuple<int, uint32_t, int64_t>> got;
  std::vector<std::string> errors;
  std::atomic<int> handed{0};
  ring.SetSink([&](int msg, uint32_t w, int64_t l) {
    got.emplace_back(msg, w, l);
    ++handed;
  });
  ring.SetErrorSink([&](const char* where, const char* what) {
    errors.push_back(std::string(where) + "|" + what);
    ++handed;
  });
  // The audio side waits for each event to be taken before the next, so a
  // single lost wake-up would stall the run.
  std::atomic<bool> stalled{false};
  std::thread audio([&] {
    auto waitFor = [&](int n) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (handed < n && !stalled)
        if (std::chrono::steady_clock::now() > until) stalled = true;
    };
    for (int i = 0; i < 300; ++i) {
      ring.WaveBuffer(i & 3);
      waitFor(i + 1);
    }
    ring.Clap(1234);
    ring.PeakLevel(1, 77);
    ring.AnalysisError("GetMidiTone", "overrun");
    waitFor(303);
  });
  PumpUntil([&] { return handed == 303 || stalled; });
  audio.join();
  ASSERT_FALSE(stalled);
  EXPECT_EQ(ring.Dropped(), 0);
  ASSERT_EQ(got.size(), 302u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(got[size_t(i)], std::make_tuple(int(LM_WAVEBUFFER), uint32_t(i & 3), int64_t(0)));
  EXPECT_EQ(got[300], std::make_tuple(int(LM_CLAP), 1000u, int64_t(1234)));
  EXPECT_EQ(got[301], std::make_tuple(int(LM_PEAKLEVEL), 1u, int64_t(77)));
  EXPECT_EQ(errors, (std::vector<std::string>{"GetMidiTone|overrun"}));
}

class KernelDevices : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    TAudioDeviceParts parts;
    auto out = std::make_unique<TRecordingMidiOutPort>();
    out->Destinations = {{"Another synthesizer", ""}};
    auto synth = std::make_unique<TRecordingSynthPort>();
    auto in = std::make_unique<TScriptedMidiInPort>();
    in->Sources = {{"Keys", ""}, {"Pads", ""}};
    auto mic = std::make_unique<TTestMicStream>();
    outPort = out.get();
    synthPort = synth.get();
    inPort = in.get();
    micStream = mic.get();
    parts.MidiOutPorts = std::move(out);
    parts.Synth = std::move(synth);
    parts.MidiInPorts = std::move(in);
    parts.Microphone = std::move(mic);
    parts.Sequencer = &seq;
    parts.Window = &MainWindowPoster();
    // The click's sound at each velocity as a SoundFont with one sample
    // for it gives it: its power by the velocity's square, squared.
    parts.ClickProbe = [this](int channel, int program, int note, int velocity) {
      std::lock_guard<std::mutex> g(probedLock);
      probed.push_back({channel, program, note, velocity});
      std::array<float, 128> levels{};
      for (int v = 1; v < 128; ++v) levels[size_t(v)] = float(std::pow(double(v) / velocity, 4));
      return levels;
    };
    dev = std::make_unique<TAudioDevices>(std::move(parts));
    receiver = std::make_unique<TKernelMessageReceiver>(*kernel);
    MainWindowPoster().SetReceiver(receiver.get());
    ConnectMicEvents(dev->MicEvents(), *kernel);
    kernel->SetDevices(dev.get());
  }
  void TearDown() override {
    MainWindowPoster().SetReceiver(nullptr);
    kernel->SetDevices(nullptr);
    receiver.reset();
    dev.reset();
    KernelFixture::TearDown();
  }
  TTimerQueue timer;
  TSequencer seq{timer};
  TRecordingMidiOutPort* outPort = nullptr;
  TRecordingSynthPort* synthPort = nullptr;
  TScriptedMidiInPort* inPort = nullptr;
  TTestMicStream* micStream = nullptr;
  // The click sounds worked out (on the probing thread).
  std::mutex probedLock;
  std::vector<std::array<int, 4>> probed;
  std::vector<std::array<int, 4>> Probed() {
    std::lock_guard<std::mutex> g(probedLock);
    return probed;
  }
  std::unique_ptr<TAudioDevices> dev;
  std::unique_ptr<TKernelMessageReceiver> receiver;
};

TEST_F(KernelDevices, MidiKeysReachTheCurrentExerciseThroughThePostedMessages) {
  CreateObjects();
  kernel->SelectExercise(1);
  windows.SetChecked(tControlId::Action_AnswerInput_MidiIn, true);
  dev->OpenStoredDevices("", "Pads");
  kernel->Devices().StartMidiInput(1);
  EXPECT_EQ(inPort->OpenIndex(), 1);  // the stored input, by name
  EXPECT_EQ(dev->MidiInTarget(), 1);
  ASSERT_TRUE(inPort->Feed({0x90, 60, 100, 0x90, 64, 0}));
  ASSERT_TRUE(PumpUntil([&] { return Fake(1).Midi.size() == 2; }));
  EXPECT_EQ(Fake(1).Midi[0], 0x90 | 60 << 8 | 100 << 16);
  EXPECT_EQ(Fake(1).Midi[1], 0x80 | 64 << 8);  // velocity 0 is a note-off
  EXPECT_EQ(receiver->Delivered(), 2);

  // Switching away stops the input: nothing more reaches exercise 1.
  kernel->SelectExercise(2);
  EXPECT_EQ(dev->MidiInTarget(), 0);
  inPort->Feed({0x90, 62, 90});
  PumpUntil([&] { return receiver->Delivered() == 3; });
  EXPECT_EQ(Fake(1).Midi.size(), 2u);
}

TEST_F(KernelDevices, SungToneReachesTheExerciseFromTheAudioThread) {
  CreateObjects();
  kernel->SelectExercise(2);
  ASSERT_TRUE(kernel->Devices().StartMicInput(2));
  EXPECT_EQ(dev->MicInputMode(), 2);
  // A4 for 0.4 s, fed from another thread as the audio callback would be.
  std::vector<int16_t> tone(4410);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = int16_t(12000 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 11025.0));
  std::thread audio([&] {
    for (size_t i = 0; i < tone.size(); i += 256) micStream->Feed(&tone[i], int(std::min<size_t>(256, tone.size() - i)));
  });
  audio.join();
  // Two record buffers; the microphone was just opened, so the note is
  // named once both agree, on the second.
  ASSERT_TRUE(PumpUntil([&] { return Fake(2).MicTones.size() == 2; }));
  EXPECT_EQ(Fake(2).MicTones, (std::vector<int>{0, 69}));
  EXPECT_FALSE(windows.PitchMeter.empty());

  kernel->Devices().StopMicInput();
  EXPECT_EQ(dev->MicInputMode(), 0);
}

// An error of the analysis on the audio thread is told on the main thread
// and the microphone goes on. While its box is up (its event loop drains
// the ring) further errors are not stacked behind it; after it they are
// shown again.
TMicEventRing* g_errorRing = nullptr;
TEST_F(KernelDevices, AnalysisErrorsAreShownOneAtATimeAndTheMicrophoneGoesOn) {
  CreateObjects();
  kernel->SelectExercise(2);
  ASSERT_TRUE(kernel->Devices().StartMicInput(2));
  g_errorRing = &dev->MicEvents();
  boxes.OnShow = [](const TShownMessageBox&) {
    g_errorRing->AnalysisError("FindClap FFT Exception", "[N=1]");
    g_errorRing->Drain();
  };
  std::thread([&] { dev->MicEvents().AnalysisError("GetMidiTone", "Error in FFT or FreqToMidi"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.Shown.empty(); }));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "GetMidiTone");
  EXPECT_EQ(boxes.Shown[0].Message, "Error in FFT or FreqToMidi");
  EXPECT_EQ(dev->MicInputMode(), 2);
  EXPECT_TRUE(micStream->IsStarted());

  boxes.OnShow = nullptr;
  std::thread([&] { dev->MicEvents().AnalysisError("FindClap NewClaps Exception", "[N=0]"); }).join();
  ASSERT_TRUE(PumpUntil([&] { return boxes.Shown.size() == 2; }));
  EXPECT_EQ(boxes.Shown[1].Caption, "FindClap NewClaps Exception");
  g_errorRing = nullptr;
  kernel->Devices().StopMicInput();
}

TEST_F(KernelDevices, ExerciseSoundPlaysThroughTheOutputWithItsVoice) {
  ASSERT_TRUE(dev->Out().ChangeDevice(1));  // the built-in synthesizer
  TFileSettingsV5 s = DefaultSettings();
  s.MidiOptions.PianoSound = {0, 0, 95, 60};
  s.MidiOptions.GuitarSound = {1, 24, 95, 60};
  dev->ApplySettings(s);
  std::vector<tNoteEx> tones(2);
  tones[0].Note.Tone = 60;
  tones[1].Note.Tone = 64;
  auto channels = [&] {
    TPlayBuffArray copy;
    seq.CopyPlayBuffer(copy);
    std::set<int> ch;
    for (int i = 1; i <= copy.Track[0][0].Value; ++i)
      if (copy.Track[0][size_t(i)].Kind == dtMidi) ch.insert(copy.Track[0][size_t(i)].Value & 0x0F);
    return ch;
  };
  struct Case {
    tSoundVoice voice;
    int channel;
  } cases[] = {{{0, 0, 95, 60}, 0}, {{1, 24, 95, 60}, 1}, {{5, 40, 80, 60}, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    dev->Sound().Stop();
    dev->Sound().QueueTones(tones, 0, 1, 0, c.voice);
    EXPECT_EQ(channels(), std::set<int>{c.channel});
  }
  // The output's own sounds are kept.
  EXPECT_EQ(dev->Out().Settings.PianoSound.Channel, 0);
  EXPECT_EQ(dev->Out().Settings.GuitarSound.Channel, 1);

  synthPort->ClearSent();
  dev->Sound().SendNoteOn(3, 70, 99);
  dev->Sound().SendNoteOff(3, 70);
  ASSERT_EQ(synthPort->Sent().size(), 2u);
  EXPECT_EQ(synthPort->Sent()[0].Bytes, (std::vector<uint8_t>{0x93, 70, 99}));
  EXPECT_EQ(synthPort->Sent()[1].Bytes[0], 0x83);
}

// The clap detector is told how the metronome's click sounds at each
// velocity while the built-in synthesizer plays it, worked out once for each
// click sound (the settings' channel, program, note and velocity), and
// nothing while another synthesizer plays it through a MIDI destination.
TEST_F(KernelDevices, TheClapDetectorKnowsTheClickOnlyWhileTheBuiltInSynthesizerPlaysIt) {
  const TClapDetector& claps = dev->Mic().Claps();
  auto known = [&](int velocity) {
    // Worked out on a thread of its own: waited for (a second at most).
    for (int i = 0; i < 1000 && claps.KnownClickLevel(velocity) == 0.0f; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return claps.KnownClickLevel(velocity);
  };
  TFileSettingsV5 s = DefaultSettings();
  s.MidiOptions.RhythmSound = {9, 0, 110, 37};
  dev->ApplySettings(s);
  ASSERT_TRUE(dev->Out().ChangeDevice(1));  // the built-in synthesizer
  ASSERT_TRUE(kernel->Devices().StartMicInput(4));
  EXPECT_FLOAT_EQ(known(110), 1.0f);
  EXPECT_NEAR(known(90), std::pow(90.0 / 110.0, 4), 1e-6);
  kernel->Devices().StopMicInput();
  ASSERT_TRUE(kernel->Devices().StartMicInput(4));
  kernel->Devices().StopMicInput();
  EXPECT_EQ(Probed().size(), 1u) << "worked out once";

  s.MidiOptions.RhythmSound = {9, 0, 100, 76};
  dev->ApplySettings(s);
  ASSERT_TRUE(kernel->Devices().StartMicInput(4));
  EXPECT_FLOAT_EQ(known(100), 1.0f);
  kernel->Devices().StopMicInput();
  ASSERT_EQ(Probed().size(), 2u);
  EXPECT_EQ(Probed()[1], (std::array<int, 4>{9, 0, 76, 100}));

  ASSERT_TRUE(dev->Out().ChangeDevice(2));  // another synthesizer
  ASSERT_TRUE(kernel->Devices().StartMicInput(4));
  EXPECT_EQ(claps.KnownClickLevel(100), 0.0f);
  EXPECT_EQ(claps.KnownClickLevel(80), 0.0f);
  kernel->Devices().StopMicInput();
  EXPECT_EQ(Probed().size(), 2u);
}

// A rhythm exercise that grades the microphone's claps waits for them as
// long as the clap detector may take and the input's buffering (a wild
// figure from a device held to half a second); only the exercise the
// microphone listens for, and only one answered by claps, waits at all.
TEST_F(KernelDevices, OnlyTheExerciseTheMicrophoneClapsForWaitsForItsClaps) {
  CreateObjects();
  kernel->SelectExercise(4);
  EXPECT_EQ(kernel->ClapReportDelay(4), 0) << "the microphone off";
  micStream->latencyMs = 35.2;
  ASSERT_TRUE(kernel->Devices().StartMicInput(4));
  EXPECT_EQ(kernel->ClapReportDelay(4), TClapDetector::kLongestReportMs + 36);
  EXPECT_EQ(kernel->ClapReportDelay(5), 0);
  micStream->latencyMs = 9000.0;
  EXPECT_EQ(kernel->ClapReportDelay(4), TClapDetector::kLongestReportMs + 500);
  kernel->Devices().StopMicInput();
  kernel->SelectExercise(12);
  ASSERT_TRUE(kernel->Devices().StartMicInput(12));
  EXPECT_EQ(kernel->ClapReportDelay(12), 0) << "sung answers";
  kernel->Devices().StopMicInput();
}

TEST_F(KernelDevices, TheDevicesAreTheProgramsWhileTheyLive) {
  EXPECT_EQ(::MidiOut(), &dev->Out());
  EXPECT_EQ(::MidiIn(), &dev->In());
  dev.reset();
  kernel->SetDevices(nullptr);
  EXPECT_EQ(::MidiOut(), nullptr);
  EXPECT_EQ(::MidiIn(), nullptr);
}

}  // namespace
