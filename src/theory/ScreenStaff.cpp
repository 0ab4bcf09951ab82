// SPDX-License-Identifier: GPL-3.0-or-later
// The staff sheet: fields, staves and layout (drawing of notes is in
// ScreenStaff_Draw.cpp, note input in ScreenStaff_Input.cpp).
#include "theory/ScreenStaff.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollArea>
#include <climits>
#include <cstdlib>

#include "data/TextRoutines.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"
#include "theory/PictureRegistry.h"

int32_t NoteInputAccidental = 0;
bool NoteInputMouseAccidentals = false;

QImage& StaffBuffer() {
  static QImage buffer;
  return buffer;
}

// Starts at spacing 10, which sets StaffGap to 43 and fills the key-signature offsets.
TSheet::TSheet() { ApplySpacing(10); }

// For s = 10 the gap is 43, the flat offsets for k = 1..6 are 0, -15, 5, -10, 10, -5 and the sharp
// offsets are -14, 1, -19, -4, 11, -9. Index 0 is left untouched.
void TSheet::ApplySpacing(int s) {
  LineSpacing = s;
  StaffGap = 4 * s + 3;
  const int half = s / 2;
  const int flats[6] = {2 * s, half, (5 * s) / 2, s, 3 * s, (3 * s) / 2};
  const int sharps[6] = {0, (3 * s) / 2, -half, s, (5 * s) / 2, half};
  for (int k = 1; k <= 6; ++k) {
    KeySigFlatOffsets[k] = flats[k - 1] - 20;
    KeySigSharpOffsets[k] = sharps[k - 1] - 14;
  }
}

// Both sizes are 0 without a paint box.
int TSheet::PaintBoxHeight() const { return PaintBox ? PaintBox->height() : 0; }
int TSheet::PaintBoxWidth() const { return PaintBox ? PaintBox->width() : 0; }

// The height the sheet has to fit into: the visible part of the scroll box
// (what an earlier, taller fit may have left in the paint box is no guide),
// or the paint box itself when it does not scroll.
int TSheet::ViewHeight() const { return ScrollBox ? ScrollBox->height() - 18 : PaintBoxHeight(); }

void TSheet::SetPaintBoxHeight(int height) {
  if (!PaintBox || !ScrollBox) return;  // only a scrolling sheet changes its height
  PaintBox->resize(PaintBox->width(), height);
  // The extra 18 matches what ViewHeight subtracts from the scroll box.
  PaintBox->Tag = height + 18;  // kept by later area layouts
}

int TSheet::LetterOf(int naturalPitch) const {
  const int pc = FloorMod(naturalPitch, 12);
  // Positive KeyFifths spells with sharps; zero or negative spells with flats.
  return KeyFifths > 0 ? SharpSpelling[pc].Letter : FlatSpelling[pc].Letter;
}

bool TSheet::HasRoom() const {
  // Spacing above 8 always counts as room. At spacing 8 with gap 35, the box must be taller than
  // 131.
  return LineSpacing > 8 || 12 * LineSpacing + StaffGap < PaintBoxHeight();
}

int TSheet::NoteY(int n, int system, bool lower) const {
  const int s = LineSpacing;
  const int T = StaffTop + SystemHeight * system;
  // Each octave moves the head 3.5 s, and each letter step moves it s/2. Octave 5 is based at T +
  // 5s, so with s = 10 a tone one octave above middle C sits at T + 15.
  int y = T + 5 * s - ((7 * s) / 2) * (n / 12 - 5) - (s * LetterOf(n)) / 2;
  if (Clef == ctSingleF)
    y -= 6 * s;
  else if (Clef == ctSingleC)
    y -= 3 * s;
  else if (lower && IsGrandStaff())
    y += StaffGap - 2 * s;
  return y;
}

