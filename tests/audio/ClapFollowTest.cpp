// SPDX-License-Identifier: GPL-3.0-or-later
// The program's clicks followed where they reach the microphone by what the
// output played (TClickFollower), and the clap detector's click model moved
// with them: a delay that drifts from bar to bar takes no click for a clap,
// and with no count-in the first click heard clean is the click.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "MicTestSupport.h"
#include "audio/AudioAnalysis_ClapFollow.h"
#include "audio/AudioAnalysis_Echo.h"
#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"

namespace {

constexpr int kMic = 11025, kOut = 44100;
constexpr double kPiD = 3.14159265358979323846;

// A click as the synthesizer plays it: a stick's crack of noise and two
// resonances dying away within 15 ms, at the output's rate.
std::vector<float> Click() {
  std::mt19937 r(5);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(kOut / 40));
  double crack = 0;  // its noise under 3 kHz (the microphone's rate keeps it whole)
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kOut;
    crack += 0.35 * (g(r) - crack);
    c[i] = float(1.5 * std::exp(-t / 0.0015) * crack + 0.3 * std::exp(-t / 0.003) * std::sin(2 * kPiD * 1800 * t) +
                 0.2 * std::exp(-t / 0.005) * std::sin(2 * kPiD * 900 * t));
  }
  return c;
}

// The program's clicks on every beat (the output at 44.1 kHz, the first at
// 0.5 s), each heard after its bar's delay (and a wobble) through a small
// loudspeaker and a room's first reflections; claps where asked (onsets as
// heard, seconds).
struct TScene {
  std::vector<float> output;    // 44.1 kHz mono
  std::vector<double> mic;      // 11,025 Hz
  std::vector<double> due;      // seconds, each click's
  std::vector<double> clickAt;  // seconds, as heard
  std::vector<double> clapAt;
};

// AtTheLateSound: on and between the clicks, and where a click's late sound
// comes (see MakeScene's lateSound).
enum class TClaps { None, BetweenAndOn, OnEveryClickButTheFirst, JustBeforeEveryClick, AtTheLateSound };

// One of the program's notes as the synthesizer plays it: a struck string's
// tone (six partials) rising within 4 ms and ringing on for a second.
std::vector<float> Note(double hz, double gain) {
  std::vector<float> n(static_cast<size_t>(kOut));
  for (size_t i = 0; i < n.size(); ++i) {
    const double t = double(i) / kOut;
    double v = 0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * kPiD * hz * h * t) / h;
    n[i] = float(gain * std::min(1.0, t / 0.004) * std::exp(-t / 0.4) * v);
  }
  return n;
}

// A loudspeaker across the room: its late sound (the walls' reflections)
// comes this long after its direct sound.
constexpr double kLateSound = 0.022;

// The ways from the loudspeaker to the microphone (in samples, with their
// gains) past its direct sound: a small loudspeaker's two reflections at
// 2.1 and 5.3 ms; or, a laptop's, its body and the desk close round it
// colouring the click's first 1.3 ms (its sound matched at 0.6 to 0.75).
using TPaths = std::vector<std::pair<size_t, double>>;
const TPaths kReflections = {{23, 0.4}, {58, -0.25}};
const TPaths kLaptop = {{2, 0.6}, {5, -0.5}, {9, 0.45}, {14, -0.35}};

// A Bluetooth box across a live room: its colouring as a laptop's (see
// kLaptop), then, once its sound has spread through the room (8 ms, or
// `spread` samples), the room's reverberation building up over 12 ms (or
// `build` samples) and dying away in half a second, as loud in all as the
// direct sound (or `level` times).
TPaths BoxInALiveRoom(double level = 1.0, size_t spread = 88, size_t build = 132) {
  std::mt19937 r(4);
  std::normal_distribution<double> g(0, 1);
  TPaths p = kLaptop;
  constexpr size_t kUntil = 700;
  double energy = 0;
  for (size_t lag = spread; lag < kUntil; ++lag) {
    const double a = g(r) * std::min(1.0, double(lag - spread) / double(build)) * std::exp(-6.91 * double(lag) / kMic / 0.5);
    p.push_back({lag, a});
    energy += a * a;
  }
  for (size_t i = kLaptop.size(); i < p.size(); ++i) p[i].second *= std::sqrt(level / energy);
  return p;
}

// notes: the program's notes (a tone a half beat) play with the clicks at
// this level (1: each as loud as a click at its peak; 0: none);
// sound: the click's (Click() where none); late: the output sounds each
// click this many seconds after it is due; early: claps
// JustBeforeEveryClick come this long before the click or one or two halves
// of it more; lateSound: the loudspeaker's late sound (see kLateSound), this
// many times its direct sound (0: none); paths: see TPaths.
TScene MakeScene(const std::vector<double>& barDelays, double wobble, TClaps claps, unsigned seed,
                 double notes = 0.0, const std::vector<float>* sound = nullptr, double late = 0.0,
                 double early = 0.010, double lateSound = 0.0, const TPaths& paths = kReflections) {
  TScene s;
  std::mt19937 r(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const double first = 0.5, beat = 0.5, seconds = first + double(barDelays.size()) * 4 * beat + 1.0;
  s.output.assign(size_t(seconds * kOut), 0.f);
  std::vector<double> hi(s.output.size(), 0.0);
  const auto click = sound ? *sound : Click();
  for (size_t k = 0; k < barDelays.size() * 4; ++k) {
    const double due = first + double(k) * beat, d = late + barDelays[k / 4] + wobble * u(r);
    const size_t f = size_t(std::llround((due + late) * kOut));
    for (size_t i = 0; i < click.size(); ++i) s.output[f + i] += click[i];
    const double pos = (due + d) * kOut;  // a fractional frame: shared between two
    const size_t i0 = size_t(pos);
    const double fr = pos - double(i0);
    for (size_t i = 0; i < click.size(); ++i) hi[i0 + i] += (1 - fr) * click[i], hi[i0 + i + 1] += fr * click[i];
    s.due.push_back(due);
    s.clickAt.push_back(due + d);
    for (int half = 0; notes > 0.0 && half < 2; ++half) {
      // Heard after the click's delay as it is (the output's, the same).
      const auto note = Note(262.0 * std::pow(2.0, double((k * 5 + size_t(half) * 3) % 12) / 12.0), 0.5 * notes);
      const size_t nf = f + size_t(half) * size_t(beat * kOut / 2), ni = i0 + size_t(half) * size_t(beat * kOut / 2);
      for (size_t i = 0; i < note.size() && nf + i < s.output.size(); ++i) s.output[nf + i] += note[i];
      for (size_t i = 0; i < note.size() && ni + i + 1 < hi.size(); ++i)
        hi[ni + i] += (1 - fr) * note[i], hi[ni + i + 1] += fr * note[i];
    }
  }
  s.mic.assign(hi.size() / 4, 0.0);
  for (size_t i = 0; i < s.mic.size(); ++i) s.mic[i] = 0.25 * (hi[4 * i] + hi[4 * i + 1] + hi[4 * i + 2] + hi[4 * i + 3]);
  // A small loudspeaker's high pass (under 300 Hz) and the ways to the
  // microphone.
  std::vector<double> hp(s.mic.size(), 0.0), y(s.mic.size(), 0.0);
  for (size_t i = 1; i < hp.size(); ++i) hp[i] = s.mic[i] - s.mic[i - 1] + 0.85 * hp[i - 1];
  for (size_t i = 0; i < y.size(); ++i) {
    y[i] = hp[i];
    for (const auto& [lag, gain] : paths) y[i] += i >= lag ? gain * hp[i - lag] : 0.0;
  }
  for (double& v : y) v *= 8000;
  if (lateSound > 0) {
    const std::vector<double> direct = y;
    const size_t lag = size_t(std::lround(kLateSound * kMic));
    for (size_t i = lag; i < y.size(); ++i) y[i] += lateSound * direct[i - lag];
  }
  for (size_t k = 0; k + 1 < s.clickAt.size(); ++k) {
    if (claps == TClaps::BetweenAndOn && k >= 4) {  // after a count-in bar
      s.clapAt.push_back(s.clickAt[k] + 0.25);
      if (k % 4 == 2) s.clapAt.push_back(s.clickAt[k] + 0.004);
    } else if (claps == TClaps::AtTheLateSound && k >= 4) {
      s.clapAt.push_back(s.clickAt[k] + (k % 4 == 1 ? 0.004 : k % 4 == 3 ? kLateSound : 0.25));
    } else if (claps == TClaps::OnEveryClickButTheFirst && k > 0) {
      s.clapAt.push_back(s.clickAt[k] + 0.002 + 0.002 * double(k % 3));
      s.clapAt.push_back(s.clickAt[k] + 0.25);
    }
  }
  for (size_t k = 0; claps == TClaps::JustBeforeEveryClick && k < s.clickAt.size(); ++k) {
    s.clapAt.push_back(s.clickAt[k] - early * (1.0 + 0.5 * double(k % 3)));
    if (k + 1 < s.clickAt.size()) s.clapAt.push_back(s.clickAt[k] + 0.25);
  }
  std::normal_distribution<double> g(0, 1);
  std::mt19937 rc(seed + 1);
  for (double t : s.clapAt) {
    const size_t at = size_t(t * kMic);
    for (size_t i = 0; i < size_t(kMic / 50) && at + i < y.size(); ++i)
      y[at + i] += 9000 * std::exp(-double(i) / (0.006 * kMic)) * g(rc);
  }
  // The room's own noise.
  for (double& v : y) v += 30 * g(rc);
  s.mic = y;
  return s;
}

// A clap added to a scene at t (seconds, as heard), gain times as loud as
// the scene's own.
void AddClap(TScene& s, double t, double gain, unsigned seed) {
  std::normal_distribution<double> g(0, 1);
  std::mt19937 rc(seed);
  const size_t at = size_t(t * kMic);
  for (size_t i = 0; i < size_t(kMic / 50) && at + i < s.mic.size(); ++i)
    s.mic[at + i] += gain * 9000 * std::exp(-double(i) / (0.006 * kMic)) * g(rc);
  s.clapAt.push_back(t);
  std::sort(s.clapAt.begin(), s.clapAt.end());
}

void RenderUpTo(TEchoReference& ref, const std::vector<float>& output, size_t& frame, double untilSeconds) {
  std::vector<float> block(256);
  while (frame + 128 <= output.size() && double(frame) / kOut <= untilSeconds) {
    for (size_t k = 0; k < 128; ++k) block[2 * k] = block[2 * k + 1] = output[frame + k];
    ref.OutputRendered(block.data(), 128, kOut, int64_t(std::llround(double(frame) * 1e6 / kOut)));
    frame += 128;
  }
}

int16_t Pcm(double v) { return int16_t(std::clamp(std::lround(v), -32768L, 32767L)); }

// The follower alone: each click's track, followed block by block as the
// microphone hears it. played: what the output played (the scene's, or
// silence).
// heardAlone: for the first clicks, the delay (ms) the clap detector heard
// each at, told once its first 30 ms are in.
std::vector<TClickFollower::TTrack> Follow(const TScene& s, const std::vector<float>& played, bool judgeAlone = false,
                                           const std::vector<double>* heardAlone = nullptr) {
  TEchoReference ref;
  TClickFollower f;
  f.Use(&ref);
  f.Reset();
  std::vector<TClickFollower::TTrack> tracks(s.due.size());
  size_t frame = 0, told = 0;
  std::vector<int16_t> block(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    const double end = double(i + 128) / kMic;
    RenderUpTo(ref, played, frame, end + 0.05);
    for (size_t k = 0; k < 128; ++k) block[k] = Pcm(s.mic[i + k]);
    f.Heard(block.data(), int64_t(std::llround(end * 1000.0)));
    for (; heardAlone && told < heardAlone->size() && s.clickAt[told] + 0.03 < end; ++told)
      f.HeardAloneAt((*heardAlone)[told]);
    for (size_t c = 0; c < s.due.size(); ++c)
      if (s.due[c] * 1000.0 < end * 1000.0 + 20.0) {
        f.Follow(tracks[c], int64_t(std::llround(s.due[c] * 1000.0)));
        if (judgeAlone) f.JudgeAlone(tracks[c]);
      }
  }
  return tracks;
}

// A wood block's click as a synthesizer's sample may sound it: rising over
// 2 ms and ringing at 900 Hz for 10 ms.
std::vector<float> RingingClick() {
  std::mt19937 r(9);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(kOut / 40));
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kOut;
    c[i] = float(std::min(1.0, t / 0.002) * std::exp(-t / 0.004) *
                 (std::sin(2 * kPiD * 900 * t) + 0.4 * std::sin(2 * kPiD * 2300 * t) + 0.1 * g(r)));
  }
  return c;
}

