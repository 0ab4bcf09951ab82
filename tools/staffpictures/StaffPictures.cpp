// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the staff sheet's pictures as SVG sources: the fifteen staff-edge
// tiles, the staff paper, the brace, the clefs, the note glyph strip and the
// accidental-gesture hint. Each picture gets the pixel size and the anchor
// points the staff drawing code places it by.
//
//   staffpictures <output folder> <NotoMusic-Regular.ttf>
//
// The music font (SIL Open Font License 1.1, Debian package fonts-noto-core)
// gives the shapes of clefs and accidentals; note heads, stems, flags,
// brace, frame and paper are drawn here. Run it again after a change and
// commit the SVG files; the build does not run it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextStream>
#include <QTransform>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

QString g_outDir;
QRawFont g_font;

QString Num(double v) {
  QString s = QString::number(v, 'f', 2);
  while (s.contains('.') && (s.endsWith('0') || s.endsWith('.'))) s.chop(1);
  return s == "-0" ? "0" : s;
}

QString PathData(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        d += "M" + Num(e.x) + " " + Num(e.y);
        break;
      case QPainterPath::LineToElement:
        d += "L" + Num(e.x) + " " + Num(e.y);
        break;
      case QPainterPath::CurveToElement: {
        const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
        d += "C" + Num(e.x) + " " + Num(e.y) + " " + Num(c2.x) + " " + Num(c2.y) + " " + Num(end.x) +
             " " + Num(end.y);
        i += 2;
        break;
      }
      default:
        break;
    }
  }
  return d;
}

struct TSvg {
  int W, H;
  QString Body;
  void Rect(double x, double y, double w, double h, const QString& fill) {
    Body += QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\"/>\n")
                .arg(Num(x), Num(y), Num(w), Num(h), fill);
  }
  void Path(const QPainterPath& p, const QString& fill = "#000") {
    Body += QString("<path fill=\"%1\" fill-rule=\"%2\" d=\"%3\"/>\n")
                .arg(fill, p.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd", PathData(p));
  }
  void Raw(const QString& s) { Body += s + "\n"; }
  void Save(const QString& file) const {
    QFile f(g_outDir + "/" + file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
      std::exit(1);
    }
    QTextStream out(&f);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
        << "\" viewBox=\"0 0 " << W << " " << H << "\">\n"
        << Body << "</svg>\n";
  }
};

// ---------------------------------------------------------------- frame
// The frame as a whole: the tiles are windows into a frame of this size.
constexpr int FW = 256, FH = 256;
const char* kDark = "#6f6656";
const char* kBand = "#d8cdb6";
const char* kInner = "#a99f8b";

// Colour (as SVG fill) of one frame pixel, or empty for transparent.
QString FramePixel(int x, int y) {
  const int right = FW - 9, bottom = FH - 4;  // outer line
  if (x <= right && y <= bottom) {
    if (x == 0 || y == 0 || x == right || y == bottom) return kDark;
    if (x == 7 || y == 2 || x == FW - 16 || y == FH - 10) {
      // inner line, only where it borders the paper
      if (x >= 7 && x <= FW - 16 && y >= 2 && y <= FH - 10) return kInner;
    }
    if (x < 7 || y < 2 || x > FW - 16 || y > FH - 10) return kBand;
    return {};
  }
  // drop shadow to the right and below
  int dist = 0;
  if (x > right && y >= 6 && y <= bottom + 3) dist = x - right;
  else if (y > bottom && x >= 6 && x <= right + 3) dist = y - bottom;
  else if (x > right && y > bottom) dist = std::max(x - right, y - bottom) + 1;
  if (dist <= 0 || dist > 7) return {};
  const double alpha = 0.30 * (1.0 - (dist - 1) / 7.0);
  return QString("rgba(0,0,0,%1)").arg(Num(alpha));
}

void FrameTile(const QString& name, int fx, int fy) {
  TSvg svg{32, 32, {}};
  for (int y = 0; y < 32; ++y) {
    // merge runs of equal colour on a row
    int x = 0;
    while (x < 32) {
      const QString c = FramePixel(fx + x, fy + y);
      int run = 1;
      while (x + run < 32 && FramePixel(fx + x + run, fy + y) == c) ++run;
      if (!c.isEmpty()) {
        if (c.startsWith("rgba")) {
          const QString a = c.section(',', 3).chopped(1);
          svg.Raw(QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"#000\" fill-opacity=\"%4\"/>")
                      .arg(x).arg(y).arg(run).arg(a));
        } else {
          svg.Rect(x, y, run, 1, c);
        }
      }
      x += run;
    }
  }
  svg.Save(name + ".svg");
}

