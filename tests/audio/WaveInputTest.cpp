// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/WaveInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MicSignals.h"
#include "MicTestSupport.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"
#include "data/MessageBox.h"

namespace {

struct TScriptedBoxes final : IMessageBoxes {
  std::vector<std::string> shown;
  int MessageBox(const QString& title, const QString&, const QString& message, uint32_t) override {
    shown.push_back(title.toStdString() + "|" + message.toStdString());
    return 1;
  }
};

struct TWaveFixture : ::testing::Test {
  TTestMicStream stream;
  TRecordedMicEvents ev;
  TScriptedBoxes boxes;
  std::unique_ptr<TMicInput> mic;
  void SetUp() override {
    SetMessageBoxes(&boxes);
    mic = std::make_unique<TMicInput>(stream, ev);
  }
  void TearDown() override {
    mic.reset();
    SetMessageBoxes(nullptr);
  }
  void FeedSamples(const std::vector<int16_t>& s, int chunk) {
    for (size_t pos = 0; pos < s.size(); pos += static_cast<size_t>(chunk))
      stream.Feed(s.data() + pos, static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), s.size() - pos)));
  }
};

// Claps: noise bursts dying away in 15 ms over quieter background noise.
std::vector<int16_t> BurstClaps(int total, const std::vector<double>& onsetsMs, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> background(0.0, 60.0), burst(0.0, 9000.0);
  std::vector<int16_t> s(static_cast<size_t>(total));
  for (int n = 0; n < total; ++n) {
    double v = background(rng);
    const double tms = n * 1000.0 / 11025;
    for (double on : onsetsMs)
      if (tms >= on && tms < on + 60.0) v += burst(rng) * std::exp(-(tms - on) / 15.0);
    s[static_cast<size_t>(n)] = static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
  }
  return s;
}

TEST_F(TWaveFixture, RecordBufferSequenceWith128FrameCallbacks) {
  ASSERT_TRUE(mic->StartMicInput(20));
  std::vector<int16_t> block(128, 1);
  std::vector<int> announcedAt;
  for (int call = 1; call <= 17 + 16 * 4; ++call) {
    const size_t before = ev.buffers.size();
    stream.Feed(block.data(), 128);
    if (ev.buffers.size() != before) announcedAt.push_back(call);
  }
  EXPECT_EQ(ev.buffers, (std::vector<int>{0, 1, 2, 3, 0}));
  EXPECT_EQ(announcedAt, (std::vector<int>{17, 33, 49, 65, 81}));
}

TEST_F(TWaveFixture, AnyCallbackSizeFillsBuffersInOrder) {
  // A ramp shows that every sample lands in its place across buffers.
  for (int chunk : {1, 100, 128, 1000, 2048, 5000}) {
    SCOPED_TRACE(chunk);
    mic = std::make_unique<TMicInput>(stream, ev);
    ev.buffers.clear();
    ASSERT_TRUE(mic->StartMicInput(1));
    std::vector<int16_t> ramp(2048 * 3 + 1);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 30000);
    FeedSamples(ramp, chunk);
    ASSERT_EQ(ev.buffers, (std::vector<int>{0, 1, 2}));
    std::vector<int16_t> buf(2048);
    for (int b = 0; b < 3; ++b) {
      ASSERT_TRUE(mic->Wave().CopyRecordBuffer(b, buf.data()));
      EXPECT_EQ(buf.front(), ramp[static_cast<size_t>(2048 * b)]);
      EXPECT_EQ(buf.back(), ramp[static_cast<size_t>(2048 * b + 2047)]);
    }
  }
}

TEST_F(TWaveFixture, BufferBeingWrittenIsNotHandedOut) {
  ASSERT_TRUE(mic->StartMicInput(1));
  std::vector<int16_t> s(2048 * 4 + 500, 3);
  FeedSamples(s, 128);
  // Buffers 0..3 are announced; buffer 0 is being refilled now.
  ASSERT_EQ(ev.buffers, (std::vector<int>{0, 1, 2, 3}));
  std::vector<int16_t> buf(2048);
  EXPECT_FALSE(mic->Wave().CopyRecordBuffer(0, buf.data()));
  EXPECT_TRUE(mic->Wave().CopyRecordBuffer(3, buf.data()));
  int cents = 0;
  double f = 0;
  EXPECT_EQ(mic->GetMidiTone(0, cents, f), 0);
  EXPECT_EQ(mic->GetMidiTone(9, cents, f), 0);
}

