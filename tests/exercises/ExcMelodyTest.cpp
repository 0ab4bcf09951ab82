// SPDX-License-Identifier: GPL-3.0-or-later
// The melody generator and a practice run of melodic dictation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ExTonesIDTestSupport.h"
#include "exercises/ExcMelody.h"
#include "theory/NoteUtils.h"

using namespace tonetest;

namespace {

// Fixture that wires a dictation exercise to the shared setup and a default item library, then
// sets a pitch range of 55 to 79 and no rhythm; each test changes the setup reference O before
// calling Make.
struct Melody : ToneFixture {
  tExMelodicDict Ex;
  TToneDataV5 Lib = DefaultItemLibrary();
  // A reference into Setup, so changes made through O are what the exercise reads from
  // SetupSource.
  TMelodyExSetupV5& O = Setup.Ex9;
  Melody() {
    Ex.SetupSource = &Setup;
    Ex.LibrarySource = &Lib;
    O.RangeAndRoot = 0x10;
    O.RootsNkeys.LowestTone = 55;
    O.RootsNkeys.HighestTone = 79;
    O.Rhythms = 0;
  }
  // StaffKey is reset before every call. The generator's tone count and tones are written into the
  // exercise's own members, where the tests read them.
  bool Make() {
    Ex.StaffKey = 0;
    return Ex.MakeMelody(O, Lib, Ex.ToneCount, Ex.QuestionTones);
  }
  // Only the first ToneCount entries are melody; later entries of QuestionTones can hold older
  // values.
  std::vector<int> Pitches() const {
    std::vector<int> p;
    for (int i = 0; i < Ex.ToneCount; ++i) p.push_back(Ex.QuestionTones[size_t(i)].Note.Tone);
    return p;
  }
};

// A melody fixture whose random numbers come from `seed`.
struct SeededMelody : Melody {
  // R is declared before Rs, so it is built first and Rs gets the address of a seeded generator;
  // swapping the two declarations would break that order.
  explicit SeededMelody(uint32_t seed) : R(seed), Rs(&R) {}
  SeededRandom R;
  RandomScope Rs;
};

// Items are numbered from 1. Each semitone becomes a tone of 60 plus it, and the count is the
// number given; for example {0, 7} stores 60 and 67 with a count of 2. The tests select item n
// with ScaleNo n - 1.
void SetScale(TToneDataV5& lib, int item, std::initializer_list<int> semitones) {
  tBasicChord& d = lib.Scales.Defs[item - 1];
  // Clears every earlier tone so that none outlives a shorter new list.
  d = tBasicChord{};
  int n = 0;
  for (int s : semitones) d[size_t(n++)].Tone = int8_t(60 + s);
  lib.Scales.Count[item - 1] = uint8_t(n);
}

}  // namespace

// Without rhythm every tone is a whole note, the weights run symmetrically 2, 1, 0, 1, 2, and only
// the last tone carries an end mark.
TEST(MelodyGenerator, WithoutRhythmFiveWholeNotesWithWeights) {
  Melody m;
  m.O.NumTones = 5;
  ASSERT_TRUE(m.Make());
  ASSERT_EQ(m.Ex.ToneCount, 5);
  const int weights[5] = {2, 1, 0, 1, 2};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.Ex.QuestionTones[size_t(i)].NoteValue, nvWhole);
    EXPECT_EQ(m.Ex.QuestionTones[size_t(i)].Weight, weights[i]);
    EXPECT_EQ(m.Ex.QuestionTones[size_t(i)].EndMark, i == 4 ? 1 : 0);
  }
}

