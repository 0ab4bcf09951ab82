// SPDX-License-Identifier: GPL-3.0-or-later
// Tunings, fretboard geometry, hit test and string assignment.
#include "theory/ScreenGuitar.h"

#include "theory/NoteUtils.h"

#include "theory/PaintBox.h"
#include <cfenv>
#include <cmath>

std::array<QString, 6> StringKindNames;
QString StringCountText;
std::array<tStringTuning, StringTuningRows> StringTunings;
// Set by SelectStringTuning and read by all the geometry, hit testing and string assignment below.
tCurrentStringTuning CurrentStringTuning;

namespace {

// Pitches and weights fill from index 1, and index 0 stays default. Count is the number of
// pitches, and more weights than pitches are allowed: the custom row has 8 weights for 6 pitches.
tStringTuning Row(uint8_t kind, uint8_t dots, std::initializer_list<int> pitches,
                  std::initializer_list<int> weights, bool octave, bool showCount, const char* name) {
  tStringTuning t;
  t.Kind = kind;
  t.DotKind = dots;
  t.Count = uint8_t(pitches.size());
  int s = 1;
  for (int p : pitches) t.Pitches[s++] = uint8_t(p);
  s = 1;
  for (int w : weights) t.Weights[s++] = uint8_t(w);
  t.OctaveTransposing = octave;
  t.ShowStringCount = showCount;
  t.Name = QString::fromLatin1(name);
  return t;
}

// The six-string default for the custom row, used at reset and whenever a loaded custom tuning is
// invalid.
tStringTuning BuiltInCustomRow() {
  tStringTuning t = Row(0, 1, {76, 71, 67, 62, 57, 52}, {1, 1, 2, 2, 3, 3, 4, 4}, true, false, "xCustom");
  return t;
}

// Number of strings usable for geometry: the current count kept within 1..8,
// so no layout or hit test divides by zero or indexes past the tables.
int UsableStringCount() { return std::clamp(CurrentStringTuning.StringCount, 1, MaxStrings); }

// Name of an open string for the tuning captions: a black key is named as the
// flat of the letter above.
QString OpenStringName(int pitch) { return ToneNameOf(pitch, SharpSpelling[FloorMod(pitch, 12)].Count); }

}  // namespace

// So 2.5 gives 2 and 3.5 gives 4, unlike std::round.
int PascalRound(double v) {
  // The default rounding mode rounds halves to the even neighbour.
  return int(std::nearbyint(v));
}

void ResetStringTunings() {
  StringKindNames = {"xStrings", "xGuitar", "xBass", "xViolin", "xCello", "xBanjo"};
  StringCountText = "x%d string";
  StringTunings = {
      Row(1, 1, {76, 71, 67, 62, 57, 52}, {1, 1, 1, 2, 2, 3}, true, true, "xStandard"),
      Row(1, 1, {76, 71, 67, 62, 57, 50}, {1, 1, 1, 2, 2, 3}, true, true, "xDrop D"),
      Row(1, 1, {76, 71, 67, 62, 57, 52, 47}, {1, 1, 1, 2, 2, 3, 3}, true, true, "xStandard"),
      Row(1, 1, {76, 71, 67, 62, 57, 52, 45}, {1, 1, 1, 2, 2, 3, 3}, true, true, "xJazz/Drop A"),
      Row(2, 1, {55, 50, 45, 40}, {2, 3, 3, 4}, true, true, "xStandard"),
      Row(2, 1, {55, 50, 45, 40, 35}, {2, 2, 3, 3, 4}, true, true, "xStandard"),
      Row(2, 1, {60, 55, 50, 45, 40}, {2, 2, 3, 3, 4}, true, true, "xJazz"),
      Row(2, 1, {60, 55, 50, 45, 40, 35}, {2, 2, 3, 3, 4, 4}, true, true, "xStandard"),
      Row(3, 0, {76, 69, 62, 55}, {1, 1, 1, 2}, false, false, "xStandard"),
      Row(4, 0, {57, 50, 43, 36}, {1, 2, 2, 3}, false, false, "xStandard"),
      Row(5, 2, {69, 62, 55, 48}, {1, 1, 1, 2}, false, false, "xTenor"),
      Row(5, 2, {64, 59, 55, 50}, {1, 1, 1, 2}, false, false, "xPlectrum"),
      BuiltInCustomRow(),
  };
  // The current tuning goes back to its defaults, and a later SelectStringTuning fills it in.
  CurrentStringTuning = tCurrentStringTuning{};
}

