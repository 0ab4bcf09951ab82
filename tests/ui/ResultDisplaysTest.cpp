// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDialog>
#include <QFrame>

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <cmath>

#include "support/TestEnv.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"
#include "ui/ResultDisplays.h"

using namespace ResultDisplays;

namespace {

// Builds an image of one colour. It serves as a picture override and as a metronome lamp.
QImage Solid(QSize s, QColor c) {
  QImage img(s, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// Replaces the progress bar and pitch meter pictures with solid images so that pixel checks can
// tell the end caps, the fill colours and the meter apart. TearDown clears the overrides so later
// tests see the real pictures.
class DisplaysPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // The black end caps are 2 pixels wide, so on a 104-pixel bar pixels 0 and 103 are black.
    Pictures::SetOverride("Progressbar_Left", Solid({2, 15}, Qt::black));
    Pictures::SetOverride("Progressbar_Right", Solid({2, 15}, Qt::black));
    Pictures::SetOverride("Progressbar_green", Solid({1, 15}, Qt::green));
    Pictures::SetOverride("Progressbar_orange", Solid({1, 15}, QColor(255, 128, 0)));
    Pictures::SetOverride("Progressbar_white", Solid({1, 15}, Qt::white));
    // The meter is plain white, so any other colour on it comes from the needle.
    Pictures::SetOverride("PitchMeter72x50", Solid({72, 50}, Qt::white));
  }
  void TearDown() override { Pictures::ClearOverrides(); }
};

// Paints onto gray, so a pixel left unpainted never matches the white, black or green that the
// checks look for.
QImage Paint(QSize size, const std::function<void(QPainter&)>& fn) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::gray);
  QPainter p(&img);
  fn(p);
  return img;
}

// Beat (3, 4, 1) packs to 3·65536 + 4·256 + 1 = 197633. The pitch tag gives back deviations from
// -100 to 100 with tone 69, and deviation -100 adds nothing to the tone, so (-100, 60) packs to
// 60.
TEST(ResultDisplays, TagsPackTheirFields) {
  const int m = MetronomeTag(3, 4, 1);
  EXPECT_EQ(m, (3 << 16) | (4 << 8) | 1);
  EXPECT_EQ(MetronomeBeat(m), 3);
  EXPECT_EQ(MetronomeBeats(m), 4);
  EXPECT_EQ(MetronomePhase(m), 1);
  for (int d : {-100, -12, 0, 100}) {
    const int t = PitchMeterTag(d, 69);
    EXPECT_EQ(PitchMeterDeviation(t), d);
    EXPECT_EQ(PitchMeterTone(t), 69);
  }
  EXPECT_EQ(PitchMeterTag(-100, 60), 60);
}

// The fill cases fit x = 2 + value·(width − 4)/100 with integer division, e.g. 2 + 33·56/100 = 20.
// The needle cases fit a 45-pixel needle pivoting at (36, 50), turned d·0.9 degrees from upright
// and rounded. For d = 50 that is 45° and gives (36 + 31.8, 50 − 31.8) ≈ (68, 18).
TEST(ResultDisplays, ProgressFillAndNeedleFormulas) {
  struct P {
    int width, value, x;
  } progress[] = {{104, 0, 2}, {104, 50, 52}, {104, 100, 102}, {60, 33, 20}, {60, 99, 57}};
  for (auto c : progress) EXPECT_EQ(ProgressFillX(c.width, c.value), c.x) << c.width << " " << c.value;
  struct N {
    int d;
    QPoint end;
  } needles[] = {{0, {36, 5}}, {100, {81, 50}}, {-100, {-9, 50}}, {50, {68, 18}}, {-12, {28, 6}}};
  for (auto c : needles) EXPECT_EQ(NeedleEnd(c.d), c.end) << c.d;
}

