// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcMelody.h"

#include <algorithm>
#include <cstdlib>

#include "exercises/ExerciseScreen.h"
#include "theory/NoteUtils.h"

namespace {

// Each chord step's degree table holds positions -18..18, stored at index p + 18, which gives 37
// entries.
constexpr int kPositions = 18;  // scale positions -18..18
constexpr int kMaxChordSteps = 6;
constexpr int kCandidates = 101;

// Subtracting the remainder first leaves an exact multiple of m, so the quotient falls on the
// octave that holds a rises to the next step, including for negative positions.
int FloorDiv(int a, int m) { return (a - FloorMod(a, m)) / m; }

// Note values outside 1..6 count as zero ticks, so they add nothing to bar sums.
int ValueTicks(int nv) { return nv >= 1 && nv <= 6 ? NoteTicks(ntNormal, nv) : 0; }

// Weighted lottery: a position is stored Weight times, so Random(Count) picks it in proportion to
// its weight.
struct tCandidates {
  std::array<int, kCandidates> Entries{};
  int Count = 0;
  bool Reported = false;
  void Add(int Position, int Weight) {
    if (Weight <= 0) return;
    // The error box shows once, when a weight would take Count to 99 or more. Entries are added
    // only while the total stays under 100. For example, Count 97 with Weight 2 reports and still
    // adds, while Count 98 with Weight 2 reports and adds nothing.
    if (Count + Weight >= 99 && !Reported) {
      ExKernel().ShowErrorBox("ERROR: PossibleNewStep buffer full", std::string());
      Reported = true;
    }
    if (Count + Weight < 100)
      for (int w = 0; w < Weight; ++w) Entries[size_t(Count++)] = Position;
  }
};

// Weight of a candidate d scale positions from the next tone, by note value.
int StepWeight(int NoteValue, int d, bool& Valid) {
  // Indexed by the distance d in scale positions. The d == 0 entries are replaced later by the
  // repeat rule in MakeMelody.
  static constexpr int kLong[8] = {0, 3, 2, 2, 2, 1, 1, 2};
  static constexpr int kEighth[8] = {0, 7, 4, 2, 1, 0, 0, 0};
  static constexpr int kSixteenth[8] = {0, 6, 2, 0, 0, 0, 0, 0};
  Valid = true;
  if (d > 7) return 0;
  switch (NoteValue) {
    case 1: case 2: case 3: return kLong[d];
    case 4: return kEighth[d];
    case 5: return kSixteenth[d];
    // Any other note value is still allowed with weight 1, and Valid tells the caller to report
    // it.
    default: Valid = false; return 1;
  }
}

}  // namespace

tExMelodicDict::tExMelodicDict() : tExTonesID(ex9MeloDict, 64, false, 0, 32) {
  Rhythm = std::make_unique<tBasicRhythm>();
}

tExMelodicDict::~tExMelodicDict() = default;

// With rhythm the exercise uses NoteTools 63 and melodic playing. Without rhythm it uses 3 and an
// upward arpeggio. ItemCount stays 0 because ChooseQuestionItem builds each question's tones
// itself.
void tExMelodicDict::LoadSettings() {
  const TMelodyExSetupV5& o = CurrentSetup().Ex9;
  Permissions = o.Permissions;
  TExerciseBaseClass::LoadSettings();
  WithRhythm = o.Rhythms != 0;
  StyleCount = 1;
  CurrentPlayStyle = WithRhythm ? ptMelodic : ptArpUp;
  Styles[1] = CurrentPlayStyle;
  NoteTools = WithRhythm ? 63 : 3;
  LoadRangeAndRoot(o.RangeAndRoot, o.RootsNkeys);
  KeyIndex = 1;
  LoadTonicOptions(o.TonicOptions);
  ItemCount = 0;
}

// Puts back the play style that LoadSettings chose, after the base reset has run.
void tExMelodicDict::ResetExercise(bool ClearResults) {
  tExTonesID::ResetExercise(ClearResults);
  CurrentPlayStyle = WithRhythm ? ptMelodic : ptArpUp;
}

void tExMelodicDict::ChooseQuestionItem() {
  const TMelodyExSetupV5& o = CurrentSetup().Ex9;
  CurrentPlayStyle = WithRhythm ? ptMelodic : ptArpUp;
  MakeMelody(o, Library(), ToneCount, QuestionTones);
  // The tonic is played only when a tonic option is set and the scale is not 9 or 10, the two that
  // MakeMelody spells without a key.
  PlayTonic = (o.TonicOptions & 0x0F) != 0 && o.ScaleNo != 9 && o.ScaleNo != 10;
  Reversed = false;
  RefIndex = 0;
}

