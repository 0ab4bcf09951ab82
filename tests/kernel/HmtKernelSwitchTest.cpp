// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise switching, controlled settings, pause and resume, limit labels, tempo.
#include "KernelTestSupport.h"

#include "data/Seams.h"

using namespace kerneltest;

namespace {

class KernelSwitch : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    ASSERT_TRUE(kernel->CreateExerciseObjects());
    kernel->SetFullRights();
    kernel->SelectExercise(0);
  }
};

TEST_F(KernelSwitch, SelectingTheCurrentExerciseDoesNothing) {
  kernel->SelectExercise(3);
  const int stops = devices.Stops;
  const size_t executed = windows.Executed.size();
  kernel->SelectExercise(3);
  EXPECT_EQ(devices.Stops, stops);
  EXPECT_EQ(windows.Executed.size(), executed);
  EXPECT_FALSE(kernel->Switching);
}

TEST_F(KernelSwitch, SwitchMovesTheScreenAndTheStates) {
  windows.Captions[tControlId::Action_Ex3_IntvComp] = "Interval comparison";
  kernel->SelectExercise(3);
  EXPECT_EQ(kernel->CurrentExercise(), 3);
  EXPECT_EQ(Fake(3).ExState, esActive);
  EXPECT_TRUE(windows.ExerciseScreenShown);
  EXPECT_FALSE(windows.StartPanelShown);
  EXPECT_EQ(windows.Captions[tControlId::Label_ExerciseName], "Interval comparison");
  EXPECT_TRUE(windows.CheckedMap[tControlId::Action_Ex3_IntvComp]);
  EXPECT_EQ(ProgramSettingsRec.LastExercise, 3);
  EXPECT_GT(Fake(3).FirstStartTime, 1.0);  // answer timing runs

  devices.StartMidiInput(3);
  kernel->SelectExercise(5);
  EXPECT_EQ(Fake(3).ExState, esNotActive);
  EXPECT_EQ(devices.MidiInTarget(), 0);
  EXPECT_EQ(Fake(3).StopPlays, 0);  // only rhythm exercises are stopped on leaving
  kernel->SelectExercise(0);
  EXPECT_EQ(Fake(5).StopPlays, 1);
  EXPECT_TRUE(windows.StartPanelShown);
  EXPECT_EQ(kernel->CurrentExercise(), 0);
}

TEST_F(KernelSwitch, ProgramWideControlsChangeOnlyBetweenStartDialogAndExercise) {
  kernel->SelectExercise(3);
  EXPECT_TRUE(windows.VisibleMap[tControlId::Menu_Control]);
  EXPECT_TRUE(windows.VisibleMap[tControlId::ToolWin_Results]);
  windows.VisibleMap.erase(tControlId::Menu_Control);
  windows.EnabledMap.erase(tControlId::Action_MIDIremote);
  kernel->SelectExercise(7);
  EXPECT_EQ(windows.VisibleMap.count(tControlId::Menu_Control), 0u);
  EXPECT_EQ(windows.EnabledMap.count(tControlId::Action_MIDIremote), 0u);
  kernel->SelectExercise(0);
  EXPECT_FALSE(windows.VisibleMap[tControlId::Menu_Control]);
  EXPECT_FALSE(windows.EnabledMap[tControlId::Action_MIDIremote]);
}

TEST_F(KernelSwitch, MenusFollowTheExercise) {
  struct Case {
    int ex;
    bool leadIn, noteId, clefs, clefText;
  };
  const Case cases[] = {{4, true, false, false, false}, {9, true, true, true, false},
                        {10, false, true, true, true},  {3, false, false, true, false},
                        {12, false, true, true, false}};
  for (const Case& c : cases) {
    kernel->SelectExercise(c.ex);
    SCOPED_TRACE(c.ex);
    EXPECT_EQ(windows.VisibleMap[tControlId::Menub_PlayLeadIn], c.leadIn);
    EXPECT_EQ(windows.VisibleMap[tControlId::Menub_NoteIdentification], c.noteId);
    EXPECT_EQ(windows.EnabledMap[tControlId::Action_Clef_G], c.clefs);
    EXPECT_EQ(windows.EnabledMap[tControlId::Action_Clef_Text], c.clefText);
  }
}

