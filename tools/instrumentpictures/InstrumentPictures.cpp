// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the pictures of the piano keyboard, the fretboards and the clap pad
// as PNG files, each at the pixel size the drawing code places it by:
// keys, header and frame tiles, the sound-program strip, the keyhole, the
// four tone marks, wood tiles, headstock, fret dot, string shadows, the
// open-string cross, the held-tone ring and the clap pad pictures.
//
//   instrumentpictures <output folder>
//
// Everything is drawn here from shapes and gradients (no outside sources).
// Run it again after a change and commit the PNG files; the build does not
// run it.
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

// Draws the piano, tone-mark, fretboard and clap-pad pictures with QPainter on transparent images
// and saves each as a PNG in one output folder. main stores that folder in g_out, which every save
// reads, so it must be set before any of the four picture groups runs. Save owns the image and
// painter for each picture and hands the painter to a drawing callback; Wood alone sets pixels
// directly. Small lambdas build callbacks for tile families that differ only in size and in which
// edge gets a highlight or a shadow.
QString g_out;

// The image starts fully transparent, so anything the callback leaves unpainted stays see-through
// in the PNG. The painter lives in an inner scope so painting has ended before the save. A failed
// save is only reported on stderr, and the remaining pictures are still drawn.
void Save(const QString& name, int w, int h, const std::function<void(QPainter&)>& draw) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
  }
  const QString path = g_out + "/" + name + ".png";
  if (!img.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// ------------------------------------------------------------------ piano

const QColor kCaseDark(0x1c, 0x17, 0x14), kCaseMid(0x3a, 0x30, 0x29), kCaseLight(0x6b, 0x5a, 0x4c);
const QColor kFelt(0x8e, 0x1c, 0x22);

// Light at the start edge, mid at 35 % and dark at the end, running top to bottom when vertical
// and left to right otherwise; the fill is opaque over the whole rect.
void CaseGradient(QPainter& p, QRect r, bool vertical) {
  QLinearGradient g(r.topLeft(), vertical ? r.bottomLeft() : r.topRight());
  g.setColorAt(0, kCaseLight);
  g.setColorAt(0.35, kCaseMid);
  g.setColorAt(1, kCaseDark);
  p.fillRect(r, g);
}

// The header strip above the keys (92 x 34): lacquered case, a felt line at
// the bottom where the keys begin.
void PianoHeader(QPainter& p, int variant) {
  // The case fills rows 0..30 and the felt rows 31..33, with the felt's top row darkened as a
  // shadow line; the faint white line on row 1 catches light on the lacquer. Only variant 0 adds
  // the rounded cheek.
  CaseGradient(p, QRect(0, 0, 92, 31), true);
  p.fillRect(0, 31, 92, 3, kFelt);
  p.fillRect(0, 31, 92, 1, kFelt.darker(140));
  p.setPen(QColor(255, 255, 255, 40));
  p.drawLine(0, 1, 91, 1);
  if (variant == 0) {  // left end: a rounded cheek
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 30));
    p.drawRoundedRect(QRectF(3, 4, 10, 24), 4, 4);
  }
}

