// SPDX-License-Identifier: GPL-3.0-or-later
// Rhythm correction (marking the changed notes) and rhythm dictation
// (writing a played rhythm down).
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "ExbaseTestSupport.h"
#include "exercises/ExcRhythmStaff.h"
#include "theory/ScreenInstrument.h"

using namespace tonetest;

namespace {

// One time signature and note value, and two changes per correction question.
void OnlyValues(TRhythmExSetupV5& o, int timeSig, int value, int bars) {
  exbasetest::OnlyValues(o, timeSig, value, bars);
  o.Corrections = 2;
}

template <class E>
struct StaffFixture {
  exbasetest::RhythmKernel Kernel;
  ToneSound Sound;
  exercisetest::TestPictures Pictures;
  exercisetest::ServiceScope Services{&Kernel, &Sound, &Pictures};
  SeededRandom Rng{5};
  RandomScope Rs{&Rng};
  exbasetest::Screen Scr;
  tExerciseSetupV5 Setup = DefaultExerciseSetup();
  E Ex;
  StaffFixture() {
    Kernel.Texts = {{230, "All found"}, {1235, "%d of %d"}, {811, "Perfect"}, {814, "%d of %d right"}};
    Kernel.Pass = 90;
    Ex.SetupSource = &Setup;
  }
  void Start() {
    Ex.LoadSettings();
    Scr.Attach(Ex);
    Ex.ResetExercise(true);
  }
};

// Rhythm dictation of one bar of quarters in the given time signature, its
// question made and its answer still empty.
struct DictationFixture : StaffFixture<TRhythmNotate> {
  explicit DictationFixture(int TimeSig) {
    OnlyValues(Setup.Ex11, TimeSig, 3, 1);
    Start();
    Ex.MakeQuestion();
  }
};

// A rhythm correction of one bar of quarters in 4/4, started.
struct QuarterBarCorrection : StaffFixture<TRhythmCorrection> {
  QuarterBarCorrection() {
    OnlyValues(Setup.Ex6, 4, 3, 1);
    Start();
  }
};

// Voice 2 as (value, type, rest, filler) rows.
struct Row {
  int Value;
  tNoteType Type;
  bool Rest, Filler;
  friend bool operator==(const Row&, const Row&) = default;
};
std::vector<Row> Answer(const tNotationRhythm& r) {
  std::vector<Row> out;
  for (int i = kVoiceEvents + 1; i <= r.LastIndex[1]; ++i) {
    const tQuestRhythm& e = r.Events[size_t(i)];
    out.push_back({e.Value, e.NoteType, e.IsRest, e.IsFiller});
  }
  return out;
}
int32_t AnswerTicks(const tNotationRhythm& r) {
  int32_t t = 0;
  for (int i = kVoiceEvents + 1; i <= r.LastIndex[1]; ++i) t += r.Events[size_t(i)].Ticks;
  return t;
}

struct NoteTool {
  NoteTool(int value, tNoteType type, bool rest = false) {
    CurrentNoteValue = value;
    NoteInputType = type;
    NoteInputRest = rest;
    NoteInputTie = false;
  }
  ~NoteTool() {
    CurrentNoteValue = nvQuarter;
    NoteInputType = ntNormal;
    NoteInputRest = false;
    NoteInputTie = false;
  }
};

}  // namespace

// --- rhythm correction -----------------------------------------------------

TEST(RhythmCorrection, ScoreCountsFoundChangesAgainstWrongMarks) {
  struct Case {
    std::vector<int> Changes, Marks;
    int Score;
    bool Right;
  };
  const Case cases[] = {
      {{1, 3}, {1, 3}, 100, true},
      {{1, 3}, {1, 2}, 25, false},  // one of two found, one wrong mark
      {{2}, {1, 4}, 0, false},      // wrong marks only
      {{2, 4}, {}, 0, false},
      {{}, {}, 100, true},          // no change could be made
      {{}, {3}, 50, false},
  };
  for (const Case& c : cases) {
    QuarterBarCorrection f;
    f.Ex.NewRhythm();
    tCorrectionRhythm& r = *f.Ex.CorrectionRhythm;
    ASSERT_EQ(r.LastIndex[0], 4);
    r.ChangeCount = uint8_t(c.Changes.size());
    for (size_t k = 0; k < c.Changes.size(); ++k) r.Changes[k + 1].EventIndex = uint16_t(c.Changes[k]);
    for (int m : c.Marks) f.Ex.Marks.set(size_t(m));
    f.Ex.CheckAnswer();
    EXPECT_EQ(f.Ex.LastScore, c.Score) << c.Changes.size() << " changes, " << c.Marks.size() << " marks";
    EXPECT_EQ(f.Ex.LastCorrect, c.Right);
    EXPECT_EQ(f.Ex.Questions, 1);
  }
}

