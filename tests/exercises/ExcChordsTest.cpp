// SPDX-License-Identifier: GPL-3.0-or-later
// One scripted practice run per item exercise of the tone family: new
// question, playback drained in virtual time, an answer by buttons, piano,
// staff, MIDI or microphone, the check, the score and the counters the
// result record takes.
#include <gtest/gtest.h>

#include "ExTonesIDTestSupport.h"
#include "exercises/ExcChords.h"
#include "exercises/ExcMelody.h"
#include "theory/NoteUtils.h"

using namespace tonetest;

namespace {

// A fixture for one exercise of type E on a SeededRandom: Rng is declared before Rs, so it exists
// when Rs installs its address, and Rs is destroyed first, clearing the random source before Rng
// goes. The constructor points the exercise at Setup, so a test edits Setup between construction
// and Start.
template <class E>
struct Practice : ToneFixture {
  E Ex;
  SeededRandom Rng;
  RandomScope Rs{&Rng};
  explicit Practice(uint32_t seed) : Rng(seed) { Ex.SetupSource = &Setup; }
  // Call after the test has changed Setup: the settings are loaded from it, then the answer
  // buttons are built, then the screen is attached to the exercise.
  void Start() {
    Ex.LoadSettings();
    Ex.SetupAnswerButtons();
    Screen.Attach(Ex);
  }
  // A new question, played to its end.
  void Ask() {
    Ex.NewQuestion();
    ASSERT_GT(Ex.ToneCount, 0);
    ASSERT_FALSE(Sound.Events.empty());
    // Drain hands every queued call event whose value is this exercise's number to HandleMessage
    // in queue order; the two button checks below depend on the calls that end the playback having
    // arrived.
    Sound.Drain(Ex);
    EXPECT_FALSE(Screen.Buttons[4].Enabled);  // stop button off after playback
    EXPECT_TRUE(Screen.Buttons[3].Enabled);   // check on
  }
  // Both counts are totals after this answer; the exercises that use it add one to ScoreSum per
  // right answer while LastScore reads 100.
  void ExpectRight(int questions, int sum) {
    EXPECT_TRUE(Ex.Answered);
    EXPECT_TRUE(Ex.LastCorrect);
    EXPECT_EQ(Ex.LastScore, 100);
    EXPECT_EQ(Ex.Questions, questions);
    EXPECT_EQ(Ex.ScoreSum, sum);
    EXPECT_EQ(Screen.Icon, iiCorrect);
  }
};

}  // namespace

TEST(ToneExercisePractice, ChordIdentificationByButtons) {
  // Keys are stored at Keys[k + 6], so the keys -1, 0 and 1 set entries 5, 6 and 7.
  Practice<tExChordID> r(11);
  SelectItems(r.Setup.Ex1, {1, 2, 7}, {-1, 0, 1}, 50, 66, crScaleTones);
  r.Start();
  for (int q = 1; q <= 3; ++q) {
    r.Ask();
    // The button of the item that was asked is always the right answer.
    r.Ex.AnswerButtonMouseUp(r.Ex.ItemRecs[r.Ex.Item].Button, false);
    r.ExpectRight(q, q);
  }
  // Counts are stored per item at index item - 1, so items 1, 2 and 7 land in 0, 1 and 6; three
  // right questions sum to 3 there.
  uint16_t asked[27] = {}, correct[27] = {};
  ASSERT_EQ(r.Ex.StoreItemCounts(asked, correct, 27), 27);
  EXPECT_EQ(asked[0] + asked[1] + asked[6], 3);
  EXPECT_EQ(correct[0] + correct[1] + correct[6], 3);
}

TEST(ToneExercisePractice, IntervalIdentificationOnThePiano) {
  Practice<tExIntervalID> r(12);
  SelectItems(r.Setup.Ex2, {3, 5, 8, 13}, {0, 2}, 48, 67, crDiatonicInterval);
  r.Start();
  r.Ask();
  // Each question tone is pressed and released on the piano with its own spelling, in question
  // order.
  for (int i = 0; i < r.Ex.ToneCount; ++i) {
    const tNoteEx& t = r.Ex.QuestionTones[size_t(i)];
    r.Ex.InstrumentMouseDown(iiPiano, t.Note.Tone, t.Note.Spelling);
    r.Ex.InstrumentMouseUp(false);
  }
  r.Ex.CheckAnswer();
  r.ExpectRight(1, 1);
  EXPECT_EQ(r.Ex.ItemRecs[r.Ex.Item].Correct, 1);
}

