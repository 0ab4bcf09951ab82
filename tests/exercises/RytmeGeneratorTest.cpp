// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm generator: set-up tables, generated rhythms, beams and swing.
#include <gtest/gtest.h>

#include <cstring>

#include "RytmeTestSupport.h"
#include "data/DataAxs_Records.h"
#include "data/Seams.h"
#include "exercises/Rytme.h"

namespace {

using rytmetest::SeededRandom;

// Time signatures and note values are given 1-based and set as flags at index minus one;
// strictness, tempo and bar count are filled in so LoadSetup sees a usable setup.
TRhythmExSetupV5 MakeSetup(std::initializer_list<int> sigs, std::initializer_list<int> values, int bars) {
  TRhythmExSetupV5 s;
  // All zero, the spare bytes too (the members' own defaults aside).
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  for (int t : sigs) s.TimeSignatures[t - 1] = 1;
  for (int v : values) s.NoteValues[v - 1] = 1;
  s.NumBars = uint8_t(bars);
  s.Strictness = 1;
  s.Tempo = 90;
  return s;
}

class RytmeGenerator : public rytmetest::RytmeTest {
 protected:
  // Gives the kernel's text 942 a known string so the failing-fill test can compare the error box
  // against it.
  RytmeGenerator() { kernel.Texts[942] = "no step fits"; }
  ~RytmeGenerator() override { SetRandomSource(nullptr); }
  // The generator is kept in a member so it outlives Generate; the destructor clears the source
  // before the member goes.
  void Seed(unsigned s) {
    random = std::make_unique<SeededRandom>(s);
    SetRandomSource(random.get());
  }
  // Rhythm r of setup s generated with random numbers from `seed`.
  void Generate(tBasicRhythm& r, const TRhythmExSetupV5& s, unsigned seed) {
    Seed(seed);
    r.LoadSetup(s);
    r.Generate();
  }
  int32_t VoiceTicks(const tBasicRhythm& r, int voice = 0) const {
    int32_t sum = 0;
    for (int i = r.FirstOfVoice(voice); i <= r.LastOfVoice(voice); ++i) sum += r.Events[i].Ticks;
    return sum;
  }

