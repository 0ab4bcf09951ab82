// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own clicks as the clap detector knows them: whether they
// reach the microphone, the click learnt from the onsets held back at
// clicks, and the claps among those onsets let go in order.
#include "audio/AudioAnalysis_ClapClicks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using TClicks = TClapClicks;

// What the click model lets go, in order: -1 for each ClapsBefore, the
// clap's time for each Clap.
struct TRecord final : TClicks::IReport {
  std::vector<int64_t> calls;
  void ClapsBefore() override { calls.push_back(-1); }
  void Clap(int64_t timeMs, double) override { calls.push_back(timeMs); }
  std::vector<int64_t> Claps() const {
    std::vector<int64_t> out;
    for (int64_t c : calls)
      if (c >= 0) out.push_back(c);
    return out;
  }
};

// A click's spectrum at the microphone: a shape over the bins, dying away
// over the windows, far over the room's noise.
TClicks::TAligned ClickLearnt() {
  TClicks::TAligned s{};
  for (int w = 0; w < TClicks::kAlignedWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) s[size_t(w)][size_t(k)] = 1e6 * (1 + k % 5) * std::exp(-0.3 * w);
  return s;
}

// A clap on the click: its noise raises every bin, unevenly (2 and 10 times).
TClicks::TAligned ClapOnClick() {
  TClicks::TAligned s = ClickLearnt();
  for (int w = 0; w < TClicks::kAlignedWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) s[size_t(w)][size_t(k)] *= (k + w) % 2 ? 10.0 : 2.0;
  return s;
}

struct TClicksTest : ::testing::Test {
  TClicks clicks;
  TClicks::TBins room{};
  TRecord report;
  std::array<int16_t, 128> block{};
  TClicksTest() {
    room.fill(100.0);
    clicks.Open();
  }
  void Now(int64_t ms) { clicks.TakeBlock(block.data(), ms, room, report); }
  // An onset `delay` ms after the click due at `due`, as the detector hands
  // it over (the click marked heard); false: no click there.
  bool Onset(int64_t due, int delay, const TClicks::TAligned& spectrum) {
    TClicks::TDueClick* c = clicks.ClickAt(due + delay);
    if (!c) return false;
    c->heard = true;
    TClicks::TOnset o;
    o.delay = delay;
    o.exact = delay;
    o.windows = TClicks::kAlignedWindows;
    o.spectrum = spectrum;
    return clicks.HoldBack(*c, o, due + delay, 5.0, true, false, room, report);
  }
};

TEST_F(TClicksTest, TwoClicksInARowNothingFollowedDontReachTheMicrophoneButOnePlayedAloneIsStillLookedAt) {
  clicks.Due(1000, 100, false);
  clicks.Due(1500, 100, false);
  Now(1000);
  EXPECT_NE(clicks.ClickAt(1040), nullptr) << "not known yet: any onset within a click's reach";
  Now(1600);  // the first click's reach and judging time (470 ms) over
  EXPECT_EQ(clicks.Reach(), TClicks::rUnknown) << "one click that nothing followed tells nothing yet";
  Now(2000);
  EXPECT_EQ(clicks.Reach(), TClicks::rNotHeard);
  EXPECT_EQ(clicks.ClickAt(1540), nullptr) << "headphones: an onset at a click is a clap";
  clicks.NoteDue(2200);
  EXPECT_FALSE(clicks.OwnNoteAt(2240)) << "the notes don't reach the microphone either";
  clicks.Due(2500, 100, true);
  Now(2500);
  EXPECT_NE(clicks.ClickAt(2540), nullptr) << "a click played alone is judged as the click";
  // A new opening knows nothing of the clicks.
  clicks.Open();
  EXPECT_EQ(clicks.Reach(), TClicks::rUnknown);
}