TEST_F(TWaveFixture, ModesFollowMicInputMode) {
  struct Case {
    int mode, inputMode;
  } cases[] = {{5, TWaveInput::imRhythm}, {20, TWaveInput::imRecord}, {21, TWaveInput::imRhythm},
               {4, TWaveInput::imRhythm}, {22, TWaveInput::imRecord}, {1, TWaveInput::imRecord}};
  for (const auto& c : cases) {
    ASSERT_TRUE(mic->StartMicInput(c.mode));
    EXPECT_EQ(mic->MicInputMode(), c.mode);
    EXPECT_EQ(mic->Wave().InputMode(), c.inputMode) << c.mode;
    mic->StopMicInput();
    EXPECT_EQ(mic->Wave().InputMode(), TWaveInput::imIdle);
    EXPECT_FALSE(stream.IsStarted());
    EXPECT_TRUE(stream.IsOpen()) << "stopping pauses the stream; the input stays open";
  }
  mic->StopMicInput();  // already off: nothing happens
  EXPECT_EQ(mic->MicInputMode(), 0);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(TWaveFixture, SensitivityTablesAndClampedLevels) {
  ASSERT_TRUE(mic->StartMicInput(1));
  mic->SetMicSensitivity(2, 2, false);
  EXPECT_EQ(mic->Claps().Threshold(), kClapRatios[2]);
  EXPECT_EQ(mic->Pitch().PitchThreshold(), kPitchRatios[2]);
  EXPECT_EQ(mic->Pitch().FrameSize(), 2048);
  EXPECT_EQ(mic->Pitch().LastBin(), 1023);
  // Every clap level up to 9 has its own threshold; a pitch level above 6
  // is read as 6.
  mic->SetMicSensitivity(8, 9, true);
  EXPECT_EQ(mic->Claps().Threshold(), kClapRatios[8]);
  EXPECT_EQ(mic->Pitch().PitchThreshold(), kPitchRatios[6]);
  EXPECT_EQ(mic->Pitch().FrameSize(), 4096);
  EXPECT_EQ(mic->Pitch().LastBin(), 2047);
}

TEST_F(TWaveFixture, InputThatCannotOpenLeavesTheMicrophoneOff) {
  stream.failOpen = true;
  EXPECT_FALSE(mic->StartMicInput(1));
  EXPECT_EQ(mic->MicInputMode(), 0);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].rfind("PortAudio|", 0), 0u);
}

TEST_F(TWaveFixture, ClosingStreamAsksToStop) {
  ASSERT_TRUE(mic->StartMicInput(1));
  std::vector<int16_t> s(128, 0);
  EXPECT_TRUE(stream.Feed(s.data(), 128));
  mic->StopMicInput();
  EXPECT_FALSE(mic->Wave().MicrophoneCallBack(s.data(), 128, 0));
}

// A tone sung the moment the microphone opens is named from its second
// buffer (the first buffers after opening must agree, as among talkers);
// a tone that starts once the microphone has heard the room, from its first.
TEST_F(TWaveFixture, SungToneThroughRecordModeGivesItsNote) {
  const auto tone = MakeTone(TWave::Sawtooth, MidiToHz(57.1), 2048 * 3, 10000.0, 20.0);
  // Each record buffer analysed as it is announced, as the program does.
  auto notesOf = [&](const std::vector<int16_t>& s) {
    std::vector<int> notes;
    for (size_t pos = 0; pos < s.size(); pos += 128) {
      const size_t seen = ev.buffers.size();
      stream.Feed(s.data() + pos, static_cast<int>(std::min<size_t>(128, s.size() - pos)));
      for (size_t b = seen; b < ev.buffers.size(); ++b) {
        int cents = 0;
        double f = 0;
        notes.push_back(mic->GetMidiTone(ev.buffers[b], cents, f));
        if (notes.back() != 0) {
          EXPECT_NEAR(cents, 10, 5);
        }
      }
    }
    return notes;
  };
  ASSERT_TRUE(mic->StartMicInput(1, 2, 2, false));
  std::vector<int16_t> input(2048 * 16, 0);  // 3 s
  input.insert(input.end(), tone.begin(), tone.end());
  input.push_back(0);
  std::vector<int> expected(16, 0);
  expected.insert(expected.end(), {57, 57, 57});
  EXPECT_EQ(notesOf(input), expected);
  mic->CloseMicInput();
  ASSERT_TRUE(mic->StartMicInput(1, 2, 2, false));
  input.assign(tone.begin(), tone.end());
  input.push_back(0);
  EXPECT_EQ(notesOf(input), (std::vector<int>{0, 57, 57}));
}

// Claps: noise bursts over quieter background noise, found once each within 10 ms.
TEST_F(TWaveFixture, NoiseBurstClapsFoundOnceEachWithin10ms) {
  for (int chunk : {128, 441, 1024}) {
    SCOPED_TRACE(chunk);
    mic = std::make_unique<TMicInput>(stream, ev);
    ev.claps.clear();
    int64_t clock = 0;
    mic->Wave().SetClock([&] { return clock; });
    ASSERT_TRUE(mic->StartMicInput(5));
    const int total = 11025 * 4;
    const std::vector<double> onsetsMs = {500.0, 1250.0, 1700.0, 2600.0, 3333.0};
    const auto s = BurstClaps(total, onsetsMs, unsigned(chunk));
    for (int pos = 0; pos < total; pos += chunk) {
      const int n = std::min(chunk, total - pos);
      clock = static_cast<int64_t>(std::llround((pos + n) * 1000.0 / 11025));
      stream.Feed(s.data() + pos, n);
    }
    ASSERT_EQ(ev.claps.size(), onsetsMs.size());
    for (size_t i = 0; i < onsetsMs.size(); ++i) EXPECT_NEAR(ev.claps[i], onsetsMs[i], 10.0) << i;
  }
}

