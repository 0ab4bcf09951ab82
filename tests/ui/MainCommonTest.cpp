// SPDX-License-Identifier: GPL-3.0-or-later
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "exercises/Rytme.h"
#include "theory/ScreenStaff.h"
#include "ui/Cursors.h"
#include "ui/MainTestSupport.h"
#include "ui/Menudlg.h"
#include "ui/UiColors.h"

using namespace maintest;

TEST_F(MainFixture, ActionTagsAndKeys) {
  // Each case names an action by object name, the Tag it must carry in its data, and its complete
  // shortcut list in order; an empty list means the action has no key at all.
  struct Case { const char* action; int tag; QList<QKeySequence> keys; };
  const Case cases[] = {
      // The five control actions sit on F3..F7 in Tag order; three have a second key.
      {ControlName(tControlId::Action_ExCtrl_NewQuestion),
       0,
       {QKeySequence(Qt::Key_F3), QKeySequence(Qt::ALT | Qt::Key_N)}},
      {ControlName(tControlId::Action_ExCtrl_RepeatQuestion),
       1,
       {QKeySequence(Qt::Key_F4), QKeySequence(Qt::ALT | Qt::Key_P)}},
      {ControlName(tControlId::Action_ExCtrl_Button3), 2, {QKeySequence(Qt::Key_F5)}},
      {ControlName(tControlId::Action_ExCtrl_Button4), 3, {QKeySequence(Qt::Key_F6)}},
      {ControlName(tControlId::Action_ExCtrl_Stop), 4, {QKeySequence(Qt::Key_F7), QKeySequence(Qt::ALT | Qt::Key_S)}},
      {"Action_ExCtrl_Undo", 5, {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
      // Command is Ctrl, Option is Alt.
      {ControlName(tControlId::Action_LoadExSetup), 0, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
      {ControlName(tControlId::Action_Tutor_Open), 0, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O)}},
      {ControlName(tControlId::Action_Tutor), 4352, {QKeySequence(Qt::CTRL | Qt::Key_T)}},
      {ControlName(tControlId::Action_ResetResults), 0, {QKeySequence(Qt::CTRL | Qt::Key_Delete)}},
      {ControlName(tControlId::Action_Results), 768, {QKeySequence(Qt::CTRL | Qt::Key_R)}},
      {ControlName(tControlId::Action_UsersStatistics), 1024, {QKeySequence(Qt::CTRL | Qt::Key_U)}},
      {"Action_Highscore", 0, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H)}},
      {ControlName(tControlId::Action_MIDIremote), 2, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F11)}},
      {ControlName(tControlId::Action_AnswerInput_MidiIn), 1, {QKeySequence(Qt::CTRL | Qt::Key_F11)}},
      {ControlName(tControlId::Action_AnswerInput_Microphone), 0, {QKeySequence(Qt::CTRL | Qt::Key_F12)}},
      {"Action_HelpContext", 0, {QKeySequence(Qt::Key_F1)}},
      {ControlName(tControlId::Action_TutorEdit), 8704, {}},
      // F3 belongs to New question: the set-up action has a key of its own.
      {ControlName(tControlId::Action_ExSetup), 512, {QKeySequence(Qt::CTRL | Qt::Key_E)}},
      // Note tools on the keypad; double flat and double sharp have none.
      {ControlName(tControlId::Action_Note_Rubber), 0, {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)}},
      {ControlName(tControlId::Action_Note_whole), 1, {QKeySequence(Qt::KeypadModifier | Qt::Key_6)}},
      {ControlName(tControlId::Action_Note_32th), 6, {QKeySequence(Qt::KeypadModifier | Qt::Key_1)}},
      {ControlName(tControlId::Action_Note_Natural), 10, {QKeySequence(Qt::KeypadModifier | Qt::Key_8)}},
      {ControlName(tControlId::Action_Note_Doubleflat), -2, {}},
      {ControlName(tControlId::Action_Note_Doublesharp), 2, {}},
      {ControlName(tControlId::Action_Note_MouseAccidentals), 11, {}},
  };
  // QList equality is order-sensitive, so the first key of each case must also be the action's
  // first shortcut.
  for (const Case& c : cases) {
    QAction* a = Act(c.action);
    // ASSERT rather than EXPECT, because the next two checks would dereference a null action.
    ASSERT_NE(a, nullptr) << c.action;
    EXPECT_EQ(a->data().toInt(), c.tag) << c.action;
    EXPECT_EQ(a->shortcuts(), c.keys) << c.action;
  }
  // The view actions' Tags are entries of the tool-window table.
  const char* const views[] = {"Action_ViewToolb_Standard", "Action_ViewToolb_Result", "Action_ViewToolb_Speed",
                               "Action_ViewToolb_Extra", "Action_ViewToolb_Notes"};
  // Each Tag is an index into Main().ToolWindowTable. For example, the Result view carries 4,
  // which the next check ties to the results window.
  const int entries[] = {0, 4, 5, 6, 7};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Act(views[i])->data().toInt(), entries[i]) << views[i];
  // Checking the windows' object names proves the Tags 4 and 7 point at the windows their view
  // actions are named after.
  EXPECT_EQ(Main().ToolWindowTable[4]->objectName(), ControlName(tControlId::ToolWin_Results));
  EXPECT_EQ(Main().ToolWindowTable[7]->objectName(), ControlName(tControlId::Toolwin_Noteinput));
}

