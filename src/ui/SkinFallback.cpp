// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SkinFallback.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "theory/PictureRegistry.h"

namespace {

// expandedTo makes an empty or zero size still give a 1 x 1 image. The fill is needed because a
// new QImage's pixels are not initialised.
QImage Blank(QSize size) {
  QImage img(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

void Face(QPainter& p, QRectF r, bool smile) {
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(r.center() - QPointF(r.width() / 6, r.height() / 6), r.width() / 1.4);
  g.setColorAt(0, QColor(255, 236, 190));
  g.setColorAt(1, QColor(230, 176, 110));
  p.setBrush(g);
  p.setPen(QPen(QColor(120, 80, 40), 1));
  p.drawEllipse(r.adjusted(1, 1, -1, -1));
  // Eyes sit 32% in from each side and 38% down, with a radius of at least 1.5 pixels. For a
  // 55-pixel-wide face, ex = 17.6 and er = max(1.5, 3.93) = 3.93.
  const qreal ex = r.width() * 0.32, ey = r.height() * 0.38, er = std::max<qreal>(1.5, r.width() / 14);
  p.setBrush(QColor(60, 40, 20));
  p.drawEllipse(QPointF(r.left() + ex, r.top() + ey), er, er);
  p.drawEllipse(QPointF(r.right() - ex, r.top() + ey), er, er);
  p.setBrush(Qt::NoBrush);
  QRectF mouth(r.left() + r.width() * 0.28, r.top() + r.height() * 0.42, r.width() * 0.44,
               r.height() * (smile ? 0.36 : 0.22));
  // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
  // 200° and spanning 140° draws the lower part of the mouth ellipse, and the taller ellipse used
  // for smile gives a deeper curve.
  p.drawArc(mouth, 200 * 16, 140 * 16);
}

// The branch is chosen by the component name used in the registry. Several branches draw at fixed
// pixel positions rather than scaling with Size, so they match only the sizes they were drawn for.
QImage StandIn(const QString& name, QSize size) {
  QImage img = Blank(size);
  QPainter p(&img);
  const QRectF r(0, 0, img.width(), img.height());
  if (name == "WelcomeWindow_EmptyInfoPanenoalpha") {
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(r, QColor(0xF4, 0xF6, 0xF9));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 160, 175), 1));
    // Offsetting by half a pixel puts 1-pixel strokes on pixel centres, so antialiased lines stay
    // sharp.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    // Heading frames and the info board's frame.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(180, 188, 200), 1));
    p.drawRoundedRect(QRectF(37.5, 22.5, 140, 30), 6, 6);
    p.drawRoundedRect(QRectF(399.5, 22.5, 140, 30), 6, 6);
    p.drawRoundedRect(QRectF(29.5, 245.5, 350, 160), 6, 6);
  } else if (name == "WelcomeWindow_RigthShaddow" || name == "WelcomeWindow_BottomShaddow") {
    const bool right = name == "WelcomeWindow_RigthShaddow";
    // The right shadow fades horizontally and the bottom shadow fades vertically. Each starts dark
    // at the edge at the origin and ends fully transparent.
    QLinearGradient g(0, 0, right ? r.width() : 0, right ? 0 : r.height());
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(r, g);
  } else if (name == "WelcomeWindow_InfoPaneBackground") {
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(234, 242, 250));
    p.fillRect(r, g);
  } else if (name == "WelcomeWindow_TextFrame") {
    // The right end of a heading frame: it continues a frame to its left.
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(180, 188, 200), 1));
    // The rectangle starts at x = -20, so its left edge and left rounded corners fall outside the
    // image and only the right end is drawn.
    p.drawRoundedRect(QRectF(-20, 0.5, r.width() + 19.5, r.height() - 1), 6, 6);
  } else if (name.startsWith("Tutorface")) {
    // This matches every Tutorface component; "Tutorface_smile53x50" contains "smile" and so gets
    // the deeper mouth.
    Face(p, r, name.contains("smile"));
  } else if (name == "PitchMeter72x50") {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(248, 246, 236));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    // This draws nine ticks, one every 25 percent from -100 to 100. The angle is d x 0.0157
    // radians, so ±100 lands at about ±90° from upright. Ticks run inward from radius 46 around
    // the centre (36, 50) that the needle also uses, with the middle tick 10 pixels long and the
    // others 6.
    for (int d = -100; d <= 100; d += 25) {
      const double a = d * 157 / 10000.0;
      const double len = d == 0 ? 10 : 6;
      p.drawLine(QPointF(36 + std::sin(a) * 46, 50 - std::cos(a) * 46),
                 QPointF(36 + std::sin(a) * (46 - len), 50 - std::cos(a) * (46 - len)));
    }
    p.setPen(QPen(QColor(70, 160, 80), 3));
    // The band spans 80° to 100° in Qt's sixteenth-degree units, a 20-degree green arc of radius
    // 40 centred straight above the pivot.
    p.drawArc(QRectF(36 - 40, 50 - 40, 80, 80), 80 * 16, 20 * 16);
  } else if (name.startsWith("Progressbar_")) {
    // The colour follows the name's suffix; Left, Right and any other suffix get grey.
    QColor c = name.endsWith("green")    ? QColor(90, 190, 100)
               : name.endsWith("orange") ? QColor(240, 150, 50)
               : name.endsWith("white")  ? QColor(250, 250, 250)
                                         : QColor(120, 120, 120);
    QLinearGradient g(0, 0, 0, r.height());
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c.darker(110));
    p.fillRect(r, g);
    // The Left and Right end pieces get no top and bottom lines; only the middle fills do.
    if (!name.endsWith("Left") && !name.endsWith("Right")) {
      p.setPen(QColor(120, 120, 120));
      p.drawLine(QPointF(0, 0), QPointF(r.width(), 0));
      p.drawLine(QPointF(0, r.height() - 1), QPointF(r.width(), r.height() - 1));
    }
  } else if (name == "HintLamp2") {
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(14, 15), 14);
    g.setColorAt(0, QColor(255, 250, 190));
    g.setColorAt(1, QColor(245, 200, 40));
    p.setBrush(g);
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.drawEllipse(QRectF(2, 1, 25, 27));
    p.setBrush(QColor(160, 160, 160));
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.drawRect(QRectF(9, 28, 11, 12));
    p.drawLine(QPointF(9, 32), QPointF(20, 32));
    p.drawLine(QPointF(9, 36), QPointF(20, 36));
  } else if (name == "Splashscreen background sml") {
    QLinearGradient g(0, 0, r.width(), r.height());
    g.setColorAt(0, QColor(28, 52, 92));
    g.setColorAt(1, QColor(64, 118, 170));
    p.fillRect(r, g);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // Five faint lines, 8 pixels apart from y = 96, run from x = 150 to 12 pixels short of the
    // right edge.
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(150, 96 + i * 8), QPointF(r.width() - 12, 96 + i * 8));
  } else if (name.startsWith("Edition")) {
    // One line: the program's name and the edition beside it.
    p.setRenderHint(QPainter::Antialiasing);
    QFont f("Sans");
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Harmonaut"));
    // The width is measured with the trailing space, so the smaller second text starts one space
    // after the name. That text is bottom-aligned 3 pixels above the image's bottom.
    const int w = QFontMetrics(f).horizontalAdvance(QStringLiteral("Harmonaut "));
    f.setPixelSize(11);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(200, 220, 255));
    p.drawText(r.adjusted(w, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Studio edition"));
  } else if (name == "AMCbRbRadioGlyphs") {
    // Seven cells of 16 x 26 (the circle level with the caption):
    // checked, unchecked, checked hovered, unchecked hovered, two spare,
    // disabled.
    p.setRenderHint(QPainter::Antialiasing);
    // Cell n starts at x = 16n with a 12-pixel circle at y = 10. Cells 4 and 5 come out unchecked
    // and not hovered; only cell 6 is greyed. The image must be at least 112 pixels wide to hold
    // all seven cells.
    for (int cell = 0; cell < 7; ++cell) {
      const bool checked = cell == 0 || cell == 2;
      const bool hover = cell == 2 || cell == 3;
      const bool off = cell == 6;
      const QRectF c(cell * 16 + 2, 10, 12, 12);
      p.setPen(QPen(off ? QColor(170, 170, 170) : hover ? QColor(40, 100, 200) : QColor(90, 100, 115), 1.2));
      p.setBrush(off ? QColor(235, 235, 235) : Qt::white);
      p.drawEllipse(c);
      if (checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(hover ? QColor(40, 100, 200) : QColor(40, 70, 130));
        p.drawEllipse(c.adjusted(3, 3, -3, -3));
      }
    }
  } else {
    p.setPen(QColor(150, 150, 150));
    p.setBrush(QColor(230, 230, 230));
    // Shrinking the rectangle by one pixel keeps the 1-pixel border inside the image.
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
  // The painter is ended before the image is returned, so all drawing is finished first.
  p.end();
  return img;
}

}  // namespace