namespace {
// Objects in one translation unit are initialised in order of definition, so the globals above
// already exist when this constructor fills them.
struct TuningInit {
  TuningInit() { ResetStringTunings(); }
} g_tuningInit;
}  // namespace

void SelectStringTuning(int Index) {
  if (Index < 0 || Index >= StringTuningRows) return;
  const tStringTuning& r = StringTunings[Index];
  auto& c = CurrentStringTuning;
  // The weights are clamped to 1..4, so an unused slot with weight 0 becomes 1. Slot 0 is copied
  // unclamped. Kinds 3 and 4 are drawn fretless, and an out-of-range dot kind falls back to 0.
  c.StringCount = std::clamp<int>(r.Count, 1, MaxStrings);
  for (int s = 1; s <= MaxStrings; ++s) {
    c.StringPitches[s] = r.Pitches[s];
    c.StringWeights[s] = std::clamp<uint8_t>(r.Weights[s], 1, 4);
  }
  c.StringPitches[0] = r.Pitches[0];
  c.StringWeights[0] = r.Weights[0];
  c.DotKind = r.DotKind < FretDotSets.size() ? r.DotKind : 0;
  const bool fretless = r.Kind == 3 || r.Kind == 4;
  c.Fretless = fretless;
  c.DrawnFrets = fretless ? FretlessFrets : AllFrets;
}

bool IsValidCustomTuning(const tStringTones& Tones) {
  const int n = Tones[0];
  if (n < CustomStringsMin || n > CustomStringsMax) return false;
  // Only the first n slots are checked; the remaining slots may hold anything.
  for (int s = 1; s <= n; ++s)
    if (Tones[s] < CustomStringLowest || Tones[s] > CustomStringHighest) return false;
  return true;
}

bool LoadCustomStringTuning(const tStringTones& Tones) {
  tStringTuning& row = StringTunings[CustomTuningRow];
  // An invalid tuning resets the row to the built-in default but keeps the row's current name, and
  // the caller gets false.
  if (!IsValidCustomTuning(Tones)) {
    const QString name = row.Name;
    row = BuiltInCustomRow();
    row.Name = name;
    return false;
  }
  // Weights, kind and the other fields keep their previous values.
  row.Pitches = Tones;  // all nine bytes, index 0 the count
  row.Count = Tones[0];
  return true;
}

QString StringTuningCaption(int Index) {
  if (Index < 0 || Index >= StringTuningRows) return {};
  const tStringTuning& r = StringTunings[Index];
  // The custom row shows its name plus "...". Other rows show the kind name, an optional count
  // text with %d replaced, and then the name followed by the open-string names, joined with no
  // separator.
  if (Index == CustomTuningRow) return r.Name + "...";
  QString s = r.Kind < StringKindNames.size() ? StringKindNames[r.Kind] : QString();
  if (r.ShowStringCount) {
    QString count = StringCountText;
    count.replace("%d", QString::number(r.Count));
    s += ' ' + count;
  }
  s += " (" + r.Name + " - ";
  for (int k = 1; k <= std::min<int>(r.Count, MaxStrings); ++k) s += OpenStringName(r.Pitches[k]);
  s += ')';
  return s;
}

// Picks the first string, counting from string 1 (the highest), whose open pitch is at or below
// the transposed note; that is, the highest string the note can be played on without going below
// the nut. In standard tuning, 72 gets string 2 (71). A note below every string gets 0, and no
// upper fret limit is checked.
void AssignString(tBasicNote& Note, int Transposition) {
  const auto& c = CurrentStringTuning;
  const int n = UsableStringCount();
  const int t = Note.Tone - Transposition;
  Note.StringNo = 0;
  for (int s = 1; s <= n; ++s)
    if (c.StringPitches[s] <= t) {
      Note.StringNo = uint8_t(s);
      return;
    }
}

