// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm exercises inside the running program, where they see the
// common module's lending screen: what their staffs show after a new
// question, what a click on the staff does, and that a change of exercise
// leaves nothing of the old one on the staff.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExcRhythmClap.h"
#include "exercises/ExcRhythmStaff.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

// Ink: opaque dark pixels. The paint box renders on a transparent ground,
// the rhythm alone on white.
bool Ink(QRgb p) { return qAlpha(p) > 128 && qGray(p) < 110; }

// Pixels below the caption line where the staff box and the rhythm voice
// painted alone disagree about ink, and the ink of the voice alone.
struct tInkDiff {
  int Mismatch = 0, Expected = 0;
};
tInkDiff CompareInk(const QImage& shown, const QImage& alone) {
  tInkDiff d;
  for (int y = 18; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const bool want = x < alone.width() && y < alone.height() && Ink(alone.pixel(x, y));
      d.Expected += want;
      d.Mismatch += want != Ink(shown.pixel(x, y));
    }
  return d;
}

class RhythmProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;  // free practice
    program.MainWindow()->resize(1000, 760);
    Pump();
  }
  void TearDown() override { program.Shutdown(); }

  TExerciseScreenPanel* Panel() { return dynamic_cast<TExerciseScreenPanel*>(program.Windows()->Common()->Panel1()); }
  TPaintBox* Box(const char* name) { return Panel()->findChild<TPaintBox*>(name); }

  TExerciseBaseClass* Enter(int n) {
    program.Kernel()->SelectExercise(n);
    Pump();
    return program.Kernel()->Exercise(n);
  }
  void Ask(TExerciseBaseClass* ex) {
    ex->NewQuestion();
    Pump();
  }
  // The main window as a user sees it, kept for looking at when
  // HARMONAUT_TEST_SHOTS names a folder.
  void Shot(const QString& name) {
    const QByteArray dir = qgetenv("HARMONAUT_TEST_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    program.MainWindow()->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
  }

  hmtest::TProgramEnvironment env_{"rhythm-"};
  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
};

// The voice an exercise shows on its first staff.
tBasicRhythm* FirstStaffRhythm(TExerciseBaseClass* ex, int& voice) {
  voice = 0;
  if (auto* c = dynamic_cast<tClapExercise*>(ex)) return c->ClapRhythm.get();
  if (auto* c = dynamic_cast<TRhythmCorrection*>(ex)) return c->CorrectionRhythm.get();
  voice = 1;  // dictation: the answer voice is on the first staff
  if (auto* n = dynamic_cast<TRhythmNotate*>(ex)) return n->NotationRhythm.get();
  return nullptr;
}

// After a new question the first staff shows the exercise's rhythm and
// nothing else, also when the exercise before it drew a staff of notes.
struct tSwitchCase {
  int From, To;
};
void PrintTo(const tSwitchCase& c, std::ostream* os) { *os << "exercise " << c.From << " -> " << c.To; }
class RhythmProgramSwitch : public RhythmProgram, public ::testing::WithParamInterface<tSwitchCase> {};

TEST_P(RhythmProgramSwitch, FirstStaffShowsOnlyTheNewRhythm) {
  const tSwitchCase c = GetParam();
  Ask(Enter(c.From));
  TExerciseBaseClass* ex = Enter(c.To);
  ASSERT_NE(ex, nullptr);
  Ask(ex);
  Shot(QString("switch-%1-to-%2").arg(c.From).arg(c.To));
  TPaintBox* box = Box("PaintBox_Staff");
  ASSERT_TRUE(box && box->isVisible());
  int voice = 0;
  tBasicRhythm* r = FirstStaffRhythm(ex, voice);
  ASSERT_NE(r, nullptr);
  const QImage shown = box->Render();
  const QImage alone = r->RenderVoice(voice, box->width());
  const tInkDiff d = CompareInk(shown, alone);
  EXPECT_GT(d.Expected, 100) << "the rhythm has staff line, bar line and time signature";
  EXPECT_LT(d.Mismatch, d.Expected / 50 + 5) << "ink on the staff that is not the rhythm's, or rhythm missing";
}

INSTANTIATE_TEST_SUITE_P(Exercises, RhythmProgramSwitch,
                         ::testing::Values(tSwitchCase{5, 6}, tSwitchCase{3, 6}, tSwitchCase{9, 11},
                                           tSwitchCase{1, 11}, tSwitchCase{9, 5}, tSwitchCase{6, 5}),
                         [](const auto& info) {
                           return "From" + std::to_string(info.param.From) + "To" + std::to_string(info.param.To);
                         });

void Click(QWidget* w, QPoint at, Qt::MouseButton button) {
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(at), w->mapToGlobal(QPointF(at)), button, button,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), w->mapToGlobal(QPointF(at)), button, Qt::NoButton,
                 Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
  Pump();
}

// Yellow pixels (a marked note) in a picture.
int Yellow(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += c.alpha() > 0 && c.red() > 200 && c.green() > 200 && c.blue() < 170;
    }
  return n;
}