// Only half and quarter notes are offered (value n sits at index n - 1). The final value must be
// the half, every end mark must fall on a multiple of 2688 ticks, and the two bars must total
// 5376.
TEST(MelodyGenerator, WithRhythmFillsWholeBarsAndEndsOnTheLongestValue) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SeededMelody m(seed);
    m.O.Rhythms = 1;
    m.O.NumBars = 2;
    for (auto& v : m.O.NoteValues) v = 0;
    m.O.NoteValues[1] = m.O.NoteValues[2] = 1;  // half and quarter
    ASSERT_TRUE(m.Make());
    EXPECT_EQ(m.Ex.Rhythm->FinalValue, 2);
    int ticks = 0, bars = 0;
    for (int i = 0; i < m.Ex.ToneCount; ++i) {
      const tNoteEx& t = m.Ex.QuestionTones[size_t(i)];
      ASSERT_TRUE(t.NoteValue == 2 || t.NoteValue == 3);
      ticks += NoteTicks(ntNormal, t.NoteValue);
      if (t.EndMark) {
        EXPECT_EQ(ticks % 2688, 0);
        ++bars;
      }
    }
    EXPECT_EQ(ticks, 2 * 2688);
    EXPECT_EQ(bars, 2);
  }
}

// The melody's rhythm comes from the rhythm generator: its beams, a number
// of bars the tone list can hold, and quarters when the set-up chose nothing.
TEST(MelodyGenerator, RhythmComesFromTheRhythmGenerator) {
  struct Case {
    const char* what;
    std::vector<int> values;  // note values 1..5 offered
    int bars;
    int expectBars;
    bool expectBeams;
    // Zero leaves the note value of each tone unchecked.
    int onlyValue;  // every tone has this value (0 = not checked)
  };
  // The third case asks for 200 bars but expects 4, the most the tone list is taken to hold.
  const Case cases[] = {
      {"eighths are beamed", {4}, 2, 2, true, 4},
      {"nothing chosen gives quarters", {}, 1, 1, false, 3},
      {"a damaged bar count holds four bars", {5}, 200, 4, true, 5},
  };
  for (const Case& c : cases) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      SeededMelody m(seed);
      m.O.Rhythms = 1;
      m.O.NumBars = uint8_t(c.bars);
      for (auto& v : m.O.NoteValues) v = 0;
      // Patterns are cleared as well, so only the listed note values can shape the rhythm.
      for (auto& p : m.O.Patterns) p = 0;
      for (int v : c.values) m.O.NoteValues[size_t(v - 1)] = 1;
      ASSERT_TRUE(m.Make()) << c.what;
      int ticks = 0;
      bool beamed = false;
      for (int i = 0; i < m.Ex.ToneCount; ++i) {
        const tNoteEx& t = m.Ex.QuestionTones[size_t(i)];
        if (c.onlyValue) {
          EXPECT_EQ(t.NoteValue, c.onlyValue) << c.what;
        }
        ticks += NoteTicks(ntNormal, t.NoteValue);
        beamed = beamed || t.BeamGroup != 0;
      }
      EXPECT_EQ(ticks, c.expectBars * 2688) << c.what;
      EXPECT_EQ(beamed, c.expectBeams) << c.what;
      // The last tone closes the melody with an end mark of 1 in every case.
      EXPECT_EQ(m.Ex.QuestionTones[size_t(m.Ex.ToneCount - 1)].EndMark, 1) << c.what;
    }
  }
}

TEST(MelodyGenerator, LastToneOfMajorScaleIsFirstThirdOrFifthDegree) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SeededMelody m(seed);
    m.O.NumTones = 4;
    ASSERT_TRUE(m.Make());
    const int last = m.Ex.QuestionTones[size_t(m.Ex.ToneCount - 1)].Note.Tone;
    // FloorMod keeps the class in 0..11 even below the root; for example tone 55 with RootBase 60
    // gives -5, which becomes 7, the fifth.
    const int pc = FloorMod(last - m.Ex.RootBase, 12);
    EXPECT_TRUE(pc == 0 || pc == 4 || pc == 7) << seed;
    EXPECT_EQ(m.Ex.QuestionTones[size_t(m.Ex.ToneCount - 1)].Mark, qrCorrect);
  }
}

