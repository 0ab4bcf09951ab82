// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's rules one by one, on the measures each looks at: for
// each, the case it was made for and the cases it tells apart, so that a
// rule switched off or loosened fails here, not only in a long scene.
#include "audio/AudioAnalysis_Clap.h"
#include "audio/AudioAnalysis_ClapErrorWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace {

using TBinsAdded = std::array<double, TClapDetector::kBins>;

// What a sound adds over the band, bin by bin: `low` in each of the first
// ten bins (861 to 2,400 Hz), `high` in each of the rest.
TBinsAdded BinsAdded(double low, double high) {
  TBinsAdded a{};
  for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = k < 10 ? low : high;
  return a;
}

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
  for (const auto& c : cases) EXPECT_EQ(TClapCandidate::FellAwayInTheBins(c.course, 2.0), c.clap) << c.what;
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
    EXPECT_EQ(TClapCandidate::RisesAnewInTheBins(c.course, c.age, c.sudden), c.anew) << c.what;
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
      // A syllable's vowel ringing on over the first five half blocks and
      // ending: the last four's mean tells it from a clap's decay, the last
      // two's would not.
      {"a short vowel ringing on, then ending", {1, 0.7, 0.65, 0.58, 0.58, 0.58, 0.38, 0.38}, false},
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

// Under talk the detector settles after each word, and then only a sudden
// rise (twice the threshold and the half block before) starts a candidate:
// a clap in a pause of the talk rises out of a near silence to just over
// the threshold, and one whose onset falls late in a half block rises over
// two. A room's sound or a voice swelling rises less from half block to
// half block. The threshold 1.3.
TEST(TClapRules, UnderTalkAClapRisesOutOfAPauseOrOverTwoHalfBlocks) {
  struct TCase {
    const char* what;
    double twoBefore, last, strength;
    bool outOfQuiet, overTwo;
  };
  const std::vector<TCase> cases = {
      {"a clap in a TV's pause", 0.03, 0.025, 1.58, true, false},
      {"a clap in a pause, 11.6 times the half block before", 0.16, 0.12, 1.39, true, false},
      {"a loud room's sound rising 6.7 times", 0.3, 0.387, 2.58, false, false},
      {"a clap late in a half block", 0.4, 0.86, 4.31, false, true},
      {"a clap late in a half block, out of a pause", 0.47, 1.87, 3.27, false, true},
      {"a voice swelling 1.4 times a half block", 1.0, 1.4, 2.9, false, false},
      {"a voice swelling under the threshold's double", 0.6, 1.2, 2.5, false, false},
      {"a sound falling back", 0.5, 3.0, 2.8, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TClapDetector::RoseOutOfQuiet(c.strength, c.last), c.outOfQuiet) << c.what;
    EXPECT_EQ(TClapDetector::RoseOverTwo(c.strength, c.last, c.twoBefore, 1.3), c.overTwo) << c.what;
  }
}

