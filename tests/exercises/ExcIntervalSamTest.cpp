// SPDX-License-Identifier: GPL-3.0-or-later
// Interval comparison: which of two played intervals is the larger one.
#include <cstdlib>

#include <gtest/gtest.h>

#include "ExbaseTestSupport.h"
#include "exercises/ExcIntervalSam.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

using namespace tonetest;

namespace {

struct IntervalFixture : ToneFixtureOn<exbasetest::Screen> {
  TToneDataV5 Library = DefaultItemLibrary();
  SeededRandom Rng{7};
  RandomScope Rs{&Rng};
  TIntervalSam Ex;

  // Intervals i of the default library have i - 1 semitones.
  void Select(std::initializer_list<int> items, int low, int high, bool sameRoot = false) {
    tChordExSetupV5& o = Setup.Ex3;
    for (auto& i : o.Items) i = 0;
    for (int i : items) o.Items[i - 1] = 1;
    o.RangeAndRoot = 0x10;
    o.RootsNkeys.LowestTone = uint8_t(low);
    o.RootsNkeys.HighestTone = uint8_t(high);
    o.ExtraOption = sameRoot ? 1 : 0;
    Ex.SetupSource = &Setup;
    Ex.LibrarySource = &Library;
    Ex.LoadSettings();
    Screen.Attach(Ex);
    Ex.ResetExercise(true);
  }
  void Ask() {
    Ex.NewQuestion();
    Sound.Drain(Ex);
  }
  int Size(const std::array<tNoteEx, 12>& t) const { return t[1].Note.Tone - t[0].Note.Tone; }
  int SizeA() const { return Ex.TonesA[1].Note.Tone - Ex.TonesA[0].Note.Tone; }
  int SizeB() const { return Size(Ex.TonesB); }
};

}  // namespace

TEST(IntervalComparison, PracticeRunAnsweredByTheLargerInterval) {
  IntervalFixture f;
  f.Kernel.Texts = {{615, "Which is larger?"}, {230, "Right"}, {233, "Wrong"}};
  f.Select({4, 6, 8, 13}, 48, 72);
  for (int q = 1; q <= 4; ++q) {
    f.Ask();
    ASSERT_NE(f.SizeA(), f.SizeB());
    EXPECT_EQ(f.Screen.Info, "Which is larger?");
    EXPECT_EQ(f.Screen.CaptionA, "&A");
    EXPECT_EQ(f.Screen.ABFontSize, 36);
    EXPECT_TRUE(f.Screen.Shown.empty());  // nothing shown before the answer
    EXPECT_TRUE(f.Screen.Buttons[1].Enabled);
    EXPECT_FALSE(f.Screen.Buttons[4].Enabled);
    f.Screen.ABTarget->ABButtonClick(f.SizeA() > f.SizeB() ? 1 : 2);
    EXPECT_TRUE(f.Ex.LastCorrect);
    EXPECT_EQ(f.Ex.Questions, q);
    EXPECT_EQ(f.Ex.ScoreSum, q);
    EXPECT_EQ(f.Screen.Info, "Right");
    EXPECT_EQ(f.Screen.Icon, iiCorrect);
    EXPECT_EQ(f.Screen.ABFontSize, 14);
    EXPECT_EQ(f.Screen.Shown.size(), 4u);  // both intervals shown
    const bool aRight = f.Ex.RightAnswer == 1;
    EXPECT_EQ(f.Screen.FrameA, aRight ? fsCorrect : fsHide);
    EXPECT_EQ(f.Screen.FrameB, aRight ? fsHide : fsCorrect);
  }
  // A wrong answer.
  f.Ask();
  f.Screen.ABTarget->ABButtonClick(f.SizeA() > f.SizeB() ? 2 : 1);
  EXPECT_FALSE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Ex.Questions, 5);
  EXPECT_EQ(f.Ex.ScoreSum, 4);
  EXPECT_EQ(f.Screen.Info, "Wrong");
  // After the answer the buttons replay instead of answering again.
  f.Sound.Queued.clear();
  f.Screen.ABTarget->ABButtonClick(1);
  EXPECT_EQ(f.Ex.Questions, 5);
  EXPECT_FALSE(f.Sound.Queued.empty());
}