void Frame() {
  const int mid = 96;
  FrameTile("StaffedgeNW", 0, 0);
  FrameTile("StaffedgeN", mid, 0);
  FrameTile("StaffedgeNsmall", mid, 0);
  FrameTile("StaffedgeNE", FW - 32, 0);
  FrameTile("StaffedgeWN", 0, 3);
  FrameTile("StaffedgeW", 0, mid);
  FrameTile("StaffedgeWS", 0, FH - 10 - 32);
  FrameTile("StaffedgeEN", FW - 16, 3);
  FrameTile("StaffedgeE", FW - 16, mid);
  FrameTile("StaffedgeEsmall", FW - 16, mid);
  FrameTile("StaffedgeES", FW - 16, FH - 10 - 32);
  FrameTile("StaffedgeSW", 0, FH - 10);
  FrameTile("StaffedgeS", mid, FH - 10);
  FrameTile("StaffedgeSsmall", mid, FH - 10);
  FrameTile("StaffedgeSE", FW - 32, FH - 10);
}

// ---------------------------------------------------------------- paper
void Paper() {
  TSvg svg{128, 128, {}};
  svg.Rect(0, 0, 128, 128, "#fbf7ec");
  // faint fibres, from a fixed sequence so the file is reproducible
  uint32_t seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(n));
  };
  for (int i = 0; i < 90; ++i) {
    const int x = next(128), y = next(128), len = 2 + next(5);
    const bool tone = next(2);
    svg.Raw(QString("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"1\" fill=\"%4\" fill-opacity=\"0.35\"/>")
                .arg(x).arg(y).arg(std::min(len, 128 - x)).arg(tone ? "#efe6d2" : "#fffdf6"));
  }
  svg.Save("Image_StaffPaper.svg");
}

// ---------------------------------------------------------------- glyphs
QPainterPath FontGlyph(char32_t code) {
  const QString s = QString::fromUcs4(&code, 1);
  const QList<quint32> idx = g_font.glyphIndexesForString(s);
  if (idx.isEmpty() || idx[0] == 0) {
    std::fprintf(stderr, "the font has no glyph U+%X\n", unsigned(code));
    std::exit(1);
  }
  return g_font.pathForGlyph(idx[0]);
}

// The glyph scaled to Height pixels (and to Width, when given), its box's
// top-left corner at (Left, Top).
QPainterPath Fit(QPainterPath p, double height, double left, double top, double width = 0) {
  const QRectF b = p.boundingRect();
  const double k = height / b.height();
  const double kx = width > 0 ? width / b.width() : k;
  QTransform t;
  t.translate(left, top);
  t.scale(kx, k);
  t.translate(-b.left(), -b.top());
  return t.map(p);
}

QPainterPath Ellipse(double cx, double cy, double rx, double ry, double angleDeg) {
  QPainterPath p;
  p.addEllipse(QPointF(0, 0), rx, ry);
  QTransform t;
  t.translate(cx, cy);
  t.rotate(angleDeg);
  return t.map(p);
}

QPainterPath WholeHead(double cx, double cy, double rx, double ry) {
  QPainterPath outer = Ellipse(cx, cy, rx, ry, 0);
  QPainterPath inner = Ellipse(cx, cy, rx * 0.48, ry * 0.62, 55);
  return outer.subtracted(inner);
}

QPainterPath Flag(double x, double y) {
  // One eighth flag hanging from the stem top at (x, y), about 20 px long.
  QPainterPath p;
  p.moveTo(x, y);
  p.lineTo(x + 1.6, y);
  p.cubicTo(x + 2.5, y + 5, x + 9.5, y + 8, x + 8.5, y + 17);
  p.cubicTo(x + 8.2, y + 19.5, x + 7.2, y + 21, x + 6.6, y + 21.5);
  p.cubicTo(x + 7.6, y + 16, x + 5.5, y + 11.5, x + 1.6, y + 10);
  p.lineTo(x, y + 10);
  p.closeSubpath();
  return p;
}

