// SPDX-License-Identifier: GPL-3.0-or-later
// The windows that stand in where there is no screen (the null windows, the
// headless windows, the tests' windows) answer a control they know nothing
// of as the real windows answer a missing one: off, empty, zero. The null
// devices and the null settings dialog answer as silently.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "kernel/NullKernelDevices.h"
#include "kernel/NullKernelWindows.h"
#include "kernel/platform/HeadlessWindows.h"
#include "KernelTestSupport.h"

namespace {

struct StandIn {
  const char* Name;
  std::function<std::unique_ptr<IKernelWindows>()> Make;
};

const StandIn kStandIns[] = {
    {"null", [] { return std::make_unique<TNullKernelWindows>(); }},
    {"headless", [] { return std::make_unique<THeadlessWindows>(); }},
    {"test", [] { return std::make_unique<kerneltest::TestWindows>(); }},
};

TEST(KernelWindows, AControlNeverSetReadsAsOffInEveryStandIn) {
  for (const StandIn& s : kStandIns) {
    SCOPED_TRACE(s.Name);
    const std::unique_ptr<IKernelWindows> w = s.Make();
    for (size_t i = 0; i < kControlIdCount; ++i) {
      const auto id = tControlId(i);
      EXPECT_FALSE(w->Enabled(id)) << id;
      EXPECT_FALSE(w->Checked(id)) << id;
      EXPECT_FALSE(w->TimerRunning(id)) << id;
      EXPECT_EQ(w->TimerTag(id), 0) << id;
      EXPECT_EQ(w->Caption(id), "") << id;
    }
  }
}

TEST(KernelWindows, TheNullWindowsShowNothingAndAskNobody) {
  TNullKernelWindows w;
  IKernelPrompts& prompts = w;
  EXPECT_TRUE(prompts.ShowTip(3, true, true));
  EXPECT_FALSE(prompts.ShowTip(3, true, false));
  std::string text = "kept";
  EXPECT_FALSE(prompts.InputBox("caption", "prompt", text));
  EXPECT_EQ(text, "kept");
  IKernelStartUpWindows& start = w;
  EXPECT_EQ(start.ShowPreparedConfigWizard(), -1);
  IKernelViewSettings& view = w;
  EXPECT_EQ(view.ProgramSettingsDialog(), nullptr);
  int width = 0, height = 0, left = 0, top = 0;
  view.ScreenSize(width, height);
  EXPECT_EQ(width, 1920);
  EXPECT_EQ(height, 1080);
  EXPECT_FALSE(view.MainWindowBounds(left, top, width, height));
  std::string font;
  EXPECT_FALSE(view.SystemFont(font, width));
  EXPECT_EQ(static_cast<IKernelMainView&>(w).ExerciseScreen(), nullptr);
  EXPECT_FALSE(static_cast<IKernelInputWindows&>(w).ChordEditorOpen());
}

// A set state reads back in the stand-ins that keep states.
TEST(KernelWindows, TheHeadlessWindowsKeepWhatTheKernelSet) {
  THeadlessWindows w;
  w.SetEnabled(tControlId::Action_Tutor, true);
  w.SetChecked(tControlId::Action_Tutor, true);
  w.SetVisible(tControlId::Action_Tutor, true);
  w.SetCaption(tControlId::Label_ExerciseName, "Scales");
  w.StartTimer(tControlId::Timer_AutoNewQuestion);
  EXPECT_TRUE(w.Enabled(tControlId::Action_Tutor));
  EXPECT_TRUE(w.Checked(tControlId::Action_Tutor));
  EXPECT_TRUE(w.Visible(tControlId::Action_Tutor));
  EXPECT_FALSE(w.Visible(tControlId::Action_TutorEdit));
  EXPECT_EQ(w.Caption(tControlId::Label_ExerciseName), "Scales");
  EXPECT_TRUE(w.TimerRunning(tControlId::Timer_AutoNewQuestion));
  w.StopTimer(tControlId::Timer_AutoNewQuestion);
  EXPECT_FALSE(w.TimerRunning(tControlId::Timer_AutoNewQuestion));
}

}  // namespace

// The devices where there are none: silent, but the states the kernel reads
// back (MIDI target, microphone mode, volumes, controller bits) are kept.
TEST(NullKernelDevices, TheNullDevicesKeepWhatTheKernelReadsBack) {
  TNullKernelDevices d;
  IKernelMidiInput& in = d;
  EXPECT_EQ(in.MidiInTarget(), 0);
  in.StartMidiInput(15);
  EXPECT_EQ(in.MidiInTarget(), 15);
  in.StopMidiInput();
  EXPECT_EQ(in.MidiInTarget(), 0);
  // A controller switches on at 64 and up, once until it drops below 64.
  EXPECT_TRUE(in.ControllerSwitchOn(64, 64));
  EXPECT_FALSE(in.ControllerSwitchOn(64, 127));
  EXPECT_TRUE(in.ControllerSwitchOn(65, 100));  // each controller on its own
  EXPECT_FALSE(in.ControllerSwitchOn(64, 63));
  EXPECT_TRUE(in.ControllerSwitchOn(64 + 128, 64));  // the top bit is ignored

  IKernelMicrophone& mic = d;
  EXPECT_EQ(mic.MicInputMode(), 0);
  EXPECT_TRUE(mic.StartMicInput(2));
  EXPECT_EQ(mic.MicInputMode(), 2);
  int32_t cents = 5;
  double frequency = 440;
  EXPECT_EQ(mic.GetMidiTone(0, cents, frequency), 0);
  EXPECT_EQ(cents, 0);
  EXPECT_EQ(frequency, 0);
  mic.StopMicInput();
  EXPECT_EQ(mic.MicInputMode(), 0);

  IKernelVolumes& volumes = d;
  EXPECT_FALSE(volumes.MidiVolumeActive());
  EXPECT_EQ(volumes.MidiVolume(), 0);
  volumes.SetMidiVolume(500);  // sent, not stored
  EXPECT_FALSE(volumes.MidiVolumeActive());
  volumes.StoreMidiVolume(1234);
  EXPECT_TRUE(volumes.MidiVolumeActive());
  EXPECT_EQ(volumes.MidiVolume(), 1234);
  EXPECT_EQ(volumes.WaveVolume(), 0);
  volumes.SetWaveVolume(37);
  EXPECT_EQ(volumes.WaveVolume(), 37);

  IKernelDeviceChoice& choice = d;
  EXPECT_TRUE(choice.ChangeMidiInDevice("any"));
  EXPECT_TRUE(choice.ChangeMidiOutDevice("any"));
}

TEST(NullKernelDevices, TheNullSettingsDialogClosesCancelledAndChangesNothing) {
  TNullProgramSettingsDialog dialog;
  EXPECT_EQ(dialog.ShowModal(), 0);
  std::string in = "in", out = "out";
  EXPECT_FALSE(dialog.ApplyDevices(in, out));
  EXPECT_EQ(in, "in");
  EXPECT_EQ(out, "out");
}
