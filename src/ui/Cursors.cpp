// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Cursors.h"
#include "ui/Menudlg.h"

#include <QToolButton>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QHash>
#include <QIcon>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>
#include <initializer_list>
#include <stdexcept>

#include "ui/HmtMainCommon.h"
#include "ui/UiColors.h"

// ---------------------------------------------------------------------------
// Cursor pictures

const std::vector<tCursorPicture>& CursorPictures() {
  // Each entry is a lowercase name and a hot spot in the 32 x 32 picture. For the notes and rests,
  // DrawCursor puts the head centre or the rest's reference point on that hot spot, for example
  // "half" at (8, 27).
  static const std::vector<tCursorPicture> pictures = {
      {"whole", 12, 5},      {"half", 8, 27},       {"quarter", 8, 27},    {"eights", 8, 27},
      {"sixteen", 8, 27},    {"rubber", 3, 3},      {"speaker", 4, 7},     {"cursor_7", 0, 0},
      {"note01sml", 5, 25},  {"note02sml", 4, 25},  {"note04sml", 4, 25},  {"note08sml", 4, 25},
      {"note16sml", 3, 24},  {"note32sml", 3, 25},  {"rest01sml", 5, 25},  {"rest02sml", 5, 25},
      {"rest04sml", 5, 22},  {"rest08sml", 5, 25},  {"rest16sml", 5, 20},  {"rest32sml", 5, 20},
      {"tiesml", 4, 4},      {"handpointxp", 1, 1}, {"finger", 12, 2},     {"cursor_2", 24, 18},
      {"cursor_3", 23, 18},  {"cursor_4", 23, 18},  {"cross", 15, 15},
  };
  return pictures;
}

namespace {

const tCursorPicture* FindCursor(const QString& name) {
  // Lowercasing only the looked-up name works because every table name is lowercase. That is how
  // LoadNoteCursors' "Note01sml" finds "note01sml". Returns null for an unknown name.
  const QString n = name.toLower();
  for (const tCursorPicture& c : CursorPictures())
    if (n == QLatin1String(c.Name)) return &c;
  return nullptr;
}

// A note head centred on (x, y), w x h, tilted like an engraved head.
void Head(QPainter& p, double x, double y, double w, double h, bool filled) {
  p.save();
  p.translate(x, y);
  // Rotating about the head centre tilts the ellipse 20 degrees. save/restore keep the tilt out of
  // the stem and flags that follow.
  p.rotate(-20);
  QPainterPath path;
  path.addEllipse(QPointF(0, 0), w / 2, h / 2);
  if (filled) p.fillPath(path, Qt::black);
  else {
    QPainterPath inner;
    // A hollow head is the outer ellipse minus an inner one 1.6 pixels smaller on each axis, which
    // leaves a ring of that width.
    inner.addEllipse(QPointF(0, 0), w / 2 - 1.6, h / 2 - 1.6);
    p.fillPath(path.subtracted(inner), Qt::black);
  }
  p.restore();
}

// A note: head at (x, y), stem up of length Stem on the head's right, Flags
// flags on the stem.
void Note(QPainter& p, double x, double y, double w, double h, bool filled, double stem, int flags) {
  Head(p, x, y, w, h, filled);
  if (stem <= 0) return;
  // The stem stands on the head's right edge. For "quarter" (x 8, w 9) it sits at x 12 and runs
  // from y 5 up to the head at 27, because the stem is 22 long.
  const double sx = x + w / 2 - 0.5;
  p.fillRect(QRectF(sx - 0.5, y - stem, 1.5, stem), Qt::black);
  for (int i = 0; i < flags; ++i) {
    QPainterPath f;
    // The first flag starts at the stem's top, and each further flag sits h * 0.8 + 1 lower. With
    // h 6.5 that is 6.2 pixels apart.
    const double fy = y - stem + i * (h * 0.8 + 1);
    f.moveTo(sx + 1, fy);
    f.cubicTo(sx + 2, fy + 3, sx + w * 0.9, fy + 4, sx + w * 0.7, fy + h * 1.6);
    f.lineTo(sx + w * 0.6, fy + h * 1.5);
    f.cubicTo(sx + w * 0.7, fy + 4, sx + 2, fy + 4, sx + 1, fy + 2.5);
    f.closeSubpath();
    p.fillPath(f, Qt::black);
  }
}

// A rest with its reference point (x, y).
void Rest(QPainter& p, int value, double x, double y) {
  switch (value) {
    // The whole rest hangs its block below a line at y - 6; the half rest sits its block on a line
    // at y. Both are filled rectangles with no pen.
    case 1: p.fillRect(QRectF(x - 2, y - 6, 9, 3), Qt::black), p.fillRect(QRectF(x - 4, y - 6, 13, 1), Qt::black); break;
    case 2: p.fillRect(QRectF(x - 2, y - 3, 9, 3), Qt::black), p.fillRect(QRectF(x - 4, y, 13, 1), Qt::black); break;
    case 4: {
      QPainterPath r;
      r.moveTo(x, y - 14);
      r.lineTo(x + 4, y - 9);
      r.lineTo(x + 1, y - 5);
      r.lineTo(x + 5, y - 1);
      r.cubicTo(x + 1, y - 2, x, y + 1, x + 3, y + 3);
      r.cubicTo(x - 2, y + 1, x - 2, y - 3, x + 2, y - 2);
      r.lineTo(x - 1, y - 6);
      r.lineTo(x + 2, y - 10);
      r.closeSubpath();
      p.fillPath(r, Qt::black);
      break;
    }
    default: {
      // Value 8 gives one flag, 16 gives two, and anything else three, which covers "rest32sml".
      const int flags = value == 8 ? 1 : value == 16 ? 2 : 3;
      QPen pen(Qt::black, 1.4);
      p.setPen(pen);
      // The slanted stem of a flagged rest. Each flag is a dot with a stroke to the stem, placed 4
      // pixels apart from the top.
      p.drawLine(QPointF(x + 6, y - 4 - 4 * flags), QPointF(x + 2, y + 2));
      for (int i = 0; i < flags; ++i) {
        const double fy = y - 4 - 4 * (flags - 1 - i) - 4;
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(x + 1 + i * -0.6, fy + 1), 1.6, 1.6);
        p.drawLine(QPointF(x + 1, fy + 2), QPointF(x + 6 - 0.6 * i, fy - 0.5 + 4 * 0));
      }
      // Puts the pen back to the NoPen state that DrawCursor set up.
      p.setPen(Qt::NoPen);
      break;
    }
  }
}