TEST(ResultDisplays, MetronomeBoxesByBeatCount) {
  // Four beats on 100 pixels: margin 1 + 6 = 7, step (100 - 14) div 4 = 21.
  auto boxes = MetronomeBoxes(100, 30, 4, 1);
  ASSERT_EQ(boxes.size(), 4u);
  // Box k starts at k·step + margin − 1 + 2, so box 0 runs from 8 to 27 and box 3 starts at 71.
  EXPECT_EQ(boxes[0].Rect.left(), 0 + 7 - 1 + 2);
  EXPECT_EQ(boxes[0].Rect.right(), 21 + 7 - 1);
  EXPECT_EQ(boxes[3].Rect.left(), 3 * 21 + 7 - 1 + 2);
  // The boxes fill rows 21 to 29 of the 30-pixel-high area. The first beat is the light green and
  // beats that are not sounding are gray.
  EXPECT_EQ(boxes[0].Rect.top(), 21);
  EXPECT_EQ(boxes[0].Rect.bottom(), 29);
  EXPECT_EQ(boxes[0].Fill, QColor(0x75, 0xC7, 0x64));
  EXPECT_EQ(boxes[1].Fill, QColor(0xC0, 0xC0, 0xC0));
  // Another sounding beat is the darker green; two beats: margin 16.
  EXPECT_EQ(MetronomeBoxes(100, 30, 4, 3)[2].Fill, QColor(0x4D, 0x85, 0x42));
  EXPECT_EQ(MetronomeBoxes(100, 30, 2, 0)[0].Rect.left(), 16 - 1 + 2);
  // Seven beats leave a margin of 1, so the first box starts at 2. Zero beats give no boxes.
  EXPECT_EQ(MetronomeBoxes(100, 30, 7, 0)[0].Rect.left(), 1 - 1 + 2);
  EXPECT_TRUE(MetronomeBoxes(100, 30, 0, 0).empty());
}

// PaintMetronome returns the tag to store next. With beat 2 and phase 0 it lights lamps[0] and
// returns 1. With beat 0 it shows lamps[2], and so does the stopped flag even when a beat is set.
TEST(ResultDisplays, MetronomeLampGoesOutAfterEachPaintAndAfterStop) {
  QImage lamps[3] = {Solid({60, 10}, Qt::yellow), Solid({60, 10}, Qt::red), Solid({60, 10}, Qt::darkGray)};
  int tag = MetronomeTag(2, 4, 0);
  QImage img = Paint({100, 30}, [&](QPainter& p) { tag = PaintMetronome(p, {100, 30}, tag, false, lamps); });
  EXPECT_EQ(QColor(img.pixel(50, 5)), QColor(Qt::yellow));
  // MetronomeTag(0, 0, 1) is 1, so only phase 1 survives.
  EXPECT_EQ(tag, 1);  // beat cleared, phase moved on
  img = Paint({100, 30}, [&](QPainter& p) { tag = PaintMetronome(p, {100, 30}, tag, false, lamps); });
  EXPECT_EQ(QColor(img.pixel(50, 5)), QColor(Qt::darkGray));
  tag = MetronomeTag(1, 4, 1);
  img = Paint({100, 30}, [&](QPainter& p) { tag = PaintMetronome(p, {100, 30}, tag, true, lamps); });
  EXPECT_EQ(QColor(img.pixel(50, 5)), QColor(Qt::darkGray));
}

// Pixels 0 and 103 are the end caps, and pixels 3 and 100 are the first and last fill columns.
// Value 30 fills up to x = 2 + 30·100/100 = 32, so pixel 3 is orange and pixel 100 white. Value 50
// is green, and value 0 leaves both white.
TEST_F(DisplaysPictures, ProgressBarColours) {
  struct C {
    int value;
    QColor left, right;
  } cases[] = {{0, Qt::white, Qt::white}, {100, Qt::green, Qt::green}, {30, QColor(255, 128, 0), Qt::white},
               {50, Qt::green, Qt::white}};
  for (auto c : cases) {
    QImage img = Paint({104, 15}, [&](QPainter& p) { PaintProgress(p, {104, 15}, c.value); });
    EXPECT_EQ(QColor(img.pixel(0, 7)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(103, 7)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(3, 7)), c.left) << c.value;
    EXPECT_EQ(QColor(img.pixel(100, 7)), c.right) << c.value;
  }
}

// Tone 35 leaves the bare white meter. With tone 36 a needle at deviation 0 runs straight up from
// (36, 50) to (36, 5) and passes the centre pixel.
TEST_F(DisplaysPictures, PitchMeterWithoutToneDrawsOnlyTheMeter) {
  QImage img = Paint({72, 50}, [](QPainter& p) { PaintPitchMeter(p, PitchMeterTag(50, 35)); });
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 72; ++x) ASSERT_EQ(QColor(img.pixel(x, y)), QColor(Qt::white)) << x << "," << y;
  img = Paint({72, 50}, [](QPainter& p) { PaintPitchMeter(p, PitchMeterTag(0, 36)); });
  EXPECT_NE(QColor(img.pixel(36, 25)), QColor(Qt::white));  // the needle stands upright
}

