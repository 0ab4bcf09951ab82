// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI sink where there is none: every message is dropped. It has no
// timing of its own (no lead, no start delay), so a timed message is routed
// as an immediate one and cancelling drops nothing. The program's sequencer
// plays into it while no MIDI output is open; the tests' sinks that only
// record immediate messages build on it.
#pragma once

#include <cstdint>

#include "audio/Midi.h"

class TNullMidiSink : public IMidiSink {
 public:
  void RouteMidiMessage(uint8_t, uint8_t, uint8_t) override {}
  int64_t LeadMicros() override { return 0; }
  int64_t StartDelayMicros() override { return 0; }
  void RouteMidiMessageAt(uint8_t status, uint8_t data1, uint8_t data2, int64_t) override {
    RouteMidiMessage(status, data1, data2);
  }
  void CancelTimedMessages() override {}
};