void Arrow(QPainter& p, const QPolygonF& poly) {
  p.setBrush(Qt::black);
  p.setPen(Qt::NoPen);
  p.drawPolygon(poly);
}

// Black drawing of the cursor Name; the outline is added afterwards.
void DrawCursor(QPainter& p, const QString& name) {
  // Everything is drawn in black on a transparent picture. CursorImage later turns antialiased
  // edges into solid pixels and adds the white outline.
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(Qt::NoPen);
  if (name == "whole") Note(p, 12, 5, 10, 7, false, 0, 0);
  else if (name == "half") Note(p, 8, 27, 9, 6.5, false, 22, 0);
  else if (name == "quarter") Note(p, 8, 27, 9, 6.5, true, 22, 0);
  else if (name == "eights") Note(p, 8, 27, 9, 6.5, true, 22, 1);
  else if (name == "sixteen") Note(p, 8, 27, 9, 6.5, true, 22, 2);
  else if (name == "note01sml") Note(p, 5, 25, 7, 5, false, 0, 0);
  else if (name == "note02sml") Note(p, 4, 25, 6, 4.5, false, 16, 0);
  else if (name == "note04sml") Note(p, 4, 25, 6, 4.5, true, 16, 0);
  else if (name == "note08sml") Note(p, 4, 25, 6, 4.5, true, 16, 1);
  else if (name == "note16sml") Note(p, 3, 24, 6, 4.5, true, 16, 2);
  else if (name == "note32sml") Note(p, 3, 25, 6, 4.5, true, 17, 3);
  else if (name.startsWith("rest")) Rest(p, name.mid(4, 2).toInt(), FindCursor(name)->HotX, FindCursor(name)->HotY);
  else if (name == "tiesml") {
    QPainterPath t;
    t.moveTo(4, 4);
    t.cubicTo(9, 12, 21, 12, 26, 4);
    t.cubicTo(21, 9, 9, 9, 4, 4);
    p.fillPath(t, Qt::black);
  } else if (name == "rubber") {
    // A black eraser body with a white face drawn inside it.
    QPolygonF body({{3, 3}, {10, 3}, {26, 19}, {19, 26}, {3, 10}});
    Arrow(p, body);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{6, 5}, {10, 5}, {14, 9}, {9, 14}, {5, 10}}));
  } else if (name == "speaker") {
    Arrow(p, QPolygonF({{4, 4}, {9, 4}, {16, 0}, {16, 14}, {9, 10}, {4, 10}}));
    QPen pen(Qt::black, 1.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree: each arc starts at -50 degrees and spans 100,
    // giving two sound waves to the right of the cone.
    p.drawArc(QRectF(12, 1, 10, 12), -50 * 16, 100 * 16);
    p.drawArc(QRectF(12, -2, 16, 18), -50 * 16, 100 * 16);
  } else if (name == "cursor_7" || name == "handpointxp") {
    // The same arrow shape, moved by one pixel for "handpointxp" to match its hot spot of (1, 1)
    // against (0, 0).
    const double o = name == "cursor_7" ? 0 : 1;
    Arrow(p, QPolygonF({{o, o}, {o, o + 17}, {o + 4, o + 13}, {o + 7, o + 20}, {o + 9, o + 19},
                        {o + 6, o + 12}, {o + 12, o + 12}}));
  } else if (name == "finger") {
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(10, 2, 4.5, 14), 2, 2);
    p.drawRoundedRect(QRectF(6, 13, 16, 13), 4, 4);
  } else if (name == "cursor_2" || name == "cursor_3" || name == "cursor_4") {
    // The arrow points right with its tip on the hot spot. "cursor_3" adds a tall bar and
    // "cursor_4" a short bar 22 pixels left of the tip.
    const double tx = FindCursor(name)->HotX, ty = FindCursor(name)->HotY;
    Arrow(p, QPolygonF({{tx, ty}, {tx - 8, ty - 7}, {tx - 8, ty - 3}, {tx - 18, ty - 3}, {tx - 18, ty + 3},
                        {tx - 8, ty + 3}, {tx - 8, ty + 7}}));
    if (name == "cursor_3") p.fillRect(QRectF(tx - 22, ty - 7, 2, 14), Qt::black);
    if (name == "cursor_4") p.fillRect(QRectF(tx - 22, ty - 2, 2, 4), Qt::black);
  } else if (name == "cross") {
    p.fillRect(QRectF(15, 2, 1, 27), Qt::black);
    p.fillRect(QRectF(2, 15, 27, 1), Qt::black);
  }
}

}  // namespace

