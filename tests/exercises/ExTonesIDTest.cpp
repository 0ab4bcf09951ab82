// SPDX-License-Identifier: GPL-3.0-or-later
// The tone-identification engine: selection and pool, keys and roots,
// playback, answer entry with undo, checking and scoring.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ExTonesIDTestSupport.h"
#include "exercises/ExcChords.h"
#include "exercises/ExcMelody.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

using namespace tonetest;

namespace {

template <class E>
struct Loaded : ToneFixture {
  E Ex;
  Loaded() { Ex.SetupSource = &Setup; }
  void Load() { Ex.LoadSettings(); }
  void Attach() { Screen.Attach(Ex); }
};

void SetAnswer(tExTonesID& e, std::initializer_list<int> pitches) {
  int i = 0;
  for (int p : pitches) e.AnswerTones[size_t(i++)] = Tone(p);
  e.AnswerCount = uint8_t(i);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pool

TEST(ToneEnginePool, FreePracticeTwoItemsStartsWithFourAndRefillsAfterSecondDraw) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 2}, {0}, 48, 72, crAllTones);
  f.Load();
  ASSERT_EQ(f.Ex.ItemCount, 2);
  EXPECT_EQ(f.Ex.PoolCount, 4);
  ScriptedRandom r{0, 0};
  RandomScope rs(&r);
  f.Ex.DrawPoolItem();
  EXPECT_EQ(f.Ex.PoolCount, 3);
  f.Ex.DrawPoolItem();
  EXPECT_EQ(f.Ex.PoolCount, 4);  // 2 left, refilled with one of each
  std::map<int, int> seen;
  for (int i = 0; i < f.Ex.PoolCount; ++i) ++seen[f.Ex.Pool[size_t(i)]];
  EXPECT_EQ(seen.size(), 2u);
}

TEST(ToneEnginePool, LessonPoolHoldsEnoughForTheLessonAndIsNeverRefilled) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 2, 5}, {0}, 48, 72, crAllTones);
  f.Ex.LessonQuestions = 10;
  f.Load();
  ASSERT_EQ(f.Ex.PoolCount, 12);
  SeededRandom r(7);
  RandomScope rs(&r);
  std::map<int, int> drawn;
  for (int i = 0; i < 12; ++i) ++drawn[f.Ex.DrawPoolItem()];
  EXPECT_EQ(f.Ex.PoolCount, 0);
  for (int item : {1, 2, 5}) EXPECT_EQ(drawn[item], 4) << item;
}

TEST(ToneEnginePool, OneItemIsAskedEveryTimeWithTheRootChanging) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1}, {0}, 55, 67, crAllTones);
  f.Setup.Ex1.PlayStyle[0] = 1;
  f.Load();
  SeededRandom r(3);
  RandomScope rs(&r);
  int prev = -1;
  for (int q = 0; q < 20; ++q) {
    ASSERT_TRUE(f.Ex.BuildQuestion());
    EXPECT_EQ(f.Ex.Item, 1);
    EXPECT_NE(f.Ex.RootBase, prev);
    prev = f.Ex.RootBase;
  }
}

// ---------------------------------------------------------------------------
// Keys and roots

TEST(ToneEngineKeys, MajorKeyOfEveryPitchClass) {
  const int expected[12] = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};
  for (int pc = 0; pc < 12; ++pc) {
    EXPECT_EQ(MajorKeyOfClass(pc), expected[pc]) << pc;
    EXPECT_EQ(KeyTonicClass(MajorKeyOfClass(pc), 0), pc);
  }
}

TEST(ToneEngineKeys, CyclicKeysMoveAndWrap) {
  struct Case { tKeySignCycleV5 cycle; std::vector<int> keys; };
  for (const Case& c : {Case{ksCyclicCW, {1, 2, 0, 1}}, Case{ksCyclicCCW, {2, 1, 0, 2}}}) {
    Loaded<tExChordID> f;
    SelectItems(f.Setup.Ex1, {1}, {0, 1, 2}, 48, 72, crAllTones);
    f.Setup.Ex1.RootsNkeys.KeyCycle = c.cycle;
    f.Load();
    std::vector<int> got;
    for (int q = 0; q < 4; ++q) {
      ASSERT_TRUE(f.Ex.BuildQuestion());
      got.push_back(f.Ex.StaffKey);
    }
    EXPECT_EQ(got, c.keys);
  }
}

TEST(ToneEngineKeys, RootCandidatesFollowTheRuleInclusiveOfBothEnds) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1}, {0}, 60, 72, crAllTones);
  f.Load();
  f.Ex.Item = 1;
  f.Ex.Variant = 0;
  f.Ex.StaffKey = 0;
  f.Ex.StaffMode = 0;
  struct Case { tChordRootOptions rule; std::vector<int> roots; };
  const Case cases[] = {
      {crAllTones, {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}},
      {crScaleTones, {60, 62, 64, 65, 67, 69, 71, 72}},
      {crStep145, {60, 65, 67, 72}},
      {crRootOfKey, {60, 72}},
      {crDiatonicInterval, {}},
      {crDiatonicTriad, {60, 65, 67, 72}},
  };
  for (const Case& c : cases) {
    std::vector<int> got = f.Ex.CollectRootCandidates(c.rule);
    if (c.rule == crDiatonicInterval) {
      // The major third above must be in C major: C, F, G (E, A, B, D give sharps).
      EXPECT_EQ(got, (std::vector<int>{60, 65, 67, 72}));
    } else {
      EXPECT_EQ(got, c.roots) << int(c.rule);
    }
  }
}

TEST(ToneEngineKeys, WideRangeListsEveryRootWithoutLimit) {
  Loaded<tExIntervalID> f;
  SelectItems(f.Setup.Ex2, {1}, {0}, 21, 108, crAllTones);
  f.Load();
  f.Ex.Item = 1;
  f.Ex.Variant = 0;
  const auto roots = f.Ex.CollectRootCandidates(crAllTones);
  ASSERT_EQ(roots.size(), 88u);
  EXPECT_EQ(roots.front(), 21);
  EXPECT_EQ(roots.back(), 108);
}

TEST(ToneEngineKeys, NoRootCandidateShowsErrorAndLeavesQuestionUnbuilt) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1}, {0}, 61, 61, crRootOfKey);
  f.Load();
  EXPECT_FALSE(f.Ex.BuildQuestion());
  ASSERT_EQ(f.Kernel.ErrorBoxes.size(), 1u);
  EXPECT_EQ(f.Kernel.ErrorBoxes[0].first,
            "Error: unable to choose a root tone with current limitations on tone range");
}