// A slanted bar from (x1, y1) to (x2, y2), Thick pixels high.
QPainterPath Bar(double x1, double y1, double x2, double y2, double thick) {
  QPainterPath p;
  p.moveTo(x1, y1 - thick / 2);
  p.lineTo(x2, y2 - thick / 2);
  p.lineTo(x2, y2 + thick / 2);
  p.lineTo(x1, y1 + thick / 2);
  p.closeSubpath();
  return p;
}

QPainterPath Stroke(double x, double y1, double y2, double width = 1.2) {
  QPainterPath p;
  p.addRect(QRectF(x, y1, width, y2 - y1));
  return p;
}

// Sharp 7 x 21 centred on row Cy, left edge at X.
QPainterPath Sharp(double x, double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addPath(Stroke(x + 1.5, cy - 9, cy + 10.5));
  p.addPath(Stroke(x + 4.5, cy - 10.5, cy + 9));
  p.addPath(Bar(x, cy - 2.2, x + 7, cy - 4.2, 2.3));
  p.addPath(Bar(x, cy + 4.2, x + 7, cy + 2.2, 2.3));
  return p;
}

// Natural 6 x 21 centred on row Cy.
QPainterPath Natural(double x, double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addPath(Stroke(x, cy - 10, cy + 4.2, 1.3));
  p.addPath(Stroke(x + 4.7, cy - 4.2, cy + 10.5, 1.3));
  p.addPath(Bar(x, cy - 2.4, x + 6, cy - 3.6, 2.2));
  p.addPath(Bar(x, cy + 3.6, x + 6, cy + 2.4, 2.2));
  return p;
}

// Flat: stem at X, the bowl's middle on row Cy.
QPainterPath FlatSign(double x, double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  p.addPath(Stroke(x, cy - 16, cy + 4, 1.3));
  QPainterPath bowl;
  bowl.moveTo(x + 1, cy - 1.5);
  bowl.cubicTo(x + 3.5, cy - 4.5, x + 7, cy - 3.5, x + 6.3, cy - 0.8);
  bowl.cubicTo(x + 5.8, cy + 1.2, x + 3.5, cy + 3, x + 1, cy + 4);
  bowl.lineTo(x + 1, cy + 2.4);
  bowl.cubicTo(x + 3, cy + 1.4, x + 4.8, cy - 0.2, x + 4.8, cy - 1.2);
  bowl.cubicTo(x + 4.8, cy - 2.8, x + 3, cy - 2.6, x + 1, cy - 0.4);
  bowl.closeSubpath();
  p.addPath(bowl);
  return p;
}

// Double sharp: an x of 7 x 7 with square ends, centred on row Cy.
QPainterPath DoubleSharp(double x, double cy) {
  QPainterPath p;
  p.setFillRule(Qt::WindingFill);
  const double cx = x + 3.5;
  p.addPath(Bar(cx - 3, cy - 3, cx + 3, cy + 3, 1.4));
  p.addPath(Bar(cx - 3, cy + 3, cx + 3, cy - 3, 1.4));
  for (int dx : {-1, 1})
    for (int dy : {-1, 1}) p.addRect(QRectF(cx + dx * 3 - 1.3, cy + dy * 3 - 1.3, 2.6, 2.6));
  return p;
}

void GlyphStrip() {
  // ImageList_Staff: ten items of 17 x 38.
  //   0 double sharp, 1 sharp, 2 natural, 3 flat: the staff code puts the
  //     tone's head x at item x + 17 (sharp), + 16 (flat, natural), + 18
  //     (double sharp) and the head's line at item row 13 (sharp), 17 (flat),
  //     14 (natural), 5 (double sharp); each symbol ends two pixels left of
  //     the head's left edge.
  //   4 whole note: head centre at (8, 4); 7 the same, smaller (spacing 8).
  //   5 half note, 6 quarter: head centre (7, 32), stem at x 12 up to row 0.
  //   8, 9 eighth and sixteenth flag: the stem is item column 1, its top row 0.
  TSvg svg{170, 38, {}};
  auto item = [](int i) { return 17.0 * i; };
  // accidentals, drawn to the pixel grid: at most 8 pixels wide (chord
  // accidental columns are 9 apart), ending two pixels left of the head
  svg.Path(DoubleSharp(item(0) + 3, 5));
  svg.Path(Sharp(item(1) + 2, 13));
  svg.Path(Natural(item(2) + 3, 14));
  svg.Path(FlatSign(item(3) + 2.5, 17));
  // note heads
  svg.Path(WholeHead(item(4) + 8, 4.5, 6.5, 4.6));
  QPainterPath half = Ellipse(item(5) + 7, 32, 5.8, 4.2, -22).subtracted(Ellipse(item(5) + 7, 32, 4.4, 1.9, -35));
  svg.Path(half);
  svg.Rect(item(5) + 11.6, 0, 1.3, 31, "#000");
  svg.Path(Ellipse(item(6) + 7, 32, 5.8, 4.2, -22));
  svg.Rect(item(6) + 11.6, 0, 1.3, 31, "#000");
  svg.Path(WholeHead(item(7) + 8, 4, 5.4, 3.7));
  // flags
  svg.Path(Flag(item(8) + 0.6, 0));
  svg.Path(Flag(item(9) + 0.6, 0));
  svg.Path(Flag(item(9) + 0.6, 7));
  svg.Save("ImageList_Staff.svg");
}

