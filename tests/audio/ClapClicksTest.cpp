// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own clicks as the clap detector knows them: whether they
// reach the microphone, the click learnt from the onsets held back at
// clicks, and the claps among those onsets let go in order.
#include "audio/AudioAnalysis_ClapClicks.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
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
    return c && HoldBackAt(*c, due, delay, spectrum);
  }
  // The same at click `c`; where `foundMs` is given, the follower found the
  // click that many ms after it was due.
  bool HoldBackAt(TClicks::TDueClick& c, int64_t due, int delay, const TClicks::TAligned& spectrum,
                  std::optional<double> foundMs = std::nullopt) {
    c.heard = true;
    if (foundMs) {
      c.track.state = TClickFollower::TTrack::sFound;
      c.track.match = 0.6;
      c.track.delayMs = *foundMs;
    }
    TClicks::TOnset o;
    o.delay = delay;
    o.exact = delay;
    o.windows = TClicks::kAlignedWindows;
    o.spectrum = spectrum;
    return clicks.HoldBack(c, o, due + delay, 5.0, true, false, room, report);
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
  // while one of the first two a millisecond later did not. Nothing
  // follows these clicks (no reference): the output drifting, the last two
  // agreeing away from the delay learnt move it there, and so does the last
  // alone once a delay is learnt (within a bar the delay holds, and the
  // bars before tell nothing of it): it never goes back to where most of
  // the clicks remembered were heard.
  struct TCase {
    std::vector<int> delays;
    int learnt;
  };
  for (const TCase& c : {TCase{{40, 46, 60, 62}, 61}, TCase{{40, 47, 60, 62}, 61}, TCase{{40, 46}, -1},
                         TCase{{40, 43}, 42}, TCase{{40, 45, 46, 60}, 60}, TCase{{40, 45, 46, 60, 62}, 61},
                         TCase{{60, 62, 40, 45, 46}, 44}, TCase{{40, 40, 40, 40, 58}, 58},
                         TCase{{40, 40, 40, 40, 58, 58, 72}, 72}, TCase{{40, 40, 40, 40, 44}, 41},
                         TCase{{40, 46, 60}, -1}}) {
    SCOPED_TRACE(::testing::PrintToString(c.delays));
    clicks.Open();
    int64_t due = 1000;
    for (int d : c.delays) clicks.RememberClick(due += 500, d, d, ClickLearnt(), 100);
    EXPECT_EQ(clicks.Delay(), c.learnt);
  }
}

TEST_F(TClicksTest, WithoutTheReferenceADownbeatHeardOnlyBeforeTheDelayMovedStillSoundsAsTheClick) {
  // No reference: the downbeat (110) heard at 40 ms three bars running (a
  // clap came in on the first), the other clicks (90) there and then, the
  // output's delay having jumped, at 58. The downbeat's click is still known
  // by its sound, each bin the median of those heard; a clap on it still
  // adds to it.
  int64_t due = 1000;
  clicks.RememberClick(due += 500, 40, 40, ClapOnClick(), 110);
  for (int i = 0; i < 2; ++i) clicks.RememberClick(due += 500, 40, 40, ClickLearnt(), 110);
  for (int d : {40, 40, 58, 58}) clicks.RememberClick(due += 500, d, d, ClickLearnt(), 90);
  ASSERT_EQ(clicks.Delay(), 58);
  EXPECT_TRUE(clicks.SoundsAsClick(ClickLearnt(), TClicks::kAlignedWindows, {}, 110, room));
  EXPECT_FALSE(clicks.SoundsAsClick(ClapOnClick(), TClicks::kAlignedWindows, {}, 110, room));
  EXPECT_EQ(clicks.AddsToClick(ClapOnClick(), TClicks::kAlignedWindows, {}, 110, room), 0);
  EXPECT_EQ(clicks.AddsToClick(ClickLearnt(), TClicks::kAlignedWindows, {}, 110, room), -1);
}

