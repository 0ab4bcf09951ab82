// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ChordUtils.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "theory/NoteUtils.h"

namespace {

// True when p's first `size` entries are the identity shifted cyclically. For size 3 that means
// 123, 231 and 312.
constexpr bool IsRotationOfIdentity(const std::array<uint8_t, 5>& p, int size) {
  for (int shift = 0; shift < size; ++shift) {
    bool same = true;
    for (int k = 0; k < size; ++k)
      if (p[k] != (k + shift) % size + 1) same = false;
    if (same) return true;
  }
  return false;
}

// For sizes 3, 4 and 5, every permutation is generated in lexicographic order starting from the
// identity, skipping the size rotations. That gives 6 − 3 = 3, 24 − 4 = 20 and 120 − 5 = 115 rows,
// 138 in total, grouped by size. Entries beyond `size` in a row stay 0.
constexpr std::array<tVoicingOrder, 138> MakeVoicingOrders() {
  std::array<tVoicingOrder, 138> rows{};
  int r = 0;
  for (int size = 3; size <= 5; ++size) {
    std::array<uint8_t, 5> p{};
    for (int k = 0; k < size; ++k) p[k] = uint8_t(k + 1);
    do {
      if (!IsRotationOfIdentity(p, size)) rows[r++] = p;
    } while (std::next_permutation(p.begin(), p.begin() + size));
  }
  return rows;
}

// One tone while a step is being built: the pitch is kept wide so that no
// intermediate value wraps in the one-byte Tone field.
struct TWorkTone {
  tNoteEx Ex;
  int Pitch = 0;
};

struct TWorkChord {
  std::array<TWorkTone, kMaxStepTones> T;
  int Count = 0;
};

// For these chord types BuildVoicing removes the member at 67 (7 above the 60 the definitions are
// relative to) when dropFifth is set.
bool IsFifthDropType(int chordType) {
  switch (chordType) {
    case 6: case 8: case 11: case 13: case 17: case 18: return true;
    default: return false;
  }
}

// Pitch-class distance of t to r, 0..6.
int Distance(int r, int t) { return std::abs(((std::abs(r - t) + 6) % 12) - 6); }

// Re-voices a chord so that its member nearest r lies within a tritone of r
// and is the top voice.
void VoiceAround(TWorkChord& c, int r, int chordType) {
  // The member with the smallest pitch-class distance to r is chosen; on a tie the first one wins.
  const int n = c.Count;
  int k = 0;
  int best = Distance(r, c.T[0].Pitch);
  for (int j = 1; j < n; ++j) {
    const int d = Distance(r, c.T[j].Pitch);
    if (d < best) {
      best = d;
      k = j;
    }
  }
  // x must be a whole number of octaves, so the member lands best semitones below r or, failing
  // that, above it. For example, with r = 64 and a member at 48, best is 4 and x = 64 − 48 − 4 =
  // 12, so the member moves to 60.
  int x = r - c.T[k].Pitch - best;
  if (x % 12 != 0) x = r - c.T[k].Pitch + best;

  // When the nearest member is already on top, the whole chord is moved by x unchanged.
  if (k == n - 1) {
    for (int j = 0; j < n; ++j) c.T[j].Pitch += x;
    return;
  }
  TWorkChord v;
  // Members above k drop an octave lower than the shift and go first. Members 0..k are then
  // insertion-sorted in, so the voices stay ascending with member k highest.
  for (int j = k + 1; j < n; ++j) {
    v.T[v.Count] = c.T[j];
    v.T[v.Count++].Pitch += x - 12;
  }
  for (int j = 0; j <= k; ++j) {
    TWorkTone t = c.T[j];
    t.Pitch += x;
    int pos = v.Count++;
    while (pos > 0 && v.T[pos - 1].Pitch > t.Pitch) {
      v.T[pos] = v.T[pos - 1];
      --pos;
    }
    v.T[pos] = t;
  }
  // Only the first pair a semitone or less apart loses its upper tone, and the count drops by one.
  if (chordType == 23) {  // thin the first cluster of a semitone or less
    for (int j = 0; j + 1 < v.Count; ++j) {
      if (v.T[j + 1].Pitch - v.T[j].Pitch <= 1) {
        for (int m = j + 1; m + 1 < v.Count; ++m) v.T[m] = v.T[m + 1];
        --v.Count;
        break;
      }
    }
  }
  c = v;
}

// Keeps every pitch of a step inside 0..127 by whole octaves.
void KeepInMidiRange(TWorkChord& c) {
  // The chord is raised by octaves until its lowest tone is at least 0. It is then lowered while
  // its top is above 127, but never so far that the lowest tone goes below 0. A span wider than
  // 127 therefore keeps its top out of range. For example, lo = −5 gives shift 12.
  int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
  for (int j = 0; j < c.Count; ++j) {
    lo = std::min(lo, c.T[j].Pitch);
    hi = std::max(hi, c.T[j].Pitch);
  }
  int shift = 0;
  while (lo + shift < 0) shift += 12;
  while (hi + shift > 127 && lo + shift - 12 >= 0) shift -= 12;
  if (shift == 0) return;
  for (int j = 0; j < c.Count; ++j) c.T[j].Pitch += shift;
}

int Spell(TWorkTone& t, int keyFifths, int mode) {
  tNoteEx probe = t.Ex;
  // FloorMod keeps the pitch class within 0..11 even for negative pitches, so −3 becomes 9.
  probe.Note.Tone = int8_t(FloorMod(t.Pitch, 12));
  return SpellInKey(probe, keyFifths, mode, false);
}

}  // namespace