// The cases fit correct = 60 plus the room left after Width − 70 + 10, less the score and limit
// widths, shared among the shown groups. In the narrow case the correct/total group takes 60 + 60
// = 120, the whole width.
TEST(ResultDisplays, ResultsLayoutGroups) {
  TResultsLayoutInput in;
  in.CorrectWidth = 60;
  in.ScoreWidth = 80;
  in.LimitWidth = 90;
  // Too narrow for anything but correct/total: the score label lies at the bottom.
  in.Width = 120;
  auto out = LayoutResults(in, 40);
  EXPECT_TRUE(out.Correct.Shown);
  EXPECT_FALSE(out.Score.Shown);
  EXPECT_EQ(out.ScoreLabelTop, 38);
  EXPECT_EQ(out.Correct.X, 0);
  EXPECT_EQ(out.Correct.Width, 60 + (120 - 70 + 10));
  // Wide: correct and score share the rest; a tutor head moves them by 34.
  in.Width = 400;
  out = LayoutResults(in, 40);
  ASSERT_TRUE(out.Score.Shown);
  // rest = 250, so Correct is 185 wide, the score starts at 195 and the first separator sits at
  // 185.
  const int rest = 400 - 70 - 90 + 10;
  EXPECT_EQ(out.Correct.Width, 60 + rest / 2);
  EXPECT_EQ(out.Score.X, out.Correct.Width + 10);
  EXPECT_TRUE(out.Separators[0].Shown);
  EXPECT_EQ(out.Separators[0].X, out.Score.X - 10);
  in.TutorHead = true;
  auto head = LayoutResults(in, 40);
  EXPECT_EQ(head.Correct.X, 34);
  // The tutor head puts Correct at 34 with width 60 + (250 − 34)/2 = 168.
  EXPECT_EQ(head.Correct.Width, 60 + (rest - 34) / 2);
  // Tutor mode with room: lesson first, then correct, score and limits.
  in.TutorHead = false;
  in.TutorMode = true;
  in.ExerciseCurrent = true;
  in.LimitGroup = true;
  in.Width = 800;
  out = LayoutResults(in, 40);
  ASSERT_TRUE(out.Lesson.Shown && out.Score.Shown && out.Limits.Shown);
  EXPECT_EQ(out.Lesson.X, 0);
  EXPECT_EQ(out.Correct.X, out.Lesson.Width + 10);
  EXPECT_LT(out.Score.X, out.Limits.X);
  // extra = 340/4 = 85, so the lesson is 285 wide and the limits 175.
  const int extra = (800 - 70 - 100 - 210 - 90 + 10) / 4;
  EXPECT_EQ(out.Lesson.Width, 200 + extra);
  EXPECT_EQ(out.Limits.Width, 90 + extra);
  EXPECT_TRUE(out.Separators[2].Shown);
  // No exercise: no limit group whatever the flag says.
  in.ExerciseCurrent = false;
  // Without a current exercise the limit group stays hidden even though LimitGroup is set.
  EXPECT_FALSE(LayoutResults(in, 40).Limits.Shown);
}