TEST(RhythmCorrection, ResultTextNamesFoundAndMadeChanges) {
  QuarterBarCorrection f;
  f.Ex.NewQuestion();
  tCorrectionRhythm& r = *f.Ex.CorrectionRhythm;
  ASSERT_EQ(r.ChangeCount, 2);
  f.Ex.Marks.set(r.Changes[1].EventIndex);
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Scr.Info, "1 of 2");
  EXPECT_TRUE(f.Scr.StaffVisible[2]);  // the changed version is shown
}

TEST(RhythmCorrection, ShorterRhythmForATooLongQuestionLastsForThatQuestionOnly) {
  StaffFixture<TRhythmCorrection> f;
  OnlyValues(f.Setup.Ex6, 8, 6, 12);  // 4/2 in 32nds: 64 events a bar
  f.Start();
  tCorrectionRhythm& r = *f.Ex.CorrectionRhythm;
  EXPECT_EQ(r.NumBars, 3);  // 4 bars would need event 256
  EXPECT_LE(r.LastIndex[0], 255);
  EXPECT_EQ(f.Ex.SetupNumBars, 12);
  // The next question of a set-up that fits is as long as the set-up says.
  TRhythmExSetupV5 quarters = f.Setup.Ex6;
  OnlyValues(quarters, 4, 3, 12);
  r.LoadSetup(quarters);
  f.Ex.NewRhythm();
  EXPECT_EQ(r.NumBars, 12);
  EXPECT_EQ(r.LastIndex[0], 48);
}

TEST(RhythmCorrection, ClicksMarkAndUnmarkTheNoteUnderThem) {
  QuarterBarCorrection f;
  f.Ex.NewRhythm();
  tCorrectionRhythm& r = *f.Ex.CorrectionRhythm;
  for (int i = 1; i <= 4; ++i) {
    r.Events[size_t(i)].GlyphX = 40 * i;
    r.Events[size_t(i)].DisplayRow = 0;
  }
  f.Scr.ABTarget = nullptr;
  f.Ex.RhythmStaffMouseDown(0, 85, 30);  // right of note 2's glyph
  EXPECT_TRUE(f.Ex.Marks.test(2));
  EXPECT_EQ(f.Ex.Marks.count(), 1u);
  f.Ex.StaffMouseDown(79, 30);  // 80 - 8 <= 79: note 2 again
  EXPECT_FALSE(f.Ex.Marks.test(2));
  f.Ex.StaffMouseDown(30, 30);  // left of the first note - 9
  EXPECT_EQ(f.Ex.Marks.count(), 0u);
  f.Ex.StaffMouseDown(200, 80);  // row 1 holds no note
  EXPECT_EQ(f.Ex.Marks.count(), 0u);
  f.Ex.StaffMouseDown(165, 10);
  EXPECT_TRUE(f.Ex.Marks.test(4));
  f.Ex.CheckAnswer();
  f.Ex.StaffMouseDown(45, 10);  // after the check nothing changes
  EXPECT_FALSE(f.Ex.Marks.test(1));
}

