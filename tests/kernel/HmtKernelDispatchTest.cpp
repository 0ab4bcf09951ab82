// SPDX-License-Identifier: GPL-3.0-or-later
// Dispatch of MIDI input, sequencer calls and microphone events.
#include "KernelTestSupport.h"

using namespace kerneltest;

namespace {

int32_t Msg(int status, int d1, int d2) { return status | (d1 << 8) | (d2 << 16); }

class KernelDispatch : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    CreateObjects();
    kernel->currentExercise = 1;
    devices.SetTarget(1);
    windows.CheckedMap[tControlId::Action_AnswerInput_MidiIn] = true;
  }
  TMidiV5& Midi() { return ProgramSettingsRec.MidiOptions; }
};

TEST_F(KernelDispatch, NoteTranspositionsAreClampedAndVelocityZeroIsANoteOff) {
  struct Case {
    int16_t midiTranspose;
    int8_t instrumentTranspose;
    int32_t in;
    int32_t out;
  };
  const Case cases[] = {
      {12, -2, Msg(0x90, 120, 100), Msg(0x90, 127, 100)},  // clamped high
      {-12, 0, Msg(0x91, 0, 80), Msg(0x91, 0, 80)},        // clamped low
      {3, 1, Msg(0x80, 60, 40), Msg(0x80, 62, 40)},        // note-off moves too
      {0, 0, Msg(0x93, 64, 0), Msg(0x83, 64, 0)},          // velocity 0 = note-off, channel kept
      {5, 0, Msg(0xB0, 64, 127), Msg(0xB0, 64, 127)},      // controllers are not transposed
  };
  for (const Case& c : cases) {
    Midi().MidiInTranspose = c.midiTranspose;
    ProgramSettingsRec.InstrumentTranspose = c.instrumentTranspose;
    Fake(1).Midi.clear();
    kernel->HandleMidiIn(c.in);
    ASSERT_EQ(Fake(1).Midi.size(), 1u);
    EXPECT_EQ(Fake(1).Midi[0], c.out) << std::hex << c.in;
  }
}

TEST_F(KernelDispatch, HeldNotesFollowNoteOnAndVelocityZero) {
  kernel->HandleMidiIn(Msg(0x90, 60, 90));
  EXPECT_EQ(devices.Held.count(60), 1u);
  kernel->HandleMidiIn(Msg(0x90, 60, 0));
  EXPECT_EQ(devices.Held.count(60), 0u);
}

TEST_F(KernelDispatch, SystemMessagesAreIgnoredAndTheLampLightsForTheRest) {
  kernel->HandleMidiIn(0xF8);
  kernel->HandleMidiIn(Msg(0x40, 1, 2));
  EXPECT_TRUE(Fake(1).Midi.empty());
  EXPECT_EQ(windows.LedFlashes, 0);
  kernel->HandleMidiIn(Msg(0xE0, 0, 64));
  EXPECT_EQ(windows.LedFlashes, 1);
}

TEST_F(KernelDispatch, WithoutMidiAnswerInputOrRemoteTheExerciseGetsNothing) {
  windows.CheckedMap[tControlId::Action_AnswerInput_MidiIn] = false;
  kernel->HandleMidiIn(Msg(0x90, 60, 90));
  EXPECT_TRUE(Fake(1).Midi.empty());
  EXPECT_EQ(windows.LedFlashes, 1);
}

TEST_F(KernelDispatch, OtherTargetsGetInputOnlyWhileTheirWindowIsOpen) {
  devices.SetTarget(kTargetSettingsDialog);
  kernel->HandleMidiIn(Msg(0x90, 60, 90));
  EXPECT_TRUE(windows.SettingsMidi.empty());
  kernel->SettingsDialogOpen = true;
  kernel->HandleMidiIn(Msg(0x90, 60, 90));
  EXPECT_EQ(windows.SettingsMidi.size(), 1u);

  devices.SetTarget(kTargetChordEditor);
  kernel->HandleMidiIn(Msg(0x90, 61, 90));
  EXPECT_TRUE(windows.EditorMidi.empty());
  windows.EditorOpen = true;
  kernel->HandleMidiIn(Msg(0x90, 61, 90));
  EXPECT_EQ(windows.EditorMidi.size(), 1u);
  EXPECT_TRUE(Fake(1).Midi.empty());
}

