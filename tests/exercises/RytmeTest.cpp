// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm model: time base, time-signature table, beat-group queries, the
// note-value filter of the rhythm set-up, melody exchange and clap sound.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ExerciseTestSupport.h"
#include "exercises/Rytme.h"

namespace {

TEST(RytmeTimeBase, NoteTicksTableOfAllValuesAndTypes) {
  const int32_t expected[3][6] = {{2688, 1344, 672, 336, 168, 84},
                                  {4032, 2016, 1008, 504, 252, 126},
                                  {1792, 896, 448, 224, 112, 56}};
  for (int t = 0; t < 3; ++t)
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(NoteTicks(tNoteType(t), v), expected[t][v - 1]) << t << "," << v;
  EXPECT_THROW(NoteTicks(ntNormal, 0), std::out_of_range);
  EXPECT_THROW(NoteTicks(ntNormal, 7), std::out_of_range);
  EXPECT_THROW(NoteTicks(tNoteType(3), 3), std::out_of_range);
}

TEST(RytmeTimeBase, TicksAndMillisecondsAtSeveralTempos) {
  struct Case { int32_t ticks; int tempo; int32_t ms; };
  const Case cases[] = {
      {672, 90, 672},    // at 90 a tick is a millisecond
      {672, 120, 504},   // 672 * 90 div 120
      {1344, 180, 672},
      {2688, 60, 4032},
      {100, 70, 128},    // 9000 div 70 = 128.57 -> truncated
      {1, 300, 0},
      {64512, 30, 193536},  // 12 bars of 4/2 at the slowest tempo
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TicksToMs(c.ticks, c.tempo), c.ms) << c.ticks << " at " << c.tempo;
  }
  EXPECT_EQ(MsToTicks(504, 120), 672);
  EXPECT_EQ(MsToTicks(1000, 90), 1000);
  EXPECT_EQ(MsToTicks(100, 70), 77);
  // No tempo yet: the reference tempo, never a division by zero.
  EXPECT_EQ(TicksToMs(672, 0), 672);
  EXPECT_EQ(MsToTicks(672, -5), 672);
}

TEST(RytmeTables, TimeSignaturesAndBarLengths) {
  struct Sig { int num, den, groups; bool beam; int bar32; };
  const Sig sigs[15] = {{},
                        {2, 2, 1, true, 32},  {2, 4, 1, false, 16}, {3, 4, 1, false, 24},
                        {4, 4, 1, false, 32}, {3, 8, 1, false, 12}, {6, 8, 1, false, 24},
                        {3, 2, 1, true, 48},  {4, 2, 4, true, 64},  {7, 8, 3, false, 28},
                        {9, 8, 1, false, 36}, {12, 8, 1, false, 48}, {5, 4, 1, false, 40},
                        {4, 8, 1, false, 16}, {5, 8, 2, false, 20}};
  for (int s = 1; s <= 14; ++s) {
    const TTaktart& t = TimeSigTable(s);
    EXPECT_EQ(t.Numerator, sigs[s].num) << s;
    EXPECT_EQ(t.Denominator, sigs[s].den) << s;
    EXPECT_EQ(t.GroupCount, sigs[s].groups) << s;
    EXPECT_EQ(t.BeamAcrossBeats, sigs[s].beam) << s;
    EXPECT_EQ(BarLength32(s), sigs[s].bar32) << s;
    // The bar in 32nds agrees with numerator / denominator.
    EXPECT_EQ(BarLength32(s), 32 * t.Numerator / t.Denominator) << s;
  }
  EXPECT_THROW(TimeSigTable(0), std::out_of_range);
  EXPECT_THROW(TimeSigTable(15), std::out_of_range);
  EXPECT_EQ(BarLength32(15), 0);

  const int minTie[9] = {0, 1, 2, 0, 3, 0, 0, 0, 4};
  for (int d = 1; d <= 8; ++d) EXPECT_EQ(MinTieValue(d), minTie[d]) << d;
}

