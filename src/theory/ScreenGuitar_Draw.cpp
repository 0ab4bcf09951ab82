// SPDX-License-Identifier: GPL-3.0-or-later
// Fretboard drawing: the large board with wood, frets, dots, strings, nut,
// marks, labels and numerals, its frame painters, and the small chord picture.
#include "theory/InstrumentPictures.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtDebug>
#include <stdexcept>

namespace {

// One image kept for the whole program run. Draw resizes it only when the board's size changes, so
// Buffer() returns the picture from the most recent draw.
QImage& GuitarBuffer() {
  static QImage b;
  return b;
}

// Clamps the tuning's string count to 1..8. This keeps StringY and StringPitches indexes inside
// their arrays and keeps the band divisor 2*n above zero.
int StringCountForDrawing() { return std::clamp(CurrentStringTuning.StringCount, 1, MaxStrings); }

// A vertical line Width pixels wide centred on X (even widths lean left).
void VLine(QPainter& p, int x, int width, int y1, int y2, QColor c) {
  // The range is inclusive, so an empty one (y2 < y1) draws nothing. The line starts width/2 left
  // of x: width 5 at x=10 covers 8..12, and width 2 covers 9..10.
  if (y2 < y1) return;
  p.fillRect(QRect(x - width / 2, y1, width, y2 - y1 + 1), c);
}
// Horizontal twin of VLine. It covers rows y - width/2 onward and columns x1..x2 inclusive.
void HLine(QPainter& p, int y, int width, int x1, int x2, QColor c) {
  if (x2 < x1) return;
  p.fillRect(QRect(x1, y - width / 2, x2 - x1 + 1, width), c);
}

// The pitch class of T in the octave above the lowest open string.
int InLowOctave(int t) {
  // Folds t into lowest open string .. lowest + 11, using FloorMod so tones below the string move
  // up too. With the lowest string at 52: 64 gives 52, and 50 gives 62.
  const int low = CurrentStringTuning.StringPitches[StringCountForDrawing()];
  return low + FloorMod(t - low, 12);
}

}  // namespace

const QImage& tGuitar::Buffer() { return GuitarBuffer(); }

// The nut is at the left unless the board is mirrored, so "toward the nut" is minus on a
// right-handed board and plus on a left-handed one.
int tGuitar::TowardNut(int X, int Offset) const { return CurrentStringTuning.LeftHanded ? X + Offset : X - Offset; }