int TSheet::DrawStaves(QPainter& canvas, int y0, int right) {
  const int s = LineSpacing, g = StaffGap;
  canvas.save();
  canvas.setPen(QPen(Qt::black, 1));
  auto hline = [&](int y) { canvas.drawLine(16, y, right, y); };
  if (IsGrandStaff()) {
    // The brace is stretched over both staves and the gap, 8s + g + 1 rows.
    canvas.drawImage(QRect(2, y0, 12, 8 * s + g + 1), Pictures::Get("Image22"));
    canvas.drawImage(18, y0 + 3 * s - 44, Pictures::Get("Image12"));
    // The lower staff's top is y0 + 4s + g, so this F clef sits at that top + s - 9, as on a
    // single F staff.
    canvas.drawImage(18, y0 + 5 * s + g - 9, Pictures::Get("Image13"));
    for (int k = 0; k < 5; ++k) hline(y0 + 4 * s + g + k * s);
    canvas.drawLine(15, y0, 15, y0 + 8 * s + g + 1);
  } else {
    if (Clef == ctSingleG)
      canvas.drawImage(18, y0 + 3 * s - 44, Pictures::Get("Image12"));
    else if (Clef == ctSingleF)
      canvas.drawImage(18, y0 + s - 9, Pictures::Get("Image13"));
    else if (s == 10)
      canvas.drawImage(18, y0, Pictures::Get("Image1"));
    else
      canvas.drawImage(18, y0 + 1, Pictures::Get("Image2"));
    canvas.drawLine(15, y0, 15, y0 + 4 * s + 1);
  }
  for (int k = 0; k < 5; ++k) hline(y0 + k * s);

  // Key-signature glyphs start at x 51 and advance 8 each. The return adds 10 to the final x.
  int x = 51;
  if (ShowKeySignature) {
    const QImage sharp = Pictures::ListItem("ImageList_Staff", sgSharp, {kStaffGlyphWidth, kStaffGlyphHeight});
    const QImage flat = Pictures::ListItem("ImageList_Staff", sgFlat, {kStaffGlyphWidth, kStaffGlyphHeight});
    int bases[2] = {y0, 0};
    int baseCount = 1;
    if (IsGrandStaff()) {
      // One line below the lower staff's top, matching the single F base of y0 + s.
      bases[1] = y0 + g + 5 * s;
      baseCount = 2;
    } else if (Clef == ctSingleF) {
      bases[0] = y0 + s;
    } else if (Clef == ctSingleC) {
      bases[0] = y0 + s / 2;
    }
    // Signatures of more than six accidentals cannot be drawn.
    const int n = std::min(6, std::abs(KeyFifths));
    const QImage& glyph = KeyFifths < 0 ? flat : sharp;
    // The first row of the glyph's ink: where the lower staff's signature
    // begins (the key name stays above it).
    int inkTop = 0;
    // Scans rows until one has any non-transparent pixel. A wholly transparent glyph leaves inkTop
    // at its height.
    while (inkTop < glyph.height() && [&] {
      for (int c = 0; c < glyph.width(); ++c)
        if (qAlpha(glyph.pixel(c, inkTop)) > 0) return false;
      return true;
    }())
      ++inkTop;
    int lowerSignatureTop = INT_MAX;
    for (int k = 1; k <= n; ++k) {
      for (int b = 0; b < baseCount; ++b) {
        const int top = KeyFifths < 0 ? bases[b] + KeySigFlatOffsets[k] + 2 : bases[b] + KeySigSharpOffsets[k] + 1;
        canvas.drawImage(x, top, glyph);
        // Only lower-staff glyphs count. The value stays INT_MAX on a single staff or without
        // accidentals, so gapBottom falls back to the gap's end.
        if (b == 1) lowerSignatureTop = std::min(lowerSignatureTop, top + inkTop);
      }
      x += 8;
    }
    // Drawn only with the key signature shown and KeyFifths within -12..12.
    if (ShowKeyName && !KeyNameHeldBack && KeyFifths >= -12 && KeyFifths <= 12) {
      const int mode = KeyMode == 1 ? 1 : 0;
      const int pc = KeyTonic(mode, KeyFifths);
      const int spelling = KeyFifths < 0 ? FlatSpelling[pc].Count : -SharpSpelling[pc].Count;
      const QString name = ToneNameOf(pc, spelling);
      bool ok = false;
      QString text = FormatChecked(KeyNameFormat(mode), {name}, &ok);
      if (!ok) text = name;  // a language format that does not take one text
      QFont font = canvas.font();
      font.setPointSize(10);
      canvas.setFont(font);
      canvas.setPen(QColor(0x80, 0x80, 0x80));
      const QFontMetrics fm(font);
      // Vertically centred in the gap between the staves.
      int top = y0 + 4 * s + (g - fm.height()) / 2;
      int left = 38;
      // Clear of the G clef's tail (the picture reaches 26 pixels under the
      // third line): below it where the gap between the staves has the
      // room, else right of it. On a grand staff the name ends above the
      // lower staff and its key signature.
      if (IsGrandStaff() || Clef == ctSingleG) {
        const int clefBottom = y0 + 3 * s + 26;
        const int gapTop = y0 + 4 * s + 1;
        // For example, s = 10, g = 43, font height 16 and no lower signature: clefBottom y0 + 56,
        // gapBottom y0 + 82. The name fits under the clef, so top = max(y0 + 53, y0 + 57) = y0 +
        // 57.
        const int gapBottom = std::min(y0 + 4 * s + g, lowerSignatureTop) - 1;  // last free row
        if (!IsGrandStaff()) {
          top = std::max(top, clefBottom + 1);
        } else if (clefBottom + 1 + fm.height() <= gapBottom) {
          top = std::max(top, clefBottom + 1);
          top = std::min(top, gapBottom + 1 - fm.height());
        } else {
          // Right of the G clef picture with a 3-pixel gap, centred vertically in the free gap.
          left = 18 + Pictures::Get("Image12").width() + 3;
          top = gapTop + std::max(0, (gapBottom + 1 - gapTop - fm.height()) / 2);
        }
      }
      canvas.drawText(QRect(left, top, 1000, fm.height()), Qt::AlignLeft | Qt::AlignTop, text);
    }
  }
  canvas.restore();
  return x + 10;
}