TEST(ToneExercisePractice, ChordInversionsOnAMidiKeyboard) {
  Practice<tExChordInvID> r(13);
  SelectItems(r.Setup.Ex7, {1, 2, 3, 5}, {0}, 50, 66, crRootOfKey);
  r.Start();
  r.Ask();
  // All note-ons come before any note-off; the assertion below shows each note-on adds one answer
  // tone.
  for (int i = 0; i < r.Ex.ToneCount; ++i) r.Ex.MidiInput(NoteOn(r.Ex.QuestionTones[size_t(i)].Note.Tone));
  for (int i = 0; i < r.Ex.ToneCount; ++i) r.Ex.MidiInput(NoteOff(r.Ex.QuestionTones[size_t(i)].Note.Tone));
  ASSERT_EQ(r.Ex.AnswerCount, r.Ex.ToneCount);
  r.Ex.CheckAnswer();
  r.ExpectRight(1, 1);
}

TEST(ToneExercisePractice, ScaleIdentificationOnTheStaff) {
  Practice<tExScaleID> r(14);
  SelectItems(r.Setup.Ex8, {1, 6}, {0}, 52, 64, crRootOfKey);
  r.Start();
  for (int q = 1; q <= 2; ++q) {
    r.Ask();
    // Each tone clicked on its line or space with its accidental.
    for (int i = 0; i < r.Ex.ToneCount; ++i) {
      const tBasicNote& n = r.Ex.QuestionTones[size_t(i)].Note;
      r.Ex.InstrumentMouseDown(iiStaff, n.Tone, n.Spelling);
      r.Ex.InstrumentMouseUp(false);
    }
    ASSERT_EQ(r.Ex.AnswerCount, r.Ex.ToneCount);
    r.Ex.CheckAnswer();
    r.ExpectRight(q, q);
  }
}

TEST(ToneExercisePractice, ChordProgressionStepByStep) {
  Practice<tExChordProgID> r(15);
  SelectItems(r.Setup.Ex10, {1, 2, 8}, {0}, 48, 60, crRootOfKey);
  r.Start();
  r.Ask();
  // StepStart has an entry past the last step, and it must be positive once the progression has
  // been played.
  EXPECT_GT(r.Ex.StepStart[r.Ex.ToneCount], 0);
  for (int j = 0; j < r.Ex.ToneCount; ++j) {
    const tNoteEx& q = r.Ex.QuestionTones[size_t(j)];
    // Setting StepCursor chooses the step that the quality button and the piano key fill.
    r.Ex.StepCursor = j;
    r.Ex.ChordQualityButtonClick(ChordSuffixIndex(q.Note.ChordType));
    r.Ex.InstrumentMouseDown(iiPiano, q.Note.Tone + 12);  // any octave names the root
    r.Ex.InstrumentMouseUp(false);
  }
  r.Ex.CheckAnswer();
  EXPECT_TRUE(r.Ex.Answered);
  EXPECT_TRUE(r.Ex.LastCorrect);
  EXPECT_EQ(r.Ex.LastScore, 100);
  EXPECT_EQ(r.Ex.ScoreSum, 100);
  EXPECT_EQ(r.Ex.ItemRecs[r.Ex.Item].Correct, 1);
  // Undo ends with the check.
  EXPECT_EQ(r.Ex.UndoCount, 0);
}