TEST(IntervalComparison, TimeOutIsGradedWrongWithBothFrames) {
  IntervalFixture f;
  f.Select({3, 10}, 50, 60);
  f.Ask();
  f.Ex.EvaluateAnswer(0);
  EXPECT_TRUE(f.Ex.Answered);
  EXPECT_FALSE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Ex.Questions, 1);
  EXPECT_EQ(f.Ex.ScoreSum, 0);
  const bool aRight = f.SizeA() > f.SizeB();
  EXPECT_EQ(f.Screen.FrameA, aRight ? fsCorrect : fsWrong);
  EXPECT_EQ(f.Screen.FrameB, aRight ? fsWrong : fsCorrect);
  EXPECT_EQ(f.Screen.FlashTag, 4);
  // A second grading of the same question is ignored.
  f.Ex.EvaluateAnswer(f.Ex.RightAnswer);
  EXPECT_EQ(f.Ex.Questions, 1);
}

TEST(IntervalComparison, IntervalsOfEqualSizeAreNeverAskedTogether) {
  IntervalFixture f;
  // Item 8 made a second interval of 6 semitones beside item 7.
  f.Library.Intervals.Defs[7] = f.Library.Intervals.Defs[6];
  f.Select({7, 8, 10}, 50, 60);
  for (int q = 0; q < 30; ++q) {
    f.Ask();
    ASSERT_NE(f.SizeA(), f.SizeB()) << "question " << q;
    f.Ex.EvaluateAnswer(1);
  }
  // Only equal sizes: no question can be made.
  IntervalFixture g;
  g.Library.Intervals.Defs[7] = g.Library.Intervals.Defs[6];
  g.Select({7, 8}, 50, 60);
  g.Ex.NewQuestion();
  EXPECT_FALSE(g.Screen.Buttons[0].Enabled);
  EXPECT_TRUE(g.Sound.Queued.empty());
}

TEST(IntervalComparison, FewerThanTwoIntervalsDisableNewQuestion) {
  IntervalFixture f;
  f.Select({5}, 50, 60);
  f.Ex.NewQuestion();
  EXPECT_FALSE(f.Screen.Buttons[0].Enabled);
  EXPECT_TRUE(f.Sound.Queued.empty());
}

TEST(IntervalComparison, RootRangeOfZeroDrawsTheOnlyRoot) {
  IntervalFixture f;
  f.Select({2, 5, 9}, 57, 57);
  EXPECT_EQ(f.Ex.RootRange, 0);
  for (int q = 0; q < 10; ++q) {
    f.Ask();
    EXPECT_EQ(f.Ex.TonesA[0].Note.Tone, 57);
    EXPECT_EQ(f.Ex.TonesB[0].Note.Tone, 57);
    f.Ex.EvaluateAnswer(2);
  }
}

TEST(IntervalComparison, SameRootOptionSharesRootAndTheLowerShift) {
  // Lowest root 100: the octave (item 13) must move down an octave, the
  // third (item 5) need not; with one root both move down.
  IntervalFixture f;
  f.Select({5, 13}, 100, 100, true);
  for (int q = 0; q < 6; ++q) {
    f.Ask();
    EXPECT_EQ(f.Ex.RootA, f.Ex.RootB);
    EXPECT_EQ(f.Ex.RootA, 88);
    f.Ex.EvaluateAnswer(1);
  }
  IntervalFixture g;
  g.Select({5, 13}, 100, 100, false);
  g.Ask();
  const int rootOfOctave = g.Ex.ItemSize(g.Ex.ItemA) == 12 ? g.Ex.RootA : g.Ex.RootB;
  const int rootOfThird = g.Ex.ItemSize(g.Ex.ItemA) == 12 ? g.Ex.RootB : g.Ex.RootA;
  EXPECT_EQ(rootOfOctave, 88);
  EXPECT_EQ(rootOfThird, 100);
}

TEST(IntervalComparison, PlayLimitDisablesReplaysUntilAnswered) {
  IntervalFixture f;
  f.Select({3, 8}, 50, 60);
  f.Ex.PlayLimit = 2;
  f.Ask();  // playing 1
  EXPECT_TRUE(f.Screen.Buttons[1].Enabled);
  f.Ex.PlayQuestion();  // playing 2
  f.Sound.Drain(f.Ex);
  EXPECT_EQ(f.Ex.PlayCount, 2);
  for (int b = 1; b <= 3; ++b) EXPECT_FALSE(f.Screen.Buttons[b].Enabled) << b;
  // A or B alone is refused at the limit.
  f.Sound.Queued.clear();
  f.Ex.PlayAnswer();
  f.Ex.CheckAnswer();
  EXPECT_TRUE(f.Sound.Queued.empty());
  EXPECT_EQ(f.Ex.PlayCount, 2);
  // After the answer replays are free again.
  f.Ex.EvaluateAnswer(1);
  f.Ex.PlayAnswer();
  EXPECT_FALSE(f.Sound.Queued.empty());
  f.Sound.Drain(f.Ex);
  for (int b = 1; b <= 3; ++b) EXPECT_TRUE(f.Screen.Buttons[b].Enabled) << b;
}

