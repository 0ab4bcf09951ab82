// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's rules one by one, on the measures each looks at: for
// each, the case it was made for and the cases it tells apart, so that a
// rule switched off or loosened fails here, not only in a long scene.
#include "audio/AudioAnalysis_Clap.h"
#include "audio/AudioAnalysis_ClapErrorWatch.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Under a tone, a candidate watched bin by bin: its strength against each
// bin at its start, over its first nine half blocks (the threshold 2).
TEST(TClapRules, WatchedInTheBinsAClapFallsAwayAndAVoicesMomentDoesNot) {
  struct TCase {
    const char* what;
    std::array<double, TClapDetector::kConfirmHalves + 1> course;
    bool clap;
  };
  const std::vector<TCase> cases = {
      // A live room's reverberation holds one half block after its first
      // ones at 0.62 of its loudest; its last four have fallen under half.
      {"a clap in a live room", {6, 4, 3, 3.72, 2.5, 2.4, 2.3, 2.2, 2.0}, true},
      {"a clap in a dry room", {6, 3, 1.5, 1.2, 1, 1, 1, 1, 1}, true},
      // A word's vowel ringing on in its partials: its last four at 0.55.
      {"a word ringing on", {6, 4, 3.5, 3.3, 3.3, 3.3, 3.3, 3.3, 3.3}, false},
      // A voice's pulse swinging back up to 0.7 of the loudest.
      {"a voice swinging back up", {6, 3, 2, 2, 4.2, 2, 2, 2, 2}, false},
      // A tone's own unpredictable moment, a little over the threshold.
      {"a tone's moment just over the threshold", {2.2, 1.5, 1, 1, 1, 1, 1, 1, 1}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::FellAwayInTheBins(c.course, 2.0), c.clap) << c.what;
}

// Watched bin by bin, a sound rising anew is a candidate of its own: at
// once on twice its loudest so far, after its first three half blocks over
// its loudest in them only when it rose suddenly.
TEST(TClapRules, WatchedInTheBinsASoundRisingAnewIsACandidateOfItsOwnAndASwellingNoteIsNot) {
  struct TCase {
    const char* what;
    std::array<double, TClapDetector::kConfirmHalves + 1> course;
    int age;
    bool sudden, anew;
  };
  const std::vector<TCase> cases = {
      {"a clap soon after a voice's moment", {3, 2, 1.5, 7, 0, 0, 0, 0, 0}, 3, false, true},
      {"a sung note swelling in over the clap's loudest", {6, 4, 3, 3.5, 5, 6.5, 0, 0, 0}, 5, false, false},
      {"a note struck over the clap's loudest", {6, 4, 3, 3.5, 5, 6.5, 0, 0, 0}, 5, true, true},
      {"the clap's own rise in its first three half blocks", {6, 4, 7, 0, 0, 0, 0, 0, 0}, 2, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::RisesAnewInTheBins(c.course, c.age, c.sudden), c.anew) << c.what;
}

// Under a tone, the error's power over the 8 half blocks of an onset
// watched in the prediction error.
TEST(TClapRules, WatchedInTheErrorAClapFallsAwayAndNothingElseDoes) {
  struct TCase {
    const char* what;
    std::array<double, TClapErrorWatch::kHalves> course;
    bool clap;
  };
  const std::vector<TCase> cases = {
      {"a clap over a voice's error", {1, 0.6, 0.45, 0.4, 0.3, 0.28, 0.26, 0.25}, true},
      // A new note or a vowel after its consonant: nothing of it predicted.
      {"a new note ringing on at half", {1, 0.8, 0.7, 0.55, 0.52, 0.5, 0.5, 0.5}, false},
      // Swinging back with a voice's pulses to 0.65 of its loudest.
      {"a voice's pulse swinging back", {1, 0.6, 0.4, 0.3, 0.65, 0.2, 0.2, 0.2}, false},
      // A consonant between words: nothing under it.
      {"a burst falling to nothing", {1, 0.5, 0.2, 0.1, 0.05, 0.04, 0.03, 0.03}, false},
      // A wood block's knock of a few ms, gone within the first half block.
      {"a knock of a few ms", {1, 0.15, 0.18, 0.16, 0.12, 0.12, 0.12, 0.12}, false},
      // A struck note's rest holding: no longer dying away.
      {"a sound holding where it fell to", {1, 0.35, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapErrorWatch::FellAway(c.course), c.clap) << c.what;
}

// Under a tone, a half block rising out of a faded sound (the threshold 2
// unless told; the strengths before it, the latest first).
TEST(TClapRules, ARiseOutOfAFadedVowelStartsACandidateAndADipInBabbleDoesNot) {
  using TPast = std::array<double, TClapDetector::kPastStrengths>;
  struct TCase {
    const char* what;
    TPast past;
    double strength, threshold;
    bool rose;
  };
  const std::vector<TCase> cases = {
      {"a clap as a counted word's vowel has faded 41 ms", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.5}, 1.5, 2.0, true},
      {"a syllable out of a dip of 12 ms in babble", {0.1, 0.1, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, 1.5, 2.0, false},
      {"a sound faded 35 ms", {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.5, 0.5}, 1.5, 2.0, false},
      {"a piano's strike rising four times out of its decay", {0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2}, 0.8, 1.0, false},
      {"a rise under 0.6 of the threshold", {0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05, 0.05}, 1.1, 2.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::RisesOutOfAFade(c.past, c.strength, c.threshold), c.rose) << c.what;
}

}  // namespace
