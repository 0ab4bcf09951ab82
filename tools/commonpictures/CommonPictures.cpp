// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the common module's own pictures as PNG files at the pixel sizes the
// screens place them by: the eleven faces of the exercise-control buttons
// (strips of four 150 x 40 cells: up, down, over, disabled), the screen
// background tile, the hint lamp, the tutor faces, the tempo note, the
// high-score cup, the two pitch meters, the progress-bar pieces and the
// start dialog's panes and shadows.
//
//   commonpictures <output folder>
//
// Everything is drawn here from shapes, gradients and the system's sans face
// (no outside sources). Run it again after a change and commit the PNG
// files; the build does not run it.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The output folder. main sets it before the first Save.
QString g_out;

// Draws into a premultiplied ARGB image that starts transparent, or screen-coloured when opaque,
// with antialiasing on. The inner block ends the painter before the image is saved. A write
// failure is only reported on stderr, and main still returns 0.
void Save(const QString& name, int w, int h, const std::function<void(QPainter&)>& draw, bool opaque = false) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // The opaque fill uses kScreen's values, written out here because kScreen is declared below this
  // function.
  img.fill(opaque ? QColor(0xdd, 0xe5, 0xec) : QColor(Qt::transparent));
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  const QString path = g_out + "/" + name + ".png";
  if (!img.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// The screen background's base colour; the control faces stand on it.
const QColor kScreen(0xdd, 0xe5, 0xec);

// ------------------------------------------------------------ screen tile

void ScreenTile(QPainter& p) {
  // Antialiasing is off so that each drawPoint sets exactly one pixel.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(0, 0, 64, 64, kScreen);
  // A faint woven texture that tiles without seams (period 8).
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // A pixel gets a light dot where (3x + 5y) % 8 == 0 and otherwise a dark dot where (x + 2y)
      // % 16 == 0. Point (0, 0) is light, and (2, 7) gives 41 % 8 = 1 but 16 % 16 = 0, so it is
      // dark. Both patterns repeat within 16 pixels, which divides 64, so tiles meet without
      // seams.
      const int v = ((x * 3 + y * 5) % 8 == 0) ? 10 : ((x + 2 * y) % 16 == 0 ? -6 : 0);
      if (v > 0) p.setPen(QColor(255, 255, 255, 70));
      else if (v < 0) p.setPen(QColor(0x60, 0x70, 0x80, 30));
      else continue;
      p.drawPoint(x, y);
    }
}

// ------------------------------------------------------- control faces

enum tCell { cUp, cDown, cOver, cDisabled };

// One symbol in the round badge at the left of a face, drawn in a 22-pixel box.
using Symbol = std::function<void(QPainter&, QColor)>;

// A right-pointing triangle with its tip 0.9 s to the right and a height of s, drawn from (x, y).
void Triangle(QPainter& p, QColor c, double x, double y, double s) {
  QPainterPath t;
  t.moveTo(x, y);
  t.lineTo(x + s * 0.9, y + s / 2);
  t.lineTo(x, y + s);
  t.closeSubpath();
  p.fillPath(t, c);
}

// Bold DejaVu Sans at px pixels, centred in the box.
void Letter(QPainter& p, QColor c, const QString& text, QRectF box, int px) {
  QFont f("DejaVu Sans");
  f.setPixelSize(px);
  f.setBold(true);
  p.setFont(f);
  p.setPen(c);
  p.drawText(box, Qt::AlignCenter, text);
}