void PianoPictures() {
  Save("Image3", 22, 160, [](QPainter& p) {  // white key
    // Antialiasing is off so every fill lands on whole pixels and the key edges stay sharp when
    // tiles sit side by side.
    p.setRenderHint(QPainter::Antialiasing, false);
    QLinearGradient g(0, 0, 22, 0);
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(0.7, QColor(0xfa, 0xf8, 0xf2));
    g.setColorAt(1, QColor(0xe8, 0xe4, 0xdc));
    p.fillRect(0, 0, 22, 160, g);
    // An 8-row shadow at the top fades from alpha 70 to 0 where the key passes under the header
    // felt.
    QLinearGradient top(0, 0, 0, 8);
    top.setColorAt(0, QColor(0, 0, 0, 70));
    top.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(0, 0, 22, 8, top);
    // Rows 152..159 form the key's front lip, with the last two rows darker; column 21 is a dark
    // divider and column 0 a white highlight, so neighbouring keys read as separate.
    p.fillRect(0, 152, 22, 8, QColor(0xe2, 0xdd, 0xd3));
    p.fillRect(0, 158, 22, 2, QColor(0xb8, 0xb2, 0xa6));
    p.fillRect(21, 0, 1, 160, QColor(0x80, 0x7a, 0x72));
    p.fillRect(0, 0, 1, 160, QColor(0xff, 0xff, 0xff));
  });
  Save("Image4", 18, 100, [](QPainter& p) {  // black key
    p.setRenderHint(QPainter::Antialiasing, false);
    // The whole tile is first filled near-black, so the two-pixel borders beside the body and rows
    // 98..99 under the tip stay dark.
    p.fillRect(0, 0, 18, 100, QColor(0x0c, 0x0b, 0x0b));
    QLinearGradient g(0, 0, 18, 0);
    g.setColorAt(0, QColor(0x2a, 0x27, 0x25));
    g.setColorAt(0.5, QColor(0x3e, 0x3a, 0x37));
    g.setColorAt(1, QColor(0x1a, 0x18, 0x17));
    // The body covers x 2..15 and rows 0..87. The tip gradient starts at y 86 but its fill at row
    // 88, so the tip opens slightly into the blend.
    p.fillRect(2, 0, 14, 88, g);
    QLinearGradient tip(0, 86, 0, 100);
    tip.setColorAt(0, QColor(0x55, 0x50, 0x4b));
    tip.setColorAt(1, QColor(0x14, 0x12, 0x11));
    p.fillRect(2, 88, 14, 10, tip);
    // A translucent stripe at x 4..5 gives the lacquer its reflection.
    p.fillRect(4, 4, 2, 78, QColor(255, 255, 255, 45));
  });
  // All four header tiles share one drawing; only the NW tile, variant 0, carries the cheek.
  Save("PianoedgeNW", 92, 34, [](QPainter& p) { PianoHeader(p, 0); });
  Save("PianoedgeN", 92, 34, [](QPainter& p) { PianoHeader(p, 1); });
  Save("PianoedgeNEb", 92, 34, [](QPainter& p) { PianoHeader(p, 1); });
  Save("PianoedgeNEa", 92, 34, [](QPainter& p) { PianoHeader(p, 2); });

  // The sound-program strip: down button 0..18, name 18..113, up button
  // 113..131; image 0 normal, image 1 highlighted.
  Save("ImageList177x19", 354, 19, [](QPainter& p) {
    for (int i = 0; i < 2; ++i) {
      const int x0 = i * 177;
      const QColor face = i == 0 ? QColor(0xd9, 0xd4, 0xc4) : QColor(0xf4, 0xe6, 0xb4);
      p.setPen(QColor(0x20, 0x1a, 0x16));
      p.setBrush(face);
      // The .5 offsets centre the 1-pixel pen on pixel centres, so the outline covers columns
      // x0..x0+130 and rows 0..13 crisply; rows 14..18 stay transparent.
      p.drawRoundedRect(QRectF(x0 + 0.5, 0.5, 130, 13), 3, 3);
      QLinearGradient b(0, 0, 0, 14);
      b.setColorAt(0, QColor(0x8a, 0x80, 0x74));
      b.setColorAt(1, QColor(0x4a, 0x42, 0x3a));
      p.setBrush(b);
      // Both 17-wide end buttons use the darker gradient, and their pens reach the 18 and 113
      // boundaries named above.
      p.drawRoundedRect(QRectF(x0 + 0.5, 0.5, 17, 13), 3, 3);
      p.drawRoundedRect(QRectF(x0 + 113.5, 0.5, 17, 13), 3, 3);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0xf2, 0xee, 0xe6));
      // The down arrow's tip points left at x0 + 5.5 and the up arrow's tip points right at x0 +
      // 125.5, both on row 7.
      QPolygonF down{QPointF(x0 + 12, 3.5), QPointF(x0 + 12, 10.5), QPointF(x0 + 5.5, 7)};
      QPolygonF up{QPointF(x0 + 119, 3.5), QPointF(x0 + 119, 10.5), QPointF(x0 + 125.5, 7)};
      p.drawPolygon(down);
      p.drawPolygon(up);
    }
  });
  Save("PianoedgeNN", 177, 19, [](QPainter& p) {  // top frame: a tab behind the strip
    QPainterPath tab;
    // The tab rises from the bottom-left corner along a curve to row 2 at x 18, then runs flat to
    // the right edge, leaving rows 0..1 and the lower-left corner transparent.
    tab.moveTo(0, 19);
    tab.cubicTo(8, 19, 8, 2, 18, 2);
    tab.lineTo(177, 2);
    tab.lineTo(177, 19);
    tab.closeSubpath();
    QLinearGradient g(0, 0, 0, 19);
    g.setColorAt(0, kCaseLight);
    g.setColorAt(1, kCaseMid);
    p.fillPath(tab, g);
  });
  // Builds the drawing for one side tile of width w. Part 0 gets a top highlight, part 3 a bottom
  // shadow, and parts 1 and 2 neither.
  auto side = [](int w, bool left, int part) {
    return [=](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      CaseGradient(p, QRect(0, 0, w, 25), false);
      // Right-hand pieces paint an opaque dark-to-light gradient over the case gradient, mirroring
      // the shading so the dark edge faces the keys.
      if (!left) {
        QLinearGradient g(0, 0, w, 0);
        g.setColorAt(0, kCaseDark);
        g.setColorAt(0.6, kCaseMid);
        g.setColorAt(1, kCaseLight);
        p.fillRect(0, 0, w, 25, g);
      }
      if (part == 0) p.fillRect(0, 0, w, 1, QColor(255, 255, 255, 50));  // top cap
      if (part == 3) p.fillRect(0, 23, w, 2, QColor(0, 0, 0, 90));       // bottom cap
      // The shadow column sits on the side facing the keys: column w - 1 for left pieces and
      // column 0 for right pieces.
      p.fillRect(left ? w - 1 : 0, 0, 1, 25, QColor(0, 0, 0, 140));       // shadow on the keys
    };
  };
  Save("PianoedgeWNa", 16, 25, side(16, true, 0));
  Save("PianoedgeWNb", 16, 25, side(16, true, 1));
  Save("PianoedgeW", 16, 25, side(16, true, 2));
  Save("PianoedgeWS", 16, 25, side(16, true, 3));
  Save("PianoedgeENa", 23, 25, side(23, false, 0));
  Save("PianoedgeENb", 23, 25, side(23, false, 1));
  Save("PianoedgeE", 23, 25, side(23, false, 2));
  Save("PianoedgeES", 23, 25, side(23, false, 3));
  // A one-row slice of the right side without caps, made to be repeated to any height.
  Save("PianoedgeEsmall", 23, 1, [](QPainter& p) {
    QLinearGradient g(0, 0, 23, 0);
    g.setColorAt(0, kCaseDark);
    g.setColorAt(0.6, kCaseMid);
    g.setColorAt(1, kCaseLight);
    p.fillRect(0, 0, 23, 1, g);
    p.fillRect(0, 0, 1, 1, QColor(0, 0, 0, 140));
  });
  // Builds one 12-row bottom tile of width w, dark at the top under the keys. Part 0 lightens the
  // two left columns, part 2 darkens the two right ones, and part 1 is plain.
  auto bottom = [](int w, int part) {
    return [=](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      QLinearGradient g(0, 0, 0, 12);
      g.setColorAt(0, kCaseDark);
      g.setColorAt(0.5, kCaseMid);
      g.setColorAt(1, kCaseLight.darker(130));
      p.fillRect(0, 0, w, 12, g);
      p.fillRect(0, 0, w, 1, QColor(0, 0, 0, 160));
      if (part == 0) p.fillRect(0, 0, 2, 12, QColor(255, 255, 255, 30));
      if (part == 2) p.fillRect(w - 2, 0, 2, 12, QColor(0, 0, 0, 80));
    };
  };
  Save("PianoedgeSW", 32, 12, bottom(32, 0));
  Save("PianoedgeS", 32, 12, bottom(32, 1));
  Save("PianoedgeSsmall", 1, 12, bottom(1, 1));
  Save("PianoedgeSE", 32, 12, bottom(32, 2));
  // Middle-C keyhole, drawn with source-and: white keeps the key, the dark
  // ring shows.
  Save("Pianokeyhole", 14, 14, [](QPainter& p) {
    // White covers the whole tile so that, under a source-and draw, everything outside the ring
    // leaves the key unchanged.
    p.fillRect(0, 0, 14, 14, Qt::white);
    p.setPen(QPen(QColor(0x9a, 0x92, 0x86), 1.4));
    p.setBrush(QColor(0xd8, 0xd2, 0xc6));
    p.drawEllipse(QRectF(3, 3, 8, 8));
  });
}

