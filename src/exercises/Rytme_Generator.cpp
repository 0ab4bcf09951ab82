// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm generator: the steps of a rhythm set-up, random rhythms of whole
// bars made of them, and the two derivations every producer of a voice
// needs (beam groups and swing).
#include <algorithm>
#include <cstdlib>

#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"

namespace {

// Fill lengths are only built from sums below this half-note length.
constexpr int kHalfNoteTicks = 1344;
constexpr int kMaxFillLengths = 13;
constexpr int kMaxCandidates = 100;
constexpr int kNoStepText = 942;

void ShowError(const std::string& Text) { ExKernel().ShowErrorBox(Text, ""); }

// Any nonzero setup byte counts as switched on.
bool Set(uint8_t b) { return b != 0; }

}  // namespace

namespace {

// Appends one note to the step list; NewStep opens a new step first.
bool AddSetupStep(tBasicRhythm& r, uint8_t Value, tNoteType Type, bool NewStep) {
  if (r.StepCount > kMaxSetupSteps - 1) {
    ShowError("SetupItem buffer full");
    return false;
  }
  if (NewStep) {
    const int k = r.StepCount++;
    r.StepTicks[k] = 0;
    r.StepFirst[k + 1] = r.StepFirst[k];
  }
  const int k = r.StepCount - 1;
  if (k < 0 || r.StepFirst[k + 1] > kMaxSetupSteps) {
    ShowError("SetupItem buffer full");
    return false;
  }
  r.SetupNotes[r.StepFirst[k + 1]] = tSetupNote{Value, Type, false, false};
  ++r.StepFirst[k + 1];
  r.StepTicks[k] += NoteTicks(Type, Value);
  return true;
}

// Appends a step Weight times to the main or the alternative list.
void AddPossibleStep(tBasicRhythm& r, int Step, int Weight, bool Alternative) {
  // Adding a step Weight times makes the later random pick weighted by it. The message appears
  // when the list reaches 99 entries, and adds stop at 100.
  int32_t& count = Alternative ? r.AltCount : r.PossibleCount;
  auto& list = Alternative ? r.AltSteps : r.PossibleSteps;
  if (count == kMaxCandidates - 1)
    ShowError(Alternative ? "AltPossibleNewStep buffer full" : "PossibleNewStep buffer full");
  for (int w = 0; w < Weight && count < kMaxCandidates; ++w) list[count++] = Step;
}

}  // namespace