TEST(ToneEngineKeys, ChooseRootToneMovesTheKeySignatureToTheRoot) {
  Loaded<tExScaleID> f;
  SelectItems(f.Setup.Ex8, {2}, {2}, 48, 84, crRootOfKey);  // scale 2 begins on D; key entry 2 = D as root
  f.Setup.Ex8.RootsNkeys.ChooseRootTone = 1;
  f.Load();
  ASSERT_TRUE(f.Ex.BuildQuestion());
  // Tonic D (pitch class 2) less the scale's first tone (D, relative 2): C major.
  EXPECT_EQ(f.Ex.StaffKey, 0);
  EXPECT_EQ(FloorMod(f.Ex.QuestionTones[0].Note.Tone, 12), 2);
}

// A scale's key signature is that of its parent key: with the first tone it
// names the scale, whether the root tone is drawn from the entries or the
// scale is put on the drawn key. The staff keeps the key back (C, no name,
// tone names not relative to the key) until the answer, which brings it.
TEST(ToneEngineKeys, TheScalesKeySignatureComesWithTheAnswerNotBefore) {
  const uint8_t naming = ToneNamingSetting;
  ToneNamingSetting = 2;  // movable do: a label relative to the key would tell it
  for (bool rootTones : {true, false}) {
    SCOPED_TRACE(rootTones ? "root tone A" : "key entry A/f#");
    Loaded<tExScaleID> f;
    SelectItems(f.Setup.Ex8, {2}, {3}, 48, 84, crRootOfKey);  // scale 2 begins on D: its parent key is C
    f.Setup.Ex8.RootsNkeys.ChooseRootTone = rootTones ? 1 : 0;
    f.Ex.Settings.ShowKeySignature = true;
    f.Ex.ShowFirstTone = true;
    f.Load();
    f.Attach();
    ASSERT_TRUE(f.Ex.BuildQuestion());
    // G major (A is its second step), or the scale begins on the tonic of A
    // major or of F sharp minor: G major or E major.
    if (rootTones)
      ASSERT_EQ(f.Ex.StaffKey, 1);
    else
      ASSERT_TRUE(f.Ex.StaffKey == 1 || f.Ex.StaffKey == 4) << f.Ex.StaffKey;
    EXPECT_EQ(f.Screen.StaffKey, 0) << "nothing that names the scale before the answer";
    EXPECT_FALSE(f.Screen.KeyNameShown);
    ASSERT_EQ(f.Ex.AnswerCount, 1);
    const tBasicNote given = f.Ex.AnswerTones[0].Note;
    ASSERT_NE(ToneLabel(f.Ex.StaffKey, true, given), ToneLabel(0, false, given));
    EXPECT_NE(f.Ex.SelectedToneNames().find(ToneLabel(0, false, given).toStdString()), std::string::npos);
    f.Ex.CheckAnswer();
    EXPECT_EQ(f.Screen.StaffKey, f.Ex.StaffKey) << "the key signature comes with the answer";
    EXPECT_TRUE(f.Screen.KeyNameShown);
  }
  ToneNamingSetting = naming;
}

namespace {

// What the staff shows of the key before and after the answer, over a few
// questions of one set-up (key entry or root tone D, which gives every
// item a key signature other than C).
struct KeyShownCase {
  const char* What;
  std::vector<int> Items;
  tChordRootOptions Rule;
  bool RootTones;        // the root tone drawn from the entries
  bool Given;            // the first tone given
  bool SignatureBefore;  // else C until the answer
  bool NameBefore;
  bool ToneShown = true;  // the given tone is shown (else it waits for the answer)
};

template <class E>
void ExpectKeyShown(const KeyShownCase& c, tChordExSetupV5 tExerciseSetupV5::*Options) {
  SCOPED_TRACE(c.What);
  Loaded<E> f;
  tChordExSetupV5& o = f.Setup.*Options;
  for (auto& i : o.Items) i = 0;
  for (int i : c.Items) o.Items[size_t(i - 1)] = 1;
  for (auto& k : o.RootsNkeys.Keys) k = 0;
  o.RootsNkeys.Keys[6 + 2] = 1;
  o.RangeAndRoot = 0x10;
  o.RootsNkeys.LowestTone = 48;
  o.RootsNkeys.HighestTone = 72;
  o.RootsNkeys.RootPosition = c.Rule;
  o.RootsNkeys.ChooseRootTone = c.RootTones ? 1 : 0;
  o.PlayStyle[0] = 1;
  o.PlayStyle[1] = o.PlayStyle[2] = 0;
  f.Ex.ShowFirstTone = c.Given;
  SeededRandom r(5);
  RandomScope rs(&r);
  f.Load();
  f.Ex.SetupAnswerButtons();
  f.Attach();
  for (int q = 0; q < 6; ++q) {
    f.Ex.NewQuestion();
    ASSERT_GT(f.Ex.ToneCount, 0);
    ASSERT_NE(f.Ex.StaffKey, 0);
    EXPECT_EQ(f.Ex.GivenTone >= 0, c.Given && c.ToneShown && f.Ex.ExNo != ex10ChordProg);
    EXPECT_EQ(f.Screen.StaffKey, c.SignatureBefore ? f.Ex.StaffKey : 0) << "question " << q;
    EXPECT_EQ(f.Screen.KeyNameShown, c.NameBefore) << "question " << q;
    f.Ex.CheckAnswer();
    EXPECT_EQ(f.Screen.StaffKey, f.Ex.StaffKey) << "the answer brings the key";
    EXPECT_EQ(f.Screen.StaffMode, f.Ex.StaffMode);
    EXPECT_TRUE(f.Screen.KeyNameShown);
  }
}

}  // namespace

// Chord identification asks a chord with a minor third over its first tone
// in minor, the others in major: the key name says the chord's quality.
// With the root tone drawn from the entries the key signature follows the
// quality too; with roots placed by the key (its tonic, its main steps) a
// given first tone and the key tell the quality.
TEST(ToneEngineKeys, ChordIdentificationShowsNoKeyThatTellsTheChord) {
  const KeyShownCase cases[] = {
      {"major and minor chords on the key's main steps", {1, 2}, crStep145, false, false, true, false},
      {"major and augmented chords: both in major", {1, 4}, crStep145, false, false, true, true},
      {"root tones, major and minor", {1, 2}, crRootOfKey, true, false, false, false},
      {"root tones, major and augmented", {1, 4}, crRootOfKey, true, false, true, true},
      // With the one key D (known from the set-up) a major chord stands on
      // D, G or A, a minor one on B, E or F sharp: the given root waits.
      {"first tone given, roots on the key's main steps", {1, 2}, crStep145, false, true, true, false, false},
      {"first tone given, roots on the key's tonic", {1, 4}, crRootOfKey, false, true, false, false},
      {"first tone given, roots on any scale tone", {1, 2}, crScaleTones, false, true, true, false},
      {"first tone given, any root", {1, 2}, crAllTones, false, true, true, false},
  };
  for (const KeyShownCase& c : cases) ExpectKeyShown<tExChordID>(c, &tExerciseSetupV5::Ex1);
}