  std::unique_ptr<SeededRandom> random;
};

// Each step is one choice the generator can make, and StepFirst holds where each step's notes
// begin in SetupNotes: 1 quarter, 1 eighth, 3 triplets, 1 dotted, 2 eighths, 3 syncope notes give
// 0, 1, 2, 5, 6, 8, 11.
TEST_F(RytmeGenerator, StepsAndFillLengthsOfASetup) {
  TRhythmExSetupV5 s = MakeSetup({4}, {3, 4}, 2);
  s.NoteValues2[2] = 1;    // quarter triplets
  s.DottedValues[2] = 1;   // dotted quarter
  s.Patterns[0] = 1;       // two eighths
  s.Patterns[7] = 1;       // syncope
  tBasicRhythm r;
  r.LoadSetup(s);
  // quarter, eighth, triplet group, dotted quarter, two eighths, syncope
  ASSERT_EQ(r.StepCount, 6);
  const int32_t ticks[6] = {672, 336, 1344, 1008, 672, 1344};
  const int32_t firsts[7] = {0, 1, 2, 5, 6, 8, 11};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(r.StepTicks[k], ticks[k]) << k;
  for (int k = 0; k <= 6; ++k) EXPECT_EQ(r.StepFirst[k], firsts[k]) << k;
  EXPECT_EQ(r.SetupNotes[2].NoteType, ntTriplet);
  EXPECT_EQ(r.SetupNotes[9].Value, 3);  // the syncope's middle quarter
  // The syncope is step 5, so only bit 5 is set.
  EXPECT_EQ(r.SyncopeSteps, 1u << 5);
  // Shortest step 336; every other is a multiple of it.
  EXPECT_EQ(r.FillCount, 1);
  EXPECT_EQ(r.FillLengths[0], 336);
  EXPECT_EQ(r.CurTimeSig, 4);
  EXPECT_EQ(r.NumBars, 2);
}

TEST_F(RytmeGenerator, FillLengthsCombineTwoUnrelatedSteps) {
  TRhythmExSetupV5 s = MakeSetup({4}, {3}, 1);
  s.DottedValues[3] = 1;  // dotted eighth 504
  // Clears the quarter MakeSetup switched on, leaving the eighth and the dotted eighth as the only
  // steps.
  s.NoteValues[2] = 0;
  s.NoteValues[3] = 1;    // eighth 336
  tBasicRhythm r;
  r.LoadSetup(s);
  // F0 = 336, F1 = 504; a*336 + b*504 < 1344 and a multiple of neither:
  // 840 (1, 1) and 1176 (2, 1).
  ASSERT_EQ(r.FillCount, 4);
  EXPECT_EQ(r.FillLengths[0], 336);
  EXPECT_EQ(r.FillLengths[1], 504);
  EXPECT_EQ(r.FillLengths[2], 840);
  EXPECT_EQ(r.FillLengths[3], 1176);
}

// No bars becomes 1, strictness 9 becomes 1, 40 corrections become 5, swing 0xFF keeps its low two
// bits as 3, and 200 bars stop at kMaxRhythmBars.
TEST_F(RytmeGenerator, OutOfRangeSetupValuesAreClamped) {
  TRhythmExSetupV5 s = MakeSetup({}, {3}, 0);
  s.Strictness = 9;
  s.Corrections = 40;
  s.Swing = 0xFF;
  tBasicRhythm r;
  r.LoadSetup(s);
  EXPECT_EQ(r.NumBars, 1);
  EXPECT_EQ(r.StrictnessLevel, 1);
  EXPECT_EQ(r.Corrections, 5);
  EXPECT_EQ(r.SwingBits, 3);
  s.NumBars = 200;
  r.LoadSetup(s);
  EXPECT_EQ(r.NumBars, kMaxRhythmBars);
}

// With no signature chosen the rhythm is one bar of 4/4, so quarters alone give four events.
TEST_F(RytmeGenerator, NoTimeSignatureMeansFourFour) {
  Seed(1);
  tBasicRhythm r;
  r.LoadSetup(MakeSetup({}, {3}, 1));
  r.Generate();
  EXPECT_EQ(r.CurTimeSig, 4);
  EXPECT_EQ(r.LastIndex[0], 4);
}

TEST_F(RytmeGenerator, QuartersInThreeFourForTwoBars) {
  Seed(7);
  tBasicRhythm r;
  r.LoadSetup(MakeSetup({3}, {3}, 2));
  r.Generate();
  ASSERT_EQ(r.LastIndex[0], 6);
  // Index 0 is unused; BarEnd is 1 at the end of bar 1 and 2 at the end of the whole rhythm, and
  // bar numbers start at 1.
  const uint8_t barEnds[7] = {0, 0, 0, 1, 0, 0, 2};
  const uint8_t barNos[7] = {0, 1, 1, 1, 2, 2, 2};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(r.Events[i].Value, 3) << i;
    EXPECT_EQ(r.Events[i].Ticks, 672) << i;
    EXPECT_EQ(r.Events[i].BarEnd, barEnds[i]) << i;
    EXPECT_EQ(r.Events[i].BarNo, barNos[i]) << i;
    EXPECT_FALSE(r.Events[i].IsRest);
    EXPECT_EQ(r.Events[i].BeamGroup, 0) << i;
  }
  // Weights: downbeat 3, other beats 2.
  EXPECT_EQ(r.Events[1].Weight, 3);
  EXPECT_EQ(r.Events[2].Weight, 2);
  EXPECT_EQ(r.Events[4].Weight, 3);
  EXPECT_TRUE(kernel.ErrorBoxes.empty());
}

