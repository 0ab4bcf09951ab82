// SPDX-License-Identifier: GPL-3.0-or-later
// The clap detector's candidate: the detector's state (armed, a candidate
// followed, waiting for quiet) and the rules on a candidate's course.
#include "audio/AudioAnalysis_ClapCandidate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using TCandidate = TClapCandidate;
constexpr int kCandidateBins = TCandidate::kBins;
constexpr double kRoomPower = 1e4;  // each bin's power in the room

// A half block's band magnitudes: every bin at `times` the room's power.
struct TRoomHalf {
  std::array<double, kCandidateBins> bands{};
  explicit TRoomHalf(double times) {
    for (auto& b : bands) b = std::sqrt(times * kRoomPower);
  }
  double Sum() const { return kCandidateBins * bands[0] * bands[0]; }
};

// A steady room: learnt, and the recent and last half blocks full of it.
TClapBackground SteadyRoom() {
  TClapBackground b;
  b.Start();
  while (b.Learning()) b.Learn(TRoomHalf(1.0).bands.data(), false);
  for (int i = 0; i < TClapBackground::kRecentHalves; ++i) b.Remember(TRoomHalf(1.0).bands.data(), false);
  return b;
}

// A candidate started by a half block of `course[0]` times the room's
// power (strength `strength`), followed over the rest.
struct TFollowed {
  TCandidate c;
  double aboveRun = 0.0, overRun = 0.0, lastSum = kCandidateBins * kRoomPower;
  bool swells = false;  // the last half block swelled over its start
  TFollowed(double first, double strength = 10.0) {
    const TClapBackground room = SteadyRoom();
    const TRoomHalf h(first);
    c.Start(room, h.bands.data(), h.Sum(), strength, lastSum, false);
    lastSum = h.Sum();
  }
  void Next(double times, double strength = 1.0) {
    const TRoomHalf h(times);
    c.NextHalf(h.bands.data());
    swells = c.Swells(c.Excess(h.Sum()));
    c.Follow(h.Sum(), c.Excess(h.Sum()), strength, aboveRun, overRun);
    lastSum = h.Sum();
  }
};

TEST(TClapCandidate, TheDetectorWaitsForFiveQuietHalfBlocksAndSettlesAfterANewSound) {
  TCandidate c;
  EXPECT_EQ(c.State(), TCandidate::sArmed);
  c.Wait();
  EXPECT_EQ(c.State(), TCandidate::sWaiting);
  // Quiet under 1.5, the threshold 2: a half block between the two is no
  // quiet one and starts the count again; one over the threshold settles.
  struct TStep {
    double strength;
    int quiet, settling;
    bool armed;
  };
  const TStep steps[] = {{1.0, 1, 0, false}, {1.0, 2, 0, false}, {1.6, 0, 0, false}, {2.5, 0, 20, false},
                         {1.0, 1, 19, false}, {1.0, 2, 18, false}, {1.0, 3, 17, false}, {1.0, 4, 16, false},
                         {1.0, 5, 15, true}};
  int n = 0;
  for (const TStep& s : steps) {
    EXPECT_EQ(c.Waited(s.strength, 1.5, 2.0), s.armed) << "step " << n;
    EXPECT_EQ(c.QuietCount(), s.quiet) << "step " << n;
    EXPECT_EQ(c.Settling(), s.settling) << "step " << n;
    ++n;
  }
  EXPECT_EQ(c.State(), TCandidate::sArmed);
  // Armed, each half block settles one more; a sound ending settles again
  // for at least kSettleHalves; a new sound waits and settles anew.
  c.ArmedHalf();
  EXPECT_EQ(c.Settling(), 14);
  c.SettleAtLeast();
  EXPECT_EQ(c.Settling(), TCandidate::kSettleHalves);
  c.Settle();
  EXPECT_EQ(c.State(), TCandidate::sWaiting);
  // Another start of sampling drops a candidate, not a wait.
  c.Restart();
  EXPECT_EQ(c.State(), TCandidate::sWaiting);
  EXPECT_EQ(c.Settling(), 0);
  c.Start(SteadyRoom(), TRoomHalf(100.0).bands.data(), TRoomHalf(100.0).Sum(), 10.0, kCandidateBins * kRoomPower, false);
  EXPECT_EQ(c.State(), TCandidate::sCandidate);
  c.Restart();
  EXPECT_EQ(c.State(), TCandidate::sArmed);
}

TEST(TClapCandidate, AClapDiesAwayWhereAHeldSoundAndASwellingOneDoNot) {
  // Each course: the band's power in each half block, in times the room's.
  struct TCase {
    const char* what;
    std::vector<double> course;
    int diedAt;     // the age it died away at (0: never)
    int swellsAt;   // the first age it swells at (0: never)
  };
  const TCase cases[] = {
      {"a clap: loudest at once, gone in 23 ms", {100, 30, 5, 1, 1, 1, 1, 1, 1}, 4, 0},
      {"a soft clap a little over the room", {3, 2, 1.2, 1, 1, 1, 1, 1, 1}, 4, 0},
      {"a sound falling, but more slowly than a clap's", {100, 50, 30, 20, 15, 12, 10, 10, 10}, 0, 0},
      {"a held tone", {100, 100, 100, 100, 100, 100, 100, 100, 100}, 0, 0},
      {"a tone swelling", {20, 30, 40, 80, 160, 200, 200, 200, 200}, 0, 3},
      {"a sound rising again", {100, 10, 5, 100, 100, 100, 100, 100, 100}, 0, 0},
  };
  for (const TCase& c : cases) {
    TFollowed f(c.course[0]);
    int diedAt = 0, swellsAt = 0;
    for (size_t i = 1; i < c.course.size(); ++i) {
      f.Next(c.course[i]);
      if (!swellsAt && f.swells) swellsAt = f.c.Age();
      if (!diedAt && f.c.DiedAway(f.aboveRun, f.overRun)) diedAt = f.c.Age();
    }
    EXPECT_EQ(diedAt, c.diedAt) << c.what;
    EXPECT_EQ(swellsAt, c.swellsAt) << c.what;
    EXPECT_TRUE(f.c.StandsOut()) << c.what;
  }
}