// A wood block's click whose resonances ring on: the stick's crack, then
// its two resonances and a little of its noise dying away over 40 ms.
std::vector<float> WoodBlockClick() {
  std::mt19937 r(5);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(kOut / 10));
  double crack = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kOut, ring = std::exp(-t / 0.04);
    crack += 0.35 * (g(r) - crack);
    c[i] = float(1.5 * std::exp(-t / 0.0015) * crack +
                 ring * (0.3 * std::sin(2 * kPiD * 1800 * t) + 0.2 * std::sin(2 * kPiD * 900 * t) + 0.1 * crack));
  }
  return c;
}

// Claps on and between the clicks, with a busy machine's output (20 ms
// jumps from bar to bar) and a Bluetooth sink's (200 ms wobbling by up to
// 4 ms).
std::vector<TScene> DriftingScenes() {
  return {MakeScene({0.030, 0.050, 0.035, 0.055}, 0.0, TClaps::BetweenAndOn, 3),
          MakeScene({0.200, 0.200, 0.200}, 0.004, TClaps::BetweenAndOn, 3)};
}

TEST(ClickFollower, FindsEachClickAsTheDelayDriftsFromTheFirstOn) {
  for (const TScene& s : DriftingScenes()) {
    const auto tracks = Follow(s, s.output);
    for (size_t c = 0; c < tracks.size(); ++c) {
      SCOPED_TRACE(c);
      const bool clapOn = std::any_of(s.clapAt.begin(), s.clapAt.end(),
                                      [&](double t) { return std::abs(t - s.clickAt[c]) < 0.01; });
      if (clapOn) continue;  // a clap on it may hide it
      ASSERT_TRUE(tracks[c].Found());
      EXPECT_NEAR(tracks[c].delayMs, (s.clickAt[c] - s.due[c]) * 1000.0, 2.5);  // or its reflection 2.1 ms on
    }
  }
}

TEST(ClickFollower, PlacesEachClickWhereItsSoundBegins) {
  // Each click found within half a millisecond of where its sound reaches
  // the microphone, or of its reflection 2.1 ms on (a click out of silence:
  // the segment matched starts two samples before the first of the output's
  // that rises to a tenth of its loudest). A wood block's click rising over
  // 2 ms too: the first sample where it is half as loud as its loudest lies
  // a millisecond or more after its sound begins; and its ringing matches
  // itself a period (1.1 ms) earlier nearly as well as where it begins, so
  // a match is decided only once 3 ms of lags have passed it.
  auto scenes = DriftingScenes();
  const auto ringing = RingingClick();
  scenes.push_back(MakeScene({0.040, 0.040, 0.040, 0.040}, 0.004, TClaps::None, 21, false, &ringing));
  for (const TScene& s : scenes) {
    const auto tracks = Follow(s, s.output);
    for (size_t c = 0; c < tracks.size(); ++c) {
      if (!tracks[c].Found()) continue;
      const double off = tracks[c].delayMs - (s.clickAt[c] - s.due[c]) * 1000.0;
      EXPECT_TRUE(std::abs(off) < 0.5 || std::abs(off - 2.1) < 0.5) << "click " << c << ": " << off << " ms off";
    }
  }
}

TEST(ClickFollower, PlacesNoClickElsewhereWhileClapsCoverTheClicks) {
  // A clap on or a millisecond before every click of two bars after a
  // count-in: most of those clicks are not found. A click missed is no
  // reason to look for the next over the whole range, where a clap's noise
  // matches up to 0.51 with nothing to say it moved; the clicks found are
  // where they reached the microphone (or its reflection).
  for (double on : {-0.001, 0.0005}) {
    for (const double delay : {0.040, 0.200}) {
      TScene s = MakeScene({delay, delay, delay, delay}, delay > 0.1 ? 0.004 : 0.0, TClaps::None, 9);
      for (size_t k = 4; k < 12; ++k) AddClap(s, s.clickAt[k] + on, 1.0, unsigned(k + 10));
      const auto tracks = Follow(s, s.output);
      for (size_t c = 0; c < tracks.size(); ++c) {
        SCOPED_TRACE(c);
        if (tracks[c].Found()) {
          EXPECT_NEAR(tracks[c].delayMs, (s.clickAt[c] - s.due[c]) * 1000.0, 2.5);
        }
      }
    }
  }
}

TEST(ClickFollower, FindsTheClicksAgainWhenTheDelayJumps) {
  // The output moved (another sink, the stream restarted): from 40 to
  // 160 ms. The clicks are looked for near the last delay and missed; after
  // four missed in a row they are looked for over the whole range again and
  // found from the next bar on.
  const TScene s = MakeScene({0.040, 0.040, 0.160, 0.160, 0.160}, 0.0, TClaps::None, 6);
  const auto tracks = Follow(s, s.output);
  for (size_t c = 12; c < tracks.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, 160.0, 2.5);
  }
}

TEST(ClickFollower, FindsTheFirstClickAsLateAsASoundServersBluetoothSinkPlaysIt) {
  // Nothing found yet: the first click is looked for up to 450 ms after it
  // is due (a Bluetooth sink's 150 to 250 ms and the server's own buffer).
  const TScene s = MakeScene({0.380, 0.380}, 0.0, TClaps::None, 13);
  const auto tracks = Follow(s, s.output);
  for (size_t c = 0; c < tracks.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, 380.0, 2.5);
  }
}

// A faint copy (30 dB under) of click k's sound as heard, `ms` after the
// click is due: what a loudspeaker plays between the clicks (the
// synthesizer's reverberation, a note's tail) matching a click's segment,
// here as well as any sound can.
void AddFaintCopy(TScene& s, size_t k, double ms) {
  const size_t from = size_t(std::lround(s.clickAt[k] * kMic)) - 4;
  const size_t to = size_t(std::lround((s.due[k] + ms / 1000.0) * kMic)) - 4;
  for (size_t i = 0; i < size_t(kMic / 40); ++i) s.mic[to + i] += 0.03 * s.mic[from + i];
}

// The count-in's first click heard `ms` after it was due, not where the
// output's delay puts it: its sound as heard swapped there (what a sink
// whose buffer ran dry, or a click rendered late, makes of it).
void MoveFirstClick(TScene& s, double ms) {
  const size_t heard = size_t(std::lround(s.clickAt[0] * kMic)) - 20;
  const size_t moved = size_t(std::lround((s.due[0] + ms / 1000.0) * kMic)) - 20;
  for (size_t i = 0; i < size_t(kMic / 25); ++i) std::swap(s.mic[heard + i], s.mic[moved + i]);
  s.clickAt[0] = s.due[0] + ms / 1000.0;
}

TEST(ClickFollower, ASoundFarUnderTheClicksIsNoClick) {
  // Through a sink adding 180 ms, the first bar's clicks found clean: in
  // the second bar a faint copy of each click 20 ms before it, within the
  // search around the last delay, matches first. It is 30 dB under what the
  // clicks bring: not taken, and each click is found where it reached the
  // microphone.
  TScene s = MakeScene({0.180, 0.180}, 0.0, TClaps::None, 3);
  for (size_t k = 4; k < s.due.size(); ++k) AddFaintCopy(s, k, 160.0);
  const auto tracks = Follow(s, s.output);
  ASSERT_TRUE(tracks[0].Clean());
  for (size_t c = 0; c < tracks.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, 180.0, 2.5);
  }
}

TEST(ClickFollower, LooksForTheClicksWhereTheClicksPlayedAloneWereHeard) {
  // Nothing found yet, the first click is looked for from 2 to 450 ms after
  // it is due, and a faint copy of it 60 ms after it is due matches first
  // (no click found clean yet says how loud the clicks come). The clicks
  // played alone are heard 180 ms after they are due (as the clap detector
  // tells): the clicks after the first are looked for there, and found.
  TScene s = MakeScene({0.180, 0.180}, 0.0, TClaps::None, 3);
  AddFaintCopy(s, 0, 60.0);
  const std::vector<double> heardAlone(4, 180.0);
  const auto tracks = Follow(s, s.output, false, &heardAlone);
  ASSERT_TRUE(tracks[0].Found());
  EXPECT_NEAR(tracks[0].delayMs, 60.0, 2.5);
  for (size_t c = 1; c < tracks.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, 180.0, 2.5);
  }
}

TEST(ClickFollower, FindsEachClickTheSynthesizerSoundsLate) {
  // The synthesizer sounds each click 12 ms after it is due (a block of 512
  // frames late): its sound is looked for in what the output played from
  // 10 ms before it is due to 50 ms after.
  const TScene s = MakeScene({0.040, 0.040}, 0.0, TClaps::None, 21, false, nullptr, 0.012);
  const auto tracks = Follow(s, s.output);
  for (size_t c = 0; c < tracks.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, 52.0, 2.5);
  }
}

TEST(ClickFollower, FindsEachClickWhereTheProgramsNotesRingOn) {
  // A rhythm played to the student: a note on every beat and half beat,
  // each ringing on into the next click, heard after the clicks' delay. A
  // click is found where its crack rises out of the notes, never a tone's
  // period away (the tone alone matched so before); one the notes ring over
  // too loudly may go unfound (at full level 4 of 12: the delay found
  // before stays). The notes softer, the one from the half beat before
  // rings on at a few tenths of the click, too smoothly for its changes
  // from sample to sample to be anything beside the click's crack, which
  // rises a hundred times over them; its swing alone reaches a tenth of the
  // click's loudest. The click is found where it rises, not where the
  // window already sounds (a segment of the ringing note alone was matched
  // 20 ms and more early, a period of it away).
  struct TCase {
    double notes;
    int found;
  };
  for (const TCase c : {TCase{1.0, 8}, TCase{0.5, 10}, TCase{0.3, 10}}) {
    SCOPED_TRACE(c.notes);
    const TScene s = MakeScene({0.030, 0.050, 0.035}, 0.0, TClaps::None, 5, c.notes);
    const auto tracks = Follow(s, s.output);
    int found = 0;
    for (size_t k = 0; k < tracks.size(); ++k) {
      SCOPED_TRACE(k);
      if (!tracks[k].Found()) continue;
      ++found;
      EXPECT_NEAR(tracks[k].delayMs, (s.clickAt[k] - s.due[k]) * 1000.0, 2.5);
    }
    EXPECT_GE(found, c.found);
  }
}