// Paints back to front in numbered steps. It also writes the member StringY and each drawn tone's
// DuplicateCount, so it changes state as well as pixels.
void tGuitar::Draw(const DrawArgs& a) {
  const auto& c = CurrentStringTuning;
  const int n = StringCountForDrawing();
  const int W = std::max(Width, 1), H = std::max(Height, 1);
  QImage& buf = GuitarBuffer();
  // The buffer is reallocated only on a size change. It is filled black on every draw so nothing
  // from the previous picture shows where the wood does not reach.
  if (buf.size() != QSize(W, H)) buf = QImage(W, H, QImage::Format_RGB32);
  buf.fill(Qt::black);
  // Keeps every FretX[k] read below within 0..24.
  const int shown = std::clamp(FretsShown, 0, MaxFrets);
  DrawPicture(PaintBox, buf, "Fretboard", [&] {
    using InstrumentPictures::Get;
    QPainter p(&buf);
    // 1. Strings' heights.
    const int band = std::max(H / (2 * n), 1);
    // Each string sits in the middle of a 2*band strip, moved 3 px down. For H=120 and six
    // strings, band is 10 and the strings lie at 13, 33, 53, 73, 93 and 113.
    for (int s = 1; s <= n; ++s) StringY[s] = band * (2 * s - 1) + 3;

    // 2. Wood and headstock.
    const char* wood = H > 128 ? "Image8" : H > 78 ? "Image7" : "Image6";
    // The tile step matches the picture chosen by height, and each tile is centred vertically. For
    // H=100 the 128-px tile sits at y=-14 and is cropped at top and bottom; the loop runs to
    // W/tile so the last partial tile fills the right end.
    const int tile = H > 128 ? 208 : H > 78 ? 128 : 78;
    const QImage woodImg = Get(wood);
    for (int i = 0; i <= W / tile; ++i) p.drawImage(i * tile, (H - tile) / 2, woodImg);
    // On a right-handed board the headstock picture ends 70 px left of the nut. On a left-handed
    // board it starts at the nut and is mirrored.
    p.drawImage(c.LeftHanded ? FretX[0] : FretX[0] - 70, (H - 208) / 2,
                c.LeftHanded ? Get("Image10").mirrored(true, false) : Get("Image10"));

    // 3. Fret dots.
    const tFretSet dots = FretDotSets[std::clamp(c.DotKind, 0, int(FretDotSets.size()) - 1)];
    if (c.ShowFretDots) {
      const QImage dot = Get("Guitarfretdot");
      for (int k = 1; k <= shown; ++k) {
        // k % 12 uses one pattern for each 12-fret cycle: fret 15 tests bit 3, and frets 12 and 24
        // test bit 0.
        if (!InFretSet(dots, k % 12)) continue;
        // Centres a 14-px span between fret k-1 and fret k.
        const int x = FretX[k - 1] + (FretX[k] - FretX[k - 1] - 14) / 2;
        if (k % 12 == 0) {
          // Frets 12 and 24 get a pair of dots set symmetrically. For n=6 and H=120, y1 is 36 and
          // the second dot is at 120-11-36=73.
          const int y1 = ((n / 3) * H) / n - 4;
          p.drawImage(x, y1, dot);
          p.drawImage(x, H - 11 - y1, dot);
        } else {
          p.drawImage(x, (H - 17) / 2 + 3, dot);
        }
      }
    }

    // 4. Frets.
    for (int k = 1; k <= shown; ++k) {
      // DrawnFrets can leave frets out, so only the frets in the set get a wire. Each wire is
      // three lines side by side in different colours.
      if (!InFretSet(c.DrawnFrets, k)) continue;
      const int x = FretX[k];
      VLine(p, x - 2, 1, 6, H - 2, TColor(0xC9F9FF));
      VLine(p, x, 2, 5, H - 2, TColor(0x86B6CE));
      VLine(p, x + 1, 1, 6, H - 2, TColor(0x0C284B));
    }

    // 5. String shadows.
    for (int s = 1; s <= n; ++s) {
      // The weight is clamped to 1..4 and picks shadow picture weight-1. The shadow is tiled every
      // 30 px and drawn weight/2 px below the string.
      const int weight = std::clamp<int>(c.StringWeights[s], 1, 4);
      const QImage shadow = InstrumentPictures::ListItem("ImagelistStringShaddows", weight - 1, QSize(30, 5));
      for (int i = 0; i <= W / 30; ++i) p.drawImage(i * 30, StringY[s] + weight / 2, shadow);
    }

    // 6. Nut.
    VLine(p, FretX[0] - 3, 1, 3, H, TColor(0xC9F9FF));
    VLine(p, FretX[0], 5, 3, H, TColor(0x86B6CE));
    VLine(p, FretX[0] + 3, 1, 3, H, TColor(0x0C284B));

    // 7. Strings.
    for (int s = 1; s <= n; ++s) {
      const int y = StringY[s];
      // The weight sets how many pixel rows the string has: 1, 2 or 3 single rows. Weight 4 has
      // four rows, y-1 to y+2, where the 2-wide middle line covers y and y+1.
      switch (std::clamp<int>(c.StringWeights[s], 1, 4)) {
        case 1:
          HLine(p, y, 1, 0, W, TColor(0xD6D6D6));
          break;
        case 2:
          HLine(p, y - 1, 1, 0, W, TColor(0xE0E0E0));
          HLine(p, y, 1, 0, W, TColor(0xACACAC));
          break;
        case 3:
          HLine(p, y - 1, 1, 0, W, TColor(0xEEEEEE));
          HLine(p, y, 1, 0, W, TColor(0xB9B9B9));
          HLine(p, y + 1, 1, 0, W, TColor(0x858585));
          break;
        default:
          HLine(p, y - 1, 1, 0, W, TColor(0xEEEEEE));
          HLine(p, y + 2, 1, 0, W, TColor(0x858585));
          HLine(p, y + 1, 2, 0, W, TColor(0xB9B9B9));
          break;
      }
    }

    // 8. Numerals on the two lowest strings.
    if (a.NumeralRoot > 0 && a.NumeralsShown) {
      p.setFont(InstrumentFont(14));
      QFontMetrics fm(p.font());
      // Places the seven scale-step numerals.
      for (int i = 0; i < 7; ++i) {
        const int step = a.NumeralStep(i);
        const QString text = QString::fromLatin1(StepNumerals[step]);
        tBasicNote note{};
        // The step is folded into the low octave before Transposition is applied. AssignLowString
        // then picks the string, and the fret is the distance from that string's open pitch.
        const int pitch = InLowOctave(a.NumeralRoot + step - Transposition);
        note.Tone = int8_t(std::clamp(pitch, 0, 127));
        AssignLowString(note);
        const int s = note.StringNo;
        if (s < 1 || s > n) continue;
        const int fret = pitch - c.StringPitches[s];
        if (fret < 0 || fret > shown) continue;  // an unordered tuning: no place on the board
        const int y = StringY[s] - fm.height() / 2 - 1;
        // The numeral is centred 17 px on the nut side of its fret line. Drawing it twice at ±1 px
        // in the dark colour and then in white on top gives it an outline.
        const int x = TowardNut(FretX[fret], 17) - fm.horizontalAdvance(text) / 2;
        p.setPen(TColor(0x1D5A9E));
        TextOut(p, x - 1, y - 1, text);
        TextOut(p, x + 1, y + 1, text);
        p.setPen(Qt::white);
        TextOut(p, x, y, text);
      }
    }

    // 9. Label font.
    p.setFont(InstrumentFont(H >= 132 ? 12 : 11));

    // 10. The held tone.
    if (a.DragNote.Tone != 0 && a.DragNote.StringNo > 0 && a.DragNote.StringNo <= n) {
      const int s = a.DragNote.StringNo;
      const int fret = a.DragNote.Tone - Transposition - c.StringPitches[s];
      if (fret >= 0 && fret <= shown) {
        // On a fretless board a stopped tone sits on the fret line itself. Every other tone, open
        // strings included, is drawn 11 px toward the nut, between two frets.
        const int e = c.Fretless && fret > 0 ? 0 : 11;
        const int y = StringY[s] - 10;
        const int x = TowardNut(FretX[fret] - 10, e);
        p.drawImage(x - 1, y - 1, Get("GuitariconDrag"));
        p.setPen(Qt::black);
        TextCentred(p, x, y, 20, 20, a.NameOf(a.DragNote));
      }
    }

    // used records the strings that carry a mark. clash becomes true when two marks land on one
    // string, and a clash suppresses the crosses in step 13.
    std::array<bool, MaxStrings + 1> used{};
    bool clash = false;
    if (a.Count <= 0 || !a.Notes) {
      // 11. Open-string names.
      for (int s = 1; s <= n; ++s) {
        const int pitch = c.StringPitches[s];
        const QString name = ToneNameOf(pitch, -SharpSpelling[FloorMod(pitch, 12)].Count);
        QFontMetrics fm(p.font());
        const int tw = fm.horizontalAdvance(name), th = fm.height();
        const int cx = c.LeftHanded ? W - 4 : 5;
        const QRect r(cx - tw / 2, StringY[s] - th / 2, tw, th);
        p.fillRect(r, TColor(0x0C4A8B));
        p.setPen(TColor(0xC0C0C0));
        TextOut(p, r.x(), r.y(), name);
      }
    } else {
      // 12. Marks.
      int number = 0;
      for (int i = 0; i < a.Count; ++i) {
        tNoteEx& t = a.Notes[i];
        // Counts runs of equal Mark: marks A, A, B are numbered 1, 2, 1. The count moves on before
        // the skip below, so tones that are not drawn still advance it.
        number = i > 0 && a.Notes[i - 1].Mark == t.Mark ? number + 1 : 1;
        const int s = t.Note.StringNo;
        if (s < 1 || s > n || t.Note.Tone == 0) continue;
        // While numerals are shown, marks are folded into the same low octave so they fall where
        // the numerals are.
        const int pitch = a.NumeralRoot > 0 ? InLowOctave(t.Note.Tone - Transposition) : t.Note.Tone - Transposition;
        const int fret = pitch - c.StringPitches[s];
        if (fret < 0 || fret > shown) continue;
        // dup counts earlier tones with the same Tone. Each duplicate moves the mark another 12 px
        // toward the nut, so a second copy at fret 5 on a fretted board sits 24 px from the fret
        // line.
        int dup = 0;
        for (int j = 0; j < i; ++j)
          if (a.Notes[j].Note.Tone == t.Note.Tone) ++dup;
        t.DuplicateCount = uint8_t(std::min(dup, 255));
        if (used[s]) clash = true;
        used[s] = true;
        const int e = c.Fretless && fret > 0 ? 0 : 12;
        const int x = TowardNut(FretX[fret] - 10, 12 * dup + e);
        const int y = StringY[s] - 9;
        p.drawImage(x - 1, y, Get(NoteMarkPicture(t.Mark)));
        p.setPen(Qt::black);
        TextCentred(p, x, y, 20, 18, a.ShowNumbers ? QString::number(number) : a.NameOf(t.Note));
      }
    }

    // 13. A cross on every string that is not played.
    if (!clash && a.DragNote.Tone == 0 && a.NumeralRoot == 0) {
      const QImage cross = Get("GuitarIconX");
      for (int s = 1; s <= n; ++s)
        if (!used[s]) p.drawImage(TowardNut(FretX[0] - 9, 15), StringY[s] - 8, cross);
    }

    // 14. Top binding line.
    HLine(p, 1, 3, 0, W - 1, TColor(0x85C9FE));
  });
}