TEST(RhythmCorrection, PracticeRunMarksTheChangesHeard) {
  StaffFixture<TRhythmCorrection> f;
  OnlyValues(f.Setup.Ex6, 4, 3, 2);
  f.Kernel.Texts[1225] = "Changed version";
  f.Kernel.Texts[1230] = "Mark the changes";
  f.Kernel.Texts[1220] = "Click the changed notes";
  f.Kernel.Texts[1240] = "Original";
  f.Kernel.Texts[1245] = "Changed";
  f.Start();
  EXPECT_EQ(f.Scr.Info2, "Click the changed notes");
  for (int q = 1; q <= 3; ++q) {
    f.Ex.NewQuestion();
    EXPECT_EQ(f.Ex.PlayCount, 1);
    EXPECT_EQ(f.Scr.Info, "Changed version");
    EXPECT_TRUE(f.Scr.Buttons[4].Enabled);
    f.Sound.Drain(f.Ex);
    EXPECT_EQ(f.Scr.Info, "Mark the changes");
    EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
    EXPECT_TRUE(f.Scr.Buttons[3].Enabled);
    // The unchanged rhythm, then the marks.
    f.Ex.PlayAnswer();
    f.Sound.Drain(f.Ex);
    const tCorrectionRhythm& r = *f.Ex.CorrectionRhythm;
    for (int c = 1; c <= r.ChangeCount; ++c) f.Ex.Marks.set(r.Changes[size_t(c)].EventIndex);
    f.Ex.CheckAnswer();
    EXPECT_EQ(f.Ex.LastScore, 100);
    EXPECT_EQ(f.Scr.Info, "All found");
    EXPECT_EQ(f.Scr.Icon, iiCorrect);
    EXPECT_EQ(f.Ex.ScoreSum, 100 * q);
    EXPECT_FALSE(f.Scr.Buttons[3].Enabled);
    EXPECT_TRUE(f.Scr.Buttons[0].Enabled);
    // After the check the changed version plays on the second staff.
    f.Ex.PlayQuestion();
    EXPECT_EQ(f.Scr.MarkedBar[2], 1);
    EXPECT_EQ(f.Scr.Info, "Changed");
    f.Sound.Drain(f.Ex);
    EXPECT_EQ(f.Scr.Info, "All found");
  }
}

TEST(RhythmCorrection, PlayLimitDisablesTheChangedVersion) {
  QuarterBarCorrection f;
  f.Ex.PlayLimit = 1;
  f.Ex.NewQuestion();
  f.Sound.Drain(f.Ex);
  EXPECT_FALSE(f.Scr.Buttons[1].Enabled);
  EXPECT_TRUE(f.Scr.Buttons[2].Enabled);  // the unchanged rhythm stays free
  f.Ex.CheckAnswer();
  f.Ex.StopPlaying(false, true);
  EXPECT_TRUE(f.Scr.Buttons[1].Enabled);
}

// --- rhythm dictation ------------------------------------------------------

TEST(RhythmDictation, EmptyBarsHoldOneBarRestOfTheTimeSignature) {
  struct Case {
    int TimeSig;
    std::vector<Row> Rows;
  };
  const Case cases[] = {
      {4, {{1, ntNormal, true, true}}},   // 4/4: a whole rest
      {3, {{2, ntDotted, true, true}}},   // 3/4: a dotted half rest
      {2, {{2, ntNormal, true, true}}},   // 2/4: a half rest
  };
  for (const Case& c : cases) {
    DictationFixture f(c.TimeSig);
    EXPECT_EQ(Answer(*f.Ex.NotationRhythm), c.Rows) << c.TimeSig;
    EXPECT_EQ(AnswerTicks(*f.Ex.NotationRhythm), f.Ex.NotationRhythm->BarTicks);
  }
}

TEST(RhythmDictation, QuarterIntoAnEmptyBarThenBehindTheFirst) {
  DictationFixture f(4);
  NoteTool tool(nvQuarter, ntNormal);
  f.Ex.InsertNote(771, 1, 771);
  tNotationRhythm& r = *f.Ex.NotationRhythm;
  ASSERT_GE(r.LastIndex[1], 772);
  EXPECT_EQ((Row{3, ntNormal, false, false}), Answer(r)[0]);
  for (size_t k = 1; k < Answer(r).size(); ++k) EXPECT_TRUE(Answer(r)[k].Filler);
  EXPECT_EQ(AnswerTicks(r), 2688);
  EXPECT_EQ(r.UndoCount, 1);
  EXPECT_TRUE(f.Scr.Undo);
  // A click right of the first quarter: the next one goes behind it.
  r.BarRow[1][1] = 0;
  r.BarEndX[1][1] = 500;
  for (int i = 771; i <= r.LastIndex[1]; ++i) {
    r.Events[size_t(i)].GlyphX = 40 + 60 * (i - 771);
    r.Events[size_t(i)].GlyphY = 20;
  }
  f.Ex.StaffMouseDown(0, 130, 20);
  ASSERT_GE(Answer(r).size(), 3u);
  EXPECT_EQ((Row{3, ntNormal, false, false}), Answer(r)[1]);
  EXPECT_TRUE(Answer(r)[2].Filler);
  EXPECT_EQ(AnswerTicks(r), 2688);
}