// TResultDisplays finds the windows under root by object name. Index 0 to 2 are the top windows, 4
// is the results window, and 5 and 6 are the speed and answer windows in the bottom strip.
TEST(ResultDisplays, ToolWindowVisibilityAndDocks) {
  QWidget root;
  auto child = [&](QWidget* parent, const char* name) {
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    return w;
  };
  QWidget* top = child(&root, "TopDock");
  QWidget* mainTools = child(top, "MainTools");
  child(mainTools, "ToolWin_Main");
  child(mainTools, ControlName(tControlId::ToolWin_Metronome));
  child(mainTools, ControlName(tControlId::ToolWin_Pitchtuner));
  QWidget* bottom = child(&root, "Bottomdock");
  child(bottom, ControlName(tControlId::ToolWin_Results));
  QWidget* strip = child(bottom, "ToolWin_BottomTools");
  QWidget* speed = child(strip, ControlName(tControlId::ToolWin_Speed));
  QWidget* answer = child(strip, ControlName(tControlId::ToolWin_AnswerInput));
  speed->setGeometry(10, 0, 100, 20);
  answer->setGeometry(300, 0, 50, 20);
  child(&root, "ToolWin_Tutor")->hide();
  TResultDisplays d(&root);
  bool stored[16];
  std::fill(std::begin(stored), std::end(stored), true);
  // All stored flags start on, so until one is turned off, showing a window depends only on the
  // call.
  d.StoredVisible = [&](int i) { return stored[i]; };

  d.SetToolWindowVisible(5, true);
  d.SetToolWindowVisible(6, true);
  // Visible strip windows are packed from the first one's x of 10 with 16-pixel gaps: 10 + 100 +
  // 16 = 126. The strip ends 16 pixels past the last window, at 192.
  EXPECT_EQ(answer->x(), 10 + 100 + 16);
  EXPECT_EQ(strip->width(), answer->x() + 50 + 16);
  d.SetToolWindowVisible(5, false);
  EXPECT_EQ(answer->x(), 10);
  EXPECT_EQ(strip->width(), 10 + 50 + 16);
  d.SetToolWindowVisible(6, false);
  EXPECT_TRUE(strip->isHidden());
  // The strip is already hidden, so hiding the results window leaves nothing in the bottom dock
  // and the dock hides too.
  d.SetToolWindowVisible(4, false);
  EXPECT_TRUE(bottom->isHidden());
  // All three top windows hidden: the main tools and the top dock go.
  d.SetToolWindowVisible(0, false);
  d.SetToolWindowVisible(1, false);
  EXPECT_FALSE(top->isHidden());
  d.SetToolWindowVisible(2, false);
  EXPECT_TRUE(mainTools->isHidden());
  EXPECT_TRUE(top->isHidden());
  // A stored flag that is off keeps the window hidden.
  stored[1] = false;
  d.SetToolWindowVisible(1, true);
  EXPECT_TRUE(root.findChild<QWidget*>(ControlName(tControlId::ToolWin_Metronome))->isHidden());
  // Index 3 (no window) and 16 change nothing.
  d.SetToolWindowVisible(3, true);
  d.SetToolWindowVisible(16, true);
  EXPECT_TRUE(top->isHidden());
}

// A dialog the main window owns may name its controls as the main window's
// are named (the tuning editor's column separators Bevel1..Bevel8): laying
// out the results window leaves them where they are.
TEST(ResultDisplays, ControlsOfAnOwnedDialogAreNotTheWindowsOwn) {
  QWidget root;
  auto* results = new QWidget(&root);
  results->setObjectName(ControlName(tControlId::ToolWin_Results));
  results->resize(600, 40);
  // A QDialog parented to root is a window of its own but still a child of root in the object
  // tree, so a recursive name search from root reaches its Bevel frames.
  QDialog editor(&root);
  std::vector<QFrame*> bevels;
  for (int k = 1; k <= 8; ++k) {
    auto* b = new QFrame(&editor);
    b->setObjectName(QString("Bevel%1").arg(k));
    // Bevel k sits at x = 36k − 1, 2 wide and 86 high. Both this geometry and visibility must be
    // the same after the layout.
    b->setGeometry(36 * k - 1, 6, 2, 86);
    bevels.push_back(b);
  }
  TResultDisplays d(&root);
  d.UpdateResultsWindow();
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(bevels[size_t(k - 1)]->geometry(), QRect(36 * k - 1, 6, 2, 86));
    EXPECT_FALSE(bevels[size_t(k - 1)]->isHidden());
  }
}