// A given tone spelled in a key kept back would tell that key: on the root
// tone D flat a major chord is in D flat major, a minor one in C sharp
// minor. The given tone is spelled alike for both until the answer.
TEST(ToneEngineKeys, AGivenToneIsNotSpelledInAKeyKeptBack) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 2}, {-5}, 48, 72, crRootOfKey);
  f.Setup.Ex1.RootsNkeys.ChooseRootTone = 1;
  f.Setup.Ex1.PlayStyle[0] = 1;
  f.Setup.Ex1.PlayStyle[1] = f.Setup.Ex1.PlayStyle[2] = 0;
  f.Ex.ShowFirstTone = true;
  SeededRandom r(9);
  RandomScope rs(&r);
  f.Load();
  f.Ex.SetupAnswerButtons();
  f.Attach();
  std::map<int, int> inKey, shown;  // spellings by item
  for (int q = 0; q < 10; ++q) {
    f.Ex.NewQuestion();
    ASSERT_EQ(f.Ex.GivenTone, 0);
    ASSERT_EQ(FloorMod(f.Ex.QuestionTones[0].Note.Tone, 12), 1);
    inKey[f.Ex.Item] = f.Ex.QuestionTones[0].Note.Spelling;
    shown[f.Ex.Item] = f.Ex.AnswerTones[0].Note.Spelling;
    f.Ex.CheckAnswer();
  }
  ASSERT_EQ(inKey.size(), 2u);
  ASSERT_NE(inKey[1], inKey[2]) << "D flat in D flat major, C sharp in C sharp minor";
  EXPECT_EQ(shown[1], shown[2]);
}

// A click on the key plays its tonic, which in a minor key is another tone:
// while the key would tell the chord it plays nothing, unless the question
// is introduced with the tonic anyway.
TEST(ToneEngineKeys, TheKeyAreaPlaysNoTonicOfAKeyKeptBack) {
  for (bool tonicFirst : {false, true}) {
    SCOPED_TRACE(tonicFirst ? "tonic played first" : "no tonic first");
    Loaded<tExChordID> f;
    SelectItems(f.Setup.Ex1, {1, 2}, {0}, 48, 72, crStep145);
    f.Setup.Ex1.TonicOptions = tonicFirst ? 0x11 : 0;
    f.Ex.Settings.ShowKeySignature = true;
    SeededRandom r(4);
    RandomScope rs(&r);
    f.Load();
    f.Ex.SetupAnswerButtons();
    f.Attach();
    f.Ex.NewQuestion();
    ASSERT_FALSE(f.Screen.KeyNameShown);
    f.Sound.Events.clear();
    f.Ex.StaffKeyAreaClick();
    EXPECT_EQ(f.Sound.Track1Chords().empty(), !tonicFirst);
    f.Ex.CheckAnswer();
    f.Sound.Events.clear();
    f.Ex.StaffKeyAreaClick();
    ASSERT_FALSE(f.Sound.Track1Chords().empty()) << "the answer brings the key and its tonic";
    EXPECT_EQ(FloorMod(f.Sound.Track1Chords()[0][0], 12), KeyTonicClass(0, f.Ex.StaffMode));
  }
}

// Chord inversions: on the key's tonic the key names the chord's root, and
// with the bass given that is the inversion; with the root tone drawn from
// the entries (the bass) the signature is the root's key.
TEST(ToneEngineKeys, ChordInversionsShowNoKeyThatTellsTheInversion) {
  const KeyShownCase cases[] = {
      // On the one key's tonic D the bass D, F sharp or A names the inversion.
      {"first tone (the bass) given, roots on the tonic", {1, 2, 3}, crRootOfKey, false, true, true, true, false},
      {"first tone given, any root", {1, 2, 3}, crAllTones, false, true, true, true},
      {"root tones", {1, 2, 3}, crRootOfKey, true, false, false, false},
      {"root tones, root positions only", {1, 4}, crRootOfKey, true, false, true, true},
      {"keys, nothing given", {1, 2, 3}, crRootOfKey, false, false, true, true},
  };
  for (const KeyShownCase& c : cases) ExpectKeyShown<tExChordInvID>(c, &tExerciseSetupV5::Ex7);
}

// Chord progressions are asked in the mode of their steps: where the chosen
// progressions differ in it, the key name tells them apart (and with the
// root tone drawn from the entries, the signature does).
TEST(ToneEngineKeys, ChordProgressionsShowNoKeyNameThatTellsTheProgression) {
  const KeyShownCase cases[] = {
      {"V - I and V - i", {1, 2}, crRootOfKey, false, false, true, false},
      {"V - I and V7 - I: both major", {1, 3}, crRootOfKey, false, false, true, true},
      {"root tones, V - I and V - i", {1, 2}, crRootOfKey, true, false, false, false},
      {"root tones, V - i and V7 - i: both minor", {2, 4}, crRootOfKey, true, false, true, true},
  };
  for (const KeyShownCase& c : cases) ExpectKeyShown<tExChordProgID>(c, &tExerciseSetupV5::Ex10);
}

TEST(ToneEngineKeys, ChordProgressionWithMinorTonicMovesKeyThreeFifthsDown) {
  Loaded<tExChordProgID> f;
  SelectItems(f.Setup.Ex10, {2}, {1}, 48, 72, crRootOfKey);  // 2: V - i
  f.Setup.Ex10.RootsNkeys.ChooseRootTone = 1;
  f.Load();
  ASSERT_TRUE(f.Ex.BuildQuestion());
  EXPECT_EQ(f.Ex.StaffMode, 1);
  EXPECT_EQ(f.Ex.StaffKey, -2);
}

// A new session (a lesson after free practice, a set-up file opened) starts
// on a clean staff, not in the last question's key.
TEST(ToneEngineKeys, AResetPutsTheStaffBackInCMajor) {
  Loaded<tExChordProgID> f;
  SelectItems(f.Setup.Ex10, {2}, {1}, 48, 72, crRootOfKey);  // V - i: a minor key, two flats
  f.Setup.Ex10.RootsNkeys.ChooseRootTone = 1;
  f.Load();
  f.Attach();
  ASSERT_TRUE(f.Ex.BuildQuestion());
  ASSERT_EQ(f.Screen.StaffKey, -2);
  ASSERT_EQ(f.Screen.StaffMode, 1);
  f.Ex.ResetExercise(true);
  EXPECT_EQ(f.Screen.StaffKey, 0);
  EXPECT_EQ(f.Screen.StaffMode, 0);
  EXPECT_EQ(f.Ex.StaffKey, 0);
}

TEST(ToneEngineItems, IntervalSingingItem30IsItem6AskedDownwards) {
  Loaded<tExIntervalSing> f;
  SelectItems(f.Setup.Ex12, {30}, {0}, 48, 72, crAllTones);
  f.Load();
  ASSERT_TRUE(f.Ex.BuildQuestion());
  EXPECT_EQ(f.Ex.Item, 30);
  EXPECT_EQ(f.Ex.CurrentPlayStyle, ptArpDown);
  EXPECT_EQ(f.Ex.RefIndex, 1);
  EXPECT_EQ(f.Ex.QuestionTones[1].Note.Tone - f.Ex.QuestionTones[0].Note.Tone, 5);
  EXPECT_EQ(f.Ex.RefOffset, 5);
}