TEST(RytmeTables, SetupValueLengthsPatternsAndTernaryEntries) {
  const int len[24] = {0, 32, 16, 8, 4, 2, 1, 32, 16, 8, 4, 48, 24, 12, 6, 3, 8, 12, 4, 6, 8, 2, 4, 16};
  for (int v = 1; v <= 23; ++v) EXPECT_EQ(SetupValueLength32(v), len[v]) << v;
  for (int v = 1; v <= 23; ++v) {
    const bool tern = (v >= 11 && v <= 15) || v == 17 || v == 19;
    EXPECT_EQ(IsTernaryValue(v), tern) << v;
  }
  // Every pattern lasts what its set-up entry says (entries 16..23).
  for (int p = 1; p <= 8; ++p) {
    int32_t ticks = 0;
    for (const tSetupNote& n : RhythmPattern(p)) ticks += NoteTicks(n.NoteType, n.Value);
    EXPECT_EQ(ticks, SetupValueLength32(15 + p) * 84) << "pattern " << p;
  }
  ASSERT_EQ(RhythmPattern(8).size(), 3u);
  EXPECT_EQ(RhythmPattern(8)[1].Value, nvQuarter);
  EXPECT_THROW(RhythmPattern(9), std::out_of_range);
}

class RytmeGroups : public ::testing::Test {
 protected:
  tBasicRhythm rhythm;
};

TEST_F(RytmeGroups, ConstructionStateAndQueriesBeforeASignatureIsSet) {
  EXPECT_EQ(rhythm.BarTicks, 2688);
  EXPECT_EQ(rhythm.BeatTicks, 0);
  EXPECT_EQ(rhythm.FinalValue, 0);
  EXPECT_EQ(rhythm.LastIndex[0], 0);
  EXPECT_EQ(rhythm.LastIndex[1], 770);
  EXPECT_EQ(rhythm.StaffHolders[0], nullptr);
  // No signature loaded: one group of a whole bar, no division by zero.
  EXPECT_TRUE(rhythm.IsOnGroupStart(0));
  EXPECT_FALSE(rhythm.IsOnGroupStart(672));
  EXPECT_TRUE(rhythm.IsOnBeat(2688));
  EXPECT_EQ(rhythm.GroupLengthAt(100), 2688);
  EXPECT_EQ(rhythm.TicksToGroupEnd(2687), 1);
}

TEST_F(RytmeGroups, SignatureFixesBeatBarAndGroupTicks) {
  rhythm.SetTimeSignature(9);  // 7/8
  EXPECT_EQ(rhythm.CurTimeSig, 9);
  EXPECT_EQ(rhythm.BeatTicks, 336);
  EXPECT_EQ(rhythm.BarTicks, 2352);
  EXPECT_EQ(rhythm.GroupTicks[1], 672);
  EXPECT_EQ(rhythm.GroupTicks[2], 672);
  EXPECT_EQ(rhythm.GroupTicks[3], 1008);
  EXPECT_EQ(rhythm.GroupTicks[4], 0);
  EXPECT_THROW(rhythm.SetTimeSignature(0), std::out_of_range);
  EXPECT_THROW(rhythm.SetTimeSignature(15), std::out_of_range);
  EXPECT_EQ(rhythm.CurTimeSig, 9);  // a refused signature changes nothing
}

struct GroupCase {
  int sig;
  int32_t pos;
  bool groupStart;
  bool onBeat;
  int32_t groupLength;
  int32_t toGroupEnd;
};