QImage CursorImage(const QString& name) {
  const tCursorPicture* c = FindCursor(name);
  // Unknown names throw, so CursorFile and LoadCursorResource never reach a null table entry.
  if (!c) throw std::runtime_error("Cursor picture not found: " + name.toStdString());
  QImage draw(32, 32, QImage::Format_ARGB32);
  draw.fill(Qt::transparent);
  {
    QPainter p(&draw);
    // The table's own lowercase name is passed, so DrawCursor's exact comparisons match even when
    // the caller used other capitals.
    DrawCursor(p, QString::fromLatin1(c->Name));
  }
  // One bit per pixel: black where drawn, a white outline around it so the
  // cursor shows on dark and light ground, transparent elsewhere.
  QImage out(32, 32, QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  auto black = [&](int x, int y) {
    // Pixels with alpha of at least 110 count as ink, which turns antialiasing into solid pixels.
    // Positions outside the picture never count.
    return x >= 0 && y >= 0 && x < 32 && y < 32 && qAlpha(draw.pixel(x, y)) >= 110;
  };
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // A pixel that is not ink but touches ink left, right, above or below becomes white.
      // Diagonal neighbours do not count, and every other pixel stays transparent.
      if (black(x, y)) out.setPixel(x, y, qRgb(0, 0, 0));
      else if (black(x - 1, y) || black(x + 1, y) || black(x, y - 1) || black(x, y + 1))
        out.setPixel(x, y, qRgb(255, 255, 255));
    }
  return out;
}

QByteArray CursorFile(const QString& name) {
  const tCursorPicture* c = FindCursor(name);
  const QImage img = CursorImage(name);
  // The 326 bytes are a 6-byte directory, a 16-byte entry and 304 bytes of image.
  QByteArray f(326, '\0');
  auto put16 = [&](int at, int v) { f[at] = char(v & 0xFF), f[at + 1] = char((v >> 8) & 0xFF); };
  auto put32 = [&](int at, int v) { put16(at, v & 0xFFFF), put16(at + 2, (v >> 16) & 0xFFFF); };
  // Directory: reserved, type 2 (cursor), one image.
  put16(0, 0), put16(2, 2), put16(4, 1);
  // Entry: 32 x 32, two colours, hot spot, size of the image data and its offset.
  f[6] = 32, f[7] = 32, f[8] = 2, f[9] = 0;
  // In a cursor file the entry's planes and bit-count fields carry the hot spot's x and y.
  put16(10, c->HotX), put16(12, c->HotY);
  // The image size is 304 = 40-byte header + 8-byte palette + 128-byte colour mask + 128-byte
  // transparency mask, and it starts at offset 22, right after the entry.
  put32(14, 304), put32(18, 22);
  // Bitmap header: the height counts both masks.
  put32(22, 40), put32(26, 32), put32(30, 64), put16(34, 1), put16(36, 1), put32(38, 0), put32(42, 256);
  put32(46, 0), put32(50, 0), put32(54, 2), put32(58, 2);
  // Palette: black, white.
  put32(62, 0x000000), put32(66, 0xFFFFFF);
  // Colour mask then transparency mask, rows bottom-up, 4 bytes a row.
  for (int y = 0; y < 32; ++y) {
    // Rows are stored bottom-up. The colour mask starts at 70 (22 + 40 + 8) and the transparency
    // mask at 198 (70 + 128).
    const int row = 31 - y;
    for (int x = 0; x < 32; ++x) {
      const QRgb px = img.pixel(x, y);
      const bool transparent = qAlpha(px) == 0;
      const bool white = !transparent && qRed(px) > 127;
      // Bits run from the most significant bit first. Pixel (10, 0) lands in row 31, byte 31 * 4 +
      // 1 = 125, bit 5.
      const int byte = row * 4 + x / 8, bit = 7 - x % 8;
      // A black pixel leaves both bits clear, which means palette entry 0 and opaque. White sets
      // the colour bit, and transparent sets only the mask bit.
      if (white) f[70 + byte] = char(uchar(f[70 + byte]) | (1 << bit));
      if (transparent) f[198 + byte] = char(uchar(f[198 + byte]) | (1 << bit));
    }
  }
  return f;
}

namespace {
QHash<int, QCursor>& CursorTable() {
  // Keyed by cursor number and shared by LoadCursorResource, ScreenCursor and CursorLoaded.
  static QHash<int, QCursor> table;
  return table;
}
}  // namespace

void LoadCursorResource(int number, const QString& name) {
  const tCursorPicture* c = FindCursor(name);
  if (!c) throw std::runtime_error("Cursor resource not found: " + name.toStdString());
  // Loading a number again replaces its cursor. An unknown name throws before the table changes.
  CursorTable().insert(number, QCursor(QPixmap::fromImage(CursorImage(name)), c->HotX, c->HotY));
}

// Numbers never loaded give the standard arrow cursor.
QCursor ScreenCursor(int number) { return CursorTable().value(number, QCursor(Qt::ArrowCursor)); }
bool CursorLoaded(int number) { return CursorTable().contains(number); }

void LoadNoteCursors() {
  static const struct { int Number; const char* Name; } kNumbers[] = {
      {5, "WHOLE"},       {6, "HALF"},        {7, "QUARTER"},     {8, "EIGHTS"},      {9, "SIXTEEN"},
      {12, "RUBBER"},     {13, "SPEAKER"},    {14, "CURSOR_7"},   {15, "Note01sml"},  {16, "Note02sml"},
      {17, "Note04sml"},  {18, "Note08sml"},  {19, "Note16sml"},  {20, "Note32sml"},  {22, "Rest01sml"},
      {23, "Rest02sml"},  {24, "Rest04sml"},  {25, "Rest08sml"},  {26, "Rest16sml"},  {27, "Rest32sml"},
      {28, "Tiesml"}};
  // Names are matched without regard to case, so the capitals here find the lowercase table
  // entries.
  for (const auto& e : kNumbers) LoadCursorResource(e.Number, e.Name);
}