// ------------------------------------------------------------------ marks

void Mark(const QString& name, QColor fill, QColor rim) {
  Save(name, 22, 18, [=](QPainter& p) {
    // The gradient centre lies up and left of the ellipse centre (11, 9), so each mark gets a
    // highlight there that fades to the plain fill 14 pixels out.
    QRadialGradient g(QPointF(8, 6), 14);
    g.setColorAt(0, fill.lighter(125));
    g.setColorAt(1, fill);
    p.setPen(QPen(rim, 1.3));
    p.setBrush(g);
    // The ellipse is inset from the 22 x 18 tile so the 1.3-pixel rim is not clipped.
    p.drawEllipse(QRectF(1, 0.8, 20, 16.4));
  });
}

void MarkPictures() {
  Mark("GuitarIconPreSelect", QColor(0xd4, 0xd8, 0xde), QColor(0x55, 0x5d, 0x68));
  Mark("GuitarIconSelect", QColor(0x8c, 0xc4, 0xff), QColor(0x1d, 0x4f, 0x9a));
  Mark("GuitarIconCorrect", QColor(0x86, 0xe0, 0x8a), QColor(0x1a, 0x6b, 0x22));
  Mark("GuitarIconWrong", QColor(0xff, 0x8e, 0x86), QColor(0x9a, 0x1c, 0x14));
}