TEST(ToneEngineItems, ScaleDownwardsIsStoredTopToBottomAndPlayedUp) {
  Loaded<tExScaleID> f;
  SelectItems(f.Setup.Ex8, {1}, {0}, 48, 72, crRootOfKey);
  f.Setup.Ex8.PlayStyle[0] = f.Setup.Ex8.PlayStyle[1] = 0;
  f.Setup.Ex8.PlayStyle[2] = 1;
  f.Load();
  ASSERT_TRUE(f.Ex.BuildQuestion());
  EXPECT_TRUE(f.Ex.Reversed);
  EXPECT_EQ(f.Ex.CurrentPlayStyle, ptArpUp);
  ASSERT_EQ(f.Ex.ToneCount, 8);
  EXPECT_EQ(f.Ex.QuestionTones[0].Note.Tone - f.Ex.QuestionTones[7].Note.Tone, 12);
  for (int i = 0; i + 1 < 8; ++i) EXPECT_GT(f.Ex.QuestionTones[size_t(i)].Note.Tone, f.Ex.QuestionTones[size_t(i + 1)].Note.Tone);
}

TEST(ToneEngineItems, OpenVoicingOfTwoToneItemUsesVariantZero) {
  Loaded<tExIntervalID> f;
  SelectItems(f.Setup.Ex2, {5, 8}, {0}, 48, 72, crAllTones);
  f.Setup.Ex2.ChordVoicing = cvOpen;
  f.Load();
  ASSERT_EQ(f.Ex.ItemRecs[5].Variants.size(), 1u);
  ASSERT_TRUE(f.Ex.BuildQuestion());
  EXPECT_EQ(f.Ex.Variant, 0);
  EXPECT_EQ(f.Ex.ToneCount, 2);
}

TEST(ToneEngineItems, AnswerButtonWithOpenVoicingNeverTakesAVariantTheItemLacks) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 5}, {0}, 48, 72, crAllTones);
  f.Setup.Ex1.ChordVoicing = cvOpen;
  f.Load();
  // A one-variant item would be asked for variant 1 by the plain rule.
  f.Ex.ItemRecs[1].Variants.resize(1);
  f.Ex.ItemRecs[5].Variants.resize(1);
  SetQuestion(f.Ex, {60, 64, 67}, 1);
  f.Ex.Variant = 3;
  f.Ex.RootBase = 60;
  f.Ex.AnswerButtonClick(2, true);  // item 5, right-click
  EXPECT_EQ(f.Ex.AnswerCount, 3);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 60);
}

// Every generated question lies in its root range and key.
TEST(ToneEngineProperty, QuestionsLieInRangeAndKey) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Loaded<tExChordID> f;
    SelectItems(f.Setup.Ex1, {1, 2, 3, 7, 8}, {-3, 0, 2, 5}, 50, 70, crScaleTones);
    f.Setup.Ex1.PlayStyle[0] = f.Setup.Ex1.PlayStyle[1] = f.Setup.Ex1.PlayStyle[2] = 1;
    f.Setup.Ex1.ChordVoicing = seed % 3 == 0 ? cvClosed : cvRoot;
    f.Load();
    SeededRandom r(seed);
    RandomScope rs(&r);
    for (int q = 0; q < 10; ++q) {
      ASSERT_TRUE(f.Ex.BuildQuestion());
      const int root = f.Ex.RootBase + f.Ex.RefOffset;
      EXPECT_GE(root, 50);
      EXPECT_LE(root, 70);
      const int p = FloorMod(root - KeyTonicClass(f.Ex.StaffKey, f.Ex.StaffMode) + (f.Ex.StaffMode ? 9 : 0), 12);
      EXPECT_TRUE(p == 0 || p == 2 || p == 4 || p == 5 || p == 7 || p == 9 || p == 11) << seed;
      for (int i = 0; i < f.Ex.ToneCount; ++i) {
        const tNoteEx& t = f.Ex.QuestionTones[size_t(i)];
        EXPECT_GE(t.Note.Spelling, -2);
        EXPECT_LE(t.Note.Spelling, 2);
      }
    }
  }
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Loaded<tExScaleID> f;
    SelectItems(f.Setup.Ex8, {1, 6, 7}, {-6, -1, 0, 4, 6}, 48, 66, crRootOfKey);
    f.Load();
    SeededRandom r(seed);
    RandomScope rs(&r);
    for (int q = 0; q < 8; ++q) {
      ASSERT_TRUE(f.Ex.BuildQuestion());
      EXPECT_EQ(FloorMod(f.Ex.RootBase - KeyTonicClass(f.Ex.StaffKey, 0), 12), 0);
      // The scale begins within the range (its parent key's root may not).
      const int first = f.Ex.RootBase + f.Ex.ItemRecs[f.Ex.Item].Variants[0].Tones[0].Tone;
      EXPECT_GE(first, 48);
      EXPECT_LE(first, 66);
    }
  }
}