TEST_F(KernelSwitch, SwitchAppliesTheClefStoredForTheExercisesClefGroup) {
  // One byte per clef group: the Tag of the chosen clef action.
  ProgramSettingsRec.ProgressionDisplay[0] = 3;  // group 1: G clef
  ProgramSettingsRec.ProgressionDisplay[1] = 4;  // group 2 (melodic dictation): F clef
  ProgramSettingsRec.ProgressionDisplay[2] = 6;  // group 3 (progressions): text only
  struct Case {
    int ex;
    std::optional<tControlId> clef;  // none: the exercise has no clef choice
    int choice;
  };
  const Case cases[] = {{1, tControlId::Action_Clef_G, 3},
                        {9, tControlId::Action_Clef_F, 4},
                        {10, tControlId::Action_Clef_Text, 6},
                        {12, tControlId::Action_Clef_G, 3},
                        {4, std::nullopt, 0},
                        {3, tControlId::Action_Clef_G, 3}};
  const IExerciseKernel& asExercisesSeeIt = *kernel;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ex);
    windows.Executed.clear();
    windows.CheckedMap.clear();
    kernel->SelectExercise(c.ex);
    std::vector<tControlId> clefsRun;
    for (tControlId a : windows.Executed)
      if (std::string(ControlName(a)).rfind("Action_Clef_", 0) == 0) clefsRun.push_back(a);
    if (!c.clef) {
      EXPECT_TRUE(clefsRun.empty());
      continue;
    }
    EXPECT_EQ(clefsRun, std::vector<tControlId>{*c.clef});
    EXPECT_TRUE(windows.CheckedMap[*c.clef]);
    EXPECT_EQ(asExercisesSeeIt.ClefChoice(kClefGroup[c.ex]), c.choice);
  }
}

TEST_F(KernelSwitch, ClefChoiceOutOfRangeIsTheDoubleClef) {
  struct Case {
    int group;
    uint8_t stored;
    int choice;
  };
  // Text only belongs to the progressions; 0 and values past the six clefs
  // come from a damaged or old settings file.
  for (const Case c : {Case{1, 0, 1}, Case{1, 6, 1}, Case{2, 7, 1}, Case{3, 200, 1}, Case{1, 5, 5}, Case{3, 6, 6}}) {
    ProgramSettingsRec.ProgressionDisplay[c.group - 1] = c.stored;
    EXPECT_EQ(kernel->ClefChoice(c.group), c.choice) << c.group << " " << int(c.stored);
  }
  ProgramSettingsRec.ProgressionDisplay[0] = 0;
  windows.Executed.clear();
  kernel->SelectExercise(2);
  EXPECT_NE(std::find(windows.Executed.begin(), windows.Executed.end(), tControlId::Action_Clef_Double),
            windows.Executed.end());
}

TEST_F(KernelSwitch, ControlledSettingsTakeTheUsersValueOnlyWhereTheSetupAllows) {
  tExPermissions& p = *kernel->ExerciseSetup.Permissions(1);
  p.UserSettings = SettingBit(lsPlayToneOnClick) | SettingBit(lsPiano);
  p.ForcedOn = SettingBit(lsShowFirstTone) | SettingBit(lsMultChoice) | SettingBit(lsPlayToneOnClick);
  p.MaxPlayQuestion = 2;
  p.AnswerTimeLimit = 0;
  p.NoteIdentification = niUserChoice;
  ProgramSettingsRec.PlayToneOnClick = 0;  // the user's choice wins over "forced"
  ProgramSettingsRec.ShowFirstTone = 0;    // forced on anyway
  ProgramSettingsRec.AnswerModes[0] = 2 | 8;  // piano, staff
  ProgramSettingsRec.PlayQuestionLimit = 3;
  ProgramSettingsRec.AnswerTimeLimit = 20;
  kernel->SelectExercise(1);

  EXPECT_EQ(windows.Setters[tCommonSetter::PlayToneOnClick], 0);
  EXPECT_TRUE(windows.EnabledMap[tControlId::Menub_PlayToneOnClick]);
  EXPECT_EQ(windows.Setters[tCommonSetter::ShowFirstTone], 1);
  EXPECT_FALSE(windows.EnabledMap[tControlId::Menub_ShowFirstTone]);
  // Answer inputs: buttons forced on, piano the user's (on), staff forced off.
  EXPECT_EQ(windows.Setters[tCommonSetter::AnswerInputMode], 1 | 2);
  EXPECT_FALSE(windows.EnabledMap[tControlId::Action_AnswerInput_Buttons]);
  EXPECT_TRUE(windows.EnabledMap[tControlId::Action_AnswerInput_Piano]);
  EXPECT_EQ(windows.Setters[tCommonSetter::PlayQuestionLimit], 2);
  EXPECT_FALSE(windows.EnabledMap[tControlId::Menub_PlayQuestionOnce]);
  EXPECT_EQ(kernel->TimeLimitSeconds, 20);
  EXPECT_TRUE(windows.EnabledMap[tControlId::Menub_NoteIDRelative]);
  kernel->SelectExercise(12);
  EXPECT_FALSE(windows.EnabledMap[tControlId::Menub_NoteIDRelative]);  // never for interval singing
}