// ------------------------------------------------------------------ fretboard

// Rosewood: dark brown with grain along the neck; every row is periodic in
// x with the tile's width so tiles join without a seam.
void Wood(const QString& name, int size) {
  // No fill is needed, because the loops below set every pixel and qRgb makes each one opaque.
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  const double tau = 6.283185307179586;
  for (int y = 0; y < size; ++y) {
    // r1 depends only on y, so it sets each row's overall shade and lays the grain in bands along
    // the rows.
    const double r1 = std::sin(y * 0.91 + 1.3) * 0.5 + std::sin(y * 0.37 + 0.2) * 0.35 + std::sin(y * 2.3) * 0.15;
    for (int x = 0; x < size; ++x) {
      const double u = double(x) / size;
      // Each x term is sin(tau * k * u) with a whole k and u = x / size, so it repeats exactly
      // when x reaches size; the y terms only shift the phase from row to row.
      const double wave = std::sin(tau * u + y * 0.21) * 0.25 + std::sin(tau * 3 * u + y * 0.57) * 0.12;
      const double v = r1 * 0.6 + wave + std::sin(tau * 2 * u + y * 1.7) * 0.08;
      // v stays within about -1.05..1.05, so base runs from about 44 to 72. For v = 0, base 58
      // gives rgb(72, 44, 24). The int cast truncates toward zero.
      const int base = 58 + int(v * 14);
      img.setPixel(x, y, qRgb(std::clamp(base + 14, 0, 255), std::clamp(base - 14, 0, 255),
                              std::clamp(base - 34, 0, 255)));
    }
  }
  const QString path = g_out + "/" + name + ".png";
  img.save(path);
}