// Remote entries: channel | any-channel 0x10 | in use 0x20 | kind | data1 << 16.
uint32_t Entry(uint32_t kind, int data1, int channel = 0, bool anyChannel = false) {
  return uint32_t(channel) | (anyChannel ? 0x10u : 0u) | 0x20u | kind | (uint32_t(data1) << 16);
}

TEST_F(KernelDispatch, RemoteCodes) {
  Midi().MidiRemoteOn = 1;
  Midi().RemoteMessages[2] = Entry(0x200, 36, 0);        // note C1 on channel 1: third button
  Midi().RemoteMessages[5] = Entry(0x200, 36, 0, true);  // same note, any channel: undo
  Midi().RemoteMessages[0] = Entry(0x1200, 64, 0, true); // sustain pedal: new question
  Midi().RemoteMessages[6] = Entry(0x200, 38, 4);        // note on channel 5: enter pending tone

  // The first matching entry wins; the note never reaches the exercise.
  kernel->HandleMidiIn(Msg(0x90, 36, 100));
  EXPECT_EQ(windows.Executed, std::vector<tControlId>{tControlId::Action_ExCtrl_Button3});
  EXPECT_EQ(Fake(1).Undos, 0);
  EXPECT_TRUE(Fake(1).Midi.empty());
  // Its note-off (also as velocity 0) is consumed without effect.
  kernel->HandleMidiIn(Msg(0x80, 36, 0));
  kernel->HandleMidiIn(Msg(0x90, 36, 0));
  EXPECT_EQ(windows.Executed.size(), 1u);
  EXPECT_TRUE(Fake(1).Midi.empty());
  // On another channel only the any-channel entry matches.
  kernel->HandleMidiIn(Msg(0x93, 36, 100));
  EXPECT_EQ(Fake(1).Undos, 1);

  // The pedal fires once per press, not while it moves down further.
  windows.Executed.clear();
  for (int value : {0, 70, 100, 127, 30, 0, 64, 90})
    kernel->HandleMidiIn(Msg(0xB5, 64, value));
  EXPECT_EQ(windows.Executed,
            (std::vector<tControlId>{tControlId::Action_ExCtrl_NewQuestion, tControlId::Action_ExCtrl_NewQuestion}));
  EXPECT_TRUE(Fake(1).Midi.empty());

  // Entry 6 only for exercises that enter tones.
  kernel->HandleMidiIn(Msg(0x94, 38, 90));
  EXPECT_EQ(Fake(1).PendingInserts, 1);
  devices.SetTarget(4);
  kernel->HandleMidiIn(Msg(0x94, 38, 90));
  EXPECT_EQ(Fake(4).PendingInserts, 0);
  EXPECT_TRUE(Fake(4).Midi.empty());

  // Remote control off: the same note is an answer again.
  devices.SetTarget(1);
  Midi().MidiRemoteOn = 0;
  kernel->HandleMidiIn(Msg(0x90, 36, 100));
  EXPECT_EQ(Fake(1).Midi.size(), 1u);
}

TEST_F(KernelDispatch, PlaybackCalls) {
  kernel->currentExercise = 9;
  kernel->HandlePlaybackEvent(7, 5);  // a late call of the exercise left behind
  kernel->HandlePlaybackEvent(9, 2);
  EXPECT_TRUE(Fake(7).Calls.empty());
  EXPECT_EQ(Fake(9).Calls, std::vector<int32_t>{2});

  kernel->HandlePlaybackEvent(255, 0x0403);
  ASSERT_EQ(windows.Beats.size(), 1u);
  EXPECT_EQ(windows.Beats[0], (std::pair<int, int>{3, 4}));

  kernel->HandlePlaybackEvent(254, 11);
  EXPECT_TRUE(windows.PreviewBeats.empty());
  kernel->SettingsDialogOpen = true;
  kernel->HandlePlaybackEvent(254, 11);
  EXPECT_EQ(windows.PreviewBeats, std::vector<int32_t>{11});

  kernel->HandlePlaybackEvent(13, 1);
  kernel->HandlePlaybackEvent(0, 1);
  EXPECT_TRUE(Fake(9).Calls.size() == 1 && windows.Beats.size() == 1);
}

