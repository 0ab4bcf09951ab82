// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own notes as the clap detector knows them: a rhythm played
// to the student, handed over by the sequencer's thread before each is due.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class TEchoReference;

// The notes due lately (their due times on the program clock). One thread
// hands them over (Due: the sequencer's), the audio thread takes them
// (Take) and asks whether an onset lies where one reaches the microphone
// (At). Allocates nothing and never blocks.
class TClapOwnNotes {
 public:
  // One of the program's notes is due at dueMs; dropped when the audio
  // thread has not taken the last 32.
  void Due(int64_t dueMs);
  // Audio thread: the notes handed over, taken; the last 8 are remembered.
  void Take();
  // Audio thread: the notes remembered are forgotten (another opening).
  void Forget() { count_ = next_ = 0; }
  // An onset at onsetMs lies where one of the notes remembered reaches the
  // microphone: within a few ms of `delay` after it is due (the program's
  // clicks' delay), or, the delay not known (-1), up to `reach` ms after.
  // With the output's reference (nullptr: none), a note due where the
  // output's clock jumped on (its callback stalled) was rendered where it
  // started again, and there, with the delay known, the sound the output
  // went on with (a note or a click torn by the gap) is its own too.
  bool At(int64_t onsetMs, int delay, int reach, const TEchoReference* output = nullptr) const;

 private:
  static constexpr uint32_t kRing = 32;
  static constexpr int kRemembered = 8;
  std::array<int64_t, kRing> ring_{};
  std::atomic<uint32_t> written_{0}, read_{0};
  std::array<int64_t, kRemembered> due_{};
  int count_ = 0, next_ = 0;
};
