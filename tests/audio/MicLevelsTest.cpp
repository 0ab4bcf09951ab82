// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone's sensitivity through the program's own path (TMicInput on
// a test stream: capture callback, record buffers, clap blocks): what a
// fresh user's settings hear, and what the assistant's measurement sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "MicSignals.h"

using namespace micsignals;

namespace {

// A sung tone (vibrato, breath noise) at an RMS in dBFS.
std::vector<double> Sung(int note, int frames, double dbfs, unsigned seed = 5) {
  const auto t = SungTone(note, frames, DbToAmp(dbfs), 25.0, 30.0, seed);
  return std::vector<double>(t.begin(), t.end());
}

// Claps (noise bursts rising in 2 ms, dying in 15 ms) at peak dBFS, every
// 0.5 s from 0.7 s, into x; their onsets in ms.
std::vector<double> AddClaps(std::vector<double>& x, double peakDbfs, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<double> onsets;
  for (int at = kRate * 7 / 10; at + kRate / 10 < int(x.size()); at += kRate / 2) {
    const std::vector<double> c = ClapShape(rng);
    for (size_t i = 0; i < c.size(); ++i) x[size_t(at) + i] += c[i] * DbToAmp(peakDbfs);
    onsets.push_back(at * 1000.0 / kRate);
  }
  return onsets;
}

// x with claps added (AddClaps); their onsets in ms into onsets if given.
std::vector<double> WithClaps(std::vector<double> x, double peakDbfs, unsigned seed,
                              std::vector<double>* onsets = nullptr) {
  const std::vector<double> at = AddClaps(x, peakDbfs, seed);
  if (onsets) *onsets = at;
  return x;
}

std::vector<double> Noise(bool pink, int frames, double dbfs, unsigned seed) {
  auto x = pink ? PinkNoise(frames, seed) : WhiteNoise(frames, seed);
  for (double& v : x) v *= DbToAmp(dbfs);
  return x;
}

std::vector<double> Plus(std::vector<double> a, const std::vector<double>& b) {
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) a[i] += b[i];
  return a;
}

struct TCase {
  std::string what;
  // The signal; a clap case puts its claps' onsets (ms) into onsets.
  std::function<std::vector<double>(std::vector<double>& onsets)> signal;
  int note = 0;        // pitch: the note every steady buffer must name; 0: no note, ever
  bool claps = false;  // rhythm mode: the claps of the signal, each once and on time
};

// Runs one case at the given levels; failures name the case.
void Check(const TCase& c, int clapLevel, int pitchLevel, const std::string& where) {
  std::vector<double> onsets;
  const std::vector<double> x = c.signal(onsets);
  if (!c.claps) {
    TMicOnTestStream m(12, clapLevel, pitchLevel);
    const auto frames = m.Feed(ToPcm(x));
    int steady = 0, right = 0;
    for (const auto& f : frames) {
      if (c.note == 0) {
        EXPECT_EQ(f.note, 0) << where << ", " << c.what << ": a note on buffer at " << f.start;
        continue;
      }
      // Steady buffers: wholly after the attack and before the fade.
      if (f.start < HeldStart() || f.start + kRecBufSamples > int(x.size()) - kRate / 10) continue;
      ++steady;
      right += f.note == c.note;
    }
    if (c.note != 0) {
      ASSERT_GT(steady, 3) << where << ", " << c.what;
      EXPECT_EQ(right, steady) << where << ", " << c.what << ": right on " << right << " of " << steady;
    }
    return;
  }
  TMicOnTestStream m(5, clapLevel, pitchLevel);
  m.Feed(ToPcm(x));
  std::vector<double> got(m.ev.claps.begin(), m.ev.claps.end());
  auto list = [](const std::vector<double>& v) {
    std::string out;
    for (double t : v) out += " " + std::to_string(int(std::lround(t)));
    return out;
  };
  ASSERT_EQ(got.size(), onsets.size()) << where << ", " << c.what << ": heard" << list(got) << ", clapped"
                                       << list(onsets);
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], onsets[i], 5.0) << where << ", " << c.what << ": clap " << i;
}