void tBasicRhythm::LoadSetup(const TRhythmExSetupV5& Setup) {
  TimeSigCount = 0;
  for (int s = 1; s <= kTimeSigCount; ++s)
    if (Set(Setup.TimeSignatures[s - 1])) TimeSigList[++TimeSigCount] = static_cast<uint8_t>(s);
  // With no time signature enabled, signature 4 is used.
  if (TimeSigCount == 0) TimeSigList[++TimeSigCount] = 4;
  SetTimeSignature(TimeSigList[1]);

  StepCount = 0;
  StepFirst[0] = 0;
  SyncopeSteps = 0;
  for (int v = 1; v <= 6; ++v)
    if (Set(Setup.NoteValues[v - 1])) AddSetupStep(*this, uint8_t(v), ntNormal, true);
  for (int v = 2; v <= 5; ++v)
    if (Set(Setup.NoteValues2[v - 1]))
      for (int j = 0; j < 3; ++j) AddSetupStep(*this, uint8_t(v), ntTriplet, j == 0);
  for (int v = 1; v <= 5; ++v)
    if (Set(Setup.DottedValues[v - 1])) AddSetupStep(*this, uint8_t(v), ntDotted, true);
  for (int p = 1; p <= 8; ++p) {
    if (!Set(Setup.Patterns[p - 1])) continue;
    // The bit goes at the index of the step pattern 8 is about to open, since StepCount is that
    // index before the first note is added.
    if (p == 8) SyncopeSteps |= 1u << StepCount;
    bool first = true;
    for (const tSetupNote& n : RhythmPattern(p)) {
      AddSetupStep(*this, n.Value, n.NoteType, first);
      first = false;
    }
  }

  // Fill lengths: the shortest step, the shortest one that is not a
  // multiple of it, and their sums below a half note that are multiples of
  // neither.
  FillCount = 0;
  if (StepCount > 0) {
    int32_t f0 = StepTicks[0];
    for (int k = 1; k < StepCount; ++k) f0 = std::min(f0, StepTicks[k]);
    FillLengths[0] = f0;
    FillCount = 1;
    int32_t f1 = 0;
    for (int k = 0; k < StepCount; ++k)
      if (StepTicks[k] % f0 != 0 && (f1 == 0 || StepTicks[k] < f1)) f1 = StepTicks[k];
    if (f1 > 0) {
      FillLengths[1] = f1;
      FillCount = 2;
      bool reported = false;
      for (int a = 1; a <= kHalfNoteTicks / f0; ++a)
        for (int b = 1; b <= kHalfNoteTicks / f1; ++b) {
          if (FillCount >= kMaxFillLengths) {
            // Reported once per set-up, not once per pair.
            if (!reported) ShowError("List of note combinations exceeded");
            reported = true;
            continue;
          }
          // Example: f0 = 336 and f1 = 224 give 336, 224, 560, 784 and 1232. Sums such as 896 (a
          // multiple of 224) or 1008 (a multiple of 336) are left out, and the repeat of 1232 is
          // skipped.
          const int32_t S = a * f0 + b * f1;
          if (S >= kHalfNoteTicks || S % f0 == 0 || S % f1 == 0) continue;
          if (std::find(FillLengths.begin() + 2, FillLengths.begin() + FillCount, S) ==
              FillLengths.begin() + FillCount)
            FillLengths[FillCount++] = S;
        }
    }
  }

  TiesOn = Set(Setup.Ties);
  RestsOn = Set(Setup.Rests);
  NumBars = static_cast<uint8_t>(std::clamp<int>(Setup.NumBars, 1, kMaxRhythmBars));
  SwingBits = Setup.Swing & 3;
  // Corrections is capped at 5, and a Strictness above 2 falls back to 1.
  Corrections = static_cast<uint8_t>(std::min<int>(Setup.Corrections, 5));
  StrictnessLevel = Setup.Strictness <= 2 ? Setup.Strictness : 1;
  LastIndex[0] = 0;
  // Voice 2's end index equal to kVoiceEvents marks it as empty, since its events start just after
  // that slot.
  LastIndex[1] = kVoiceEvents;
  FirstClapSeen = false;
}