TEST_F(RytmeGroups, BeatAndGroupQueriesInFiveMeters) {
  const GroupCase cases[] = {
      // 2/2: one group of a half... of two halves, beats are quarters.
      {1, 0, true, true, 1344, 1344},
      {1, 672, false, true, 1344, 672},
      {1, 1344, true, true, 1344, 1344},
      {1, 2016, false, true, 1344, 672},
      {1, 336, false, false, 1344, 1008},
      {1, 2688, true, true, 1344, 1344},  // next bar
      // 3/4: three groups of a quarter; the last group repeats.
      {3, 0, true, true, 672, 672},
      {3, 672, true, true, 672, 672},
      {3, 1344, true, true, 672, 672},
      {3, 336, false, false, 672, 336},
      {3, 2015, false, false, 672, 1},
      // 5/8: dotted quarter + quarter.
      {14, 0, true, true, 1008, 1008},
      {14, 1008, true, true, 672, 672},
      {14, 672, false, false, 1008, 336},
      {14, 1344, false, false, 672, 336},
      {14, 1679, false, false, 672, 1},
      // 6/8: two dotted quarters; beats only on them.
      {6, 0, true, true, 1008, 1008},
      {6, 1008, true, true, 1008, 1008},
      {6, 336, false, false, 1008, 672},
      {6, 672, false, false, 1008, 336},
      {6, 2015, false, false, 1008, 1},
      // 7/8: quarter + quarter + dotted quarter.
      {9, 0, true, true, 672, 672},
      {9, 336, false, false, 672, 336},
      {9, 672, true, true, 672, 672},
      {9, 1344, true, true, 1008, 1008},
      {9, 1500, false, false, 1008, 852},
      {9, 2016, false, false, 1008, 336},
      {9, 2352, true, true, 672, 672},
  };
  for (const auto& c : cases) {
    rhythm.SetTimeSignature(c.sig);
    SCOPED_TRACE(testing::Message() << "signature " << c.sig << " at " << c.pos);
    EXPECT_EQ(rhythm.IsOnGroupStart(c.pos), c.groupStart);
    EXPECT_EQ(rhythm.IsOnBeat(c.pos), c.onBeat);
    EXPECT_EQ(rhythm.GroupLengthAt(c.pos), c.groupLength);
    EXPECT_EQ(rhythm.TicksToGroupEnd(c.pos), c.toGroupEnd);
  }
}

TEST_F(RytmeGroups, FourTwoHasFourHalfGroupsWithQuarterBeats) {
  rhythm.SetTimeSignature(8);
  EXPECT_EQ(rhythm.BarTicks, 5376);
  for (int32_t pos = 0; pos < 5376; pos += 336) {
    EXPECT_EQ(rhythm.IsOnGroupStart(pos), pos % 1344 == 0) << pos;
    EXPECT_EQ(rhythm.IsOnBeat(pos), pos % 672 == 0) << pos;
    EXPECT_EQ(rhythm.TicksToGroupEnd(pos), 1344 - pos % 1344) << pos;
  }
}

TEST(RytmeFilter, EmptySetBecomesEntryFour) {
  tByteSet values, sigs;
  sigs.set(4);
  FilterRhythmNoteValues(values, sigs, false);
  tByteSet expected;
  expected.set(4);  // entry 4 of the table: the eighth
  EXPECT_EQ(values, expected);
}

tByteSet Set(std::initializer_list<int> members) {
  tByteSet s;
  for (int m : members) s.set(m);
  return s;
}

TEST(RytmeFilter, ThreeEightOnly) {
  struct Case {
    const char* what;
    tByteSet in;
    bool drop;
    tByteSet out;
  };
  tByteSet all;
  for (int v = 1; v <= 23; ++v) all.set(v);
  tByteSet allButLong = all;
  for (int v : {1, 2, 7, 8, 11, 12, 23}) allButLong.reset(v);
  const Case cases[] = {
      // Everything longer than the 12 32nds of a 3/8 bar goes: whole, half,
      // triplet halves and quarters, dotted whole and half, pattern 8.
      {"all entries", all, false, allButLong},
      {"all entries, ternary dropped", all, true, allButLong},
      // A quarter alone cannot fill 3/8: entry 4 is added.
      {"quarter", Set({3}), false, Set({3, 4})},
      // Only values too long for the bar: all removed, entry 4 fills.
      {"whole and half", Set({1, 2}), false, Set({4})},
      // A dotted quarter fills the bar by itself.
      {"dotted quarter", Set({13}), false, Set({13})},
      {"dotted eighth and sixteenth", Set({14, 5}), true, Set({14, 5})},
      {"three eighths pattern", Set({17}), false, Set({17})},
  };
  const tByteSet threeEight = Set({5});
  for (const auto& c : cases) {
    tByteSet v = c.in;
    FilterRhythmNoteValues(v, threeEight, c.drop);
    EXPECT_EQ(v, c.out) << c.what;
  }
}