void AssignLowString(tBasicNote& Note) {
  const auto& c = CurrentStringTuning;
  const int n = UsableStringCount();
  const int low = c.StringPitches[n];
  // Folds the note into the octave starting at the lowest open string. With low 52 and tone 59:
  // (59 + 48 - 52) mod 12 = 7, so p = 59, which lands on string 5 (57).
  const int p = low + FloorMod(Note.Tone + 48 - low, 12);
  int s = 0;
  for (int k = 1; k <= n; ++k)
    if (c.StringPitches[k] <= p) {
      s = k;
      break;
    }
  // Any string above the second-lowest is moved to string n-1, so the result is one of the two
  // lowest strings, or 0.
  if (s > 0 && s < n - 1) s = n - 1;
  Note.StringNo = uint8_t(s);
}

// ---------------------------------------------------------------- geometry

tGuitarBase::tGuitarBase() = default;

void tGuitarBase::ComputeFrets(int W, int Offset) {
  const int shown = std::clamp(FretsShown, 1, MaxFrets);
  // S is chosen so that the last shown fret lands at W. With 12 frets, 1.05946^12 is about 2, so S
  // is about 2W. With W = 600, fret 1 is at about 1200 - 1132.6, which rounds to 67, before Offset
  // is added.
  const float S = float(double(W) / (1.0 - std::pow(1.05946, double(24 - shown)) / 4.0));
  float t = S;
  FretX[0] = Offset;
  for (int k = 1; k <= MaxFrets; ++k) {
    t = float(double(t) * 0.943874);
    FretX[k] = PascalRound(double(S) - double(t)) + Offset;
  }
  // Mirroring uses Width, not W + Offset, so Width must be set before this runs.
  if (CurrentStringTuning.LeftHanded)
    for (int& x : FretX) x = Width - x;
}

void tGuitarBase::ComputeRange() {
  const auto& c = CurrentStringTuning;
  // With standard tuning and 12 frets shown, the range is 52..88.
  Highest = c.StringPitches[1] + FretsShown;
  Lowest = c.StringPitches[UsableStringCount()];
}

bool tGuitarBase::NoteAtPoint(tBasicNote& Note, int X, int Y) const {
  const auto& c = CurrentStringTuning;
  const int n = UsableStringCount();
  if (Height < 2 || Width < 2) return false;
  Y = std::clamp(Y, 1, Height - 1);
  X = std::clamp(X, 1, Width - 1);
  int k = MaxFrets;
  for (int f = 0; f < MaxFrets; ++f) {
    // Finds the first fret line at or to the right of X; k = 0 means the open string. If no line
    // is found, k stays MaxFrets and is then rejected.
    const bool found = c.LeftHanded ? FretX[f] - 1 <= X : FretX[f] - 1 >= X;
    if (found) {
      k = f;
      break;
    }
  }
  if (k > FretsShown) return false;
  const int band = std::max(Height / n, 1);
  // With Height 75 and 6 strings, each band is 12 pixels. Y = 40 with TopMargin 3 gives 37 / 12 +
  // 1 = 4, so string 4.
  const int s = std::clamp((Y - TopMargin) / band + 1, 1, n);
  const int pitch = c.StringPitches[s] + k;
  if (pitch < Lowest || pitch > Highest) return false;
  Note.Tone = int8_t(pitch);
  Note.Spelling = 0;
  Note.StringNo = uint8_t(s);
  return true;
}

template <class GetNote>
void tGuitarBase::ResolveClashes(int Count, GetNote get) const {
  const auto& c = CurrentStringTuning;
  const int n = UsableStringCount();
  // Walks down from the second-highest index. A note on the same string as the note above it, or a
  // higher one, moves to the string just below that note's string. The move needs room left for
  // the i notes still to come (n - StringNo > i). For example, 65 and 64 both land on string 4,
  // and 64 then moves to string 5 at fret 7.
  for (int i = Count - 2; i >= 0; --i) {
    tBasicNote& me = get(i);
    const tBasicNote& above = get(i + 1);
    const int next = above.StringNo + 1;
    if (me.StringNo <= above.StringNo && n - me.StringNo > i && next <= n) {
      const int fret = me.Tone - Transposition - c.StringPitches[next];
      // A tuning whose lower string lies above a higher one would need a
      // fret below the nut there: such a move is not made.
      if (fret >= 0 && fret <= FretsShown) me.StringNo = uint8_t(next);
    }
  }
}

