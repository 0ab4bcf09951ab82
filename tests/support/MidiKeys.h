// Keys on a MIDI keyboard for the tests that run the program: they arrive
// as the MIDI input thread posts them. Header only: the test programs that
// use it link the audio layer, the shared test support does not.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/Midi.h"
#include "audio/WindowMessages.h"

namespace hmtest {

// Posts the keys of a chord as the MIDI input thread does with one packet.
inline void PlayKeys(const std::vector<int>& pitches, bool down) {
  std::vector<uint8_t> packet;
  for (int p : pitches) {
    packet.push_back(down ? 0x90 : 0x80);
    packet.push_back(uint8_t(p));
    packet.push_back(down ? 100 : 0);
  }
  MidiInReadPacket(packet.data(), packet.size(), MainWindowPoster());
}

}  // namespace hmtest