TEST(ToneExercisePractice, ChordProgressionByButtonAndHalfRightSteps) {
  Practice<tExChordProgID> r(16);
  SelectItems(r.Setup.Ex10, {1, 2}, {0}, 48, 60, crRootOfKey);
  r.Start();
  r.Ask();
  // Answering by the item's button scores the whole progression at once.
  r.Ex.AnswerButtonMouseUp(r.Ex.ItemRecs[r.Ex.Item].Button, false);
  EXPECT_EQ(r.Ex.LastScore, 100);
  r.Ask();
  // Roots right, chord types left empty: half the points.
  for (int j = 0; j < r.Ex.ToneCount; ++j) {
    r.Ex.StepCursor = j;
    r.Ex.InstrumentMouseDown(iiPiano, r.Ex.QuestionTones[size_t(j)].Note.Tone);
    r.Ex.InstrumentMouseUp(false);
  }
  r.Ex.CheckAnswer();
  // Right roots with empty chord types give 50, so the sum is 100 + 50 = 150.
  EXPECT_FALSE(r.Ex.LastCorrect);
  EXPECT_EQ(r.Ex.LastScore, 50);
  EXPECT_EQ(r.Ex.ScoreSum, 150);
  EXPECT_EQ(r.Ex.Questions, 2);
}

TEST(ToneExercisePractice, IntervalSingingIntoTheMicrophone) {
  Practice<tExIntervalSing> r(17);
  // Items 5, 8, 29 and 32 are counted at indices 4, 7, 28 and 31, which the sum below checks.
  SelectItems(r.Setup.Ex12, {5, 8, 29, 32}, {0}, 50, 64, crAllTones);
  r.Start();
  for (int q = 1; q <= 4; ++q) {
    r.Ask();
    // Only the reference tone sounds before the answer.
    ASSERT_EQ(r.Sound.AllQueued.back().Pitches.size(), 1u);
    EXPECT_EQ(r.Sound.AllQueued.back().Pitches[0], r.Ex.QuestionTones[size_t(r.Ex.RefIndex)].Note.Tone);
    // A question has two tones, so 1 - RefIndex picks the tone that is not the reference.
    const int sung = r.Ex.QuestionTones[size_t(1 - r.Ex.RefIndex)].Note.Tone;
    r.Ex.MicrophoneTone(sung);
    uint16_t key = 45;
    r.Ex.HandleKey(key, false);
    r.Ex.CheckAnswer();
    r.ExpectRight(q, q);
    // After the answer both tones sound.
    r.Ex.PlayQuestion();
    EXPECT_EQ(r.Sound.AllQueued.back().Pitches.size(), 2u);
  }
  uint16_t asked[37] = {}, correct[37] = {};
  EXPECT_EQ(r.Ex.StoreItemCounts(asked, correct, 37), 37);
  EXPECT_EQ(asked[4] + asked[7] + asked[28] + asked[31], 4);
}

// The unison is sung on the given tone: its task names no direction, the
// other intervals keep theirs.
TEST(ToneExercisePractice, IntervalSingingUnisonHasNoDirection) {
  Practice<tExIntervalSing> r(3);
  // Both direction templates are given so the info text can be searched for " up" and " from ".
  r.Kernel.Texts[455] = "Interval to sing: %s up from %s.";
  r.Kernel.Texts[456] = "Interval to sing: %s down from %s.";
  for (int item : {1, 5}) {
    // Each pass selects one item and calls Start again on the same exercise, reloading the changed
    // settings.
    SelectItems(r.Setup.Ex12, {item}, {0}, 50, 64, crAllTones);
    r.Start();
    r.Ask();
    const std::string info = r.Ex.WinState.InfoText;
    SCOPED_TRACE(info);
    if (item == 1) {
      EXPECT_EQ(info.find(" up"), std::string::npos);
      // rfind with position 0 tests that the text begins with the template's prefix.
      EXPECT_EQ(info.rfind("Interval to sing: ", 0), 0u);
      EXPECT_NE(info.find(" from "), std::string::npos);
    } else {
      EXPECT_NE(info.find(" up from "), std::string::npos);
    }
  }
}