// Without the reference: the follower fed the microphone only, told the
// onsets the detector remembered as clicks (ms, as heard, and the velocity
// each was told at) once their first 20 ms are in; what each telling
// learnt; then each click from `from` on followed, at the velocity given
// (oneSound: the program knows it one sound with the others).
struct TLearnt {
  std::vector<bool> learnt;
  std::vector<TClickFollower::TTrack> tracks;
};
TLearnt FollowLearnt(const TScene& s, const std::vector<std::pair<double, int>>& told, size_t from,
                     const std::vector<int>& velocities, bool oneSound) {
  TClickFollower f;
  f.Reset();
  TLearnt out;
  out.tracks.resize(s.due.size());
  size_t next = 0;
  std::vector<int16_t> block(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    const double end = double(i + 128) / kMic;
    for (size_t k = 0; k < 128; ++k) block[k] = Pcm(s.mic[i + k]);
    f.Heard(block.data(), int64_t(std::llround(end * 1000.0)));
    for (; next < told.size() && told[next].first + 20.0 < end * 1000.0; ++next) {
      const double due = s.due[size_t(std::lower_bound(s.clickAt.begin(), s.clickAt.end(), told[next].first / 1000.0 + 0.1) -
                                      s.clickAt.begin()) - 1] * 1000.0;
      out.learnt.push_back(f.LearnHeard(told[next].first, told[next].first - due, told[next].second, oneSound));
    }
    for (size_t c = from; c < s.due.size(); ++c)
      if (s.due[c] * 1000.0 < end * 1000.0 + 20.0)
        f.Follow(out.tracks[c], int64_t(std::llround(s.due[c] * 1000.0)), velocities[c % velocities.size()], oneSound);
  }
  return out;
}

TEST(ClickFollower, WithoutTheReferenceFollowsTheClickLearntFromTwoHeardAlike) {
  // MIDI out: the clicks reach the microphone 40, 55 and 35 ms after they
  // are due, bar by bar. The detector remembers a clap between two clicks,
  // then two clicks, as the click: the clap matches neither, the two clicks
  // each other (a clap's noise never matches a click's crack over its first
  // 8.7 ms; the two lie at one phase of the microphone's samples, half a
  // sample apart they match 0.72 at best), and from the second of them on the follower looks for every
  // click by its sound as heard and finds it where it began, through both
  // jumps of the delay.
  TScene s = MakeScene({0.040, 0.055, 0.035}, 0.0, TClaps::None, 3);
  AddClap(s, s.clickAt[0] + 0.25, 1.0, 21);
  const TLearnt l = FollowLearnt(s, {{s.clapAt[0] * 1000.0, 90}, {s.clickAt[1] * 1000.0, 90}, {s.clickAt[3] * 1000.0, 90}},
                                 4, {90}, false);
  EXPECT_EQ(l.learnt, (std::vector<bool>{false, false, true}));
  for (size_t c = 4; c < s.due.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(l.tracks[c].Found());
    EXPECT_NEAR(l.tracks[c].delayMs, (s.clickAt[c] - s.due[c]) * 1000.0, 1.0);
  }
}

TEST(ClickFollower, WithoutTheReferenceAVelocityIsLookedForByAnothersSoundOnlyWhereKnownOneSound) {
  // The segment learnt at velocity 90: the downbeat, told at 110, is looked
  // for by it only where the program knows the two velocities are one sound
  // scaled (another synthesizer's downbeat may be another sample, whose
  // crack the 90's matches at some lag a few ms off).
  const TScene s = MakeScene({0.040, 0.040, 0.040}, 0.0, TClaps::None, 3);
  for (const bool oneSound : {false, true}) {
    SCOPED_TRACE(oneSound);
    const TLearnt l =
        FollowLearnt(s, {{s.clickAt[1] * 1000.0, 90}, {s.clickAt[3] * 1000.0, 90}}, 4, {110, 90, 90, 90}, oneSound);
    for (size_t c = 4; c < s.due.size(); ++c) EXPECT_EQ(l.tracks[c].Found(), c % 4 != 0 || oneSound) << c;
  }
}

TEST(ClickFollower, WithoutTheReferenceFollowsTheClickLearntFromTwoCracksHeardBarsApart) {
  // MIDI out: the clicks reach the microphone 40, 55 and 70 ms after they
  // are due, bar by bar (at whole samples of it: half a sample apart two
  // cracks match 0.72 at best). The cracks of the second click and of the
  // tenth, 4 s apart, are taken as each is heard, and a clap's between
  // them. The two clicks' match, the clap's matches neither; learnt from
  // the tenth's crack, every click after it is found where it began. Told
  // the two onsets once the tenth is heard (as the detector remembers a
  // pair), the follower's own learning learns nothing: the second click's
  // samples are gone (0.74 s are kept).
  std::vector<double> delays;
  for (const double d : {0.040, 0.055, 0.070}) delays.push_back(std::round(d * kMic) / kMic);
  TScene s = MakeScene(delays, 0.0, TClaps::None, 3);
  AddClap(s, s.clickAt[5] + 0.25, 1.0, 21);
  const std::vector<double> onsets = {s.clickAt[1] * 1000.0, s.clapAt[0] * 1000.0, s.clickAt[9] * 1000.0};
  std::vector<TClickFollower::TCrack> cracks(onsets.size());
  std::vector<bool> taken(onsets.size(), false), learntHeard;
  TClickFollower f, heard;
  f.Reset(), heard.Reset();
  std::vector<TClickFollower::TTrack> tracks(s.due.size());
  size_t next = 0;
  std::vector<int16_t> block(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    const double end = double(i + 128) / kMic;
    for (size_t k = 0; k < 128; ++k) block[k] = Pcm(s.mic[i + k]);
    f.Heard(block.data(), int64_t(std::llround(end * 1000.0)));
    heard.Heard(block.data(), int64_t(std::llround(end * 1000.0)));
    for (; next < onsets.size() && onsets[next] + 20.0 < end * 1000.0; ++next) {
      taken[next] = f.HeardCrack(onsets[next], cracks[next]);
      if (next != 2) continue;
      for (const size_t k : {size_t(0), size_t(2)}) learntHeard.push_back(heard.LearnHeard(onsets[k], 0.0, 90, false));
      if (TClickFollower::CracksAlike(cracks[0], cracks[2]))
        f.LearnCrack(cracks[2], (s.clickAt[9] - s.due[9]) * 1000.0, 90, false, true);
    }
    for (size_t c = 10; c < s.due.size(); ++c)
      if (s.due[c] * 1000.0 < end * 1000.0 + 20.0) f.Follow(tracks[c], int64_t(std::llround(s.due[c] * 1000.0)), 90);
  }
  EXPECT_EQ(taken, std::vector<bool>(onsets.size(), true));
  EXPECT_TRUE(TClickFollower::CracksAlike(cracks[0], cracks[2]));
  EXPECT_FALSE(TClickFollower::CracksAlike(cracks[0], cracks[1]));
  EXPECT_FALSE(TClickFollower::CracksAlike(cracks[1], cracks[2]));
  EXPECT_EQ(learntHeard, (std::vector<bool>{false, false}));
  for (size_t c = 10; c < s.due.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_TRUE(tracks[c].Found());
    EXPECT_NEAR(tracks[c].delayMs, (s.clickAt[c] - s.due[c]) * 1000.0, 1.0);
  }
}

// A click whose crack holds nothing over 4 kHz (a synthesizer's sample
// rendered at a lower rate): the microphone's rate keeps all of it.
std::vector<float> MellowClick() {
  std::mt19937 r(5);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(kOut / 40));
  std::array<double, 4> crack{};
  for (size_t i = 0; i < c.size(); ++i) {
    const double t = double(i) / kOut;
    crack[0] += 0.3 * (g(r) - crack[0]);
    for (size_t k = 1; k < crack.size(); ++k) crack[k] += 0.3 * (crack[k - 1] - crack[k]);
    c[i] = float(3.0 * std::exp(-t / 0.0015) * crack.back() + 0.3 * std::exp(-t / 0.003) * std::sin(2 * kPiD * 1800 * t) +
                 0.2 * std::exp(-t / 0.005) * std::sin(2 * kPiD * 900 * t));
  }
  return c;
}

// A bright click, as the synthesizer's side stick sounds through a
// laptop's loudspeaker: a crack of noise dying away within 3 ms, as much of
// it over 3 kHz as under.
std::vector<float> BrightClick() {
  std::mt19937 r(8);
  std::normal_distribution<double> g(0, 1);
  std::vector<float> c(static_cast<size_t>(kOut / 40));
  for (size_t i = 0; i < c.size(); ++i) c[i] = float(std::exp(-double(i) / kOut / 0.001) * g(r));
  return c;
}

TEST(ClickFollower, FindsABrightClickWhereverBetweenTheMicrophonesSamplesItArrives) {
  // A bright click's first differences match the microphone's at their own
  // lag and far less a fraction of a sample off: matched at the
  // microphone's samples alone, a click heard half a sample off matched
  // 0.46 to 0.55 (the second family of scenes: 0.46 to 0.88 for clicks
  // heard alone), and a click moved 15 ms from the last was not taken
  // there. The delays moved by eighths of a sample, every click is found
  // where it was heard.
  const auto bright = BrightClick();
  for (int eighths = 0; eighths < 8; ++eighths) {
    SCOPED_TRACE(eighths);
    const double off = eighths / 8.0 / kMic;
    const TScene s = MakeScene({0.030, 0.045 + off, 0.030 + off, 0.048 + off}, 0.0, TClaps::None, 17, 0.0, &bright,
                               0.0, 0.010, 0.0, TPaths{});
    const auto tracks = Follow(s, s.output);
    for (size_t c = 0; c < tracks.size(); ++c) {
      SCOPED_TRACE(c);
      ASSERT_TRUE(tracks[c].Found());
      EXPECT_NEAR(tracks[c].delayMs, (s.clickAt[c] - s.due[c]) * 1000.0, 0.5);
    }
  }
}

