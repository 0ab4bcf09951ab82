// SPDX-License-Identifier: GPL-3.0-or-later
// Correction rhythm: the changed copy of voice 1.
#include <gtest/gtest.h>

#include "RytmeTestSupport.h"
#include "data/MessageBox.h"
#include "data/Seams.h"
#include "exercises/Rytme.h"

namespace {

using rytmetest::SeededRandom;

// Installs itself as the process-wide message box handler for as long as it lives, records each
// caption it is shown and answers every box with IDOK.
class CountedBoxes : public IMessageBoxes {
 public:
  CountedBoxes() { SetMessageBoxes(this); }
  // Unregisters on destruction so no later code reaches a destroyed handler.
  ~CountedBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString&, uint32_t flags) override {
    Captions.push_back(caption.toStdString());
    return IDOK;
  }
  std::vector<std::string> Captions;
};

using rytmetest::Ev;

class RytmeCorrection : public rytmetest::RytmeTest {
 protected:
  // A test may point the random source at a generator on its own stack, so the source is cleared
  // before that generator is gone.
  ~RytmeCorrection() override { SetRandomSource(nullptr); }
  // Fills voice 1 of a 4/4 rhythm from index 1 upward (the pre-increment leaves index 0 unused)
  // and records the count as its last index; flags the Ev carries beyond note and tie come from
  // MakeEvent.
  void Build(std::initializer_list<Ev> evs) {
    r.SetTimeSignature(4);
    int i = 0;
    for (const Ev& e : evs) {
      tQuestRhythm& q = r.Events[++i];
      q = rytmetest::MakeEvent(e);
      q.TiedToPrevious = e.tied;
    }
    r.LastIndex[0] = uint16_t(i);
  }
  // Sums the Ticks of one voice from its first to its last index, inclusive.
  int32_t Ticks(int voice) const {
    int32_t s = 0;
    for (int i = r.FirstOfVoice(voice); i <= r.LastOfVoice(voice); ++i) s += r.Events[i].Ticks;
    return s;
  }

  // Declared before r, so the handler exists before the rhythm is built and outlives it.
  CountedBoxes boxes;
  tCorrectionRhythm r;
};

// Four quarters of 672 fill one 2688-tick bar; two changes must stay two events apart, keep the
// bar's length, leave 4 to 6 events and never put two rests side by side.
TEST_F(RytmeCorrection, ChangesNeverTouchNeighbours) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SeededRandom rnd(seed);
    SetRandomSource(&rnd);
    Build({{3, ntNormal}, {3, ntNormal}, {3, ntNormal}, {3, ntNormal}});
    r.Corrections = 2;
    ASSERT_TRUE(r.MakeChanges());
    ASSERT_EQ(r.ChangeCount, 2) << seed;
    EXPECT_GE(r.Changes[2].EventIndex - r.Changes[1].EventIndex, 2) << seed;
    // The corrected copy lives in voice 2, whose events start after kVoiceEvents.
    const int events = r.LastIndex[1] - kVoiceEvents;
    EXPECT_GE(events, 4);
    EXPECT_LE(events, 6);
    EXPECT_EQ(Ticks(1), 2688) << seed;
    for (int i = kVoiceEvents + 2; i <= r.LastIndex[1]; ++i)
      EXPECT_FALSE(r.Events[i].IsRest && r.Events[i - 1].IsRest) << seed;
    SetRandomSource(nullptr);
  }
}

// Halving: 672 gives two 336s, a dotted 1008 gives two 504s, a half of 1344 gives two 672s, and
// the halves take the next shorter value.
TEST_F(RytmeCorrection, DivisionHalvesTheValue) {
  struct Case { int value; tNoteType type; int32_t half; Ev after; };
  // A rest before and a rest or a tie after: only the division is possible
  // (a dotted note is divided only before a tie).
  const Case cases[] = {{3, ntNormal, 336, {3, ntNormal, true}},
                        {3, ntDotted, 504, {4, ntNormal, false, true}},
                        {2, ntNormal, 672, {3, ntNormal, true}}};
  for (const Case& c : cases) {
    Build({{3, ntNormal, true}, {c.value, c.type}, c.after});
    r.Corrections = 1;
    ASSERT_TRUE(r.MakeChanges());
    ASSERT_EQ(r.Changes[1].Type, rcDivide);
    // Three events plus the one added by the division give four in the copy.
    ASSERT_EQ(r.LastIndex[1], kVoiceEvents + 4);
    EXPECT_EQ(r.Events[kVoiceEvents + 2].Ticks, c.half);
    EXPECT_EQ(r.Events[kVoiceEvents + 3].Ticks, c.half);
    EXPECT_EQ(r.Events[kVoiceEvents + 2].Value, c.value + 1);
  }
}

TEST_F(RytmeCorrection, ThirtySecondsAndTiesLimitTheCandidates) {
  // A 32nd between rests: neither removed nor divided.
  Build({{3, ntNormal, true}, {6, ntNormal}, {3, ntNormal, true}});
  r.Corrections = 1;
  const int before = r.LastIndex[1];
  EXPECT_FALSE(r.MakeChanges());
  EXPECT_EQ(r.ChangeCount, 0);
  EXPECT_EQ(r.LastIndex[1], before);
  ASSERT_EQ(boxes.Captions.size(), 1u);
  EXPECT_EQ(boxes.Captions[0], "HARMONAUT could not make changes\n\rwith the chosen setup!");

  // One tied pair: the first note may only be divided.
  Build({{3, ntNormal}, {3, ntNormal, false, true}});
  // Asks for far more changes than the single tied pair can take.
  r.Corrections = 5;
  ASSERT_TRUE(r.MakeChanges());
  EXPECT_EQ(r.ChangeCount, 1);  // fewer than asked: no place left
  EXPECT_EQ(r.Changes[1].EventIndex, 1);
  EXPECT_EQ(r.Changes[1].Type, rcDivide);
}

}  // namespace
