// SPDX-License-Identifier: GPL-3.0-or-later
// Sound-file players on a manually driven audio output: loading, cached and
// one-shot playing, stop-all, the reaper and the volume.
#include "audio/AUUtils.h"
#include "audio/platform/AudioOutput.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

// Appends v least significant byte first, as RIFF fields are stored; e.g. 16384 (0x4000) gives
// 0x00 then 0x40.
void Put16(QByteArray& b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
// The low 16 bits go out before the high 16, so the four bytes are little-endian as well.
void Put32(QByteArray& b, uint32_t v) {
  Put16(b, uint16_t(v & 0xFFFF));
  Put16(b, uint16_t(v >> 16));
}

// A RIFF/WAVE file written field by field: PCM, mono, 16-bit, 22,050 Hz,
// 2,205 frames (0.1 s) of the constant sample 16384 (0.5).
QString WriteFixtureWave(const QString& dir, const QString& name = "fixture.wav") {
  const uint32_t frames = 2205;
  QByteArray b;
  b.append("RIFF");
  // The RIFF size counts all that follows this field: "WAVE" (4), the fmt chunk (24) and the data
  // header (8) make 36, plus 2 bytes a frame, here 36 + 4,410 = 4,446.
  Put32(b, 36 + frames * 2);
  b.append("WAVE");
  b.append("fmt ");
  Put32(b, 16);
  Put16(b, 1);         // PCM
  Put16(b, 1);         // channels
  Put32(b, 22050);     // sample rate
  // Byte rate is the sample rate times the block align of 2 bytes per mono 16-bit frame.
  Put32(b, 22050 * 2); // byte rate
  Put16(b, 2);         // block align
  Put16(b, 16);        // bits per sample
  b.append("data");
  Put32(b, frames * 2);
  // 16384 is half of 32768, the 0.5 level that the volume tests later scale.
  for (uint32_t i = 0; i < frames; ++i) Put16(b, 16384);
  const QString path = dir + "/" + name;
  QFile f(path);
  // A failed open only records a test failure; the path is returned all the same.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(b);
  return path;
}

// Renders until nothing sounds (at most maxBlocks); returns the frames that
// were not silent and the largest sample.
struct TRendered {
  int Frames = 0;
  float Peak = 0;
};
// Blocks are 256 interleaved stereo frames, of which only the left channel (even indices) is
// measured; counting stops after the first block with no sounding frame, or after maxBlocks.
TRendered RenderUntilQuiet(int maxBlocks = 400) {
  TRendered r;
  std::vector<float> block(256 * 2);
  for (int b = 0; b < maxBlocks; ++b) {
    TAudioOutput::Instance().Render(block.data(), 256);
    bool any = false;
    for (int i = 0; i < 256; ++i) {
      const float v = std::fabs(block[size_t(2 * i)]);
      // Anything above 1e-6 counts as a sounding frame.
      if (v > 1e-6f) {
        ++r.Frames;
        any = true;
      }
      // The peak is taken over every frame, silent ones included.
      r.Peak = std::max(r.Peak, v);
    }
    if (!any) break;
  }
  return r;
}

template <class F>
bool WaitFor(F cond, int ms = 3000) {
  // Polls every 10 ms, ms / 10 times (300 for 3000 ms), then checks once more so a condition met
  // during the last sleep still counts.
  for (int i = 0; i < ms / 10; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

struct SoundFileTest : ::testing::Test {
  QString Dir;
  std::string Fixture;
  void SetUp() override {
    // With a manual start, audio advances only when Render is called, so each test decides exactly
    // which blocks play.
    TAudioOutput::Instance().StartManual(44100);
    Dir = hmtest::FreshDir(QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Fixture = WriteFixtureWave(Dir).toStdString();
    // Full volume gives a gain of 1, so later expectations start from the fixture's own level.
    SetWaveVolume(100);
  }
  void TearDown() override {
    // Stopping and rendering to silence leaves the shared output quiet for the next test.
    ShutdownSounds();
    RenderUntilQuiet();
  }
};

TEST(WaveVolumeTest, PercentOrSixteenBitScale) {
  struct Case {
    uint16_t In;
    int Stored;
  } cases[] = {{0, 0}, {100, 100}, {101, 0}, {65535, 100}, {32768, 50}, {655, 1}};
  for (const Case& c : cases) {
    SetWaveVolume(c.In);
    EXPECT_EQ(GetWaveVolume(), c.Stored) << c.In;
  }
  // The shared volume is left at 10 for tests that follow.
  SetWaveVolume(10);
}

TEST_F(SoundFileTest, FixtureIsConvertedToTheOutputRateAtTheSetVolume) {
  SetWaveVolume(50);
  TAudioFile player(Fixture);
  ASSERT_TRUE(player.Play());
  EXPECT_EQ(player.Frames(), 4409);  // 2,205 frames at twice the rate
  EXPECT_FLOAT_EQ(player.Gain(), 0.5f);
  const TRendered r = RenderUntilQuiet();
  EXPECT_EQ(r.Frames, 4409);
  // The 0.5 sample at gain 0.5 peaks at 0.25.
  EXPECT_NEAR(r.Peak, 0.25f, 1e-3);
  EXPECT_FALSE(player.Playing());
}

TEST_F(SoundFileTest, PlayerVolumeIsClampedToFullLevel) {
  TAudioFile player(Fixture);
  player.SetVolume(150);
  EXPECT_FLOAT_EQ(player.Gain(), 1.0f);
  player.SetVolume(30);
  EXPECT_FLOAT_EQ(player.Gain(), 0.3f);
}

TEST_F(SoundFileTest, CachedSoundHasOnePlayerAndRestartsFromTheBeginning) {
  const int before = PlayerCount();
  ASSERT_TRUE(PlayCachedSound(Fixture));
  std::vector<float> block(256 * 2);
  // Ten blocks of 256 frames play 2,560 of the 4,409 frames before the second call.
  for (int i = 0; i < 10; ++i) TAudioOutput::Instance().Render(block.data(), 256);
  ASSERT_TRUE(PlayCachedSound(Fixture));
  EXPECT_EQ(CachedPlayerCount(), 1);
  EXPECT_EQ(PlayerCount(), before + 1);
  // All 4,409 frames sound again, so the second call restarted the single cached player.
  EXPECT_EQ(RenderUntilQuiet().Frames, 4409);  // the whole sound again
  // The cache ignores case in names.
  QFile::copy(QString::fromStdString(Fixture), Dir + "/Beep.wav");
  ASSERT_TRUE(PlayCachedSound((Dir + "/Beep.wav").toStdString()));
  EXPECT_TRUE(PlayCachedSound((Dir + "/BEEP.wav").toStdString()));
  EXPECT_EQ(CachedPlayerCount(), 2);
}

TEST_F(SoundFileTest, MissingOrDamagedFilesPlayNothingAndLeaveNoPlayer) {
  const int before = PlayerCount();
  EXPECT_FALSE(PlayCachedSound((Dir + "/missing.wav").toStdString()));
  EXPECT_FALSE(PlayOneShotSound((Dir + "/missing.wav").toStdString()));
  QFile bad(Dir + "/bad.wav");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Twenty bytes: a RIFF header with no fmt or data chunk.
  bad.write("RIFF\x10\0\0\0WAVEjunkjunkjunk", 20);
  bad.close();
  EXPECT_FALSE(PlayCachedSound((Dir + "/bad.wav").toStdString()));
  EXPECT_EQ(CachedPlayerCount(), 0);  // the failed player was freed
  EXPECT_EQ(PlayerCount(), before);
}

TEST_F(SoundFileTest, StopAllFreesOneShotsOnlyAndSilencesEverything) {
  TAudioFile held(Fixture);  // a player someone else keeps (the rhythm clap)
  ASSERT_TRUE(held.Play());
  ASSERT_TRUE(PlayCachedSound(Fixture));
  ASSERT_TRUE(PlayOneShotSound(Fixture));
  ASSERT_TRUE(PlayOneShotSound(Fixture));
  EXPECT_EQ(OneShotPlayerCount(), 2);

  // An empty name stops everything: one-shot players are freed, while cached and held players are
  // kept but silenced.
  EXPECT_TRUE(PlayOneShotSound(""));
  EXPECT_EQ(OneShotPlayerCount(), 0);
  EXPECT_EQ(CachedPlayerCount(), 1);
  EXPECT_FALSE(held.Playing());
  EXPECT_EQ(held.FileName(), Fixture);  // still alive and usable
  EXPECT_EQ(RenderUntilQuiet().Frames, 0);

  // Playing a cached sound again ends the stop, so rendering sounds once more.
  ASSERT_TRUE(PlayCachedSound(Fixture));  // ends the stop-all
  EXPECT_EQ(RenderUntilQuiet().Frames, 4409);
  ASSERT_TRUE(held.Play());
  EXPECT_EQ(RenderUntilQuiet().Frames, 4409);
}

TEST_F(SoundFileTest, ReaperFreesOneShotsAfterTheyEndAgainAndAgain) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(PlayOneShotSound(Fixture));
    EXPECT_EQ(OneShotPlayerCount(), 1);
    RenderUntilQuiet();
    // The one-shot count may drop only some time after the sound ends, so it is polled.
    EXPECT_TRUE(WaitFor([] { return OneShotPlayerCount() == 0; }));
  }
}

TEST_F(SoundFileTest, ShippedSoundsAreReadable) {
  const QString media = hmtest::SourceDir() + "/resources/Media/";
  for (const char* name : {"Correct.wav", "Wrong.wav", "TapClap.wav", "Clap.wav", "Click.wav",
                           "ClickAccent.wav", "intro.wav"}) {
    SCOPED_TRACE(name);
    QFile f(media + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(44);
    EXPECT_EQ(head.left(4), "RIFF");
    EXPECT_EQ(head.mid(8, 4), "WAVE");
    // In a 44-byte canonical header, byte 20 is the low byte of the format code; 1 is PCM.
    EXPECT_EQ(uint8_t(head[20]), 1);  // PCM
    TAudioFile player((media + name).toStdString());
    EXPECT_TRUE(player.Open());
    EXPECT_GT(player.Frames(), 1000);
  }
}

}  // namespace