TEST(ClickFollower, TellsAClickHeardAloneFromOneWithAClapOnIt) {
  // Through a laptop's loudspeaker (its colouring matched at 0.6 to 0.75,
  // under what says a click is clean), a clap on every other click, from 4
  // ms before it to 20 ms after, some 20 dB under the others: a short
  // filter from the output's sound to the microphone's explains a click
  // alone over its first 30 ms, not one with a clap on it (the soft claps
  // leave 12 to 22 % unexplained). A clap just before the click may hide it
  // (not found).
  struct TCase {
    double on, gain;  // the clap after the click (s), as loud as the scene's claps
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{-0.004, 1.0}, TCase{0.004, 0.1}, TCase{0.010, 0.1}, TCase{0.020, 1.0}}) {
    SCOPED_TRACE(c.on);
    TScene s = MakeScene({0.060, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, kLaptop);
    for (size_t k = 1; k < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + c.on, c.gain, unsigned(k + 3));
    const auto tracks = Follow(s, s.output, true);
    for (size_t c = 0; c < tracks.size(); ++c) {
      SCOPED_TRACE(c);
      if (c % 2 == 0) {
        ASSERT_TRUE(tracks[c].Found());
        EXPECT_LT(tracks[c].match, 0.75);
        EXPECT_EQ(tracks[c].alone, 1);
      } else if (tracks[c].Found()) {
        EXPECT_EQ(tracks[c].alone, 0);
      }
    }
  }
}

TEST(ClickFollower, TellsAClickHeardAloneThroughABoxAcrossALiveRoom) {
  // A Bluetooth box 200 ms late (wobbling by 4 ms) across a live room: the
  // filter leaves a fifth of a click alone unexplained, its reverberation,
  // growing over the click's first 30 ms as a clap's noise on it does not.
  // A clap on every other click, from 2 ms before it to 12 ms after, some
  // 20 dB under the click, is no click alone; nor is a loud one 21 ms after
  // the click, which grows as the reverberation does but rises out of it.
  struct TCase {
    double on, gain;  // the clap after the click (s), as loud as the scene's claps
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{-0.002, 0.3}, TCase{0.0, 0.1}, TCase{0.004, 0.1}, TCase{0.012, 0.3},
                         TCase{0.021, 1.0}}) {
    SCOPED_TRACE(c.on);
    TScene s = MakeScene({0.200, 0.200}, 0.004, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, BoxInALiveRoom());
    for (size_t k = 1; k < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + c.on, c.gain, unsigned(k + 3));
    const auto tracks = Follow(s, s.output, true);
    for (size_t c = 0; c < tracks.size(); ++c) {
      SCOPED_TRACE(c);
      if (c % 2 == 0) {
        ASSERT_TRUE(tracks[c].Found());
        EXPECT_EQ(tracks[c].alone, 1);
      } else if (tracks[c].Found()) {
        EXPECT_EQ(tracks[c].alone, 0);
      }
    }
  }
}

// A room's sound after a direct one: from `from` samples on, noise dying
// away (by 60 dB) in `decay` seconds, `level` times the direct sound's
// energy over its first 700 samples (all a click is judged on).
TPaths RoomAfter(size_t from, double decay, double level, unsigned seed) {
  std::mt19937 r(seed);
  std::normal_distribution<double> g(0, 1);
  TPaths p;
  double energy = 0;
  for (size_t lag = from; lag < 700; ++lag) {
    const double a = g(r) * std::exp(-6.91 * double(lag - from) / kMic / decay);
    p.push_back({lag, a});
    energy += a * a;
  }
  for (auto& path : p) path.second *= std::sqrt(level / energy);
  return p;
}

// A laptop's loudspeaker (see kLaptop) into a room whose sound comes from
// 3 ms on, a tenth of the direct sound's energy, dying away in 0.4 s.
TPaths LaptopInARoom() {
  TPaths p = kLaptop;
  for (const auto& path : RoomAfter(33, 0.4, 0.1, 8)) p.push_back(path);
  return p;
}

// A clap as AddClap's with its room's sound from 1.8 ms on (see RoomAfter).
void AddClapInARoom(TScene& s, double t, double gain, unsigned seed, double decay, double level) {
  std::normal_distribution<double> g(0, 1);
  std::mt19937 rc(seed);
  std::vector<double> clap(size_t(kMic / 50));
  for (size_t i = 0; i < clap.size(); ++i) clap[i] = gain * 9000 * std::exp(-double(i) / (0.006 * kMic)) * g(rc);
  const size_t at = size_t(t * kMic);
  TPaths paths = RoomAfter(20, decay, level, seed + 1);
  paths.push_back({0, 1.0});
  for (const auto& [lag, a] : paths)
    for (size_t i = 0; i < clap.size() && at + lag + i < s.mic.size(); ++i) s.mic[at + lag + i] += a * clap[i];
  s.clapAt.push_back(t);
  std::sort(s.clapAt.begin(), s.clapAt.end());
}

TEST(ClickFollower, TellsAClickAloneFromOneWithAClapOnItInARoom) {
  // A laptop's loudspeaker in a room, a soft clap 2 or 4 ms after every
  // other click, with its own room's sound: the filter leaves a tenth to a
  // sixth of the click's first 20 ms unexplained (a dry loudspeaker's click
  // alone leaves as much), but growing over its first 30 ms as the clap's
  // room answers: covered. A loud clap 40 ms before every other click: the
  // click comes on its dying room's sound, no louder than before the click,
  // and is heard alone. A Bluetooth box whose room's sound comes 15 ms
  // after its click, 16 times as loud: what the filter leaves rises only
  // there and grows 1.8 to 1.9 times over the 30 ms (under the 2 a box's
  // reverberation otherwise shows): alone. Through a Bluetooth box across
  // a live room (see BoxInALiveRoom) a soft clap 8 ms after every other
  // click brings its own room's sound too, and what is left grows 1.3 to
  // 1.5 times, as a click alone's may; but it rises where the clap came
  // in, not 14 ms and more after the click as the room's sound of a click
  // alone does: covered. A clap 1 ms before every other click through the
  // laptop, its onset on the click: already sounding just before the
  // click, and covered against what sounded before that.
  enum TSpeaker { kLaptopInARoom, kBoxLateRoom, kBox };
  struct TCase {
    double on, gain;  // the clap after every other click (s), as loud as the scene's claps (0: none)
    TSpeaker speaker;
    const char* what;
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{0.002, 0.07, kLaptopInARoom, "soft claps 2 ms after"},
                         TCase{0.004, 0.07, kLaptopInARoom, "soft claps 4 ms after"},
                         TCase{-0.040, 1.0, kLaptopInARoom, "claps 40 ms before"},
                         TCase{0.0, 0.0, kBoxLateRoom, "a box, its room loud and late"},
                         TCase{0.008, 0.1, kBox, "soft claps 8 ms after, through a box across a live room"},
                         TCase{-0.001, 0.15, kLaptopInARoom, "claps 1 ms before"}}) {
    SCOPED_TRACE(c.what);
    TScene s = c.speaker != kLaptopInARoom
                   ? MakeScene({0.200, 0.200}, 0.004, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0,
                               c.speaker == kBox ? BoxInALiveRoom() : BoxInALiveRoom(16.0, 160, 20))
                   : MakeScene({0.060, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, LaptopInARoom());
    for (size_t k = 1; c.gain > 0.0 && k < s.clickAt.size(); k += 2)
      AddClapInARoom(s, s.clickAt[k] + c.on, c.gain, unsigned(k + 3), 0.3, c.on > -0.005 ? 1.0 : 0.5);
    const auto tracks = Follow(s, s.output, true);
    int judged = 0;
    for (size_t k = 0; k < tracks.size(); ++k) {
      SCOPED_TRACE(k);
      // Found where it began (not at a reflection of the box's).
      if (!tracks[k].Found() || std::abs(tracks[k].delayMs - (s.clickAt[k] - s.due[k]) * 1000.0) > 1.0) continue;
      ++judged;
      const bool clapOn = c.gain > 0.0 && c.on > -0.005 && k % 2 == 1;
      EXPECT_EQ(tracks[k].covered, clapOn ? 1 : 0);
      EXPECT_EQ(tracks[k].alone, clapOn ? 0 : 1);
    }
    EXPECT_GE(judged, 4);
  }
}

TEST(ClickFollower, FindsNothingWhereNothingWasPlayedOrHeard) {
  // MIDI out to another synthesizer (the output silent); headphones (the
  // microphone hears only the claps).
  const TScene s = MakeScene({0.040, 0.040}, 0.0, TClaps::BetweenAndOn, 4);
  for (const auto& t : Follow(s, std::vector<float>(s.output.size(), 0.f))) EXPECT_FALSE(t.Found());
  TScene claps = MakeScene({0.040, 0.040}, 0.0, TClaps::None, 4);
  const TScene onlyClaps = MakeScene({0.040, 0.040}, 0.0, TClaps::BetweenAndOn, 4);
  for (size_t i = 0; i < claps.mic.size(); ++i) claps.mic[i] = onlyClaps.mic[i] - claps.mic[i];
  claps.clapAt = onlyClaps.clapAt;
  for (const auto& t : Follow(claps, claps.output)) EXPECT_FALSE(t.Found());
}

TEST(ClickFollower, AClickFarFromTheLastMustMatchWell) {
  // A clap on a click lowers the click's match at its own lag, and its noise
  // matches up to 0.54 somewhere else: no move unless it matches well.
  struct TCase {
    double match, msFromLast;
    bool taken;
  };
  for (const TCase& c : {TCase{0.50, 1.0, true}, TCase{0.50, -4.5, true}, TCase{0.51, 26.0, false},
                         TCase{0.545, 17.8, false}, TCase{0.57, 15.0, true}, TCase{0.90, -20.0, true},
                         TCase{0.40, 0.0, false}}) {
    SCOPED_TRACE(c.msFromLast);
    EXPECT_EQ(TClickFollower::Taken(c.match, c.msFromLast), c.taken);
  }
}

// The program's microphone hearing a scene, the reference handed over as
// the output renders it (or not); each clap with the moment it was
// reported (ms of samples fed).
struct TReported {
  std::vector<std::pair<int32_t, double>> claps;
};