const std::array<tVoicingOrder, 138> VoicingOrders = MakeVoicingOrders();

// The table points into library, so library must outlive every use of the result.
tChordTypeTable ChordTypeTableOf(const TToneDataV5& library) {
  return {library.ChordTypes.Defs, library.ChordTypes.Count};
}

void BuildVoicing(std::span<const tNoteEx> steps, int count, int refPitch, int keyFifths, int mode,
                  int progVoicing, bool addBass, bool dropFifth, const tChordTypeTable& chordTypes,
                  std::span<tNoteEx> tones, std::span<int32_t> stepStart) {
  // stepStart needs count + 1 entries because the last one holds the total number of tones.
  if (count < 1 || count > kMaxVoicingSteps || count > int(steps.size()))
    throw ETheoryRangeError("voicing: step count out of range");
  if (int(stepStart.size()) < count + 1) throw ETheoryRangeError("voicing: step start list too short");

  std::array<TWorkChord, kMaxVoicingSteps> work;
  int r = refPitch;
  // A refPitch of 0 means no reference is set yet.
  bool haveRef = refPitch != 0;

  // Steps are built last to first, so without a reference the final chord sets r, and every
  // earlier chord is voiced around that same r.
  for (int s = count - 1; s >= 0; --s) {
    const tNoteEx& step = steps[s];
    TWorkChord& c = work[s];
    const int root = step.Note.Tone;
    if (root < 0) throw ETheoryRangeError("voicing: negative step tone");

    // Tone 0 marks an empty step, which becomes one zeroed tone.
    if (root == 0) {  // empty step
      c.Count = 1;
      c.T[0] = TWorkTone{};
      continue;
    }

    if (step.Note.ChordType == kSingleToneStep) {
      TWorkTone& t = c.T[0];
      t = TWorkTone{};
      // A single tone drops an octave when a bass is added. It goes on the lower staff if it ends
      // below 60 after the range fix.
      t.Pitch = root - (addBass ? 12 : 0);
      t.Ex.Letter = 0;
      t.Ex.Step = int8_t(FloorMod(step.Step, 7));
      t.Ex.Note.Spelling = int8_t(Spell(t, keyFifths, mode));
      c.Count = 1;
      KeepInMidiRange(c);
      t.Ex.LowerStaff = t.Pitch < 60 ? 1 : 0;
      continue;
    }

    const int type = step.Note.ChordType;
    // Types 120 and above, or a missing table, are refused before Counts is indexed.
    if (type >= 120 || !chordTypes.Defs || !chordTypes.Counts)
      throw ETheoryRangeError("voicing: unknown chord type");
    int n = chordTypes.Counts[type];
    if (n < 1 || n > kMaxStepTones) throw ETheoryRangeError("voicing: chord type without tones");
    tBasicChord def = chordTypes.Defs[type];
    if (dropFifth && IsFifthDropType(type)) {
      for (int j = 0; j < n; ++j) {
        if (def[j].Tone == 67) {
          // The members above the fifth slide down one place, and n shrinks so the copy past n is
          // ignored.
          std::copy(def.begin() + j + 1, def.begin() + n, def.begin() + j);
          --n;
          break;
        }
      }
    }
    // The bass needs a free slot beyond the n chord tones.
    if (addBass && n >= kMaxStepTones) throw ETheoryRangeError("voicing: too many tones in a step");

    c.Count = n;
    for (int j = n - 1; j >= 0; --j) {
      TWorkTone& t = c.T[j];
      t = TWorkTone{};
      // Definitions are relative to 60. For example, a definition tone of 64 with root 62 gives
      // 66.
      t.Pitch = def[j].Tone - 60 + root;
      t.Ex.Letter = int8_t(ToneLetter(def[j]));
      t.Ex.Step = int8_t(FloorMod(step.Step + t.Ex.Letter, 7));
      t.Ex.Note.Spelling = int8_t(Spell(t, keyFifths, mode));
      t.Ex.LowerStaff = 0;
    }
    // The unvoiced lowest member is saved here because the bass is derived from it after voicing.
    const TWorkTone unvoicedRoot = c.T[0];

    if (progVoicing != cpvAllRoot) {
      // Without a reference pitch the last chord of the list sets it: its top
      // member, or a member drawn at random.
      if (!haveRef) {
        // A member is drawn at random by Random(n) unless cpvLastIsRoot asks for the top member.
        r = progVoicing == cpvLastIsRoot ? c.T[n - 1].Pitch : c.T[Random(n)].Pitch;
        haveRef = true;
      }
      VoiceAround(c, r, type);
    }

    if (addBass) {
      // Voices move up one slot to make room for the bass at index 0.
      for (int j = c.Count; j > 0; --j) c.T[j] = c.T[j - 1];
      TWorkTone& bass = c.T[0];
      bass = unvoicedRoot;
      bass.Pitch -= 12;
      bass.Ex.LowerStaff = 1;
      // The bass must sit at least 7 semitones under the lowest voice. For example, a bass of 48
      // under a lowest voice of 52 is only 4 below, so it drops to 36.
      if (c.T[1].Pitch - bass.Pitch < 7) bass.Pitch -= 12;
      ++c.Count;
    }
    KeepInMidiRange(c);
  }

  // Pack the steps in order.
  int total = 0;
  for (int s = 0; s < count; ++s) total += work[s].Count;
  if (int(tones.size()) < total) throw ETheoryRangeError("voicing: tone list too short");

  int at = 0;
  // stepStart[s] is the first tone index of step s, and stepStart[count] is the total. Two steps
  // of 3 and 4 tones give 0, 3, 7.
  for (int s = 0; s < count; ++s) {
    stepStart[s] = at;
    const TWorkChord& c = work[s];
    for (int j = 0; j < c.Count; ++j) {
      tNoteEx out;  // fields not set here keep their cleared defaults
      out.Note = c.T[j].Ex.Note;
      out.Note.Tone = int8_t(c.T[j].Pitch);
      out.Note.ChordType = 0;
      out.Note.StringNo = 0;
      out.Letter = c.T[j].Ex.Letter;
      out.Step = c.T[j].Ex.Step;
      out.LowerStaff = c.T[j].Ex.LowerStaff;
      // EndMark 1 closes each step, and the very last tone is overwritten with 2 after the loop.
      out.EndMark = j == c.Count - 1 ? 1 : 0;
      out.Weight = 3;
      out.NoteValue = 0;
      out.Mark = qrCorrect;
      tones[at++] = out;
    }
  }
  stepStart[count] = at;
  // at is at least 1 here, because every step holds at least one tone.
  tones[at - 1].EndMark = 2;

  // When the bass tones reach farther above middle C than below it, the
  // whole list is drawn on one staff.
  int hi = 0, lo = 255;
  // Only lower-staff tones are measured, using tone + spelling. With no such tones, hi stays 0 and
  // nothing changes.
  for (int i = 0; i < at; ++i) {
    if (tones[i].LowerStaff != 1) continue;
    const int natural = tones[i].Note.Tone + tones[i].Note.Spelling;
    hi = std::max(hi, natural);
    lo = std::min(lo, natural);
  }
  // For example, bass tones spanning 62..70 give |70 − 60| = 10 against |60 − 62| = 2, so every
  // tone moves to the upper staff.
  if (hi > 0 && std::abs(hi - 60) > std::abs(60 - lo))
    for (int i = 0; i < at; ++i) tones[i].LowerStaff = 0;
}

