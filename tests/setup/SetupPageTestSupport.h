// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers the set-up page and item-editor tests share: a stored set-up record
// read from and written as its bytes, a chord from a list of pitches, and a
// MIDI out whose synthesizer records what the page plays.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "audio/platform/MidiPorts.h"
#include "data/DataAxs_Records.h"

namespace setuptest {

// The record a page reads from stored bytes.
template <class T>
T RecordFromBytes(const std::array<uint8_t, sizeof(T)>& b) {
  T r{};
  std::memcpy(&r, b.data(), sizeof r);
  return r;
}

// The bytes a page's record is stored as.
template <class T>
std::array<uint8_t, sizeof(T)> ToBytes(const T& r) {
  std::array<uint8_t, sizeof(T)> b{};
  std::memcpy(b.data(), &r, sizeof r);
  return b;
}

// A chord definition of the given pitches, unspelt.
inline tBasicChord Chord(std::initializer_list<int> pitches) {
  tBasicChord c{};
  size_t i = 0;
  for (int p : pitches) c[i++].Tone = int8_t(p);
  return c;
}

// The program's MIDI out on a recording synthesizer, in virtual time, while
// open; Heard() drains the queue and groups the note-ons by start time.
struct TRecordedMidiOut {
  ~TRecordedMidiOut() { Close(); }
  bool Open() {
    auto synth = std::make_unique<TRecordingSynthPort>();
    Synth = synth.get();
    Out = &AudioModule().OpenMidiOut(std::make_unique<TRecordingMidiOutPort>(), std::move(synth), &Seq, &Window);
    return Out->ChangeDevice(1);
  }
  void Close() {
    if (Out && AudioModule().MidiOut() == Out) AudioModule().CloseMidiOut();
    Out = nullptr;
  }
  std::vector<std::vector<int>> Heard() {
    Time.Drain(Timer, Seq);
    std::vector<std::vector<int>> chords;
    int64_t last = -1;
    for (const auto& m : Synth->Sent()) {
      if (m.Bytes.size() < 3 || (m.Bytes[0] & 0xF0) != 0x90 || m.Bytes[2] == 0) continue;
      if (m.Time != last) chords.emplace_back();
      last = m.Time;
      chords.back().push_back(m.Bytes[1]);
    }
    return chords;
  }

  TVirtualTime Time;
  TTimerQueue Timer;
  TSequencer Seq{Timer};
  TRecordingPoster Window;
  TRecordingSynthPort* Synth = nullptr;
  TMidiOut* Out = nullptr;  // the audio module's while open
};

}  // namespace setuptest