void tGuitarBase::AssignChordStrings(tBasicNote* Notes, int Count) const {
  if (Count <= 0 || !Notes) return;
  AssignString(Notes[Count - 1], Transposition);
  // Each note is assigned on its own first, and only then are clashes resolved.
  for (int i = Count - 2; i >= 0; --i) AssignString(Notes[i], Transposition);
  ResolveClashes(Count, [&](int i) -> tBasicNote& { return Notes[i]; });
}

// ---------------------------------------------------------------- tGuitar

tGuitar::tGuitar() { TopMargin = 3; }

void tGuitar::Layout() {
  const int n = UsableStringCount();
  const int band = 2 * n;
  // The height is rounded down to a multiple of 2n, plus 3. With AreaHeight 100 and 6 strings: 87
  // / 12 = 7, so 84 + 3 = 87. The 10 added to TotalHeight is the bottom box.
  Height = std::max((AreaHeight - 13) / band, 1) * band + 3;
  TotalHeight = Height + 10;
  Width = std::max(AreaWidth - 9, 1);
  if (PaintBox) {
    const int left = LeftBox ? LeftBox->x() + 3 : PaintBox->x();
    PaintBox->setGeometry(left, AreaTop, Width, Height);
  }
  if (LeftBox) LeftBox->setGeometry(LeftBox->x(), AreaTop, 3, Height);
  if (RightBox) {
    const int left = PaintBox ? PaintBox->x() + PaintBox->width() : RightBox->x();
    RightBox->setGeometry(left, AreaTop, 10, Height);
  }
  if (BottomBox) BottomBox->setGeometry(BottomBox->x(), AreaTop + Height, AreaWidth + 4, 10);
  const int W = Width - 45;
  if (FretsSetting > 0)
    FretsShown = std::min(FretsSetting, MaxFrets);
  else
    FretsShown = W < 610 ? 12 : W < 820 ? 16 : W < 1050 ? 20 : 24;
  // Width and FretsShown are set before ComputeFrets and ComputeRange, because both read them.
  ComputeFrets(W, 35);
  ComputeRange();
}

void tGuitar::AssignStrings(tNoteEx* Notes, int Count) const {
  // Only the existing string numbers are adjusted. More notes than strings leaves them all
  // untouched.
  if (!Notes || Count <= 0 || Count > UsableStringCount()) return;
  ResolveClashes(Count, [&](int i) -> tBasicNote& { return Notes[i].Note; });
}

// ---------------------------------------------------------------- tMicroGuitar

tMicroGuitar::tMicroGuitar() { TopMargin = -1; }

void tMicroGuitar::Layout(int AHeight, int AWidth, int Frets) {
  const int n = UsableStringCount();
  // A height of 0 allows 6 pixels per string with at least 4 strings: 36 for 6 strings, 24 for 3.
  // Any other height is rounded down to a multiple of 2n, so 50 with 6 strings gives 48.
  Height = AHeight == 0 ? std::max(n, 4) * 6 : (AHeight / (2 * n)) * (2 * n);
  Width = AWidth;
  FretsShown = std::clamp(Frets, 1, MaxFrets);
  ComputeFrets(Width - 11, 8);
  ComputeRange();
  if (Small) {
    // Integer division truncates toward zero. A bass with range 40..67 gets +12. A guitar with
    // range 52..88 gets 0. A violin with range 55..88 gets -12.
    if (Highest < 84)
      Transposition = ((53 - Lowest) / 12) * 12;
    else if (Lowest > 53)
      Transposition = -((Lowest - 54) / 12) * 12 - 12;
    else
      Transposition = 0;
  }
}