// In the start state ActionList1 holds 60 actions and NoteToolActions 17.
TEST_F(MainFixture, ActionListsHoldTheirActionsInStartState) {
  EXPECT_EQ(Common().ActionList1().size(), 60u);
  EXPECT_EQ(Common().NoteToolActions().size(), 17u);
  // These actions start disabled. Clef_Double and Playstyle_Harm also appear in the checked list
  // below, so they start disabled yet ticked.
  for (const char* name : {ControlName(tControlId::Action_Tutor), ControlName(tControlId::Action_Tutor_LessonInfo),
                           ControlName(tControlId::Action_ResetResults), ControlName(tControlId::Action_ExSetup),
                           ControlName(tControlId::Action_Results), ControlName(tControlId::Action_MIDIremote),
                           ControlName(tControlId::Action_Clef_Double), ControlName(tControlId::Action_Playstyle_Harm)})
    EXPECT_FALSE(Act(name)->isEnabled()) << name;
  for (const char* name : {ControlName(tControlId::Action_Overview), ControlName(tControlId::Action_Clef_Double),
                           ControlName(tControlId::Action_Playstyle_Harm), ControlName(tControlId::Action_Note_whole)})
    EXPECT_TRUE(Act(name)->isChecked()) << name;
  // kExerciseActionIds is read from index 1. Each exercise action carries its exercise number as
  // Tag; for example, the action at index 9 has Tag 9.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(Act(ControlName(kExerciseActionIds[n]))->data().toInt(), n);
}

TEST_F(MainFixture, ControlActionsDriveTheCurrentExerciseByTag) {
  // Outside an exercise nothing happens.
  Act(ControlName(tControlId::Action_ExCtrl_NewQuestion))->trigger();
  // The fixture leaves currentExercise at 0, so the trigger above never reaches exercise 2.
  EXPECT_EQ(Ex(2).NewQuestions, 0);
  Current(2);
  Act(ControlName(tControlId::Action_ExCtrl_NewQuestion))->trigger();
  Act(ControlName(tControlId::Action_ExCtrl_RepeatQuestion))->trigger();
  Act(ControlName(tControlId::Action_ExCtrl_Button3))->trigger();
  Act(ControlName(tControlId::Action_ExCtrl_Button4))->trigger();
  // StopPressed starts false; the Stop action below sets it in the common module.
  EXPECT_FALSE(Common().StopPressed);
  Act(ControlName(tControlId::Action_ExCtrl_Stop))->trigger();
  EXPECT_TRUE(Common().StopPressed);
  Act("Action_ExCtrl_Undo")->trigger();
  const CountingExercise& e = Ex(2);
  // Each of the six control actions reached exercise 2 exactly once. Stop thus both sets
  // StopPressed and calls StopPlaying once.
  EXPECT_EQ(std::vector<int>({e.NewQuestions, e.PlayQuestions, e.PlayAnswers, e.Checks, e.Stops, e.Undos}),
            std::vector<int>({1, 1, 1, 1, 1, 1}));
}

TEST_F(MainFixture, ExerciseClickWhileSwitchingIsIgnored) {
  // While Switching is set, an exercise action leaves the current exercise at 0.
  kernel->Switching = true;
  Act(ControlName(tControlId::Action_Ex9_MelodyDict))->trigger();
  EXPECT_EQ(kernel->CurrentExercise(), 0);
  kernel->Switching = false;
}