// Four 150-pixel cells in tCell order make a 600 x 40 strip. Each cell's save, translate and
// restore keeps the next cell at its own origin. The down cell drops its body one pixel and has no
// shadow, the over cell gets a blue outline, and the disabled cell greys both badge and symbol.
void Face(const QString& name, const Symbol& symbol, QColor badge) {
  Save(name, 600, 40, [&](QPainter& p) {
    for (int cell = 0; cell < 4; ++cell) {
      p.save();
      p.translate(cell * 150, 0);
      p.fillRect(0, 0, 150, 40, kScreen);
      const bool down = cell == cDown, over = cell == cOver, off = cell == cDisabled;
      // Starting the body at x 1.5 and y 2.5 puts its one-pixel outline on pixel centres, so the
      // 146 x 34 rounded body keeps sharp edges.
      const QRectF body(1.5, down ? 3.5 : 2.5, 146, 34);
      // Shadow below the body.
      if (!down) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x50, 0x60, 60));
        p.drawRoundedRect(body.translated(0, 1.5), 10, 10);
      }
      QLinearGradient g(body.topLeft(), body.bottomLeft());
      QColor top(0xfb, 0xfc, 0xfd), bottom(0xc9, 0xd4, 0xde);
      if (over) { top = QColor(0xff, 0xff, 0xff); bottom = QColor(0xd8, 0xe6, 0xf2); }
      if (down) { top = QColor(0xb9, 0xc6, 0xd2); bottom = QColor(0xe4, 0xea, 0xf0); }
      if (off) { top = QColor(0xee, 0xef, 0xf0); bottom = QColor(0xdc, 0xde, 0xe0); }
      g.setColorAt(0, top);
      g.setColorAt(1, bottom);
      p.setBrush(g);
      p.setPen(QPen(off ? QColor(0xb0, 0xb4, 0xb8) : over ? QColor(0x3c, 0x78, 0xb4) : QColor(0x70, 0x80, 0x90), 1));
      p.drawRoundedRect(body, 10, 10);
      // Gloss on the upper half.
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, down ? 20 : 90));
      p.drawRoundedRect(QRectF(body.left() + 3, body.top() + 2, body.width() - 6, 13), 7, 7);
      // The badge.
      const QPointF c(18.5, body.center().y());
      QRadialGradient rg(c + QPointF(-3, -4), 16);
      const QColor b = off ? QColor(0xa8, 0xac, 0xb0) : badge;
      rg.setColorAt(0, b.lighter(150));
      // darker(100) returns the colour unchanged, so the hovered badge keeps its full colour at
      // the rim.
      rg.setColorAt(1, b.darker(over ? 100 : 115));
      p.setBrush(rg);
      p.setPen(QPen(b.darker(150), 1));
      p.drawEllipse(c, 12.5, 12.5);
      p.save();
      // The symbol's 22-pixel box starts 11 pixels up and left of the badge centre, so the box is
      // centred on the badge.
      p.translate(c.x() - 11, c.y() - 11);
      symbol(p, off ? QColor(0xee, 0xee, 0xee) : Qt::white);
      p.restore();
      p.restore();
    }
  });
}

