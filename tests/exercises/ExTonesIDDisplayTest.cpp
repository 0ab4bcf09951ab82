// SPDX-License-Identifier: GPL-3.0-or-later
// What the tone exercises draw on the staff: the answer, the right answer
// behind it after a wrong check with the two labels, and the chord
// progression's steps.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ExTonesIDTestSupport.h"
#include "exercises/ExcChords.h"
#include "theory/PaintBox.h"
#include "theory/ScreenPiano.h"
#include "theory/ScreenStaff.h"

using namespace tonetest;

namespace {

// Pixels close to C (text is smoothed at its edges).
int PixelsNear(const QImage& img, QColor c) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor p = img.pixelColor(x, y);
      if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 24) ++n;
    }
  return n;
}

const QColor kRed(0xD6, 0x85, 0x85), kGreen(0x7C, 0xD3, 0x7C), kOlive(0x80, 0x80, 0x00);

template <class E>
struct OnStaff : ToneFixture {
  QWidget Parent;
  TPaintBox* Box = new TPaintBox(&Parent);
  TSheet Sheet;
  E Ex;
  OnStaff() {
    Parent.resize(700, 300);
    Box->setGeometry(0, 0, 660, 260);
    Sheet.PaintBox = Box;
    Screen.Staff1 = &Sheet;
    Ex.SetupSource = &Setup;
  }
  QImage Shown() { return Box->Render(); }
};

TEST(StaffLabelBoxTest, ALongNameUnderOneChordStaysWithinTwoLines) {
  const QFont font("Sans", 9);
  const QFontMetrics fm(font);
  struct Case {
    const char* text;
    int left, right;
  };
  const Case cases[] = {{"Eb Minor (second inversion)", 230, 247},
                        {"Major (first inversion)", 230, 247},
                        {"C#m7b5 (third inversion)", 400, 417},
                        {"Octave", 230, 247},
                        {"your melody", 100, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QRect box = StaffLabelBox(fm, c.text, c.left, c.right, 300);
    EXPECT_EQ(box.bottom(), 299);
    EXPECT_EQ(box.height(), 2 * fm.height() + 2);
    EXPECT_GE(box.width(), 40);
    // Centred under the tones, and the wrapped text fits the box.
    EXPECT_LE(std::abs(box.center().x() - (c.left + c.right) / 2), 1);
    const QRect need = fm.boundingRect(QRect(0, 0, box.width(), 1000), Qt::AlignCenter | Qt::TextWordWrap, c.text);
    EXPECT_LE(need.height(), box.height()) << "width " << box.width();
  }
  // A short name keeps the narrow box.
  EXPECT_EQ(StaffLabelBox(fm, "V", 230, 247, 300).width(), 40);
}

// C major asked among the major and minor triads on the staff, and
// `pitches` played on the piano as the answer.
void AnswerCMajorOnThePiano(OnStaff<tExChordID>& f, std::initializer_list<int> pitches) {
  SelectItems(f.Setup.Ex1, {1, 2}, {0}, 48, 72, crAllTones);
  f.Ex.LoadSettings();
  f.Screen.Attach(f.Ex);
  SetQuestion(f.Ex, {60, 64, 67}, 1);
  for (int p : pitches) f.Ex.InstrumentMouseDown(iiPiano, p), f.Ex.InstrumentMouseUp(false);
}

}  // namespace

TEST(ToneDisplay, WrongAnswerShowsTheRightAnswerBehindWithBothLabels) {
  OnStaff<tExChordID> f;
  AnswerCMajorOnThePiano(f, {60, 63, 67});
  ASSERT_EQ(f.Ex.AnswerCount, 3);
  EXPECT_EQ(f.Ex.DisplayedToneCount(), 3);
  EXPECT_EQ(PixelsNear(f.Shown(), kRed), 0);

  f.Ex.CheckAnswer();
  ASSERT_FALSE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Ex.DisplayedToneCount(), 6);
  const QImage shown = f.Shown();
  if (qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) shown.save("/tmp/tone-wrong.png");
  EXPECT_GT(PixelsNear(shown, kRed), 10) << "the label under the answer";
  EXPECT_GT(PixelsNear(shown, kGreen), 10) << "the label under the right answer";
  // The appended tones were drawn right of the answer.
  EXPECT_GT(f.Ex.AnswerTones[3].X, f.Ex.AnswerTones[2].X);
}

TEST(ToneDisplay, RightAnswerShowsOnlyTheAnswer) {
  OnStaff<tExChordID> f;
  AnswerCMajorOnThePiano(f, {60, 64, 67});
  f.Ex.CheckAnswer();
  ASSERT_TRUE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Ex.DisplayedToneCount(), 3);
  EXPECT_EQ(PixelsNear(f.Shown(), kRed), 0);
}