bool TSheet::NotesWidth(const tNoteEx* notes, int firstCount, int secondCount) {
  // Negative counts count as 0, and a null list counts no chords. An entry with EndMark > 0 ends a
  // chord.
  const int total = std::max(0, firstCount) + std::max(0, secondCount);
  int chords = 0;
  for (int i = 0; notes && i < total; ++i)
    if (notes[i].EndMark > 0) ++chords;
  const int available =
      PaintBoxWidth() - (8 * std::abs(KeyFifths) * (ShowKeySignature ? 1 : 0) + 61) - 28;
  // For example, width 600 with 3 sharps shown gives 487 available. Ten entries in 4 chords need
  // 350 outside chord layout, or 300 in it.
  const int needed = ChordLayout ? 75 * chords : 25 * (total + chords);
  // Two systems only with a second run. Otherwise the flag is cleared, and a true return means
  // only an off-to-on switch.
  if (secondCount > 0 && needed > available) {
    const bool switched = !TwoSystems;
    TwoSystems = true;
    return switched;
  }
  TwoSystems = false;
  return false;
}

TSheet::TSpace TSheet::ComputeSpace(int s, int high, int low, int minHigh, int minLow, bool roomBelow,
                                    int height) {
  TSpace r{};
  // Each semitone takes 7s/24 pixels (3.5s per octave). For example, s = 10, high 82, minHigh 76
  // gives (9 × 70) / 24 = 26. MaxAbove caps the room above at pitch 108.
  r.NeedAbove = ((high - minHigh + 3) * s * 7) / 24;
  r.NeedBelow = ((minLow - low + 2) * s * 7) / 24;
  r.MaxAbove = ((108 - minHigh + 3) * s * 7) / 24;
  // This overwrites StaffGap; the view-height helpers restore it afterwards.
  StaffGap = 4 * s + 3;
  r.StaffHeight = IsGrandStaff() ? 8 * s + StaffGap : 4 * s;
  if (TwoSystems) {
    r.AvailAbove = (height - 2 * r.StaffHeight) / 6;
    if (3 * r.AvailAbove < StaffGap) r.AvailAbove = (height - StaffGap - 2 * r.StaffHeight) / 3;
  } else {
    // For example, height 300, s = 10, grand staff: 123 staff rows, a third of the rest is 59,
    // doubled above to 118, capped at 102, and the excess gives 75 below.
    r.AvailAbove = (height - r.StaffHeight) / 3;
  }
  r.AvailBelow = r.AvailAbove;
  if (Clef == ctDoubleF || Clef == ctSingleF || roomBelow)
    r.AvailBelow *= 2;
  else
    r.AvailAbove *= 2;
  if (r.AvailAbove > r.MaxAbove) {
    r.AvailBelow += r.AvailAbove - r.MaxAbove;
    r.AvailAbove = r.MaxAbove;
  }
  return r;
}

void TSheet::FitRange(int& high, int& low, int& minHigh, int& minLow) const {
  // Six semitones of headroom. Low moves down 2 only when above 2, and a low of 0 is replaced by
  // the clef's minimum below.
  high += 6;
  if (low > 2) low -= 2;
  minHigh = 76;
  minLow = 43;
  switch (Clef) {
    case ctSingleG: minHigh = 76; minLow = 65; break;
    case ctSingleF: minHigh = 55; minLow = 43; break;
    case ctSingleC: minHigh = 65; minLow = 55; break;
    default: break;
  }
  high = std::max(high, minHigh);
  if (low > minLow || low == 0) low = minLow;
}

int TSheet::ClefRoomAbove(int spacing) const {
  const bool gClef = IsGrandStaff() || Clef == ctSingleG;
  // 16 at spacing 10 and 22 at spacing 8.
  return gClef ? std::max(0, 44 - 3 * spacing + 2) : 0;
}

// A spacing fits when the tones have their room above and below the staff
// and the G clef is not cut at the sheet's top edge.
bool TSheet::Fits(const TSpace& sp, int spacing) const {
  return sp.NeedAbove < sp.AvailAbove && sp.NeedBelow < sp.AvailBelow && sp.AvailAbove >= ClefRoomAbove(spacing);
}