TEST_F(KernelDispatch, MessagesArriveByTheirNumbers) {
  kernel->currentExercise = 3;
  devices.SetTarget(3);
  kernel->DispatchMessage(1025, 0, Msg(0x90, 60, 90));
  kernel->DispatchMessage(1280, 6, 3);
  EXPECT_EQ(Fake(3).Midi.size(), 1u);
  EXPECT_EQ(Fake(3).Calls, std::vector<int32_t>{6});
  devices.SetMicMode(5);
  kernel->DispatchMessage(1282, 1000, 4321);
  ASSERT_EQ(Fake(5).Claps.size(), 1u);
  EXPECT_EQ(Fake(5).Claps[0], (std::pair<bool, int32_t>{true, 4321}));
  EXPECT_EQ(windows.TimerStarts[tControlId::Timer_ClapAni], 1);
  kernel->DispatchMessage(1283, 0, 77);
  EXPECT_EQ(windows.WavePeak, 77);
}

TEST_F(KernelDispatch, MicrophoneTonesNeverCrossBetweenPitchAndNoPitch) {
  struct Case {
    int16_t micTranspose;
    int8_t instrumentTranspose;
    int in;
    int out;
  };
  const Case cases[] = {
      {12, 0, 0, 0},      // no tone stays no tone
      {12, 0, 5, 5},      // no pitch passes unchanged
      {12, 0, 9, 9},      // the highest "no pitch" value, never lifted into a tone
      {12, 0, 10, 22},    // the lowest tone moves like any other
      {12, 0, 30, 42},
      {-12, 0, 20, 10},   // a tone never falls into "no pitch"
      {-12, 0, 40, 28},
      {-24, 3, 12, 10},
      {2, -1, 60, 63},
      {36, 0, 120, 127},  // clamped high
  };
  devices.SetMicMode(2);
  for (const Case& c : cases) {
    ProgramSettingsRec.Wave.MicTranspose = c.micTranspose;
    ProgramSettingsRec.InstrumentTranspose = c.instrumentTranspose;
    devices.NextTone = c.in;
    Fake(2).MicTones.clear();
    kernel->HandleMicPitch(0);
    ASSERT_EQ(Fake(2).MicTones.size(), 1u);
    EXPECT_EQ(Fake(2).MicTones[0], c.out) << c.in;
    EXPECT_EQ(windows.PitchMeter.back(), c.out);
  }
}

TEST_F(KernelDispatch, MicrophoneModesRouteToTheirReceivers) {
  devices.NextTone = 60;
  devices.SetMicMode(20);
  kernel->HandleMicPitch(1);
  kernel->HandleMicLevel(12);
  kernel->HandleMicClap(5);
  EXPECT_EQ(windows.WizardTones, std::vector<int>{60});
  EXPECT_EQ(windows.WizardLevel, 12);
  EXPECT_EQ(windows.WizardClaps, 0);

  devices.SetMicMode(21);
  kernel->HandleMicClap(5);
  EXPECT_EQ(windows.WizardClaps, 1);

  devices.SetMicMode(22);
  kernel->HandleMicPitch(1);
  EXPECT_EQ(windows.TunerTones, std::vector<int>{60});

  devices.SetMicMode(0);
  windows.PitchMeter.clear();
  kernel->HandleMicPitch(1);
  kernel->HandleMicLevel(50);
  EXPECT_TRUE(windows.PitchMeter.empty());
  EXPECT_EQ(windows.WavePeak, -1);
  for (int n = 1; n <= 12; ++n) EXPECT_TRUE(Fake(n).MicTones.empty() && Fake(n).Claps.empty());
}

TEST_F(KernelDispatch, AFailureInHandlingIsReportedAndEndsOnlyThatMessage) {
  // Any failure, std::exception or not, gives one error box that names the
  // stage; the message's other steps and the next message go on as usual.
  devices.SetMicMode(2);
  devices.FailTone = true;
  windows.PitchMeter.clear();
  kernel->HandleMicPitch(1);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error using Microphone pitches");
  EXPECT_EQ(boxes.Shown[0].Message, "buffer lost");
  EXPECT_TRUE(windows.PitchMeter.empty());
  EXPECT_TRUE(Fake(2).MicTones.empty());

  Fake(1).FailMidi = true;
  kernel->HandleMidiIn(Msg(0x90, 60, 90));
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Caption, "Error using MIDI in data");
  EXPECT_EQ(boxes.Shown[1].Message, "unknown error");
  EXPECT_EQ(windows.LedFlashes, 1);

  Fake(1).FailMidi = false;
  kernel->HandleMidiIn(Msg(0x90, 61, 90));
  EXPECT_EQ(Fake(1).Midi.size(), 1u);
  EXPECT_EQ(boxes.Shown.size(), 2u);
}

}  // namespace
