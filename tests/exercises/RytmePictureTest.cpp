// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythms drawn with the program's own pictures: 4/4, 6/8 and 7/8 with
// triplets, ties, rests, dots and beams. The picture is saved to
// $HM_PICTURE_DIR (or the test's temporary folder) as rhythms.png to be
// looked at; the checks read pixels where the layout put things.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>

#include "RytmeTestSupport.h"
#include "exercises/Rytme.h"
#include "exercises/Rytme_Layout.h"
#include "support/TestEnv.h"
#include "theory/PaintBox.h"
#include "theory/ScreenInstrument.h"

namespace {

// Test services for drawing with the real pictures.
struct RealPictures {
  exercisetest::TestKernel kernel;
  exercisetest::TestSound sound;
  exercisetest::ServiceScope scope{&kernel, &sound, nullptr};
};

using rytmetest::Ev;

void Build(tNotationRhythm& r, int sig, std::initializer_list<Ev> evs) {
  r.SetTimeSignature(sig);
  r.LastIndex[1] = kVoiceEvents;
  const int32_t total = rytmetest::AppendAnswer(r, evs);
  r.Relayout();
  r.NumBars = uint8_t(total / r.BarTicks);
}

bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 110; }
int DarkIn(const QImage& img, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (img.rect().contains(x, y) && Dark(img, x, y)) ++n;
  return n;
}

// The folder pictures are saved to for looking at, made on first use.
QString PictureDir() {
  QString dir = qEnvironmentVariable("HM_PICTURE_DIR");
  if (dir.isEmpty()) dir = hmtest::TempRoot() + "/pictures";
  QDir().mkpath(dir);
  return dir;
}

// Quarter notes 1..count in 4/4, four to a bar, the last one ending the rhythm.
void QuarterNotes(tBasicRhythm& r, int count) {
  for (int i = 1; i <= count; ++i) {
    r.Events[i] = tQuestRhythm{};
    r.Events[i].Value = 3;
    r.Events[i].Ticks = r.Events[i].PlayTicks = 672;
    r.Events[i].BarNo = uint8_t((i + 3) / 4);
    if (i % 4 == 0) r.Events[i].BarEnd = 1;
  }
  r.Events[count].BarEnd = 2;
  r.LastIndex[0] = count;
}

constexpr tNoteType D = ntDotted, T = ntTriplet;

