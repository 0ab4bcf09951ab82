// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_ClapOwnNotes.h"

#include "audio/AudioAnalysis_Echo.h"

#include <algorithm>
#include <cstdlib>

namespace {
// A note is heard within kOwnNoteSlack ms of the clicks' delay after it is
// due: twice a click's slack (12 ms, a loudspeaker's delay holding to a ms
// or two), a percussion note's onset being placed a little less sharply
// than a click's (set against the test scene of a rhythm played through a
// loudspeaker, TheProgramsOwnNotesThroughALoudspeakerAreNoClaps).
constexpr int kOwnNoteSlack = 24;
}  // namespace

void TClapOwnNotes::Due(int64_t dueMs) {
  const uint32_t w = written_.load(std::memory_order_relaxed);
  if (w - read_.load(std::memory_order_acquire) >= kRing) return;  // the audio thread lags: dropped
  ring_[w % kRing] = dueMs;
  written_.store(w + 1, std::memory_order_release);
}

void TClapOwnNotes::Take() {
  const uint32_t w = written_.load(std::memory_order_acquire);
  uint32_t r = read_.load(std::memory_order_relaxed);
  for (; r != w; ++r) {
    due_[static_cast<size_t>(next_)] = ring_[r % kRing];
    next_ = (next_ + 1) % kRemembered;
    count_ = std::min(count_ + 1, kRemembered);
  }
  read_.store(r, std::memory_order_release);
}

bool TClapOwnNotes::At(int64_t onsetMs, int delay, int reach, const TEchoReference* output) const {
  for (int i = 0; i < count_; ++i) {
    int64_t due = due_[static_cast<size_t>(i)];
    if (output) due = output->RenderedFrom(due * 1000) / 1000;
    const int64_t d = onsetMs - due;
    if (delay >= 0 ? std::abs(d - delay) <= kOwnNoteSlack : d >= 0 && d <= reach) return true;
  }
  return output && delay >= 0 && output->ResumedSoundingNear((onsetMs - delay) * 1000, kOwnNoteSlack * 1000);
}
