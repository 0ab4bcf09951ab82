// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ToneRangeKeyboard.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenStaff.h"

// The two limits: [0] the lowest root, [1] the highest. The mouse functions change them, the
// painters read them, and the staff painter stores each head's X and Y here for hit tests.
std::array<tNoteEx, 2> RangeMarks{};
// Fewest semitones allowed between the two limits; the dialog's Prepare sets it.
int MinRangeSpan = 11;
// 0 when nothing is dragged, else 1 or 2 for the limit RangeMarks[RangeDragMark - 1] being
// dragged.
uint16_t RangeDragMark = 0;
// Anchor for a drag on the staff: the pointer's distance from it picks the accidental.
int RangeDragOriginX = 0;
// -1, 0 or 1 semitone added to the staff pitch under the pointer.
int RangeDragAccidental = 0;
// Widget repainted after each change and source of the picture width; when null, the widths come
// from the constants.
QWidget* RangePaintBox = nullptr;
tMicroGuitar* RangeMicroGuitar = nullptr;

// The dialog's pictures live in this static library: make sure the linker keeps them.
static void InitSetupPictureResources() { Q_INIT_RESOURCE(setup); }
void InitSetupPictures() {
  // A function-local static is set once, so the resource is registered on the first call only.
  static const bool done = (InitSetupPictureResources(), true);
  (void)done;
}

namespace {

// Division rounding down, given FloorMod's remainder in 0..m-1: FloorDiv(-1, 12) = (-1 - 11) / 12
// = -1.
constexpr int FloorDiv(int a, int m) { return (a - FloorMod(a, m)) / m; }

// The keyboard picture starts at F: mark x within an octave from F, and the
// pitch offsets of the white keys and of the black-key slots.
constexpr std::array<int, 12> kMarkX = {2, 7, 13, 18, 24, 29, 35, 46, 51, 57, 62, 68};
// Semitones from F of the white keys F, G, A, B, C, D, E; each white key is 11 pixels wide, so an
// octave is 77.
constexpr std::array<int, 7> kWhiteOffset = {0, 2, 4, 6, 7, 9, 11};
// Slots 3 and 6 lie where no black key is; the black-row test in RangeKeyAtPoint keeps the pointer
// out of them.
constexpr std::array<int, 7> kBlackOffset = {1, 3, 5, 5, 8, 10, 12};

// True for the distances from F that land on black keys: 1, 3, 5, 8 and 10 semitones mod 12.
bool BlackFromF(int d) {
  const int m = FloorMod(d, 12);
  return m == 1 || m == 3 || m == 5 || m == 8 || m == 10;
}

int PictureWidth(int kind) {
  if (RangePaintBox) return RangePaintBox->width();
  if (kind == 1) return kRangePianoWidth;
  if (kind == 2 && RangeMicroGuitar) return RangeMicroGuitar->Width;
  return kRangeStaffWidth;
}

void Repaint() {
  if (RangePaintBox) RangePaintBox->update();
}

void SetPitch(tNoteEx& n, int pitch, int spelling) {
  n.Note.Tone = int8_t(pitch);
  n.Note.Spelling = int8_t(spelling);
}

// The tone under the pointer for the kind; false where there is none.
bool ToneAt(int x, int y, int kind, tNoteEx& n) {
  n = tNoteEx{};
  if (kind == 1) {
    RangeKeyAtPoint(x, y, n);
    return true;
  }
  if (kind == 2) return RangeFretNoteAt(x, y, n);
  RangeStaffNoteAt(x, y, false, n);
  return true;
}

// A dragged or pressed tone never leaves the picture's tones (the staff
// reaches 40..109 otherwise, and high roots push interval tones past 127).
void ClampToBounds(tNoteEx& n, int kind) {
  int lo = 0, hi = 0;
  RangeBounds(kind, lo, hi);
  const int p = std::clamp<int>(n.Note.Tone, lo, hi);
  if (p != n.Note.Tone) SetPitch(n, p, 0);
}

}  // namespace