struct TTimedEvents final : IMicEvents {
  const int64_t* fed = nullptr;
  std::vector<std::pair<int32_t, double>> claps;
  void WaveBuffer(int) override {}
  void Clap(int32_t t) override { claps.emplace_back(t, double(*fed) * 1000.0 / kMic); }
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

// referenceFrom: the output's reference holds silence before it (seconds).
// levelsKnown: the program knows its click is one sound at both velocities
// (the scenes play one sound for each). ahead: the output renders its
// blocks this long before the microphone hears up to them (seconds).
TReported Hear(const TScene& s, bool withReference, int aloneClicks, double referenceFrom = 0.0,
               bool levelsKnown = false, double ahead = 0.02) {
  TEchoReference ref;
  TTestMicStream stream;
  TTimedEvents ev;
  int64_t fed = 0;
  ev.fed = &fed;
  TMicInput mic(stream, ev, withReference ? &ref : nullptr);
  mic.Wave().SetClock([&fed] { return int64_t(std::llround(double(fed) * 1000.0 / kMic)); });
  EXPECT_TRUE(mic.StartMicInput(5, 2, 3, false));
  if (levelsKnown) {
    TClapDetector::TClickLevels levels{};
    levels[90] = levels[110] = 1.0f;
    mic.Claps().KnowClickLevels(levels);
  }
  size_t frame = 0, told = 0;
  std::vector<float> played = s.output;
  std::fill(played.begin(), played.begin() + std::min(played.size(), size_t(referenceFrom * kOut)), 0.f);
  std::vector<int16_t> in(128);
  for (size_t i = 0; i + 128 <= s.mic.size(); i += 128) {
    const double end = double(i + 128) / kMic;
    while (told < s.due.size() && s.due[told] <= end + 0.02) {
      mic.Claps().ClickDue(std::llround(s.due[told] * 1000.0), told % 4 == 0 ? 110 : 90, int(told) < aloneClicks);
      ++told;
    }
    RenderUpTo(ref, played, frame, end + ahead);
    for (size_t k = 0; k < 128; ++k) in[k] = Pcm(s.mic[i + k]);
    fed += 128;
    stream.Feed(in.data(), 128);
  }
  return {ev.claps};
}

// Claps reported within 10 ms of an onset, and those reported elsewhere.
std::pair<int, int> Score(const TScene& s, const TReported& r, double* latest = nullptr) {
  int found = 0, extra = 0;
  if (latest) *latest = 0;
  for (double t : s.clapAt) {
    const auto it = std::find_if(r.claps.begin(), r.claps.end(),
                                 [t](const auto& c) { return std::abs(double(c.first) - t * 1000.0) <= 10.0; });
    if (it == r.claps.end()) continue;
    ++found;
    if (latest) *latest = std::max(*latest, it->second - t * 1000.0);
  }
  for (const auto& c : r.claps)
    extra += std::none_of(s.clapAt.begin(), s.clapAt.end(),
                          [&](double t) { return std::abs(double(c.first) - t * 1000.0) <= 10.0; });
  return {found, extra};
}

TEST(ClapFollow, NoClickIsAClapAsTheDelayDriftsFromBarToBar) {
  // Nobody clapping: the clicks reach the microphone 30, 50, 35, 55 and 40
  // ms after they are due, a count-in bar first (without the reference, see
  // WithoutTheReferenceADriftingClickIsNeitherAClapNorAnotherMetronomesBlock).
  const TScene s = MakeScene({0.030, 0.050, 0.035, 0.055, 0.040}, 0.0, TClaps::None, 7);
  EXPECT_EQ(Score(s, Hear(s, true, 4)).second, 0);
  // By 6 to 8 ms: within the slack an onset counts as at a click, but a
  // click beginning 4 ms or more before where the clicks learnt begin is a
  // clap that rose before its click, so they move with every click found a
  // millisecond or more from them.
  const TScene small = MakeScene({0.050, 0.043, 0.036, 0.044, 0.037}, 0.0, TClaps::None, 7);
  EXPECT_EQ(Score(small, Hear(small, true, 4)).second, 0);
}

TEST(ClapFollow, AClickComeEarlyIsNoClapBeforeItWhileTheFollowerPlacesIt) {
  // Nobody clapping after a count-in bar; at the third bar line the
  // output's delay drops by 15 to 18 ms. The output renders its blocks as
  // their time comes (5 ms ahead): the follower's window on the click is in
  // only 50 ms after it is due, after the click came, and the click's sound
  // is still a candidate when the click is expected at the last delay. It
  // sounds as the click learnt: it waits for the follower, which places the
  // click there (split off as a clap before the click, it and the click
  // expected after it were reported).
  for (const auto& delays : std::vector<std::vector<double>>{
           {0.040, 0.040, 0.022, 0.037, 0.021}, {0.035, 0.035, 0.020, 0.036, 0.021}, {0.038, 0.038, 0.024, 0.040, 0.023}}) {
    SCOPED_TRACE(delays[0]);
    const TScene s = MakeScene(delays, 0.0, TClaps::None, 7);
    EXPECT_EQ(Score(s, Hear(s, true, 4, 0.0, false, 0.005)).second, 0);
  }
  // A clap 14 ms before a click is no click come early: it is reported.
  TScene s = MakeScene({0.040, 0.040, 0.040}, 0.0, TClaps::None, 7);
  AddClap(s, s.clickAt[9] - 0.014, 1.0, 40);
  EXPECT_EQ(Score(s, Hear(s, true, 4, 0.0, false, 0.005)), std::make_pair(1, 0));
}

TEST(ClapFollow, AClickComingLaterThanExpectedAfterAClapIsNoClap) {
  // After a count-in bar, a soft clap (a fifth as loud as the others) 20 or
  // 24 ms before each click, the output's delay moving by 5 to 7 ms at each
  // bar line. The clap is split off as a clap before the click, and the
  // click is expected at the last delay: where the delay grew, it comes a
  // few milliseconds later and rises again there. It is that click (it was
  // split off again, the click reported as a clap, or the place where it was
  // expected).
  for (const auto& delays : std::vector<std::vector<double>>{{0.040, 0.040, 0.045, 0.050, 0.046},
                                                             {0.030, 0.030, 0.036, 0.041, 0.034},
                                                             {0.050, 0.050, 0.043, 0.048, 0.055}})
    for (const double before : {0.020, 0.024}) {
      SCOPED_TRACE(testing::Message() << delays[0] << ", " << before << " s before");
      TScene s = MakeScene(delays, 0.0, TClaps::None, 7);
      for (size_t k = 4; k + 1 < s.clickAt.size(); ++k) AddClap(s, s.clickAt[k] - before, 0.2, unsigned(k + 20));
      const auto [found, extra] = Score(s, Hear(s, true, 4, 0.0, false, 0.005));
      EXPECT_EQ(found, int(s.clapAt.size()));
      EXPECT_EQ(extra, 0);
    }
}

TEST(ClapFollow, AClickComeEarlyJustAfterAClapIsNoClap) {
  // After a count-in bar, a soft clap (a fifth as loud as the others) 18 or
  // 22 ms before each click, the output's delay dropping by 9 to 12 ms at
  // the bar lines: the click comes before it is expected, in the clap's
  // sound, and rises again there. The clap is a clap; the click after it
  // is the click, its sound holding the clap's tail (judged against the
  // click as learnt, it was a clap too).
  for (const double before : {0.018, 0.022}) {
    SCOPED_TRACE(before);
    TScene s = MakeScene({0.060, 0.060, 0.051, 0.062, 0.050}, 0.0, TClaps::None, 7);
    for (size_t k = 4; k + 1 < s.clickAt.size(); ++k) AddClap(s, s.clickAt[k] - before, 0.2, unsigned(k + 20));
    const auto [found, extra] = Score(s, Hear(s, true, 4, 0.0, false, 0.005));
    EXPECT_EQ(found, int(s.clapAt.size()));
    EXPECT_EQ(extra, 0);
  }
}

// Without the reference (MIDI out), a scene whose claps are each found and
// nothing else reported: the detector learns the clicks from the first
// countIn it hears.
void ExpectEveryClapAloneWithoutTheReference(const TScene& s, int countIn) {
  const auto [found, extra] = Score(s, Hear(s, false, countIn));
  EXPECT_EQ(found, int(s.clapAt.size()));
  EXPECT_EQ(extra, 0);
}

// Every clap found, nothing else reported, and each clap reported within
// 150 ms of its onset.
void ExpectEveryClapAloneWithin150Ms(const TScene& s, const TReported& r) {
  double latest = 0;
  const auto [found, extra] = Score(s, r, &latest);
  EXPECT_EQ(found, int(s.clapAt.size()));
  EXPECT_EQ(extra, 0);
  EXPECT_LE(latest, 150.0);
}

TEST(ClapFollow, WithoutTheReferenceADriftingClickIsNeitherAClapNorAnotherMetronomesBlock) {
  // No reference (MIDI out to another synthesizer): nothing follows the
  // clicks but the delay learnt from them, and the output drifts by 5 to 20
  // ms a bar. Claps between the clicks. A click beyond the learnt delay's
  // slack but within a bar's drift of where the clicks were heard, sounding
  // as the click, is the click: no clap, and not learnt as another
  // metronome's block (a later clap judged against such a block was lost or
  // reported twice).
  struct TCase {
    std::vector<double> delays;
    unsigned seed;
  };
  for (const TCase& c : {TCase{{0.030, 0.050, 0.035, 0.055, 0.040}, 7}, TCase{{0.060, 0.045, 0.025, 0.040, 0.060}, 11},
                         TCase{{0.040, 0.058, 0.070, 0.052, 0.034}, 3}}) {
    SCOPED_TRACE(c.seed);
    TScene s = MakeScene(c.delays, 0.0, TClaps::None, c.seed);
    for (size_t k = 4; k + 1 < s.clickAt.size(); k += 3) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    ExpectEveryClapAloneWithoutTheReference(s, 4);
  }
}

TEST(ClapFollow, WithoutTheReferenceAClickPlayedAloneIsTheClickWhereverTheDelayJumped) {
  // No reference: the program plays two bars to the student (its clicks
  // played alone, where no clap is expected), the output's delay jumping by
  // 13 to 18 ms at the bar line, then the answer, clapped between the
  // clicks. The question's clicks moved beyond the learnt delay's slack are
  // the clicks, never claps.
  struct TCase {
    std::vector<double> delays;
    unsigned seed;
  };
  for (const TCase& c : {TCase{{0.040, 0.058, 0.058, 0.058}, 7}, TCase{{0.060, 0.045, 0.045, 0.045}, 11},
                         TCase{{0.030, 0.043, 0.043, 0.043}, 3}}) {
    SCOPED_TRACE(c.seed);
    TScene s = MakeScene(c.delays, 0.0, TClaps::None, c.seed);
    for (size_t k = 8; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    ExpectEveryClapAloneWithoutTheReference(s, 8);
  }
}

TEST(ClapFollow, WithoutTheReferenceAClapJustBeforeAClickIsTheClapFromTheSecondClickAfterAJumpOn) {
  // No reference: a count-in bar, then the answer, the output's delay
  // jumping by 14 to 17 ms at each bar line (and back). A soft clap (a
  // tenth or a fifth as loud as the others) 12 ms before the second click of
  // each bar lies within the slack of the delay the bar before held: once
  // the bar's first click is heard at the new delay, it is a clap, not the
  // click (judged against the click from it, it was found only where the
  // click's crack came in, and lost).
  struct TCase {
    std::vector<double> delays;
    double gain;
    unsigned seed;
  };
  for (const TCase& c : {TCase{{0.040, 0.040, 0.057, 0.072, 0.058}, 0.2, 7}, TCase{{0.060, 0.060, 0.044, 0.030, 0.046}, 0.2, 11},
                         TCase{{0.040, 0.040, 0.057, 0.072, 0.058}, 0.1, 7},
                         TCase{{0.060, 0.060, 0.044, 0.030, 0.046}, 0.1, 11}}) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", seed " << c.seed);
    TScene s = MakeScene(c.delays, 0.0, TClaps::None, c.seed);
    for (size_t k = 4; k + 1 < s.clickAt.size(); ++k)
      if (k % 4 == 1 && k >= 8)
        AddClap(s, s.clickAt[k] - 0.012, c.gain, unsigned(k + 20));
      else
        AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    ExpectEveryClapAloneWithoutTheReference(s, 4);
  }
}

TEST(ClapFollow, ClicksLearntBeforeAnyWasFoundArePlacedWhereTheFirstIsFound) {
  // The count-in's clicks learnt at 60 ms while nothing was found of them
  // (the reference silent: the output not yet handed over), the answer's
  // at 40 ms: each click learnt moves from where it began to where the
  // clicks are found.
  const TScene s = MakeScene({0.060, 0.040, 0.040, 0.040}, 0.0, TClaps::None, 12);
  EXPECT_EQ(Score(s, Hear(s, true, 4, 2.4)).second, 0);
}

