// SPDX-License-Identifier: GPL-3.0-or-later
// Stands between the program's sequencer and the MIDI output: the pitch of
// every note-on the sequencer plays is noted and every message passed on
// unchanged. It outlives the test (the sequencer is the program's), so it is
// never destroyed.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/Midi.h"
#include "audio/NullMidiSink.h"

class THeardNotes final : public TNullMidiSink {
 public:
  static THeardNotes& Install() {
    static THeardNotes* heard = [] {
      auto* h = new THeardNotes;
      Sequencer().SetSink(h);
      return h;
    }();
    return *heard;
  }
  void RouteMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) override {
    {
      std::lock_guard<std::mutex> g(lock_);
      if ((status & 0xF0) == 0x90 && data2 > 0) pitches_.push_back(data1);
    }
    if (MidiOut()) MidiOut()->RouteMidiMessage(status, data1, data2);
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock_);
    pitches_.clear();
  }
  std::vector<int> Pitches() const {
    std::lock_guard<std::mutex> g(lock_);
    return pitches_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<int> pitches_;
};