void RangeBounds(int Kind, int& Low, int& High) {
  // The fretboard's own range, moved by its transposition and kept within 1..127, is used only
  // once the fretboard has one; otherwise the fixed range applies.
  if (Kind == 2 && RangeMicroGuitar && RangeMicroGuitar->Highest > RangeMicroGuitar->Lowest) {
    Low = std::max(1, RangeMicroGuitar->Lowest + RangeMicroGuitar->Transposition);
    High = std::min(127, RangeMicroGuitar->Highest + RangeMicroGuitar->Transposition);
    return;
  }
  Low = kRangeLowest;
  High = kRangeHighest;
}

void SetToneRange(int Low, int High, int Kind) {
  RangeMarks[0] = tNoteEx{};
  RangeMarks[1] = tNoteEx{};
  SetPitch(RangeMarks[0], Low, 0);
  SetPitch(RangeMarks[1], High, 0);
  // Out-of-range bytes from a file arrive here as they were stored.
  RangeMarks[0].Note.Tone = int8_t(std::clamp(Low, 0, 127));
  RangeMarks[1].Note.Tone = int8_t(std::clamp(High, 0, 127));
  ClampToneRange(Kind);
  Repaint();
}

// Raises the low limit to the lower bound, lifts the high one to keep the span, caps it at the
// upper bound, and pulls the low one down again; e.g. bounds 40..109, span 11, marks 100 and 105
// end as 98 and 109.
void ClampToneRange(int Kind) {
  int lo = 0, hi = 0;
  RangeBounds(Kind, lo, hi);
  int low = RangeMarks[0].Note.Tone, high = RangeMarks[1].Note.Tone;
  const int lowBefore = low, highBefore = high;
  low = std::max(low, lo);
  if (high < low + MinRangeSpan) high = low + MinRangeSpan;
  high = std::min(high, hi);
  if (low > high - MinRangeSpan) low = high - MinRangeSpan;
  // Only a moved limit loses its spelling.
  if (low != lowBefore) SetPitch(RangeMarks[0], low, 0);
  if (high != highBefore) SetPitch(RangeMarks[1], high, 0);
}

// Maps a point to a key on the picture, whose first F is pitch 41; e.g. X 60, Y 10 lies in the
// black row, slot (60 - 5) / 11 = 5 gives 41 + 10 = 51, while the same X lower gives white key 5,
// 41 + 9 = 50.
void RangeKeyAtPoint(int X, int Y, tNoteEx& Note) {
  Note = tNoteEx{};
  X = std::max(X, 0);
  const int m = X % 77;
  // x mod 77 = 48 lies over the C key, past the A-sharp: the white key decides there.
  const bool blackRow = Y <= 19 && !(m <= 4 || (m >= 37 && m <= 48) || m >= 70);
  int pitch;
  if (blackRow) {
    const int i = (X - 5) / 11;
    pitch = 41 + 12 * (i / 7) + kBlackOffset[size_t(i % 7)];
  } else {
    const int i = X / 11;
    pitch = 41 + 12 * (i / 7) + kWhiteOffset[size_t(i % 7)];
  }
  SetPitch(Note, std::min(pitch, 127), 0);
}

bool RangeFretNoteAt(int X, int Y, tNoteEx& Note) {
  Note = tNoteEx{};
  if (!RangeMicroGuitar) return false;
  tBasicNote n;
  if (!RangeMicroGuitar->NoteAtPoint(n, X, Y)) return false;
  // The picture's note is moved by the transposition; pitches outside 1..127 count as no note.
  const int pitch = n.Tone + RangeMicroGuitar->Transposition;
  if (pitch < 1 || pitch > 127) return false;
  Note.Note = n;
  Note.Note.Tone = int8_t(pitch);
  return true;
}