TEST(ClapFollow, ClicksHeardFarFromTheFirstFoundStayWhereTheyWereHeard) {
  // Through a sink adding 180 ms whose buffer ran dry just before the
  // count-in: its first click reaches the microphone at 76 ms and is found
  // there; the three after it come at 180 ms, where the follower, looking
  // near 76 ms, does not find them. They are learnt where they were heard,
  // not moved 104 ms to the first: nobody clapping, no click of the bars
  // after is a clap.
  TScene s = MakeScene({0.180, 0.180, 0.180}, 0.0, TClaps::None, 14);
  MoveFirstClick(s, 76.0);
  const auto [found, extra] = Score(s, Hear(s, true, 4));
  EXPECT_EQ(extra, 0);
}

TEST(ClapFollow, AClickFoundFarFromWhereItWasHeardStaysWhereItWasHeard) {
  // Through a sink adding 180 ms: the count-in's first click rendered late
  // (nothing of it in the output's reference where it was due) and heard
  // 332 ms after it was due; the second found, while no delay is known, at
  // a faint copy of it 28 ms after it was due, and heard at 180 ms. Placed
  // from where it was found, it moved with the next click found (at 180)
  // by 152 ms, to the first click's delay, and the two gave the delay:
  // nobody clapping, no click of the bars after may be a clap.
  TScene s = MakeScene({0.180, 0.180, 0.180}, 0.0, TClaps::None, 14);
  MoveFirstClick(s, 332.0);
  AddFaintCopy(s, 1, 28.0);
  EXPECT_EQ(Score(s, Hear(s, true, 4, s.due[0] + 0.1)).second, 0);
}

TEST(ClapFollow, ACountInClickTornByTheOutputRunningDryIsNotLearnt) {
  // Through a sink adding 180 ms whose buffer ran dry within the count-in's
  // downbeat: its sound from 1 ms on came 6 ms later. Learnt so, the
  // downbeats after it, whole, added to it and were claps. Its click
  // matched 0.54, the count-in's other clicks 0.77: not learnt from, and
  // nobody clapping but between the clicks, no click is a clap.
  TScene s = MakeScene({0.180, 0.180, 0.180}, 0.0, TClaps::None, 5);
  const size_t tear = size_t(std::lround((s.clickAt[0] + 0.001) * kMic)), gap = size_t(kMic * 0.006);
  for (size_t i = size_t(kMic / 25); i-- > 0;) s.mic[tear + gap + i] = s.mic[tear + i];
  for (size_t i = 0; i < gap; ++i) s.mic[tear + i] = 0.0;
  for (size_t k = 4; k + 1 < s.clickAt.size(); k += 3) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
  const auto [found, extra] = Score(s, Hear(s, true, 4));
  EXPECT_EQ(found, int(s.clapAt.size()));
  EXPECT_EQ(extra, 0);
}

TEST(ClapFollow, AClapJustAfterAClickTheFollowerIsStillPlacingIsReportedOnce) {
  // The output renders its blocks 5 ms before they sound: a clap rising
  // over 2 ms, 5.5 to 6.5 ms after a click, is heard while the follower is
  // still placing the click, and click and clap are split into two onsets.
  // The first, held until the click is placed, holds the clap's rise in
  // its windows; the second is the clap: one report, not two.
  struct TCase {
    double after, delay, gain;
  };
  for (const TCase& c : {TCase{0.0055, 0.1852, 1.0}, TCase{0.0060, 0.1830, 1.0}, TCase{0.0065, 0.1852, 0.5}}) {
    SCOPED_TRACE(testing::Message() << c.after << " s after, " << c.delay << " s delay");
    TScene s = MakeScene({c.delay, c.delay, c.delay}, 0.0, TClaps::None, 7);
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0.0, 1.0);
    for (size_t k = 5; k + 1 < s.clickAt.size(); k += 2) {
      const size_t at = size_t((s.clickAt[k] + c.after) * kMic);
      for (size_t i = 0; i < size_t(kMic / 10) && at + i < s.mic.size(); ++i) {
        const double t = double(i) / kMic;
        s.mic[at + i] += c.gain * 15000.0 * std::min(1.0, t / 0.002) * std::exp(-t / 0.015) * g(rng);
      }
      s.clapAt.push_back(s.clickAt[k] + c.after);
    }
    const TReported r = Hear(s, true, 4, 0.0, false, 0.005);
    EXPECT_EQ(Score(s, r), std::make_pair(int(s.clapAt.size()), 0));
    EXPECT_EQ(r.claps.size(), s.clapAt.size());
  }
}

TEST(ClapFollow, AClickHeardLateAfterTheOutputRanDryIsNoClap) {
  // Through a sink adding 180 ms on a busy machine: the output ran dry
  // before one click of the answer (the first, second or last beat of a
  // bar), and the server played it 40 or 60 ms late, beyond where the
  // follower looks for it around the delay found. It sounds as the click
  // learnt: the click, no clap; the claps between the clicks are found.
  for (const double lateMs : {40.0, 60.0})
    for (const size_t k : {size_t(5), size_t(6), size_t(9)}) {
      SCOPED_TRACE(testing::Message() << lateMs << " ms late, click " << k);
      TScene s = MakeScene({0.180, 0.180, 0.180}, 0.0, TClaps::None, 5);
      const size_t heard = size_t(std::lround(s.clickAt[k] * kMic)) - 20;
      const size_t late = size_t(std::lround((s.clickAt[k] + lateMs / 1000.0) * kMic)) - 20;
      for (size_t i = size_t(kMic / 25); i-- > 0;) s.mic[late + i] = s.mic[heard + i];
      std::fill(s.mic.begin() + std::ptrdiff_t(heard), s.mic.begin() + std::ptrdiff_t(late), 0.0);
      s.clickAt[k] += lateMs / 1000.0;
      for (size_t j = 4; j + 1 < s.clickAt.size(); j += 3) AddClap(s, s.clickAt[j] + 0.25, 1.0, unsigned(j + 20));
      const auto [found, extra] = Score(s, Hear(s, true, 4));
      EXPECT_EQ(found, int(s.clapAt.size()));
      EXPECT_EQ(extra, 0);
    }
}

TEST(ClapFollow, WithNoCountInAClapNearTheFirstClickIsNoClick) {
  // The microphone opens as the answer starts; a clap 25 ms before the
  // first click or 12 or 20 ms after it, one between every other click. The
  // click found clean is learnt from the onset that begins where it was
  // found, not from the clap near it (learnt as the click, the clap would
  // make every click after it a clap).
  for (const double from : {-0.025, 0.012, 0.020}) {
    SCOPED_TRACE(from);
    TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9);
    AddClap(s, s.clickAt[0] + from, 1.0, 1);
    for (size_t k = 1; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 10));
    const auto [found, extra] = Score(s, Hear(s, true, 0));
    EXPECT_EQ(found, int(s.clapAt.size()));
    EXPECT_EQ(extra, 0);
  }
}

TEST(ClapFollow, WithNoCountInASoftClapJustBeforeTheFirstClickIsReported) {
  // The microphone opens as the answer starts; a soft clap 16 to 30 ms
  // before the first click, one between every other click. The click
  // arrives while the clap dies away and would take its candidate over; the
  // follower finds the click where the later onset began: the earlier one
  // was a clap.
  for (const double from : {-0.030, -0.022, -0.016})
    for (const double gain : {0.1, 0.2, 0.3}) {
      SCOPED_TRACE(testing::Message() << from << " s, gain " << gain);
      TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9);
      AddClap(s, s.clickAt[0] + from, gain, 1);
      for (size_t k = 1; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 10));
      const auto [found, extra] = Score(s, Hear(s, true, 0));
      EXPECT_EQ(found, int(s.clapAt.size()));
      EXPECT_EQ(extra, 0);
    }
}

TEST(ClapFollow, WithNoCountInAClickFoundWithASoftClapOnItIsNotLearnt) {
  // The microphone opens as the answer starts; a soft clap 7 ms after the
  // first click, soft claps 3 ms after each click from the third on. The
  // first click is found, but its match (0.55) says something is on it: it
  // is not learnt as the click (learnt so, the clap on it is lost).
  TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9);
  AddClap(s, s.clickAt[0] + 0.007, 0.3, 1);
  for (size_t k = 2; k + 1 < s.clickAt.size(); ++k) AddClap(s, s.clickAt[k] + 0.003, 0.25, unsigned(k + 10));
  const auto [found, extra] = Score(s, Hear(s, true, 0));
  EXPECT_EQ(found, int(s.clapAt.size()));
  EXPECT_EQ(extra, 0);
}

TEST(ClapFollow, ClapsOnAndBetweenDriftingClicksAreReported) {
  const TScene s = MakeScene({0.030, 0.050, 0.035, 0.055, 0.040}, 0.0, TClaps::BetweenAndOn, 8);
  const auto [found, extra] = Score(s, Hear(s, true, 4));
  EXPECT_EQ(found, int(s.clapAt.size()));
  EXPECT_EQ(extra, 0);
}

TEST(ClapFollow, WithNoCountInAClapOnAClickIsReportedAtOnce) {
  // The microphone opens as the answer starts: a clap on every click from
  // the second on (2 to 6 ms after it) and one between. The first click,
  // heard clean where it was found, is the click: no clap waits for the
  // click to be learnt from two heard alike (with a clap on every other,
  // none are until the metronome stops).
  const TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::OnEveryClickButTheFirst, 9);
  ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 0));
  double without = 0;
  Score(s, Hear(s, false, 0), &without);
  EXPECT_GT(without, 150.0) << "the scene no longer needs the first click followed";
}

TEST(ClapFollow, WithNoCountInAClickHeardAloneFirstHoldsNoClapAfterIt) {
  // The microphone opens as the answer starts, the clicks through a
  // laptop's loudspeaker (the first matched at 0.74: not clean). The first
  // click is heard alone; then a clap between every two clicks and one a
  // little before or after each click. The first, nothing heard on it, is
  // the click and no clap: the claps after it are reported at once (before,
  // each waited behind it until the metronome stopped, and it was reported
  // as a clap), one after a click told by what it adds to the first.
  // Through a Bluetooth box across a live room the first leaves its
  // reverberation unexplained, growing over its first 30 ms: alone too. A
  // loud clap 12 ms after each click hides the click's own onset: the onset
  // held back after a click found covered is that clap.
  struct TCase {
    double at;    // each clap at a click, after it (negative: before), s
    double gain;  // as loud as the scene's claps
    bool box;     // through a Bluetooth box across a live room (200 ms late, wobbling by 4 ms)
    const char* what;
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{-0.015, 1.0, false, "15 ms before each click"},
                         TCase{0.010, 0.35, false, "soft, 10 ms after each click"},
                         TCase{-0.015, 1.0, true, "15 ms before each click, through a box across a live room"},
                         TCase{0.012, 1.0, false, "loud, 12 ms after each click"}}) {
    SCOPED_TRACE(c.what);
    TScene s = c.box ? MakeScene({0.200, 0.200, 0.200}, 0.004, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0,
                                 BoxInALiveRoom())
                     : MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, kLaptop);
    for (size_t k = 1; k + 1 < s.clickAt.size(); ++k) {
      AddClap(s, s.clickAt[k] + c.at, c.gain, unsigned(k + 10));
      AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
    }
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 0, 0.0, true));
  }
}