std::vector<TCase> Cases() {
  const int n = kRate * 3;
  using V = std::vector<double>;
  auto underTone = [n](int note, unsigned seed) {
    return [n, note, seed](V& onsets) {
      // The tone starts before the first clap: its onset is no clap.
      V x(size_t(n), 0.0);
      const auto t = Sung(note, n - kRate / 5, -36.0);
      for (size_t i = 0; i < t.size(); ++i) x[i + size_t(kRate / 5)] = t[i];
      onsets = AddClaps(x, -24.0, seed);
      return x;
    };
  };
  return {
      {"quiet sung tone, -36 dBFS", [n](V&) { return Sung(57, n, -36.0); }, 57},
      {"quiet sung tone in pink noise 20 dB under",
       [n](V&) { return Plus(Sung(50, n, -30.0), Noise(true, n, -50.0, 3)); }, 50},
      {"loud sung tone, -6 dBFS", [n](V&) { return Sung(64, n, -6.0); }, 64},
      {"loud low sawtooth in pink noise 10 dB under",
       [n](V&) {
         const auto t = MakeTone(TWave::Sawtooth, MidiToHz(40), n, 1000.0, 0.0);
         V x(t.begin(), t.end());
         double p = 0;
         for (double v : x) p += v * v;
         for (double& v : x) v *= DbToAmp(-10.0) / std::sqrt(p / n);
         return Plus(x, Noise(true, n, -20.0, 4));
       },
       40},
      {"silence", [n](V&) { return V(size_t(n), 0.0); }},
      {"pink noise alone, -20 dBFS", [n](V&) { return Noise(true, n, -20.0, 5); }},
      {"white noise alone, -20 dBFS", [n](V&) { return Noise(false, n, -20.0, 6); }},
      {"claps alone, heard for tones", [n](V& onsets) { return WithClaps(V(size_t(n), 0.0), -6.0, 7, &onsets); }},
      {"claps at -30 dBFS in a quiet room",
       [n](V& onsets) { return WithClaps(Noise(false, n, -70.0, 8), -30.0, 9, &onsets); }, 0, true},
      {"claps at -24 dBFS under a held sung tone 12 dB under them", underTone(55, 10), 0, true},
      // A low voice's pulses fall into the clap detector's blocks unevenly;
      // a high voice's partials lie apart, and a clap stands out between them.
      {"claps at -24 dBFS under a low sung tone 12 dB under them", underTone(46, 13), 0, true},
      {"claps at -24 dBFS under a high sung tone 12 dB under them", underTone(69, 14), 0, true},
      {"claps at -12 dBFS in pink noise",
       [n](V& onsets) { return WithClaps(Noise(true, n, -36.0, 11), -12.0, 12, &onsets); }, 0, true},
  };
}

// What `heard` counts at each level from 0 to `highest`: never more than at
// the level below, some at level 0, none at the highest.
void ExpectFewerUpToNone(const char* which, int highest, const std::function<int(int level)>& heard) {
  int last = 1 << 30;
  for (int level = 0; level <= highest; ++level) {
    const int now = heard(level);
    EXPECT_LE(now, last) << which << " level " << level;
    last = now;
  }
  EXPECT_GT(heard(0), 0) << which << " level 0";
  EXPECT_EQ(heard(highest), 0) << which << " level " << highest;
}

}  // namespace

TEST(MicLevels, AFreshUsersSettingsHearTonesAndClapsAndNothingElse) {
  for (const TCase& c : Cases()) Check(c, kDefaultClapLevel, kDefaultPitchLevel, "default levels");
}

// Every level keeps hearing an ordinary tone and ordinary claps, and a higher
// level asks for more: a tone buried in noise is heard at level 0 and not at
// level 6; claps barely above a noisy room are heard at level 0, not at 9.
TEST(MicLevels, HigherLevelsAreSurerAndFewer) {
  const int n = kRate * 3;
  auto buried = [&] { return Plus(Sung(57, n, -30.0), Noise(false, n, -32.0, 21)); };
  auto notes = [&](int level) {
    TMicOnTestStream m(12, kDefaultClapLevel, level);
    int count = 0;
    for (const auto& f : m.Feed(ToPcm(buried()))) count += f.note > 0;
    return count;
  };
  ExpectFewerUpToNone("pitch", 6, notes);

  auto faint = [&] { return WithClaps(Noise(true, n, -36.0, 22), -24.0, 23); };
  auto claps = [&](int level) {
    TMicOnTestStream m(5, level, kDefaultPitchLevel);
    m.Feed(ToPcm(faint()));
    return int(m.ev.claps.size());
  };
  ExpectFewerUpToNone("clap", 9, claps);
}