void ControlFaces() {
  const QColor green(0x2e, 0x9e, 0x48), red(0xc8, 0x34, 0x2c), blue(0x2f, 0x6f, 0xc0), orange(0xe0, 0x8a, 0x1c),
      violet(0x7a, 0x4c, 0xb0), teal(0x1d, 0x8e, 0x8e);
  Face("Image_NewQuestion", [](QPainter& p, QColor c) { Letter(p, c, "?", QRectF(0, 0, 22, 22), 17); }, green);
  // A 10 x 10 square from 6 to 16, centred in the 22-pixel box.
  Face("Image_Stop", [](QPainter& p, QColor c) { p.fillRect(QRectF(6, 6, 10, 10), c); }, red);
  Face("Image_Evaluate", [](QPainter& p, QColor c) {
    QPen pen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(5, 11.5);
    tick.lineTo(9.5, 16);
    tick.lineTo(17, 6);
    p.drawPath(tick);
  }, blue);
  Face("Image_PlayQuestion", [](QPainter& p, QColor c) { Triangle(p, c, 8, 5, 12); }, green);
  Face("Image_PlayYourAnswer", [](QPainter& p, QColor c) {
    Triangle(p, c, 9, 5, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(5, 8), 2.2, 2.2);  // a small head and shoulders: "you"
    p.drawRoundedRect(QRectF(2.2, 11, 5.6, 6), 2, 2);
  }, orange);
  Face("Image_PlayA", [](QPainter& p, QColor c) {
    Triangle(p, c, 13, 6, 10);
    Letter(p, c, "A", QRectF(1, 2, 12, 18), 12);
  }, blue);
  Face("Image_PlayB", [](QPainter& p, QColor c) {
    Triangle(p, c, 13, 6, 10);
    Letter(p, c, "B", QRectF(1, 2, 12, 18), 12);
  }, teal);
  Face("Image_BeginClap", [](QPainter& p, QColor c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);  // two palms meeting
    p.drawRoundedRect(QRectF(5, 6, 5, 11), 2.5, 2.5);
    p.drawRoundedRect(QRectF(12, 6, 5, 11), 2.5, 2.5);
    p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 2), QPointF(11, 4.5));
    p.drawLine(QPointF(6, 3), QPointF(7.5, 4.8));
    p.drawLine(QPointF(16, 3), QPointF(14.5, 4.8));
  }, orange);
  Face("Image_RepeatClap", [](QPainter& p, QColor c) {
    p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree. The arc runs 280 degrees from 40 degrees and leaves
    // a gap at the upper right, where the arrow head sits.
    p.drawArc(QRectF(4, 4, 14, 14), 40 * 16, 280 * 16);
    QPainterPath head;
    head.moveTo(17.5, 2.5);
    head.lineTo(18.5, 9);
    head.lineTo(12.5, 7.5);
    head.closeSubpath();
    p.fillPath(head, c);
  }, violet);
  Face("Image_PlayOriginal", [](QPainter& p, QColor c) {
    Triangle(p, c, 10, 5, 12);
    p.setPen(QPen(c, 1.6));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(3, 7 + 4 * i), QPointF(8, 7 + 4 * i));
  }, teal);
  Face("Image_PlayChanged", [](QPainter& p, QColor c) {
    Triangle(p, c, 10, 5, 12);
    p.setPen(QPen(c, 1.6));
    p.drawLine(QPointF(3, 7), QPointF(8, 7));
    p.drawLine(QPointF(3, 15), QPointF(8, 15));
    p.drawLine(QPointF(3, 11), QPointF(5, 9));  // a kink in the middle line: changed
    p.drawLine(QPointF(5, 9), QPointF(8, 13));
  }, violet);
}

// ------------------------------------------------------------ faces, icons