TEST(RytmeFilter, NoTimeSignatureRemovesNothing) {
  tByteSet v = Set({1, 11, 23});
  FilterRhythmNoteValues(v, tByteSet(), false);
  EXPECT_EQ(v, Set({1, 11, 23}));
}

TEST(RytmeMelody, NotesLoadIntoVoiceOneAndStoreBack) {
  tBasicRhythm rhythm;
  std::array<tNoteEx, 3> notes{};
  const uint8_t values[3] = {3, 4, 2};
  for (int i = 0; i < 3; ++i) {
    notes[i].NoteValue = values[i];
    notes[i].Weight = uint8_t(i + 1);
    notes[i].EndMark = i == 2 ? 2 : 0;
    notes[i].BeamGroup = i == 1 ? 5 : 0;
    notes[i].HookRight = i == 1;
  }
  rhythm.LoadFromNotes(notes, 3);
  EXPECT_EQ(rhythm.LastIndex[0], 3);
  EXPECT_EQ(rhythm.Events[1].Ticks, 672);
  EXPECT_EQ(rhythm.Events[2].Ticks, 336);
  EXPECT_EQ(rhythm.Events[3].Ticks, 1344);
  EXPECT_EQ(rhythm.Events[3].BarEnd, 2);
  EXPECT_EQ(rhythm.Events[2].BeamGroup, 5);
  EXPECT_TRUE(rhythm.Events[2].HookRight);

  rhythm.Events[2].PlayTicks = 448;  // swing-adjusted
  rhythm.Events[2].Weight = 0;
  std::array<tNoteEx, 3> back{};
  rhythm.StoreToNotes(back);
  EXPECT_EQ(back[1].Duration, 448);
  EXPECT_EQ(back[1].Weight, 0);
  EXPECT_EQ(back[0].NoteValue, 3);
  EXPECT_EQ(back[2].EndMark, 2);

  // A note value outside 1..6 or more notes than a voice holds is refused.
  notes[1].NoteValue = 7;
  EXPECT_THROW(rhythm.LoadFromNotes(notes, 3), std::out_of_range);
  EXPECT_THROW(rhythm.LoadFromNotes(notes, 771), std::out_of_range);
  EXPECT_THROW(rhythm.Event(1541), std::out_of_range);
  EXPECT_NO_THROW(rhythm.Event(1540));
}

TEST(RytmeRhythms, SubclassInitialState) {
  tClapRhythm clap;
  EXPECT_EQ(clap.AnswerCount, 0);
  EXPECT_FALSE(clap.EvaluateLength);
  tNotationRhythm notation;
  EXPECT_EQ(notation.UndoCount, 0);
  tCorrectionRhythm correction;
  EXPECT_EQ(correction.ChangeCount, 0);
  EXPECT_EQ(correction.BarTicks, 2688);
}