TEST_F(MainFixture, ChosenNoteValueStaysTicked) {
  QAction* quarter = Act(ControlName(tControlId::Action_Note_quarter));
  // The quarter tool sets CurrentNoteValue to 3.
  quarter->trigger();
  EXPECT_EQ(CurrentNoteValue, 3);
  EXPECT_TRUE(quarter->isChecked());
  // A second trigger of the ticked note value keeps it ticked; note values never toggle off.
  quarter->trigger();  // the same tool again
  EXPECT_EQ(CurrentNoteValue, 3);
  EXPECT_TRUE(quarter->isChecked());
  // The rubber sets note value 0 and unticks the previous tool.
  Act(ControlName(tControlId::Action_Note_Rubber))->trigger();
  EXPECT_EQ(CurrentNoteValue, 0);
  EXPECT_FALSE(quarter->isChecked());
}

TEST_F(MainFixture, AccidentalToolsAreExclusiveAndClearedByTheSameChoice) {
  // Sharp stores +1 and Flat stores -1, and ticking one unticks the other.
  Act(ControlName(tControlId::Action_Note_Sharp))->trigger();
  EXPECT_EQ(NoteInputAccidental, 1);
  Act(ControlName(tControlId::Action_Note_Flat))->trigger();
  EXPECT_EQ(NoteInputAccidental, -1);
  EXPECT_FALSE(Act(ControlName(tControlId::Action_Note_Sharp))->isChecked());
  EXPECT_TRUE(Act(ControlName(tControlId::Action_Note_Flat))->isChecked());
  // Triggering the ticked accidental again clears NoteInputAccidental to 0, and none of the five
  // accidental tools stays ticked.
  Act(ControlName(tControlId::Action_Note_Flat))->trigger();  // the ticked accidental again
  EXPECT_EQ(NoteInputAccidental, 0);
  for (const char* n : {ControlName(tControlId::Action_Note_Doubleflat), ControlName(tControlId::Action_Note_Flat),
                        ControlName(tControlId::Action_Note_Natural), ControlName(tControlId::Action_Note_Sharp),
                        ControlName(tControlId::Action_Note_Doublesharp)})
    EXPECT_FALSE(Act(n)->isChecked()) << n;
}

TEST_F(MainFixture, DottedAndTripletExcludeEachOther) {
  // Start from ntNormal so the first triplet trigger has a known effect.
  NoteInputType = ntNormal;
  Act(ControlName(tControlId::Action_Note_TripletToggle))->trigger();
  EXPECT_EQ(NoteInputType, ntTriplet);
  // Dotted replaces triplet rather than combining with it. The same holds the other way below, and
  // a second triplet trigger returns to ntNormal.
  Act(ControlName(tControlId::Action_Note_DotToggle))->trigger();
  EXPECT_EQ(NoteInputType, ntDotted);
  EXPECT_FALSE(Act(ControlName(tControlId::Action_Note_TripletToggle))->isChecked());
  Act(ControlName(tControlId::Action_Note_TripletToggle))->trigger();
  EXPECT_EQ(NoteInputType, ntTriplet);
  EXPECT_FALSE(Act(ControlName(tControlId::Action_Note_DotToggle))->isChecked());
  Act(ControlName(tControlId::Action_Note_TripletToggle))->trigger();
  EXPECT_EQ(NoteInputType, ntNormal);
  // The rest toggle is a separate boolean, independent of NoteInputType.
  Act(ControlName(tControlId::Action_Note_RestToggle))->trigger();
  EXPECT_TRUE(NoteInputRest);
  Act(ControlName(tControlId::Action_Note_RestToggle))->trigger();
  EXPECT_FALSE(NoteInputRest);
}

TEST_F(MainFixture, MetronomeIsNeverBothSilentAndHidden) {
  ProgramSettingsRec.SpeedBarFlag = 0;  // display hidden
  ProgramSettingsRec.Metronome = 1;
  // setChecked fixes the start state, sound on and display off, without running the handlers; only
  // trigger() runs them.
  Act(ControlName(tControlId::Action_MetronomeVisible))->setChecked(false);
  Act(ControlName(tControlId::Action_MetronomeSound))->setChecked(true);
  // Turning the sound off while the display is hidden forces the display on, ticking it and
  // setting SpeedBarFlag to 1.
  Act(ControlName(tControlId::Action_MetronomeSound))->trigger();  // switch the sound off
  EXPECT_EQ(ProgramSettingsRec.Metronome, 0);
  EXPECT_FALSE(Act(ControlName(tControlId::Action_MetronomeSound))->isChecked());
  EXPECT_TRUE(Act(ControlName(tControlId::Action_MetronomeVisible))->isChecked());
  EXPECT_EQ(ProgramSettingsRec.SpeedBarFlag, 1);
  // Hiding the display while the sound is off turns the sound back on.
  Act(ControlName(tControlId::Action_MetronomeVisible))->trigger();  // and the reverse
  EXPECT_FALSE(Act(ControlName(tControlId::Action_MetronomeVisible))->isChecked());
  EXPECT_TRUE(Act(ControlName(tControlId::Action_MetronomeSound))->isChecked());
}

