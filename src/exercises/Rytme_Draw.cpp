// SPDX-License-Identifier: GPL-3.0-or-later
// Painting of a rhythm voice from its layout (Rytme_Layout.h), the verdict
// icons, the playback bar cursor and the clap marks.
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <cmath>

#include "exercises/ExerciseServices.h"
#include "exercises/Rytme_Layout.h"
#include "theory/PaintBox.h"
#include "theory/ScreenInstrument.h"

namespace {

// Item Index of a horizontal picture strip of ItemW x ItemH items (an empty
// picture when the strip is too short).
QImage StripItem(const std::string& name, int index, int itemW, int itemH) {
  // An index that reaches past the strip's width gives a null image, which callers test before
  // drawing.
  const QImage strip = ExPictures().Picture(name);
  if ((index + 1) * itemW > strip.width()) return QImage();
  return strip.copy(index * itemW, 0, itemW, itemH);
}

QRectF Box(const tLayoutRect& r) { return QRectF(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }

// Angle in degrees (counter-clockwise from 3 o'clock, y up) of point p seen
// from the centre of box.
double AngleOf(const tLayoutRect& box, const tLayoutPoint& p) {
  const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
  const double rx = (box.Right - box.Left) / 2.0, ry = (box.Bottom - box.Top) / 2.0;
  // Both offsets are divided by the box's radii (at least 1, so no division by zero), giving the
  // angle on the ellipse. The y offset is negated because screen y grows downwards. A point at the
  // top middle of the box gives 90, one at the right middle gives 0.
  return std::atan2(-(p.Y - cy) / std::max(ry, 1.0), (p.X - cx) / std::max(rx, 1.0)) * 180.0 / M_PI;
}

void PaintTie(QPainter& canvas, const tLayoutArc& arc) {
  const double a0 = AngleOf(arc.Box, arc.From), a1 = AngleOf(arc.Box, arc.To);
  // The sweep is made positive, so the arc always runs counter-clockwise from From to To; equal
  // angles give a full 360.
  double span = a1 - a0;
  while (span <= 0) span += 360;
  // A tie is a crescent: an outer and an inner arc, filled.
  const QRectF outer = Box(arc.Box);
  // The inner box is 0.8 narrower on each side and 1.6 shorter at the bottom, so the crescent is
  // thickest at the curve's lowest point.
  const QRectF inner = outer.adjusted(0.8, 0, -0.8, -1.6);
  QPainterPath path;
  // Outer arc forward, inner arc back over the same sweep, then closed, so the fill covers only
  // the band between them.
  path.arcMoveTo(outer, a0);
  path.arcTo(outer, a0, span);
  path.arcTo(inner, a0 + span, -span);
  path.closeSubpath();
  canvas.setPen(QPen(Qt::black, 0.7));
  canvas.setBrush(Qt::black);
  canvas.drawPath(path);
}

}  // namespace

void PaintRhythmLayout(const tBasicRhythm& R, const tRhythmLayout& L, QPainter& canvas);

// Paints in a fixed order: time signature, staff and bar lines, beams, note and rest glyphs, then
// ties and triplet brackets on top. save and restore leave the caller's painter state as it was.
void PaintRhythmLayout(const tBasicRhythm& R, const tRhythmLayout& L, QPainter& canvas) {
  canvas.save();
  // Lines and images are drawn without antialiasing; it is switched on only for dots, ties and
  // brackets.
  canvas.setRenderHint(QPainter::Antialiasing, false);
  if (L.ShowTimeSig) canvas.drawImage(L.TimeSigAt.X, L.TimeSigAt.Y, R.TimeSigs[R.CurTimeSig].Picture);
  canvas.setPen(QPen(Qt::black, 1));
  for (const tLayoutLine& l : L.StaffLines) canvas.drawLine(l.X1, l.Y1, l.X2, l.Y2);
  for (const tLayoutLine& l : L.BarLines) canvas.drawLine(l.X1, l.Y1, l.X2, l.Y2);
  for (const tLayoutRect& b : L.Beams) canvas.fillRect(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top, Qt::black);

  for (const tLaidEvent& e : L.Events) {
    QImage pic;
    // Rest images come from a strip, with Image 1 as item 0. Note images are taken from NoteImages
    // with Image clamped to 1..6.
    if (e.Kind == tGlyphKind::Rest)
      pic = StripItem("ImageList_Rests", e.Image - 1, kRhythmRestImageW, kRhythmRestImageH);
    else
      pic = R.NoteImages[std::clamp(e.Image, 1, 6)];
    // Automatic rests of a notated answer are drawn lighter than the user's.
    canvas.setOpacity(e.Filler ? 0.4 : 1.0);
    if (!pic.isNull()) canvas.drawImage(e.ImageAt.X, e.ImageAt.Y, pic);
    if (e.HasDot) {
      canvas.setRenderHint(QPainter::Antialiasing, true);
      canvas.setPen(Qt::NoPen);
      canvas.setBrush(Qt::black);
      // Half a pixel is trimmed on every side of the dot's box.
      canvas.drawEllipse(Box(e.Dot).adjusted(0.5, 0.5, -0.5, -0.5));
      canvas.setRenderHint(QPainter::Antialiasing, false);
    }
    canvas.setOpacity(1.0);
  }

  canvas.setRenderHint(QPainter::Antialiasing, true);
  for (const tLayoutArc& t : L.Ties) PaintTie(canvas, t);
  // The triplet number image is fetched once for all brackets in this pass.
  const QImage three = StripItem("ImageList_Micro", kRhythmTripletMicroImage, kRhythmMicroImageW, kRhythmMicroImageH);
  canvas.setBrush(Qt::NoBrush);
  canvas.setPen(QPen(Qt::black, 1));
  for (const tLaidTriplet& t : L.Triplets) {
    QPointF pts[4];
    // The half-pixel offsets centre the 1-pixel lines on pixel rows and columns.
    for (int k = 0; k < 4; ++k) pts[k] = QPointF(t.Bracket[k].X + 0.5, t.Bracket[k].Y + 0.5);
    // The bracket leaves a gap for the number.
    const double mid = t.NumberAt.X + kRhythmMicroImageW / 2.0;
    canvas.drawLine(pts[0], pts[1]);
    // The inner bracket segments stop 6 px either side of the number's centre. max and min keep
    // them from reversing when the bracket is shorter than that gap.
    canvas.drawLine(pts[1], QPointF(std::max(pts[1].x(), mid - 6), pts[1].y()));
    canvas.drawLine(QPointF(std::min(pts[2].x(), mid + 6), pts[2].y()), pts[2]);
    canvas.drawLine(pts[2], pts[3]);
    if (!three.isNull()) canvas.drawImage(t.NumberAt.X, t.NumberAt.Y, three);
  }
  canvas.restore();
}

// Any voice other than 0 is treated as voice 1. The layout is applied to the rhythm's stored
// positions and painted with the same width and height.
void tBasicRhythm::Draw(int Voice, QPainter& Canvas, int32_t Width, int32_t MinHeight) {
  const int v = Voice == 0 ? 0 : 1;
  ApplyLayout(v, Width, MinHeight);
  PaintRhythmLayout(*this, LayoutRhythmVoice(*this, v, Width, MinHeight), Canvas);
}

void tBasicRhythm::Draw(int Voice) {
  const int v = Voice == 0 ? 0 : 1;
  tBasicStaff* staff = StaffHolders[v];
  TPaintBox* box = staff ? staff->PaintBox : nullptr;
  if (!box) {
    // Without a screen the positions are still laid out for clap placement
    // and hit-testing, at the last width used.
    ApplyLayout(v, LaidWidth[v] > 0 ? LaidWidth[v] : 600);
    return;
  }
  // The box is never narrower than the scroll box it lies in, and never
  // lower than the staff's container minus 18.
  int32_t width = box->width();
  // Example: a box 400 wide in a viewport 700 wide, with a scroll box 300 high, gives width 700
  // and minHeight 282.
  int32_t minHeight = staff->AreaHeight - 18;
  if (staff->ScrollBox) {
    width = std::max(width, staff->ScrollBox->viewport()->width());
    minHeight = staff->ScrollBox->height() - 18;
  }
  width = std::max(width, 60);
  const tRhythmLayout L = LayoutRhythmVoice(*this, v, width, std::max(minHeight, 0));
  ApplyLayout(v, width, std::max(minHeight, 0));
  // The box is only ever widened, while its height is set to exactly the layout's height.
  if (box->width() < width) box->setMinimumWidth(width);
  if (box->height() != L.Height) box->setFixedHeight(L.Height);
  QImage img(width, L.Height, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  {
    // The painter is scoped so that painting ends before the image is handed to the box.
    QPainter p(&img);
    staff->PaintBackground(p);
    PaintRhythmLayout(*this, L, p);
  }
  box->SetPicture(img);
}

// Renders a voice off screen at the given width. Its height comes from the layout alone, since no
// minimum height is passed.
QImage tBasicRhythm::RenderVoice(int Voice, int32_t Width) {
  const int v = Voice == 0 ? 0 : 1;
  const tRhythmLayout L = LayoutRhythmVoice(*this, v, Width, 0);
  ApplyLayout(v, Width, 0);
  QImage img(Width, L.Height, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  QPainter p(&img);
  PaintRhythmLayout(*this, L, p);
  return img;
}

void tBasicRhythm::PaintOnStaff(int Voice, QPainter& Canvas) {
  const int v = Voice == 0 ? 0 : 1;
  const tBasicStaff* staff = StaffHolders[v];
  // Uses the box width when a box exists, otherwise the last laid width or 600, and never less
  // than 60.
  const int32_t width = staff && staff->PaintBox ? staff->PaintBox->width() : (LaidWidth[v] > 0 ? LaidWidth[v] : 600);
  Draw(v, Canvas, std::max(width, 60));
}

void tBasicRhythm::PaintVerdictIcon(QPainter& Canvas, int Index, int Verdict) const {
  // Out-of-range indices or verdicts are ignored. Verdict picks the item from the evaluation
  // strip, 0 through hcCorrect.
  if (Index < 1 || Index >= kRhythmEvents || Verdict < 0 || Verdict > hcCorrect) return;
  const tQuestRhythm& e = Events[size_t(Index)];
  const QImage icon = StripItem("RythmEvalPNGImages", Verdict, kRhythmVerdictImageW, kRhythmVerdictImageH);
  // The icon sits 5 px left of the glyph and 55 px below the top of its display row.
  if (!icon.isNull()) Canvas.drawImage(e.GlyphX - 5, kRhythmRowHeight * e.DisplayRow + 55, icon);
}

void tBasicRhythm::PaintMarkRing(QPainter& Canvas, int Index) const {
  if (Index < 1 || Index >= kRhythmEvents) return;
  const tQuestRhythm& e = Events[size_t(Index)];
  const int32_t top = kRhythmRowHeight * e.DisplayRow;
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, true);
  Canvas.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
  Canvas.setBrush(QColor(0xFF, 0xFF, 0, 110));
  // A 22 by 40 translucent yellow ellipse, roughly centred on the glyph, from 12.5 px below the
  // row's top.
  Canvas.drawEllipse(QRectF(e.GlyphX - 10.5, top + 12.5, 22, 40));
  Canvas.restore();
}

void tBasicRhythm::DrawVerdicts(QPainter& Canvas) const {
  // Only voice 1 events carry verdicts, so only indices 1..LastIndex[0] are painted.
  for (int i = 1; i <= std::min<int>(LastIndex[0], kVoiceEvents); ++i) PaintVerdictIcon(Canvas, i, Events[i].Verdict);
}

void tBasicRhythm::DrawVerdicts() {
  tBasicStaff* staff = StaffHolders[0];
  if (!staff || !staff->PaintBox) return;
  // Paints onto the box's stored picture, so the icons stay on it through later repaints.
  staff->PaintBox->DrawOnPicture([this](QPainter& p) { DrawVerdicts(p); });
}

// ---------------------------------------------------------------------------
// Bar cursor

namespace {

// Nothing is drawn here. The request is stored in the shared RhythmMarkState, and a repaint of the
// affected strip is queued; PaintPendingCursor does the drawing in that paint pass. A draw request
// leaves an earlier erase flag set, so an erase and a draw can both be pending.
void RequestCursor(tBasicRhythm& R, int Voice, bool Erase, int32_t Left, int32_t Right, int32_t Y, int32_t Top) {
  tRhythmMarkState& m = RhythmMarkState;
  tBasicStaff* staff = R.StaffHolders[Voice];
  TPaintBox* box = staff ? staff->PaintBox : nullptr;
  m.CursorLeft = Left;
  m.CursorRight = Right;
  m.CursorY = Y;
  m.CursorTarget = box;
  if (Erase) {
    m.CursorErase = true;
    m.CursorDraw = false;
  } else {
    m.CursorDraw = true;
  }
  // The picture below is repainted, so an erased cursor simply goes.
  if (box) box->update(Left - 1, Top, Right - Left + 2, Y + 2 - Top + 1);
}

}  // namespace

void tBasicRhythm::MarkBar(int Bar, int Voice) {
  // With no bars there is nothing to mark.
  if (NumBars == 0) return;
  const int v = Voice == 0 ? 0 : 1;
  const int bars = std::min<int>(NumBars, kMaxRhythmBars);
  tBasicStaff* staff = StaffHolders[v];
  const int32_t boxWidth = staff && staff->PaintBox ? staff->PaintBox->width() : LaidWidth[v];
  if (Bar < 1 || Bar > bars) {
    // A bar out of range removes the cursor from every row of the voice, starting at a left edge
    // that depends on the current exercise.
    const int32_t left = ExKernel().CurrentExercise() != 4 ? 62 : 30;
    for (int row = 0; row <= BarRow[v][bars]; ++row) {
      const int32_t y = kRhythmRowHeight * row + 70;
      RequestCursor(*this, v, true, left, boxWidth, y, y - 20);
    }
    return;
  }
  auto leftOf = [&](int b) {
    // A bar that opens a row starts at x 32; any other starts 2 px right of the previous bar's
    // end.
    return b == 1 || BarRow[v][b - 1] != BarRow[v][b] ? 32 : BarEndX[v][b - 1] + 2;
  };
  // The previous bar's request is made first, so its repaint is queued. The second request then
  // overwrites the coordinates with the new bar's, and the erase flag stays set.
  if (Bar > 1) {
    const int32_t y = kRhythmRowHeight * BarRow[v][Bar - 1] + 70;
    RequestCursor(*this, v, true, leftOf(Bar - 1), BarEndX[v][Bar - 1] - 2, y, y - 2);
  }
  const int32_t y = kRhythmRowHeight * BarRow[v][Bar] + 70;
  RequestCursor(*this, v, false, leftOf(Bar), BarEndX[v][Bar] - 2, y, y - 2);
}

void tBasicRhythm::EraseCursor(QPainter&) {
  // The paint pass repaints the picture under the old cursor; forgetting
  // its rectangle is all that is left to do.
  RhythmMarkState.CursorErase = false;
  CursorRect = {};
}

void tBasicRhythm::DrawCursor(int32_t X1, int32_t X2, int32_t Y, QPainter& Canvas) {
  // The rectangle is recorded even when the bar has no width.
  CursorRect = {X1, Y - 1, X2, Y + 2};
  if (X2 <= X1) return;
  const QImage bar = ExPictures().Picture("Image39");
  // Only the top-left X2 - X1 by 3 pixels of the image are copied, starting one pixel above Y.
  Canvas.drawImage(QPoint(X1, Y - 1), bar, QRect(0, 0, X2 - X1, 3));
}

void tBasicRhythm::PaintPendingCursor(QPainter& Canvas, int Voice) {
  tRhythmMarkState& m = RhythmMarkState;
  // Voice 0 looks only at staff 0 and voice 1 only at staff 1; any other value looks at both. A
  // request with no target box also counts when Voice is negative.
  tBasicStaff* staff0 = Voice != 1 ? StaffHolders[0] : nullptr;
  tBasicStaff* staff1 = Voice != 0 ? StaffHolders[1] : nullptr;
  const bool mine = (m.CursorTarget == nullptr && Voice < 0) || (staff0 && m.CursorTarget == staff0->PaintBox) ||
                    (staff1 && m.CursorTarget == staff1->PaintBox);
  if (!mine) return;
  // The erase is handled before the draw, so a move from one bar to the next erases the old cursor
  // and then draws the new one.
  if (m.CursorErase) EraseCursor(Canvas);
  if (m.CursorDraw) DrawCursor(m.CursorLeft, m.CursorRight, m.CursorY, Canvas);
}

// ---------------------------------------------------------------------------
// Clap marks

void tClapRhythm::PaintClapMark(QPainter& Canvas, int32_t X1, int32_t Y1, bool Accepted, int32_t RowEnd, int32_t Y2,
                                int32_t X2) {
  // Painting the mark consumes the pending request. A tick is drawn at the press: a 1-px line from
  // 3 above to 4 below, over a 3-px line from 2 above to 2 below. It is green when accepted and
  // red when not.
  RhythmMarkState.ClapPending = false;
  const QColor colour = Accepted ? QColor(0, 0x80, 0) : QColor(0xFF, 0, 0);
  Canvas.save();
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  Canvas.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
  Canvas.drawLine(X1, Y1 - 3, X1, Y1 + 4);
  Canvas.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
  Canvas.drawLine(X1, Y1 - 2, X1, Y1 + 2);
  if (X2 != X1 || Y2 != Y1) {
    Canvas.setPen(QPen(colour, 1, Qt::SolidLine, Qt::FlatCap));
    // A hold that crosses rows is drawn in two pieces: to RowEnd on the press row, then from x 30
    // to the release on the next row.
    if (Y2 != Y1) {
      Canvas.drawLine(X1, Y1, RowEnd, Y1);
      Canvas.drawLine(30, Y2, X2, Y2);
    } else {
      Canvas.drawLine(X1, Y1, X2, Y2);
    }
    Canvas.setPen(QPen(colour, 3, Qt::SolidLine, Qt::FlatCap));
    Canvas.drawLine(X2, Y2 - 2, X2, Y2 + 2);
  }
  Canvas.restore();
}

void tClapRhythm::PaintPendingClapMark(QPainter& Canvas) {
  const tRhythmMarkState& m = RhythmMarkState;
  if (!m.ClapPending) return;
  PaintClapMark(Canvas, m.X1, m.Y1, m.Accepted, m.RowEnd, m.Y2, m.X2);
}

void tClapRhythm::DrawClap(int k, bool Immediate, QPainter* Canvas) {
  // The press and release events are clamped into voice 1's range, so a stale event index still
  // lands on a drawn glyph.
  if (k < 1 || k > AnswerCount || LastIndex[0] < 1) return;
  const tAnswerRhythm& a = Answers[k];
  const int last = std::min<int>(LastIndex[0], kVoiceEvents);
  const tQuestRhythm& E = Events[std::clamp<int>(a.PressEvent, 1, last)];
  const int32_t x1 = E.GlyphX + a.PressDX;
  // 49 px below the row's top, with a further 3 px added when painting.
  const int32_t y1 = kRhythmRowHeight * E.DisplayRow + 49;
  int32_t x2 = x1, y2 = y1, rowEnd = x1;
  if (a.ReleaseEvent > 0) {
    const tQuestRhythm& F = Events[std::clamp<int>(a.ReleaseEvent, 1, last)];
    x2 = F.GlyphX + a.ReleaseDX;
    if (F.DisplayRow != E.DisplayRow) {
      y2 = kRhythmRowHeight * F.DisplayRow + 49;
      // The line on the press row ends where the press event's bar ends.
      rowEnd = BarEndX[0][std::clamp<int>(E.BarNo, 1, kMaxRhythmBars)];
    }
  }
  const bool accepted = a.MatchedNote != 0;
  // Without Immediate, the mark is painted at once on the given canvas, if any.
  if (!Immediate) {
    if (Canvas) PaintClapMark(*Canvas, x1, y1 + 3, accepted, rowEnd, y2 + 3, x2);
    return;
  }
  tBasicStaff* staff = StaffHolders[0];
  TPaintBox* box = staff ? staff->PaintBox : nullptr;
  // A hold across rows needs the whole box repainted. The clap state is not stored, so that paint
  // draws no pending mark.
  if (y2 != y1) {
    if (box) box->update();
    return;
  }
  tRhythmMarkState& m = RhythmMarkState;
  m.ClapPending = true;
  m.X1 = x1;
  m.Y1 = y1 + 3;
  m.X2 = x2;
  m.Y2 = y2 + 3;
  m.RowEnd = rowEnd;
  m.Accepted = accepted;
  // The queued strip starts 2 px left of the press and 1 px above the row baseline, and spans 10
  // px down, which covers the tick drawn at y1 + 3.
  if (box) box->update(x1 - 2, y1 - 1, x2 - x1 + 5, y2 - y1 + 10);
}

void tClapRhythm::DrawClaps(bool Immediate, QPainter* Canvas) {
  for (int k = 1; k <= AnswerCount; ++k) DrawClap(k, Immediate, Canvas);
}