TEST(ClapFollow, WithNoCountInAClapOnEachClickIsReportedAtOnce) {
  // The microphone opens as the answer starts, the clicks through a
  // laptop's loudspeaker, and the student claps on every beat, a little
  // after the click, and once between: no click is ever heard alone. What
  // the microphone heard over each click's first 30 ms holds a sound the
  // click played there does not explain, loudest in its first 20 ms: a
  // clap, reported at once, where it came in, and the claps after it with it
  // (before, each waited until the metronome stopped).
  struct TCase {
    double after;  // each clap after its click (s), 0, 1 or 2 thirds of it more
    double gain;   // as loud as the scene's claps
    const char* what;
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{0.003, 0.3, "soft, 3 to 5 ms after each click"},
                         TCase{0.001, 0.3, "soft, 1 to 2 ms after each click"}}) {
    SCOPED_TRACE(c.what);
    TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, kLaptop);
    for (size_t k = 0; k + 1 < s.clickAt.size(); ++k) {
      AddClap(s, s.clickAt[k] + c.after * (1.0 + double(k % 3) / 3.0), c.gain, unsigned(k + 10));
      AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
    }
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 0, 0.0, true));
  }
}

TEST(ClapFollow, WithNoCountInAClapRightOnOrJustBeforeAClickIsReportedAtOnce) {
  // The microphone opens as the answer starts, the clicks through a
  // laptop's loudspeaker; the first click is heard alone, then a clap at
  // each of the next three (four in a row not found, the follower searches
  // afresh) and one between every two clicks. A soft clap 2 to 3 ms before its click
  // leaves the click found under it, where no click alone begins (they lie
  // within a millisecond of where they are found); a loud one right on its
  // click hides it from the follower, where a click alone would have been
  // found. Either is a clap at once (before, each waited for the click to be
  // learnt, and every clap after it behind it: up to 5 s).
  struct TCase {
    double at;    // each clap at a click, after it (negative: before), s; 0, 1 or 2 quarters of it further
    double gain;  // as loud as the scene's claps
    const char* what;
  };
  const auto click = MellowClick();
  for (const TCase& c : {TCase{-0.002, 0.3, "soft, 2 to 3 ms before each click"},
                         TCase{0.0005, 1.0, "on each click, hiding it"}}) {
    SCOPED_TRACE(c.what);
    TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, kLaptop);
    for (size_t k = 1; k + 1 < s.clickAt.size(); ++k) {
      if (k <= 3) AddClap(s, s.clickAt[k] + c.at * (1.0 + 0.25 * double(k % 3)), c.gain, unsigned(k + 10));
      AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
    }
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 0, 0.0, true));
  }
}

TEST(ClapFollow, WithNoCountInAClapJustBeforeEachClickIsReportedAtOnce) {
  // The microphone opens as the answer starts, and the student claps a
  // little early on every beat and once between: no click is ever heard
  // alone, and none is learnt. Each clap began well before where its click
  // was found: a clap, reported at once (before, all were held back until
  // the metronome stopped). Closer before the clicks (6 to 12 ms) some
  // clicks are not found under the claps: a clap there is measured against
  // the delay found last, or, before any was, against the next one found
  // (a beat on).
  struct TCase {
    double early;  // the least before the click; each clap 0, 1 or 2 halves of it more
    const char* what;
  };
  for (const TCase& c : {TCase{0.010, "10 to 20 ms early"}, TCase{0.006, "6 to 12 ms early"}}) {
    SCOPED_TRACE(c.what);
    const TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::JustBeforeEveryClick, 9, false, nullptr, 0.0, c.early);
    const TReported r = Hear(s, true, 0);
    const auto [found, extra] = Score(s, r);
    EXPECT_EQ(found, int(s.clapAt.size()));
    EXPECT_EQ(extra, 0);
    for (double t : s.clapAt) {
      const auto it = std::find_if(r.claps.begin(), r.claps.end(),
                                   [t](const auto& rc) { return std::abs(double(rc.first) - t * 1000.0) <= 10.0; });
      if (it == r.claps.end()) continue;
      EXPECT_LE(it->second - t * 1000.0, t < s.clickAt[1] ? 500.0 + 150.0 : 150.0) << "the clap at " << t << " s";
    }
  }
}

TEST(ClapFollow, WithNoCountInAClapComeInLateInItsClicksRingIsReported) {
  // The microphone opens as the answer starts; a click whose resonances ring
  // on for 40 ms, the first ones heard clean (one clap between every two),
  // then a soft clap 18 to 30 ms after each of three clicks: it comes in
  // while the click's ring still holds the candidate, past the windows the
  // click's spectrum is learnt over. Against the course of the clicks heard
  // clean it adds: a clap, where it came in (the click judged alone, it was
  // lost).
  const auto click = WoodBlockClick();
  for (const double after : {0.018, 0.024, 0.030}) {
    SCOPED_TRACE(testing::Message() << after << " s after");
    TScene s = MakeScene({0.060, 0.060, 0.060}, 0.0, TClaps::None, 9, false, &click);
    for (size_t k = 1; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 10));
    for (size_t k : {size_t(6), size_t(8), size_t(10)}) AddClap(s, s.clickAt[k] + after, 0.3, unsigned(k + 30));
    EXPECT_EQ(Score(s, Hear(s, true, 0)), std::make_pair(int(s.clapAt.size()), 0));
  }
}

// The microphone opens as the answer starts, the clicks through a Bluetooth
// box across a live room (200 ms late, wobbling by 4 ms; never clean, so
// nothing is learnt from one click); a clap at each click but the first and
// the last, `at` after it reached the microphone (or was due), and one
// between every two.
TScene ClapsThroughABox(double at, bool fromDue) {
  const auto click = MellowClick();
  TScene s = MakeScene({0.200, 0.200, 0.200}, 0.004, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0, BoxInALiveRoom());
  for (size_t k = 1; k + 1 < s.clickAt.size(); ++k) {
    AddClap(s, (fromDue ? s.due[k] : s.clickAt[k]) + at, 0.3, unsigned(k + 10));
    AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
  }
  return s;
}

TEST(ClapFollow, WithNoCountInAClapLongBeforeItsClickReachesTheMicrophoneIsReportedAtOnce) {
  // Each clap at a click 15 ms after it was due, 185 ms before the click
  // reaches the microphone: before anywhere the follower looks for the
  // click, a clap whether it is found there or not, reported at once (it
  // had waited for the click to be placed: 190 to 200 ms).
  const TScene s = ClapsThroughABox(0.015, true);
  double latest = 0;
  EXPECT_EQ(Score(s, Hear(s, true, 0, 0.0, true), &latest).first, int(s.clapAt.size()));
  EXPECT_LE(latest, 150.0);
}

TEST(ClapFollow, WithNoCountInASoftClapHidingItsClickFromTheFollowerIsReportedAtOnce) {
  // Each clap at a click 4 ms after it: the click is not found under it,
  // and the clap's onset lies further from the last delay found than the
  // click's own would: a clap at once (it had held every clap behind it
  // until the metronome stopped).
  const TScene s = ClapsThroughABox(0.004, false);
  ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 0, 0.0, true));
}

TEST(ClapFollow, ALoudspeakersLateSoundAfterEachClickIsNoClap) {
  // Nobody clapping; a Bluetooth sink's delay (200 ms wobbling by 2) and a
  // loudspeaker across the room whose late sound comes 22 ms after each
  // click, louder than its direct sound; a count-in bar, whose clicks are
  // learnt over their course. With the output's reference or without it
  // (MIDI out), the late sounds are the clicks' (each was a clap).
  const TScene s = MakeScene({0.200, 0.200, 0.200, 0.200, 0.200}, 0.002, TClaps::None, 21, false, nullptr, 0.0, 0.010, 1.6);
  for (bool reference : {true, false}) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(Score(s, Hear(s, reference, 4)).second, 0);
  }
}

TEST(ClapFollow, WithNoCountInALoudspeakersLateSoundAfterEachClickIsNoClap) {
  // As above with no count-in, one clap between every two clicks: no click
  // is played alone, and each click's candidate ends before its course is
  // in. The clicks heard clean are learnt over their course once it is:
  // from the third bar on no late sound is a clap (each was), and every
  // clap is found.
  for (const unsigned seed : {5u, 21u}) {
    SCOPED_TRACE(seed);
    TScene s =
        MakeScene({0.200, 0.200, 0.200, 0.200, 0.200}, 0.002, TClaps::None, seed, false, nullptr, 0.0, 0.010, 1.6);
    for (size_t k = 1; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 10));
    const TReported r = Hear(s, true, 0);
    EXPECT_EQ(Score(s, r).first, int(s.clapAt.size()));
    for (const auto& c : r.claps) {
      const bool clap = std::any_of(s.clapAt.begin(), s.clapAt.end(),
                                    [&](double t) { return std::abs(double(c.first) - t * 1000.0) <= 10.0; });
      EXPECT_TRUE(clap || double(c.first) < s.clickAt[8] * 1000.0) << "a clap reported at " << c.first << " ms";
    }
  }
}

TEST(ClapFollow, ClapsAtALoudspeakersLateSoundAreReported) {
  // As above, with claps on the clicks, between them, and where the late
  // sound comes: each is found, and no late sound is a clap.
  const TScene s = MakeScene({0.200, 0.200, 0.200, 0.200, 0.200}, 0.002, TClaps::AtTheLateSound, 21, false, nullptr, 0.0, 0.010, 1.6);
  for (bool reference : {true, false}) {
    SCOPED_TRACE(reference);
    const auto [found, extra] = Score(s, Hear(s, reference, 4));
    EXPECT_EQ(found, int(s.clapAt.size()));
    EXPECT_EQ(extra, 0);
  }
}

TEST(ClapFollow, AClickComeEarlyThroughAWobblingBluetoothSinkIsNoClap) {
  // A Bluetooth sink's delay (200 ms) wobbling by up to 4 ms from click to
  // click, a count-in bar first. A click come 4 ms or more before where the
  // clicks heard begin (their median), sounding as the click from where it
  // began on, is the click come early, not a clap that rose before it: 1 to
  // 7 such clicks a scene were claps without the reference, and with the
  // click so come early learnt, 2 still were. Claps 6 to 12 ms before each
  // click after the count-in, and one between, are each still reported
  // once. With the output's reference and without it (MIDI out).
  struct TCase {
    bool clapping;
    unsigned seed;
  };
  for (const TCase& c : {TCase{false, 1}, TCase{false, 15}, TCase{false, 33}, TCase{true, 15}, TCase{true, 20}}) {
    TScene s = MakeScene({0.200, 0.200, 0.200, 0.200, 0.200}, 0.004, TClaps::None, c.seed);
    for (size_t k = 4; c.clapping && k + 1 < s.clickAt.size(); ++k) {
      AddClap(s, s.clickAt[k] - 0.006 * (1.0 + 0.5 * double(k % 3)), 1.0, unsigned(k + 10));
      AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
    }
    for (bool reference : {true, false}) {
      SCOPED_TRACE(testing::Message() << (c.clapping ? "claps just before each click" : "nobody clapping") << ", seed "
                                      << c.seed << (reference ? ", reference" : ", no reference"));
      const auto [found, extra] = Score(s, Hear(s, reference, 4));
      EXPECT_EQ(found, int(s.clapAt.size()));
      EXPECT_EQ(extra, 0);
    }
  }
}

