// SPDX-License-Identifier: GPL-3.0-or-later
// Notation rhythm: editing the notated answer (voice 2) with undo records,
// completing its bars with filler rests and judging it against voice 1.
#include <algorithm>

#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"
#include "exercises/Rytme_Layout.h"
#include "theory/PaintBox.h"
#include "theory/ScreenInstrument.h"

namespace {
// At most 24 undo items are kept.
constexpr int kUndoItems = 24;
// Voice 2 can never grow past this slot.
constexpr int kLastSlot = kRhythmEvents - 1;

// The length comes from note type and value, not from the stored Ticks.
int32_t Len(const tQuestRhythm& e) { return NoteTicks(e.NoteType, e.Value); }
}  // namespace

// When the list is full, the oldest group is dropped. The code finds the first later item k that
// starts a group, shifts items k..23 down to 0, and keeps the count at UndoCount - (k - 1). For
// example, with k = 3, items 0..2 go and 22 remain with the new item. With no group start found,
// only the new item remains.
void tNotationRhythm::AddUndo(tUndoChangeType Change, int32_t Index, bool FirstInGroup, const tQuestRhythm& Event) {
  if (UndoCount < kUndoItems) {
    ++UndoCount;
  } else {
    int k = UndoCount;
    for (int i = 1; i <= UndoCount - 1; ++i)
      if (UndoItems[i].FirstInGroup) {
        k = i;
        break;
      }
    std::copy(UndoItems.begin() + k, UndoItems.begin() + kUndoItems, UndoItems.begin());
    UndoCount = std::max(0, UndoCount - (k - 1));
  }
  UndoItems[UndoCount - 1] = tRhythmUndoItem{Event, Change, Index, FirstInGroup};
}

void tNotationRhythm::InsertEvent(int32_t Index, const tQuestRhythm& Event, tAllowUndo AllowUndo) {
  const int last = LastIndex[1];
  if (last >= kLastSlot) return;  // voice 2 is full
  tQuestRhythm e = Event;
  if (e.NoteType == ntTriplet) {
    // A triplet continues the triplet just before Index, taking its bar, when that one has the
    // same value and is not yet complete at position 3. Otherwise it starts a new group at
    // position 1. The check uses Index before the clamp below.
    const bool follows = Index > kFirstAnswer && Index - 1 <= last && Events[Index - 1].NoteType == ntTriplet &&
                         Events[Index - 1].Value == e.Value && Events[Index - 1].TripletPos < 3;
    if (follows) {
      e.TripletPos = static_cast<uint8_t>(Events[Index - 1].TripletPos + 1);
      e.BarNo = Events[Index - 1].BarNo;
    } else {
      e.TripletPos = 1;
    }
  } else {
    e.TripletPos = 0;
  }
  // An Index of 0 or less, or past the last event, appends. Otherwise Index is kept at least
  // kFirstAnswer and the tail is shifted up by one.
  if (Index <= 0 || Index > last) {
    Index = last + 1;
  } else {
    Index = std::max(Index, kFirstAnswer);
    std::copy_backward(Events.begin() + Index, Events.begin() + last + 1, Events.begin() + last + 2);
  }
  LastIndex[1] = static_cast<uint16_t>(last + 1);
  Events[Index] = e;
  if (AllowUndo != auNoUndo) AddUndo(ctInsertTone, Index, AllowUndo == auUndoFirstInGroup, e);
}

void tNotationRhythm::DeleteEvent(int32_t Index, tAllowUndo AllowUndo) {
  const int last = LastIndex[1];
  if (last < kFirstAnswer) return;  // nothing to delete
  // An out-of-range Index deletes the last event. The undo item keeps the event as it was before
  // removal.
  if (Index < kFirstAnswer || Index > last) Index = last;
  if (AllowUndo != auNoUndo) AddUndo(ctRemoveTone, Index, AllowUndo == auUndoFirstInGroup, Events[Index]);
  std::copy(Events.begin() + Index + 1, Events.begin() + last + 1, Events.begin() + Index);
  // The freed slot is reset so that no old event lingers past LastIndex.
  Events[last] = tQuestRhythm{};
  LastIndex[1] = static_cast<uint16_t>(last - 1);
}