// ------------------------------------------------------------------ frames

void tGuitar::AssignEdgePainters() {
  SetSizedPainter(LeftBox, &tGuitar::PaintLeftEdge);
  SetSizedPainter(RightBox, &tGuitar::PaintRightEdge);
  SetSizedPainter(BottomBox, &tGuitar::PaintBottomEdge);
}

// The two corners are drawn at top and bottom, and the middle picture is stretched between y=16
// and h-13. The middle is skipped unless h > 29, which leaves that rectangle a positive height.
void tGuitar::PaintLeftEdge(QPainter& p, int w, int h) {
  using InstrumentPictures::Get;
  p.drawImage(0, 0, Get("GuitaredgeWN"));
  if (h - 13 > 16) p.drawImage(QRect(0, 16, w, h - 13 - 16), Get("Image_GuitarLeftEdge"));
  p.drawImage(0, h - 13, Get("GuitaredgeWS"));
}

void tGuitar::PaintRightEdge(QPainter& p, int w, int h) {
  using InstrumentPictures::Get;
  p.drawImage(0, 0, Get("GuitaredgeEN"));
  if (h - 13 > 16) p.drawImage(QRect(0, 16, w, h - 13 - 16), Get("Image_GuitarLeftEdge"));
  const QImage tileE = Get("GuitaredgeE");
  int y = 16;
  // Whole 16-px tiles first, then the small piece one pixel at a time up to the bottom corner. For
  // h=60, tiles go at 16 and 32 and the small piece at 33..46, with the corner at 47.
  for (; y + 16 <= h - 13; y += 16) p.drawImage(0, y, tileE);
  const QImage small = Get("GuitaredgeEsmall");
  for (; y < h - 13; ++y) p.drawImage(0, y, small);
  p.drawImage(0, h - 13, Get("GuitaredgeES"));
}

