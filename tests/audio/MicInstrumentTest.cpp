// SPDX-License-Identifier: GPL-3.0-or-later
// Pitch detection on real instrument sounds: the built-in synthesizer renders
// a voice, a flute and a piano at MIDI 40..84 at the microphone's rate, white
// noise 20 dB below the tone is added, and every steady frame (see
// TSteadyFrames) is analysed as the microphone would hand it over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "MicSignals.h"

using namespace micsignals;

TEST(PitchDetectionOnInstruments, VoiceFluteAndPianoAcrossTheSingingRange) {
  const std::string sf = TFluidSynthEngine::FindSoundFont();
  if (sf.empty()) GTEST_SKIP() << "no General MIDI SoundFont installed";
  TFluidSynthEngine synth(kHiRate);
  ASSERT_TRUE(synth.LoadNow(sf));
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
        const auto sig = RenderTone(synth, ins.program, note, kRate * 8 / 10, 20.0, seed++);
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