// Four bars of 4/4 are 10752 ticks; quarter triplets of 448 give 24 events, each group of three
// spans 1344 ticks and must start on a half-bar boundary, with a beat break after its third note.
TEST_F(RytmeGenerator, QuarterTripletsStartOnHalfNotes) {
  TRhythmExSetupV5 s = MakeSetup({4}, {}, 4);
  s.NoteValues2[2] = 1;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    tBasicRhythm r;
    Generate(r, s, seed);
    ASSERT_EQ(r.LastIndex[0], 24);
    int32_t pos = 0;
    for (int i = 1; i <= 24; ++i) {
      const tQuestRhythm& e = r.Events[i];
      EXPECT_EQ(e.TripletPos, (i - 1) % 3 + 1) << i;
      if (e.TripletPos == 1) {
        EXPECT_EQ(pos % 1344, 0) << i;
      }
      EXPECT_EQ(e.BeatBreak, e.TripletPos == 3) << i;
      pos += e.Ticks;
    }
  }
}

// Two bars of 4/4 end at 5376; whenever a note starts at 5376 - 672 = 4704, exactly a quarter is
// left and FinalValue 3 must be used for it.
TEST_F(RytmeGenerator, FinalValueEndsTheRhythmWhenExactlyItRemains) {
  TRhythmExSetupV5 s = MakeSetup({4}, {2, 3, 4}, 2);
  for (unsigned seed = 1; seed <= 60; ++seed) {
    Seed(seed);
    tBasicRhythm r;
    r.LoadSetup(s);
    r.FinalValue = 3;
    r.Generate();
    int32_t pos = 0;
    for (int i = 1; i <= r.LastIndex[0]; ++i) {
      if (pos == 2 * 2688 - 672) {
        EXPECT_EQ(r.Events[i].Value, 3) << "seed " << seed;
      }
      pos += r.Events[i].Ticks;
    }
    EXPECT_EQ(pos, 2 * 2688);
  }
}

TEST_F(RytmeGenerator, SwingEighthsPlayLongShort) {
  struct Case { int swing; int32_t first, second; };
  // Swing 1 splits a 672-tick beat 2:1 (448, 224), swing 3 splits it 3:1 (504, 168), and 0 leaves
  // straight eighths.
  const Case cases[] = {{1, 448, 224}, {3, 504, 168}, {0, 336, 336}};
  for (const Case& c : cases) {
    tBasicRhythm r;
    r.SetTimeSignature(4);
    r.SwingBits = c.swing;
    // Aggregate order here is Ticks, then Value: eight eighths of 336 fill the 4/4 bar.
    for (int i = 1; i <= 8; ++i) r.Events[i] = tQuestRhythm{336, 4};
    r.LastIndex[0] = 8;
    r.ComputePlayTicks(0);
    for (int i = 1; i <= 8; i += 2) {
      EXPECT_EQ(r.Events[i].PlayTicks, c.first) << c.swing << " event " << i;
      EXPECT_EQ(r.Events[i + 1].PlayTicks, c.second) << c.swing << " event " << i + 1;
    }
  }
}

TEST_F(RytmeGenerator, SwingNeverReachesPastTheVoice) {
  tBasicRhythm r;
  r.SetTimeSignature(4);
  r.SwingBits = 1;
  // A lone 16th on the beat, last of voice 1: nothing is taken from voice 2.
  r.Events[1] = tQuestRhythm{672, 3};
  r.Events[2] = tQuestRhythm{168, 5};
  r.LastIndex[0] = 2;
  // An event of voice 2 with its PlayTicks preset; if swing reached past voice 1's end it would
  // change this value.
  r.Events[771] = tQuestRhythm{336, 4};
  r.Events[771].PlayTicks = 336;
  r.LastIndex[1] = 771;
  r.ComputePlayTicks(0);
  EXPECT_EQ(r.Events[2].PlayTicks, 168);
  EXPECT_EQ(r.Events[771].PlayTicks, 336);
}

