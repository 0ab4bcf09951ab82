// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "kernel/KernelTestSupport.h"
#include "ui/ExerciseTimers.h"
#include "ui/OptionMenus.h"

namespace {

using kerneltest::KernelFixture;

// Builds a menu under root with the given object name: first `leading` untagged checkable items,
// then one checkable item per tag, carrying that tag as its data.
QMenu* AddMenu(QWidget* root, const char* name, std::initializer_list<int> tags, int leading = 0) {
  auto* m = new QMenu(root);
  m->setObjectName(name);
  for (int i = 0; i < leading; ++i) {
    QAction* a = m->addAction(QString("lead %1").arg(i));
    a->setCheckable(true);
  }
  for (int t : tags) {
    QAction* a = m->addAction(QString::number(t));
    a->setData(t);
    a->setCheckable(true);
  }
  return m;
}

// Returns the index of the one checked action in [from, to), -1 if none is checked and -2 if more
// than one is. A negative `to` means up to the end. For example, from 5 on autoNew skips the three
// modes, the separator and the heading at indices 0-4.
int CheckedIndex(QMenu* m, int from = 0, int to = -1) {
  const auto items = m->actions();
  if (to < 0) to = int(items.size());
  int found = -1;
  for (int i = from; i < to; ++i)
    if (items[i]->isChecked()) {
      if (found >= 0) return -2;  // two marks
      found = i;
    }
  return found;
}

// Mirrors the option menus under a single root widget; root's Qt parent tree owns every menu,
// action and timer created here.
class OptionMenusTest : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    CreateObjects();
    // Auto-new: three modes, a separator, a hidden heading, eleven delays.
    autoNew = AddMenu(&root, ControlName(tControlId::Menub_AutoNewQuestion), {});
    // The mode items have tags 0, 1 and 2 and sit at indices 0-2, so in test 117 a mode's index
    // equals its tag.
    for (int t : {0, 1, 2}) autoNew->addAction(QString::number(t))->setData(t);
    autoNew->addSeparator();
    autoNew->addAction("heading")->setVisible(false);
    for (int t : {1, 2, 3, 4, 5, 6, 8, 10, 15, 20, 30}) autoNew->addAction(QString::number(t))->setData(t);
    // Everything but the separator is made checkable, the hidden heading included, so a stray mark
    // anywhere would show up in CheckedIndex.
    for (QAction* a : autoNew->actions()) a->setCheckable(!a->isSeparator());
    replay = AddMenu(&root, ControlName(tControlId::Menub_ReplayQuestion), {});
    QAction* sw = replay->addAction("replay");
    // The switch carries the auto-replay control name, while its menu carries the replay one; test
    // 164 finds the switch by that name.
    sw->setObjectName(ControlName(tControlId::Menub_AutoReplayQuestion));
    sw->setCheckable(true);
    replay->addSeparator();
    replay->addAction("heading")->setVisible(false);
    // The replay delays stop at 20, where the auto-new delays go on to 30.
    for (int t : {1, 2, 3, 4, 5, 6, 8, 10, 15, 20}) replay->addAction(QString::number(t))->setData(t);
    for (QAction* a : replay->actions()) a->setCheckable(!a->isSeparator());
    limit = AddMenu(&root, ControlName(tControlId::Menub_ReplayQuestionLimit), {0, 1, 2, 3});
    timeLimit = AddMenu(&root, ControlName(tControlId::Menub_AnswerTimeLimit), {0, 2, 4, 6, 10, 15, 20, 30, 45, 60});
    autoAnswer = AddMenu(&root, ControlName(tControlId::Menub_Autoanswer), {0, 1, 2});
    // Each timer starts with interval 12345, so a test can tell whether a setter touched it: test
    // 140 expects this value to survive while no exercise is current.
    for (const char* n : {"AutoNewQuestTimer", "AutoRepeatQuestionTimer", "QuestionTimeLimitTimer"})
      new tHmTimer(n, 12345, &root);
    mic = new QAction(&root);
    mic->setObjectName(ControlName(tControlId::Action_AnswerInput_Microphone));
    mic->setCheckable(true);
  }
  QTimer* Timer(const char* n) { return root.findChild<QTimer*>(n); }
  // The cast holds because SetUp creates QuestionTimeLimitTimer as a tHmTimer.
  tHmTimer& LimitTimer() { return *static_cast<tHmTimer*>(Timer("QuestionTimeLimitTimer")); }

  QWidget root;
  QMenu *autoNew = nullptr, *replay = nullptr, *limit = nullptr, *timeLimit = nullptr, *autoAnswer = nullptr;
  QAction* mic = nullptr;
  // Declared after root, so root is built first; it is constructed before SetUp, so the menus and
  // timers are added only after it exists.
  TOptionMenus menus{{&root}};
};