// A sound server delivers samples in bursts: callbacks arrive late by up to
// 40 ms and several at once. Clap times follow the samples, not the bursts.
TEST_F(TWaveFixture, BurstyDeliveryKeepsClapTimesToTheSample) {
  int64_t clock = 0;
  mic->Wave().SetClock([&] { return clock; });
  ASSERT_TRUE(mic->StartMicInput(5));
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> late(0, 40);
  const int total = 11025 * 3;
  const std::vector<double> onsetsMs = {400.0, 1111.0, 1900.0, 2500.0};
  const auto s = BurstClaps(total, onsetsMs, 3);
  const int chunk = 256;
  for (int pos = 0; pos < total; pos += chunk) {
    const int n = std::min(chunk, total - pos);
    // The first callback comes on time; the others up to 40 ms late.
    clock = static_cast<int64_t>(std::llround((pos + n) * 1000.0 / 11025)) + (pos == 0 ? 0 : late(rng));
    stream.Feed(s.data() + pos, n);
  }
  ASSERT_EQ(ev.claps.size(), onsetsMs.size());
  for (size_t i = 0; i < onsetsMs.size(); ++i) EXPECT_NEAR(ev.claps[i], onsetsMs[i], 10.0) << i;
}

// A stream reports the buffering a late callback waits for as its input
// latency. The promptest callbacks don't wait for it, and the sample clock
// follows them: the reported latency must not move the claps early again.
TEST_F(TWaveFixture, ReportedInputLatencyDoesNotMoveClapsEarly) {
  stream.latencyMs = 35.0;
  int64_t clock = 0;
  mic->Wave().SetClock([&] { return clock; });
  ASSERT_TRUE(mic->StartMicInput(4));
  const int total = 11025 * 3;
  const std::vector<double> onsetsMs = {600.0, 1400.0, 2300.0};
  const auto s = BurstClaps(total, onsetsMs, 7);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> late(0, 35);
  for (int pos = 0; pos < total; pos += 128) {
    const int n = std::min(128, total - pos);
    clock = static_cast<int64_t>(std::llround((pos + n) * 1000.0 / 11025)) + (pos % 1280 == 0 ? 0 : late(rng));
    stream.Feed(s.data() + pos, n);
  }
  ASSERT_EQ(ev.claps.size(), onsetsMs.size());
  for (size_t i = 0; i < onsetsMs.size(); ++i) EXPECT_NEAR(ev.claps[i], onsetsMs[i], 10.0) << i;
}

}  // namespace

namespace {

// The program's metronome through a loudspeaker that brings its clicks to
// the microphone DelayMs after their due times, each told to the clap
// detector a moment before it is due, as the sequencer tells it: eight
// clicks played where no clap is expected, over a quiet room's noise.
void FeedClicksHeardAfter(TMicInput& mic, TTestMicStream& stream, int64_t& clock, int DelayMs) {
  const int beat = 11025 / 2, first = 6000, delay = 11025 * DelayMs / 1000, clicks = 8;
  std::mt19937 rng(5);
  std::normal_distribution<double> room(0.0, 60.0);
  std::vector<double> x(size_t(first + clicks * beat + 11025));
  for (double& v : x) v = room(rng);
  for (int k = 0; k < clicks; ++k) {
    const auto click = micsignals::StickClick(unsigned(k == 0));
    for (size_t i = 0; i < click.size(); ++i) x[size_t(first + k * beat + delay) + i] += 7000.0 * click[i];
  }
  const auto s = micsignals::ToPcm(x);
  int told = 0;
  for (int pos = 0; pos < int(s.size()); pos += 128) {
    const int n = std::min(128, int(s.size()) - pos);
    for (; told < clicks && first + told * beat <= pos + n + 220; ++told)
      mic.Claps().ClickDue(std::llround((first + told * beat) * 1000.0 / 11025), told == 0 ? 110 : 90, true);
    clock = static_cast<int64_t>(std::llround((pos + n) * 1000.0 / 11025));
    stream.Feed(s.data() + pos, n);
  }
}

}  // namespace

// The clap detector's delay of the program's clicks at the microphone, read
// through the input from any thread: unknown (-1) until the clicks are
// heard, then where they arrive (through a sound server and a Bluetooth
// sink, 200 ms after their due times), and unknown again once the input
// closes (another opening learns them afresh).
TEST_F(TWaveFixture, TheClicksDelayAtTheMicrophoneIsReadThroughTheInput) {
  int64_t clock = 0;
  mic->Wave().SetClock([&] { return clock; });
  ASSERT_TRUE(mic->StartMicInput(4));
  EXPECT_EQ(mic->Wave().ClickDelayMs(), -1);
  FeedClicksHeardAfter(*mic, stream, clock, 200);
  EXPECT_NEAR(mic->Wave().ClickDelayMs(), 200, 3);
  mic->CloseMicInput();
  EXPECT_EQ(mic->Wave().ClickDelayMs(), -1);
}