void tExMelodicDict::QuestionBuilt() {
  // The bar length is at least one tick, so the modulo below never divides by zero. Without a
  // Rhythm a bar is one whole note.
  const int bar = Rhythm ? std::max<int32_t>(Rhythm->BarTicks, 1) : kWholeNoteTicks;
  // Adds up tone lengths from `from`. A tone whose running total lands on a multiple of the bar
  // gets EndMark 1; every other tone gets 0.
  auto markBars = [&](int from, int to) {
    int32_t total = 0;
    for (int i = from; i < to; ++i) {
      tNoteEx& t = AnswerTones[size_t(i)];
      total += ValueTicks(t.NoteValue);
      t.EndMark = uint8_t(total > 0 && total % bar == 0 ? 1 : 0);
    }
  };
  markBars(0, AnswerCount);
  // After a wrong answer the melody as played follows the answer: its bars
  // counted from its own start, its beams kept apart from the answer's (a
  // given first tone is the melody's first tone too, with its beam group).
  const int shown = DisplayedToneCount();
  // Unanswered, or nothing shown past the answer: only the answer's bars are marked.
  if (!Answered || shown <= AnswerCount) return;
  markBars(AnswerCount, shown);
  for (int i = AnswerCount; i < shown; ++i)
    if (uint8_t& group = AnswerTones[size_t(i)].BeamGroup; group != 0) group = uint8_t(128 + group % 127);
  // Forces a bar line between the answer and the played melody. The last shown tone gets the final
  // mark 2.
  if (AnswerCount > 0 && AnswerTones[size_t(AnswerCount - 1)].EndMark == 0) AnswerTones[size_t(AnswerCount - 1)].EndMark = 1;
  AnswerTones[size_t(shown - 1)].EndMark = 2;
}

void tExMelodicDict::MakeRhythm(const TMelodyExSetupV5& S, uint16_t& Count, std::span<tNoteEx> Tones) {
  const int cap = int(Tones.size());
  Count = 0;
  if (S.Rhythms && Rhythm) {
    // A generated rhythm of whole 4/4 bars made of the melody's note values
    // (no thirty-seconds) and patterns, without rests or ties, ending on the
    // longest chosen value where exactly that much is left.
    TRhythmExSetupV5 r{};
    // Only the fourth time signature is switched on.
    r.TimeSignatures[4 - 1] = 1;
    bool anyValue = false;
    for (int v = 1; v <= 5; ++v) {
      r.NoteValues[v - 1] = S.NoteValues[v - 1] ? 1 : 0;
      anyValue = anyValue || r.NoteValues[v - 1];
    }
    // The loop counts down, so finalValue ends on the smallest chosen value number. It stays 3
    // when no value is chosen.
    int finalValue = 3;
    for (int v = 5; v >= 1; --v)
      if (r.NoteValues[v - 1]) finalValue = v;
    bool anyPattern = false;
    for (size_t p = 0; p < sizeof r.Patterns; ++p) {
      r.Patterns[p] = S.Patterns[p] ? 1 : 0;
      anyPattern = anyPattern || r.Patterns[p];
    }
    // Nothing chosen at all: quarters, the value the melody would end on.
    if (!anyValue && !anyPattern) r.NoteValues[3 - 1] = 1;
    // Four bars of sixteenths are the most the tone list holds.
    r.NumBars = uint8_t(std::clamp<int>(S.NumBars, 1, 4));
    r.Swing = S.Swing;
    Rhythm->FinalValue = finalValue;
    Rhythm->LoadSetup(r);
    Rhythm->Generate();
    Rhythm->StoreToNotes(Tones);
    // The rhythm's tone count is capped at what the span holds. A count of 0 falls through to even
    // notes.
    Count = uint16_t(std::min<int>(Rhythm->LastOfVoice(0), cap));
  }
  if (Count == 0) {  // no rhythm asked for, or none could be made: even notes
    const int n = std::clamp<int>(S.NumTones, 1, cap);
    // Weights repeat 2,1,0,1 along the tones, and the last tone is then forced to 2. For example,
    // six tones get 2,1,0,1,2,2.
    static constexpr uint8_t kWeights[4] = {2, 1, 0, 1};
    for (int i = 0; i < n; ++i) {
      tNoteEx& t = Tones[size_t(i)];
      t.EndMark = 0;
      t.NoteValue = nvWhole;
      t.Duration = kWholeNoteTicks;
      t.Weight = kWeights[i % 4];
    }
    Tones[size_t(n - 1)].NoteValue = nvWhole;
    Tones[size_t(n - 1)].Weight = 2;
    Count = uint16_t(n);
  }
  // The last tone always closes a bar.
  if (Count > 0) Tones[size_t(Count - 1)].EndMark = 1;
}