// The assistant's measurement through the same path: a quiet room, then a
// tone, then claps; the levels it picks pass every case of the table.
TEST(MicLevels, TheAssistantsMeasurementPicksLevelsThatPass) {
  struct TRoom {
    const char* what;
    double noiseDbfs, toneDbfs, clapDbfs;
  } rooms[] = {{"quiet room, soft singer", -70.0, -36.0, -30.0},
               {"noisy room, loud singer", -40.0, -12.0, -12.0},
               {"noisy room, soft singer", -45.0, -30.0, -24.0}};
  for (const TRoom& r : rooms) {
    const int n = kRate * 3;
    TMicLevelMeasure measure;
    {
      TMicOnTestStream m(20, kDefaultClapLevel, kDefaultPitchLevel);
      for (const auto& f : m.Feed(ToPcm(Noise(true, n, r.noiseDbfs, 31)))) measure.noiseSaliences.push_back(f.salience);
      for (const auto& f : m.Feed(ToPcm(Plus(Sung(52, n, r.toneDbfs), Noise(true, n, r.noiseDbfs, 32)))))
        if (f.start >= HeldStart()) measure.toneSaliences.push_back(f.salience);
    }
    {
      TMicOnTestStream m(21, kDefaultClapLevel, kDefaultPitchLevel);
      m.mic.Claps().ResetMeasure();
      m.Feed(ToPcm(WithClaps(Noise(true, n, r.noiseDbfs, 33), r.clapDbfs, 34)));
      measure.weakestClap = m.mic.Claps().WeakestClap();
      measure.strongestOther = m.mic.Claps().StrongestNonClap();
      measure.claps = m.mic.Claps().MeasuredClaps();
      EXPECT_EQ(measure.claps, 5) << r.what;
    }
    ASSERT_TRUE(measure.ToneHeard()) << r.what;
    const int pitch = measure.PitchLevel(-1), clap = measure.ClapLevel(-1);
    ASSERT_GE(pitch, 0) << r.what;
    ASSERT_GE(clap, 0) << r.what;
    // The user's own tone, claps and room at the levels picked.
    using V = std::vector<double>;
    const TCase own[] = {
        {"the measured tone", [&](V&) { return Plus(Sung(60, n, r.toneDbfs, 9), Noise(true, n, r.noiseDbfs, 35)); },
         60},
        {"the room alone", [&](V&) { return Noise(true, n, r.noiseDbfs, 36); }},
        {"the measured claps",
         [&](V& onsets) { return WithClaps(Noise(true, n, r.noiseDbfs, 37), r.clapDbfs, 38, &onsets); }, 0, true},
    };
    const std::string at = std::string(r.what) + " (levels " + std::to_string(pitch) + "/" + std::to_string(clap) + ")";
    for (const TCase& c : own) Check(c, clap, pitch, at);
    // And the table's cases.
    for (const TCase& c : Cases()) Check(c, clap, pitch, at + ", table");
  }
}

// Without a tone or claps to go by, the levels stay as they were.
TEST(MicLevels, NothingMeasuredKeepsTheLevels) {
  TMicLevelMeasure m;
  EXPECT_EQ(m.PitchLevel(4), 4);
  EXPECT_EQ(m.ClapLevel(7), 7);
  m.noiseSaliences = {2.0, 2.5, 3.0};
  m.toneSaliences = {3.1, 3.2, 3.0, 2.9};  // no better than the room
  m.claps = 1;
  m.weakestClap = 30.0;
  EXPECT_FALSE(m.ToneHeard());
  EXPECT_EQ(m.PitchLevel(4), 4);
  EXPECT_EQ(m.ClapLevel(7), 7) << "one clap is not enough";
}