void RangeStaffNoteAt(int X, int Y, bool MarksOnly, tNoteEx& Note) {
  Note = tNoteEx{};
  if (MarksOnly) {
    // Hits a drawn head within 8 pixels across and 5 down of its stored position; a miss leaves
    // the note empty with tone 0, which callers test.
    for (const tNoteEx& m : RangeMarks)
      if (std::abs(X - m.X) < 8 && std::abs(Y - m.Y) < 5) {
        Note = m;
        return;
      }
    return;
  }
  // Far below the picture the bass part's step would turn negative.
  Y = std::clamp(Y, 5, kRangeStaffHeight - 1);
  int pitch;
  // Each staff step is 4 pixels; the treble part above y 70 is limited to 60..108 and the bass
  // part to 41..59.
  if (Y < 70) {
    const int s = std::max(0, ((180 - (Y - 3)) * 2) / 8);
    pitch = std::clamp(12 * (s / 7) + 12 + LetterPitch[size_t(s % 7)], 60, 108);
  } else {
    const int s = std::max(0, ((185 - (Y - 2)) * 2) / 8);
    pitch = std::clamp(12 * (s / 7) + 12 + LetterPitch[size_t(s % 7)], 41, 59);
  }
  // Within 20 pixels of the anchor the note is natural, 21 to 80 to the left flat and to the right
  // sharp; past 80 the anchor follows the pointer and the accidental stays.
  const int d = X - RangeDragOriginX;
  if (d < -80) {
    RangeDragOriginX = X + 80;
  } else if (d <= -21) {
    RangeDragAccidental = -1;
  } else if (d <= 20) {
    RangeDragAccidental = 0;
  } else if (d <= 80) {
    RangeDragAccidental = 1;
  } else {
    RangeDragOriginX = X - 80;
  }
  // The spelling cancels the accidental, so pitch plus spelling is the natural note the painter
  // places on the staff.
  SetPitch(Note, pitch + RangeDragAccidental, -RangeDragAccidental);
}

void RangeMouseDown(int Button, int X, int Y, int Kind) {
  if (Button != 0) return;
  X = std::max(X, 0);
  Y = std::max(Y, 0);
  tNoteEx pressed;
  if (Kind != 1 && Kind != 2) {
    // Each press on the staff starts a new anchor with no accidental.
    RangeDragOriginX = X;
    RangeDragAccidental = 0;
    // A press on a drawn head takes that limit even when it carries an accidental.
    RangeStaffNoteAt(X, Y, true, pressed);
    // Tone 0 means no head was hit, so the pitch under the pointer is used.
    if (pressed.Note.Tone == 0) RangeStaffNoteAt(X, Y, false, pressed);
  } else if (!ToneAt(X, Y, Kind, pressed)) {
    return;
  }
  ClampToBounds(pressed, Kind);
  const int p = pressed.Note.Tone;
  int low = RangeMarks[0].Note.Tone, high = RangeMarks[1].Note.Tone;
  // A press on a limit's tone starts dragging that limit; any other press moves the nearer limit
  // there at once.
  RangeDragMark = p == low ? 1 : p == high ? 2 : 0;
  if (RangeDragMark == 0) {
    // The midpoint picks the limit: e.g. with limits 55 and 72 and span 11, a press on 62 is below
    // 63, so the low limit moves, but only to 72 - 11 = 61.
    const int mid = low + (high - low) / 2;
    tNoteEx moved = pressed;
    // The new mark drops the string and position of the picked note; the staff painter fills in X
    // and Y again.
    moved.Note.StringNo = 0;
    moved.X = moved.Y = 0;
    if (p > mid) {
      if (p < low + MinRangeSpan) SetPitch(moved, low + MinRangeSpan, 0);
      RangeMarks[1] = moved;
    } else {
      if (p > high - MinRangeSpan) SetPitch(moved, high - MinRangeSpan, 0);
      RangeMarks[0] = moved;
    }
    ClampToneRange(Kind);
  }
  Repaint();
}