// ---------------------------------------------------------------------------
// Disabled look

namespace {
bool IsTransparentColour(QRgb px, uint32_t bgr) {
  const QColor c = HmColor::ColorFromBgr(bgr);
  // Compares only red, green and blue, ignoring alpha. A colour that ColorFromBgr reports as
  // invalid matches no pixel.
  return c.isValid() && qRed(px) == c.red() && qGreen(px) == c.green() && qBlue(px) == c.blue();
}

QRgba64 Greyed(QRgba64 px) {
  // The pixel is greyed by averaging its channels and then moving halfway to white. Pure red
  // (65535, 0, 0) averages to 21845 and ends at 43690. Alpha is kept.
  uint32_t g = (uint32_t(px.red()) + px.green() + px.blue()) / 3;
  g = g + (65535 - g) / 2;
  return QRgba64::fromRgba64(quint16(g), quint16(g), quint16(g), px.alpha());
}
}  // namespace

void MakeDisabledBitmap(QImage& bitmap, uint32_t transparentColor, bool transparent) {
  if (bitmap.isNull()) return;
  const QImage::Format original = bitmap.format();
  // Works in 16 bits per channel and converts back to the caller's format at the end.
  QImage work = bitmap.convertToFormat(QImage::Format_RGBA64);
  for (int y = 0; y < work.height(); ++y) {
    auto* line = reinterpret_cast<QRgba64*>(work.scanLine(y));
    for (int x = 0; x < work.width(); ++x) {
      // When asked to, pixels of the key colour keep their colour so they stay the background.
      if (transparent && IsTransparentColour(line[x].toArgb32(), transparentColor)) continue;
      line[x] = Greyed(line[x]);
    }
  }
  bitmap = original == QImage::Format_RGBA64 ? work : work.convertToFormat(original);
}