TEST(RhythmDictation, HalfNoteIsRefusedWhereItDoesNotFit) {
  DictationFixture f(4);
  tNotationRhythm& r = *f.Ex.NotationRhythm;
  {
    NoteTool dotted(nvHalf, ntDotted);
    f.Ex.InsertNote(771, 1, 771);
  }
  const std::vector<Row> before = Answer(r);
  ASSERT_EQ(before[0], (Row{2, ntDotted, false, false}));
  NoteTool half(nvHalf, ntNormal);
  f.Ex.InsertNote(772, 1, 771);
  EXPECT_EQ(Answer(r), before);
  EXPECT_EQ(r.UndoCount, 1);
}

TEST(RhythmDictation, OneUndoRemovesAWholeTriplet) {
  DictationFixture f(2);
  tNotationRhythm& r = *f.Ex.NotationRhythm;
  const std::vector<Row> empty = Answer(r);
  NoteTool triplet(nvEighth, ntTriplet);
  f.Ex.InsertNote(771, 1, 771);
  ASSERT_GE(r.LastIndex[1], 773);
  EXPECT_EQ(r.Events[771].TripletPos, 1);
  EXPECT_EQ(r.Events[772].TripletPos, 2);
  EXPECT_EQ(r.Events[773].TripletPos, 3);
  EXPECT_FALSE(r.Events[771].IsFiller);
  EXPECT_TRUE(r.Events[772].IsFiller && r.Events[773].IsFiller);
  EXPECT_EQ(AnswerTicks(r), r.BarTicks);
  EXPECT_EQ(r.UndoCount, 3);
  // The second place of the group written with the same tool.
  f.Ex.InsertNote(772, 1, 771);
  EXPECT_FALSE(r.Events[772].IsFiller);
  EXPECT_EQ(r.UndoCount, 5);
  f.Ex.Undo();
  EXPECT_TRUE(r.Events[772].IsFiller);
  f.Ex.Undo();
  EXPECT_EQ(Answer(r), empty);
  EXPECT_EQ(r.UndoCount, 0);
  EXPECT_FALSE(f.Scr.Undo);
}

TEST(RhythmDictation, ErasingTheOnlyNoteOfATripletRemovesTheGroup) {
  DictationFixture f(2);
  tNotationRhythm& r = *f.Ex.NotationRhythm;
  const std::vector<Row> empty = Answer(r);
  {
    NoteTool triplet(nvEighth, ntTriplet);
    f.Ex.InsertNote(771, 1, 771);
  }
  f.Ex.EraseNote(771);
  EXPECT_EQ(AnswerTicks(r), r.BarTicks);
  for (const Row& row : Answer(r)) EXPECT_NE(row.Type, ntTriplet);
  f.Ex.Undo();  // the erase taken back: the triplet is there again
  EXPECT_EQ(r.Events[771].NoteType, ntTriplet);
  EXPECT_FALSE(r.Events[771].IsFiller);
  (void)empty;
}

TEST(RhythmDictation, RightButtonStepsTheNoteToolAndNeverEdits) {
  DictationFixture f(4);
  f.Ex.EnabledNoteTools = 0x7F;
  NoteTool tool(nvQuarter, ntNormal);
  const std::vector<Row> before = Answer(*f.Ex.NotationRhythm);
  f.Ex.StaffMouseDown(1, 50, 20);
  EXPECT_EQ(CurrentNoteValue, nvEighth);
  EXPECT_EQ(Answer(*f.Ex.NotationRhythm), before);
}