void tBasicRhythm::Generate() {
  if (StepCount == 0 || TimeSigCount == 0) return;
  LastIndex[0] = 0;
  int32_t pos = 0;
  // The time signature is drawn at random from those enabled.
  SetTimeSignature(TimeSigList[Random(TimeSigCount) + 1]);
  const bool is44 = CurTimeSig == 4;
  const int tieLimit = MinTieValue(TimeSigs[CurTimeSig].Denominator);
  const int32_t total = std::clamp<int>(NumBars, 1, kMaxRhythmBars) * BarTicks;

  // Tells whether a span can still be completed: zero, a full bar, or any multiple of a fill
  // length. A negative span cannot.
  auto fillable = [this](int32_t X) {
    if (X < 0) return false;
    if (X == BarTicks || X == 0) return true;
    for (int i = 0; i < FillCount; ++i)
      if (FillLengths[i] > 0 && X % FillLengths[i] == 0) return true;
    return false;
  };

  bool full = false;
  while (pos < total && !full) {
    PossibleCount = 0;
    AltCount = 0;
    const int32_t inBar = pos % BarTicks;
    const int32_t remBar = BarTicks - inBar;
    const int32_t GL = GroupLengthAt(pos);
    const int32_t TE = TicksToGroupEnd(pos);
    // The position's offset inside its beat group: group length minus the ticks left in the group.
    const int32_t inGroup = GL - TE;
    if (inGroup < 0) ShowError("Error");
    // When the remaining ticks equal exactly one note of FinalValue, only steps that start with
    // that value are offered, each with weight 1.
    const bool finalSpan =
        FinalValue >= 1 && FinalValue <= 6 && total - pos == NoteTicks(ntNormal, static_cast<int>(FinalValue));

    for (int k = 0; k < StepCount; ++k) {
      const int32_t L = StepTicks[k];
      // Steps shorter than 3 ticks are skipped, which keeps L / 2 and L / 3 nonzero in the modulo
      // tests below.
      if (L < 3) continue;
      // A step fits if it ends within the group, or if it covers at least a whole group and starts
      // or ends on a group boundary. Steps that do not fit go to the alternative list, which is
      // used only when the main list is empty.
      const bool fits = L <= TE || (L >= GL && (IsOnGroupStart(pos) || IsOnGroupStart(pos + L)));
      const bool aligned = inBar % L == 0;
      bool half = inGroup % (L / 2) == 0;
      const bool third = inGroup % (L / 3) == 0;
      // In the time signature 4 (is44), a syncopation step may only start where the bar position
      // is a multiple of its own length.
      if (is44 && k < 32 && (SyncopeSteps >> k & 1u)) half = aligned;
      if (!(half || third) || L > remBar) continue;
      // A step is dropped when neither the rest of its group nor the rest of its bar after it
      // could be filled.
      if (!fillable(TicksToGroupEnd(pos + L)) && !fillable(remBar - L)) continue;
      const tSetupNote& first = SetupNotes[StepFirst[k]];
      int weight;
      if (finalSpan) {
        if (first.Value != FinalValue) continue;
        weight = 1;
      } else if (first.NoteType == ntNormal) {
        weight = 3;
      } else if (first.NoteType == ntDotted) {
        weight = 2;
      } else {
        // Triplet steps are offered only where they start on a multiple of their own length within
        // the bar.
        weight = aligned ? 2 : 0;
      }
      if (weight > 0) AddPossibleStep(*this, k, weight, !fits);
    }

    if (PossibleCount == 0 && AltCount == 0) {
      ShowError(ExKernel().LanguageText(kNoStepText));
      break;
    }
    const int step = PossibleCount > 0 ? PossibleSteps[Random(PossibleCount)] : AltSteps[Random(AltCount)];

    for (int j = StepFirst[step]; j < StepFirst[step + 1]; ++j) {
      // Once voice 1's slots are full, generation stops even mid-step, so it never spills into
      // voice 2.
      if (LastIndex[0] >= kVoiceEvents) {  // the voice is full: stop, never spill into voice 2
        full = true;
        break;
      }
      const tSetupNote& note = SetupNotes[j];
      const int idx = LastIndex[0] + 1;
      const bool hasPrev = idx > 1;
      tQuestRhythm* prev = hasPrev ? &Events[idx - 1] : nullptr;
      tQuestRhythm& e = Events[idx];
      e = tQuestRhythm{};
      LastIndex[0] = static_cast<uint16_t>(idx);

      const int32_t r = pos % BarTicks;
      if (SwingBits != 0) {
        if (r == 0 || r == 1344) e.Weight = 0;
        else if (r == 672 || r == 2016 || r == 3360) e.Weight = 1;
        else if (r % 672 == 504) e.Weight = 3;
        else e.Weight = 2;
      } else {
        // Without swing the weight counts how many of bar start, group start and beat start fall
        // here, so it ranges from 0 to 3.
        e.Weight = uint8_t((r == 0) + IsOnGroupStart(pos) + (pos % BeatTicks == 0));
      }
      e.Value = note.Value;
      e.NoteType = note.NoteType;
      e.Ticks = NoteTicks(note.NoteType, note.Value);
      // One note in eight, on average, becomes a rest, but never straight after another rest.
      e.IsRest = RestsOn && Random(8) == 0 && (!hasPrev || !prev->IsRest);
      // A tie needs two consecutive notes, the later one on a group start. There must also be a
      // bar line between them, values two or more apart, or both values above the time signature's
      // limit. Even then, only half of such places get a tie.
      e.TiedToPrevious = TiesOn && !e.IsRest && IsOnGroupStart(pos) && hasPrev && !prev->IsRest &&
                         (r == 0 || std::abs(int(e.Value) - int(prev->Value)) >= 2 ||
                          (e.Value > tieLimit && prev->Value > tieLimit)) &&
                         Random(2) == 0;
      e.BarNo = static_cast<uint8_t>(pos / BarTicks + 1);
      pos += e.Ticks;
      // BarEnd 1 marks a bar line after this event; the voice's last event gets 2 below.
      e.BarEnd = pos % BarTicks == 0 ? 1 : 0;
      e.IsFiller = false;
      if (note.NoteType == ntTriplet) {
        const int place = j - StepFirst[step] + 1;
        // A triplet is beamed apart from what precedes it, and a beat break follows its third
        // note. If the third note is a rest, the break moves to the note before it.
        if (place == 1 && hasPrev) prev->BeatBreak = true;
        e.TripletPos = static_cast<uint8_t>(std::min(place, 3));
        e.BeatBreak = e.TripletPos == 3;
        if (e.TripletPos == 3 && e.IsRest && hasPrev) prev->BeatBreak = true;
      } else {
        e.TripletPos = 0;
        e.BeatBreak = IsOnBeat(pos);
      }
    }
  }

  const int last = LastIndex[0];
  if (last >= 1) {
    Events[last].BarEnd = 2;
    // A voice of one event is never a rest.
    if (last == 1) Events[1].IsRest = false;
  }
  ComputeBeams(0);
  ComputePlayTicks(0);
  FirstIsBarRest = last >= 1 && Events[1].IsRest && Events[1].Ticks == BarTicks;
}