TEST_F(TClicksTest, AClickPlayedAloneIsTheClickBeyondTheSlackButDoesNotMoveTheDelay) {
  // No reference: the clicks learnt at 40 ms. Played alone (where no clap
  // is expected), the next bar's clicks reach the microphone 18 ms later, the
  // output's delay having jumped: an onset there is the click, up to a bar's
  // drift beyond the slack; one not played alone there is no click, nor is
  // one played alone further off. The clicks so heard leave the delay where
  // the clicks heard at it put it.
  auto heardAlone = [this](int64_t due, int delay) {
    TClicks::TDueClick* c = clicks.ClickAt(due + delay);
    if (!c) return false;
    c->heard = true;
    TClicks::TOnset o;
    o.delay = delay;
    o.exact = delay;
    o.windows = TClicks::kAlignedWindows;
    o.spectrum = ClickLearnt();
    clicks.HeardAlone(*c, o, true, report);
    return true;
  };
  for (int64_t due : {1000, 1500, 2000}) clicks.Due(due, 100, true);
  Now(1000);
  ASSERT_TRUE(heardAlone(1000, 40));
  Now(1500);
  ASSERT_TRUE(heardAlone(1500, 40));
  ASSERT_EQ(clicks.Delay(), 40);
  Now(2000);
  EXPECT_EQ(clicks.ClickAt(2000 + 40 + 12 + 21), nullptr) << "beyond a bar's drift past the slack";
  EXPECT_TRUE(heardAlone(2000, 58));
  clicks.Due(2500, 100, true);
  clicks.Due(3000, 100, false);
  Now(2500);
  EXPECT_TRUE(heardAlone(2500, 58));
  EXPECT_EQ(clicks.Delay(), 40) << "two clicks agreeing at 58 would have moved it";
  Now(3000);
  EXPECT_EQ(clicks.ClickAt(3058), nullptr) << "not played alone: no click beyond the slack";
  EXPECT_TRUE(report.Claps().empty());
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

// The spectrum s, each bin times `gain`.
TClicks::TAligned Scaled(TClicks::TAligned s, double gain) {
  for (auto& window : s)
    for (double& bin : window) bin *= gain;
  return s;
}

TEST_F(TClicksTest, WhileTheClickIsNotLearntAnOnsetOnItsClickAddingToAnotherOnItsOwnIsAClapAtOnce) {
  // No count-in: two onsets held back at clicks, each where the follower
  // found its click (its match under a clean click's: not learnt from),
  // the second a beat after the first. Each holds at least its click; one
  // that adds clearly to the other (scaled by the levels known) holds a
  // clap too, reported as the second is held back, placed at the window
  // it rose in (a clap on the click: its second, 2 ms on). Before, both
  // waited until two onsets were heard alike (a beat or many).
  TClicks::TClickLevels levels{};
  levels[110] = 2.0f;
  levels[90] = 1.0f;
  struct TCase {
    const char* what;
    TClicks::TAligned first, second;
    int velocity1, velocity2;
    double placed2;  // the second onset's start after where its click was found, ms
    bool known;      // the synthesizer's levels known
    std::vector<int64_t> claps;
    bool firstAlone = false;  // the follower heard nothing on the first click (see JudgeAlone)
    bool secondCovered = false;  // the follower heard a clap come in on the second click
  } cases[] = {
      {"a clap on the first click, the second alone", ClapOnClick(), ClickLearnt(), 90, 90, 0.0, true, {1042}},
      {"the first alone, a clap on the second: it waits behind the first", ClickLearnt(), ClapOnClick(), 90, 90, 0.0,
       true, {}},
      {"a clap on the louder downbeat, the next click alone", Scaled(ClapOnClick(), 2.0), ClickLearnt(), 110, 90, 0.0,
       true, {1042}},
      {"the downbeat alone, louder by the levels known", Scaled(ClickLearnt(), 2.0), Scaled(ClickLearnt(), 1.0), 110,
       90, 0.0, true, {}},
      {"two velocities, their levels not known", ClapOnClick(), ClickLearnt(), 110, 90, 0.0, false, {}},
      {"the two clicks alone, the first 1.3 times the other", Scaled(ClickLearnt(), 1.3), ClickLearnt(), 90, 90, 0.0,
       true, {}},
      {"the second placed 2 ms later against its click", ClapOnClick(), ClickLearnt(), 90, 90, 2.0, true, {}},
      // The first out of those held back, heard alone: still what a clap
      // on a click is told against.
      {"the first heard alone, a clap on the second: reported at once", ClickLearnt(), ClapOnClick(), 90, 90, 0.0, true,
       {1542}, true},
      {"the first heard alone, the second alone too", ClickLearnt(), ClickLearnt(), 90, 90, 0.0, true, {}, true},
      // A clap come in late on the second, in the windows after its onset's
      // (the follower found it covered): the two one sound, learnt as the
      // click, yet the second a clap, reported as it is held back (judged
      // against the click learnt from it, it was lost).
      {"the first heard alone, a clap found late on the second", ClickLearnt(), ClickLearnt(), 90, 90, 0.0, true,
       {1540}, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    clicks.Open();
    report.calls.clear();
    clicks.KnowClickLevels(c.known ? levels : TClicks::TClickLevels{});
    clicks.Due(1000, c.velocity1, false);
    clicks.Due(1500, c.velocity2, false);
    const std::pair<int64_t, const TClicks::TAligned*> onsets[] = {{1000, &c.first}, {1500, &c.second}};
    for (const auto& [due, spectrum] : onsets) {
      Now(due);
      TClicks::TDueClick* click = clicks.ClickAt(due + 40);
      ASSERT_NE(click, nullptr);
      if (due == 1000 && c.firstAlone) click->track.alone = 1;
      if (due == 1500 && c.secondCovered) click->track.covered = 1;
      ASSERT_TRUE(HoldBackAt(*click, due, 40, *spectrum, due == 1000 ? 40.0 : 40.0 - c.placed2));
    }
    EXPECT_EQ(report.Claps(), c.claps);
  }
}

TEST_F(TClicksTest, AnOnsetOnAClickFoundCoveredIsAClapAtOnceAndNoClickOnItsOwn) {
  // No count-in: the follower heard a clap come in on the first click
  // (covered). The onset held back there is that clap, reported at once;
  // weighed to learn the click, it is not paired with itself (a copy of it
  // is kept with the claps reported on clicks): nothing is learnt.
  clicks.KnowClickLevels({});
  clicks.Due(1000, 90, false);
  Now(1000);
  TClicks::TDueClick* click = clicks.ClickAt(1040);
  ASSERT_NE(click, nullptr);
  click->track.covered = 1;
  ASSERT_TRUE(HoldBackAt(*click, 1000, 40, ClickLearnt(), 40.0));
  EXPECT_EQ(report.Claps(), (std::vector<int64_t>{1040}));
  EXPECT_EQ(clicks.Reach(), TClicks::rUnknown);
  EXPECT_EQ(clicks.Delay(), -1);
}

// The click as learnt, each bin scattered by exp(-x), 1 or exp(x) (as the
// room's noise and a loudspeaker's jitter scatter a click heard again).
TClicks::TAligned Scattered(double x) {
  TClicks::TAligned s = ClickLearnt();
  for (int w = 0; w < TClicks::kAlignedWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) s[size_t(w)][size_t(k)] *= std::exp(x * double((k + w) % 3 - 1));
  return s;
}

TEST_F(TClicksTest, TwoClicksOfTwoVelocitiesHeldBackOnTheirClicksAreTheClickAsTwoOfOneVelocity) {
  // No count-in: the downbeat (110) and the next click (90), each heard
  // alone where the follower found it, their bins scattered 0.2 apart (as
  // the room scatters them: further than two velocities are otherwise
  // allowed, 0.15), at the levels the program knows (110 twice 90): the
  // click, learnt from the two (before, it waited for a second click of one
  // velocity). Not where the follower found nothing (MIDI out), nor at
  // another level, nor with a clap in the last window of one (12 ms after
  // the click: one sound over the rest).
  TClicks::TClickLevels levels{};
  levels[110] = 2.0f;
  levels[90] = 1.0f;
  TClicks::TAligned clapLate = Scattered(-0.1);
  for (int k = 0; k < TClicks::kBins; ++k) clapLate[6][size_t(k)] *= 1.8;
  struct TCase {
    const char* what;
    TClicks::TAligned second;
    bool found;
    bool learnt;
  } cases[] = {
      {"both alone, found", Scattered(-0.1), true, true},
      {"both alone, nothing found", Scattered(-0.1), false, false},
      {"the second 1.25 times its level", Scaled(Scattered(-0.1), 1.25), true, false},
      {"a clap 12 ms after the second", clapLate, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    clicks.Open();
    report.calls.clear();
    clicks.KnowClickLevels(levels);
    clicks.Due(1000, 110, false);
    clicks.Due(1500, 90, false);
    const TClicks::TAligned first = Scaled(Scattered(0.1), 2.0);
    const std::pair<int64_t, const TClicks::TAligned*> onsets[] = {{1000, &first}, {1500, &c.second}};
    for (const auto& [due, spectrum] : onsets) {
      Now(due);
      TClicks::TDueClick* click = clicks.ClickAt(due + 40);
      ASSERT_NE(click, nullptr);
      ASSERT_TRUE(HoldBackAt(*click, due, 40, *spectrum, c.found ? std::optional<double>(40.0) : std::nullopt));
    }
    EXPECT_EQ(clicks.Reach(), c.learnt ? TClicks::rHeard : TClicks::rUnknown);
    EXPECT_EQ(clicks.Delay(), c.learnt ? 40 : -1);
    EXPECT_TRUE(report.Claps().empty()) << "none let go: a clap on the second waits behind the first";
  }
}

TEST_F(TClicksTest, WithoutTheReferenceTwoClicksABarsDriftApartAreTheClickAtTheLatersDelay) {
  // No reference, no count-in: the output's delay drifts from bar to bar, so
  // two clicks with nothing on them may lie further apart than two of one
  // delay (3 ms). One sound closely (within 0.1), at one level, neither
  // adding to the other and within a bar's drift past the slack (32 ms):
  // the click, its delay the later one's; the first is no clap, and the
  // clap held back between them is let go. Not two scattered 0.2 apart (as
  // a click and one with a clap on it may be), nor at 1.2 times the level,
  // nor with a clap 12 ms after the second (its last three windows), nor
  // 33 ms apart.
  TClicks::TAligned clapLate = ClickLearnt();
  for (int w = 4; w < TClicks::kAlignedWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) clapLate[size_t(w)][size_t(k)] *= (k + w) % 2 ? 10.0 : 2.0;
  struct TCase {
    const char* what;
    int delay;
    TClicks::TAligned second;
    bool learnt;
  } cases[] = {
      {"18 ms apart, both alone", 58, ClickLearnt(), true},
      {"32 ms apart", 72, ClickLearnt(), true},
      {"33 ms apart", 73, ClickLearnt(), false},
      {"scattered 0.2 apart", 58, Scattered(0.2), false},
      {"the second 1.2 times as loud", 58, Scaled(ClickLearnt(), 1.2), false},
      {"a clap 12 ms after the second", 58, clapLate, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    clicks.Open();
    report.calls.clear();
    for (int64_t due : {1000, 1500, 2000}) clicks.Due(due, 100, false);
    Now(1000);
    ASSERT_TRUE(Onset(1000, 40, ClickLearnt()));
    Now(1500);
    ASSERT_TRUE(Onset(1500, 47, ClapOnClick()));
    Now(2000);
    ASSERT_TRUE(Onset(2000, c.delay, c.second));
    EXPECT_EQ(clicks.Reach(), c.learnt ? TClicks::rHeard : TClicks::rUnknown);
    EXPECT_EQ(clicks.Delay(), c.learnt ? c.delay : -1);
    EXPECT_EQ(report.Claps(), c.learnt ? std::vector<int64_t>{1547} : std::vector<int64_t>{});
  }
}

TEST_F(TClicksTest, WithoutTheReferenceAnOnsetHeldBackIsJudgedAtTheDelayOfTheClickHeardNearestIt) {
  // No reference: the first bar's click heard, then, nearer it than the
  // next, an onset whose windows hold a click from the third on, and the
  // next bar's click, from which with the first the click is learnt. The
  // delay drifting (60 ms, then 45), the onset, 10 ms before the first's
  // delay, is judged against the click heard nearest it: it began well
  // before the click, a clap where it began (against 45 it lay after the
  // click's onset and added to it from its third window, a clap 5 ms late).
  // Within a Bluetooth sink's wobble (40, then 44, the slack 12 ms), the
  // clicks learnt place it: a click with a clap on it 5 ms after its onset,
  // where the clap rose (against 40 alone it lay beyond the slack, a clap
  // at the click's onset).
  TClicks::TAligned clickThenClap = ClickLearnt();
  for (int w = 2; w < TClicks::kAlignedWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) clickThenClap[size_t(w)][size_t(k)] *= (k + w) % 2 ? 10.0 : 2.0;
  struct TCase {
    const char* what;
    int first, onset, next, learnt;
    int64_t clap;
  } cases[] = {
      {"drifting", 60, 50, 45, 45, 1450},
      {"wobbling", 40, 53, 44, 43, 1458},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    clicks.Open();
    report.calls.clear();
    for (int64_t due : {1000, 1400, 2000}) clicks.Due(due, 100, false);
    Now(1000);
    ASSERT_TRUE(Onset(1000, c.first, ClickLearnt()));
    Now(1400);
    ASSERT_TRUE(Onset(1400, c.onset, clickThenClap));
    Now(2000);
    ASSERT_TRUE(Onset(2000, c.next, ClickLearnt()));
    ASSERT_EQ(clicks.Delay(), c.learnt);
    EXPECT_EQ(report.Claps(), (std::vector<int64_t>{c.clap}));
  }
}

// A click's course at the microphone: the click dying away, then a
// loudspeaker's late sound rising again in windows 7 to 9 (about 22 ms on).
TClicks::TCourse Course() {
  TClicks::TCourse s{};
  for (int w = 0; w < TClicks::kCourseWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k)
      s[size_t(w)][size_t(k)] = 1e6 * (1 + k % 5) * (std::exp(-0.3 * w) + (w >= 7 && w <= 9 ? 1.5 : 0.0));
  return s;
}

TEST_F(TClicksTest, AnOnsetInAClicksCourseIsTheClicksUnlessItAddsToTheCourseLearntAtItsVelocity) {
  // A click played alone, heard from sample 11,000: its course is learnt
  // once its samples are in (464 after its onset).
  clicks.Due(1000, 100, true);
  clicks.Due(1500, 100, false);
  clicks.Due(2000, 80, false);
  Now(1000);
  TClicks::TDueClick* alone = clicks.ClickAt(1040);
  ASSERT_NE(alone, nullptr);
  alone->heard = true;
  clicks.HeardAt(*alone, 11000, true);
  EXPECT_EQ(clicks.CourseDue(11463), nullptr);
  ASSERT_EQ(clicks.CourseDue(11464), alone);
  clicks.KnowCourse(*alone, Course());
  EXPECT_EQ(clicks.CourseDue(20000), nullptr);
  // The next click heard from sample 16,500: an onset in its course from a
  // window after its own onset to two windows before the course's end.
  Now(1500);
  TClicks::TDueClick* next = clicks.ClickAt(1540);
  ASSERT_NE(next, nullptr);
  next->heard = true;
  clicks.HeardAt(*next, 16500, true);
  EXPECT_EQ(clicks.CourseDue(30000), nullptr) << "only a click played alone is learnt";
  EXPECT_EQ(clicks.RingingAt(16531), nullptr) << "the click's own onset";
  EXPECT_EQ(clicks.RingingAt(16500 + 32), next);
  EXPECT_EQ(clicks.RingingAt(16500 + 383), next);
  EXPECT_EQ(clicks.RingingAt(16500 + 384), nullptr);
  EXPECT_EQ(clicks.RingingAt(11000 + 240), alone);
  // The late sound as learnt (or softer) adds nothing; a clap on it does,
  // as does one where the click rang alone; any onset where nothing is
  // learnt at the click's velocity nor known to sound alike scaled.
  TClicks::TCourse clapOn = Course(), clapAlone{}, softer = Course();
  for (int w = 7; w < TClicks::kCourseWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) {
      clapOn[size_t(w)][size_t(k)] *= (k + w) % 2 ? 10.0 : 2.0;
      softer[size_t(w)][size_t(k)] *= 0.8;
    }
  const TClicks::TCourse course = Course();
  for (int w = 0; w < TClicks::kCourseWindows; ++w)
    for (int k = 0; k < TClicks::kBins; ++k) clapAlone[size_t(w)][size_t(k)] = w < 12 ? course[size_t(w)][size_t(k)] : 8.0 * course[size_t(w)][size_t(k)];
  struct TCase {
    const TClicks::TCourse* heard;
    int windows, at, velocity;
    bool adds;
  } cases[] = {
      {&course, TClicks::kCourseWindows, 240, 100, false},  {&softer, TClicks::kCourseWindows, 240, 100, false},
      {&clapOn, TClicks::kCourseWindows, 240, 100, true},   {&clapAlone, TClicks::kCourseWindows, 350, 100, true},
      {&clapAlone, 12, 350, 100, false},  // judged on the windows in
      {&course, 7, 240, 100, true},       // none of its windows in
      {&course, TClicks::kCourseWindows, 240, 80, true},    // nothing learnt at 80
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(clicks.AddsToCourse(*c.heard, c.windows, c.at, {}, c.velocity, room), c.adds);
  }
  // Known to be one sound at 80 and 100, at half the power: the course
  // learnt at 100 scaled.
  TClicks::TClickLevels levels{};
  levels[100] = 1.0f;
  levels[80] = 0.5f;
  clicks.KnowClickLevels(levels);
  TClicks::TCourse half = course;
  for (auto& window : half)
    for (double& bin : window) bin *= 0.5;
  EXPECT_FALSE(clicks.AddsToCourse(half, TClicks::kCourseWindows, 240, {}, 80, room));
  EXPECT_TRUE(clicks.AddsToCourse(course, TClicks::kCourseWindows, 240, {}, 80, room)) << "twice the click's power";
}

}  // namespace