void tGuitar::PaintBottomEdge(QPainter& p, int w, int h) {
  using InstrumentPictures::Get;
  p.drawImage(0, 0, Get("GuitaredgeSW"));
  const QImage tileS = Get("GuitaredgeS");
  int x = 32;
  // 32-px corners close both ends. For w=100 one tile goes at 32, the small piece at 64..67, and
  // the corner at 68.
  for (; x + 32 <= w - 32; x += 32) p.drawImage(x, 0, tileS);
  const QImage small = Get("GuitaredgeSsmall");
  for (; x < w - 32; ++x) p.drawImage(x, 0, small);
  p.drawImage(w - 32, 0, Get("GuitaredgeSE"));
}

// ------------------------------------------------------------------ small board

void tMicroGuitar::Draw(QPainter& Canvas, tBasicNote* Notes, int Count, int OriginY, int OriginX) {
  const auto& c = CurrentStringTuning;
  const int n = StringCountForDrawing();
  const int X0 = OriginX, Y0 = OriginY;
  const int shown = std::clamp(FretsShown, 0, MaxFrets);
  auto& p = Canvas;
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  // The background is one pixel larger each way so the right and bottom border lines fall inside
  // it.
  p.fillRect(QRect(X0, Y0, Width + 1, Height + 1), TColor(0x0D3A5E));
  // Nut.
  VLine(p, X0 + FretX[0] - 1, 1, Y0, Y0 + Height, Qt::white);
  VLine(p, X0 + FretX[0], 1, Y0, Y0 + Height, TColor(0x55B5DD));
  VLine(p, X0 + FretX[0] + 1, 1, Y0, Y0 + Height, Qt::black);
  // Frets and dots.
  for (int k = 1; k <= shown; ++k)
    if (InFretSet(c.DrawnFrets, k)) VLine(p, X0 + FretX[k], 1, Y0 + 1, Y0 + Height - 1, TColor(0x55B5DD));
  const tFretSet dots = FretDotSets[std::clamp(c.DotKind, 0, int(FretDotSets.size()) - 1)];
  p.setPen(Qt::NoPen);
  p.setBrush(TColor(0x55B5DD));
  for (int k = 1; k <= shown; ++k) {
    if (!InFretSet(dots, k % 12)) continue;
    // 4-px dots in the same 12-fret pattern as the large board. The second dot of a pair mirrors
    // the first about the vertical middle.
    const int x = X0 + FretX[k - 1] + (FretX[k] - FretX[k - 1] - 4) / 2;
    if (k % 12 == 0) {
      const int y1 = ((n / 3) * Height) / n + Y0 - 3;
      p.drawEllipse(QRect(x, y1, 4, 4));
      p.drawEllipse(QRect(x, Y0 + Height - (y1 - Y0) - 5, 4, 4));
    } else {
      p.drawEllipse(QRect(x, (Height - 4) / 2 + Y0, 4, 4));
    }
  }
  // Strings.
  const int band = std::max(Height / (2 * n), 1);
  for (int s = 1; s <= n; ++s) {
    // Uses the same band spacing as the large board, but starting at Y0 - 1 instead of 3.
    StringY[s] = band * (2 * s - 1) + Y0 - 1;
    HLine(p, StringY[s], 1, X0, X0 + Width, TColor(0xB0B0B0));
  }
  // Tones.
  p.setBrush(TColor(0x00FFFF));
  for (int i = 0; Notes && i < Count; ++i) {
    tBasicNote& t = Notes[i];
    // Tones above Highest are skipped before any string is chosen for them.
    if (t.Tone - Transposition > Highest) continue;
    if (t.StringNo == 0) AssignString(t, Transposition);
    const int s = t.StringNo;
    if (s < 1 || s > n) continue;
    const int fret = t.Tone - Transposition - c.StringPitches[s];
    if (fret < 0 || fret > shown) continue;
    int d = 0;
    for (int j = 0; j < i; ++j)
      if (Notes[j].Tone == t.Tone) ++d;
    const int e = c.Fretless && fret > 0 ? 0 : 4;
    // Each earlier equal tone shifts the dot 7 px toward the nut. A tone normally sits 4 px off
    // the fret line, but a stopped tone on a fretless board sits on it. For example, the second
    // copy on a fretted board is 11 px off.
    const int off = 7 * d + e;
    const int x = X0 + FretX[fret] - 2 + (c.LeftHanded ? off : -off);
    p.drawEllipse(QRect(x, StringY[s] - 2, 5, 5));
  }
  p.restore();
}
