// SPDX-License-Identifier: GPL-3.0-or-later
// Keys on a MIDI keyboard for the tests that run the program: they arrive
// as the MIDI input thread posts them. Header only: the test programs that
// use it link the audio layer and the exercises, the shared test support
// does not.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramTestSupport.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "exercises/ExTonesID.h"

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

// The question just asked, answered right on the keys: once it has played
// (in real time; its calls come back as posted messages) its tones are
// pressed and let go, and the exercise has taken them all.
inline void AnswerOnKeys(tExTonesID& ex) {
  ASSERT_GT(ex.ToneCount, 0);
  ASSERT_TRUE(PumpUntil([] { return !Sequencer().Playing(); }));
  std::vector<int> keys;
  for (int i = 0; i < ex.ToneCount; ++i) keys.push_back(ex.QuestionTones[size_t(i)].Note.Tone);
  PlayKeys(keys, true);
  PlayKeys(keys, false);
  ASSERT_TRUE(PumpUntil([&] { return ex.AnswerCount >= ex.ToneCount; }));
}

}  // namespace hmtest