void Clefs() {
  {
    // G clef, 25 x 70: its curl is on the G line, picture row 44; staff lines
    // at spacing 10 lie on rows 14..54.
    TSvg svg{25, 70, {}};
    svg.Path(Fit(FontGlyph(0x1D11E), 67, 1, 1.5));
    svg.Save("Image12.svg");
  }
  {
    // F clef, 27 x 32: the F line (between the dots) on row 9.
    TSvg svg{27, 32, {}};
    svg.Path(Fit(FontGlyph(0x1D122), 30, 1, 0));
    svg.Save("Image13.svg");
  }
  {
    // C clef at spacing 10, 27 x 41: the staff fills rows 0..40, C on row 20.
    TSvg svg{27, 41, {}};
    svg.Path(Fit(FontGlyph(0x1D121), 41, 2, 0));
    svg.Save("Image1.svg");
  }
  {
    // C clef at spacing 8, 19 x 32: staff rows -1..31, C on row 15.
    TSvg svg{19, 32, {}};
    svg.Path(Fit(FontGlyph(0x1D121), 32, 1, -0.5));
    svg.Save("Image2.svg");
  }
}

void Brace() {
  // 12 x 124, stretched over both staves of a grand staff.
  TSvg svg{12, 124, {}};
  QPainterPath half;
  // upper half: from the top tip down to the middle point, a thick curve
  half.moveTo(11.5, 0.5);
  half.cubicTo(4.5, 5, 5.5, 22, 6.5, 38);
  half.cubicTo(7.3, 50, 5, 58, 0.5, 62);
  half.cubicTo(3.2, 57, 4.2, 50, 3.6, 38);
  half.cubicTo(2.8, 20, 4, 5, 11.5, 0.5);
  half.closeSubpath();
  QTransform mirror;
  mirror.translate(0, 124);
  mirror.scale(1, -1);
  QPainterPath both = half.united(mirror.map(half));
  svg.Path(both);
  svg.Save("Image22.svg");
}

void Hint() {
  // Image21, 43 x 20: a note head between arrows to the left and right.
  TSvg svg{43, 20, {}};
  svg.Path(Ellipse(21.5, 10, 5.8, 4.2, -22), "#333");
  QPainterPath arrows;
  arrows.moveTo(1, 10);
  arrows.lineTo(7, 4.5);
  arrows.lineTo(7, 8.3);
  arrows.lineTo(13, 8.3);
  arrows.lineTo(13, 11.7);
  arrows.lineTo(7, 11.7);
  arrows.lineTo(7, 15.5);
  arrows.closeSubpath();
  QTransform mirror;
  mirror.translate(43, 0);
  mirror.scale(-1, 1);
  arrows.addPath(mirror.map(arrows));
  svg.Path(arrows, "#666");
  svg.Save("Image21.svg");
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: staffpictures <output folder> <NotoMusic-Regular.ttf>\n");
    return 2;
  }
  g_outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_outDir);
  g_font = QRawFont(QString::fromLocal8Bit(argv[2]), 100);
  if (!g_font.isValid()) {
    std::fprintf(stderr, "cannot load font %s\n", argv[2]);
    return 1;
  }
  Frame();
  Paper();
  GlyphStrip();
  Clefs();
  Brace();
  Hint();
  return 0;
}
