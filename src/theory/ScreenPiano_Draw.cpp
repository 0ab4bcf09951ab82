// SPDX-License-Identifier: GPL-3.0-or-later
// Piano keyboard: drawing of keys, marks, labels, numerals and the lit key,
// and the frame painters.
#include "theory/InstrumentPictures.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/ScreenPiano.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtDebug>
#include <stdexcept>

namespace {

// A function-local static, so every keyboard draws into one shared image; Draw reallocates it only
// when the wanted size changes.
QImage& PianoBuffer() {
  static QImage b;
  return b;
}

// FloorMod keeps the pitch class in 0..11 for negative pitches, and Div12 is then the floor
// octave. For example, q = -1 gives 11 and -1, and q = 61 gives 1 and 5.
int Mod12(int q) { return FloorMod(q, 12); }
int Div12(int q) { return (q - Mod12(q)) / 12; }

// The upper part of a side edge (Side "W" or "E"): the two corner pieces,
// then the side piece in rows of 25 pixels down to row LastRow.
void PaintSideEdgeTop(QPainter& p, const QString& side, int lastRow) {
  using InstrumentPictures::Get;
  // The two corner pieces sit at rows 0 and 25, so the repeated side piece starts at k = 2 (y =
  // 50).
  p.drawImage(0, 0, Get("Pianoedge" + side + "Na"));
  p.drawImage(0, 25, Get("Pianoedge" + side + "Nb"));
  const QImage mid = Get("Pianoedge" + side);
  for (int k = 2; k <= lastRow; ++k) p.drawImage(0, k * 25, mid);
}

}  // namespace

const QImage& tPiano::Buffer() { return PianoBuffer(); }