// Numbers beam groups from 1 across the voice's notes shorter than a quarter. Quarters and longer
// end a run. A run closes at a group start or the bar's end, and a run of one note gets group 0.
// HookRight steps through the beat, then its halves, quarters and so on, and takes the first unit
// the note starts or ends on. Example: beat 672, note at 168 lasting 168, ends on 336, so the hook
// points left.
void tBasicRhythm::ComputeBeams(int Voice) {
  const int first = FirstOfVoice(Voice);
  const int last = std::min<int>(LastOfVoice(Voice), Voice == 0 ? kVoiceEvents : kRhythmEvents - 1);
  if (last < first || BarTicks <= 0) return;
  const int32_t B = BeatTicks > 0 ? BeatTicks : BarTicks;

  int group = 1;
  int notesInGroup = 0;
  int lastNote = 0;  // the group's last beamed note
  // Closes the current group: a group of one note is no group.
  auto close = [&]() {
    if (notesInGroup == 1) Events[lastNote].BeamGroup = 0;
    else if (notesInGroup > 1) ++group;
    notesInGroup = 0;
  };

  int32_t pos = 0;
  bool inRun = false;
  for (int i = first; i <= last; ++i) {
    tQuestRhythm& e = Events[i];
    const int32_t end = pos + e.Ticks;
    if (!e.IsRest && e.Value < 4) {
      // A quarter or longer ends a run.
      if (inRun) close();
      inRun = false;
      e.BeamGroup = 0;
    } else if (e.IsRest) {
      e.BeamGroup = 0;
      if (inRun && (IsOnGroupStart(end) || end >= BarTicks)) close();
    } else {
      inRun = true;
      e.BeamGroup = static_cast<uint8_t>(group);
      ++notesInGroup;
      lastNote = i;
      for (int d = 1; d <= 16; d *= 2) {
        const int32_t u = B / d;
        if (u <= 0) break;
        if (pos % u == 0) {
          e.HookRight = true;
          break;
        }
        if (end % u == 0) {
          e.HookRight = false;
          break;
        }
      }
      if (IsOnGroupStart(end) || end >= BarTicks) close();
    }
    pos = end;
    // Positions restart at each bar, so the group and bar-end tests work within the bar.
    pos %= BarTicks;
  }
  if (inRun) close();

  // Partial-beam directions next to rests and long notes.
  if (Events[first].IsRest && first < last) Events[first + 1].HookRight = true;
  for (int i = first + 1; i <= last; ++i) {
    const tQuestRhythm& e = Events[i];
    const bool hasNext = i < last;
    const bool longNote = !e.IsRest && e.Value < 4;
    const bool restBetween =
        e.IsRest && hasNext && Events[i - 1].BeamGroup != Events[i + 1].BeamGroup;
    // A long note, or a rest between different beam groups, makes the note after it hook right and
    // the note before it hook left.
    if (restBetween || longNote) {
      if (hasNext) Events[i + 1].HookRight = true;
      Events[i - 1].HookRight = false;
    }
  }
  Events[last].HookRight = false;
}