// Writes voice 1 from (value, type, rest) triples in the given signature,
// each bar's last event marked as a bar end. Returns the number of events.
int WriteVoice1(tBasicRhythm& r, int sig, const std::vector<std::tuple<int, tNoteType, bool>>& notes) {
  r.SetTimeSignature(sig);
  int i = 0;
  int32_t pos = 0;
  for (const auto& [v, t, rest] : notes) {
    tQuestRhythm& e = r.Events[++i];
    e = tQuestRhythm{};
    e.Value = uint8_t(v);
    e.NoteType = t;
    e.IsRest = rest;
    e.Ticks = NoteTicks(t, v);
    pos += e.Ticks;
    e.BarEnd = pos % r.BarTicks == 0;
  }
  r.LastIndex[0] = uint16_t(i);
  return i;
}

// Builds voice 1 as WriteVoice1, its last event ending the rhythm.
void BuildVoice(tBasicRhythm& r, int sig, std::initializer_list<std::tuple<int, tNoteType, bool>> notes) {
  const int last = WriteVoice1(r, sig, notes);
  // Marks the last event with 2, the end-of-rhythm mark the generator gives its final event.
  r.Events[last].BarEnd = 2;
}

TEST_F(RytmeGenerator, BeamsFollowTheBeat) {
  struct Case {
    const char* name;
    int sig;
    std::vector<std::tuple<int, tNoteType, bool>> notes;
    std::vector<int> groups;
  };
  const auto n = [](int v) { return std::tuple<int, tNoteType, bool>{v, ntNormal, false}; };
  const auto rest = [](int v) { return std::tuple<int, tNoteType, bool>{v, ntNormal, true}; };
  const auto t = [](int v) { return std::tuple<int, tNoteType, bool>{v, ntTriplet, false}; };
  // Each case lists the expected beam group per event, 0 meaning unbeamed.
  const Case cases[] = {
      {"four eighths in 4/4", 4, {n(4), n(4), n(4), n(4), n(2)}, {1, 1, 2, 2, 0}},
      {"lone eighths around a syncope", 4, {n(4), n(3), n(4), n(2)}, {0, 0, 0, 0}},
      {"eighth pair on beat 2", 4, {n(3), n(4), n(4), n(3), n(3)}, {0, 1, 1, 0, 0}},
      {"six eighths in 6/8", 6, {n(4), n(4), n(4), n(4), n(4), n(4)}, {1, 1, 1, 2, 2, 2}},
      {"7/8 groups 2+2+3", 9, {n(4), n(4), n(4), n(4), n(4), n(4), n(4)}, {1, 1, 2, 2, 3, 3, 3}},
      {"rest inside a group", 6, {n(4), rest(4), n(4), n(3), n(4)}, {1, 0, 1, 0, 0}},
      {"eighth triplet", 4, {t(4), t(4), t(4), n(3), n(2)}, {1, 1, 1, 0, 0}},
      {"16ths across the bar line", 2, {n(3), n(5), n(5), n(5), n(5), n(5), n(5), n(5), n(5), n(3)},
       {0, 1, 1, 1, 1, 2, 2, 2, 2, 0}},
  };
  for (const Case& c : cases) {
    tBasicRhythm r;
    const int i = WriteVoice1(r, c.sig, c.notes);
    // A sentinel just past the voice checks that ComputeBeams stops at LastIndex[0].
    r.Events[i + 1].BeamGroup = 77;  // beyond the voice: must stay
    r.ComputeBeams(0);
    for (int k = 1; k <= i; ++k) EXPECT_EQ(r.Events[k].BeamGroup, c.groups[k - 1]) << c.name << " event " << k;
    EXPECT_EQ(r.Events[i + 1].BeamGroup, 77) << c.name;
    EXPECT_FALSE(r.Events[i].HookRight) << c.name;
  }
}