// Two onsets held back at clicks with no count-in: one velocity's click
// twice, or the program's click at two velocities it knows to be one
// sample scaled, at the levels it knows, were the click; a clap on either,
// two velocities whose sound is not known, or two heard at levels the
// program's clicks don't have, were not.
TEST(TClapRules, TwoOnsetsHeldBackAtClicksWereTheClickOnlyAsTheProgramKnowsItsClick) {
  using TAligned = TClapDetector::TAligned;
  constexpr int kBins = TClapDetector::kBins;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> jitter(0.97, 1.03);
  std::exponential_distribution<double> noise(1.0);
  // A click's resonances dying away, far over the room's noise.
  TAligned click{};
  for (int w = 0; w < TClapDetector::kAlignedWindows; ++w)
    for (int k = 0; k < kBins; ++k)
      click[size_t(w)][size_t(k)] = 1e6 * std::exp(-0.4 * w) * (1.2 + std::sin(0.7 * k)) * (k % 5 == 2 ? 8.0 : 1.0);
  std::array<double, kBins> room{};
  room.fill(100.0);
  // The click at `power` times, the room's noise scattering its bins by a
  // few per cent; clap: a clap's noise, each bin its own, on it.
  auto heard = [&](double power, double clap) {
    TAligned x{};
    for (int w = 0; w < TClapDetector::kAlignedWindows; ++w)
      for (int k = 0; k < kBins; ++k)
        x[size_t(w)][size_t(k)] = power * click[size_t(w)][size_t(k)] * jitter(rng) + clap * 1e6 * noise(rng);
    return x;
  };
  // The downbeat's velocity sounds 2.44 times the beat's power (0.64 of its amplitude).
  const double downbeat = 1.0 / (0.64 * 0.64);
  struct TCase {
    const char* what;
    TAligned a, b;
    bool oneVelocity;
    double known;
    bool click;
  };
  const std::vector<TCase> cases = {
      {"one velocity's click twice", heard(1, 0), heard(1, 0), true, 0.0, true},
      {"a downbeat and a beat the program knows one sound, at their levels", heard(downbeat, 0), heard(1, 0), false,
       downbeat, true},
      {"a downbeat and a beat, nothing known of the two", heard(downbeat, 0), heard(1, 0), false, 0.0, false},
      // Alike but not at the levels the program knows: no two of its clicks.
      {"two known 2.44 apart heard at one level", heard(1, 0), heard(1, 0), false, downbeat, false},
      {"a clap on the beat's click", heard(downbeat, 0), heard(1, 2), false, downbeat, false},
      {"a clap on one click of a velocity", heard(1, 2), heard(1, 0), true, 0.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::OneClickHeldBack(c.a, c.b, room, c.oneVelocity, c.known), c.click) << c.what;
}

// While it is not known whether the clicks reach the microphone: an onset
// at a click with its 22 ms in is held back; so is one cut short by the
// click rising over a clap's tail, judged on the windows it has; one with
// less than its first 10 ms in has nothing of a clap to be judged on (a
// clap held back so would pass for the click): let go as a sound of its
// own, as is the first of two onsets split.
TEST(TClapRules, AnOnsetAtAClickIsHeldBackOnlyWithEnoughOfItToBeJudged) {
  struct TCase {
    const char* what;
    bool whole;
    int windows;
    bool held;
  };
  const std::vector<TCase> cases = {
      {"its 22 ms in", true, TClapDetector::kAlignedWindows, true},
      {"cut short by the click rising over a clap's tail", true, 5, true},
      {"its first 10 ms in", true, 3, true},
      {"its first 7 ms in", true, 2, false},
      {"nothing of it in", true, 0, false},
      {"the first of two onsets split", false, TClapDetector::kAlignedWindows, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::HeldBackAtAClick(c.whole, c.windows), c.held) << c.what;
}

// What a sound adds over the windows after its onset's first 4 ms, bin by
// bin: a struck block's resonances ring on in a few bins, a clap's tail in
// every bin, however steeply a narrow-band microphone tilts it.
TEST(TClapRules, AStruckBlockRingsInAFewBinsAndAClapsTailThroughANarrowBandMicrophoneDoesNot) {
  // Falling `dbOverTheBand` from the first bin to the last, with `peaks`
  // (bin, dB over the fall) where resonances ring.
  auto spectrum = [](double dbOverTheBand, std::vector<std::pair<int, double>> peaks) {
    TBinsAdded a{};
    for (int k = 0; k < TClapDetector::kBins; ++k)
      a[size_t(k)] = std::pow(10.0, -dbOverTheBand * k / (TClapDetector::kBins - 1) / 10.0) * (1.0 + 0.3 * (k % 3));
    for (auto [k, db] : peaks) a[size_t(k)] *= std::pow(10.0, db / 10.0);
    return a;
  };
  struct TCase {
    const char* what;
    TBinsAdded added;
    bool few;
  };
  const std::vector<TCase> cases = {
      {"a clap's tail in a room", spectrum(6, {}), false},
      // A Bluetooth headset's band (300 to 3,400 Hz) under a clap loudest
      // near 1 kHz: its bins over 3 kHz hold nearly nothing against the mean.
      {"a clap's tail through a narrow-band microphone", spectrum(45, {}), false},
      {"a wood block's two resonances", spectrum(6, {{10, 25}, {11, 28}, {12, 22}, {20, 20}, {21, 24}}), true},
      {"a metronome's tick ringing in three bins", spectrum(3, {{6, 20}, {16, 26}, {24, 22}}), true},
      {"a wood block through a narrow-band microphone", spectrum(30, {{4, 25}, {5, 28}, {12, 25}, {13, 22}}), true},
      // Claps through the headset measured 0.4 and over (their bins' median
      // over the trend against its mean), a metronome's ticks 0.19 at most:
      // two bins 14 dB over a clap's tail give 0.41.
      {"a clap's tail through a narrow-band microphone, two bins over it", spectrum(45, {{8, 14}, {17, 14}}), false},
      {"nothing added", TBinsAdded{}, false},
  };
  // A clap's tail, its bins scattered as a noise's are over a few windows,
  // through a microphone whose band ends steeply at 2.2 kHz (5 dB a bin
  // above it): the trend must follow the band's edge, or the bins past it
  // hold nearly nothing against it as a tone's empty bins between its
  // partials do.
  const std::array<double, TClapDetector::kBins> scatter = {0.9, 1.0, 0.6, 1.2, 0.4, 0.4, 1.3, 1.0, 0.6,
                                                            0.3, 0.9, 1.0, 1.0, 0.9, 1.9, 0.7, 0.7, 1.6,
                                                            1.9, 0.4, 1.6, 0.4, 0.5, 0.4, 1.1, 0.6};
  TBinsAdded edge{};
  for (int k = 0; k < TClapDetector::kBins; ++k)
    edge[size_t(k)] = std::pow(10.0, -(6.0 * k / (TClapDetector::kBins - 1) + 5.0 * std::max(0, k - 8)) / 10.0) *
                      scatter[size_t(k)];
  EXPECT_FALSE(TClapDetector::LiesInAFewBins(edge)) << "a clap's tail through a band ending steeply";
  // A sung line's partials ringing on after a moment of it (a candidate
  // under the line a clap then took over), half the bins empty between them:
  // dB against the bins' mean, none where nothing was added.
  const std::array<double, TClapDetector::kBins> partialsDb = {10,  8,   9,   -3, -15, -99, -99, -99, -99,
                                                               -14, -6,  -9,  -15, -14, -14, -13, -20, -99,
                                                               -99, -99, -99, -99, -99, -99, -99, -99};
  TBinsAdded partials{};
  for (size_t k = 0; k < partials.size(); ++k) partials[k] = partialsDb[k] < -90 ? 0.0 : std::pow(10.0, partialsDb[k] / 10.0);
  EXPECT_TRUE(TClapDetector::LiesInAFewBins(partials)) << "a sung line's partials";
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::LiesInAFewBins(c.added), c.few) << c.what;
}

// What a candidate's first three windows add over the band, bin by bin
// (861 to 5,168 Hz): a syllable's burst after a clap ("ta") lies above
// 2.4 kHz, its first ten bins holding under 0.12 of it; a clap's noise
// fills the lower bins too.
TEST(TClapRules, ABurstHighInTheBandIsASyllablesAndAClapFillsTheLowBins) {
  struct TCase {
    const char* what;
    TBinsAdded added;
    bool burst;
  };
  const std::vector<TCase> cases = {
      {"a \"ta\"'s burst, from 2.5 kHz up", BinsAdded(0.02, 1.0), true},
      {"a burst reaching down a little (0.1 of it low)", BinsAdded(0.178, 1.0), true},
      {"a clap's noise, flat", BinsAdded(1.0, 1.0), false},
      {"a clap whose low bins hold 0.15 of it", BinsAdded(0.282, 1.0), false},
      {"nothing added", BinsAdded(0.0, 0.0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::BurstAboveTheLowBins(c.added), c.burst) << c.what;
}

// A syllable's burst sung across the room (a "t" reaching down to 1.5 kHz)
// lies high in the band too, its first ten bins holding under a quarter of
// it, or, sung further off and rising more softly than a clap's onset, under
// a third: watched for the vowel after it. A clap's noise, even with its low
// bins weakened by the room, holds more there, or rose as a clap's does.
TEST(TClapRules, ASyllablesBurstAcrossTheRoomLiesHighInTheBand) {
  struct TCase {
    const char* what;
    TBinsAdded added;
    double rise;
    bool high;
  };
  const std::vector<TCase> cases = {
      {"a burst from 2.5 kHz up", BinsAdded(0.02, 1.0), 10.0, true},
      {"a burst from 1.5 kHz up (0.2 of it low)", BinsAdded(0.4, 1.0), 10.0, true},
      {"a clap's noise, flat", BinsAdded(1.0, 1.0), 10.0, false},
      {"a clap whose low bins hold 0.3 of it", BinsAdded(0.686, 1.0), 10.0, false},
      {"a clap whose low bins hold 0.3 of it, rising as one", BinsAdded(0.686, 1.0), 9.0, false},
      {"a burst further off rising softly (0.3 of it low)", BinsAdded(0.686, 1.0), 5.0, true},
      {"a burst rising softly, 0.4 of it low", BinsAdded(1.067, 1.0), 5.0, false},
      {"nothing added", BinsAdded(0.0, 0.0), 5.0, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::BurstHigh(c.added, c.rise), c.high) << c.what;
}

// A clap as a sound starts: what its first windows add lies in every bin,
// its median bin at 0.4 of the bins' mean or more; under talk (a TV's, the
// predictor holding it for its span, 256 samples, at a gain of 12 or more)
// at 0.15 or more, the talk's loudest lately lying in a few bins where the
// clap adds less over them. A chord struck adds in its partials, as little
// between them as the clap under talk adds in its emptiest bins, where the
// predictor holds the piano's ringing at a gain of 3 to 11.
TEST(TClapRules, AClapOnASoundStartingFillsEveryBinAndANewSoundsPartialsDoNot) {
  // 14 bins at `between` (the median), 12 at `on`.
  auto added = [](double between, double on) {
    TBinsAdded a{};
    for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = k % 2 == 0 || k < 2 ? between : on;
    return a;
  };
  struct TCase {
    const char* what;
    TBinsAdded added;
    double gain;
    int64_t tonalFor;
    bool fills;
  };
  const std::vector<TCase> cases = {
      {"a clap's noise, flat, no tone about", BinsAdded(1.0, 1.0), 1.0, 0, true},
      {"a clap, its median 0.45 of the mean", added(0.5, 1.824), 4.0, 4000, true},
      {"under talk, its median 0.25 of the mean", added(0.2, 1.5), 20.0, 4000, true},
      {"under talk, its median 0.17 of the mean", added(0.15, 1.71), 12.0, 256, true},
      {"a chord struck, its median 0.25 of the mean", added(0.2, 1.5), 4.0, 4000, false},
      {"a chord struck, the predictor held at 11", added(0.2, 1.5), 11.0, 4000, false},
      {"a sound just turned tonal, held closely", added(0.2, 1.5), 40.0, 255, false},
      {"under talk, a note's partials, a little noise between (0.1)", added(0.05, 1.025), 20.0, 4000, false},
      {"partials only", added(0.0, 1.0), 20.0, 4000, false},
      {"nothing added", BinsAdded(0.0, 0.0), 20.0, 4000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::FillsEveryBin(c.added, c.gain, c.tonalFor), c.fills) << c.what;
}

// A clap as a TV's word begins, heard falling though the word's onset
// holds the prediction's error up: what its first windows add lies low in
// the band (0.6 of it or more in the first ten bins, a clap's noise), under
// talk (the predictor holding it for its span at a gain of 12 or more). A
// syllable's burst or fricative lies high; a piano's strike, held at a
// gain under 12, lies as low and is no clap on a word.
TEST(TClapRules, UnderTalkAClapOnAWordStartingLiesLowAndASyllablesBurstDoesNot) {
  struct TCase {
    const char* what;
    TBinsAdded added;
    double gain;
    int64_t tonalFor;
    bool low;
  };
  const std::vector<TCase> cases = {
      {"a clap, 0.85 of it low", BinsAdded(1.0, 0.11), 20.0, 4000, true},
      {"a clap, 0.62 of it low", BinsAdded(1.0, 0.38), 12.0, 256, true},
      {"a syllable's burst, 0.4 of it low", BinsAdded(1.0, 0.94), 20.0, 4000, false},
      {"a fricative, 0.05 of it low", BinsAdded(0.05, 0.6), 30.0, 4000, false},
      {"a piano's strike, held at 11", BinsAdded(1.0, 0.11), 11.0, 4000, false},
      {"a sound just turned tonal", BinsAdded(1.0, 0.11), 30.0, 255, false},
      {"nothing added", BinsAdded(0.0, 0.0), 20.0, 4000, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::LowUnderTalk(c.added, c.gain, c.tonalFor), c.low) << c.what;
}

// Talk swings deep from syllable to pause over the second before a clap on
// a word starting; a piano's chord dying away, struck again as a clap would
// be, and a steady noise do not: the quietest quarter of the second's half
// blocks against their loudest tenth, under 0.11 for talk (the TV's claps
// 0.075 at most), a struck chord's 0.17 and over.
TEST(TClapRules, TheBandAsHeardSwingsDeepUnderTalkAndNotUnderAChord) {
  // `count` half blocks: `quietShare` of them at `quiet`, the rest at 1.
  auto levels = [](int count, double quietShare, double quiet) {
    std::vector<double> l(size_t(count), 1.0);
    for (int i = 0; i < int(quietShare * count); ++i) l[size_t(i * 7 % count)] = quiet;
    return l;
  };
  // A chord dying away by `db` over the second, its last 50 ms faded out.
  auto dying = [](double db) {
    std::vector<double> l(172);
    for (size_t i = 0; i < l.size(); ++i) l[i] = i >= 163 ? 1e-4 : std::pow(10.0, -db * double(i) / 1720.0);
    return l;
  };
  struct TCase {
    const char* what;
    std::vector<double> levels;
    bool talk;
  };
  const std::vector<TCase> cases = {
      {"words and the pauses between them", levels(172, 0.35, 0.001), true},
      {"talk swinging least, 0.075", levels(172, 0.3, 0.075), true},
      {"a chord struck again, 0.17", levels(172, 0.3, 0.17), false},
      {"a chord dying away by 12 dB", dying(12.0), false},
      {"a steady noise", levels(172, 0.5, 0.7), false},
      {"words, but half a second heard", levels(85, 0.35, 0.001), false},
      {"nothing heard", levels(172, 1.0, 0.0), false},
  };
  for (auto c : cases)
    EXPECT_EQ(TClapDetector::SwingsAsTalk(c.levels.data(), int(c.levels.size())), c.talk) << c.what;
}

// Under a tone a clap's tail, measured against the band as analysed (the
// tone's partials left out), lies in a few bins as a block's resonances do.
// As heard, against the band just before it, its noise fills the bins
// between the partials (a quarter of them at 0.45 of their own trend or
// more) and lies mostly low in the band (0.6 of it in the first ten bins):
// no struck block, while the predictor holds the sound as it holds talk or
// a held voice (a gain of 10 or more). A word's vowel adds in its partials,
// a fricative high in the band; a wood block over its own ringing, held at
// a gain under 10, fills the bins as a clap does and stays a block.
TEST(TClapRules, UnderTalkAClapsTailFillsTheBinsBetweenThePartialsAsHeard) {
  auto partials = [](double low, double high) {
    TBinsAdded a{};
    for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = k % 3 == 0 ? (k < 10 ? low : high) : 0.0;
    return a;
  };
  // Two bins of three full, the third at `between` of them; 0.3 as much
  // over the high bins as the low ones.
  auto gaps = [](double between) {
    TBinsAdded a{};
    for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = (k % 3 == 2 ? between : 1.0) * (k < 10 ? 1.0 : 0.3);
    return a;
  };
  struct TCase {
    const char* what;
    TBinsAdded added;
    double gain;
    bool fills;
  };
  const std::vector<TCase> cases = {
      {"a clap's tail under talk, 0.68 of it low", BinsAdded(1.0, 0.3), 15.0, true},
      {"a clap's tail under talk, 0.62 of it low", BinsAdded(1.0, 0.38), 15.0, true},
      {"a clap's tail under talk, only 0.56 of it low", BinsAdded(1.0, 0.5), 15.0, false},
      {"a clap's tail, every third bin at half the others", gaps(0.5), 15.0, true},
      {"a sound every third bin of which holds 0.35 of the others", gaps(0.35), 15.0, false},
      {"a fricative, ringing high", BinsAdded(0.3, 1.0), 15.0, false},
      {"a vowel's partials, low in the band", partials(3.0, 0.3), 15.0, false},
      {"a clap's tail over a held voice (gain 11)", BinsAdded(1.0, 0.3), 11.0, true},
      {"a wood block over its own ringing (gain 9)", BinsAdded(1.0, 0.3), 9.0, false},
      {"nothing added", BinsAdded(0.0, 0.0), 15.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::FillsBetweenThePartials(c.added, c.gain), c.fills) << c.what;
}

// A word said across the room opening with a plosive: the burst is noise
// from 1.2 to 3 kHz up, the band's first ten bins (861 to 2,400 Hz)
// holding under 0.45 of what it adds; a clap's palms ringing low in the
// band hold more. A clap's flat noise lies as high (0.38): what it adds
// under the band tells it (see the next test).
TEST(TClapRules, AWordsBurstAmidTalkAddsLittleToTheBandsLowBins) {
  struct TCase {
    const char* what;
    TBinsAdded added;
    bool high;
  };
  const std::vector<TCase> cases = {
      {"a burst from 1.2 kHz up (0.17 of it low)", BinsAdded(0.33, 1.0), true},
      {"a clap's noise, flat", BinsAdded(1.0, 1.0), true},
      {"reaching down a little further (0.43 of it low)", BinsAdded(1.2, 1.0), true},
      {"a clap whose palms ring at 1.5 kHz (0.47 of it low)", BinsAdded(1.4, 1.0), false},
      {"a clap ringing under 2.4 kHz (0.7 of it low)", BinsAdded(3.7, 1.0), false},
      {"nothing added", BinsAdded(0.0, 0.0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::PlosiveHigh(c.added), c.high) << c.what;
}

// The same burst under the band (bins 2 to 4, 345 to 690 Hz), against the
// loudest each bin held in the windows before it: a plosive adds nothing
// there (the talk's vowels only swing under their loudest), a clap's noise
// adds at least a fiftieth of what it adds to the band.
TEST(TClapRules, AClapsNoiseAddsUnderTheBandAndAWordsBurstDoesNot) {
  using TSpectrum = TClapDetector::TSpectrum;
  auto spectrum = [](double under, double low, double high) {
    // Bins 2 to 4 at `under`, 5 and 6 (861 to 1,034 Hz) at `low`, 7 on at `high`.
    TSpectrum s{};
    for (int k = 0; k < TClapDetector::kSpectrumBins; ++k) s[size_t(k)] = k < 2 ? 0.0 : k < 5 ? under : k < 7 ? low : high;
    return s;
  };
  const TSpectrum vowel = spectrum(1e6, 1e3, 1e3), quiet = spectrum(1e2, 1e2, 1e2);
  // What the band gains per bin and window: 1e5 - 1e3 over 26 bins, 3 windows.
  const double band = 3 * (2 * (1e4 - 1e3) + 24 * (1e5 - 1e3));
  struct TCase {
    const char* what;
    TSpectrum before, burst;
    bool adds;
  };
  const std::vector<TCase> cases = {
      {"a plosive amid the talk, the vowel's low bins swinging under their loudest", vowel,
       spectrum(0.9e6, 1e4, 1e5), false},
      {"a plosive under the band a hundredth of the band", vowel, spectrum(1e6 + 0.01 * band / 9, 1e4, 1e5), false},
      {"a clap 20 dB over the talk", vowel, spectrum(1e7, 1e7, 1e7), true},
      {"a clap in a quiet room", quiet, spectrum(1e5, 1e5, 1e5), true},
      {"under the band a fortieth of the band", vowel, spectrum(1e6 + 0.025 * band / 9, 1e4, 1e5), true},
      {"nothing added", vowel, vowel, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::AddsUnderTheBand(c.before, {c.burst, c.burst, c.burst}), c.adds) << c.what;
}

// A talker's plosive amid talk: its burst adds little to the band's first
// ten bins, leaves a quarter of the bins next to empty, is gone by its third
// window and stands close over the talk before it. A clap's noise fills the
// bins and lasts; one close to the microphone stands far over the talk.
TEST(TClapRules, ATalkersBurstAmidTalkIsGoneAtOnceAndLeavesBinsEmpty) {
  // The band's first 7 bins (a quarter of its 26) hold `gap` of the bins'
  // mean, the next three `low`, the 16 over them 1.
  auto burst = [](double gap, double low) {
    TBinsAdded a{};
    const double x = gap * (3.0 * low + 16.0) / (26.0 - 7.0 * gap);
    for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = k < 7 ? x : k < 10 ? low : 1.0;
    return a;
  };
  struct TCase {
    const char* what;
    TBinsAdded added;
    double loudest, third, before;
    bool burst;
  };
  const std::vector<TCase> cases = {
      {"a burst from 2.4 kHz up, the talk 10 times under", BinsAdded(0.02, 1.0), 10.0, 1.0, 1.0, true},
      {"a clap's noise, flat, as short", BinsAdded(1.0, 1.0), 10.0, 1.0, 1.0, false},
      {"noise from 1.5 kHz up, a quarter of the bins at 0.17 of the mean", burst(0.17, 1.0), 10.0, 1.0, 1.0, true},
      {"a quarter of the bins at 0.23 of the mean", burst(0.23, 1.0), 10.0, 1.0, 1.0, false},
      {"0.4 of it in the first ten bins", burst(0.0, 3.556), 10.0, 1.0, 1.0, true},
      {"0.5 of it in the first ten bins (a clap's palms ringing)", burst(0.0, 5.333), 10.0, 1.0, 1.0, false},
      {"its third window at 0.2 of its loudest", BinsAdded(0.02, 1.0), 10.0, 2.0, 1.0, true},
      {"its third window at 0.24 of its loudest (a clap lasting)", BinsAdded(0.02, 1.0), 10.0, 2.4, 1.0, false},
      {"30 times the talk before it", BinsAdded(0.02, 1.0), 30.0, 3.0, 1.0, true},
      {"50 times the talk before it (a clap close by)", BinsAdded(0.02, 1.0), 50.0, 5.0, 1.0, false},
      {"out of the quiet", BinsAdded(0.02, 1.0), 10.0, 1.0, 0.0, false},
      {"nothing added", BinsAdded(0.0, 0.0), 10.0, 1.0, 1.0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::ACrowdsBurst(c.added, c.loudest, c.third, c.before), c.burst) << c.what;
}

// What a candidate's swell adds over the band, bin by bin: a clap's sound
// spread through a room, its palms' ring near 1 kHz and duller for every
// bounce, holds 0.7 of it or more in the first ten bins (861 to 2,400 Hz); a
// talker's fricative or burst swelling into its vowel across the room, or a
// clap's flat noise, holds less there.
TEST(TClapRules, AClapsRoomSoundLiesLowInTheBand) {
  // A resonance at bin `centre` falling by `perBin` a bin either side of it.
  auto ring = [](int centre, double perBin) {
    TBinsAdded a{};
    for (int k = 0; k < TClapDetector::kBins; ++k) a[size_t(k)] = std::pow(perBin, std::abs(k - centre));
    return a;
  };
  struct TCase {
    const char* what;
    TBinsAdded added;
    bool low;
  };
  const std::vector<TCase> cases = {
      {"a clap's room sound ringing near 1.2 kHz", ring(2, 0.7), true},
      {"a clap's room sound ringing near 2 kHz", ring(7, 0.6), true},
      {"0.75 of it low", BinsAdded(3.0, 0.625), true},
      {"0.65 of it low", BinsAdded(1.0, 0.3365), false},
      {"a clap's flat noise", BinsAdded(1.0, 1.0), false},
      {"a fricative from 3 kHz up", BinsAdded(0.02, 1.0), false},
      {"a burst ringing near 3.5 kHz", ring(15, 0.7), false},
      {"nothing added", BinsAdded(0.0, 0.0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::LowInTheBand(c.added), c.low) << c.what;
}

// Two windows' fine spectra over the lower band (log power, 43 Hz bins,
// less its trend): a struck chord's partials stay in their bins from one
// window to the next, alike at 0.5 or more (the piano chords in mic-figures
// --claps-only that passed a room swell's tests, 0.39 to 0.99, most over
// 0.8); a room's noise is redrawn in every window (the claps found as a
// room's swell on the tuning seeds of --second-room, -0.2 to 0.51).
TEST(TClapRules, AStruckChordsPartialsStayPut) {
  using TShape = TClapDetector::TFineShape;
  const int n = TClapDetector::kFineShapeBins;
  // Two shapes alike by `r` exactly: +-1 every other bin, and +-1 every
  // other pair of bins (the two orthogonal, of one norm).
  auto alike = [n](double r) {
    TShape a{}, b{};
    for (int k = 0; k < n; ++k) {
      const double u = k % 2 == 0 ? 1.0 : -1.0, v = k % 4 < 2 ? 1.0 : -1.0;
      a[size_t(k)] = u;
      b[size_t(k)] = r * u + std::sqrt(1.0 - r * r) * v;
    }
    return std::pair{a, b};
  };
  // Partials every `every` bins from `from` on, 2 over the trend, a
  // little under it between them.
  auto partials = [n](int from, int every, double gain) {
    TShape s{};
    for (int k = 0; k < n; ++k) s[size_t(k)] = gain * ((k - from) % every == 0 && k >= from ? 2.0 : -0.4);
    return s;
  };
  std::mt19937 rng(5);
  auto noise = [&rng, n] {
    TShape s{};
    for (int k = 0; k < n; ++k) s[size_t(k)] = double(rng() % 2001) / 1000.0 - 1.0;
    return s;
  };
  const TShape chord = partials(2, 5, 1.0);
  TShape chordInNoise = noise();
  for (int k = 0; k < n; ++k) chordInNoise[size_t(k)] = chord[size_t(k)] + 0.5 * chordInNoise[size_t(k)];
  struct TCase {
    const char* what;
    TShape before, now;
    bool stayPut;
  };
  const std::vector<TCase> cases = {
      {"a chord's partials, a little weaker", chord, partials(2, 5, 0.8), true},
      {"a chord's partials under the room's noise", chord, chordInNoise, true},
      {"alike at 0.6", alike(0.6).first, alike(0.6).second, true},
      {"alike at 0.4", alike(0.4).first, alike(0.4).second, false},
      {"a room's noise, drawn anew", noise(), noise(), false},
      {"another chord's partials, two bins on", chord, partials(4, 5, 1.0), false},
      {"nothing over the trend", TShape{}, TShape{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::PartialsStayPut(c.before, c.now), c.stayPut) << c.what;
}

// A room's swell turned periodic is a voice's or a note's, given up on,
// at 0.8 or more, or from 0.7 where its last two fine shapes are alike at
// 0.6 or more (a chord's partials dying away, 0.78 to 0.8) or it sounds on
// a learnt block's beat; a classroom's clap's room sound, periodic 0.73 and
// alike 0.53 (its noise ringing near 1 kHz shifts little), is watched on.
TEST(TClapRules, ARoomsSwellTurnedPeriodicIsAVoiceWhereItsPartialsStayPut) {
  struct TCase {
    const char* what;
    double periodic, alike;
    bool onABlock, voiced;
  };
  const std::vector<TCase> cases = {
      {"a classroom's clap's room sound", 0.73, 0.53, false, false},
      {"the same, alike as a chord's partials", 0.73, 0.79, false, true},
      {"the same, on a learnt block's beat", 0.73, 0.53, true, true},
      {"periodic as a voice", 0.83, 0.2, false, true},
      {"hardly periodic, its partials staying put", 0.65, 0.9, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::TurnedVoiced(c.periodic, c.alike, c.onABlock), c.voiced) << c.what;
}

// A fine spectrum (21.5 Hz bins) as a room's swell falls, its shape taken
// out: noise, however far its spectrum falls from a peak (a clap's sound
// in a quiet room rings as the palms' air pocket does, and its plain
// flatness drops under what a chord's partials leave), against partials a
// few bins wide with little between them.
TEST(TClapRules, ARoomsNoiseIsNoiseWhateverItsShape) {
  using TMagnitude = std::array<double, TClapDetector::kFinerWindow / 2 + 1>;
  const double binHz = 11025.0 / TClapDetector::kFinerWindow;
  std::mt19937 rng(7);
  auto draw = [&rng] { return -std::log((double(rng() % 100000) + 0.5) / 100000.0); };  // an exponential draw
  // Noise whose power follows `shape` (of the frequency), drawn bin by bin.
  auto noise = [&](auto shape) {
    TMagnitude m{};
    for (size_t k = 0; k < m.size(); ++k) m[k] = std::sqrt(1e8 * shape(double(k) * binHz) * draw());
    return m;
  };
  // Notes' partials (1/n) as a Hann window's main lobe shows them, over
  // noise floorDb under the loudest.
  auto partials = [&](std::vector<double> notes, double floorDb) {
    TMagnitude m{};
    for (double f0 : notes)
      for (int n = 1; f0 * n < 5000.0; ++n) {
        const double at = f0 * n / binHz;
        for (int k = int(at) - 6; k <= int(at) + 6; ++k) {
          const double x = k - at;
          const double lobe = std::abs(x) < 1e-9 ? 1.0
                              : std::abs(std::abs(x) - 1.0) < 1e-9
                                  ? 0.5
                                  : std::abs(std::sin(std::numbers::pi * x) / (std::numbers::pi * x) / (1.0 - x * x));
          if (k >= 0 && k < int(m.size())) m[size_t(k)] += 1e4 / n * lobe;
        }
      }
    for (double& v : m) v += 1e4 * std::pow(10.0, floorDb / 20.0) * std::sqrt(draw());
    return m;
  };
  struct TCase {
    const char* what;
    TMagnitude magnitude;
    bool noise;
  };
  const std::vector<TCase> cases = {
      {"flat noise", noise([](double) { return 1.0; }), true},
      {"a palm's ring near 1.2 kHz (its plain flatness 0.13)",
       noise([](double f) { return 1.0 / (1.0 + std::pow((f - 1200.0) / 60.0, 2)); }), true},
      {"noise falling 48 dB an octave", noise([](double f) { return std::pow(861.0 / std::max(f, 1.0), 8); }), true},
      {"a major triad's partials", partials({261.6, 329.6, 392.0}, -60), false},
      {"the triad over noise 30 dB under it", partials({261.6, 329.6, 392.0}, -30), false},
      {"four notes a semitone apart", partials({261.6, 277.2, 293.7, 311.1}, -60), false},
      {"one note's partials", partials({220.0}, -60), false},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::NoiseOnceShapedOut(c.magnitude), c.noise) << c.what;
}

// What a room's swell asks of its first windows low in the band: a late
// swell (5 half blocks on) out of a clap-like start (rising 8) or out of a
// lull (the band fallen under 0.3 after a start rising 5) asks what it is
// given, its crack having filled the upper bins; a start rising only 3 to 5
// is a room's swell only late and out of a lull, and had no crack: its first
// windows are asked 0.7, as an early swell's are (a click through a speaker
// rose 3.5 out of a lull with half its first windows low). A clap-like start
// whose swell comes a half block before it counts as late asks 0.62, its
// crack still in the first windows (the classroom's claps held 0.65 to 0.67
// there, a TV's syllables up to 0.58); earlier, or out of a start rising
// under 8, 0.7 (a syllable rising 7.9 held 0.64).
TEST(TClapRules, ARoomsSwellAsksItsFirstWindowsLowByHowItsStartRose) {
  struct TCase {
    const char* what;
    double rise, lull;
    int age;
    std::optional<double> asked;
  };
  const std::vector<TCase> cases = {
      {"a clap-like start, late", 9.0, 0.6, 6, 0.4},
      {"the same, a half block before late", 9.0, 0.6, 4, 0.62},
      {"the same, early", 9.0, 0.6, 3, 0.7},
      {"a start rising 7.9, a half block before late", 7.9, 0.2, 4, 0.7},
      {"a start rising 6, out of a lull", 6.0, 0.2, 6, 0.4},
      {"the same, the band held", 6.0, 0.5, 6, 0.7},
      {"a soft start rising 4, out of a lull", 4.0, 0.2, 6, 0.7},
      {"the same, early", 4.0, 0.2, 4, std::nullopt},
      {"the same, the band held", 4.0, 0.4, 6, std::nullopt},
      {"a start rising 2.5, out of a deep lull", 2.5, 0.1, 8, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::LowAskedAtOnset(c.rise, c.lull, c.age, 0.4), c.asked) << c.what;
}

// And of its swell: a late swell out of a clap-like start, its crack still
// ringing in the room's sound, 0.62 (the classroom's claps held 0.65 to
// 0.68, a TV's syllables 0.50 and 0.57); any other, 0.7.
TEST(TClapRules, ARoomsSwellAsksLessOfItsSwellLowOnlyLateAfterACrack) {
  struct TCase {
    const char* what;
    double rise;
    int age;
    double asked;
  };
  const std::vector<TCase> cases = {
      {"a clap-like start, late", 9.0, 5, 0.62},
      {"the same, early", 9.0, 4, 0.7},
      {"a start rising 6, late", 6.0, 7, 0.7},
  };
  for (const auto& c : cases) EXPECT_EQ(TClapDetector::LowAskedOfTheSwell(c.rise, c.age), c.asked) << c.what;
}

// A room's swell lying in a few bins (a clap's tail over talk that holds
// the upper bins, a palm's narrow ring) or flat under what a chord's
// partials leave is the room's all the same when it is noise once its shape
// is taken out; one in a few bins only once the clap is confirmed (8 half
// blocks), or from 5 on out of a lull after the start (the band fallen under
// 0.3 of what it held): a syllable swells into its vowel within 3 or 4, on
// from its burst.
TEST(TClapRules, ASwellInAFewBinsIsTheRoomsOnlyOnceConfirmedAndWhenNoiseOnceShapedOut) {
  struct TCase {
    const char* what;
    bool fewBins;
    double flatness;
    bool shapedOut;
    int age;
    double lull;
    bool room;
  };
  const std::vector<TCase> cases = {
      {"a clap's tail over a crowd, confirmed", true, 0.18, true, 8, 0.6, true},
      {"the same at the live room's watch's end", true, 0.25, true, 16, 0.6, true},
      {"a clap's tail over talk, out of a lull", true, 0.3, true, 6, 0.15, true},
      {"the same, just after the lull", true, 0.3, true, 4, 0.15, false},
      {"a syllable swelling into its vowel", true, 0.18, true, 7, 0.5, false},
      {"a syllable swelling at once", true, 0.3, true, 3, 0.8, false},
      {"a vowel's partials, confirmed", true, 0.3, false, 10, 0.1, false},
      {"a palm's ring in a steep peak", false, 0.06, true, 3, 0.8, true},
      {"a chord's partials", false, 0.06, false, 10, 0.1, false},
      {"a clap's room sound, flat", false, 0.3, false, 5, 0.8, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClapDetector::NoiseAsTheRoomsSwell(c.fewBins, c.flatness, c.shapedOut, c.age, c.lull), c.room) << c.what;
}

}  // namespace