TEST(TClapCandidate, AClapInALiveRoomRingsOnFallingAndIsWatchedUntilItFallsOnOrSwingsBackUp) {
  struct TCase {
    const char* what;
    std::vector<double> course;  // from the start to kConfirmHalves
    bool rings;
    double then;  // the band at kConfirmHalves + 1
    bool fellOn, swungUp;
  };
  // Its run after 8 half blocks under 0.75 of its loudest, over the room.
  const std::vector<double> room = {100, 80, 64, 51, 41, 33, 26, 21, 17};
  const TCase cases[] = {
      {"its reverberation falls on", room, true, 5, true, false},
      {"a voice swinging back up", room, true, 60, false, true},
      {"still falling slowly", room, true, 15, false, false},
      {"a held chord", {100, 100, 95, 95, 90, 90, 90, 90, 90}, false, 90, false, false},
      {"a sound loudest late (a struck chord's partials beating)", {30, 40, 60, 100, 80, 50, 30, 25, 20}, false, 15,
       false, false},
  };
  for (const TCase& c : cases) {
    TFollowed f(c.course[0]);
    for (size_t i = 1; i < c.course.size(); ++i) f.Next(c.course[i]);
    ASSERT_EQ(f.c.Age(), TCandidate::kConfirmHalves);
    EXPECT_FALSE(f.c.DiedAway(f.aboveRun, f.overRun)) << c.what;
    EXPECT_EQ(f.c.RingsAsInALiveRoom(f.aboveRun, f.overRun, false, 2.0), c.rings) << c.what;
    EXPECT_EQ(f.c.InALiveRoom(), c.rings) << c.what;
    if (!c.rings) continue;
    f.Next(c.then);
    EXPECT_EQ(f.c.FellOnInTheRoom(f.aboveRun), c.fellOn) << c.what;
    EXPECT_EQ(f.c.SwingsBackUp(f.aboveRun), c.swungUp) << c.what;
  }
}

TEST(TClapCandidate, AMuchStrongerSoundTakesTheCandidateOverOnlyAfterItsStartUnlessTheStartWasTheClap) {
  struct TCase {
    const char* what;
    double startStrength;
    int at;  // the half block the much stronger sound comes in
    double start, before, strong;  // the band at the start, just before it and then, in times the room
    bool takesOver;
  };
  const TCase cases[] = {
      {"a piano's hammer, then a clap", 3.0, 2, 4, 4, 400, true},
      {"in the half block after the start: one onset", 3.0, 1, 4, 4, 400, false},
      {"a clap's start, then its own sound swelling on", 9.0, 2, 1.2, 1.25, 2.4, false},
      {"a plosive's burst, then a clap rising anew", 9.0, 2, 1.2, 1.25, 400, true},
  };
  for (const TCase& c : cases) {
    TFollowed f(c.start, c.startStrength);
    for (int i = 1; i < c.at; ++i) f.Next(c.before);
    const TRoomHalf strong(c.strong);
    f.c.NextHalf(strong.bands.data());
    ASSERT_TRUE(f.c.MuchStronger(f.c.Excess(strong.Sum()))) << c.what;
    EXPECT_EQ(f.c.TakenOver(strong.Sum(), f.lastSum), c.takesOver) << c.what;
  }
  // Taken over, its course is followed anew: a clap then dying away is one.
  TFollowed f(4.0, 3.0);
  f.Next(4.0);
  const TRoomHalf strong(400.0);
  f.c.NextHalf(strong.bands.data());
  f.c.TakeOver(strong.bands.data(), strong.Sum(), f.c.Excess(strong.Sum()), 10.0, f.lastSum);
  EXPECT_EQ(f.c.Age(), 0);
  for (double b : {100.0, 10.0, 1.0, 1.0}) f.Next(b);
  EXPECT_TRUE(f.c.DiedAway(f.aboveRun, f.overRun));
  // Bin by bin too: under a tone, a waver at three times the room in every
  // bin taken over by a clap at nine; the clap's next half block at eight
  // is its own sound dying away, not a sound rising anew over the waver.
  TCandidate t;
  const TRoomHalf waver(3.0), clap(9.0), after(8.0);
  t.Start(SteadyRoom(), waver.bands.data(), waver.Sum(), 3.0, kCandidateBins * kRoomPower, true);
  ASSERT_TRUE(t.WatchInTheBins(true));
  t.NextHalf(waver.bands.data());
  t.NextHalf(clap.bands.data());
  t.TakeOver(clap.bands.data(), clap.Sum(), t.Excess(clap.Sum()), 9.0, waver.Sum());
  t.NextHalf(after.bands.data());
  EXPECT_FALSE(t.RisesAnewInTheBins(1, false));
}

}  // namespace