void Head(QPainter& p, QRectF r, bool smile) {
  // Every length scales with r, and pen widths never fall below one pixel, so the same drawing
  // serves the 27-pixel and the 55-pixel faces.
  const QPointF c = r.center();
  QRadialGradient g(c + QPointF(-r.width() / 6, -r.height() / 6), r.width() * 0.7);
  g.setColorAt(0, QColor(0xff, 0xe0, 0xb8));
  g.setColorAt(1, QColor(0xe0, 0xa8, 0x74));
  p.setPen(QPen(QColor(0x8a, 0x5a, 0x34), std::max(1.0, r.width() / 30)));
  p.setBrush(g);
  p.drawEllipse(r.adjusted(1, r.height() * 0.08, -1, -1));
  // Hair and a mortarboard: the tutor.
  const double w = r.width();
  QPainterPath cap;
  cap.moveTo(r.left() + w * 0.08, r.top() + r.height() * 0.22);
  cap.lineTo(c.x(), r.top());
  cap.lineTo(r.right() - w * 0.08, r.top() + r.height() * 0.22);
  cap.lineTo(c.x(), r.top() + r.height() * 0.36);
  cap.closeSubpath();
  p.setPen(Qt::NoPen);
  p.fillPath(cap, QColor(0x26, 0x2c, 0x40));
  p.setPen(QPen(QColor(0xd8, 0xa8, 0x20), std::max(1.0, w / 40)));
  p.drawLine(QPointF(r.right() - w * 0.12, r.top() + r.height() * 0.22),
             QPointF(r.right() - w * 0.12, r.top() + r.height() * 0.5));
  // Eyes and mouth.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x30, 0x24, 0x1c));
  const double ey = r.top() + r.height() * 0.56, er = std::max(1.0, w / 18);
  p.drawEllipse(QPointF(c.x() - w * 0.17, ey), er, er);
  p.drawEllipse(QPointF(c.x() + w * 0.17, ey), er, er);
  p.setPen(QPen(QColor(0x7a, 0x30, 0x24), std::max(1.0, w / 22), Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // The arc from 200 to 340 degrees is the lower part of the ellipse, which makes a smile. A smile
  // uses a box 0.22 of the height tall instead of 0.1, so it curves more.
  const QRectF mouth(c.x() - w * 0.2, r.top() + r.height() * 0.62, w * 0.4, r.height() * (smile ? 0.22 : 0.1));
  p.drawArc(mouth, 200 * 16, 140 * 16);
}

void Faces() {
  // Each file name carries the pixel size it is placed at. The smiling face uses a slightly
  // smaller box.
  Save("Tutorface27x29", 27, 29, [](QPainter& p) { Head(p, QRectF(0, 0, 27, 29), false); });
  Save("Tutorface55x52", 55, 52, [](QPainter& p) { Head(p, QRectF(1, 0, 53, 52), false); });
  Save("Tutorface_smile53x50", 53, 50, [](QPainter& p) { Head(p, QRectF(0, 0, 53, 50), true); });
  // A glowing glass ball, then the neck, three screw bands, a contact and a white glint arc on the
  // glass.
  Save("HintLamp2", 29, 45, [](QPainter& p) {  // a lit bulb
    QRadialGradient glow(QPointF(14.5, 15), 15);
    glow.setColorAt(0, QColor(0xff, 0xf6, 0xa0));
    glow.setColorAt(0.7, QColor(0xf6, 0xc8, 0x30));
    glow.setColorAt(1, QColor(0xd8, 0x98, 0x10));
    p.setPen(QPen(QColor(0xa0, 0x70, 0x10), 1));
    p.setBrush(glow);
    QPainterPath bulb;
    bulb.addEllipse(QRectF(2, 2, 25, 25));
    p.drawPath(bulb);
    p.setBrush(QColor(0xe6, 0xb4, 0x28));
    p.drawRect(QRectF(9.5, 25, 10, 5));
    p.setBrush(QColor(0x9a, 0xa2, 0xaa));
    p.setPen(QPen(QColor(0x60, 0x68, 0x70), 1));
    for (int i = 0; i < 3; ++i) p.drawRoundedRect(QRectF(9, 30 + 4 * i, 11, 4), 1.5, 1.5);
    p.setBrush(QColor(0x50, 0x58, 0x60));
    p.drawEllipse(QRectF(11.5, 41, 6, 3.5));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6, 6, 12, 12), 100 * 16, 80 * 16);
  });
  Save("TempoNote28x13", 28, 13, [](QPainter& p) {  // a quarter note lying in a 28 x 13 box
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.save();
    // The note head is an ellipse rotated 20 degrees about (9, 9.5). The stem rises at its right
    // edge, x 12.6, to the top of the box.
    p.translate(9, 9.5);
    p.rotate(-20);
    p.drawEllipse(QRectF(-4.2, -2.8, 8.4, 5.6));
    p.restore();
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(12.6, 8.5), QPointF(12.6, 0.5));
  });
  Save("Highscore59x56", 59, 56, [](QPainter& p) {  // a cup
    QLinearGradient gold(0, 0, 59, 0);
    gold.setColorAt(0, QColor(0xb8, 0x84, 0x10));
    gold.setColorAt(0.4, QColor(0xff, 0xe0, 0x60));
    gold.setColorAt(1, QColor(0xa8, 0x74, 0x08));
    p.setPen(QPen(QColor(0x80, 0x58, 0x08), 1.2));
    p.setBrush(Qt::NoBrush);
    // The two handles are half arcs on either side. The bowl's two cubic curves meet at (29.5,
    // 34), where the stem starts.
    p.drawArc(QRectF(3, 8, 16, 18), 90 * 16, 180 * 16);
    p.drawArc(QRectF(40, 8, 16, 18), -90 * 16, 180 * 16);
    QPainterPath bowl;
    bowl.moveTo(12, 4);
    bowl.lineTo(47, 4);
    bowl.cubicTo(47, 26, 38, 33, 29.5, 34);
    bowl.cubicTo(21, 33, 12, 26, 12, 4);
    p.setBrush(gold);
    p.drawPath(bowl);
    p.drawRect(QRectF(26.5, 34, 6, 9));
    p.drawRoundedRect(QRectF(17, 43, 25, 9), 2, 2);
    QFont f("DejaVu Sans");
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x80, 0x50, 0x00));
    p.drawText(QRectF(12, 6, 35, 20), Qt::AlignCenter, "1");
  });
}