int TSheet::WholeStaffViewHeight(int high, int low, bool roomBelow) {
  int minHigh, minLow;
  FitRange(high, low, minHigh, minLow);
  const int keptGap = StaffGap;
  int h = 32;
  while (h < 1200 && !Fits(ComputeSpace(8, high, low, minHigh, minLow, roomBelow, h), 8)) ++h;
  StaffGap = keptGap;
  return std::min(h + std::max(0, RoomUnder), 1200);
}

int TSheet::StavesViewHeight(int high, int low, bool roomBelow) {
  int minHigh, minLow;
  FitRange(high, low, minHigh, minLow);
  const int keptGap = StaffGap;
  // Height 0 only matters for the Need values; the Avail values are not used here.
  const TSpace sp = ComputeSpace(8, high, low, minHigh, minLow, roomBelow, 0);
  StaffGap = keptGap;
  const int system = std::max(sp.NeedAbove, ClefRoomAbove(8)) + sp.StaffHeight + sp.NeedBelow;
  // A margin of 4 above and below what is drawn.
  return (TwoSystems ? 2 * system + std::max(sp.NeedAbove + sp.NeedBelow, 4 * 8 + 3) : system) + 8;
}

void TSheet::FitPitchRange(int high, int low, bool roomBelow) {
  int minHigh, minLow;
  FitRange(high, low, minHigh, minLow);

  // RoomUnder is kept free below; negative values count as 0.
  const int view = ViewHeight();
  const int staffView = std::max(0, view - std::max(0, RoomUnder));
  TSpace sp = ComputeSpace(10, high, low, minHigh, minLow, roomBelow, staffView);
  if (Fits(sp, 10)) {
    ApplySpacing(10);
    TopMargin = sp.AvailAbove;
    SetPaintBoxHeight(view);
  } else {
    // Spacing 8 is applied before the second try, so it stays even when this fit fails.
    ApplySpacing(8);
    sp = ComputeSpace(8, high, low, minHigh, minLow, roomBelow, staffView);
    if (Fits(sp, 8)) {
      TopMargin = sp.AvailAbove;
      SetPaintBoxHeight(view);
    } else {
      // Not even spacing 8 fits: the sheet grows and scrolls.
      const int t = TwoSystems ? 1 : 0;
      // The height holds the needs of each system, plus the space between systems when there are
      // two; 60 and RoomUnder are added below, with a cap of 1200.
      const int h = (t + 1) * (sp.NeedBelow + sp.StaffHeight + sp.NeedAbove) +
                    t * std::max(sp.NeedAbove + sp.NeedBelow, StaffGap);
      // Setting Avail to Need lets SystemHeight below be built from the needs alone.
      sp.AvailAbove = sp.NeedAbove;
      sp.AvailBelow = sp.NeedBelow;
      SetPaintBoxHeight(std::min(h + 60 + std::max(0, RoomUnder), 1200));
      TopMargin = std::max(10, sp.NeedAbove) + 12;
    }
  }
  const int s = LineSpacing;
  // The room above and below (at least one gap) plus the staff lines, plus a second staff and its
  // gap on a grand staff.
  SystemHeight = std::max(std::max(sp.NeedAbove, sp.AvailAbove) + std::max(sp.NeedBelow, sp.AvailBelow),
                          StaffGap) +
                 4 * s + (IsGrandStaff() ? 4 * s + StaffGap : 0);
  UpdatePitchLimits();
}

void TSheet::UpdatePitchLimits() {
  const int H = PaintBoxHeight(), m = TopMargin, s = LineSpacing, g = StaffGap;
  // Turns pixels back into semitones, the inverse of ComputeSpace's 7s/24. For example, s = 10,
  // margin 45, G staff: q(35) = 12, so highest is 87.
  auto q = [s](int v) { return (v * 24) / (7 * s); };
  int highest, lowest;
  switch (Clef) {
    case ctSingleG:
      highest = q(m - 10) + 75;
      lowest = 64 - q(H - m - 4 * s - 10);
      break;
    case ctSingleF:
      highest = q(m - 10) + 53;
      lowest = 43 - q(H - m - 4 * s - 10);
      break;
    case ctSingleC:
      highest = q(m - 10) + 63;
      lowest = 53 - q(H - m - 4 * s - 10);
      break;
    default:
      highest = q(m - 10) + 75;
      lowest = 43 - q(H - m - 8 * s - g - 10);
      break;
  }
  // Clamped to pitches 12..120.
  highest = std::min(highest, 120);
  lowest = std::max(lowest, 12);
  // A limit on a pitch that IsBlackKey reports is moved one step inward.
  if (IsBlackKey(highest)) --highest;
  if (IsBlackKey(lowest)) ++lowest;
  HighestPitch = highest;
  LowestPitch = lowest;
}