TEST_F(RhythmProgram, CorrectionMarksTheClickedNoteAndShowsTheChangedVersionAfterTheCheck) {
  auto* ex = dynamic_cast<TRhythmCorrection*>(Enter(6));
  ASSERT_NE(ex, nullptr);
  Ask(ex);
  TPaintBox* box = Box("PaintBox_Staff");
  box->Render();  // lays the rhythm out at the box's width
  const tQuestRhythm& first = ex->CorrectionRhythm->Events[1];
  const QPoint onFirst(first.GlyphX, first.GlyphY - 10);
  EXPECT_EQ(Yellow(box->Render()), 0);
  Click(box, onFirst, Qt::LeftButton);
  EXPECT_TRUE(ex->Marks.test(1));
  EXPECT_GT(Yellow(box->Render()), 50);
  Shot("correction-marked");
  Click(box, onFirst, Qt::LeftButton);
  EXPECT_FALSE(ex->Marks.test(1));
  EXPECT_EQ(Yellow(box->Render()), 0);

  // The check shows the changed version on the second staff.
  TPaintBox* second = Box("PaintBox_Staff2");
  ex->CheckAnswer();
  Pump();
  Shot("correction-checked");
  ASSERT_TRUE(second->isVisible());
  const tInkDiff d = CompareInk(second->Render(), ex->CorrectionRhythm->RenderVoice(1, second->width()));
  EXPECT_GT(d.Expected, 100);
  EXPECT_LT(d.Mismatch, d.Expected / 50 + 5);
  // After the check a click marks nothing.
  Click(box, onFirst, Qt::LeftButton);
  EXPECT_FALSE(ex->Marks.test(1));
}

TEST_F(RhythmProgram, DictationWritesANoteWhereTheStaffIsClickedAndTheRightButtonChangesTheValue) {
  auto* ex = dynamic_cast<TRhythmNotate*>(Enter(11));
  ASSERT_NE(ex, nullptr);
  Ask(ex);
  ex->StopPlaying(true, false);
  Pump();
  TPaintBox* box = Box("PaintBox_Staff");
  box->Render();
  tNotationRhythm& r = *ex->NotationRhythm;
  const int firstAnswer = kVoiceEvents + 1;
  ASSERT_TRUE(r.Events[size_t(firstAnswer)].IsFiller);

  const int value = CurrentNoteValue;
  Click(box, QPoint(70, 40), Qt::RightButton);
  EXPECT_NE(CurrentNoteValue, value) << "the right button takes the next note value";
  CurrentNoteValue = nvQuarter;
  NoteInputRest = false;
  NoteInputType = ntNormal;
  NoteInputTie = false;
  Click(box, QPoint(60, 40), Qt::LeftButton);
  const tQuestRhythm& written = r.Events[size_t(firstAnswer)];
  EXPECT_FALSE(written.IsFiller);
  EXPECT_FALSE(written.IsRest);
  EXPECT_EQ(written.Value, nvQuarter);
  EXPECT_TRUE(program.Windows()->Common()->Action("Action_ExCtrl_Undo")->isEnabled());
  Shot("dictation-written");
  // What the staff shows is the answer as written now.
  const tInkDiff d = CompareInk(box->Render(), r.RenderVoice(1, box->width()));
  EXPECT_LT(d.Mismatch, d.Expected / 50 + 5);
}


class RhythmProgramInEnglish : public RhythmProgram {
 protected:
  RhythmProgramInEnglish() {
    const QString folder = env_.Root + "/program";
    QDir().mkpath(folder + "/Language");
    QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", folder + "/Language/English.lan");
    qputenv("HARMONAUT_PROGRAM_DIR", folder.toLocal8Bit());  // put back by env_
  }
  void TearDown() override {
    RhythmProgram::TearDown();
    ClearLanguageTexts();
  }
};

// The result text under a checked dictation states the right notes as the
// marks under the question show them, and the extra notes apart.
TEST_F(RhythmProgramInEnglish, DictationResultTextStatesTheMarkedNotesAndTheExtraOnes) {
  auto* ex = dynamic_cast<TRhythmNotate*>(Enter(11));
  ASSERT_NE(ex, nullptr);
  auto* info = Panel()->findChild<QLabel*>("Label_Info");
  ASSERT_NE(info, nullptr);
  // The answer: the question written again, its first note (or not) split
  // in two halves, and its last note (or not) written as a rest.
  auto check = [&](bool split, bool lastAsRest) {
    Ask(ex);
    ex->StopPlaying(true, false);
    tNotationRhythm& r = *ex->NotationRhythm;
    const int n = r.LastIndex[0];
    r.LastIndex[1] = kVoiceEvents;
    for (int q = 1; q <= n; ++q) {
      const tQuestRhythm& e = r.Events[size_t(q)];
      if (e.IsRest) return false;  // the default set-up writes no rests
      tQuestRhythm a{};
      a.NoteType = ntNormal;
      a.IsRest = lastAsRest && q == n;
      const bool halves = split && q == 1;
      a.Value = uint8_t(e.Value + (halves ? 1 : 0));
      a.Ticks = NoteTicks(ntNormal, a.Value);
      r.InsertEvent(0, a, auNoUndo);
      if (halves) r.InsertEvent(0, a, auNoUndo);
    }
    r.Relayout();
    ex->CheckAnswer();
    Pump();
    int marked = 0;
    for (int q = 1; q <= n; ++q) marked += r.Events[size_t(q)].Verdict == hcCorrect;
    EXPECT_EQ(marked, lastAsRest ? n - 1 : n);
    const QString expected = split ? QString("Right notes: %1 of %2. Extra notes: 1.").arg(marked).arg(n)
                                   : QString("Right notes: %1 of %2.").arg(marked).arg(n);
    EXPECT_EQ(info->text(), expected);
    return true;
  };
  ASSERT_TRUE(check(true, false));
  Shot("dictation-extra-note");
  ASSERT_TRUE(check(false, true));
  ASSERT_TRUE(check(true, true));
}

}  // namespace