QImage TwoFrameGlyph(const QImage& picture, uint32_t transparentColor) {
  if (picture.isNull()) return {};
  const QImage src = picture.convertToFormat(QImage::Format_RGBA64);
  // The strip is twice as wide: the left half is the picture unchanged, and the right half the
  // same pixels greyed except those of the key colour. GiveGlyph with two frames splits it back
  // into the normal and disabled looks.
  QImage out(src.width() * 2, src.height(), QImage::Format_RGBA64);
  for (int y = 0; y < src.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgba64*>(src.constScanLine(y));
    auto* line = reinterpret_cast<QRgba64*>(out.scanLine(y));
    for (int x = 0; x < src.width(); ++x) {
      line[x] = in[x];
      line[x + src.width()] = IsTransparentColour(in[x].toArgb32(), transparentColor) ? in[x] : Greyed(in[x]);
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32);
}

// ---------------------------------------------------------------------------
// Image lists

int tImageList::Add(const QImage& image) {
  // A null image becomes a transparent blank of the list's size, so indices stay in step with the
  // slots. Other sizes are stretched to fit, ignoring aspect ratio.
  QImage item = image.isNull() ? QImage(width_, height_, QImage::Format_ARGB32) : image;
  if (image.isNull()) item.fill(Qt::transparent);
  if (item.size() != QSize(width_, height_))
    item = item.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  items_.push_back(item.convertToFormat(QImage::Format_ARGB32));
  // Returns the new item's index, which counts up from 0 in call order.
  return int(items_.size()) - 1;
}

QImage tImageList::Item(int index) const {
  // Out-of-range indices give a null image. When BkColor is a valid colour, the item is composited
  // over it; otherwise the stored picture is returned as is.
  if (index < 0 || index >= Count()) return {};
  const QColor bk = HmColor::ColorFromBgr(BkColor);
  if (!bk.isValid()) return items_[size_t(index)];
  QImage out(width_, height_, QImage::Format_ARGB32);
  out.fill(bk);
  QPainter p(&out);
  p.drawImage(0, 0, items_[size_t(index)]);
  return out;
}

namespace {

// Pictures of ActionList1 in ImageList24x24, in index order.
const char* const kToolPictures[] = {
    "Action_LoadExSetup", "Action_SaveExSetup", "Action_Tutor", "Action_Overview",
    "Action_Ex1_ChordID", "Action_Ex2_IntvID", "Action_Ex3_IntvComp", "Action_Ex4_RhythmImit",
    "Action_Ex5_RhythmRead", "Action_Ex6_RhythmCorr", "Action_Ex7_ChordINV", "Action_Ex8_Scales",
    "Action_Ex9_MelodyDict", "Action_Ex10_ChordProg", "Action_Ex11_RhythmNotate", "Action_Ex12_IntvSing",
    "Action_Results", "Action_UsersStatistics", "Action_ExSetup", "Action_TutorEdit",
    "Action_HelpContext", "Action_MetronomeSound", "Action_MetronomeVisible", "Action_Playstyle_Harm",
    "Action_Playstyle_Up", "Action_Playstyle_Down", "Action_AnswerInput_Staff", "Action_AnswerInput_Guitar",
    "Action_AnswerInput_Piano", "Action_AnswerInput_Buttons", "Action_AnswerInput_MidiIn",
    "Action_AnswerInput_Microphone", "Action_Print", "Action_Highscore",
};
const char* const kNotePictures[] = {
    "Action_Note_Rubber", "Action_Note_whole", "Action_Note_half", "Action_Note_quarter",
    "Action_Note_eighth", "Action_Note_Sixteenth", "Action_Note_32th", "Action_Note_RestToggle",
    "Action_Note_DotToggle", "Action_Note_TripletToggle", "Action_Note_Tied", "Action_Note_Doubleflat",
    "Action_Note_Flat", "Action_Note_Natural", "Action_Note_Sharp", "Action_Note_Doublesharp",
    "Action_Note_MouseAccidentals",
};

// Tile colours (blue-green-red) of the exercise families.
uint32_t FamilyColour(int ex) {
  // Exercises of one family share a tile colour, so ToolPicture's tiles group them at a glance.
  switch (ex) {
    case 1: case 7: case 10: return 0x3070D0;   // chords: warm orange
    case 2: case 3: case 12: return 0xC07030;   // intervals: blue
    case 4: case 5: case 6: case 11: return 0x309040;  // rhythm: green
    case 8: return 0x9040A0;                    // scales: purple
    case 9: return 0x2050B0;                    // melody: brown-red
    default: return 0x808080;
  }
}

void Tile(QPainter& p, int size, uint32_t bgr) {
  QColor c = HmColor::ColorFromBgr(bgr);
  QLinearGradient g(0, 0, 0, size);
  // A vertical gradient from a lighter to a darker shade of the family colour, framed by a darker
  // rounded border.
  g.setColorAt(0, c.lighter(135));
  g.setColorAt(1, c.darker(115));
  p.setPen(QPen(c.darker(150), 1));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 4, 4);
}

void WhiteNote(QPainter& p, double x, double y, double s, int flags = 0) {
  p.save();
  p.setPen(Qt::NoPen);
  p.translate(x, y);
  p.rotate(-20);
  p.setBrush(Qt::white);
  // A white head tilted 20 degrees, with its stem on the right and optional short flags 2.5 pixels
  // apart. S scales the head and stem.
  p.drawEllipse(QPointF(0, 0), 2.8 * s, 2 * s);
  p.restore();
  p.fillRect(QRectF(x + 2.3 * s, y - 9 * s, 1.2, 9 * s), Qt::white);
  for (int i = 0; i < flags; ++i) p.fillRect(QRectF(x + 2.3 * s, y - 9 * s + 2.5 * i, 3.5 * s, 1.5), Qt::white);
}

// Drawn on a 24-pixel grid, scaled to size.
QImage ToolPicture(const QString& action, int size = 24) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Every picture is drawn in 24-pixel units, and this scale fits them to Size.
  p.scale(size / 24.0, size / 24.0);
  // Reads the exercise number from the name. "Action_Ex10_ChordProg" gives "10",
  // "Action_Ex1_ChordID" gives "1_" and then 1, and "Action_ExSetup" fails the digit test and
  // gives 0.
  const int ex = action.startsWith("Action_Ex") && action.at(9).isDigit() ? action.mid(9, 2).remove('_').toInt() : 0;
  if (ex > 0) {
    Tile(p, 24, FamilyColour(ex));
    switch (ex) {
      case 1: case 7: WhiteNote(p, 10, 18, 1), WhiteNote(p, 10, 13, 1), WhiteNote(p, 10, 8.5, 1); break;
      case 10: WhiteNote(p, 7, 17, 0.9), WhiteNote(p, 7, 12, 0.9), WhiteNote(p, 15, 15, 0.9), WhiteNote(p, 15, 10, 0.9); break;
      case 2: case 12: WhiteNote(p, 8, 17, 1), WhiteNote(p, 15, 11, 1); break;
      case 3: WhiteNote(p, 6, 17, 0.9), WhiteNote(p, 6, 12, 0.9), WhiteNote(p, 15, 17, 0.9), WhiteNote(p, 15, 10, 0.9); break;
      case 8: for (int i = 0; i < 4; ++i) WhiteNote(p, 5 + 4.5 * i, 19 - 3 * i, 0.7); break;
      case 9: WhiteNote(p, 6, 15, 0.8), WhiteNote(p, 11, 18, 0.8), WhiteNote(p, 16, 12, 0.8); break;
      // Rhythm exercises get two flagged notes. Exercises 6 and 11 give the second note a second
      // flag.
      default: WhiteNote(p, 7, 17, 1, 1), WhiteNote(p, 15, 17, 1, ex == 6 || ex == 11 ? 2 : 1); break;
    }
    // Exercises 6, 11 and 12 also get a white underline across the tile.
    if (ex == 12 || ex == 11 || ex == 6) {
      p.setPen(QPen(Qt::white, 1.2));
      p.drawLine(QPointF(4, 21), QPointF(20, 21));
    }
    return img;
  }
  QPen ink(QColor(40, 40, 40), 1.6);
  p.setPen(ink);
  if (action == "Action_Overview") {
    Tile(p, 24, 0x707070);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) p.drawRect(QRectF(5 + (i % 2) * 8, 5 + (i / 2) * 8, 6, 6));
  } else if (action == "Action_LoadExSetup") {
    p.setBrush(QColor(240, 200, 90));
    p.drawPolygon(QPolygonF({{3, 7}, {9, 7}, {11, 9}, {20, 9}, {20, 20}, {3, 20}}));
  } else if (action == "Action_SaveExSetup") {
    p.setBrush(QColor(70, 110, 190));
    p.drawRoundedRect(QRectF(4, 4, 16, 16), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 5, 10, 6));
  } else if (action == "Action_Print") {
    // A printer: the paper in its tray, the body, a printed sheet coming out.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 3, 10, 6));
    p.setBrush(QColor(120, 120, 120));
    p.drawRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 14, 10, 7));
    p.drawLine(QPointF(9, 17), QPointF(15, 17));
  } else if (action == "Action_Tutor" || action == "Action_TutorEdit") {
    p.setBrush(QColor(200, 60, 60));
    p.drawPolygon(QPolygonF({{12, 3}, {22, 8}, {12, 13}, {2, 8}}));
    p.drawLine(QPointF(6, 10), QPointF(6, 17));
    p.drawArc(QRectF(6, 9, 12, 10), 180 * 16, 180 * 16);
  } else if (action == "Action_Results" || action == "Action_UsersStatistics" || action == "Action_Highscore") {
    p.setPen(Qt::NoPen);
    const QColor c = action == "Action_Highscore" ? QColor(220, 170, 30) : QColor(60, 140, 80);
    // Three rising bars, gold for the high score and green for results and statistics.
    for (int i = 0; i < 3; ++i) p.fillRect(QRectF(4 + 6 * i, 18 - 5 * (i + 1), 4, 5 * (i + 1) + 2), c);
  } else if (action == "Action_ExSetup") {
    p.setBrush(QColor(150, 150, 150));
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 3, 3);
  } else if (action == "Action_HelpContext") {
    p.setBrush(QColor(60, 120, 210));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setPen(QPen(Qt::white, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(8.5, 6, 7, 7), -90 * 16, 270 * 16);
    p.drawLine(QPointF(12, 13), QPointF(12, 15));
    p.drawPoint(QPointF(12, 18));
  } else if (action == "Action_MetronomeSound" || action == "Action_MetronomeVisible") {
    p.setBrush(QColor(170, 110, 60));
    p.drawPolygon(QPolygonF({{9, 3}, {15, 3}, {19, 21}, {5, 21}}));
    p.setPen(QPen(Qt::white, 1.5));
    // The pendulum leans right for sound and left for the visible metronome.
    p.drawLine(QPointF(12, 18), QPointF(action.endsWith("Sound") ? 17 : 8, 6));
  } else if (action.startsWith("Action_Playstyle")) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40));
    const bool harm = action.endsWith("Harm"), up = action.endsWith("Up");
    for (int i = 0; i < 3; ++i) {
      // Harmonic stacks three heads at one x; upward rises left to right; downward falls.
      const double x = harm ? 12 : 6 + 6 * i, y = harm ? 18 - 5 * i : (up ? 18 - 5 * i : 8 + 5 * i);
      p.drawEllipse(QPointF(x, y), 3, 2.2);
    }
  } else if (action == "Action_AnswerInput_Staff") {
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(2, 6 + 3 * i), QPointF(22, 6 + 3 * i));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QPointF(13, 12), 3, 2);
  } else if (action == "Action_AnswerInput_Piano") {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 4, 20, 16));
    for (int i = 1; i < 5; ++i) p.drawLine(QPointF(2 + 4 * i, 4), QPointF(2 + 4 * i, 20));
    p.setPen(Qt::NoPen);
    for (int i : {0, 1, 3}) p.fillRect(QRectF(4.5 + 4 * i, 4, 3, 9), QColor(40, 40, 40));
  } else if (action == "Action_AnswerInput_Guitar") {
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(QRectF(2, 5, 20, 14));
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(2, 7.5 + 3 * i), QPointF(22, 7.5 + 3 * i));
  } else if (action == "Action_AnswerInput_Buttons") {
    p.setBrush(QColor(235, 235, 235));
    for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(3 + (i % 2) * 10, 4 + (i / 2) * 9, 8, 7), 1.5, 1.5);
  } else if (action == "Action_AnswerInput_MidiIn") {
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Five pins spaced 45 degrees apart on a half circle inside the round socket.
    for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(12 + 5.5 * std::cos(3.14159 * (1 + i / 4.0)),
                                                      12 + 5.5 * std::sin(3.14159 * (1 + i / 4.0)) * -1 + 1), 1.2, 1.2);
  } else if (action == "Action_AnswerInput_Microphone") {
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(9, 2, 6, 12), 3, 3);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 6, 12, 12), 180 * 16, 180 * 16);
    p.drawLine(QPointF(12, 18), QPointF(12, 22));
  }
  return img;
}