TEST(RhythmDictation, PracticeRunWritesThePlayedRhythm) {
  StaffFixture<TRhythmNotate> f;
  OnlyValues(f.Setup.Ex11, 4, 3, 1);
  f.Kernel.Texts[1106] = "Write the rhythm";
  f.Start();
  EXPECT_TRUE(f.Ex.Answered);  // nothing taken before the first question
  // Question 1: four quarters written.
  f.Ex.NewQuestion();
  EXPECT_EQ(f.Scr.Info, "Write the rhythm");
  f.Sound.Drain(f.Ex);
  EXPECT_TRUE(f.Scr.Buttons[3].Enabled);
  {
    NoteTool tool(nvQuarter, ntNormal);
    for (int k = 0; k < 4; ++k) f.Ex.InsertNote(771 + k, 1, 771);
  }
  f.Ex.PlayAnswer();
  EXPECT_TRUE(f.Ex.PlayingAnswer);
  f.Sound.Drain(f.Ex);
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Ex.LastScore, 100);
  EXPECT_TRUE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Scr.Info, "Perfect");
  EXPECT_TRUE(f.Scr.StaffVisible[2]);
  // Edits and undo are ignored after the check.
  const std::vector<Row> written = Answer(*f.Ex.NotationRhythm);
  f.Ex.Undo();
  f.Ex.EraseNote(771);
  EXPECT_EQ(Answer(*f.Ex.NotationRhythm), written);
  // Question 2: checked without an edit (one whole rest): nothing right.
  f.Ex.NewQuestion();
  EXPECT_FALSE(f.Scr.StaffVisible[2]);
  f.Sound.Drain(f.Ex);
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Ex.LastScore, 0);
  EXPECT_EQ(f.Ex.Questions, 2);
  EXPECT_EQ(f.Ex.ScoreSum, 100);
  EXPECT_EQ(f.Scr.Info, "0 of 4 right");
}

// The grey rests that complete a bar are the program's: the text counts as
// extra only what the user wrote; the score still counts every extra event.
TEST(RhythmDictation, TextCountsOnlyTheExtraNotesTheUserWrote) {
  StaffFixture<TRhythmNotate> f;
  OnlyValues(f.Setup.Ex11, 4, nvHalf, 1);
  f.Kernel.Texts[815] = "%d of %d right, %d extra";
  f.Start();
  f.Ex.NewQuestion();
  f.Sound.Drain(f.Ex);
  // Two halves answered as a quarter and an eighth; the bar's end is an
  // eighth rest and a half rest of the program's.
  {
    NoteTool quarter(nvQuarter, ntNormal);
    f.Ex.InsertNote(771, 1, 771);
  }
  {
    NoteTool eighth(nvEighth, ntNormal);
    f.Ex.InsertNote(772, 1, 771);
  }
  ASSERT_EQ(Answer(*f.Ex.NotationRhythm),
            (std::vector<Row>{{3, ntNormal, false, false}, {4, ntNormal, false, false}, {4, ntNormal, true, true},
                              {2, ntNormal, true, true}}));
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Scr.Info, "1 of 2 right, 1 extra");
  // The eighth and the eighth rest both fall inside the first half.
  EXPECT_EQ(f.Ex.LastScore, 0);
}