TEST(ClapFollow, ASoftClapJustBeforeAClickWhoseDelayJumpedIsTheClap) {
  // The output's latency jumps by 15 or 20 ms at a bar, and a soft clap (a
  // tenth to a fifth as loud as the others) comes 14 ms before that
  // bar's first click, in a quiet room or a noisier one: within the slack
  // of the last bar's delay, and no louder than the click in its first
  // windows. Judged before the follower had placed the click, it was taken
  // for the click, and the click heard after it was a clap. Claps between
  // the clicks as well; each reported within 150 ms.
  struct TCase {
    double jump, gain, noise;
    unsigned seed;
  };
  for (const TCase& c :
       {TCase{0.015, 0.15, 300.0, 8}, TCase{0.020, 0.1, 0.0, 8}, TCase{0.015, 0.2, 300.0, 7}}) {
    SCOPED_TRACE(testing::Message() << c.jump << " s jump, seed " << c.seed);
    TScene s = MakeScene({0.040, 0.040, 0.040 + c.jump, 0.040 + c.jump}, 0.0, TClaps::None, c.seed);
    std::normal_distribution<double> g(0, 1);
    std::mt19937 rn(c.seed + 50);
    for (double& v : s.mic) v += c.noise * g(rn);
    AddClap(s, s.clickAt[8] - 0.014, c.gain, 77);
    for (size_t k = 4; k + 1 < s.clickAt.size(); k += 3) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 4));
  }
}

TEST(ClapFollow, AClapBeforeAClickComeEarlyAfterTheDelayJumpedIsTheClap) {
  // A laptop's loudspeaker in a room, a count-in bar, the output's delay
  // jumping from 60 to 40 ms at the third bar and back at the fifth. A clap
  // 20 ms before the third bar's first click (and the fifth's), a fifth or
  // a third as loud as the others, its room's sound after it: the click
  // comes in while it dies away, well before the delay learnt says, and
  // the two swelled like a new sound; the follower had not yet placed the
  // click, and the clap was lost. Claps between the clicks as well; each
  // reported within 150 ms.
  const auto click = MellowClick();
  for (const double gain : {0.2, 0.35}) {
    SCOPED_TRACE(gain);
    TScene s = MakeScene({0.060, 0.060, 0.040, 0.040, 0.060}, 0.0, TClaps::None, 9, false, &click, 0.0, 0.010, 0.0,
                         LaptopInARoom());
    for (size_t k : {8, 16}) AddClapInARoom(s, s.clickAt[k] - 0.020, gain, unsigned(k + 10), 0.4, 1.0);
    for (size_t k = 4; k + 1 < s.clickAt.size(); k += 3) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, 4));
  }
}

TEST(ClapFollow, ASoftClapJustBeforeAClickPlacedLateIsTheClap) {
  // A wood block's click rising over 2 ms through a Bluetooth sink (240 ms,
  // wobbling by up to 3): the follower places such a click only once 3 ms
  // of lags have passed its match. A soft clap 13 or 15 ms before every
  // other click from the second bar on (beyond the slack: no onset at the
  // click), and one between: the click arrives while the clap dies away,
  // and the two together swell like a new sound. Where the click was
  // placed only after the half block it arrived in had passed, it was not
  // split off, and the clap was lost with it as a new sound (7 or 8 of 9
  // found). With a count-in bar and without.
  struct TCase {
    double early;  // s
    int aloneClicks;
  };
  const auto ringing = RingingClick();
  for (const TCase& c : {TCase{0.013, 4}, TCase{0.015, 0}}) {
    SCOPED_TRACE(testing::Message() << c.early << " s early, " << c.aloneClicks << " clicks alone");
    TScene s = MakeScene({0.240, 0.240, 0.240, 0.240}, 0.003, TClaps::None, 15, false, &ringing);
    for (size_t k = 5; k + 1 < s.clickAt.size(); k += 2) AddClap(s, s.clickAt[k] - c.early, 0.5, 77 + unsigned(k));
    for (size_t k = 4; k + 1 < s.clickAt.size(); k += 3) AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    ExpectEveryClapAloneWithin150Ms(s, Hear(s, true, c.aloneClicks));
  }
}

}  // namespace

TEST(ClapFollow, WithoutTheReferenceAClapNearABarsFirstClickIsReportedWhereverTheDelayJumped) {
  // MIDI out: a count-in bar, then the answer, the output's delay jumping
  // by 14 to 20 ms at each bar line; a clap between every two clicks, and
  // at each bar's first click from the third bar on one 12 to 18 ms after it
  // or 15 to 20 ms before it. The clicks are followed by their sound as the
  // microphone heard them (learnt from the count-in): each click is found
  // where it came at once, and the clap near it is the clap (judged against
  // the delay the bar before held, a clap after the click was taken into the
  // click, reported at the click's crack or lost).
  struct TCase {
    std::vector<double> delays;
    double at;  // the clap at each bar's first click, after it (negative: before), s
    unsigned seed;
  };
  for (const TCase& c : {TCase{{0.040, 0.040, 0.057, 0.072, 0.058}, 0.012, 7},
                         TCase{{0.060, 0.060, 0.044, 0.030, 0.046}, 0.012, 11},
                         TCase{{0.040, 0.040, 0.057, 0.072, 0.058}, 0.015, 7},
                         TCase{{0.040, 0.040, 0.057, 0.072, 0.058}, 0.018, 7},
                         TCase{{0.060, 0.060, 0.044, 0.030, 0.046}, 0.018, 11},
                         TCase{{0.050, 0.050, 0.035, 0.050, 0.065}, -0.015, 3},
                         TCase{{0.060, 0.060, 0.044, 0.030, 0.046}, -0.020, 11}}) {
    SCOPED_TRACE(testing::Message() << "at " << c.at << ", seed " << c.seed);
    TScene s = MakeScene(c.delays, 0.0, TClaps::None, c.seed);
    for (size_t k = 4; k + 1 < s.clickAt.size(); ++k)
      if (k % 4 == 0 && k >= 8)
        AddClap(s, s.clickAt[k] + c.at, 1.0, unsigned(k + 20));
      else
        AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 20));
    const auto [found, extra] = Score(s, Hear(s, false, 4, 0.0, true));
    EXPECT_EQ(found, int(s.clapAt.size()));
    EXPECT_EQ(extra, 0);
  }
}

TEST(ClapFollow, WithoutTheReferenceAndNoCountInTheClicksAreLearntFromTwoCracksAlikeBarsApart) {
  // MIDI out, the microphone opening as the answer starts; the output's
  // delay 70, 50, 30 and 45 ms bar by bar (the clicks at whole samples of
  // the microphone every other beat). A clap 12 ms after every click but
  // the second, and one between every two: no two clicks with nothing on
  // them, and the second alone is, so the spectra never learn the click
  // (every clap waited until the metronome stopped, 7.5 s). The second and
  // the sixth, a bar and 20 ms apart, begin with one crack: the click, the
  // claps reported from the sixth on. The sixth adds its clap to the second:
  // the second alone is remembered (the sixth remembered too, the clap
  // after the third click was lost and the second reported as a clap).
  // The clap after the sixth is reported, but where its click began (14 ms
  // early: a clap on a click is placed from its spectrum's windows).
  std::vector<double> delays;
  for (const double d : {0.070, 0.050, 0.030, 0.045}) delays.push_back(std::round(d * kMic) / kMic);
  TScene s = MakeScene(delays, 0.0, TClaps::None, 5);
  for (size_t k = 0; k + 1 < s.clickAt.size(); ++k) {
    if (k != 1) AddClap(s, s.clickAt[k] + 0.012, 1.0, unsigned(k + 10));
    AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
  }
  const TReported r = Hear(s, false, 0, 0.0, true);
  std::vector<double> missed;
  for (const double t : s.clapAt)
    if (std::none_of(r.claps.begin(), r.claps.end(), [t](const auto& c) { return std::abs(c.first - t * 1000.0) <= 10.0; }))
      missed.push_back(t);
  EXPECT_EQ(missed, std::vector<double>{s.clickAt[5] + 0.012});
  double latest = 0;
  EXPECT_EQ(Score(s, r, &latest).second, 1);
  EXPECT_LT(latest, 2600.0);
}

TEST(ClapFollow, WithoutTheReferenceAndNoCountInTwoClicksLearntASecondApartTeachTheFollower) {
  // MIDI out, the microphone opening as the answer starts, the program
  // knowing its click one sound at both velocities; the output's delay 60
  // ms in the first bar, 44 in the second. A clap 12 ms after the first and
  // third clicks: the second and fourth, heard alike at one delay a second
  // apart, are the click. The follower, told them then, no longer holds the
  // second's samples: it learns from the crack kept with the fourth, and
  // finds the second bar's first click where the delay dropped (looking for
  // no click yet, the detector judged it against the first bar's delay,
  // 16 ms off, and reported it as a clap). A clap 12 ms after each bar's
  // first click from the second on, one between the other clicks.
  std::vector<double> delays;
  for (const double d : {0.060, 0.044, 0.030, 0.046}) delays.push_back(std::round(d * kMic) / kMic);
  TScene s = MakeScene(delays, 0.0, TClaps::None, 11);
  for (size_t k = 0; k + 1 < s.clickAt.size(); ++k)
    AddClap(s, s.clickAt[k] + (k == 0 || k == 2 || k % 4 == 0 ? 0.012 : 0.25), 1.0, unsigned(k + 20));
  EXPECT_EQ(Score(s, Hear(s, false, 0, 0.0, true)), std::make_pair(int(s.clapAt.size()), 0));
}

TEST(ClapFollow, WithoutTheReferenceAndNoCountInAClickHeldBackIsJudgedAtItsOwnBarsDelay) {
  // MIDI out, the microphone opening as the answer starts; the output's
  // delay 30 ms in the first bar, 48 in the second, 66 after. A clap 15 ms
  // before every click but the first of the second and third bars, and one
  // between every two: those two, a bar and 18 ms apart, are the click, and
  // teach the follower their crack. The second bar's first click, held back
  // until then, lies 18 ms from the delay learnt: judged there (the
  // follower followed no click when it was held back) it was reported as a
  // clap; judged at its own bar's delay it is the click.
  std::vector<double> delays;
  for (const double d : {0.030, 0.048, 0.066, 0.066}) delays.push_back(std::round(d * kMic) / kMic);
  TScene s = MakeScene(delays, 0.0, TClaps::None, 5);
  for (size_t k = 0; k + 1 < s.clickAt.size(); ++k) {
    if (k != 4 && k != 8) AddClap(s, s.clickAt[k] - 0.015, 1.0, unsigned(k + 10));
    AddClap(s, s.clickAt[k] + 0.25, 1.0, unsigned(k + 30));
  }
  EXPECT_EQ(Score(s, Hear(s, false, 0, 0.0, true)), std::make_pair(int(s.clapAt.size()), 0));
}
