// SPDX-License-Identifier: GPL-3.0-or-later
// A sequence through the program's MIDI output, the sequencer and the
// built-in synthesizer, rendered block by block in virtual time as the null
// driver would: each note's onset is found in the rendered audio at its due
// sample, whatever the block size, and the call events arrive when due.
#include "AudioTestSupport.h"

#include "audio/platform/FluidSynthEngine.h"
#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kSynthStep = 64;  // the synthesizer starts notes on its own 64-frame steps

struct TRendered {
  std::vector<int64_t> Onsets;  // frames from the first rendered frame
  std::vector<int64_t> DueFrames;
  std::vector<TPosted> Calls;
  int64_t FirstBlockMicros = 0;
};

// Notes at uneven gaps (each silenced before the next) at tempo 97, so that
// due times fall between milliseconds and between the synthesizer's steps.
TRendered PlayAndRender(const std::string& soundFont, int blockFrames) {
  TRendered r;
  TVirtualTime time(5000);
  TTimerQueue timer;
  TSequencer seq(timer);
  TRecordingPoster window;
  TFluidSynthEngine engine(kRate);
  EXPECT_TRUE(engine.LoadNow(soundFont));
  TMidiOut out(std::make_unique<TRecordingMidiOutPort>(), CreateEngineSynthPort(engine), &seq, &window);
  out.ChangeDevice(1);
  seq.InitPlayBuffer(&window);
  seq.SetPlayTempo(97);
  const int gaps[] = {40, 27, 61, 33, 45, 38, 52, 29, 70, 31};
  int64_t dueTenths = 0;  // the sequencer's own arithmetic: tenths of a millisecond
  std::vector<int64_t> dueTenthsOf;
  for (int i = 0; i < 10; ++i) {
    seq.AddPlayEvent(1, int32_t(Msg(0x90, 69, 100)), 0, dtMidi);
    seq.AddPlayEvent(1, i, 1, dtCall);
    seq.AddPlayEvent(1, 15, 0, dtTimer);
    seq.AddPlayEvent(1, int32_t(Msg(0xB0, 120, 0)), 0, dtMidi);  // all sound off
    seq.AddPlayEvent(1, gaps[i] - 15, 0, dtTimer);
    dueTenthsOf.push_back(dueTenths);
    dueTenths += int64_t(15) * 900 / 97 + int64_t(gaps[i] - 15) * 900 / 97;
  }
  std::vector<float> block(size_t(blockFrames) * 2);
  std::vector<float> mono;
  const int64_t t0 = time.Clock.Microseconds();
  r.FirstBlockMicros = t0;
  out.Play();
  const int64_t start = t0 + TFluidSynthEngine::kStartDelayMicros;
  for (int64_t frame = 0; frame < kRate; frame += blockFrames) {
    // The block's start on the program clock; the timer runs up to it.
    const int64_t blockStart = t0 + frame * 1000000 / kRate;
    time.Clock.Now = blockStart / 1000;
    time.Clock.SubMicros = blockStart % 1000;
    timer.DispatchDueMicros(blockStart);
    std::fill(block.begin(), block.end(), 0.0f);
    engine.RenderAddAt(block.data(), blockFrames, blockStart);
    for (int i = 0; i < blockFrames; ++i) mono.push_back(block[size_t(2 * i)]);
  }
  int quiet = 1000;
  for (size_t n = 0; n < mono.size(); ++n) {
    if (std::fabs(mono[n]) > 1e-6f) {
      if (quiet >= 200) r.Onsets.push_back(int64_t(n));
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  for (int64_t d : dueTenthsOf) r.DueFrames.push_back(std::llround(double(start - t0 + d * 100) * kRate / 1e6));
  r.Calls = window.Posted();
  EXPECT_FALSE(seq.Playing());
  return r;
}

struct SynthTimingTest : ::testing::Test {
  void SetUp() override {
    SoundFont = TFluidSynthEngine::FindSoundFont();
    if (SoundFont.empty()) GTEST_SKIP() << "no General MIDI SoundFont in /usr/share/sounds/sf2";
  }
  std::string SoundFont;
};

TEST_F(SynthTimingTest, EachOnsetLiesAtItsDueSampleWhateverTheBlockSize) {
  const TRendered ref = PlayAndRender(SoundFont, 128);
  ASSERT_EQ(ref.Onsets.size(), 10u);
  for (size_t i = 0; i < ref.Onsets.size(); ++i) {
    SCOPED_TRACE(i);
    // The note sounds from the synthesizer's step nearest to the due sample,
    // never more than half a step (0.73 ms) away. (Its attack rises from
    // zero: the first samples of the step may still be silent.)
    const int64_t step = (ref.DueFrames[i] + kSynthStep / 2) / kSynthStep * kSynthStep;
    EXPECT_GE(ref.Onsets[i], step) << "due at frame " << ref.DueFrames[i];
    EXPECT_LT(ref.Onsets[i], step + 8) << "due at frame " << ref.DueFrames[i];
    EXPECT_LE(std::abs(step - ref.DueFrames[i]), kSynthStep / 2);
  }
  for (int blockFrames : {64, 256, 100}) {
    SCOPED_TRACE(blockFrames);
    EXPECT_EQ(PlayAndRender(SoundFont, blockFrames).Onsets, ref.Onsets);
  }
}

TEST_F(SynthTimingTest, CallsArriveInOrderWhenTheirNotesAreDue) {
  const TRendered r = PlayAndRender(SoundFont, 128);
  ASSERT_EQ(r.Calls.size(), 10u);
  for (size_t i = 0; i < r.Calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.Calls[i].Msg, LM_PLAYCALL);
    EXPECT_EQ(r.Calls[i].LParam, int64_t(i));
    // Posted by the first block that starts at or after the note's due time.
    const int64_t dueMicros = r.FirstBlockMicros + r.DueFrames[i] * 1000000 / kRate;
    EXPECT_GE(r.Calls[i].Time * 1000 + 999, dueMicros);
    EXPECT_LE(r.Calls[i].Time * 1000, dueMicros + 128 * 1000000 / kRate + 1000);
  }
}

}  // namespace