TEST_F(KernelSwitch, ForcedOffMicrophoneIsSwitchedOff) {
  windows.CheckedMap[tControlId::Action_AnswerInput_Microphone] = true;
  kernel->MicAnswerChosen = true;
  tExPermissions& p = *kernel->ExerciseSetup.Permissions(2);
  p.UserSettings &= ~SettingBit(lsWave);
  p.ForcedOn &= ~SettingBit(lsWave);
  kernel->ApplyCount = 0;
  kernel->currentExercise = 2;
  kernel->ApplyControlledSettings();
  EXPECT_FALSE(windows.CheckedMap[tControlId::Action_AnswerInput_Microphone]);
  EXPECT_EQ(std::count(windows.Executed.begin(), windows.Executed.end(), tControlId::Action_AnswerInput_Microphone), 1);
}

TEST_F(KernelSwitch, PauseAndResume) {
  kernel->SelectExercise(1);
  tExPermissions& p = *kernel->ExerciseSetup.Permissions(1);
  p.UserSettings |= SettingBit(lsWave);
  p.UserSettings &= ~SettingBit(lsMidiIn);
  p.ForcedOn &= ~SettingBit(lsMidiIn);
  devices.StartMidiInput(1);
  devices.StartMicInput(1);
  windows.StartTimer(tControlId::Timer_AutoNewQuestion);
  windows.EnabledMap[tControlId::Action_ExCtrl_Stop] = true;

  tPauseData data;
  kernel->PauseExercise(true, data);
  EXPECT_EQ(windows.Executed.back(), tControlId::Action_ExCtrl_Stop);
  EXPECT_TRUE(data.AutoNewWasOn && data.TimingWasRunning);
  EXPECT_EQ(data.MicMode, 1);
  EXPECT_EQ(data.MidiTarget, 1);
  EXPECT_EQ(data.Exercise, 1);
  EXPECT_EQ(devices.MicInputMode(), 0);
  EXPECT_EQ(devices.MidiInTarget(), 0);
  EXPECT_FALSE(windows.TimerRunning(tControlId::Timer_AutoNewQuestion));
  EXPECT_EQ(Fake(1).AnswerStart, 0);
  EXPECT_EQ(Fake(1).ExState, esSelectedNotActive);

  kernel->PauseExercise(false, data);
  EXPECT_TRUE(windows.TimerRunning(tControlId::Timer_AutoNewQuestion));
  EXPECT_EQ(devices.MicInputMode(), 1);
  EXPECT_EQ(devices.MidiInTarget(), 0);  // MIDI input neither allowed nor forced
  EXPECT_GT(Fake(1).AnswerStart, 0);
  EXPECT_EQ(Fake(1).ExState, esActive);
}

// 21 s of answers, a minute in a window over the exercise (the results,
// the settings), 9 s more: the practice lasted 30 s. A window opened while
// another exercise holds the screen leaves the waiting practice alone.
TEST_F(KernelSwitch, TimeInAWindowOverTheExerciseIsLeftOutOfThePractice) {
  TManualClock clock;
  clock.Now = GetMilliseconds();  // the exercises' dates run on from here
  SetClock(&clock);
  kernel->SelectExercise(1);
  Fake(1).StartAnswerTiming();
  clock.Advance(21000);
  tPauseData data;
  kernel->PauseExercise(true, data);
  clock.Advance(60000);
  EXPECT_NEAR(Fake(1).PracticeLength() * 86400, 21, 0.01);  // stored while the window is open
  kernel->PauseExercise(false, data);
  clock.Advance(9000);
  EXPECT_NEAR(Fake(1).PracticeLength() * 86400, 30, 0.01);
  // Twice in a row, through the kernel's own pause record.
  kernel->PauseExercise(true);
  clock.Advance(5000);
  kernel->PauseExercise(false);
  EXPECT_NEAR(Fake(1).PracticeLength() * 86400, 30, 0.01);

  kernel->SelectExercise(2);
  clock.Advance(40000);
  kernel->PauseExercise(true, data);
  clock.Advance(40000);
  kernel->PauseExercise(false, data);
  clock.Advance(1000);
  EXPECT_NEAR(Fake(1).PracticeLength() * 86400, 30, 0.01);
  EXPECT_GT(Fake(1).AwayStart, 0);  // still away, until it is on the screen again
  SetClock(nullptr);
}