void FretboardPictures() {
  // Three sizes of the same pattern, each wrapping without a seam in x.
  Wood("Image6", 78);
  Wood("Image7", 128);
  Wood("Image8", 208);
  // Headstock (70 x 208), left of the nut: maple veneer with the end of
  // the fingerboard and two tuning posts.
  Save("Image10", 70, 208, [](QPainter& p) {
    QLinearGradient g(0, 0, 70, 0);
    g.setColorAt(0, QColor(0x5a, 0x34, 0x18));
    g.setColorAt(0.5, QColor(0x8a, 0x56, 0x2a));
    g.setColorAt(1, QColor(0x6e, 0x42, 0x20));
    p.fillRect(0, 0, 70, 208, g);
    // Faint grain lines every 7 rows, each sloping 2 pixels down across the width.
    for (int y = 0; y < 208; y += 7) {
      p.setPen(QColor(0x4a, 0x2a, 0x12, 70));
      p.drawLine(0, y, 70, y + 2);
    }
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc8), 1));
    p.setBrush(QColor(0x9a, 0x9a, 0x9a));
    // Four grey circles, 10 pixels across, centred at x 15 on rows 40, 80, 128 and 168.
    for (int y : {40, 80, 128, 168}) p.drawEllipse(QRectF(10, y - 5, 10, 10));
  });
  Save("Guitarfretdot", 14, 14, [](QPainter& p) {
    // The highlight sits up and left of the dot's centre (7, 7), shading the dot as a rounded
    // inlay.
    QRadialGradient g(QPointF(5.5, 5), 8);
    g.setColorAt(0, QColor(0xff, 0xff, 0xfb));
    g.setColorAt(0.6, QColor(0xe6, 0xe2, 0xd6));
    g.setColorAt(1, QColor(0xb8, 0xb2, 0xa2));
    p.setPen(QPen(QColor(0x3a, 0x22, 0x10, 160), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(1, 1, 12, 12));
  });
  Save("GuitarIconX", 16, 16, [](QPainter& p) {
    // Each stroke is drawn twice, first 4.2 wide in near-opaque white and then 2.2 wide in red on
    // top, so the cross keeps a white outline on any background.
    for (auto [w, c] : {std::pair{4.2, QColor(255, 255, 255, 220)}, std::pair{2.2, QColor(0xb0, 0x14, 0x10)}}) {
      p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
  });
  Save("GuitariconDrag", 22, 22, [](QPainter& p) {
    p.setPen(QPen(QColor(0xa0, 0x52, 0x00), 1.5));
    p.setBrush(QColor(0xff, 0xc0, 0x5a, 230));
    p.drawEllipse(QRectF(1, 1, 20, 20));
  });
  // String shadows on the wood, image = weight - 1 (30 pixels each).
  Save("ImagelistStringShaddows", 120, 5, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    // Image w - 1 starts at x (w - 1) * 30 and fills rows 0..w. Alpha is 110 - r * 80 / (w + 1)
    // with integer division, so weight 4 gives 110, 94, 78, 62, 46 and weight 1 gives 110, 70.
    for (int w = 1; w <= 4; ++w)
      for (int r = 0; r <= w; ++r) p.fillRect((w - 1) * 30, r, 30, 1, QColor(0, 0, 0, 110 - r * 80 / (w + 1)));
  });
  // Frame of the fretboard: the edge of the neck (binding) around the board.
  auto binding = [](int w, int h, Qt::Orientation o, int part) {
    // Horizontal pieces shade top to bottom and vertical pieces left to right, so the shading
    // always runs across the strip's thickness: dark at both borders and lightest at 40 %.
    return [=](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      QLinearGradient g(0, 0, o == Qt::Horizontal ? 0 : w, o == Qt::Horizontal ? h : 0);
      g.setColorAt(0, QColor(0x2a, 0x1a, 0x0e));
      g.setColorAt(0.4, QColor(0x5c, 0x3c, 0x22));
      g.setColorAt(1, QColor(0x1e, 0x12, 0x0a));
      p.fillRect(0, 0, w, h, g);
      // Part 0 adds the cream top row. Part 2 darkens the last column, but only on horizontal
      // pieces. Part 1 is the plain gradient.
      if (part == 0) p.fillRect(0, 0, w, 1, QColor(0xe8, 0xd8, 0xb8));  // cream binding at the top
      if (part == 2 && o == Qt::Horizontal) p.fillRect(w - 1, 0, 1, h, QColor(0, 0, 0, 120));
    };
  };
  // Only GuitaredgeWN and GuitaredgeEN use part 0, and only GuitaredgeSE uses part 2.
  Save("GuitaredgeWN", 3, 16, binding(3, 16, Qt::Vertical, 0));
  Save("Image_GuitarLeftEdge", 3, 16, binding(3, 16, Qt::Vertical, 1));
  Save("GuitaredgeWS", 3, 13, binding(3, 13, Qt::Vertical, 1));
  Save("GuitaredgeEN", 10, 16, binding(10, 16, Qt::Vertical, 0));
  Save("GuitaredgeE", 10, 16, binding(10, 16, Qt::Vertical, 1));
  Save("GuitaredgeEsmall", 10, 1, binding(10, 1, Qt::Vertical, 1));
  Save("GuitaredgeES", 10, 13, binding(10, 13, Qt::Vertical, 1));
  Save("GuitaredgeSW", 32, 10, binding(32, 10, Qt::Horizontal, 1));
  Save("GuitaredgeS", 32, 10, binding(32, 10, Qt::Horizontal, 1));
  Save("GuitaredgeSsmall", 1, 10, binding(1, 10, Qt::Horizontal, 1));
  Save("GuitaredgeSE", 32, 10, binding(32, 10, Qt::Horizontal, 2));
}