TEST_F(TClicksTest, TwoOnsetsHeldBackAtOneDelayAndOneSoundAreTheClickAndTheOthersAreJudgedAgainstItInOrder) {
  for (int64_t due : {1000, 1500, 2000}) clicks.Due(due, 100, false);
  Now(1000);
  ASSERT_TRUE(Onset(1000, 40, ClickLearnt()));
  Now(1500);
  ASSERT_TRUE(Onset(1500, 41, ClapOnClick()));
  // A clap away from the clicks waits behind the onsets held back.
  EXPECT_TRUE(clicks.HoldBehind(1800, 5.0, report));
  Now(2000);
  EXPECT_TRUE(report.calls.empty()) << "nothing let go while the click is not known";
  EXPECT_EQ(clicks.Reach(), TClicks::rUnknown);
  EXPECT_EQ(clicks.Delay(), -1);
  // The third onset sounds as the first at its delay: the two were the click.
  ASSERT_TRUE(Onset(2000, 39, ClickLearnt()));
  EXPECT_EQ(clicks.Reach(), TClicks::rHeard);
  EXPECT_EQ(clicks.Delay(), 40);
  EXPECT_EQ(report.calls, (std::vector<int64_t>{-1, 1541, 1800})) << "the clap on the click, then the one after it";
  EXPECT_FALSE(clicks.HoldingBack());
  EXPECT_FALSE(clicks.HoldBehind(2300, 5.0, report)) << "nothing held back: a clap is reported at once";
  // Learnt: the click reaches the microphone 40 ms after it is due, and
  // the program's sounds are known there.
  clicks.Due(2500, 100, false);
  clicks.NoteDue(2750);
  Now(2500);
  EXPECT_NE(clicks.ClickAt(2552), nullptr) << "within the slack (12 ms) of the delay";
  EXPECT_EQ(clicks.ClickAt(2553), nullptr);
  EXPECT_EQ(clicks.ClickAt(2527), nullptr);
  EXPECT_TRUE(clicks.Sounding(2530, 2541));
  EXPECT_FALSE(clicks.Sounding(2581, 2600)) << "rings on 40 ms from its onset at most";
  EXPECT_TRUE(clicks.OwnNoteAt(2790));
  EXPECT_FALSE(clicks.OwnNoteAt(2740));
  // The clap on the click adds to the click as learnt; the click itself does not.
  EXPECT_EQ(clicks.AddsToClick(ClickLearnt(), TClicks::kAlignedWindows, {}, 100, room), -1);
  EXPECT_EQ(clicks.AddsToClick(ClapOnClick(), TClicks::kAlignedWindows, {}, 100, room), 0);
}

TEST_F(TClicksTest, TheDelayTwoClicksAgreeOnIsLearntWhateverWasHeardBeforeThem) {
  // The clicks' delay: the one most clicks heard agree on within half the
  // slack (6 ms), once three do or two within 3 ms. Two 4 to 6 ms apart,
  // heard first, hid two within 3 ms heard after them (nothing learnt),
  // while one of the first two a millisecond later did not.
  struct TCase {
    std::vector<int> delays;
    int learnt;
  };
  for (const TCase& c : {TCase{{40, 46, 60, 62}, 61}, TCase{{40, 47, 60, 62}, 61}, TCase{{40, 46}, -1},
                         TCase{{40, 43}, 42}, TCase{{40, 45, 46, 60, 62}, 44}}) {
    SCOPED_TRACE(::testing::PrintToString(c.delays));
    clicks.Open();
    int64_t due = 1000;
    for (int d : c.delays) clicks.RememberClick(due += 500, d, d, ClickLearnt(), 100);
    EXPECT_EQ(clicks.Delay(), c.learnt);
  }
}

TEST_F(TClicksTest, OnsetsHeldBackWithNoClickToTellWhatTheyWereAreClapsOnceTheMetronomeStops) {
  clicks.Due(1000, 100, false);
  clicks.Due(1500, 100, false);
  Now(1000);
  ASSERT_TRUE(Onset(1000, 40, ClickLearnt()));
  Now(1500);
  ASSERT_TRUE(Onset(1500, 55, ClapOnClick()));
  Now(2012);  // a beat (500 ms) and the slack (12 ms) after the last click
  EXPECT_TRUE(report.calls.empty());
  Now(2013);
  EXPECT_EQ(report.calls, (std::vector<int64_t>{-1, 1040, 1555}));
  EXPECT_FALSE(clicks.HoldingBack());
}

TEST_F(TClicksTest, AnOnsetCutShortOrSplitFromAnotherIsNotHeldBack) {
  clicks.Due(1000, 100, false);
  Now(1000);
  TClicks::TDueClick* c = clicks.ClickAt(1040);
  ASSERT_NE(c, nullptr);
  TClicks::TOnset o;
  o.delay = 40;
  o.exact = 40.0;
  o.spectrum = ClickLearnt();
  o.windows = 2;
  EXPECT_FALSE(clicks.HoldBack(*c, o, 1040, 5.0, true, false, room, report)) << "two windows in: let go";
  o.windows = TClicks::kAlignedWindows;
  EXPECT_FALSE(clicks.HoldBack(*c, o, 1040, 5.0, false, false, room, report)) << "one of two onsets split";
  EXPECT_FALSE(clicks.HoldingBack());
  o.windows = 3;
  EXPECT_TRUE(clicks.HoldBack(*c, o, 1040, 5.0, true, false, room, report)) << "three windows: held back";
  EXPECT_TRUE(clicks.HoldingBack());
}

}  // namespace