// Filler rests are never recorded for undo.
void tNotationRhythm::InsertFillerRest(int32_t Index, uint8_t Value, tNoteType NoteType) {
  tQuestRhythm r{};
  r.Value = Value;
  r.NoteType = NoteType;
  r.Ticks = NoteTicks(NoteType, Value);
  r.IsRest = true;
  r.IsFiller = true;
  InsertEvent(Index, r, auNoUndo);
}

// Fills Len ticks with rests, trying note value v first and then smaller ones. The remainder is
// filled first, at At, and the rest of value v is placed after it, so smaller rests come before
// larger ones. A dotted rest is used only when it fits exactly.
void tNotationRhythm::AddRests(int32_t Len, bool DotOK, int v, int32_t& At) {
  if (Len <= 0) return;
  // No value smaller than 6 is available to fill what is left.
  if (v > 6) {
    ExKernel().ShowErrorBox("Error", "");
    return;
  }
  // From the time signature's minimum tie value upwards, dotted rests are not used.
  if (MinTieValue(TimeSigs[CurTimeSig].Denominator) <= v) DotOK = false;
  const int32_t normal = NoteTicks(ntNormal, v);
  if (normal > Len) {
    AddRests(Len, DotOK, v + 1, At);
    return;
  }
  const int32_t R1 = Len - normal;
  const int32_t R2 = Len - NoteTicks(ntDotted, v);
  const bool dotted = R2 == 0 && DotOK;
  if (!dotted && R1 != 0) AddRests(R1, DotOK, v + 1, At);
  InsertFillerRest(At, static_cast<uint8_t>(v), dotted ? ntDotted : ntNormal);
  ++At;
}

void tNotationRhythm::CompleteBars() {
  if (CurTimeSig < 1 || CurTimeSig > kTimeSigCount) return;
  const TTaktart& sig = TimeSigs[CurTimeSig];
  int i = kFirstAnswer;
  // Goes bar by bar. It stops at bar 255 (BarNo is a byte) and when voice 2 is full.
  for (int b = 1; i <= LastIndex[1] && b <= 255 && LastIndex[1] < kLastSlot; ++b) {
    int j = i;
    int32_t used = 0;
    // Counts the user's part of the bar: everything up to its first plain filler rest. Triplet
    // fillers count as the user's.
    while (j <= LastIndex[1] && Events[j].BarNo == b && !(Events[j].IsFiller && Events[j].TripletPos == 0))
      used += Len(Events[j++]);
    // An overfull bar is only reported; the loop goes on.
    if (used > BarTicks) ExKernel().ShowErrorBox("Error", "Bar exceed");
    int k = j;
    int32_t total = used;
    while (k <= LastIndex[1] && Events[k].BarNo == b) total += Len(Events[k++]);
    // A bar that already totals BarTicks, fillers included, is left alone.
    if (total == BarTicks) {
      i = k;
      continue;
    }
    while (j <= LastIndex[1] && Events[j].BarNo == b) DeleteEvent(j, auNoUndo);
    int32_t at = j;
    const int32_t rest = BarTicks - used;
    if (rest > 0) {
      // Dotted rests are allowed only when the numerator does not divide 2 × denominator. In 6/8,
      // 16 % 6 = 4, so they are allowed; in 4/4, 8 % 4 = 0, so they are not.
      const bool dotOK = (2 * sig.Denominator) % sig.Numerator != 0;
      int g = std::clamp<int>(sig.GroupCount, 1, 4);
      const int n = g;
      // Finds the trailing groups that the missing ticks cover completely. With four groups of 480
      // ticks and a rest of 1200, acc grows 480, 960, 1440 until g is 2, then drops back to 960. A
      // partial 240 ticks is filled first, then groups 3 and 4 whole.
      int32_t acc = GroupTicks[g];
      while (g > 1 && acc < rest) acc += GroupTicks[--g];
      acc -= GroupTicks[g];
      AddRests(rest - acc, dotOK, 1, at);
      for (int h = g + 1; h <= n; ++h) AddRests(GroupTicks[h], dotOK, 1, at);
    }
    i = at;
  }
}