// Every progression in every key the exercise can choose: the answer button
// builds its steps as the question does, the step roots carry a name, and no
// tone needs more than a double accidental.
TEST(ToneEngineProperty, ProgressionAnswersSpellLikeTheQuestionInEveryKey) {
  const int progressions = 35;
  for (int chooseRoot = 0; chooseRoot <= 1; ++chooseRoot)
    for (int item = 1; item <= progressions; ++item)
      for (int key = -6; key <= 6; ++key) {
        Loaded<tExChordProgID> f;
        SelectItems(f.Setup.Ex10, {item}, {key}, 48, 72, crRootOfKey);
        f.Setup.Ex10.RootsNkeys.ChooseRootTone = uint8_t(chooseRoot);
        f.Load();
        SeededRandom r(uint32_t(item * 31 + key + 7));
        RandomScope rs(&r);
        ASSERT_TRUE(f.Ex.BuildQuestion());
        f.Ex.QuestionAsked = true;
        const std::string where = "progression " + std::to_string(item) + " key " + std::to_string(f.Ex.StaffKey) +
                                  (f.Ex.StaffMode ? " minor" : " major");
        f.Ex.AnswerButtonClick(1, false);
        ASSERT_TRUE(f.Ex.Answered) << where;
        EXPECT_TRUE(f.Ex.LastCorrect) << where;
        for (int j = 0; j < f.Ex.ToneCount; ++j) {
          const tNoteEx& q = f.Ex.QuestionTones[size_t(j)];
          const tNoteEx& a = f.Ex.AnswerTones[size_t(j)];
          EXPECT_EQ(a.Note.Tone, q.Note.Tone) << where << " step " << j;
          EXPECT_EQ(a.Note.Spelling, q.Note.Spelling) << where << " step " << j;
          EXPECT_EQ(a.Step, q.Step) << where << " step " << j;
          const QString name = ToneName(a.Note);
          EXPECT_TRUE(!name.isEmpty() && name[0].isLetter()) << where << " step " << j << ": '"
                                                              << name.toStdString() << "'";
        }
        auto spelledWithin = [&](const std::vector<tNoteEx>& tones, int count, const char* what) {
          for (int i = 0; i < count; ++i) {
            EXPECT_GE(tones[size_t(i)].Note.Spelling, -2) << where << " " << what << " tone " << i;
            EXPECT_LE(tones[size_t(i)].Note.Spelling, 2) << where << " " << what << " tone " << i;
          }
        };
        spelledWithin(f.Ex.VoicedChords, f.Ex.StepStart[f.Ex.ToneCount], "question");
        spelledWithin(f.Ex.ProgAnswer, f.Ex.StepChord[f.Ex.ToneCount], "answer");
        // Tones of one pitch class within a step are spelled alike in question and answer.
        for (int j = 0; j < f.Ex.ToneCount; ++j)
          for (int i = f.Ex.StepChord[size_t(j)]; i < f.Ex.StepChord[size_t(j + 1)]; ++i)
            for (int k = f.Ex.StepStart[size_t(j)]; k < f.Ex.StepStart[size_t(j + 1)]; ++k) {
              const tNoteEx& a = f.Ex.ProgAnswer[size_t(i)];
              const tNoteEx& q = f.Ex.VoicedChords[size_t(k)];
              if (FloorMod(a.Note.Tone - q.Note.Tone, 12) == 0) {
                EXPECT_EQ(a.Note.Spelling, q.Note.Spelling) << where << " step " << j << " pitch " << int(a.Note.Tone);
              }
            }
      }
}

// ---------------------------------------------------------------------------
// Playback

TEST(TonePlayback, RefTonePitchLiesAtOrBelowTheLowestQuestionTone) {
  struct Case { int lowest; int ref; };
  for (const Case& c : {Case{64, 60}, Case{59, 48}, Case{60, 60}, Case{72, 72}, Case{83, 72}}) {
    Loaded<tExChordID> f;
    f.Ex.TonicKind = 1;
    f.Ex.StaffKey = 0;
    f.Ex.StaffMode = 0;
    SetQuestion(f.Ex, {c.lowest, c.lowest + 4});
    f.Ex.PlayTones(4);
    EXPECT_EQ(f.Ex.RefTonePitch, c.ref) << c.lowest;
  }
}

TEST(TonePlayback, CadenceInMinorLowersTheThirds) {
  Loaded<tExChordID> f;
  f.Ex.TonicKind = 2;
  f.Ex.StaffKey = 0;
  f.Ex.StaffMode = 1;  // A minor
  SetQuestion(f.Ex, {69, 72, 76});
  f.Ex.PlayTones(4);
  const int r = f.Ex.RefTonePitch;
  EXPECT_EQ(r, 69);
  const auto chords = f.Sound.Track1Chords();
  ASSERT_GE(chords.size(), 4u);
  EXPECT_EQ(chords[0], (std::vector<int>{r, r + 3, r + 7, r + 12}));
  EXPECT_EQ(chords[1], (std::vector<int>{r - 7, r + 5, r + 8, r + 12}));
  EXPECT_EQ(chords[2], (std::vector<int>{r - 5, r + 2, r + 5, r + 11}));
  EXPECT_EQ(chords[3], (std::vector<int>{r, r + 3, r + 7, r + 12}));
}

TEST(TonePlayback, NoTonicWhenOffAndTheQuestionStartsAtOnce) {
  Loaded<tExChordID> f;
  f.Ex.PlayTonic = false;
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.PlayTones(1);
  ASSERT_FALSE(f.Sound.Events.empty());
  EXPECT_EQ(f.Sound.Events[0].Kind, kQueuedTones);
  EXPECT_EQ(f.Sound.Events[0].Pitches, (std::vector<int>{60, 64, 67}));
  EXPECT_EQ(f.Ex.PlayCount, 1);
}

TEST(TonePlayback, RootToneTonicShowsThenRemovesThePendingTonic) {
  Loaded<tExChordID> f;
  f.Ex.PlayTonic = true;
  f.Ex.TonicKind = 1;
  SetQuestion(f.Ex, {64, 67, 71});
  f.Ex.PlayTones(1);
  EXPECT_TRUE(f.Ex.TonicPlaying);
  f.Ex.HandleMessage(1);
  EXPECT_EQ(f.Ex.PendingTone.Tone, 72);
  f.Ex.HandleMessage(2);
  EXPECT_EQ(f.Ex.PendingTone.Tone, 0);
  EXPECT_EQ(f.Ex.AnswerCount, 0);  // the tonic is never entered
  EXPECT_FALSE(f.Ex.TonicPlaying);
}

TEST(TonePlayback, UnisonPlayedTogetherSoundsOnce) {
  Loaded<tExIntervalID> f;
  f.Ex.CurrentPlayStyle = ptSimul;
  SetQuestion(f.Ex, {62, 62});
  f.Ex.PlayTones(2);
  ASSERT_EQ(f.Sound.AllQueued.size(), 1u);
  EXPECT_EQ(f.Sound.AllQueued[0].Pitches, std::vector<int>{62});
}

TEST(TonePlayback, ReplayAtThePlayLimitLeavesPlayQuestionDisabled) {
  Loaded<tExChordID> f;
  f.Attach();
  f.Ex.PlayLimit = 1;
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.PlayTones(1);
  f.Sound.Drain(f.Ex);
  EXPECT_FALSE(f.Screen.Buttons[1].Enabled);
  EXPECT_FALSE(f.Screen.Buttons[4].Enabled);
}

TEST(TonePlayback, CountInBarsFollowTheTonicLength) {
  struct Case { bool tonic; int kind; int bars; int wait; };
  // Root tones last 4032 ticks: two count-in bars, the melody waits 1344.
  // No tonic: one bar and a one-bar wait. A cadence of 5376: two bars, no wait.
  for (const Case& c : {Case{true, 1, 2, 1344}, Case{false, 1, 1, 2688}, Case{true, 2, 2, 0}}) {
    Loaded<tExMelodicDict> f;
    f.Ex.WithRhythm = true;
    f.Ex.PlayTonic = c.tonic;
    f.Ex.TonicKind = uint8_t(c.kind);
    f.Ex.Settings.CountIn = true;
    f.Ex.Settings.MetronomeDuringMelody = false;
    SetQuestion(f.Ex, {60, 62, 64, 65});
    for (int i = 0; i < 4; ++i) f.Ex.QuestionTones[size_t(i)].NoteValue = nvQuarter;
    f.Ex.PlayTones(1);
    EXPECT_EQ(f.Ex.LastCountInBars, c.bars);
    ASSERT_EQ(f.Sound.Clicks.size(), size_t(4 * c.bars));
    EXPECT_EQ(f.Sound.Clicks[0].Call, 1025);
    EXPECT_EQ(f.Sound.Clicks[0].Accent, 0);
    EXPECT_EQ(f.Sound.Clicks[3].Call, 1028);
    EXPECT_EQ(f.Sound.Clicks[3].Accent, 2);
    // The wait on track 1 just before the melody.
    int lastWait = 0;
    for (const ToneEvent& e : f.Sound.Events) {
      if (e.Kind == kQueuedTones) break;
      if (e.Track == 1 && e.Kind == kPlayEventTimer) lastWait = e.Value;
    }
    if (c.wait) { EXPECT_EQ(lastWait, c.wait); }
  }
}