// Random answers written with the exercise's own note entry: the text's
// extra notes are the events the user wrote that start inside a question
// note after the one compared with it (a note or rest takes the rests that
// follow it along), its right notes those marked right.
TEST(RhythmDictation, TextCountsAgreeWithRandomAnswers) {
  StaffFixture<TRhythmNotate> f;
  f.Kernel.Texts[812] = "Nearly";
  f.Kernel.Texts[815] = "%d of %d right, %d extra";
  f.Start();
  tNotationRhythm& r = *f.Ex.NotationRhythm;
  std::mt19937 rng(11);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  int texts = 0, withExtra = 0, wrong = 0;
  std::string first;
  for (int round = 0; round < 2000; ++round) {
    f.Ex.NewQuestion();
    f.Sound.Drain(f.Ex);
    for (int edits = 1 + pick(10); edits > 0; --edits) {
      if (pick(8) == 0) {
        f.Ex.EraseNote(kFirstAnswer + pick(r.LastIndex[1] - kFirstAnswer + 1));
        continue;
      }
      const tNoteType type = pick(4) == 0 ? ntDotted : pick(5) == 0 ? ntTriplet : ntNormal;
      NoteTool tool(nvHalf + pick(type == ntDotted ? 3 : 4), type, pick(4) == 0);
      // A place in a bar as a click finds it: before the bar's grey rests.
      const int bar = 1 + pick(std::max<int>(r.NumBars, 1));
      int barStart = kFirstAnswer;
      while (barStart <= r.LastIndex[1] && r.Events[size_t(barStart)].BarNo < bar) ++barStart;
      int barEnd = barStart;
      while (barEnd <= r.LastIndex[1] && r.Events[size_t(barEnd)].BarNo == bar) ++barEnd;
      int at = barStart + pick(barEnd - barStart + 1);
      while (at > barStart && r.Events[size_t(at - 1)].IsFiller && r.Events[size_t(at - 1)].NoteType != ntTriplet) --at;
      f.Ex.InsertNote(at, bar, barStart);
    }
    f.Ex.CheckAnswer();

    // The question in groups (ties and rests join the note before them).
    std::vector<std::pair<int32_t, int32_t>> groups;
    int32_t pos = 0;
    const int lastQ = r.LastIndex[0];
    for (int q = 1; q <= lastQ;) {
      int32_t len = NoteTicks(r.Events[size_t(q)].NoteType, r.Events[size_t(q)].Value);
      int k = q;
      while (k < lastQ && (r.Events[size_t(k + 1)].TiedToPrevious || r.Events[size_t(k + 1)].IsRest))
        ++k, len += NoteTicks(r.Events[size_t(k)].NoteType, r.Events[size_t(k)].Value);
      groups.emplace_back(pos, pos + len);
      pos += len;
      q = k + 1;
    }
    int right = 0;
    for (int q = 1; q <= lastQ; ++q) right += r.Events[size_t(q)].Verdict == hcCorrect;
    // The answer's onsets; per question group, the first event starting in
    // it is compared, every later one the user wrote is extra.
    const int lastA = r.LastIndex[1];
    std::vector<int32_t> onset(size_t(lastA + 1), 0);
    for (int i = kFirstAnswer, t = 0; i <= lastA; ++i) {
      onset[size_t(i)] = t;
      t += NoteTicks(r.Events[size_t(i)].NoteType, r.Events[size_t(i)].Value);
    }
    std::vector<bool> taken(size_t(lastA + 1), false);
    int extra = 0;
    for (const auto& [start, end] : groups) {
      bool compared = false;
      for (int i = kFirstAnswer; i <= lastA; ++i) {
        if (taken[size_t(i)] || onset[size_t(i)] < start || onset[size_t(i)] >= end) continue;
        if (!compared) {
          compared = true;
          for (int m = i; m < lastA && (r.Events[size_t(m + 1)].TiedToPrevious || r.Events[size_t(m + 1)].IsRest); ++m)
            taken[size_t(m + 1)] = true;
        } else if (!r.Events[size_t(i)].IsFiller) {
          ++extra;
        }
      }
    }
    int n = 0, textRight = -1, textN = -1, textExtra = 0;
    if (std::sscanf(f.Scr.Info.c_str(), "%d of %d right, %d extra%n", &textRight, &textN, &textExtra, &n) == 3 ||
        std::sscanf(f.Scr.Info.c_str(), "%d of %d right%n", &textRight, &textN, &n) == 2) {
      ++texts;
      withExtra += extra > 0;
      const bool agrees = n == int(f.Scr.Info.size()) && textRight == right && textExtra == extra;
      if (!agrees && wrong++ == 0)
        first = "\"" + f.Scr.Info + "\" with " + std::to_string(right) + " right and " + std::to_string(extra) +
                " extra written";
    }
  }
  EXPECT_GT(texts, 1000);
  EXPECT_GT(withExtra, 250);
  EXPECT_EQ(wrong, 0) << "of " << texts << " texts; the first: " << first;
}

TEST(RhythmDictation, HeldSoundFollowsTheRestsOption) {
  StaffFixture<TRhythmNotate> f;
  OnlyValues(f.Setup.Ex11, 4, 3, 1);
  f.Setup.Ex11.Rests = 1;
  f.Ex.LoadSettings();
  EXPECT_TRUE(f.Ex.HeldClapSound);
  f.Setup.Ex11.Rests = 0;
  f.Ex.LoadSettings();
  EXPECT_FALSE(f.Ex.HeldClapSound);
}

// --- both staff exercises ----------------------------------------------------