TEST(MelodyGenerator, OneToneMelodyIsAnyScaleToneInRange) {
  std::set<int> seen;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SeededMelody m(seed);
    m.O.NumTones = 1;
    ASSERT_TRUE(m.Make());
    const int p = m.Ex.QuestionTones[0].Note.Tone;
    EXPECT_GE(p, 55);
    EXPECT_LE(p, 79);
    const int rel = FloorMod(p - m.Ex.RootBase, 12);
    EXPECT_TRUE(rel == 0 || rel == 2 || rel == 4 || rel == 5 || rel == 7 || rel == 9 || rel == 11);
    seen.insert(rel);
  }
  // Over 60 seeds, more than three distinct classes shows the single tone is not limited to 0, 4
  // and 7.
  EXPECT_GT(seen.size(), 3u);  // not only the chord degrees
}

TEST(MelodyGenerator, WholeToneAndChromaticScalesUseCAndNoTonic) {
  for (int scale : {9, 10}) {
    Melody m;
    m.O.ScaleNo = uint8_t(scale);
    m.O.TonicOptions = 0x11;
    m.Ex.LoadSettings();
    // A nonzero key set beforehand shows that choosing the question resets it to 0.
    m.Ex.StaffKey = 3;
    m.Ex.ChooseQuestionItem();
    EXPECT_EQ(m.Ex.StaffKey, 0);
    EXPECT_FALSE(m.Ex.PlayTonic);
    EXPECT_EQ(m.Ex.RefOffset, 0);
  }
}

TEST(MelodyGenerator, ProgressionWithoutRhythmStaysOnTheLastChord) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SeededMelody m(seed);
    m.O.ScaleNo = 50;  // progression 8 (IV - V - I in C)
    m.O.NumTones = 4;
    ASSERT_TRUE(m.Make());
    EXPECT_EQ(m.Ex.StaffMode, 0);
    const int last = m.Ex.QuestionTones[3].Note.Tone;
    const int pc = FloorMod(last - m.Ex.RootBase, 12);
    EXPECT_TRUE(pc == 0 || pc == 4 || pc == 7) << seed;
    // The last tone keeps the chord type of the progression's final chord.
    EXPECT_EQ(m.Ex.QuestionTones[3].Note.ChordType, 11);
  }
}

TEST(MelodyGenerator, NoLastToneInRangeReportsAndKeepsOldPitches) {
  Melody m;
  m.O.RootsNkeys.LowestTone = 61;
  m.O.RootsNkeys.HighestTone = 61;  // C sharp only: no degree of C major
  // A text is registered under the index the generator reports, so the error box can be compared
  // by string.
  m.Kernel.Texts[1945] = "no tone";
  m.O.NumTones = 3;
  // Known pitches 40..42 placed beforehand show that a failed call leaves the old tones untouched.
  for (int i = 0; i < 3; ++i) m.Ex.QuestionTones[size_t(i)].Note.Tone = int8_t(40 + i);
  EXPECT_FALSE(m.Make());
  ASSERT_FALSE(m.Kernel.ErrorBoxes.empty());
  EXPECT_EQ(m.Kernel.ErrorBoxes.back().first, "no tone");
  EXPECT_EQ(m.Ex.QuestionTones[1].Note.Tone, 41);
}

TEST(MelodyGenerator, OneToneCustomScaleAndEmptyRangeDoNotBreak) {
  Melody m;
  // A scale of one degree, used here with a range of one pitch, must still yield a full melody.
  SetScale(m.Lib, 40, {0});
  m.O.ScaleNo = 39;
  m.O.NumTones = 6;
  m.O.MaxInterval = 7;
  m.O.MaxAmbit = 7;
  m.O.RootsNkeys.LowestTone = 60;
  m.O.RootsNkeys.HighestTone = 60;  // Random over nothing: the single pitch
  ASSERT_TRUE(m.Make());
  for (int p : m.Pitches()) EXPECT_EQ(p, 60);
}