// Index order follows kNotePictures, so picture i belongs to the action at index i: 0 is the
// rubber and 16 the mouse accidentals. Any other index gives a blank picture.
QImage NotePicture(int index) {
  QImage img(18, 18, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const QColor ink(20, 20, 20);
  auto head = [&](double x, double y, bool filled) {
    p.save();
    p.translate(x, y);
    p.rotate(-20);
    p.setPen(filled ? Qt::NoPen : QPen(ink, 1.3));
    p.setBrush(filled ? QBrush(ink) : Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 3.2, 2.2);
    p.restore();
  };
  auto stem = [&](double x, double y, int flags) {
    p.fillRect(QRectF(x + 2.4, y - 12, 1.2, 12), ink);
    for (int i = 0; i < flags; ++i) p.fillRect(QRectF(x + 2.4, y - 12 + 2.6 * i, 4, 1.3), ink);
  };
  // Straight strokes of one pen width.
  auto strokes = [&](double width, std::initializer_list<QLineF> lines) {
    p.setPen(QPen(ink, width));
    for (const QLineF& line : lines) p.drawLine(line);
  };
  switch (index) {
    case 0:
      p.setBrush(QColor(230, 120, 140));
      p.setPen(QPen(ink, 1));
      p.drawPolygon(QPolygonF({{2, 10}, {9, 3}, {16, 10}, {9, 16}}));
      break;
    case 1: head(8, 10, false); break;
    case 2: head(6, 14, false), stem(6, 14, 0); break;
    case 3: head(6, 14, true), stem(6, 14, 0); break;
    case 4: head(6, 14, true), stem(6, 14, 1); break;
    case 5: head(6, 14, true), stem(6, 14, 2); break;
    case 6: head(6, 14, true), stem(6, 14, 3); break;
    case 7: p.fillRect(QRectF(5, 7, 8, 3), ink), p.fillRect(QRectF(3, 7, 12, 1), ink); break;
    case 8: head(7, 11, true), p.setBrush(ink), p.drawEllipse(QPointF(13, 11), 1.5, 1.5); break;
    case 9: {
      QFont f = p.font();
      f.setPixelSize(11);
      f.setBold(true);
      p.setFont(f);
      p.setPen(ink);
      p.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, "3");
      break;
    }
    case 10:
      p.setPen(QPen(ink, 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawArc(QRectF(2, 4, 14, 10), 200 * 16, 140 * 16);
      break;
    case 11: case 12: {  // double flat, flat
      p.setPen(QPen(ink, 1.3));
      p.setBrush(Qt::NoBrush);
      const int count = index == 11 ? 2 : 1;
      for (int i = 0; i < count; ++i) {
        const double x = count == 2 ? 4 + 6 * i : 7;
        p.drawLine(QPointF(x, 2), QPointF(x, 15));
        p.drawArc(QRectF(x - 1, 9, 6, 6), -90 * 16, 180 * 16);
      }
      break;
    }
    case 13:  // natural
      strokes(1.3, {{6, 2, 6, 13}, {12, 5, 12, 16}, {6, 8, 12, 6.5}, {6, 12, 12, 10.5}});
      break;
    case 14:  // sharp
      strokes(1.3, {{7, 2, 7, 16}, {11, 1, 11, 15}});
      strokes(2, {{4, 7, 14, 5}, {4, 12, 14, 10}});
      break;
    case 15:  // double sharp
      strokes(2.4, {{4, 4, 14, 14}, {14, 4, 4, 14}});
      break;
    case 16:
      p.setBrush(ink);
      p.drawPolygon(QPolygonF({{3, 2}, {3, 14}, {6, 11}, {8, 16}, {10, 15}, {8, 10}, {12, 10}}));
      p.setPen(QPen(ink, 1.1));
      p.drawLine(QPointF(14, 4), QPointF(14, 14));
      break;
    default: break;
  }
  return img;
}

QImage MetronomePicture(int size) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // Drawn on an 18-pixel grid and scaled by Size / 18.
  const double s = size / 18.0;
  p.setPen(QPen(QColor(60, 40, 20), 1));
  p.setBrush(QColor(170, 110, 60));
  p.drawPolygon(QPolygonF({{7 * s, 2 * s}, {11 * s, 2 * s}, {15 * s, 16 * s}, {3 * s, 16 * s}}));
  p.setPen(QPen(Qt::white, 1.3));
  p.drawLine(QPointF(9 * s, 13 * s), QPointF(13 * s, 4 * s));
  return img;
}

QImage PlayPicture(int size, bool speaker) {
  QImage img(size, size, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 110, 40));
  // Coordinates assume a 16-pixel picture, the size FillImageLists asks for.
  if (!speaker) {
    p.drawPolygon(QPolygonF({{4, 3}, {13, 8}, {4, 13}}));
  } else {
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(QPolygonF({{2, 6}, {5, 6}, {9, 2}, {9, 14}, {5, 10}, {2, 10}}));
    p.setPen(QPen(QColor(50, 50, 50), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 4, 6, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(6, 2, 9, 12), -60 * 16, 120 * 16);
  }
  return img;
}

}  // namespace