TEST(ToneDisplay, ProgressionStepsAsBoxesChangeColourWithTheVerdict) {
  OnStaff<tExChordProgID> f;
  f.Ex.LoadSettings();
  f.Ex.Settings.ProgressionDisplay = 6;  // steps as boxes
  f.Screen.Attach(f.Ex);
  f.Ex.NewQuestion();
  ASSERT_GT(f.Ex.ToneCount, 1);
  // Enter the first step's root and type as the question has them.
  tBasicNote root = f.Ex.QuestionTones[0].Note;
  f.Ex.SetStepChord(false, 0, iiPiano, true, false, root);
  EXPECT_GT(PixelsNear(f.Shown(), kOlive), 10) << "an entered step before the check";
  f.Ex.CheckAnswer();
  if (!f.Ex.LastCorrect) {
    const QImage shown = f.Shown();
    if (qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) shown.save("/tmp/prog-wrong.png");
    EXPECT_GT(PixelsNear(shown, kRed), 10);
    EXPECT_GT(PixelsNear(shown, kGreen), 10) << "the question's steps behind the answer";
  }
}

// In a tall sheet the step texts stand right under the staff, not at the
// sheet's foot far from the chords they name.
TEST(ToneDisplay, ProgressionStepTextsStandUnderTheStaffInATallSheet) {
  OnStaff<tExChordProgID> f;
  f.Parent.resize(700, 700);
  f.Box->setGeometry(0, 0, 660, 640);
  f.Ex.LoadSettings();
  f.Ex.Settings.ProgressionDisplay = 1;  // steps as notes
  f.Screen.Attach(f.Ex);
  f.Ex.NewQuestion();
  ASSERT_GT(f.Ex.ToneCount, 1);
  f.Ex.CheckAnswer();
  const QImage shown = f.Shown();
  if (qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) shown.save("/tmp/prog-tall.png");
  const int s = f.Sheet.LineSpacing;
  const int staffBottom = f.Sheet.StaffTop + 8 * s + f.Sheet.StaffGap;
  int top = shown.height(), bottom = -1;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QColor p = shown.pixelColor(x, y);
      for (const QColor& c : {kRed, kGreen})
        if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 24) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    }
  ASSERT_GE(bottom, 0) << "no step texts drawn";
  EXPECT_GT(top, staffBottom) << "the texts keep off the staff's lines";
  EXPECT_LT(bottom, staffBottom + 8 * s) << "the texts stand under the staff, not at the sheet's foot";
}

// V - I and V - i (the default set-up) differ only in their mode. The
// piano's numerals stand on the tonic in the mode's scale and an entered
// step's numeral counts from the tonic: before the answer either would
// tell which is asked. They come with the answer (the steps' root names
// stay); where the progressions share their mode they show as before.
TEST(ToneDisplay, ProgressionNumeralsComeWithTheAnswerWhereTheModeWouldTell) {
  for (bool modesDiffer : {true, false}) {
    SCOPED_TRACE(modesDiffer ? "V - I and V - i" : "V - I and V7 - I");
    OnStaff<tExChordProgID> f;
    if (!modesDiffer) f.Setup.Ex10.Items[1] = 0, f.Setup.Ex10.Items[2] = 1;
    tPiano piano;
    piano.AreaWidth = 1200;
    piano.AreaHeight = 220;
    piano.Layout();
    piano.Draw(tPiano::DrawArgs{});
    const QImage plain = tPiano::Buffer().copy();
    f.Screen.PianoBoard = &piano;
    f.Ex.LoadSettings();
    f.Ex.Settings.ProgressionDisplay = 6;  // steps as boxes
    f.Screen.Attach(f.Ex);
    f.Ex.NewQuestion();
    ASSERT_EQ(f.Ex.ToneCount, 2);
    EXPECT_EQ(tPiano::Buffer() == plain, modesDiffer) << "numerals on the piano before the answer";
    // The first step entered as asked: its texts stand in a box from
    // y = (260 - 80) / 2, centred 16 pixels right of the step cursor's tip
    // (the olive triangle furthest left).
    f.Ex.SetStepChord(false, 0, iiPiano, true, false, f.Ex.QuestionTones[0].Note);
    ASSERT_EQ(f.Ex.StepCursor, 0);
    const int boxTop = 90;
    auto near = [](QColor p, QColor c) {
      return std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue()) < 24;
    };
    int cursorLeft = -1;
    {
      const QImage shown = f.Shown();
      for (int x = 0; x < shown.width() && cursorLeft < 0; ++x)
        for (int y = 0; y < shown.height(); ++y)
          if (near(shown.pixelColor(x, y), kOlive)) {
            cursorLeft = x;
            break;
          }
    }
    ASSERT_GE(cursorLeft, 0);
    auto topmost = [&](std::initializer_list<QColor> colours) {
      const QImage shown = f.Shown();
      for (int y = 0; y < shown.height(); ++y)
        for (int x = cursorLeft + 13; x < cursorLeft + 45; ++x)
          for (const QColor& c : colours)
            if (near(shown.pixelColor(x, y), c)) return y;
      return -1;
    };
    const int before = topmost({kOlive});
    ASSERT_GE(before, boxTop) << "the entered step's texts";
    if (modesDiffer)
      EXPECT_GT(before, boxTop + 8) << "only the root's name, no numeral";
    else
      EXPECT_LE(before, boxTop + 8) << "the numeral on the first line";
    f.Ex.CheckAnswer();
    EXPECT_NE(tPiano::Buffer(), plain) << "the answer brings the numerals";
    const int after = topmost({kRed, kGreen});
    ASSERT_GE(after, boxTop);
    EXPECT_LE(after, boxTop + 8) << "the answer brings the steps' numerals";
  }
}