namespace SkinFallback {

// The registry is tried only for registered names, and Size is ignored on that path. A
// std::exception thrown by Pictures::Get sends the call on to StandIn instead of out to the
// caller.
QImage Get(const QString& name, QSize size) {
  if (Pictures::Exists(name)) {
    try {
      return Pictures::Get(name);
    } catch (const std::exception&) {
      // A damaged skin picture falls through to the drawn stand-in below.
    }
  }
  return StandIn(name, size);
}

// This follows the same order as Get: the registry list item first, then a drawn numbered tile
// when the name is absent or Pictures::ListItem throws.
QImage ListItem(const QString& name, int index, QSize itemSize) {
  if (Pictures::Exists(name)) {
    try {
      return Pictures::ListItem(name, index, itemSize);
    } catch (const std::exception&) {
      // A damaged skin picture list falls through to the drawn stand-in below.
    }
  }
  QImage img = Blank(itemSize);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, itemSize.width() - 2, itemSize.height() - 2);
  // Hues step by 37 degrees per index, wrapping at 360, so neighbouring items differ in colour;
  // index 10, for example, gets hue 370 mod 360 = 10.
  p.setBrush(QColor::fromHsv((index * 37) % 360, 90, 230));
  p.setPen(QPen(QColor(90, 100, 120), 1));
  p.drawRoundedRect(r, 5, 5);
  QFont f("Sans");
  // The number is drawn at half the item height, but never below 8 pixels. It shows index + 1, so
  // item 0 reads "1".
  f.setPixelSize(std::max(8, itemSize.height() / 2));
  f.setBold(true);
  p.setFont(f);
  p.setPen(QColor(40, 50, 70));
  p.drawText(r, Qt::AlignCenter, QString::number(index + 1));
  p.end();
  return img;
}

}  // namespace SkinFallback