// Every melody keeps its step and ambitus limits and its range, over many
// seeds, scales (also of two and three degrees), limits and rhythms.
TEST(MelodyGenerator, PropertyStepAmbitusAndRange) {
  struct Scale { int no; std::vector<int> classes; };
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SeededMelody m(seed);
    SetScale(m.Lib, 41, {0, 7});
    SetScale(m.Lib, 42, {0, 4, 7, 12});
    const int scales[] = {0, 1, 5, 6, 9, 10, 11, 40, 41, 50, 53, 55};
    m.O.ScaleNo = uint8_t(scales[seed % 12]);
    // Seed 10 gives a step limit of 4, an ambitus of max(4, 2) = 4, 11 tones, no rhythm, 3 bars
    // and a range of 58 to 80.
    m.O.MaxInterval = uint8_t(1 + seed % 7);
    // The ambitus is never smaller than the step limit, so the two limits can always be met
    // together.
    m.O.MaxAmbit = uint8_t(std::max<int>(m.O.MaxInterval, 1 + (seed / 7) % 7));
    m.O.NumTones = uint8_t(1 + seed % 11);
    m.O.Rhythms = seed % 3 == 0;
    m.O.NumBars = uint8_t(1 + seed % 4);
    for (auto& v : m.O.NoteValues) v = 0;
    m.O.NoteValues[1 + seed % 4] = 1;
    m.O.NoteValues[2] = 1;
    m.O.RootsNkeys.LowestTone = uint8_t(48 + seed % 10);
    m.O.RootsNkeys.HighestTone = uint8_t(m.O.RootsNkeys.LowestTone + 12 + seed % 13);
    m.Ex.StaffKey = int(seed % 13) - 6;
    // Combinations for which no melody can be made are skipped; only melodies that were made are
    // checked.
    if (!m.Ex.MakeMelody(m.O, m.Lib, m.Ex.ToneCount, m.Ex.QuestionTones)) continue;
    const auto p = m.Pitches();
    ASSERT_FALSE(p.empty());
    // The step and ambitus limits are counted in staff steps and turned into semitones through the
    // table, offset by 14.
    const int imax = StaffStepSemitones[size_t(m.O.MaxInterval + 14)];
    const int amax = StaffStepSemitones[size_t(m.O.MaxAmbit + 14)];
    for (size_t i = 0; i < p.size(); ++i) {
      // Pitches are checked against the range the exercise computed for itself, not against the
      // setup's raw bounds.
      EXPECT_GE(p[i], m.Ex.MelodyLow) << seed;
      EXPECT_LE(p[i], m.Ex.MelodyHigh) << seed;
      if (i > 0) {
        EXPECT_LE(std::abs(p[i] - p[i - 1]), imax) << seed;
      }
    }
    EXPECT_LE(*std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end()), amax) << seed;
    // ScaleNo 40 selects item 41, which holds the classes 0 and 7.
    if (m.O.ScaleNo == 40) {
      for (int x : p) EXPECT_TRUE(FloorMod(x - m.Ex.RootBase, 12) == 0 || FloorMod(x - m.Ex.RootBase, 12) == 7);
    }
    if (m.O.ScaleNo == 41)
      for (int x : p) {
        const int c = FloorMod(x - m.Ex.RootBase, 12);
        EXPECT_TRUE(c == 0 || c == 4 || c == 7) << seed;
      }
  }
}

// A step limit of 1 allows at most 2 semitones between neighbours; an ambitus of 3 allows a span
// of at most 5.
TEST(MelodyGenerator, LimitsOfASecondAndAFourth) {
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SeededMelody m(seed);
    m.O.MaxInterval = 1;
    m.O.MaxAmbit = 3;
    m.O.NumTones = 8;
    ASSERT_TRUE(m.Make());
    const auto p = m.Pitches();
    for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(std::abs(p[i] - p[i - 1]), 2);
    EXPECT_LE(*std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end()), 5);
  }
}