TEST_F(OptionMenusTest, DelayChecksTheFirstItemNotBelowIt) {
  struct Case {
    int seconds, tag;
  } cases[] = {{31, 30}, {30, 30}, {7, 8}, {1, 1}, {0, 1}, {16, 20}};
  for (auto c : cases) {
    menus.SetAutoNewQuestionDelay(c.seconds);
    const int i = CheckedIndex(autoNew, 5);
    ASSERT_GE(i, 5) << c.seconds;
    EXPECT_EQ(autoNew->actions()[i]->data().toInt(), c.tag) << c.seconds;
  }
  // Answer time limits and auto-answer modes follow the same rule.
  menus.SetAnswerTimeLimit(61);
  // 61 is past the last tag, 60, so index 9 is marked; 5 marks index 3, tag 6. Auto-answer 7 marks
  // tag 2, the last.
  EXPECT_EQ(CheckedIndex(timeLimit), 9);
  menus.SetAnswerTimeLimit(5);
  EXPECT_EQ(CheckedIndex(timeLimit), 3);
  menus.SetAutoAnswer(7);
  EXPECT_EQ(CheckedIndex(autoAnswer), 2);
}

TEST_F(OptionMenusTest, PlayQuestionLimitOutsideTheMenuMeansNoLimit) {
  kernel->currentExercise = 2;
  kernel->Exercise(2)->PlayLimit = 3;
  // 7 is not among the tags 0-3, so the exercise stores 0 and item 0, "no limit", gets the mark.
  menus.SetPlayQuestionLimit(7);
  EXPECT_EQ(kernel->Exercise(2)->PlayLimit, 0);
  EXPECT_EQ(CheckedIndex(limit), 0);
  menus.SetPlayQuestionLimit(2);
  EXPECT_EQ(kernel->Exercise(2)->PlayLimit, 2);
  EXPECT_EQ(CheckedIndex(limit), 2);
  // The click stores the Tag in the settings record.
  menus.Menub_PlayQuestionLimitClick(1);
  EXPECT_EQ(ProgramSettingsRec.PlayQuestionLimit, 1);
  EXPECT_EQ(CheckedIndex(limit), 1);
}

TEST_F(OptionMenusTest, AutoNewModeIndexAndFlags) {
  kernel->currentExercise = 1;
  menus.SetAutoNewQuestionDelay(5);
  struct Case {
    int tag;
    bool on, ifCorrect;
    int index;
  } cases[] = {{1, true, true, 1}, {2, true, false, 2}, {0, false, false, 0}};
  for (auto c : cases) {
    menus.Menub_AutoNewClick(c.tag);
    EXPECT_EQ(bool(ProgramSettingsRec.AutoNewQuestion), c.on) << c.tag;
    // The range 0..3 keeps the delay marks out of the mode check.
    EXPECT_EQ(CheckedIndex(autoNew, 0, 3), c.index) << c.tag;
    EXPECT_EQ(kernel->Exercise(1)->AutoNewQuestionOn, c.on);
    if (c.on) { EXPECT_EQ(kernel->Exercise(1)->AutoNewOnlyIfCorrect, c.ifCorrect); }
  }
  // The delay keeps its mark beside the mode.
  EXPECT_EQ(autoNew->actions()[CheckedIndex(autoNew, 5)]->data().toInt(), 5);
  // An unknown tag changes nothing.
  ProgramSettingsRec.AutoNewQuestion = 1;
  menus.Menub_AutoNewClick(9);
  EXPECT_EQ(ProgramSettingsRec.AutoNewQuestion, 1);
}