TEST(ToneExercisePractice, GivenFirstToneStandsInEveryQuestionsAnswer) {
  Practice<tExIntervalID> r(21);
  SelectItems(r.Setup.Ex2, {5, 8}, {0}, 50, 64, crAllTones);
  // Set before Start so it holds from the first question on.
  r.Ex.ShowFirstTone = true;
  r.Start();
  for (int q = 1; q <= 3; ++q) {
    r.Ask();
    ASSERT_GE(r.Ex.GivenTone, 0);
    // The given tone already stands as the single answer tone, so only the other tones are played
    // below.
    ASSERT_EQ(r.Ex.AnswerCount, 1);
    EXPECT_EQ(r.Ex.AnswerTones[0].Note.Tone, r.Ex.QuestionTones[size_t(r.Ex.GivenTone)].Note.Tone);
    for (int i = 0; i < r.Ex.ToneCount; ++i)
      if (i != r.Ex.GivenTone) {
        r.Ex.InstrumentMouseDown(iiPiano, r.Ex.QuestionTones[size_t(i)].Note.Tone);
        r.Ex.InstrumentMouseUp(false);
      }
    r.Ex.CheckAnswer();
    r.ExpectRight(q, q);
  }
}

namespace {

// The given tone of the question just asked is the first tone it played.
template <class E>
void ExpectFirstPlayedGiven(Practice<E>& r, const char* what) {
  // For each of four questions, the first answer tone must match the first pitch that sounded in
  // the last queued playback.
  SCOPED_TRACE(what);
  r.Ex.ShowFirstTone = true;
  r.Start();
  for (int q = 0; q < 4; ++q) {
    r.Ask();
    ASSERT_FALSE(r.Sound.AllQueued.empty());
    const ToneEvent& played = r.Sound.AllQueued.back();
    // QueueTones records pitches from First to Last in order, so for the two downward styles the
    // first tone sounded is the last one in the list.
    const bool down = played.Style == ptArpDown || played.Style == ptArpDownKling;
    const int first = down ? played.Pitches.back() : played.Pitches.front();
    ASSERT_GE(r.Ex.GivenTone, 0);
    ASSERT_GE(r.Ex.AnswerCount, 1);
    EXPECT_EQ(int(r.Ex.AnswerTones[0].Note.Tone), first) << "question " << q;
  }
}

}  // namespace

// A scale played downwards is given by its top tone, a chord played
// downwards by its top tone, a melody by its first tone.
TEST(ToneExercisePractice, TheGivenToneIsTheFirstTonePlayed) {
  {
    Practice<tExScaleID> r(31);
    SelectItems(r.Setup.Ex8, {1, 2, 6}, {0, 2}, 48, 72, crRootOfKey);
    // With only the third play style on, every scale sounds downwards, which the exercise keeps in
    // Reversed.
    r.Setup.Ex8.PlayStyle[0] = r.Setup.Ex8.PlayStyle[1] = 0;
    r.Setup.Ex8.PlayStyle[2] = 1;
    ExpectFirstPlayedGiven(r, "scales downwards");
    EXPECT_TRUE(r.Ex.Reversed);
  }
  {
    Practice<tExScaleID> r(32);
    SelectItems(r.Setup.Ex8, {1, 2, 6}, {0, 2}, 48, 72, crRootOfKey);
    // With only the second play style on, scales sound upwards, so the first pitch in the list is
    // the given one.
    r.Setup.Ex8.PlayStyle[0] = r.Setup.Ex8.PlayStyle[2] = 0;
    r.Setup.Ex8.PlayStyle[1] = 1;
    ExpectFirstPlayedGiven(r, "scales upwards");
  }
  {
    // Chords over all tones, again with only the third play style on, so each chord sounds from
    // its top tone.
    Practice<tExChordID> r(33);
    SelectItems(r.Setup.Ex1, {1, 2}, {0}, 48, 72, crAllTones);
    r.Setup.Ex1.PlayStyle[0] = r.Setup.Ex1.PlayStyle[1] = 0;
    r.Setup.Ex1.PlayStyle[2] = 1;
    ExpectFirstPlayedGiven(r, "chords downwards");
  }
  {
    Practice<tExMelodicDict> r(34);
    // The melody exercise keeps its default set-up here, and its given tone is its first pitch.
    ExpectFirstPlayedGiven(r, "melodies");
  }
}