// Play lengths start equal to written lengths. Swing only moves ticks from one neighbour to the
// other, so the total length of the voice never changes.
void tBasicRhythm::ComputePlayTicks(int Voice) {
  const int first = FirstOfVoice(Voice);
  const int last = std::min<int>(LastOfVoice(Voice), Voice == 0 ? kVoiceEvents : kRhythmEvents - 1);
  if (last < first) return;
  for (int i = first; i <= last; ++i) Events[i].PlayTicks = Events[i].Ticks;
  if (SwingBits == 0 || BarTicks <= 0) return;

  const bool eighths = SwingBits & 1;
  const bool sixteenths = SwingBits & 2;
  // The eighth-swing shift is 112 ticks, or 168 when sixteenth swing is also on.
  const int32_t S = sixteenths ? 168 : 112;
  int32_t pos = 0;
  for (int i = first; i <= last; ++i) {
    tQuestRhythm& E = Events[i];
    tQuestRhythm* P = i > first ? &Events[i - 1] : nullptr;
    tQuestRhythm* N = i < last ? &Events[i + 1] : nullptr;
    const int32_t inBar = pos % BarTicks;
    if (eighths) {
      // At an odd eighth position in the bar, the previous note is lengthened and this one
      // shortened. Example with eighth swing alone: two 336-tick eighths play as 448 and 224.
      if (P && pos % 336 == 0 && (inBar / 336) % 2 == 1 && P->NoteType != ntTriplet &&
          E.NoteType != ntTriplet && P->Value <= 4 && E.Value <= 4) {
        P->PlayTicks += S;
        E.PlayTicks -= S;
      }
      if (!sixteenths) {
        const bool e16 = E.NoteType == ntNormal && E.Value == 5;
        // With eighth swing alone, a sixteenth on an eighth position takes 56 ticks from a
        // following non-sixteenth. A sixteenth 504 ticks into a 672 span takes 56 from a preceding
        // non-sixteenth.
        if (N && pos % 672 == 0 && e16 && N->Value != 5) {
          E.PlayTicks += 56;
          N->PlayTicks -= 56;
        }
        if (P && pos % 672 == 504 && e16 && P->Value != 5) {
          E.PlayTicks += 56;
          P->PlayTicks -= 56;
        }
      }
    }
    // Sixteenth swing moves 56 ticks from each note on an odd sixteenth position to the note
    // before it, skipping triplets.
    if (sixteenths && P && pos % 168 == 0 && (inBar / 168) % 2 == 1 && P->NoteType != ntTriplet &&
        E.NoteType != ntTriplet) {
      P->PlayTicks += 56;
      E.PlayTicks -= 56;
    }
    pos += E.Ticks;
  }
}