// ---------------------------------------------------------------------------
// Answer entry

TEST(ToneEntry, SameKeyTwiceEntersOnceInChordsTwiceInIntervals) {
  {
    Loaded<tExChordID> f;
    SetQuestion(f.Ex, {60, 64, 67});
    for (int k = 0; k < 2; ++k) {
      f.Ex.InstrumentMouseDown(iiPiano, 64);
      f.Ex.InstrumentMouseUp(false);
    }
    EXPECT_EQ(f.Ex.AnswerCount, 1);
  }
  {
    Loaded<tExIntervalID> f;
    SetQuestion(f.Ex, {64, 64});
    for (int k = 0; k < 2; ++k) {
      f.Ex.InstrumentMouseDown(iiPiano, 64);
      f.Ex.InstrumentMouseUp(false);
    }
    EXPECT_EQ(f.Ex.AnswerCount, 2);
  }
}

TEST(ToneEntry, AnswerKeepsAscendingOrderExceptScalesAndMelodies) {
  Loaded<tExChordID> f;
  SetQuestion(f.Ex, {60, 64, 67});
  for (int p : {67, 60, 64}) f.Ex.EnterTone(Tone(p), false, auUndoFirstInGroup, -1);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 60);
  EXPECT_EQ(f.Ex.AnswerTones[2].Note.Tone, 67);
  Loaded<tExScaleID> s;
  SetQuestion(s.Ex, {72, 71, 69});
  for (int p : {72, 71, 69}) s.Ex.EnterTone(Tone(p), false, auUndoFirstInGroup, -1);
  EXPECT_EQ(s.Ex.AnswerTones[0].Note.Tone, 72);
  EXPECT_EQ(s.Ex.AnswerTones[2].Note.Tone, 69);
}

TEST(ToneEntry, RightReleaseOnPianoRemovesTheTone) {
  Loaded<tExChordID> f;
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.EnterTone(Tone(64), false, auUndoFirstInGroup, -1);
  f.Ex.InstrumentMouseDown(iiPiano, 64);
  f.Ex.InstrumentMouseUp(true);
  EXPECT_EQ(f.Ex.AnswerCount, 0);
}

// Tones are marked on the fretboard whatever they were entered with: a tone
// taken from the fretboard keeps its string, a piano tone gets one, and a
// tone whose string cannot hold it is moved to one that can.
TEST(ToneEntry, EveryAnswerToneHasAStringOnTheFretboard) {
  ResetStringTunings();
  tGuitar guitar;
  Loaded<tExChordID> f;
  f.Screen.Guitar = &guitar;
  f.Attach();
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.InstrumentMouseDown(iiGuitar, 64, 0, 5);
  f.Ex.InstrumentMouseUp(false);
  ASSERT_EQ(f.Ex.AnswerCount, 1);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.StringNo, 5);
  f.Ex.InstrumentMouseDown(iiPiano, 67);
  f.Ex.InstrumentMouseUp(false);
  ASSERT_EQ(f.Ex.AnswerCount, 2);
  auto playable = [&](const tNoteEx& t) {
    const int s = t.Note.StringNo;
    if (s < 1 || s > CurrentStringTuning.StringCount) return false;
    const int fret = t.Note.Tone - guitar.Transposition - CurrentStringTuning.StringPitches[s];
    return fret >= 0 && fret <= guitar.FretsShown;
  };
  for (int i = 0; i < f.Ex.AnswerCount; ++i) EXPECT_TRUE(playable(f.Ex.AnswerTones[size_t(i)])) << i;
  // A given tone whose definition put it on the top string, far below it.
  tNoteEx given = Tone(55);
  given.Note.StringNo = 1;
  tExTonesID::PlaceOnStrings(guitar, &given, 1);
  EXPECT_TRUE(playable(given));
  f.Screen.Guitar = nullptr;
}

TEST(ToneEntry, UndoTakesBackTheLast24Steps) {
  Loaded<tExMelodicDict> f;
  SetQuestion(f.Ex, {60});
  for (int i = 0; i < 25; ++i) f.Ex.EnterTone(Tone(50 + i), false, auUndoFirstInGroup, -1);
  ASSERT_EQ(f.Ex.AnswerCount, 25);
  EXPECT_EQ(f.Ex.UndoCount, 24);
  for (int i = 0; i < 30; ++i) f.Ex.Undo();
  ASSERT_EQ(f.Ex.AnswerCount, 1);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 50);
  EXPECT_FALSE(f.Ex.UndoEnabled);
}

TEST(ToneEntry, ThreeKeyMidiChordIsUndoneInOneStep) {
  Loaded<tExChordID> f;
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.EnterTone(Tone(62), false, auUndoFirstInGroup, -1);  // an earlier answer
  for (int p : {60, 64, 67}) f.Ex.MidiInput(NoteOn(p));
  ASSERT_EQ(f.Ex.AnswerCount, 3);
  f.Ex.Undo();
  EXPECT_EQ(f.Ex.AnswerCount, 0);  // the chord went at once
  f.Ex.Undo();
  ASSERT_EQ(f.Ex.AnswerCount, 1);  // the replaced answer returns
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 62);
}

TEST(ToneEntry, GroupThatFillsEveryUndoPlaceIsRefusedNotHalved) {
  Loaded<tExMelodicDict> f;
  SetQuestion(f.Ex, {60});
  f.Ex.EnterTone(Tone(40), false, auUndoFirstInGroup, -1);
  for (int i = 0; i < 30; ++i)
    f.Ex.EnterTone(Tone(41 + i), false, i == 0 ? auUndoFirstInGroup : auUndoNotFirstInGroup, -1);
  ASSERT_EQ(f.Ex.AnswerCount, 31);
  f.Ex.Undo();
  // Nothing of the long group can be taken back half: it was refused whole.
  EXPECT_EQ(f.Ex.AnswerCount, 31);
  EXPECT_EQ(f.Ex.UndoCount, 0);
  // The next group is kept again.
  f.Ex.EnterTone(Tone(80), false, auUndoFirstInGroup, -1);
  f.Ex.Undo();
  EXPECT_EQ(f.Ex.AnswerCount, 31);
}