// A stop before the answer arms the time limit and the automatic replay; the
// user's own stop ends the automatic replay for the question; after the
// answer a stop arms nothing.
template <class E>
void StopArmsTheAnswerTimersOnlyBeforeTheAnswer(TRhythmExSetupV5 tExerciseSetupV5::*Options) {
  StaffFixture<E> f;
  OnlyValues(f.Setup.*Options, 4, 3, 1);
  f.Kernel.TimeLimit = 20;
  f.Start();
  f.Ex.TimeLimitOn = true;
  f.Ex.AutoReplay = true;
  f.Ex.NewQuestion();
  f.Scr.TimeLimitSeconds = 0;
  f.Scr.AutoRepeatEnabled = false;
  f.Ex.StopPlaying(false, true);
  EXPECT_EQ(f.Scr.TimeLimitSeconds, 20);
  EXPECT_TRUE(f.Scr.AutoRepeatEnabled);
  EXPECT_TRUE(f.Scr.Buttons[3].Enabled);
  EXPECT_FALSE(f.Scr.Buttons[4].Enabled);
  EXPECT_EQ(f.Ex.BarCounter, -1);

  f.Ex.StopPlaying(true, true);
  EXPECT_TRUE(f.Ex.AutoReplayStopped);
  EXPECT_FALSE(f.Scr.AutoRepeatEnabled);

  f.Ex.CheckAnswer();
  f.Ex.AutoReplayStopped = false;
  f.Ex.StopPlaying(false, true);
  EXPECT_EQ(f.Scr.TimeLimitSeconds, 0);
  EXPECT_FALSE(f.Scr.AutoRepeatEnabled);
  EXPECT_FALSE(f.Scr.Buttons[3].Enabled);
}

TEST(RhythmStaffExercises, StopArmsTheAnswerTimersOnlyBeforeTheAnswer) {
  {
    SCOPED_TRACE("rhythm correction");
    StopArmsTheAnswerTimersOnlyBeforeTheAnswer<TRhythmCorrection>(&tExerciseSetupV5::Ex6);
  }
  {
    SCOPED_TRACE("rhythm dictation");
    StopArmsTheAnswerTimersOnlyBeforeTheAnswer<TRhythmNotate>(&tExerciseSetupV5::Ex11);
  }
}

TEST(RhythmStaffExercises, AttachingGivesTheRhythmsVoicesTheirStaffs) {
  // The correction shows its rhythm (voice 1) on staff 1, the changed
  // version below; the dictation writes the answer (voice 2) on staff 1.
  tBasicStaff staff;
  StaffFixture<TRhythmCorrection> c;
  c.Scr.Staff1 = &staff;
  c.Start();
  EXPECT_EQ(c.Ex.CorrectionRhythm->StaffHolders[0], &staff);
  EXPECT_EQ(c.Ex.CorrectionRhythm->StaffHolders[1], nullptr);
  StaffFixture<TRhythmNotate> n;
  n.Scr.Staff1 = &staff;
  n.Start();
  EXPECT_EQ(n.Ex.NotationRhythm->StaffHolders[0], nullptr);
  EXPECT_EQ(n.Ex.NotationRhythm->StaffHolders[1], &staff);
}

// Every exercise asks and grades a question on the built-in set-up.
#include "exercises/ExcIntervalSam.h"
#include "exercises/ExcRhythmClap.h"

TEST(ExercisesOnTheBuiltInSetup, EachAsksAndGradesAQuestion) {
  exbasetest::RhythmKernel kernel;
  TManualClock clock;
  clock.Now = 500'000;
  exbasetest::ClockScope cs(&clock);
  exbasetest::Sequencer seq(clock);
  exercisetest::TestPictures pictures;
  exercisetest::ServiceScope services(&kernel, &seq, &pictures);
  SeededRandom rng(9);
  RandomScope rs(&rng);
  TIntervalSam ex3;
  TRhythmImitation ex4;
  TRhythmReading ex5;
  TRhythmCorrection ex6;
  TRhythmNotate ex11;
  for (TExerciseBaseClass* ex : std::initializer_list<TExerciseBaseClass*>{&ex3, &ex4, &ex5, &ex6, &ex11}) {
    exbasetest::Screen screen;
    seq.Stop();
    seq.Target = ex;
    ex->LoadSettings();
    screen.Attach(*ex);
    ex->ResetExercise(true);
    ex->NewQuestion();
    seq.RunFor(60'000);
    if (ex == &ex3) ex3.EvaluateAnswer(0);
    if (ex == &ex5) ex5.EvaluateAnswer();
    if (!ex->Answered) ex->CheckAnswer();
    if (ex == &ex4 && !ex4.Answered) ex4.EvaluateAnswer(true);
    EXPECT_TRUE(ex->Answered) << int(ex->ExNo);
    EXPECT_EQ(ex->Questions, 1) << int(ex->ExNo);
    EXPECT_TRUE(kernel.ErrorBoxes.empty()) << int(ex->ExNo);
    ex->StopPlaying(true, true);
    ex->DetachScreen();
  }
}