// A dotted eighth of 504 and a 16th of 168 fill one 672-tick beat and share a beam; the dotted
// note's hook points right toward the 16th.
TEST_F(RytmeGenerator, DottedEighthAndSixteenthHookDirections) {
  tBasicRhythm r;
  BuildVoice(r, 4, {{4, ntDotted, false}, {5, ntNormal, false}, {3, ntNormal, false}, {2, ntNormal, false}});
  r.ComputeBeams(0);
  EXPECT_EQ(r.Events[1].BeamGroup, 1);
  EXPECT_EQ(r.Events[2].BeamGroup, 1);
  // The 16th ends on the beat: its partial beam points left.
  EXPECT_FALSE(r.Events[2].HookRight);
  EXPECT_TRUE(r.Events[1].HookRight);
}

// A 32nd is 84 ticks and one bar of 4/2 is 5376, so 12 bars give 64512 ticks in 768 events; the
// preset value at 771 and the untouched 769 show nothing was written past the voice.
TEST_F(RytmeGenerator, AFullVoiceNeverSpillsIntoVoiceTwo) {
  // 12 bars of 4/2 in 32nds: 768 events, the longest rhythm there is.
  Seed(3);
  tBasicRhythm r;
  r.LoadSetup(MakeSetup({8}, {6}, 12));
  r.Events[771].Value = 2;
  r.LastIndex[1] = 771;
  r.Generate();
  EXPECT_EQ(r.LastIndex[0], 768);
  EXPECT_EQ(VoiceTicks(r), 64512);
  EXPECT_EQ(r.Events[768].BarEnd, 2);
  EXPECT_EQ(r.Events[768].BarNo, 12);
  EXPECT_EQ(r.Events[771].Value, 2);
  EXPECT_EQ(r.Events[769].Value, 0);
}

// Whether a beamed run stays inside one beat group of its bar.
bool BeamsInsideGroups(const tBasicRhythm& r, std::string& why) {
  int32_t pos = 0;
  int openGroup = 0;
  int32_t groupStart = 0;
  for (int i = 1; i <= r.LastIndex[0]; ++i) {
    const tQuestRhythm& e = r.Events[i];
    const int32_t inBar = pos % r.BarTicks;
    if (e.BeamGroup != 0) {
      if (e.BeamGroup != openGroup) {
        openGroup = e.BeamGroup;
        groupStart = pos;
      }
      // No beat-group start strictly between the group's start and this note's end.
      for (int32_t p = groupStart + 1; p < pos + e.Ticks; ++p)
        if (r.IsOnGroupStart(p)) {
          why = "event " + std::to_string(i) + " beamed across tick " + std::to_string(p);
          return false;
        }
    }
    (void)inBar;
    pos += e.Ticks;
  }
  return true;
}

// Every signature over 40 seeds, with rests, ties and three patterns: four bars of exact length,
// no two rests in a row, no tie after a rest, and PlayTicks equal to Ticks since no swing is set.
TEST_F(RytmeGenerator, PropertiesOverManySeedsAndEverySignature) {
  for (int sig = 1; sig <= kTimeSigCount; ++sig) {
    TRhythmExSetupV5 s = MakeSetup({sig}, {2, 3, 4, 5}, 4);
    s.Rests = 1;
    s.Ties = 1;
    s.Patterns[0] = s.Patterns[2] = s.Patterns[4] = 1;
    for (unsigned seed = 1; seed <= 40; ++seed) {
      // Mixing the signature into the seed gives each signature its own random sequences.
      Seed(seed * 31 + sig);
      tBasicRhythm r;
      r.LoadSetup(s);
      r.Generate();
      const std::string where = "sig " + std::to_string(sig) + " seed " + std::to_string(seed);
      EXPECT_EQ(VoiceTicks(r), 4 * r.BarTicks) << where;
      int bars = 0;
      for (int i = 1; i <= r.LastIndex[0]; ++i) {
        const tQuestRhythm& e = r.Events[i];
        if (i > 1) {
          EXPECT_FALSE(e.IsRest && r.Events[i - 1].IsRest) << where << " event " << i;
        }
        if (e.TiedToPrevious) {
          EXPECT_FALSE(r.Events[i - 1].IsRest) << where;
        }
        // Counts both ordinary bar ends (1) and the final one (2).
        if (e.BarEnd) ++bars;
        EXPECT_EQ(e.PlayTicks, e.Ticks) << where;
      }
      EXPECT_EQ(bars, 4) << where;
      std::string why;
      EXPECT_TRUE(BeamsInsideGroups(r, why)) << where << ": " << why;
    }
  }
  EXPECT_TRUE(kernel.ErrorBoxes.empty());
}