TEST(ToneEntry, SungToneIsPendingUntilInsertedAndDroppedWhenItStops) {
  Loaded<tExIntervalSing> f;
  SetQuestion(f.Ex, {60, 67});
  f.Ex.MicrophoneTone(67);
  EXPECT_EQ(f.Ex.PendingSource, iiMicrophone);
  EXPECT_TRUE(f.Ex.TonicPlaying);
  f.Ex.MicrophoneTone(0);
  EXPECT_EQ(f.Ex.PendingTone.Tone, 0);
  EXPECT_EQ(f.Ex.AnswerCount, 0);
  f.Ex.MicrophoneTone(67);
  uint16_t key = 45;
  f.Ex.HandleKey(key, false);
  ASSERT_EQ(f.Ex.AnswerCount, 1);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 67);
}

TEST(ToneEntry, MidiPendingModeWaitsForTheInsertKey) {
  Loaded<tExChordID> f;
  f.Ex.Settings.MidiPendingMode = true;
  SetQuestion(f.Ex, {60, 64, 67});
  f.Ex.MidiInput(NoteOn(64));
  EXPECT_EQ(f.Ex.AnswerCount, 0);
  uint16_t key = 17;
  f.Ex.HandleKey(key, false);
  EXPECT_EQ(f.Ex.AnswerCount, 1);
}

TEST(ToneEntry, StaffStepsCountLettersFromTheReferenceTone) {
  Loaded<tExScaleID> f;
  SetQuestion(f.Ex, {60, 62, 64});
  f.Ex.InsertStaffTone(14);  // the reference letter itself, two octaves up from the base
  f.Ex.InsertStaffTone(15);
  f.Ex.InsertStaffTone(16);
  ASSERT_EQ(f.Ex.AnswerCount, 3);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 60);
  EXPECT_EQ(f.Ex.AnswerTones[1].Note.Tone, 62);
  EXPECT_EQ(f.Ex.AnswerTones[2].Note.Tone, 64);
}

// ---------------------------------------------------------------------------
// Checking

TEST(ToneCheck, OctaveRulesUnderTheThreeIdentificationModes) {
  struct Case { tNoteIdentification mode; std::vector<int> answer; int right; bool correct; };
  const Case cases[] = {
      {niAbsolute, {72, 76, 79}, 0, false},
      {niAnyoctave, {72, 76, 79}, 3, true},
      {niRelative, {62, 66, 69}, 3, true},   // transposed: the first counts once another is right
      {niRelative, {62, 65, 69}, 2, false},
      {niAbsolute, {64}, 1, false},          // one tone of the triad
      {niAnyoctave, {76}, 1, false},
      {niRelative, {64}, 0, false},
  };
  for (const Case& c : cases) {
    Loaded<tExChordID> f;
    f.Ex.Settings.NoteID = c.mode;
    f.Ex.Permissions.NoteIdentification = niUserChoice;
    SetQuestion(f.Ex, {60, 64, 67});
    int i = 0;
    for (int p : c.answer) f.Ex.AnswerTones[size_t(i++)] = Tone(p);
    f.Ex.AnswerCount = uint8_t(i);
    EXPECT_EQ(f.Ex.CountRightTones(), c.right) << int(c.mode);
    f.Ex.CheckAnswer();
    EXPECT_EQ(f.Ex.LastCorrect, c.correct) << int(c.mode);
    EXPECT_EQ(f.Ex.LastScore, c.correct ? 100 : 0);
  }
}

TEST(ToneCheck, ExtraAnswerTonesNeverMeetStaleQuestionTones) {
  Loaded<tExMelodicDict> f;
  SetQuestion(f.Ex, {60, 62, 64, 65, 67, 69, 71});  // an earlier, longer question
  SetQuestion(f.Ex, {60, 62, 64});
  SetAnswer(f.Ex, {60, 62, 64, 65, 67, 69, 71});
  EXPECT_EQ(f.Ex.CountRightTones(), 3);
  f.Ex.ShowFirstTone = false;
  f.Ex.CheckAnswer();
  EXPECT_LE(f.Ex.LastScore, 100);
  EXPECT_EQ(f.Ex.LastScore, 100);
}

TEST(ToneCheck, MelodicDictationScoreFormula) {
  Loaded<tExMelodicDict> f;
  f.Ex.WithRhythm = true;
  f.Ex.ShowFirstTone = true;
  SetQuestion(f.Ex, {60, 62, 64, 65, 67});
  const int values[5] = {3, 3, 2, 3, 3};
  for (int i = 0; i < 5; ++i) f.Ex.QuestionTones[size_t(i)].NoteValue = uint8_t(values[i]);
  SetAnswer(f.Ex, {60, 62, 64, 65, 67});
  const int answered[5] = {3, 4, 2, 4, 3};  // three values right
  for (int i = 0; i < 5; ++i) f.Ex.AnswerTones[size_t(i)].NoteValue = uint8_t(answered[i]);
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Ex.LastScore, 75);
  EXPECT_EQ(f.Ex.ScoreSum, 75);
  EXPECT_TRUE(f.Ex.LastCorrect);
}

TEST(ToneCheck, WrongChordOfAnotherSelectedTypeFramesBothButtons) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 2}, {0}, 48, 72, crAllTones);
  f.Load();
  f.Ex.AnswerInstruments = 1 | 2;
  SetQuestion(f.Ex, {60, 64, 67}, 1);
  SetAnswer(f.Ex, {60, 63, 67});
  f.Ex.CheckAnswer();
  EXPECT_FALSE(f.Ex.LastCorrect);
  EXPECT_EQ(f.Ex.MatchedItem, 2);
  EXPECT_EQ(f.Ex.WinState.WrongFrameButton, 2);
  EXPECT_EQ(f.Ex.WinState.RightFrameButton, 1);
  // The screen shows both frames until the next question.
  const tVisibleElements frames = ElementBit(ewButtonFrameCorrect) | ElementBit(ewButtonFrameWrong);
  EXPECT_EQ(f.Ex.WinState.VisibleElements & frames, frames);
  EXPECT_EQ(f.Ex.FlashButtonTag, 4);
  EXPECT_EQ(f.Ex.ItemRecs[1].Asked, 1);
  EXPECT_EQ(f.Ex.ItemRecs[1].Correct, 0);
  // The right answer follows the answer for display.
  EXPECT_EQ(f.Ex.AnswerTones[4].Note.Tone, 64);
  EXPECT_EQ(f.Ex.AnswerTones[0].Mark, qrWrong);
  f.Ex.NewQuestion();
  EXPECT_EQ(f.Ex.WinState.VisibleElements & frames, 0u);
  EXPECT_EQ(f.Ex.WinState.WrongFrameButton, 0);
}