TEST(IntervalComparison, PlaybackQueuesAThenBWithFramesFollowing) {
  IntervalFixture f;
  f.Select({3, 8}, 50, 60);
  f.Ex.NewQuestion();
  // A's tones, a pause of 400, code 1, B's tones, code 2, code 5.
  std::vector<int> calls;
  std::vector<int> timers;
  int tones = 0;
  for (const ToneEvent& e : f.Sound.Events) {
    if (e.Kind == kQueuedTones) ++tones;
    if (e.Kind == kPlayEventTimer) timers.push_back(e.Value);
    if (e.Kind == kPlayEventCall) calls.push_back(e.Param);
  }
  EXPECT_EQ(tones, 2);
  EXPECT_EQ(timers, std::vector<int>{400});
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 5}));
  EXPECT_EQ(f.Screen.FrameA, fsPlay);
  f.Ex.HandleMessage(1);
  EXPECT_EQ(f.Screen.FrameA, fsHide);
  EXPECT_EQ(f.Screen.FrameB, fsPlay);
  // The replay pauses twice as long.
  f.Ex.HandleMessage(5);
  f.Ex.PlayQuestion();
  int pause = 0;
  for (const ToneEvent& e : f.Sound.Events)
    if (e.Kind == kPlayEventTimer) pause = e.Value;
  EXPECT_EQ(pause, 800);
}

TEST(IntervalComparison, AutomaticNewQuestionOnlyAfterRightAnswerWhenAsked) {
  IntervalFixture f;
  f.Select({3, 8}, 50, 60);
  f.Ex.AutoNewQuestionOn = true;
  f.Ex.AutoNewOnlyIfCorrect = true;
  f.Ask();
  f.Ex.EvaluateAnswer(f.Ex.TonesA[1].Note.Tone - f.Ex.TonesA[0].Note.Tone > f.SizeB() ? 2 : 1);
  EXPECT_FALSE(f.Screen.AutoNewTimer);
  f.Ask();
  f.Ex.EvaluateAnswer(f.SizeA() > f.SizeB() ? 1 : 2);
  EXPECT_TRUE(f.Screen.AutoNewTimer);
}

// After the answer the fretboard can show both intervals: every tone (here
// all within the guitar's range) has a string of the current tuning on
// which its fret is within the board.
TEST(IntervalComparison, BothIntervalsCarryTheirStringsForTheFretboard) {
  IntervalFixture f;
  f.Select({4, 8, 13, 16}, 52, 70);
  for (int q = 1; q <= 6; ++q) {
    SCOPED_TRACE(q);
    f.Ask();
    f.Screen.ABTarget->ABButtonClick(1);
    ASSERT_EQ(f.Screen.Shown.size(), 4u);
    for (const tNoteEx& t : f.Screen.Shown) {
      const int s = t.Note.StringNo;
      ASSERT_GE(s, 1);
      ASSERT_LE(s, CurrentStringTuning.StringCount);
      const int fret = t.Note.Tone - CurrentStringTuning.StringPitches[size_t(s)];
      EXPECT_GE(fret, 0) << int(t.Note.Tone);
      EXPECT_LE(fret, MaxFrets) << int(t.Note.Tone);
    }
    // Two tones of one interval never share a string.
    EXPECT_NE(f.Screen.Shown[0].Note.StringNo, f.Screen.Shown[1].Note.StringNo);
    EXPECT_NE(f.Screen.Shown[2].Note.StringNo, f.Screen.Shown[3].Note.StringNo);
  }
}

