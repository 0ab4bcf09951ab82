// SPDX-License-Identifier: GPL-3.0-or-later
// Correction rhythm: voice 2 as a copy of voice 1 with a few notes removed
// (turned into rests) or divided in two.
#include <algorithm>
#include <vector>

#include "data/MessageBox.h"
#include "data/Seams.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"

namespace {
constexpr int kMaxChangeCandidates = 1000;
}

// Builds voice 2 from voice 1 by choosing events to turn into rests or split in two. A remove
// candidate must be a note that is not a tie continuation and has notes on both sides, with the
// next one not tied to it. A divide candidate is an untied plain note, or any event followed by a
// tie, both with Value below 6.
bool tCorrectionRhythm::MakeChanges() {
  ChangeCount = 0;
  const int last = std::min<int>(LastIndex[0], kVoiceEvents);
  std::vector<tRhythmChange> candidates;
  auto add = [&](int i, tRhythmChangeType t) {
    // The box appears once, when the list already holds one less than the cap; adds past the cap
    // are then dropped without notice.
    if (int(candidates.size()) == kMaxChangeCandidates - 1) ExKernel().ShowErrorBox("Possiblechange buffer full", "");
    if (int(candidates.size()) >= kMaxChangeCandidates) return;
    candidates.push_back({static_cast<uint16_t>(i), t});
  };
  for (int i = 1; i <= last; ++i) {
    const tQuestRhythm& e = Events[i];
    const bool tieCont = e.TiedToPrevious && i > 1;
    const tQuestRhythm* prev = i > 1 ? &Events[i - 1] : nullptr;
    const tQuestRhythm* next = i < last ? &Events[i + 1] : nullptr;
    if (!e.IsRest && !tieCont && (!prev || !prev->IsRest) && (!next || (!next->TiedToPrevious && !next->IsRest)))
      add(i, rcRemove);
    const bool plainNote = e.NoteType == ntNormal && e.Value < 6 && !e.IsRest && !tieCont;
    const bool beforeTie = e.Value < 6 && next && next->TiedToPrevious;
    if (plainNote || beforeTie) add(i, rcDivide);
  }
  if (candidates.empty()) {
    ShowMessageBox("Error", "HARMONAUT could not make changes\n\rwith the chosen setup!", "", 0x10);
    return false;
  }

  // A setting of 0 still asks for one change; more than 5 asks for 5.
  const int wanted = std::clamp<int>(Corrections, 1, 5);
  while (ChangeCount < wanted && !candidates.empty()) {
    // Candidates are picked at random and insertion-sorted into Changes, so the copy loop below
    // can walk them with a single index.
    const int c = Random(static_cast<int>(candidates.size()));
    const tRhythmChange chosen = candidates[c];
    // Keep Changes[1..ChangeCount] ordered by event index.
    int at = ++ChangeCount;
    while (at > 1 && Changes[at - 1].EventIndex > chosen.EventIndex) {
      Changes[at] = Changes[at - 1];
      --at;
    }
    Changes[at] = chosen;
    // Every candidate within one event of the chosen one goes, including itself and the other type
    // at the same index, so no two changes touch neighbouring events. If the list runs dry first,
    // fewer changes than wanted are made.
    for (size_t k = 0; k < candidates.size();) {
      if (std::abs(int(candidates[k].EventIndex) - int(chosen.EventIndex)) <= 1) {
        candidates[k] = candidates.back();
        candidates.pop_back();
      } else {
        ++k;
      }
    }
  }

  // Voice 2 starts right after voice 1's slots: the first event copied lands at kVoiceEvents + 1.
  // Copying stops before kRhythmEvents - 1 would be passed.
  int out = kVoiceEvents;
  int next = 1;
  for (int i = 1; i <= last && out < kRhythmEvents - 1; ++i) {
    const tQuestRhythm& e = Events[i];
    if (next <= ChangeCount && Changes[next].EventIndex == i) {
      if (Changes[next].Type == rcRemove) {
        Events[++out] = e;
        Events[out].IsRest = true;
      } else {
        tQuestRhythm half = e;
        // Ticks halve and Value rises by one, so a 672-tick note becomes two events of 336 ticks
        // each; an odd tick count loses its remainder.
        half.Ticks = e.Ticks / 2;
        half.Value = static_cast<uint8_t>(e.Value + 1);
        half.IsRest = false;
        tQuestRhythm firstHalf = half;
        // Only the second half keeps the bar end and beat break marks, so the bar line and beam
        // break still follow the whole original span.
        firstHalf.BarEnd = 0;
        firstHalf.BeatBreak = false;
        Events[++out] = firstHalf;
        // When just one slot is left, the second half is not written.
        if (out < kRhythmEvents - 1) Events[++out] = half;
      }
      ++next;
    } else {
      Events[++out] = e;
    }
  }
  // The end index must be set before play ticks and beams are computed, since both read the
  // voice's range.
  LastIndex[1] = static_cast<uint16_t>(out);
  ComputePlayTicks(1);
  ComputeBeams(1);
  return true;
}