void tPiano::Draw(const DrawArgs& a) {
  // The floors keep the image non-empty and leave at least one row below the 34-row header for the
  // keys.
  const int W = std::max(BoxWidth, 1), H = std::max(BoxHeight, 35);
  QImage& buf = PianoBuffer();
  if (buf.size() != QSize(W, H)) buf = QImage(W, H, QImage::Format_RGB32);
  // Refilled on every call, so nothing from the previous picture survives in the shared buffer.
  buf.fill(Qt::white);
  // The picture goes to the paint box at the end.
  DrawPicture(PaintBox, buf, "Piano", [&] {
    QPainter p(&buf);
    p.setPen(TColor(0x808080));
    using InstrumentPictures::Get;

    // 1. Header.
    p.drawImage(0, 0, Get("PianoedgeNW"));
    const QImage north = Get("PianoedgeN");
    // The 92-pixel tiles run from x = 92 up to the last whole tile, and the two end pieces then
    // cover the last 184 pixels. For example, W = 500 gives tiles at 92..368, NEb at 316 and NEa
    // at 408.
    for (int k = 1; k <= W / 92 - 1; ++k) p.drawImage(k * 92, 0, north);
    p.drawImage(W - 184, 0, Get("PianoedgeNEb"));
    p.drawImage(W - 92, 0, Get("PianoedgeNEa"));

    // 2. Sound-program strip with the program's name.
    p.drawImage(ButtonStripX, 0,
                InstrumentPictures::ListItem("ImageList177x19", PianoStripHover ? 1 : 0, QSize(177, 19)));
    const QString name = PianoStripCaption();
    if (!name.isEmpty()) {
      p.setFont(InstrumentFont(11));
      QFontMetrics fm(p.font());
      p.setPen(Qt::black);
      // Centred in the first 131 pixels of the 177-pixel strip, and vertically in 14 rows plus
      // one.
      TextOut(p, ButtonStripX + (131 - fm.horizontalAdvance(name)) / 2, (14 - fm.height()) / 2 + 1, name);
    }

    // 3. White keys.
    const int N = WhiteKeyCount;
    const int keyHeight = H - 34;
    if (keyHeight > 0 && N > 0) {
      // One picture is stretched to the key height and drawn every 22 pixels from KeyboardLeft,
      // below the header.
      const QImage white = Get("Image3").scaled(22, keyHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      for (int i = 0; i < N; ++i) p.drawImage(KeyboardLeft + i * 22, 34, white);
    }
    // 4. Black keys.
    const int blackHeight = BlackKeyBottom - 35;
    if (blackHeight > 0 && N > 1) {
      const QImage black = Get("Image4").scaled(18, blackHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      for (int i = 0; i <= N - 2; ++i) {
        // The offset comes from the letter of white key i. A zero offset means that white key has
        // no black key to its right. The loop stops at N - 2 because the last white key has no
        // neighbour on screen.
        const int off = PianoBlackKeyOffset[(LowestLetter + i) % 7];
        if (off > 0) p.drawImage(KeyboardLeft + i * 22 + off, 34, black);
      }
    }

    // 5. Lit key.
    if (a.LitKey.Tone > 0) {
      // A Tone of 0 or less means no lit key. The geometry works on untransposed key pitch.
      const int q = a.LitKey.Tone - Transposition;
      if (q >= Lowest && q <= Highest) {
        const int pc = Mod12(q);
        // Each octave is 154 pixels (7 white keys of 22), with octave 5 (pitches 60..71) starting
        // at MiddleCX. For example, q = 64 gives pc 4, o = MiddleCX and x0 = MiddleCX + 47.
        const int o = MiddleCX + (Div12(q) - 5) * 154;
        const int x0 = o + PianoKeyCentre[pc] - 7;
        const QColor lit = TColor(0xF0CAA6);
        if (IsBlackKey(pc)) {
          p.fillRect(QRect(QPoint(x0 + 4, 39), QPoint(x0 + 12, BlackMarkBottom - 1)), lit);
        } else {
          p.fillRect(QRect(QPoint(x0, BlackKeyBottom), QPoint(x0 + 15, WhiteMarkBottom - 1)), lit);
          // A white key is lit in two parts: the full-width part below the black keys, and the
          // narrow top part between its black neighbours. At the lowest and highest key, the outer
          // side has no black key, so the top part reaches the key's edge.
          const int left = q == Lowest ? x0 : o + PianoWhiteTopBounds[pc][0] + 1;
          const int right = q == Highest ? x0 + 16 : o + PianoWhiteTopBounds[pc][1] - 1;
          p.fillRect(QRect(QPoint(left, 35), QPoint(right - 1, BlackKeyBottom - 1)), lit);
        }
        p.setFont(InstrumentFont(12));
        p.setPen(Qt::white);
        const QString label = ToneLabel(a.Key, a.KeyFollows, a.LitKey);
        const int w = QFontMetrics(p.font()).horizontalAdvance(label);
        // The label is centred over the key in the header row, at y 17.
        TextOut(p, o + PianoKeyCentre[pc] - w / 2, 17, label);
      }
    }

    // 6. Middle-C keyhole, always on pitch 60.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    // The keyhole is shifted by Transposition × 154 / 12 with integer division (2 semitones → 25
    // pixels). The AND raster op leaves the keys unchanged under the picture's white pixels. The
    // mode is reset afterwards so later text draws normally.
    p.drawImage(MiddleCX + 4 - Transposition * 154 / 12, WhiteMarkBottom - 18, Get("Pianokeyhole"));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // 7. Numerals.
    const bool serif = a.NumeralRoot > 0;
    if (a.NumeralRoot > 0 && a.NumeralsShown) {
      for (int i = 0; i < 7; ++i) {
        const int step = a.NumeralStep(i);
        const QString text = QString::fromLatin1(StepNumerals[step]);
        bool black = false;
        // KeyMarkX takes pitch before Transposition, hence the subtraction.
        const int mx = KeyMarkX(a.NumeralRoot + step - Transposition, black);
        const bool longText = text.size() > 2;
        // Smaller fonts on black keys and for numerals longer than two characters.
        p.setFont(InstrumentFont(black ? (longText ? 9 : 10) : (longText ? 10 : 11), true));
        const int x = mx + 10 - QFontMetrics(p.font()).horizontalAdvance(text) / 2;
        // On a black key, three black copies offset round the text form an outline, then the white
        // text goes on top.
        if (black) {
          p.setPen(Qt::black);
          TextOut(p, x + 1, 37, text);
          TextOut(p, x - 1, 35, text);
          TextOut(p, x - 1, 37, text);
          p.setPen(Qt::white);
          TextOut(p, x, 36, text);
        } else {
          p.setPen(Qt::black);
          TextOut(p, x, BlackKeyBottom, text);
        }
      }
    }

    // 8. Marks.
    if (a.Notes && a.Last >= a.First) {
      p.setFont(InstrumentFont(11, serif));
      int number = 0;
      for (int i = std::max(a.First, 0); i <= a.Last; ++i) {
        tNoteEx& n = a.Notes[i];
        // The number counts entries within a run of equal Mark and restarts at 1 when Mark
        // changes. It advances even for entries skipped below as out of range.
        const bool sameRun = i > a.First && a.Notes[i - 1].Mark == n.Mark;
        number = sameRun ? number + 1 : 1;
        const int t = n.Note.Tone;
        if (t < Lowest + Transposition || t > Highest + Transposition) continue;
        // dup counts earlier entries of the same Tone. Each one lifts this mark 11 pixels, so a
        // third occurrence sits 22 pixels higher. The count is written back, which is why Notes is
        // not const.
        int dup = 0;
        for (int j = std::max(a.First, 0); j < i; ++j)
          if (a.Notes[j].Note.Tone == t) ++dup;
        n.DuplicateCount = uint8_t(std::min(dup, 255));
        bool black = false;
        const int x = KeyMarkX(t - Transposition, black);
        const int y = (black ? BlackMarkBottom : WhiteMarkBottom) - 18 - 11 * dup;
        p.drawImage(x - 1, y, Get(NoteMarkPicture(n.Mark)));
        QString label;
        if (a.ShowNumbers)
          label = number < 10 ? QString::number(number) : QString();
        else
          label = a.NameOf(n.Note);
        p.setPen(Qt::black);
        TextCentred(p, x, y, 20, 18, label);
      }
    }
  });
}

// ------------------------------------------------------------------ frames

void tPiano::AssignEdgePainters() {
  // Each static painter receives its box's width and height when that box paints.
  SetSizedPainter(TopBox, &tPiano::PaintTopEdge);
  SetSizedPainter(LeftBox, &tPiano::PaintLeftEdge);
  SetSizedPainter(RightBox, &tPiano::PaintRightEdge);
  SetSizedPainter(BottomBox, &tPiano::PaintBottomEdge);
}

void tPiano::PaintTopEdge(QPainter& p, int w, int h) {
  // Right-aligned: the 177-pixel picture ends at the box's right edge.
  p.drawImage(w - 177, 0, InstrumentPictures::Get("PianoedgeNN"));
}

void tPiano::PaintLeftEdge(QPainter& p, int w, int h) {
  // Tiles fill rows 2..h/25 - 1 and the foot piece sits at h - 25. For example, h = 200 gives
  // tiles at y 50..175, and the foot at 175 overlaps the last tile.
  PaintSideEdgeTop(p, QStringLiteral("W"), h / 25 - 1);
  p.drawImage(0, h - 25, InstrumentPictures::Get("PianoedgeWS"));
}

void tPiano::PaintRightEdge(QPainter& p, int w, int h) {
  using InstrumentPictures::Get;
  // The tiles stop one row earlier, and the small piece is drawn one pixel row at a time to close
  // the gap to the foot piece. For example, h = 210 gives tiles at y 50..150, small rows 175..184
  // and the foot at 185.
  PaintSideEdgeTop(p, QStringLiteral("E"), h / 25 - 2);
  const QImage small = Get("PianoedgeEsmall");
  for (int y = (h / 25 - 1) * 25; y <= h - 26; ++y) p.drawImage(0, y, small);
  p.drawImage(0, h - 25, Get("PianoedgeES"));
}

void tPiano::PaintBottomEdge(QPainter& p, int w, int h) {
  using InstrumentPictures::Get;
  p.drawImage(0, 0, Get("PianoedgeSW"));
  const QImage mid = Get("PianoedgeS");
  // Same scheme across the width with 32-pixel tiles. For example, w = 150 gives tiles at 32 and
  // 64, small columns 96..117 and the SE piece at 118.
  for (int k = 1; k <= w / 32 - 2; ++k) p.drawImage(k * 32, 0, mid);
  const QImage small = Get("PianoedgeSsmall");
  for (int x = (w / 32 - 1) * 32; x <= w - 33; ++x) p.drawImage(x, 0, small);
  p.drawImage(w - 32, 0, Get("PianoedgeSE"));
}