// Recomputes bar number, weight, bar end and beat break from the running tick position, then
// beams, play ticks and, when the voice was laid out before, its layout.
void tNotationRhythm::Relayout() {
  int32_t pos = 0;
  const int last = LastIndex[1];
  for (int i = kFirstAnswer; i <= last; ++i) {
    tQuestRhythm& e = Events[i];
    e.BarNo = static_cast<uint8_t>(pos / BarTicks + 1);
    // Weight counts bar start, group start and beat start, 0..3. Position 0 scores all three.
    e.Weight = uint8_t((pos % BarTicks == 0) + IsOnGroupStart(pos) + (BeatTicks > 0 && pos % BeatTicks == 0));
    pos += Len(e);
    e.BarEnd = pos % BarTicks == 0 ? 1 : 0;
    e.BeatBreak = e.TripletPos == 3 || IsOnBeat(pos);
  }
  // BarEnd 2 marks the voice's end, which the layout draws as a double bar.
  if (last >= kFirstAnswer) Events[last].BarEnd = 2;
  ComputeBeams(1);
  ComputePlayTicks(1);
  // Positions follow at once, so a click before the next paint finds the
  // new glyphs; then the staff showing the answer repaints.
  if (LaidWidth[1] > 0) ApplyLayout(1, LaidWidth[1]);
  for (tBasicStaff* staff : StaffHolders)
    if (staff && staff->PaintBox) staff->PaintBox->update();
}

// Walks voice 1 in units: a note with its ties, plus following rests when lengths are not judged.
// The answer units are built the same way. A question unit is right when an answer unit starts at
// the same tick with the same rest or note kind and, when lengths are judged, the same length.
uint8_t tNotationRhythm::EvaluateNotation(std::string& ResultText) {
  const int lastQ = std::min<int>(LastIndex[0], kVoiceEvents);
  const int lastA = LastIndex[1];
  int q = 1, a = kFirstAnswer;
  int32_t qpos = 0, apos = 0;
  int right = 0, extra = 0, merged = 0;
  // The extra events the user wrote: the grey rests that complete a bar are
  // the program's, so they count in the score but are not named as notes.
  int extraWritten = 0;
  while (q <= lastQ) {
    int32_t qlen = Len(Events[q]);
    int k = q;
    while (k < lastQ && (Events[k + 1].TiedToPrevious || (!EvaluateLength && Events[k + 1].IsRest))) {
      ++k;
      Events[k].Verdict = hcNotEvaluated;
      ++merged;
      qlen += Len(Events[k]);
    }
    int32_t alen = 0;
    int aNext = a;
    const bool haveA = a <= lastA;
    if (haveA) {
      alen = Len(Events[a]);
      int m = a;
      auto joins = [&](const tQuestRhythm& n) {
        if (!EvaluateLength) return n.TiedToPrevious || n.IsRest;
        return Events[a].IsRest ? n.IsRest : n.TiedToPrevious;
      };
      while (m < lastA && joins(Events[m + 1])) alen += Len(Events[++m]);
      aNext = m + 1;
    }
    const bool same = haveA && apos == qpos && Events[q].IsRest == Events[a].IsRest && (!EvaluateLength || qlen == alen);
    Events[q].Verdict = same ? hcCorrect : hcWrong;
    if (same) ++right;
    qpos += qlen;
    q = k + 1;
    // Answer events that start before the next question unit, or are tied on, are extra.
    if (apos < qpos) {
      apos += alen;
      a = aNext;
      while (a <= lastA && (apos < qpos || Events[a].TiedToPrevious)) {
        ++extra;
        if (!Events[a].IsFiller) ++extraWritten;
        apos += Len(Events[a++]);
      }
    }
  }
  // N counts the question's units after merging. The score floors at 0 when extras outnumber right
  // units.
  const int N = LastIndex[0] - merged;
  // Extra notes count against the right ones in the score; the text states
  // the right notes as marked under the question and the extra notes the
  // user wrote apart.
  const int percent = N > 0 ? std::max(right - extra, 0) * 100 / N : 0;
  if (percent == 100) {
    ResultText = ExKernel().LanguageText(811);
  } else if (percent >= 95) {
    ResultText = ExKernel().LanguageText(812);
  } else if (extraWritten == 0) {
    ResultText = FormatText(ExKernel().LanguageText(814), {right, N});
  } else {
    ResultText = FormatText(ExKernel().LanguageText(815), {right, N, extraWritten});
  }
  return static_cast<uint8_t>(std::clamp(percent, 0, 100));
}