TEST_F(MainFixture, MidiInputActionsToggleTheirFlagsAndRouteInput) {
  // The remote action starts disabled, and a disabled QAction ignores trigger(), so it is enabled
  // first.
  Act(ControlName(tControlId::Action_MIDIremote))->setEnabled(true);
  Current(7);
  ProgramSettingsRec.MidiOptions.AnswerMidiIn = 0;
  Act(ControlName(tControlId::Action_AnswerInput_MidiIn))->trigger();
  EXPECT_EQ(ProgramSettingsRec.MidiOptions.AnswerMidiIn, 1);
  EXPECT_TRUE(Act(ControlName(tControlId::Action_AnswerInput_MidiIn))->isChecked());
  // MIDI input is routed to the current exercise, 7.
  EXPECT_EQ(kernel->Devices().MidiInTarget(), 7);
  Act(ControlName(tControlId::Action_MIDIremote))->trigger();
  Act(ControlName(tControlId::Action_AnswerInput_MidiIn))->trigger();
  // The remote is on when MIDI answering is switched off, so the target stays 7. Only when the
  // remote also goes off does the target fall to 0.
  EXPECT_EQ(kernel->Devices().MidiInTarget(), 7);  // the remote keeps input open
  Act(ControlName(tControlId::Action_MIDIremote))->trigger();
  EXPECT_EQ(kernel->Devices().MidiInTarget(), 0);
  // Without a sender (applying settings) nothing toggles.
  Common().Menub_AnswerMIDIinClick(nullptr, tCallKind::Execute);
  EXPECT_EQ(ProgramSettingsRec.MidiOptions.AnswerMidiIn, 0);
}

TEST_F(MainFixture, AnswerInputChoiceIsStoredPerExercise) {
  Current(8);
  // All four input actions are unticked first so each trigger ticks its own input.
  Act(ControlName(tControlId::Action_AnswerInput_Buttons))->setChecked(false);
  Act(ControlName(tControlId::Action_AnswerInput_Piano))->setChecked(false);
  Act(ControlName(tControlId::Action_AnswerInput_Guitar))->setChecked(false);
  Act(ControlName(tControlId::Action_AnswerInput_Staff))->setChecked(false);
  Act(ControlName(tControlId::Action_AnswerInput_Piano))->trigger();
  Act(ControlName(tControlId::Action_AnswerInput_Staff))->trigger();
  // Exercise 8 stores in AnswerModes[7] (zero-based) as a bit mask: Piano 2 plus Staff 8 gives 10.
  EXPECT_EQ(ProgramSettingsRec.AnswerModes[7], 2 | 8);
}

TEST_F(MainFixture, ClefChoiceIsStoredPerClefGroup) {
  struct Case { int exercise; const char* action; int group; int tag; };
  // The clef choice is stored per group, zero-based. For example, exercise 9 with the F clef
  // writes Tag 4 into ProgressionDisplay[1].
  for (const Case c :
       {Case{1, ControlName(tControlId::Action_Clef_G), 1, 3}, Case{9, ControlName(tControlId::Action_Clef_F), 2, 4},
        Case{10, ControlName(tControlId::Action_Clef_Text), 3, 6}}) {
    Current(c.exercise);
    QAction* a = Act(c.action);
    // The action is enabled so trigger() is not ignored.
    a->setEnabled(true);
    a->trigger();
    EXPECT_EQ(ProgramSettingsRec.ProgressionDisplay[c.group - 1], c.tag) << c.action;
  }
  // An exercise without a clef choice stores nothing.
  Current(4);
  // A snapshot of all three groups, compared after the clef C trigger for exercise 4.
  const uint8_t before[3] = {ProgramSettingsRec.ProgressionDisplay[0], ProgramSettingsRec.ProgressionDisplay[1],
                             ProgramSettingsRec.ProgressionDisplay[2]};
  Act(ControlName(tControlId::Action_Clef_C))->setEnabled(true);
  Act(ControlName(tControlId::Action_Clef_C))->trigger();
  for (int g = 0; g < 3; ++g) EXPECT_EQ(ProgramSettingsRec.ProgressionDisplay[g], before[g]);
}