TEST(RytmeRhythms, PicturesComeFromTheRegistryAndAMissingNoteImageIsReported) {
  exercisetest::TestPictures pictures;
  exercisetest::TestKernel kernel;
  exercisetest::ServiceScope scope(&kernel, nullptr, &pictures);
  pictures.Missing = "RytmeOps.SpeedButton4";
  tBasicRhythm rhythm;
  // The first three note pictures were read, then the failure was shown.
  EXPECT_FALSE(rhythm.NoteImages[3].isNull());
  EXPECT_TRUE(rhythm.NoteImages[4].isNull());
  ASSERT_EQ(kernel.ErrorBoxes.size(), 1u);
  EXPECT_EQ(kernel.ErrorBoxes[0].first, "error reading noteimages");
  // Time-signature pictures: SpeedButton11 is 2/2 ... SpeedButton24 is 5/8.
  EXPECT_EQ(rhythm.TimeSigs[1].Picture.width(), 11);
  EXPECT_EQ(rhythm.TimeSigs[14].Picture.width(), 24);
  EXPECT_EQ(rhythm.TimeSigs[14].Numerator, 5);
}

TEST(RytmeClapSound, KindAndWaveFile) {
  exercisetest::TestKernel kernel;
  exercisetest::TestSound sound;
  exercisetest::ServiceScope scope(&kernel, &sound, nullptr);
  kernel.ClapFiles[0] = "TapClap.wav";
  kernel.ClapFiles[1] = "HeldClap.wav";
  kernel.Media = "/media/";

  // Without a sound-card delay (MIDI clap) the kind is only stored.
  kernel.Delay = 0;
  SetClapSoundKind(1);
  EXPECT_EQ(ClapSoundKind(), 1);
  EXPECT_EQ(ClapSoundPlayer(), nullptr);

  // With a delay a changed kind loads its wave file.
  kernel.Delay = 120;
  SetClapSoundKind(0);
  ASSERT_NE(ClapSoundPlayer(), nullptr);
  EXPECT_EQ(ClapSoundPlayer()->FileName(), "/media/TapClap.wav");
  // The same kind again does not reload.
  IWavePlayer* before = ClapSoundPlayer();
  SetClapSoundKind(0);
  EXPECT_EQ(ClapSoundPlayer(), before);
  // A change between two wave kinds sounds the new kind.
  SetClapSoundKind(1);
  ASSERT_NE(ClapSoundPlayer(), nullptr);
  EXPECT_EQ(ClapSoundPlayer()->FileName(), "/media/HeldClap.wav");
  // A kind without a file frees the player (the MIDI clap voice sounds).
  kernel.ClapFiles[0].clear();
  SetClapSoundKind(0);
  EXPECT_EQ(ClapSoundPlayer(), nullptr);
  ResetClapSound();
}

}  // namespace

namespace {

TEST(RytmeGlyphs, NoteAndTimeSignaturePicturesComeFromTheRegistry) {
  tBasicRhythm rhythm;  // the program's own picture registry
  for (int v = 1; v <= 6; ++v) {
    ASSERT_FALSE(rhythm.NoteImages[v].isNull()) << v;
    EXPECT_EQ(rhythm.NoteImages[v].size(), QSize(20, 30)) << v;
  }
  for (int s = 1; s <= 14; ++s) {
    ASSERT_FALSE(rhythm.TimeSigs[s].Picture.isNull()) << s;
    EXPECT_EQ(rhythm.TimeSigs[s].Picture.height(), 50) << s;
  }
  // The quarter's head sits where the drawing puts the staff line (row y + 42
  // with the picture at y + 17): a filled head at 25, a stem above it in
  // column 8, where beams drawn from x + 8 meet it; the half note's head is
  // open.
  const QImage quarter = rhythm.NoteImages[nvQuarter];
  EXPECT_GT(qAlpha(quarter.pixel(4, 25)), 200);
  EXPECT_GT(qAlpha(quarter.pixel(8, 10)), 100);
  EXPECT_GT(qAlpha(quarter.pixel(8, 1)), 100);
  EXPECT_EQ(qAlpha(quarter.pixel(11, 10)), 0);
  EXPECT_LT(qAlpha(rhythm.NoteImages[nvHalf].pixel(4, 25)), 60);
  EXPECT_EQ(qAlpha(rhythm.NoteImages[nvWhole].pixel(11, 10)), 0);  // no stem
}

}  // namespace