TEST_F(OptionMenusTest, TimersOnlyWithAnExerciseAndReplayAtLeastOneSecond) {
  // Exercise 0 means none is current: the timers keep their sentinel interval and the limit
  // timer's Tag stays 0, yet the kernel still records the 20 seconds.
  kernel->currentExercise = 0;
  menus.SetAutoReplayDelay(0);
  menus.SetAutoNewQuestionDelay(3);
  menus.SetAnswerTimeLimit(20);
  EXPECT_EQ(Timer("AutoRepeatQuestionTimer")->interval(), 12345);
  EXPECT_EQ(Timer("AutoNewQuestTimer")->interval(), 12345);
  EXPECT_EQ(LimitTimer().Tag, 0);
  EXPECT_EQ(kernel->TimeLimitSeconds, 20);

  kernel->currentExercise = 1;
  menus.SetAutoReplayDelay(0);
  // Intervals are seconds times 1000 plus 1: 4 gives 4001 and 3 gives 3001, and a replay delay of
  // 0 is raised to one second, giving 1001.
  EXPECT_EQ(Timer("AutoRepeatQuestionTimer")->interval(), 1001);
  menus.SetAutoReplayDelay(4);
  EXPECT_EQ(Timer("AutoRepeatQuestionTimer")->interval(), 4001);
  menus.SetAutoNewQuestionDelay(3);
  EXPECT_EQ(Timer("AutoNewQuestTimer")->interval(), 3001);
  menus.SetAnswerTimeLimit(20);
  EXPECT_EQ(LimitTimer().Tag, 20);
  EXPECT_TRUE(kernel->Exercise(1)->TimeLimitOn);
  menus.SetAnswerTimeLimit(0);
  EXPECT_FALSE(kernel->Exercise(1)->TimeLimitOn);
}

TEST_F(OptionMenusTest, AutoReplaySwitchDrivesTheTimer) {
  kernel->currentExercise = 3;
  QAction* sw = root.findChild<QAction*>(ControlName(tControlId::Menub_AutoReplayQuestion));
  sw->setChecked(true);  // the menu toggles before the handler runs
  // The handler reads the switch's check state, so the test sets it first, as the menu would.
  menus.Menub_AutoReplayQuestionClick();
  EXPECT_EQ(ProgramSettingsRec.AutoReplayQuestion, 1);
  EXPECT_TRUE(Timer("AutoRepeatQuestionTimer")->isActive());
  EXPECT_TRUE(kernel->Exercise(3)->AutoReplay);
  sw->setChecked(false);
  menus.Menub_AutoReplayQuestionClick();
  EXPECT_FALSE(Timer("AutoRepeatQuestionTimer")->isActive());
}

TEST_F(OptionMenusTest, EvaluateNoteLengthTakesTheMicrophoneAwayFromClapping) {
  kernel->currentExercise = 4;
  const uint32_t wave = SettingBit(lsWave);
  for (int n : {4, 5}) kernel->Exercise(n)->Permissions.UserSettings |= wave;
  bool micOffRequested = false;
  // The lambda records whether anything triggered the microphone action.
  QObject::connect(mic, &QAction::triggered, [&] { micOffRequested = true; });
  mic->setChecked(true);
  ProgramSettingsRec.EvaluateNoteLength = 0;
  // Exercise 4 is current: turning the evaluation on triggers the microphone action, disables it
  // and clears the wave bit in exercises 4 and 5. The second click undoes all three.
  menus.Menub_EvaluateNoteLengthClick();
  EXPECT_EQ(ProgramSettingsRec.EvaluateNoteLength, 1);
  EXPECT_TRUE(micOffRequested);
  EXPECT_FALSE(mic->isEnabled());
  for (int n : {4, 5}) EXPECT_EQ(kernel->Exercise(n)->Permissions.UserSettings & wave, 0u) << n;
  menus.Menub_EvaluateNoteLengthClick();
  EXPECT_TRUE(mic->isEnabled());
  for (int n : {4, 5}) EXPECT_NE(kernel->Exercise(n)->Permissions.UserSettings & wave, 0u) << n;

  // Another exercise: only the mark and the setting change.
  kernel->currentExercise = 1;
  kernel->Exercise(4)->Permissions.UserSettings |= wave;
  // The setting was 0 after two clicks, so this click makes it 1 again, while exercise 4's bit is
  // left alone.
  menus.Menub_EvaluateNoteLengthClick();
  EXPECT_EQ(ProgramSettingsRec.EvaluateNoteLength, 1);
  EXPECT_NE(kernel->Exercise(4)->Permissions.UserSettings & wave, 0u);
}

TEST_F(OptionMenusTest, NoteIdentificationIsStoredPerExercise) {
  kernel->currentExercise = 9;
  // Tag 2 selects niRelative, stored only at the current exercise's index 9, while entry 1 keeps
  // the default.
  menus.Menub_NoteIDClick(2);
  EXPECT_EQ(CurrentNoteIdentification, niRelative);
  EXPECT_EQ(ProgramSettingsRec.NoteIdentification()[9], niRelative);
  EXPECT_EQ(ProgramSettingsRec.NoteIdentification()[1], DefaultSettings().NoteIdentification()[1]);
}

}  // namespace