// The metronome and progress boxes keep their value in the TPaintBox Tag field, and the plain
// pitch widget keeps it in a dynamic "Tag" property.
TEST(ResultDisplays, DisplaysKeepTheirValuesInTheTag) {
  QWidget root;
  auto* metWin = new QWidget(&root);
  metWin->setObjectName(ControlName(tControlId::ToolWin_Metronome));
  auto* met = new TPaintBox(metWin);
  met->setObjectName("PaintBox_Metronome");
  auto* pitchWin = new QWidget(&root);
  pitchWin->setObjectName(ControlName(tControlId::ToolWin_Pitchtuner));
  auto* pitch = new QWidget(pitchWin);
  pitch->setObjectName("PaintBox_PitchMeter");
  auto* progress = new TPaintBox(&root);
  progress->setObjectName("PaintBox_Progress");
  TResultDisplays d(&root);
  // The phase set beforehand survives SetMetronomeBeat, which only writes beat and count, giving
  // MetronomeTag(3, 4, 1).
  met->Tag = 1;
  d.SetMetronomeBeat(3, 4);
  EXPECT_EQ(met->Tag, MetronomeTag(3, 4, 1));
  d.SetPitchMeterReading(-12, 69);
  EXPECT_EQ(pitch->property("Tag").toInt(), PitchMeterTag(-12, 69));
  pitchWin->hide();
  d.SetPitchMeterReading(40, 70);
  // While the pitch tuner window is hidden a new reading is dropped and the earlier tag stays.
  EXPECT_EQ(pitch->property("Tag").toInt(), PitchMeterTag(-12, 69));
  d.SetProgressValue(73);
  EXPECT_EQ(progress->Tag, 73);
  EXPECT_TRUE(progress->toolTip().contains("73"));
}

// Has no checks. It lays out one pitch meter, one metronome and two progress bars on a sheet and
// saves it under the temp root, and also in HM_SCREENSHOT_DIR when that is set.
TEST(ResultDisplays, Screenshot) {
  QImage sheet(260, 70, QImage::Format_ARGB32);
  sheet.fill(QColor(236, 236, 236));
  QPainter p(&sheet);
  p.translate(6, 6);
  PaintPitchMeter(p, PitchMeterTag(-24, 69));
  p.translate(82, 0);
  QImage lamps[3];
  for (int i = 0; i < 3; ++i) {
    lamps[i] = QImage(60, 18, QImage::Format_ARGB32);
    lamps[i].fill(i == 2 ? QColor(120, 120, 120) : QColor(250, 210, 60));
  }
  PaintMetronome(p, {80, 50}, MetronomeTag(1, 4, 0), false, lamps);
  p.translate(0, 56);
  p.resetTransform();
  // The two progress bars start at (172, 10) and (172, 34), right of the other displays.
  p.translate(172, 10);
  PaintProgress(p, {80, 15}, 72);
  p.translate(0, 24);
  PaintProgress(p, {80, 15}, 31);
  p.end();
  sheet.save(hmtest::TempRoot() + "/displays.png");
  const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR");
  if (!keep.isEmpty()) sheet.save(keep + "/displays.png");
}

}  // namespace

#include "ui/ShortenedLabel.h"

namespace {

// The lesson title keeps its whole text and shows what fits, ending in
// "..." (before the closing quote of a quoted title).
TEST(ShortenedLabel, ShowsWhatFitsOfItsTextWithinItsWidth) {
  TShortenedLabel label;
  label.resize(120, 20);
  const QFontMetrics fm(label.font());
  struct Case {
    QString text;
    bool shortened;
  };
  // This quoted title is far wider than 120 pixels in the label's font, so it must be shortened.
  const QString longTitle = "\"Chords of the seventh in every inversion, heard in close and open position\"";
  for (const Case& c : {Case{"\"Seconds\"", false}, Case{longTitle, true},
                        Case{"Intervals above and below a given tone, harmonic and melodic", true}, Case{"", false}}) {
    label.setText(c.text);
    const QString shown = label.ShownText();
    EXPECT_EQ(label.text(), c.text);
    // Whatever is shown fits the 120-pixel width in the label's own font, while text() still
    // returns the full title.
    EXPECT_LE(fm.horizontalAdvance(shown), 120) << shown.toStdString();
    if (!c.shortened) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    const bool quoted = c.text.startsWith('"');
    EXPECT_TRUE(shown.endsWith(quoted ? "...\"" : "...")) << shown.toStdString();
    EXPECT_EQ(shown.startsWith('"'), quoted);
    // As much as fits: the title's own beginning.
    const QString kept = shown.chopped(quoted ? 4 : 3);
    EXPECT_TRUE(c.text.startsWith(kept)) << shown.toStdString();
    EXPECT_GT(kept.size(), 5);
  }
  // It takes the width it is given, never its text's.
  label.setText(longTitle);
  EXPECT_LT(label.sizeHint().width(), 120);
}

}  // namespace