tRangePointer RangeMouseMove(int X, int Y, int Kind) {
  const bool staff = Kind != 1 && Kind != 2;
  // Outside the picture nothing changes; the pointer stays hidden only while a staff drag runs.
  if (X <= 0 || X >= PictureWidth(Kind)) return RangeDragMark != 0 && staff ? rpHidden : rpDefault;
  if (RangeDragMark != 0) {
    tNoteEx n;
    if (ToneAt(X, Y, Kind, n)) {
      ClampToBounds(n, Kind);
      tNoteEx& dragged = RangeMarks[RangeDragMark - 1];
      const int p = n.Note.Tone;
      if (p != dragged.Note.Tone) {
        // A move is taken only when the span still holds, so a limit cannot be dragged past or too
        // near the other; a refused move leaves the mark where it was.
        if (RangeDragMark == 1 && p + MinRangeSpan <= RangeMarks[1].Note.Tone)
          RangeMarks[0] = n;
        else if (RangeDragMark == 2 && p - MinRangeSpan >= RangeMarks[0].Note.Tone)
          RangeMarks[1] = n;
        Repaint();
      }
    }
    return staff ? rpHidden : rpDefault;
  }
  // With no drag running, a shape is offered only over a limit's mark.
  tNoteEx n;
  if (Kind == 1) {
    RangeKeyAtPoint(X, Y, n);
    if (n.Note.Tone == RangeMarks[0].Note.Tone || n.Note.Tone == RangeMarks[1].Note.Tone) return rpHorizontal;
  } else if (Kind == 2) {
    if (RangeFretNoteAt(X, Y, n) &&
        (n.Note.Tone == RangeMarks[0].Note.Tone || n.Note.Tone == RangeMarks[1].Note.Tone))
      return rpFourWay;
  } else {
    RangeStaffNoteAt(X, Y, true, n);
    if (n.Note.Tone != 0) return rpVertical;
  }
  return rpDefault;
}

// Returns whether a drag was running; only the left button ends it.
bool RangeMouseUp(int Button) {
  const bool wasOn = RangeDragMark != 0;
  if (Button == 0) RangeDragMark = 0;
  return wasOn;
}

// ---------------------------------------------------------------------------
// Painting

void RangePianoMarkPoint(int Pitch, int& X, int& Y) {
  // Mark point for a pitch: x is its place in the octave plus 77 per octave plus 3, y is 17 on a
  // black key and 29 on a white one; e.g. 13 semitones above the lowest gives 7 + 77 + 3 = 87, y
  // 17.
  const int d = Pitch - kRangeLowest;
  X = kMarkX[size_t(FloorMod(d, 12))] + 77 * FloorDiv(d, 12) + 3;
  Y = BlackFromF(d) ? 17 : 29;
}

void PaintRangePiano(QPainter& Canvas, int Width) {
  InitSetupPictures();
  Canvas.drawImage(0, 0, Pictures::Get(QStringLiteral("Image29")));
  // The C keys carry their names (white key 4 of every octave from F), under
  // the limits' marks.
  {
    QFont font = Canvas.font();
    font.setPixelSize(8);
    Canvas.setFont(font);
    Canvas.setPen(QColor(0x50, 0x50, 0x50));
    // The C key is white key 4 of each octave from F, at x 11 times the key, and 7 semitones above
    // that octave's F.
    for (int key = 4; 11 * key < Width; key += 7)
      Canvas.drawText(QRect(11 * key - 1, 22, 13, 12), Qt::AlignHCenter | Qt::AlignBottom,
                      MidiToneName(kRangeLowest + 12 * (key / 7) + 7, true));
  }
  int x[2], y[2];
  for (int i = 0; i < 2; ++i) RangePianoMarkPoint(RangeMarks[size_t(i)].Note.Tone, x[i], y[i]);
  const QColor red(255, 0, 0), green(0, 0x80, 0), lime(0, 255, 0);
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(red, 2);
  pen.setCapStyle(Qt::FlatCap);
  Canvas.setPen(pen);
  // Along the top edge the part outside the range is drawn red and the part between the marks
  // green.
  Canvas.drawLine(0, 1, x[0], 1);
  pen.setColor(green);
  Canvas.setPen(pen);
  Canvas.drawLine(x[0], 1, x[1], 1);
  pen.setColor(red);
  Canvas.setPen(pen);
  Canvas.drawLine(x[1], 1, Width, 1);
  Canvas.setPen(QPen(green, 1));
  Canvas.setBrush(lime);
  for (int i = 0; i < 2; ++i) Canvas.drawEllipse(QRect(x[i] - 3, y[i] - 3, 6, 6));
  Canvas.setBrush(Qt::NoBrush);
}