bool tExMelodicDict::MakeMelody(const TMelodyExSetupV5& S, const TToneDataV5& Lib, uint16_t& Count,
                                std::span<tNoteEx> Tones) {
  IExerciseKernel& kernel = ExKernel();
  // 1. Rhythm.
  MakeRhythm(S, Count, Tones);
  const int n = Count;
  if (n == 0) return false;

  // 2. Chord steps.
  const bool progression = S.ScaleNo >= kMelodyScaleLimit && S.ScaleNo <= 55;
  int steps = 1;
  std::vector<int> stepOf(size_t(n), 1);
  const tBasicChord* prog = nullptr;
  if (progression) {
    const int p = MelodyProgressions[size_t(S.ScaleNo - kMelodyScaleLimit)];
    prog = &Lib.Progressions.Defs[p - 1];
    steps = std::clamp<int>(Lib.Progressions.Count[p - 1], 1, kMaxChordSteps);
    // Walks back from the last tone. c is the chord step, starting at the final one. b drops each
    // time the summed ticks modulo a whole note are below 672.
    int c = steps, sum = 0, b = n;
    for (int i = n - 1; i >= 0; --i) {
      stepOf[size_t(i)] = c;
      sum += ValueTicks(Tones[size_t(i)].NoteValue);
      if ((sum % kWholeNoteTicks) / 672 == 0) --b;
      // Where a bar ends before tone i, the step falls by one. This happens surely when c >= b.
      // Otherwise it happens when Random(r) returns 1. For example, b 6, c 2 and not the last tone
      // give r = 1 + 3 + 3 = 7.
      if (i > 0 && Tones[size_t(i - 1)].EndMark > 0) {
        if (c >= b) {
          if (c > 1) --c;
        } else {
          const int r = 1 + b / std::max(c, 1) + (i != n - 1 ? 3 : 0);
          if (Random(r) == 1 && c > 1) --c;
        }
      }
    }
  }
  // 3. Mode.
  static constexpr int kMinor[] = {1, 2, 5, 6, 7, 8, 12, 16, 54, 55};
  // StaffMode is 1 only for the scale numbers in kMinor.
  StaffMode = std::find(std::begin(kMinor), std::end(kMinor), S.ScaleNo) != std::end(kMinor) ? 1 : 0;
  // 4. Interval limits.
  const int imax = StaffStepSemitones[size_t(std::clamp<int>(S.MaxInterval, 1, 7) + 14)];
  const int amax = StaffStepSemitones[size_t(std::clamp<int>(S.MaxAmbit, 1, 7) + 14)];
  // 5. Tone range.
  int lo, hi;
  // Bit 0x10 takes the user's key range. Otherwise the low nibble, capped at 2, picks 55..66,
  // 50..73 or 48..83.
  if (S.RangeAndRoot & 0x10) {
    lo = S.RootsNkeys.LowestTone;
    hi = S.RootsNkeys.HighestTone;
  } else {
    static constexpr int kHi[3] = {66, 73, 83}, kLo[3] = {55, 50, 48};
    const int r = std::min(S.RangeAndRoot & 0x0F, 2);
    lo = kLo[r];
    hi = kHi[r];
  }
  if (hi < lo) std::swap(hi, lo);
  int shift = 0;
  // The guitar shift moves the whole range so that lo meets the fretboard's lowest pitch; the
  // width is kept.
  if ((AnswerInstruments & (1 << aiGuitar)) && RootToGuitar && OnScreen()) shift = Screen()->FretboardLowestPitch() - lo;
  lo += shift;
  hi += shift;
  MelodyLow = lo;
  MelodyHigh = hi;
  MelodyMaxStep = imax;
  MelodyMaxAmbit = amax;
  // 6. Root: Random(0) is 0, so an empty range gives its single pitch.
  int root = lo + Random(hi - lo);
  // 8. Scale.
  int scale;
  if (progression) {
    const int lastType = (*prog)[size_t(steps - 1)].ChordType;
    // A progression takes scale 6 when its last chord type is 1, 3 or 6, and scale 1 otherwise.
    scale = lastType == 1 || lastType == 3 || lastType == 6 ? 6 : 1;
  } else {
    scale = std::clamp<int>(S.ScaleNo + 1, 1, kLibraryItems);
  }
  int scaleCount = std::min<int>(Lib.Scales.Count[scale - 1], 12);
  const tBasicChord* sdef = &Lib.Scales.Defs[scale - 1];
  // A scale with no tones falls back to scale 1.
  if (scaleCount < 1) {
    scale = 1;
    sdef = &Lib.Scales.Defs[0];
    scaleCount = std::max<int>(1, Lib.Scales.Count[0]);
  }
  // 7. Tonic.
  const bool noKey = !progression && (S.ScaleNo == 9 || S.ScaleNo == 10);
  if (noKey) {
    StaffKey = 0;
    RefOffset = 0;
  } else {
    RefOffset = progression ? 0 : (*sdef)[0].Tone - 60;
    const int t = KeyTonicClass(StaffKey, 0);
    const int d = FloorMod(root - t, 12);
    // Snaps the root to the tonic's pitch class, upward when that is more than six semitones up.
    // With tonic class 0, root 62 becomes 60 and 67 becomes 72. The octave is then moved until
    // root plus RefOffset lies in range where possible.
    root = 12 * FloorDiv(root, 12) + t + (d > 6 ? 12 : 0);
    if (root + RefOffset < lo) root += 12;
    while (root + RefOffset > hi) root -= 12;
  }
  RootBase = uint8_t(std::clamp(root, 0, 127));
  // 9. Scale positions per chord step. A scale stored with its octave has
  // one degree fewer; a scale of one tone keeps its single degree.
  int m = scaleCount;
  // An eight-tone scale spanning 12 semitones repeats its first degree, so m becomes 7.
  if (scaleCount >= 2) {
    const int span = (*sdef)[size_t(scaleCount - 1)].Tone - (*sdef)[0].Tone;
    if (span != 0 && span % 12 == 0) --m;
  }
  m = std::max(m, 1);
  const tChordTypeTable types = ChordTypeTableOf(Lib);
  std::array<std::array<tNoteEx, 2 * kPositions + 1>, kMaxChordSteps + 1> degree{};
  bool reported355 = false;
  for (int j = 1; j <= steps; ++j) {
    // Bit set of the pitch classes of this step's chord, used to mark chord tones.
    unsigned classes = 0;
    if (progression) {
      const tBasicNote& st = (*prog)[size_t(j - 1)];
      const int type = st.ChordType;
      if (type < kLibraryItems && types.Counts[type] > 0)
        for (int k = 0; k < types.Counts[type] && k < 12; ++k)
          classes |= 1u << FloorMod(types.Defs[type][size_t(k)].Tone + st.Tone, 12);
    }
    for (int p = -kPositions; p <= kPositions; ++p) {
      // Position p is degree p mod m, FloorDiv(p, m) octaves from the root. With m 7, p = -1 is
      // degree 6, one octave down.
      const tBasicNote& def = (*sdef)[size_t(FloorMod(p, m))];
      tNoteEx e{};
      e.Note = def;
      const int natural = FloorMod(def.Tone + def.Spelling, 12);
      if (IsBlackKey(natural) && !reported355) {
        kernel.ShowErrorBox("Error 355 in Makemelody", std::string());
        reported355 = true;
      }
      const int pitch = (def.Tone - 60) + RootBase + 12 * FloorDiv(p, m);
      // Pitches outside 11..119 get Tone 0, and every later loop skips tones of 0.
      if (pitch > 10 && pitch < 120) {
        e.Note.Tone = int8_t(pitch);
        // Chord tones get ChordType 11 and other scale tones 10. The weighting below reads these
        // marks.
        e.Note.ChordType = uint8_t(classes & (1u << FloorMod(pitch, 12)) ? 11 : 10);
        if (S.ScaleNo == 9 || S.ScaleNo == 10)
          e.Step = SharpSpelling[size_t(FloorMod(pitch, 12))].Letter;
        else
          e.Step = int8_t(FloorMod(FlatSpelling[size_t(natural)].Letter + 7 + 2 * StaffMode, 7));
      } else {
        e.Note.Tone = 0;
      }
      degree[size_t(j)][size_t(p + kPositions)] = e;
    }
  }
  auto entry = [&](int step, int p) -> const tNoteEx& { return degree[size_t(step)][size_t(p + kPositions)]; };
  auto take = [&](int i, const tNoteEx& e) {
    tNoteEx& t = Tones[size_t(i)];
    t.Note = e.Note;
    t.Step = e.Step;
    t.Mark = qrCorrect;
  };
  // 10. The last tone.
  tCandidates c;
  const int lastStep = stepOf[size_t(n - 1)];
  // The last tone is chosen from positions -m..m-1 that lie in range. It must be a chord tone over
  // a progression. Otherwise, unless the scale is 9 or 10 or the melody has one tone, it must be
  // degree 0, 2 or 4.
  for (int p = -m; p <= m - 1; ++p) {
    const tNoteEx& e = entry(lastStep, p);
    const int x = e.Note.Tone;
    if (x <= 0 || x < lo || x > hi) continue;
    bool ok;
    if (progression)
      ok = e.Note.ChordType == 11;
    else if (S.ScaleNo == 9 || S.ScaleNo == 10 || n == 1)
      ok = true;
    else
      ok = FloorMod(p, m) == 0 || FloorMod(p, m) == 2 || FloorMod(p, m) == 4;
    if (ok) c.Add(p, 1);
  }
  if (c.Count == 0) {
    kernel.ShowErrorBox(kernel.LanguageText(txNoLastTone), std::string());
    return false;
  }
  // k keeps the last chosen position, and each earlier tone's weight depends on its distance from
  // k.
  int k = c.Entries[size_t(Random(c.Count))];
  take(n - 1, entry(lastStep, k));
  int lowest = Tones[size_t(n - 1)].Note.Tone, highest = lowest;
  // 11. The other tones, backwards.
  const bool chromatic = S.ScaleNo == 10;
  // Each tone is chosen against the following tone n1 and the one after it, n2.
  for (int i = n - 2; i >= 0; --i) {
    tCandidates cand;
    const int n1 = Tones[size_t(i + 1)].Note.Tone;
    const int n2 = i + 2 < n ? Tones[size_t(i + 2)].Note.Tone : 0;
    const int nv = Tones[size_t(i)].NoteValue;
    bool invalidShown = false;
    for (int p = -kPositions; p <= kPositions; ++p) {
      const tNoteEx& e = entry(stepOf[size_t(i)], p);
      const int x = e.Note.Tone;
      // A candidate is dropped if it widens the ambit beyond amax, leaps more than imax from n1,
      // or leaves the range.
      if (x <= 0 || x - lowest > amax || highest - x > amax || std::abs(x - n1) > imax || x < lo || x > hi) continue;
      const int d = std::abs(p - k);
      int w;
      if (chromatic) {
        // In the chromatic scale, eighths and shorter values may not move more than five
        // positions.
        w = nv >= 4 && d > 5 ? 0 : 1;
      } else {
        bool valid;
        w = StepWeight(nv, d, valid);
        if (!valid && !invalidShown) {
          kernel.ShowErrorBox("Melodymaker: Invalid notevalue", std::string());
          invalidShown = true;
        }
        // Repeating the next tone weighs 1 before the last tone, and elsewhere only when n1
        // differs from n2. This rules out three equal tones in a row.
        if (d == 0) w = (i + 1 == n - 1) ? 1 : (n1 != n2 ? 1 : 0);
        if (e.Note.ChordType == 11) {
          const bool newChord = i == 0 || stepOf[size_t(i - 1)] != stepOf[size_t(i)] || Tones[size_t(i - 1)].EndMark > 0;
          // Chord tones count double where a chord or bar starts, and 1.5 times (rounded down)
          // elsewhere. For example, 3 becomes 4.
          w = newChord ? w * 2 : (3 * w) / 2;
        }
      }
      // Continuing the direction from n1 to n2 doubles the weight.
      if (i < n - 2 && ((x > n1 && n1 > n2) || (x < n1 && n1 < n2))) w *= 2;
      // A tone one semitone below the next one counts triple before the last tone, and double
      // elsewhere.
      if (n1 == x + 1) w *= (i + 1 == n - 1) ? 3 : 2;
      cand.Add(p, w);
    }
    // With no candidate, the previous position is repeated.
    if (cand.Count == 0) cand.Add(k, 1);
    k = cand.Entries[size_t(Random(cand.Count))];
    take(i, entry(stepOf[size_t(i)], k));
    lowest = std::min<int>(lowest, Tones[size_t(i)].Note.Tone);
    highest = std::max<int>(highest, Tones[size_t(i)].Note.Tone);
  }
  return true;
}