// -------------------------------------------------------------- meters

void MeterDial(QPainter& p, QRectF face, QPointF hub, double radius, int ticks) {
  // The scale runs from 140 degrees at the left to 40 degrees at the right. Tick i sits at 140 -
  // 100 i / ticks degrees, so with ticks = 10, tick 5 is at 90 degrees, straight up. Long ticks
  // (0.82 of the radius) fall where i % (ticks / 2) == 0, at both ends and the centre, so ticks
  // must be even and at least 2. Y is subtracted because image y grows downwards.
  QLinearGradient g(face.topLeft(), face.bottomLeft());
  g.setColorAt(0, QColor(0xfb, 0xfa, 0xf2));
  g.setColorAt(1, QColor(0xe4, 0xe0, 0xcc));
  p.setBrush(g);
  p.drawRoundedRect(face, 5, 5);
  // Scale: -50..+50 cents over 100 degrees, green in the middle.
  p.setPen(QPen(QColor(0x3a, 0xa0, 0x4a), std::max(2.0, radius / 14)));
  p.setBrush(Qt::NoBrush);
  const QRectF arc(hub.x() - radius, hub.y() - radius, 2 * radius, 2 * radius);
  p.drawArc(arc, 85 * 16, 10 * 16);
  p.setPen(QPen(QColor(0xc8, 0x3c, 0x30), std::max(2.0, radius / 14)));
  p.drawArc(arc, 40 * 16, 10 * 16);
  p.drawArc(arc, 130 * 16, 10 * 16);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
  for (int i = 0; i <= ticks; ++i) {
    const double a = (140 - 100.0 * i / ticks) * M_PI / 180;
    const double r0 = radius * (i % (ticks / 2) == 0 ? 0.82 : 0.9);
    p.drawLine(QPointF(hub.x() + r0 * std::cos(a), hub.y() - r0 * std::sin(a)),
               QPointF(hub.x() + radius * std::cos(a), hub.y() - radius * std::sin(a)));
  }
}

void Meters() {
  Save("PitchMeter72x50", 72, 50, [](QPainter& p) {
    p.setPen(QPen(QColor(0x60, 0x68, 0x70), 1));
    // The small meter keeps the grey outline pen set just before, so its face has a border.
    MeterDial(p, QRectF(0.5, 0.5, 71, 49), QPointF(36, 46), 34, 10);
  });
  Save("PitchMeter194x287", 194, 287, [](QPainter& p) {
    // The large tuner without a border line: a dial on top, room for the
    // note name and the string buttons below.
    p.setPen(Qt::NoPen);
    // With the pen removed, the large face has no border. The hub at (97, 150) with radius 88
    // leaves room below for the 100 x 54 panel at y 172..226, and the hub dot is drawn last so it
    // sits on top.
    MeterDial(p, QRectF(0, 0, 194, 287), QPointF(97, 150), 88, 20);
    p.setPen(QPen(QColor(0x9a, 0x94, 0x80), 1));
    p.setBrush(QColor(0xf4, 0xf2, 0xe8));
    p.drawRoundedRect(QRectF(47, 172, 100, 54), 6, 6);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(97, 150), 5, 5);
  });
}

// --------------------------------------------------------- progress bar