// ------------------------------------------------------------------ clap pad

void Hands(QPainter& p, int x0, QColor fill, QColor rim, QColor glow) {
  // The glow fades radially from the glow colour to full transparency over 24 pixels, centred a
  // little above the frame's middle. A glow with alpha 0 skips both the glow and the spark.
  if (glow.alpha() > 0) {
    QRadialGradient g(QPointF(x0 + 24, 22), 24);
    g.setColorAt(0, glow);
    g.setColorAt(1, QColor(glow.red(), glow.green(), glow.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(x0, 0, 48, 48));
  }
  // Two open hands, fingers up, leaning together so the fingertips meet.
  for (int side : {-1, 1}) {
    p.save();
    // Each hand's origin sits 8 pixels left or right of the frame's centre at row 30. Rotating by
    // -side * 18 degrees tilts each top toward the middle, so the fingertips meet.
    p.translate(x0 + 24 + side * 8, 30);
    p.rotate(-side * 18);
    p.setPen(QPen(rim, 1.3));
    p.setBrush(fill);
    // thumb on the outer side, pointing up and out
    p.save();
    p.translate(side * 6, 2);
    p.rotate(side * 35);
    p.drawRoundedRect(QRectF(-2.5, -9, 5, 11), 2.5, 2.5);
    p.restore();
    // palm with four fingers
    QPainterPath hand;
    hand.addRoundedRect(QRectF(-6.5, -19, 13, 30), 5.5, 5.5);
    p.drawPath(hand);
    p.setPen(QPen(rim, 1));
    // Three lines from y -18 to -9 split the top of the palm, which spans y -19..11, into four
    // fingers.
    for (double fx : {-3.2, 0.0, 3.2}) p.drawLine(QPointF(fx, -18), QPointF(fx, -9));
    p.restore();
  }
  if (glow.alpha() > 0) {  // the clap's spark above the fingertips
    p.setPen(QPen(rim, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Three short strokes, one straight up and one angled out to each side, above the meeting
    // fingertips.
    p.drawLine(QPointF(x0 + 24, 4), QPointF(x0 + 24, 1));
    p.drawLine(QPointF(x0 + 16, 6), QPointF(x0 + 13, 3));
    p.drawLine(QPointF(x0 + 32, 6), QPointF(x0 + 35, 3));
  }
}

void ClapPictures() {
  Save("Image_BackgroundTop", 50, 49, [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 49);
    g.setColorAt(0, QColor(0xee, 0xec, 0xe8));
    g.setColorAt(1, QColor(0xd6, 0xd3, 0xcc));
    p.fillRect(0, 0, 50, 49, g);
  });
  Save("ClapPNGImages", 144, 48, [](QPainter& p) {
    // The strip holds three 48-wide frames at x 0, 48 and 96. The last frame has a fully
    // transparent glow, so it is drawn grey with no halo or spark.
    Hands(p, 0, QColor(0xff, 0xc8, 0x6a), QColor(0x9a, 0x4a, 0x00), QColor(0xff, 0xe0, 0x40, 200));
    Hands(p, 48, QColor(0xff, 0xa8, 0x58), QColor(0x9a, 0x3a, 0x00), QColor(0xff, 0x90, 0x30, 200));
    Hands(p, 96, QColor(0xb8, 0xb4, 0xac), QColor(0x60, 0x5c, 0x56), QColor(0, 0, 0, 0));
  });
}

}  // namespace

int main(int argc, char** argv) {
  // The platform has to be chosen before QGuiApplication is constructed; offscreen lets the tool
  // run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: instrumentpictures <output folder>\n");
    return 2;
  }
  g_out = QString::fromLocal8Bit(argv[1]);
  // mkpath also creates missing parent folders. Its result is not checked here, and Save reports
  // each picture it cannot write.
  QDir().mkpath(g_out);
  PianoPictures();
  MarkPictures();
  FretboardPictures();
  ClapPictures();
  // The exit status is 0 even when some pictures could not be written.
  return 0;
}