// ---------------------------------------------------------------------------
// Inversions

namespace {

// Appends a tone and moves it down past every earlier, higher tone.
void InsertAscending(tChordItem& v, tBasicNote note) {
  // An insertion step: with strict comparison, equal tones keep their arrival order.
  int pos = v.Count++;
  while (pos > 0 && v.Tones[pos - 1].Tone > note.Tone) {
    v.Tones[pos] = v.Tones[pos - 1];
    --pos;
  }
  v.Tones[pos] = note;
}

tBasicNote Raised(tBasicNote n, int by) {
  n.Tone = int8_t(n.Tone + by);
  return n;
}

void ShiftAll(tChordItem& v, int by) {
  for (int k = 0; k < v.Count; ++k) v.Tones[k].Tone = int8_t(v.Tones[k].Tone - by);
}

void BuildClosedInversions(tChordVariants& variants) {
  const tChordItem base = variants[0];
  const int c = base.Count;
  const bool small = c <= 4;
  // Chords of up to 4 tones get c − 1 inversions; larger ones keep the root below and get c − 2. A
  // chord of 0 or 1 tones yields none.
  const int number = std::max(0, small ? c - 1 : c - 2);
  variants.resize(1 + number);
  for (int i = 1; i <= number; ++i) {
    tChordItem v;
    // The octave drop is decided by base.Tones[i]. For 0, 4, 7, 10 at i = 3, the result 10, 12,
    // 16, 19 is shifted to −2, 0, 4, 7.
    const int shift = base.Tones[i].Tone >= 9 ? 12 : 0;
    if (small) {
      for (int k = i; k < c; ++k) v.Tones[v.Count++] = base.Tones[k];
      // The lowest i members move up an octave and are sorted in above the rest. For 0, 4, 7 at i
      // = 1 this gives 4, 7, 12.
      for (int k = 0; k < i; ++k) InsertAscending(v, Raised(base.Tones[k], 12));
    } else {
      v.Tones[v.Count++] = base.Tones[0];  // the root stays in the bass
      for (int k = i + 1; k < c; ++k) v.Tones[v.Count++] = base.Tones[k];
      for (int k = 1; k <= i; ++k) InsertAscending(v, Raised(base.Tones[k], 12));
    }
    ShiftAll(v, shift);
    variants[i] = v;
  }
}

void BuildOpenOrderings(tChordVariants& variants) {
  const tChordItem base = variants[0];
  const int c = base.Count;
  // All members are permuted for up to 4 tones, one fewer for 5, and at most 5 otherwise. The
  // lowest c − p members stay fixed.
  int p = c;
  if (p > 4) --p;
  if (p > 5) p = 5;
  const int number = VoicingOrderCount[p];
  variants.resize(1 + number);
  const int fixed = c - p;  // lowest members that stay in place
  for (int i = 1; i <= number; ++i) {
    // Rows are taken from VoicingOrders starting at VoicingOrderFirst[p]. For p = 3 the first row
    // is 1, 3, 2, so 0, 4, 7 becomes 0, 7, 4 before the octaves are fixed.
    const tVoicingOrder& row = VoicingOrders[VoicingOrderFirst[p] + i - 1];
    tChordItem v;
    v.Count = uint8_t(c);
    std::array<int, 12> pitch{};
    for (int k = 0; k < fixed; ++k) {
      v.Tones[k] = base.Tones[k];
      pitch[k] = base.Tones[k].Tone;
    }
    for (int k = 0; k < p; ++k) {
      v.Tones[fixed + k] = base.Tones[fixed + row[k] - 1];
      pitch[fixed + k] = v.Tones[fixed + k].Tone;
    }
    // Each tone is raised by whole octaves until it is not below the one before. For example, 4
    // after 7 becomes 16, and 4 after 19 becomes 28.
    for (int k = 1; k < c; ++k)
      if (pitch[k] < pitch[k - 1]) pitch[k] += 12 * ((pitch[k - 1] - pitch[k]) / 12 + 1);
    // The result is lowered by whole octaves of half the span over 12, plus one more octave if the
    // bass is 9 or higher. For 0, 7, 16 the span is 8, so nothing moves.
    const int span = (pitch[c - 1] - pitch[0]) / 2;
    int shift = span > 12 ? 12 * (span / 12) : 0;
    if (pitch[0] >= 9) shift += 12;
    for (int k = 0; k < c; ++k) v.Tones[k].Tone = int8_t(pitch[k] - shift);
    variants[i] = v;
  }
}

}  // namespace

void BuildChordInversions(tChordVariants& variants, int mode) {
  // An empty list or any other mode leaves the variants untouched.
  if (variants.empty() || (mode != cvClosed && mode != cvOpen)) return;
  // More than 12 tones is refused because the working pitch array holds 12.
  if (variants[0].Count > 12) throw ETheoryRangeError("inversions: chord has more than 12 tones");
  if (mode == cvClosed)
    BuildClosedInversions(variants);
  else
    BuildOpenOrderings(variants);
}