// Random setups from a fixed-seed mt19937 so failures repeat; swing may be on, so only the sum of
// PlayTicks, not each value, must match the written length.
TEST_F(RytmeGenerator, RandomSetupsNeverOverrunOrLeaveSilence) {
  std::mt19937 gen(99);
  for (int round = 0; round < 300; ++round) {
    TRhythmExSetupV5 s = MakeSetup({}, {}, 1);
    const int sig = 1 + int(gen() % kTimeSigCount);
    s.TimeSignatures[sig - 1] = 1;
    for (int v = 0; v < 6; ++v) s.NoteValues[v] = gen() % 3 == 0;
    for (int v = 1; v < 5; ++v) s.NoteValues2[v] = gen() % 5 == 0;
    for (int v = 0; v < 5; ++v) s.DottedValues[v] = gen() % 5 == 0;
    for (int p = 0; p < 8; ++p) s.Patterns[p] = gen() % 4 == 0;
    // A 32nd divides every other length, so any remaining span can be filled.
    s.NoteValues[5] = 1;  // a 32nd fills every span
    s.NumBars = uint8_t(1 + gen() % 12);
    s.Rests = gen() % 2;
    s.Ties = gen() % 2;
    s.Swing = uint8_t(gen() % 4);
    Seed(round);
    tBasicRhythm r;
    r.LoadSetup(s);
    r.Generate();
    const std::string where = "round " + std::to_string(round) + " sig " + std::to_string(sig);
    ASSERT_LE(r.LastIndex[0], kVoiceEvents) << where;
    EXPECT_EQ(VoiceTicks(r), s.NumBars * r.BarTicks) << where;
    int32_t played = 0;
    for (int i = 1; i <= r.LastIndex[0]; ++i) {
      EXPECT_GT(r.Events[i].PlayTicks, 0) << where << " event " << i;
      played += r.Events[i].PlayTicks;
      if (i > 1) {
        EXPECT_FALSE(r.Events[i].IsRest && r.Events[i - 1].IsRest) << where;
      }
    }
    EXPECT_EQ(played, VoiceTicks(r)) << where;  // swing only moves time
    EXPECT_EQ(r.Events[r.LastIndex[0]].BarEnd, 2) << where;
  }
}

// A whole note fills a 4/4 bar in one event, which must be a note even with rests allowed.
TEST_F(RytmeGenerator, ASingleEventIsNeverARest) {
  TRhythmExSetupV5 s = MakeSetup({4}, {1}, 1);
  s.Rests = 1;
  for (unsigned seed = 1; seed <= 50; ++seed) {
    tBasicRhythm r;
    Generate(r, s, seed);
    ASSERT_EQ(r.LastIndex[0], 1);
    EXPECT_FALSE(r.Events[1].IsRest);
    EXPECT_FALSE(r.FirstIsBarRest);
  }
}

// A dotted half is 2016 ticks; after one, 672 remain and no step fits, so the rhythm stops short
// of the 2688-tick bar and text 942 is shown.
TEST_F(RytmeGenerator, NoStepFitsEndsTheRhythmWithText942) {
  Seed(1);
  TRhythmExSetupV5 s = MakeSetup({4}, {}, 1);
  s.DottedValues[1] = 1;  // dotted halves only: 4/4 can't be filled
  tBasicRhythm r;
  r.LoadSetup(s);
  r.Generate();
  ASSERT_FALSE(kernel.ErrorBoxes.empty());
  EXPECT_EQ(kernel.ErrorBoxes.back().first, "no step fits");
  EXPECT_LT(VoiceTicks(r), 2688);
}

}  // namespace