int ActionImageIndex(const QString& actionName) {
  // Exact, case-sensitive match. Returns -1 for a name not in the list.
  for (int i = 0; i < int(std::size(kToolPictures)); ++i)
    if (actionName == QLatin1String(kToolPictures[i])) return i;
  return -1;
}

int NoteToolImageIndex(const QString& actionName) {
  for (int i = 0; i < int(std::size(kNotePictures)); ++i)
    if (actionName == QLatin1String(kNotePictures[i])) return i;
  return -1;
}

QImage ExercisePicture(int exercise, int size) {
  // The trailing underscore keeps exercise 1 from matching "Action_Ex10_" or "Action_Ex12_". An
  // unknown number gives a null image.
  const QString prefix = QStringLiteral("Action_Ex%1_").arg(exercise);
  for (const char* name : kToolPictures)
    if (QLatin1String(name).startsWith(prefix)) return ToolPicture(QString::fromLatin1(name), size);
  return {};
}

void FillImageLists(tImageList& il24, tImageList& il18, tImageList& il16, tImageList& il18Disabled) {
  // List positions follow the name arrays, so ActionImageIndex and NoteToolImageIndex give the
  // index in il24 and il18.
  for (const char* name : kToolPictures) il24.Add(ToolPicture(name));
  for (int i = 0; i < int(std::size(kNotePictures)); ++i) il18.Add(NotePicture(i));
  // The list of disabled looks: the note tools greyed, then the tempo picture at 35.
  for (int i = 0; i < 36; ++i) {
    // Slots past the note tools stay null and become transparent blanks in Add; slot kImage18Speed
    // gets the metronome. MakeDisabledBitmap skips null images.
    QImage img = i < il18.Count() ? il18.Item(i) : i == kImage18Speed ? MetronomePicture(18) : QImage();
    MakeDisabledBitmap(img, 0xFF00FF);
    il18Disabled.Add(img);
  }
  // Only the play and speaker slots are drawn. Lower slots are blanks, so those two keep their
  // fixed indices.
  for (int i = 0; i <= kImage16Speaker; ++i)
    il16.Add(i == kImage16Play ? PlayPicture(16, false) : i == kImage16Speaker ? PlayPicture(16, true) : QImage());
}

