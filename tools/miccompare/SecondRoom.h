// SPDX-License-Identifier: GPL-3.0-or-later
// A second family of scenes for the microphone's clap figures, built apart
// from the student's room of MicFigures.cpp and sharing none of its models:
// rooms with a stochastic tail that dies away at its own rate in each octave
// band, early reflections from image sources; claps shaped by the air
// pocket between the palms (a resonance of its own per clap) and, in some,
// a second contact of the palms; the program's click and notes rendered by
// the program's own synthesizer from the SoundFont it uses and played with
// an output latency that is steady, drifts from bar to bar or wobbles like a
// Bluetooth speaker's; every sound placed at a fractional sample; and the
// other sounds of a student's room (a TV talking, another metronome, a
// syllable sung with each clap, a classroom, a narrow-band headset).
//
// A scene is built at the output's rate (44,100 Hz) and heard by the
// microphone at 11,025 Hz. Seeds fall in two halves: the tuning half and
// the held-out half (MakeScene(kind, SceneSeed(k, heldOut))); rules are
// tuned on the first, figures reported on the second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace secondroom {

inline constexpr int kOutRate = 44100;  // the program's output and the scene's sources
inline constexpr int kMicRate = 11025;  // what the microphone hands over

// Something the sequencer tells the clap detector ahead of it (20 ms before
// it is due): a click (its velocity, and whether it is played where nobody
// claps) or one of the program's notes.
struct TTold {
  double dueMs;
  int velocity;
  bool alone;
  bool note;
};

struct TScene {
  std::vector<double> mic;        // 11,025 Hz, int16 full scale
  std::vector<float> reference;   // the program's output as rendered, 44,100 Hz stereo interleaved (empty: none)
  std::vector<TTold> told;
  std::vector<double> clapsMs;    // the claps' onsets at the microphone
  double clapsFromMs = 0;         // claps are expected from here on (false claps counted everywhere)
  bool countIn = true;            // the first click of the scene is heard before any clap is due
};

struct TCondition {
  const char* name;
  int kind;
  bool programSound;  // the program's own click or notes reach the microphone
  bool noClaps;       // nobody claps: only false claps count
};

// The conditions, in the order they are shown.
const std::vector<TCondition>& Conditions();
// The scene of condition `kind` for a seed.
TScene MakeScene(int kind, unsigned seed);
// The seed of the k-th scene of a half.
inline unsigned SceneSeed(int k, bool heldOut) { return unsigned(2 * k + (heldOut ? 1 : 0)) * 7919u + 101u; }
// Whether the program's SoundFont was found (without it the click and
// notes are not the program's and the conditions that need them are skipped).
bool HaveSoundFont();

}  // namespace secondroom