// New question -> playback drained -> answer on the piano -> check -> score.
TEST(MelodicDictationPractice, RunWithAndWithoutRhythm) {
  for (bool rhythm : {false, true}) {
    Melody m;
    m.O.Rhythms = rhythm;
    m.O.NumBars = 1;
    m.Ex.LoadSettings();
    m.Screen.Attach(m.Ex);
    SeededRandom r(5);
    RandomScope rs(&r);
    m.Ex.NewQuestion();
    ASSERT_GT(m.Ex.ToneCount, 0);
    // With rhythm the question plays melodically; without it, as an upward arpeggio.
    EXPECT_EQ(m.Ex.CurrentPlayStyle, rhythm ? ptMelodic : ptArpUp);
    ASSERT_FALSE(m.Sound.AllQueued.empty());
    m.Sound.Drain(m.Ex);
    // After the queued sound is drained, button 4 is disabled.
    EXPECT_FALSE(m.Screen.Buttons[4].Enabled);
    for (int i = 0; i < m.Ex.ToneCount; ++i) {
      const tNoteEx& q = m.Ex.QuestionTones[size_t(i)];
      // The global note value is set before each key so the answer takes the rhythm of the
      // question.
      CurrentNoteValue = q.NoteValue;
      m.Ex.InstrumentMouseDown(iiPiano, q.Note.Tone);
      m.Ex.InstrumentMouseUp(false);
    }
    ASSERT_EQ(m.Ex.AnswerCount, m.Ex.ToneCount);
    m.Ex.CheckAnswer();
    EXPECT_TRUE(m.Ex.Answered);
    EXPECT_TRUE(m.Ex.LastCorrect);
    EXPECT_EQ(m.Ex.LastScore, 100);
    EXPECT_EQ(m.Ex.Questions, 1);
    EXPECT_EQ(m.Ex.ScoreSum, 100);
  }
}

// A wrong answer with rhythm: the melody shown after it is written in its
// own bars, and no beam runs from the answer's last tone into it.
TEST(MelodicDictationPractice, TheMelodyAfterAWrongAnswerHasItsOwnBarsAndBeams) {
  // One fixture serves all four seeds, so each new question follows the previous wrong answer.
  Melody m;
  m.O.Rhythms = 1;
  m.O.NumBars = 2;
  m.O.NumTones = 8;
  std::fill(std::begin(m.O.NoteValues), std::end(m.O.NoteValues), 0);
  m.O.NoteValues[3 - 1] = 1;  // quarters
  m.O.NoteValues[4 - 1] = 1;  // eighths
  m.Ex.LoadSettings();
  m.Screen.Attach(m.Ex);
  for (int seed : {3, 5, 8, 13}) {
    SCOPED_TRACE(seed);
    SeededRandom r(seed);
    RandomScope rs(&r);
    m.Ex.NewQuestion();
    m.Sound.Drain(m.Ex);
    ASSERT_GT(m.Ex.ToneCount, 1);
    // Only the melody's first tone, as the given first tone is.
    const tNoteEx& first = m.Ex.QuestionTones[0];
    CurrentNoteValue = first.NoteValue;
    m.Ex.InstrumentMouseDown(iiPiano, first.Note.Tone);
    m.Ex.InstrumentMouseUp(false);
    // Copying the beam group makes the single answer tone look like the melody's first tone, which
    // could beam it into the melody shown after it.
    m.Ex.AnswerTones[0].BeamGroup = first.BeamGroup;
    m.Ex.CheckAnswer();
    ASSERT_FALSE(m.Ex.LastCorrect);
    // The displayed tones from index AnswerCount onward are the melody written after the answer.
    const int from = m.Ex.AnswerCount, shown = m.Ex.DisplayedToneCount();
    ASSERT_EQ(shown - from, m.Ex.ToneCount);
    EXPECT_GE(m.Ex.AnswerTones[size_t(from - 1)].EndMark, 1) << "a bar line after the answer";
    if (first.BeamGroup != 0) {
      EXPECT_NE(m.Ex.AnswerTones[size_t(from - 1)].BeamGroup, m.Ex.AnswerTones[size_t(from)].BeamGroup);
    }
    int ticks = 0, barLines = 0;
    for (int i = from; i < shown; ++i) {
      const tNoteEx& t = m.Ex.AnswerTones[size_t(i)];
      ticks += NoteTicks(ntNormal, t.NoteValue);
      // The last displayed tone must carry 2, a tone ending a bar of 2688 ticks carries 1, and
      // every other tone carries 0.
      const int want = i == shown - 1 ? 2 : ticks % 2688 == 0 ? 1 : 0;
      EXPECT_EQ(t.EndMark, want) << i;
      barLines += t.EndMark == 1;
    }
    EXPECT_EQ(barLines, 1) << "two bars, one line between them";
  }
}
