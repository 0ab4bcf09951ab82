// SPDX-License-Identifier: GPL-3.0-or-later
// The windows that stand in where there is no screen (the null windows, the
// headless windows, the tests' windows) answer a control they know nothing
// of as the real windows answer a missing one: off, empty, zero.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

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
