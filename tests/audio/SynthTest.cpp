// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in synthesizer rendered offline with the system's General MIDI
// SoundFont: pitch checked with an FFT, volume controller, and messages sent
// while the SoundFont is still loading.
#include "audio/platform/FluidSynthEngine.h"

#include "audio/platform/MidiPorts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int kRate = 44100;

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double ang = -2 * M_PI / double(len);
    const std::complex<double> wl(std::cos(ang), std::sin(ang));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1);
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

std::vector<float> RenderMono(TFluidSynthEngine& e, int frames) {
  std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames)), m(static_cast<size_t>(frames));
  for (int done = 0; done < frames; done += 512) {
    const int n = std::min(512, frames - done);
    e.Render(l.data() + done, r.data() + done, n);
  }
  for (size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (l[i] + r[i]);
  return m;
}

double Rms(const std::vector<float>& v) {
  double s = 0;
  for (float x : v) s += double(x) * x;
  return std::sqrt(s / double(v.size()));
}

// The lowest spectral peak that reaches a fifth of the strongest one.
double Fundamental(const std::vector<float>& signal) {
  const size_t n = 32768;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n && i < signal.size(); ++i)
    a[i] = signal[i] * (0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1)));
  Fft(a);
  std::vector<double> mag(n / 2);
  for (size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
  const double binHz = double(kRate) / double(n);
  const auto lo = size_t(50 / binHz), hi = size_t(5000 / binHz);
  double top = 0;
  for (size_t i = lo; i < hi; ++i) top = std::max(top, mag[i]);
  for (size_t i = lo + 1; i < hi; ++i)
    if (mag[i] >= 0.2 * top && mag[i] >= mag[i - 1] && mag[i] >= mag[i + 1]) {
      // parabolic interpolation between bins
      const double y0 = mag[i - 1], y1 = mag[i], y2 = mag[i + 1];
      const double d = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2);
      return (double(i) + d) * binHz;
    }
  return 0;
}

struct SynthTest : ::testing::Test {
  std::string SoundFont;
  void SetUp() override {
    SoundFont = TFluidSynthEngine::FindSoundFont();
    if (SoundFont.empty()) GTEST_SKIP() << "no General MIDI SoundFont in /usr/share/sounds/sf2";
  }
};

TEST_F(SynthTest, NoteA4SoundsAt440Hz) {
  TFluidSynthEngine e(kRate);
  ASSERT_TRUE(e.LoadNow(SoundFont));
  e.Send(0x90, 69, 100);
  const auto sound = RenderMono(e, kRate);
  EXPECT_GT(Rms(sound), 1e-3);
  EXPECT_NEAR(Fundamental(sound), 440.0, 2.0);
}

TEST_F(SynthTest, VolumeControllerZeroSilences) {
  TFluidSynthEngine e(kRate);
  ASSERT_TRUE(e.LoadNow(SoundFont));
  e.Send(0xB0, 7, 0);
  e.Send(0x90, 69, 100);
  EXPECT_LT(Rms(RenderMono(e, kRate)), 1e-5);
  e.Send(0xB0, 7, 100);  // and back up it sounds
  e.Send(0x90, 72, 100);
  EXPECT_GT(Rms(RenderMono(e, kRate / 2)), 1e-3);
}

TEST_F(SynthTest, SettingsSentWhileLoadingStillApply) {
  TFluidSynthEngine e(kRate);
  e.Send(0xB0, 7, 0);      // before the SoundFont is there
  e.Send(0x90, 60, 100);   // a note started and ended while loading
  e.Send(0x80, 60, 0);
  e.LoadInBackground(SoundFont);
  ASSERT_TRUE(e.WaitLoaded(60000));
  EXPECT_LT(Rms(RenderMono(e, kRate / 2)), 1e-5);
  e.Send(0x90, 69, 100);
  EXPECT_LT(Rms(RenderMono(e, kRate / 2)), 1e-5);  // the volume of 0 still holds
}

// The sequencer's first note is due StartDelayMicros after it starts to
// play: while the SoundFont still loads, that waits for it (the note would
// otherwise be kept and sound late, when it has loaded); a SoundFont that
// failed to load is not waited for.
TEST_F(SynthTest, TheFirstNoteIsDueOnceTheSoundFontHasLoaded) {
  TFluidSynthEngine e(kRate);
  auto port = CreateEngineSynthPort(e);
  e.LoadInBackground(SoundFont, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
  const auto t0 = std::chrono::steady_clock::now();
  port->StartDelayMicros();
  EXPECT_TRUE(e.Loaded());
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(300));
  TFluidSynthEngine failed(kRate);
  EXPECT_FALSE(failed.LoadNow("/nonexistent/none.sf2"));
  auto failedPort = CreateEngineSynthPort(failed);
  const auto t1 = std::chrono::steady_clock::now();
  failedPort->StartDelayMicros();
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(1000)) << "not waited for";
}

// How the metronome's click (the drum channel's side stick) sounds at each
// velocity, as the clap detector is told: one sample at every velocity, its
// power falling by the velocity's square, squared (the synthesizer's
// velocity curve); nothing known where no SoundFont loads.
TEST_F(SynthTest, TheSideStickIsOneSoundAtEveryVelocity) {
  const int velocities[] = {110, 90, 64};
  const auto levels = RenderClickLevels(SoundFont, 9, 0, 37, velocities, 3);
  EXPECT_FLOAT_EQ(levels[110], 1.0f);
  EXPECT_NEAR(levels[90], std::pow(90.0 / 110.0, 4), 0.01);
  EXPECT_NEAR(levels[64], std::pow(64.0 / 110.0, 4), 0.01);
  EXPECT_EQ(levels[100], 0.0f) << "not rendered";
  const auto none = RenderClickLevels("/nonexistent/none.sf2", 9, 0, 37, velocities, 3);
  EXPECT_EQ(none[110], 0.0f);
  EXPECT_EQ(none[90], 0.0f);
}

TEST(SynthLoadTest, MissingSoundFontIsReportedNotFatal) {
  TFluidSynthEngine e(kRate);
  EXPECT_FALSE(e.LoadNow("/nonexistent/none.sf2"));
  EXPECT_TRUE(e.LoadFailed());
  e.Send(0x90, 69, 100);
  EXPECT_EQ(Rms(RenderMono(e, 1024)), 0.0);
  EXPECT_EQ(TFluidSynthEngine::FindSoundFont("/nonexistent/none.sf2"), TFluidSynthEngine::FindSoundFont());
}

}  // namespace