void ProgressBar() {
  // Each piece is 8 x 15: a gradient from top through bottom colour back to a darker top colour,
  // with one grey pixel row at the top and at the bottom. Antialiasing is off so those rows stay
  // one pixel high.
  auto piece = [](QColor top, QColor bottom) {
    return [=](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      QLinearGradient g(0, 0, 0, 15);
      g.setColorAt(0, top);
      g.setColorAt(0.5, bottom);
      g.setColorAt(1, top.darker(115));
      p.fillRect(0, 0, 8, 15, g);
      p.fillRect(0, 0, 8, 1, QColor(0x70, 0x78, 0x80));
      p.fillRect(0, 14, 8, 1, QColor(0x70, 0x78, 0x80));
    };
  };
  Save("Progressbar_green", 8, 15, piece(QColor(0x9c, 0xe0, 0x8c), QColor(0x3c, 0xa8, 0x3c)));
  Save("Progressbar_orange", 8, 15, piece(QColor(0xff, 0xcc, 0x80), QColor(0xe8, 0x84, 0x18)));
  Save("Progressbar_white", 8, 15, piece(QColor(0xff, 0xff, 0xff), QColor(0xe8, 0xec, 0xf0)));
  // The end caps are 2 pixels of border grey with a lighter inner column: x 1 for the left cap and
  // x 0 for the right, so the light side always faces the bar.
  auto end = [](bool left) {
    return [=](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      p.fillRect(0, 0, 2, 15, QColor(0x70, 0x78, 0x80));
      p.fillRect(left ? 1 : 0, 1, 1, 13, QColor(0xa8, 0xb0, 0xb8));
    };
  };
  Save("Progressbar_Left", 2, 15, end(true));
  Save("Progressbar_Right", 2, 15, end(false));
}

// ---------------------------------------------------------- start dialog

void StartDialog() {
  // With antialiasing off and a one-pixel pen, drawRect(0, 0, 673, 475) outlines the outermost
  // pixels of the 674 x 476 image. The fill goes over the premultiplied base filled by Save.
  Save("WelcomeWindow_EmptyInfoPanenoalpha", 674, 476, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(0, 0, 0, 476);
    g.setColorAt(0, QColor(0xf6, 0xf8, 0xfa));
    g.setColorAt(1, QColor(0xe2, 0xe8, 0xee));
    p.fillRect(0, 0, 674, 476, g);
    p.setPen(QColor(0x8c, 0x98, 0xa4));
    p.drawRect(0, 0, 673, 475);
    // Two header bands for the headings, a divider between the two columns.
    p.fillRect(1, 1, 672, 48, QColor(0xd4, 0xde, 0xe8));
    p.setPen(QColor(0xb4, 0xc0, 0xcc));
    p.drawLine(1, 49, 672, 49);
    p.drawLine(385, 56, 385, 232);
    // The well the info board sits in.
    p.setPen(QColor(0xa8, 0xb4, 0xc0));
    p.setBrush(QColor(0xfa, 0xfb, 0xfc));
    // The outline covers pixels 33..640 and 249..430, which leaves an inside of 606 x 180: exactly
    // the size of WelcomeWindow_InfoPaneBackground.
    p.drawRect(33, 249, 607, 181);
  }, true);
  Save("WelcomeWindow_InfoPaneBackground", 606, 180, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(0, 0, 0, 180);
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0xf0, 0xf4, 0xf8));
    p.fillRect(0, 0, 606, 180, g);
  }, true);
  // A piece of the heading band: drawn behind a long heading, it lets the
  // band carry the text however wide it grows.
  Save("WelcomeWindow_TextFrame", 85, 26, [](QPainter& p) { p.fillRect(0, 0, 85, 26, QColor(0xd4, 0xde, 0xe8)); });
  // The right shadow starts 8 pixels down and the bottom one starts 8 pixels in. Each fades from
  // alpha 70 to clear, so the shadows look offset by 8 pixels. 682 = 674 + 8, so the bottom shadow
  // reaches under the right one.
  Save("WelcomeWindow_RigthShaddow", 8, 476, [](QPainter& p) {
    QLinearGradient g(0, 0, 8, 0);
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(0, 8, 8, 468, g);
  });
  Save("WelcomeWindow_BottomShaddow", 682, 8, [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 8);
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(8, 0, 674, 8, g);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Drawing text with QFont needs a QGuiApplication, so it is created before anything is drawn.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: commonpictures <output folder>\n");
    // A missing output folder exits with status 2.
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  // The folder is created, including any missing parents, before the first file is written. Image5
  // is the screen tile.
  QDir().mkpath(g_out);
  Save("Image5", 64, 64, ScreenTile);
  ControlFaces();
  Faces();
  Meters();
  ProgressBar();
  StartDialog();
  return 0;
}