// The staff frame holds the interval's heads (and their accidentals) with
// room above and below.
TEST(IntervalComparison, StaffFrameHoldsTheIntervalsHeads) {
  tNoteEx t[2]{};
  t[0].X = 100, t[0].Y = 80;
  t[1].X = 100, t[1].Y = 45;
  const QRect plain = TIntervalSam::StaffToneFrame(t, 2, 10);
  EXPECT_TRUE(plain.contains(QRect(100 - 10, 45 - 10, 20, 80 - 45 + 20))) << plain.x() << "," << plain.y();
  t[1].AccidentalColumn = 0;
  const QRect sharp = TIntervalSam::StaffToneFrame(t, 2, 10);
  EXPECT_LT(sharp.left(), plain.left());
  EXPECT_EQ(sharp.right(), plain.right());
  EXPECT_TRUE(TIntervalSam::StaffToneFrame(t, 0, 10).isEmpty());
}

TEST(IntervalComparison, ANewSessionStartsOnAAndBWithoutTheLastAnswersMarks) {
  IntervalFixture f;
  f.Select({4, 6, 8, 13}, 48, 72);
  f.Ask();
  f.Screen.ABTarget->ABButtonClick(f.SizeA() > f.SizeB() ? 2 : 1);  // wrong: both buttons marked
  ASSERT_NE(f.Screen.CaptionA, "&A");
  ASSERT_NE(f.Screen.FrameA, fsHide);
  // The kernel resets the exercise when a lesson or free practice begins.
  f.Ex.ResetExercise(true);
  EXPECT_EQ(f.Screen.CaptionA, "&A");
  EXPECT_EQ(f.Screen.CaptionB, "&B");
  EXPECT_EQ(f.Screen.ABFontSize, 36);
  EXPECT_EQ(f.Screen.FrameA, fsHide);
  EXPECT_EQ(f.Screen.FrameB, fsHide);
  EXPECT_TRUE(f.Screen.Shown.empty());
  // A screen attached afterwards (the window shown again) shows the same.
  f.Screen.CaptionA = "?";
  f.Screen.ABFontSize = 0;
  f.Screen.Attach(f.Ex);
  EXPECT_EQ(f.Screen.CaptionA, "&A");
  EXPECT_EQ(f.Screen.ABFontSize, 36);
  // After an answer it shows the intervals' names at their small size.
  f.Ask();
  f.Screen.ABTarget->ABButtonClick(1);
  const std::string named = f.Screen.CaptionA;
  f.Screen.CaptionA = "?";
  f.Screen.Attach(f.Ex);
  EXPECT_EQ(f.Screen.CaptionA, named);
  EXPECT_EQ(f.Screen.ABFontSize, 14);
}

// Every interval of the library, on every root, is written as the interval
// it is named: the upper tone on the letter its number gives, with at most
// one accidental on either tone (a root that would need a double accidental
// above it is written the other way: B flat - D, not A sharp - C double
// sharp).
TEST(IntervalComparison, EveryIntervalIsWrittenAsTheIntervalItIsNamed) {
  // Diatonic steps of the library's intervals by their size in semitones
  // within an octave: the seconds, thirds and sixths, sevenths minor and
  // major, the fourth and fifth perfect, and six semitones a diminished fifth.
  constexpr int kSteps[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
  // The diatonic position of a written tone: its letter and octave.
  auto diatonic = [](const tNoteEx& t) {
    const int natural = t.Note.Tone + t.Note.Spelling;
    const int letter = FlatSpelling[size_t(FloorMod(natural, 12))].Letter;
    return (natural - FloorMod(natural, 12)) / 12 * 7 + letter;
  };
  for (int item = 2; item <= 37; ++item) {
    for (int root = 48; root < 60; ++root) {
      SCOPED_TRACE(testing::Message() << "item " << item << " on root " << root);
      IntervalFixture f;
      f.Select({1, item}, root, root);
      f.Ask();
      const std::array<tNoteEx, 12>& b = f.Ex.TonesB;
      const tNoteEx* t = f.Ex.ItemA == 2 ? f.Ex.TonesA.data() : b.data();
      const int semitones = t[1].Note.Tone - t[0].Note.Tone;
      ASSERT_EQ(semitones, item - 1);
      EXPECT_EQ(diatonic(t[1]) - diatonic(t[0]), semitones / 12 * 7 + kSteps[semitones % 12])
          << ToneName(t[0].Note).toStdString() << "-" << ToneName(t[1].Note).toStdString();
      for (int i = 0; i < 2; ++i) EXPECT_LE(std::abs(t[i].Note.Spelling), 1) << ToneName(t[i].Note).toStdString();
    }
  }
}