TEST_F(MainFixture, ViewActionsShowAndHideTheirToolWindows) {
  // The main window is shown for this test and hidden again at its end.
  Main().show();
  QWidget* results = Main().ToolWindowTable[4];
  // The results window's flag in ProgramSettingsRec.ToolBars starts at 1 and the window starts
  // visible, so the trigger hides it.
  ProgramSettingsRec.ToolBars[4][21] = 1;
  results->setVisible(true);
  Act("Action_ViewToolb_Result")->trigger();
  // Hiding clears the stored flag and unticks the view action.
  EXPECT_EQ(ProgramSettingsRec.ToolBars[4][21], 0);
  EXPECT_TRUE(results->isHidden());
  EXPECT_FALSE(Act("Action_ViewToolb_Result")->isChecked());
  Main().hide();
}

// Reset results keeps the least number of answers of quitting: five in
// free practice. A shorter practice is reset without a question.
TEST_F(MainFixture, ResetResultsAsksAndStoresOnlyOnYes) {
  Current(1);
  Ex(1).Questions = 4;
  Act(ControlName(tControlId::Action_ResetResults))->setEnabled(true);
  // A practice of 4 answers is below the least of five, so it is reset without any message box.
  Act(ControlName(tControlId::Action_ResetResults))->trigger();
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(Ex(1).Questions, 0);

  Ex(1).Questions = 5;
  // Script queues the answers the next message boxes return, and Shown records each box actually
  // shown.
  boxes.Script({IDCANCEL});
  // Enabled again before the second run, after the reset above. After Cancel the next trigger
  // still runs, as the second box shows.
  Act(ControlName(tControlId::Action_ResetResults))->setEnabled(true);
  Act(ControlName(tControlId::Action_ResetResults))->trigger();
  EXPECT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(Ex(1).Questions, 5);  // Cancel ends the command
  boxes.Script({IDNO});
  Act(ControlName(tControlId::Action_ResetResults))->trigger();
  EXPECT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(Ex(1).Questions, 0);  // No: reset without storing
}

TEST_F(MainFixture, BoundClicksRunOnTheirItems) {
  int runs = 0;
  QObject* seen = nullptr;
  // The comma operator both counts the run and records the sender.
  Common().BindClick(ControlName(tControlId::Menub_PlayToneOnClick), [&](QObject* s) { ++runs, seen = s; });
  auto* item = Main().findChild<QAction*>(ControlName(tControlId::Menub_PlayToneOnClick));
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(runs, 1);
  // The handler receives the triggered item itself as sender.
  EXPECT_EQ(seen, item);
  // The kernel's Execute of a window item runs its bound handler too.
  windows->Windows()->Execute(tControlId::Menub_PlayToneOnClick);
  EXPECT_EQ(runs, 2);
}

TEST_F(MainFixture, BuildingGlyphsLeavesTheListsWithoutBackground) {
  // A non-none background is set first so the test can see BuildImageLists clear it.
  Common().ImageList16x16().BkColor = 0x123456;
  Common().ImageList24x24().BkColor = 0x123456;
  BuildImageLists(0);
  EXPECT_EQ(Common().ImageList16x16().BkColor, HmColor::clNone);
  EXPECT_EQ(Common().ImageList24x24().BkColor, HmColor::clNone);
  // The start dialog of the windows gets its glyphs, two frames for the exercises.
  ASSERT_NE(MenuDialog, nullptr);
  QToolButton* ex3 = MenuDialog->ExerciseButtons[3];
  ASSERT_NE(ex3, nullptr);
  // With argument 1 the start dialog's exercise buttons get glyphs. Exercise button 3 gets two
  // frames and a non-null icon, and the 24x24 list stays without background.
  BuildImageLists(1);
  EXPECT_EQ(ex3->property("NumGlyphs").toInt(), 2);
  EXPECT_FALSE(ex3->icon().isNull());
  EXPECT_EQ(Common().ImageList24x24().BkColor, HmColor::clNone);
}