// A user whose custom set-up was never saved (no autosave file yet) goes back
// to the start dialog and begins another exercise in free practice: the
// set-up in use, changed or not, is the custom one, and every practice stays.
TEST_F(KernelSwitch, FreePracticeWithoutASavedCustomSetupKeepsEveryPractice) {
  DocumentsFolder = hmtest::FreshDir(QString("switch-docs-new-user")).toStdString() + "/";
  CurrentUser = std::make_shared<TUserInfo>();
  CurrentUser->User = DefaultUserRecord();
  ProgramSettingsRec.TutorModeOn = 0;
  kernel->SetupFileName.clear();
  kernel->SelectExercise(3);
  ASSERT_FALSE(QFile::exists(QString::fromStdString(kernel->AutosaveFileName())));
  Fake(3).Answer(6, 2);
  Fake(2).Answer(3, 3);
  // A change made in the set-up window, not saved yet.
  kernel->ExerciseSetup.Ex1.Items[0] = 7;
  kernel->SetupModified = true;

  kernel->SelectExercise(0);
  boxes.Shown.clear();
  kernel->SelectExercise(5);
  EXPECT_EQ(kernel->CurrentExercise(), 5);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(Fake(3).Questions, 6);
  EXPECT_EQ(Fake(2).Questions, 3);
  EXPECT_EQ(kernel->ExerciseSetup.Ex1.Items[0], 7);
  EXPECT_TRUE(kernel->SetupModified);
  EXPECT_EQ(windows.MainCaption, "Harmonaut Studio - Customized");
  CurrentUser.reset();
}

TEST_F(KernelSwitch, LimitLabels) {
  SetLanguageText(840, "Play %s");
  SetLanguageText(420, "Time %d s");
  kernel->SelectExercise(2);
  Fake(2).PlayLimit = 2;
  kernel->TimeLimitSeconds = 0;
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Play twice");
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo2], "");
  kernel->TimeLimitSeconds = 15;
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Play twice");
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo2], "Time 15 s");
  Fake(2).PlayLimit = 0;
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Time 15 s");
}

TEST_F(KernelSwitch, LimitLabelsCountTheSecondsLeftWhileTheAnswerIsTimed) {
  SetLanguageText(420, "Time %d s");
  kernel->SelectExercise(2);
  Fake(2).PlayLimit = 0;
  kernel->TimeLimitSeconds = 15;
  // The countdown's Tag counts only while the timer runs.
  windows.TimerTags[tControlId::Timer_AnswerTimeLimit] = 7;
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Time 15 s");
  windows.StartTimer(tControlId::Timer_AnswerTimeLimit);
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Time 7 s");
  windows.StopTimer(tControlId::Timer_AnswerTimeLimit);
  kernel->UpdateLimitLabels();
  EXPECT_EQ(windows.Captions[tControlId::Label_TimeInfo1], "Time 15 s");
}

TEST_F(KernelSwitch, TempoGoesToTheRhythmSetupOrTheSettings) {
  kernel->SelectExercise(4);
  kernel->SetTempo(0, 132);
  EXPECT_EQ(+kernel->ExerciseSetup.Ex4.Tempo, 132);
  EXPECT_EQ(devices.Tempo, 132);
  EXPECT_EQ(windows.TempoSpin, 132);
  kernel->SelectExercise(1);
  windows.TempoSpin = 0;
  kernel->SetTempo(2, 90);  // from the spin box itself
  EXPECT_EQ(ProgramSettingsRec.Tempo(), 90);
  EXPECT_EQ(windows.TempoSpin, 0);
  EXPECT_EQ(+kernel->ExerciseSetup.Ex4.Tempo, 132);
  kernel->SelectExercise(4);
  EXPECT_EQ(devices.Tempo, 132);  // the exercise's own tempo comes back
}

}  // namespace