TEST(RytmePicture, RhythmsInThreeMetersAreDrawnWithTheirGlyphs) {
  RealPictures services;

  struct Line {
    const char* label;
    int sig;
    std::vector<Ev> evs;
  };
  constexpr bool R = true;
  const std::vector<Line> lines = {
      {"4/4", 4,
       {{3}, {4}, {4}, {4, D}, {5}, {5}, {5}, {5}, {5},                      // bar 1
        {4, T}, {4, T}, {4, T}, {3, ntNormal, R}, {4, ntNormal, R}, {4}, {3},  // bar 2
        {3, ntNormal, false, true}, {2, D},                                  // bar 3: tied over the bar line
        {4}, {4, ntNormal, false, true}, {2, ntNormal, R}, {3, ntNormal, R},  // bar 4
        {5, ntNormal, R}, {5}, {4}, {2, D}}},                                // bar 5
      {"6/8", 6,
       {{3, D}, {4}, {4}, {4},
        {4, ntNormal, R}, {4}, {4}, {3}, {4},
        {5}, {5}, {4}, {4}, {3, D, false, true},
        {3, D, R}, {3, D}}},
      {"7/8", 9,
       {{4}, {4}, {3}, {4}, {4}, {4},
        {3}, {5}, {5}, {4, ntNormal, R}, {4}, {3, ntNormal, false, true},
        {4, T}, {4, T}, {4, T}, {4}, {4}, {3, D, R},
        {4}, {4}, {4}, {4}, {4}, {4}, {4}}},
  };
  constexpr int kWidth = 760;
  std::vector<QImage> parts;
  for (const Line& line : lines) {
    tNotationRhythm r;
    r.NoteSpacing = 1;
    Build(r, line.sig, {});
    r.LastIndex[1] = kVoiceEvents;
    const int32_t total = rytmetest::AppendAnswer(r, line.evs);
    ASSERT_EQ(total % r.BarTicks, 0) << line.label;
    r.Relayout();
    r.NumBars = uint8_t(total / r.BarTicks);
    const QImage img = r.RenderVoice(1, kWidth);
    const tRhythmLayout L = LayoutRhythmVoice(r, 1, kWidth);

    // Every glyph left ink where the layout put it, and beams are solid.
    for (const tLaidEvent& e : L.Events) {
      const QRect area(e.ImageAt.X, e.ImageAt.Y, kRhythmNoteImageW, kRhythmNoteImageH);
      EXPECT_GT(DarkIn(img, area), 8) << line.label << " event " << e.Index;
      if (e.HasDot) { EXPECT_TRUE(Dark(img, e.Dot.Left + 2, e.Dot.Top + 2)) << line.label << " dot " << e.Index; }
    }
    for (const tLayoutRect& b : L.Beams)
      EXPECT_TRUE(Dark(img, (b.Left + b.Right) / 2, b.Top + 1)) << line.label << " beam at " << b.Left;
    for (const tLayoutArc& t : L.Ties)
      EXPECT_GT(DarkIn(img, QRect(t.Box.Left, t.Box.Top, t.Box.Right - t.Box.Left, t.Box.Bottom - t.Box.Top)), 4)
          << line.label;
    for (const tLaidTriplet& t : L.Triplets)
      EXPECT_GT(DarkIn(img, QRect(t.NumberAt.X, t.NumberAt.Y, kRhythmMicroImageW, kRhythmMicroImageH)), 3);
    EXPECT_FALSE(L.Triplets.empty() && line.sig != 6) << line.label;
    EXPECT_FALSE(L.Ties.empty()) << line.label;

    QImage part(kWidth, img.height() + 18, QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::white);
    QPainter p(&part);
    p.drawText(6, 13, line.label);
    p.drawImage(0, 18, img);
    parts.push_back(part);
  }

  int height = 0;
  for (const QImage& part : parts) height += part.height();
  QImage sheet(kWidth, height, QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  {
    QPainter p(&sheet);
    int y = 0;
    for (const QImage& part : parts) {
      p.drawImage(0, y, part);
      y += part.height();
    }
  }
  const QString dir = PictureDir();
  EXPECT_TRUE(sheet.save(dir + "/rhythms.png"));
  sheet.scaled(sheet.size() * 2).save(dir + "/rhythms-x2.png");
  sheet.copy(0, 0, 380, 170).scaled(380 * 4, 170 * 4).save(dir + "/rhythms-detail-x4.png");
}

TEST(RytmePicture, VerdictIconsCursorAndClapMarksLandWhereTheLayoutSays) {
  RealPictures services;
  tClapRhythm r;
  r.SetTimeSignature(4);
  r.NumBars = 1;
  QuarterNotes(r, 4);
  for (int i = 1; i <= 4; ++i) r.Events[i].Verdict = tHowClose(i - 1);
  QImage img = r.RenderVoice(0, 400);
  QPainter p(&img);
  r.DrawVerdicts(p);
  r.DrawCursor(32, r.BarEndX[0][1] - 2, 70, p);
  // A clap 100 ms after the second note's onset and released on the third.
  r.ComputeOnsets();
  r.AnswerCount = 1;
  r.Answers[1].PressMs = r.Events[2].OnsetMs + 100;
  r.PlaceClap(1);
  r.Answers[1].ReleaseEvent = 3;
  r.Answers[1].ReleaseDX = 0;
  r.Answers[1].MatchedNote = 2;
  r.DrawClaps(false, &p);
  p.end();

  // Icons: orange (late), blue (early), red (wrong), green (correct).
  const QRgb expect[4] = {qRgb(0xe0, 0x7b, 0x00), qRgb(0x2f, 0x6f, 0xd0), qRgb(0xd0, 0x20, 0x20),
                          qRgb(0x1a, 0x9a, 0x2a)};
  for (int i = 1; i <= 4; ++i) {
    const QColor c = img.pixelColor(r.Events[i].GlyphX - 5 + 1, 55 + 6);
    EXPECT_NEAR(c.red(), qRed(expect[i - 1]), 40) << i;
    EXPECT_NEAR(c.green(), qGreen(expect[i - 1]), 40) << i;
    EXPECT_NEAR(c.blue(), qBlue(expect[i - 1]), 40) << i;
  }
  // Cursor bar under bar 1.
  EXPECT_EQ(r.CursorRect.Left, 32);
  EXPECT_EQ(r.CursorRect.Top, 69);
  EXPECT_LT(qGray(img.pixel(60, 70)), 160);
  // The clap mark: a green tick at the press, a line to the release.
  const int x1 = r.Events[2].GlyphX + r.Answers[1].PressDX;
  EXPECT_GT(x1, r.Events[2].GlyphX);
  EXPECT_EQ(img.pixelColor(x1, 52), QColor(0, 0x80, 0));
  EXPECT_EQ(img.pixelColor((x1 + r.Events[3].GlyphX) / 2, 52), QColor(0, 0x80, 0));
  EXPECT_EQ(img.pixelColor(r.Events[3].GlyphX, 51), QColor(0, 0x80, 0));
  const QString dir = PictureDir();
  img.scaled(img.size() * 2).save(dir + "/rhythm-marks-x2.png");
}

TEST(RytmePicture, AClapHeldIntoTheNextRowIsMarkedOnBothRows) {
  RealPictures services;
  tClapRhythm r;
  r.SetTimeSignature(4);
  r.NumBars = 2;
  r.NoteSpacing = 1;
  QuarterNotes(r, 8);
  QImage img = r.RenderVoice(0, 260);  // one bar per row
  ASSERT_EQ(r.Events[5].DisplayRow, 1);
  r.AnswerCount = 1;
  r.Answers[1] = {0, 0, 10, 20, 4, 5, -1};  // pressed on event 4, released on event 5

  RhythmMarkState = {};
  r.DrawClap(1, true);  // two rows: the whole box repaints, no pending mark
  EXPECT_FALSE(RhythmMarkState.ClapPending);
  QPainter p(&img);
  r.DrawClaps(false, &p);
  p.end();
  const QColor green(0, 0x80, 0);
  const int x1 = r.Events[4].GlyphX + 10, x2 = r.Events[5].GlyphX + 20;
  EXPECT_EQ(img.pixelColor(x1, 52), green);
  EXPECT_EQ(img.pixelColor(r.BarEndX[0][1] - 1, 52), green);  // on to the bar line's end
  EXPECT_NE(img.pixelColor(r.BarEndX[0][1] + 3, 52), green);
  EXPECT_EQ(img.pixelColor(31, 74 + 52), green);  // and on from 30 on the next row
  EXPECT_EQ(img.pixelColor(x2, 74 + 52 - 2), green);
  EXPECT_NE(img.pixelColor(x2 + 3, 74 + 52), green);

  // Pressed and released on one row: the mark waits for the paint handler.
  r.Answers[1] = {0, 0, 2, 6, 2, 3, 0};
  r.DrawClap(1, true);
  ASSERT_TRUE(RhythmMarkState.ClapPending);
  EXPECT_EQ(RhythmMarkState.X1, r.Events[2].GlyphX + 2);
  EXPECT_EQ(RhythmMarkState.X2, r.Events[3].GlyphX + 6);
  EXPECT_EQ(RhythmMarkState.Y1, 52);
  EXPECT_FALSE(RhythmMarkState.Accepted);  // not accepted: red
  QImage blank(260, 80, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  QPainter q(&blank);
  tClapRhythm::PaintPendingClapMark(q);
  q.end();
  EXPECT_FALSE(RhythmMarkState.ClapPending);
  EXPECT_EQ(blank.pixelColor(r.Events[2].GlyphX + 2, 52), QColor(0xFF, 0, 0));
}

TEST(RytmePicture, DrawHandsThePictureToTheStaffsPaintBoxAndSizesIt) {
  RealPictures services;
  TPaintBox box;
  box.resize(200, 40);
  tBasicStaff staff;
  staff.PaintBox = &box;
  staff.AreaHeight = 100;
  tBasicRhythm r;
  r.NoteSpacing = 1;
  r.SetTimeSignature(4);
  r.NumBars = 3;
  for (int i = 1; i <= 3; ++i) {
    r.Events[i] = tQuestRhythm{};
    r.Events[i].Value = 1;
    r.Events[i].Ticks = 2688;
    r.Events[i].BarNo = uint8_t(i);
    r.Events[i].BarEnd = i < 3 ? 1 : 2;
  }
  r.LastIndex[0] = 3;
  r.StaffHolders[0] = &staff;
  r.Draw(0);
  // Whole notes of 141 pixels: one bar a row at 200.
  EXPECT_EQ(r.BarRow[0][3], 2);
  EXPECT_EQ(box.height(), 3 * 74);
  EXPECT_EQ(box.Picture().size(), QSize(200, 3 * 74));
  EXPECT_EQ(r.LaidWidth[0], 200);
  // One row, but the container keeps the box at least 100 - 18 high.
  box.setMinimumWidth(0);
  box.setMaximumWidth(QWIDGETSIZE_MAX);
  box.resize(900, 40);
  r.Draw(0);
  EXPECT_EQ(r.BarRow[0][3], 0);
  EXPECT_EQ(box.height(), 82);
}

}  // namespace