void PaintRangeGuitar(QPainter& Canvas) {
  if (!RangeMicroGuitar) return;
  tBasicNote notes[2] = {RangeMarks[0].Note, RangeMarks[1].Note};
  // The marks hold sounding pitches while the fretboard draws untransposed notes, so the
  // transposition is taken off.
  for (tBasicNote& n : notes) n.Tone = int8_t(n.Tone - RangeMicroGuitar->Transposition);
  RangeMicroGuitar->Draw(Canvas, notes, 2, 0, 0);
}

void PaintRangeStaff(QPainter& Canvas) {
  InitSetupPictures();
  Canvas.drawImage(0, 0, Pictures::Get(QStringLiteral("Image31")));
  const QSize item(kStaffGlyphWidth, kStaffGlyphHeight);
  const QImage head = Pictures::ListItem(QStringLiteral("ImageList_Staff"), sgSmallWhole, item);
  const QImage flat = Pictures::ListItem(QStringLiteral("ImageList_Staff"), sgFlat, item);
  const QImage sharp = Pictures::ListItem(QStringLiteral("ImageList_Staff"), sgSharp, item);
  Canvas.setRenderHint(QPainter::Antialiasing, false);
  int firstY = 0;
  for (int i = 0; i < 2; ++i) {
    tNoteEx& m = RangeMarks[size_t(i)];
    const int pitch = m.Note.Tone;
    // Pitch plus spelling is the natural note whose letter and octave place the head, 4 pixels per
    // step, with bass notes moved 5 pixels lower.
    const int w = pitch + m.Note.Spelling;
    const int letter = FlatSpelling[size_t(FloorMod(w, 12))].Letter;
    int y = 4 * (10 - 7 * (FloorDiv(w, 12) - 6) - letter);
    if (w < 60) y += 5;
    const int n = 12 * FloorDiv(w, 12) + LetterPitch[size_t(letter)];
    // The upper limit's head moves 14 pixels right when it would overlap the lower one's.
    const int shift = i == 1 && std::abs(y - firstY) < 8 ? 14 : 0;
    Canvas.setPen(QPen(Qt::black, 1));
    // Ledger lines above the staff for notes from 80 up, and the single line at y 68 for pitch 60.
    if (n >= 80) {
      const int count = (7 * ((n - 72) / 12) + letter - 3) / 2;
      for (int j = 1; j <= count; ++j) Canvas.drawLine(63 + shift, 28 - 8 * j, 81 + shift, 28 - 8 * j);
    } else if (n == 60) {
      Canvas.drawLine(63 + shift, 68, 81 + shift, 68);
    }
    Canvas.drawImage(65 + shift, y - 4, head);
    // The head's centre is kept for RangeStaffNoteAt's hit test.
    m.X = 73 + shift;
    m.Y = y;
    // The second accidental moves 9 pixels left when the first mark has one and the heads are
    // within 24 pixels vertically.
    const int a = i == 1 && RangeMarks[0].Note.Spelling != 0 && std::abs(y - firstY) <= 24 ? 9 : 0;
    // A flat or sharp is drawn when the sounding pitch is one semitone under or over the letter's
    // natural pitch.
    if (pitch == n - 1)
      Canvas.drawImage(57 - a, y - 17, flat);
    else if (pitch == n + 1)
      Canvas.drawImage(56 - a, y - 13, sharp);
    if (i == 0) firstY = y;
  }
}