TEST(ToneCheck, CountersSaturate) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1}, {0}, 48, 72, crAllTones);
  f.Load();
  f.Ex.ItemRecs[1].Asked = 65535;
  f.Ex.ItemRecs[1].Correct = 65535;
  SetQuestion(f.Ex, {60, 64, 67}, 1);
  SetAnswer(f.Ex, {60, 64, 67});
  f.Ex.CheckAnswer();
  EXPECT_EQ(f.Ex.ItemRecs[1].Asked, 65535);
  EXPECT_EQ(f.Ex.ItemRecs[1].Correct, 65535);
}

TEST(ToneCheck, SungIntervalAnOctaveTooHighIsRightWithAnyOctave) {
  Loaded<tExIntervalSing> f;
  f.Ex.Settings.NoteID = niAnyoctave;
  f.Ex.Permissions.NoteIdentification = niUserChoice;
  SetQuestion(f.Ex, {60, 67}, 8);
  f.Ex.RefIndex = 0;
  SetAnswer(f.Ex, {79});
  f.Ex.CheckAnswer();
  EXPECT_TRUE(f.Ex.LastCorrect);
  ASSERT_EQ(f.Ex.AnswerCount, 2);
  EXPECT_EQ(f.Ex.AnswerTones[0].Note.Tone, 72);  // the reference moved up with the sung tone
}

TEST(ToneCheck, IntervalSingingStoresOnlyTheItemsTheRecordHolds) {
  Loaded<tExIntervalSing> f;
  for (int i = 1; i <= 49; ++i) f.Ex.ItemRecs[size_t(i)].Asked = uint16_t(i);
  std::array<uint16_t, 40> asked{}, correct{};
  asked.fill(7);
  EXPECT_EQ(f.Ex.StoreItemCounts(asked.data(), correct.data(), 37), 37);
  EXPECT_EQ(asked[36], 37);
  EXPECT_EQ(asked[37], 7);  // never written past the record's room
  EXPECT_EQ(f.Ex.StoreItemCounts(asked.data(), correct.data(), 20), 20);
}

// ---------------------------------------------------------------------------
// Answer buttons

// The major and minor triads loaded, `settings` applied, C major on 60 asked
// and the minor triad's button right-clicked.
namespace {
template <class TSettings>
void RightClickMinorAskedCMajor(Loaded<tExChordID>& f, TSettings settings) {
  SelectItems(f.Setup.Ex1, {1, 2}, {0}, 48, 72, crAllTones);
  f.Load();
  settings(f.Ex.Settings);
  SetQuestion(f.Ex, {60, 64, 67}, 1);
  f.Ex.RootBase = 60;
  f.Ex.AnswerButtonMouseUp(2, true);
}
}  // namespace

TEST(ToneButtons, RightClickBeforeAnsweringPlaysAndFillsWithoutChecking) {
  Loaded<tExChordID> f;
  RightClickMinorAskedCMajor(f, [](auto& s) { s.PlayToneOnClick = true; });
  EXPECT_FALSE(f.Ex.Answered);
  ASSERT_EQ(f.Ex.AnswerCount, 3);
  EXPECT_EQ(f.Ex.AnswerTones[1].Note.Tone, 63);
  ASSERT_EQ(f.Sound.AllQueued.size(), 1u);
  EXPECT_EQ(f.Sound.AllQueued[0].Pitches, (std::vector<int>{60, 63, 67}));
  f.Ex.Undo();
  EXPECT_EQ(f.Ex.AnswerCount, 0);
}

TEST(ToneButtons, AuditioningTheRightItemWithCorrectAnswerModeAnswers) {
  Loaded<tExChordID> f;
  RightClickMinorAskedCMajor(f, [](auto& s) { s.AutoAnswer = aaCorrectAnswer; });
  EXPECT_FALSE(f.Ex.Answered);
  f.Ex.AnswerButtonMouseUp(1, true);
  EXPECT_TRUE(f.Ex.Answered);
  EXPECT_TRUE(f.Ex.LastCorrect);
}

// Asked the aeolian scale on D (the key F's minor tonic) and answered
// "major": the major scale is drawn on D, spelled D E F# G A B C# D, not F
// major.
TEST(ToneButtons, WrongScaleIsDrawnOnTheTonePlayedFrom) {
  Loaded<tExScaleID> f;
  SelectItems(f.Setup.Ex8, {1, 6}, {-1}, 48, 72, crRootOfKey);
  f.Setup.Ex8.PlayStyle[0] = f.Setup.Ex8.PlayStyle[2] = 0;  // played upwards only
  f.Setup.Ex8.PlayStyle[1] = 1;
  f.Load();
  SeededRandom r(5);
  RandomScope rs(&r);
  for (int i = 0; i < 40 && (f.Ex.Item != 6 || FloorMod(f.Ex.QuestionTones[0].Note.Tone, 12) != 2); ++i)
    ASSERT_TRUE(f.Ex.BuildQuestion());
  ASSERT_EQ(f.Ex.Item, 6);
  f.Ex.QuestionAsked = true;
  const int first = f.Ex.QuestionTones[0].Note.Tone;
  ASSERT_EQ(FloorMod(first, 12), 2);
  int button = 0;
  for (int n = 1; n <= f.Ex.ItemCount; ++n)
    if (f.Ex.ButtonItem[size_t(n)] == 1) button = n;
  ASSERT_GT(button, 0);
  f.Ex.AnswerButtonClick(button, false);
  ASSERT_TRUE(f.Ex.Answered);
  EXPECT_FALSE(f.Ex.LastCorrect);
  const int steps[8] = {0, 2, 4, 5, 7, 9, 11, 12};
  const char* names[8] = {"D", "E", "F#", "G", "A", "B", "C#", "D"};
  ASSERT_EQ(f.Ex.AnswerCount, 8);
  for (int j = 0; j < 8; ++j) {
    EXPECT_EQ(f.Ex.AnswerTones[size_t(j)].Note.Tone, first + steps[j]) << j;
    EXPECT_EQ(ToneName(f.Ex.AnswerTones[size_t(j)].Note).toStdString(), names[j]) << j;
  }
}

TEST(ToneButtons, SetupCaptionsSelectedItemsAndHidesTheRest) {
  Loaded<tExChordID> f;
  SelectItems(f.Setup.Ex1, {1, 2, 3}, {0}, 48, 72, crAllTones);
  f.Load();
  f.Ex.SetupAnswerButtons();
  SelectItems(f.Setup.Ex1, {2}, {0}, 48, 72, crAllTones);
  f.Load();
  f.Ex.SetupAnswerButtons();
  ASSERT_EQ(f.Ex.AnswerButtons.size(), 4u);
  EXPECT_EQ(f.Ex.AnswerButtons[1].Caption, "Chord 2");
  EXPECT_TRUE(f.Ex.AnswerButtons[1].Enabled);
  EXPECT_FALSE(f.Ex.AnswerButtons[2].Visible);
  EXPECT_EQ(f.Ex.AnswerButtons[3].Caption, "");
}