// ---------------------------------------------------------------------------

namespace {

QWidget* TopLevel(const char* name) {
  // Finds a top-level window by object name. Returns null when none is open.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

void GiveGlyph(QWidget* window, const QString& button, const QImage& glyph, int frames) {
  // A missing window or button is skipped without error.
  if (!window) return;
  auto* b = window->findChild<QAbstractButton*>(button);
  if (!b) return;
  QIcon icon;
  if (frames == 2) {
    // Two frames split the strip in half: the left half is the normal icon and the right the
    // disabled one, as TwoFrameGlyph lays them out.
    const int w = glyph.width() / 2;
    icon.addPixmap(QPixmap::fromImage(glyph.copy(0, 0, w, glyph.height())), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(glyph.copy(w, 0, w, glyph.height())), QIcon::Disabled);
  } else {
    icon.addPixmap(QPixmap::fromImage(glyph));
  }
  b->setIcon(icon);
  b->setIconSize(frames == 2 ? QSize(glyph.width() / 2, glyph.height()) : glyph.size());
  // Records the frame count on the button as a property.
  b->setProperty("NumGlyphs", frames);
}

}  // namespace

void BuildImageLists(int flags) {
  tHmtMainCommon* common = HmtMainCommon();
  if (!common) return;
  tImageList& l16 = common->ImageList16x16();
  tImageList& l24 = common->ImageList24x24();
  struct tRestore {
    tImageList &a, &b;
    // Whichever way the function ends, both lists' background goes back to none, so later Item
    // calls return unblended pictures.
    ~tRestore() { a.BkColor = b.BkColor = HmColor::clNone; }
  } restore{l16, l24};
  // While it is set, Item composites each picture over kGlyphBackground. TwoFrameGlyph then treats
  // that colour as the background to leave ungreyed.
  l16.BkColor = l24.BkColor = kGlyphBackground;
  // Flag bits choose the windows: 1 the start dialog, 2 program settings, 4 the chord editors and
  // 8 the custom tuner.
  if (flags & 1) {
    // The start dialog's controls live in its panel, also while the main
    // window shows it; its exercise buttons are found by exercise number.
    QWidget* start = MenuDialog ? MenuDialog->Panel1 : TopLevel("MenuDialog");
    auto exerciseButton = [](int n) {
      // Uses the actual exercise button's object name when the dialog holds it, otherwise the
      // default "ExerciseButton<n>".
      if (MenuDialog && MenuDialog->ExerciseButtons[size_t(n)]) return MenuDialog->ExerciseButtons[size_t(n)]->objectName();
      return QString("ExerciseButton%1").arg(n);
    };
    const QImage play = l16.Item(kImage16Play);
    GiveGlyph(start, "SpeedButton1", play, 1);
    GiveGlyph(start, "SpeedButton2", play, 1);
    // Entry 0 is empty, so exercise n maps to entry n.
    static const char* const kExerciseActions[13] = {
        "", "Action_Ex1_ChordID", "Action_Ex2_IntvID", "Action_Ex3_IntvComp", "Action_Ex4_RhythmImit",
        "Action_Ex5_RhythmRead", "Action_Ex6_RhythmCorr", "Action_Ex7_ChordINV", "Action_Ex8_Scales",
        "Action_Ex9_MelodyDict", "Action_Ex10_ChordProg", "Action_Ex11_RhythmNotate", "Action_Ex12_IntvSing"};
    for (int n = 1; n <= 12; ++n)
      GiveGlyph(start, exerciseButton(n),
                TwoFrameGlyph(l24.Item(ActionImageIndex(kExerciseActions[n])), kGlyphBackground), 2);
  }
  const QImage speaker = l16.Item(kImage16Speaker);
  if (flags & 2)
    for (int i = 1; i <= 9; ++i) GiveGlyph(TopLevel("ProgramSettings"), QString("SpeedButton%1").arg(i), speaker, 1);
  if (flags & 4) {
    GiveGlyph(TopLevel("ChordEdit"), "SpeedButton1", speaker, 1);
    GiveGlyph(TopLevel("AkkProgEdit"), "SpeedButton1", speaker, 1);
  }
  if (flags & 8) GiveGlyph(TopLevel("GuitarCustomTuner"), "SpeedButton1", speaker, 1);
}

// ---------------------------------------------------------------------------

void AdjustButtons(QWidget* form) {
  if (!form) return;
  for (QPushButton* b : form->findChildren<QPushButton*>()) {
    // Buttons with a nonzero "Tag" property keep their place. A missing property reads as 0, so
    // those buttons are adjusted.
    if (b->property("Tag").toInt() != 0) continue;
    // Moves the button down 2 pixels and gives it a height of 21, keeping its x and width.
    b->setGeometry(b->x(), b->y() + 2, b->width(), 21);
  }
}

void AdjustButtonsOfAllForms() {
  // Applies to every top-level window and all of its push buttons.
  for (QWidget* w : QApplication::topLevelWidgets()) AdjustButtons(w);
}
