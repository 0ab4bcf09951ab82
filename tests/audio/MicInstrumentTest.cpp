// SPDX-License-Identifier: GPL-3.0-or-later
// Pitch detection on real instrument sounds: the built-in synthesizer renders
// a voice, a flute and a piano at MIDI 40..84 at the microphone's rate, white
// noise 20 dB below the tone is added, and every steady frame (see
// TSteadyFrames) is analysed as the microphone would hand it over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "MicSignals.h"

using namespace micsignals;

// The synthesizer with the General MIDI sound font, rendering at the
// oversampled rate; the tests are skipped where no sound font is installed.
class PitchDetectionOnInstruments : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sf = TFluidSynthEngine::FindSoundFont();
    if (sf.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
    synth = std::make_unique<TFluidSynthEngine>(kHiRate);
    ASSERT_TRUE(synth->LoadNow(sf));
  }
  std::unique_ptr<TFluidSynthEngine> synth;
};

TEST_F(PitchDetectionOnInstruments, VoiceFluteAndPianoAcrossTheSingingRange) {
  // The piano's upper strings lose their fundamental within half a second
  // while the octave rings on, and their partials are stretched: both must
  // still be heard at the fundamental.
  const TInstrument instruments[] = {{"voice", 53, 0.99}, {"flute", 73, 0.99}, {"piano", 0, 0.99}};
  for (const TInstrument& ins : instruments) {
    for (bool highResolution : {false, true}) {
      TPitchDetector p;
      p.SetAnalysisSize(highResolution, kPitchRatios[1]);
      TSteadyFrames all;
      unsigned seed = 11;
      for (int note = 40; note <= 84; ++note) {
        // 0.8 s held; the first 0.15 s (the attack) is not a steady frame.
        const auto sig = RenderTone(*synth, ins.program, note, kRate * 8 / 10, 20.0, seed++);
        all.Add(AnalyseSteadyFrames(p, sig, note, MeasuredPitch(sig, HeldStart(), note)));
      }
      ASSERT_FALSE(all.errors.empty()) << ins.name;
      const double rate = double(all.right) / all.frames, median = all.Median();
      RecordProperty(std::string(ins.name) + (highResolution ? "_hr" : "") + "_right_permille",
                     int(rate * 1000));
      RecordProperty(std::string(ins.name) + (highResolution ? "_hr" : "") + "_median_centicents",
                     int(median * 100));
      EXPECT_GE(rate, ins.minRight) << ins.name << " high resolution " << highResolution << ": " << all.right << "/" << all.frames;
      EXPECT_LT(median, 5.0) << ins.name << " high resolution " << highResolution;
      // Only a tone that has died away falls below the detection level: the
      // steady part never ends there while the tone is within 6 dB of its
      // loudest frame.
      EXPECT_LT(all.endedBelowLevelDb, -6.0) << ins.name << " high resolution " << highResolution;
    }
  }
}


// The synthesizer's choir on its low notes (G2 to E3), white noise 10 dB
// under it: a weak fundamental under wide partials, led by those near
// 700 Hz. The harmonic sum can win an octave or two up; the tone is heard at
// its own octave on four frames in five, one or two above it on one in
// twenty-five at most (it was one in sixteen).
TEST_F(PitchDetectionOnInstruments, ChoirLowNotesAreHeardAtTheirOwnOctave) {
  TPitchDetector p;
  TRecordedMicEvents ev;
  const int n = p.FrameSize();
  int frames = 0, high = 0, own = 0;
  unsigned seed = 21;
  for (int note = 43; note <= 52; ++note) {
    const auto sig = RenderTone(*synth, 52, note, kRate * 3 / 2, 10.0, seed++);
    for (int at = HeldStart(); at + n <= int(sig.size()); at += n / 2) {
      int cents = 0;
      double f = 0;
      const int got = p.GetMidiTone(sig.data() + at, cents, f, ev);
      ++frames;
      // The sound font tunes its choir up to 70 cents off: a note either
      // side of the octave counts as it.
      if (got == 0) continue;
      const int octaves = int(std::lround((got - note) / 12.0));
      if (std::abs(got - note - 12 * octaves) > 1) continue;
      (octaves > 0 ? high : own) += octaves >= 0;
    }
  }
  EXPECT_GE(own * 10, frames * 8) << own << " of " << frames;
  EXPECT_LE(high * 25, frames) << high << " of " << frames << " an octave or two high";
}

// The synthesizer's clarinet in its low and middle register (D3 to E5),
// white noise 20 dB under it. Its odd partials lead and some upper ones
// (the fifth on A#3, the seventh on D3) are as strong as the fundamental,
// so that the harmonic sum wins there; every other clear peak is a partial
// of the tone five or seven times lower, whose fundamental sounds. Such
// notes were never named (four steady frames in five were).
TEST_F(PitchDetectionOnInstruments, ClarinetIsHeardWhereAnUpperPartialWinsTheSum) {
  TPitchDetector p;
  TSteadyFrames all;
  unsigned seed = 31;
  for (int note = 50; note <= 76; ++note) {
    const auto sig = RenderTone(*synth, 71, note, kRate * 8 / 10, 20.0, seed++);
    all.Add(AnalyseSteadyFrames(p, sig, note, MeasuredPitch(sig, HeldStart(), note)));
  }
  EXPECT_GE(all.right * 100, all.frames * 99) << all.right << " of " << all.frames;
}
