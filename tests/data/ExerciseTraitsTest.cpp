// SPDX-License-Identifier: GPL-3.0-or-later
// Pins the exercise-traits table: for every column, the exercises it is true
// for, written out by hand as the program has always treated them, so that a
// changed row shows up here and not as a quietly changed menu or score.
#include "data/ExerciseTraits.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace {

// Each case names one yes/no field through a pointer to member, so a single loop can check every
// column of the table.
struct tColumnCase {
  const char* Name;
  bool tExerciseTraits::*Column;
  std::initializer_list<int> TrueFor;  // exercise numbers; all others (and row 0) false
};

const tColumnCase kColumns[] = {
    {"ScoresCorrectAnswers", &tExerciseTraits::ScoresCorrectAnswers, {1, 2, 3, 7, 8, 12}},
    {"KeepsItemCounts", &tExerciseTraits::KeepsItemCounts, {1, 2, 7, 8, 10, 12}},
    {"PitchedTones", &tExerciseTraits::PitchedTones, {1, 2, 3, 7, 8, 9, 10, 12}},
    {"AnswersWithTones", &tExerciseTraits::AnswersWithTones, {1, 2, 7, 8, 9, 10, 12}},
    {"PendingAnswerTone", &tExerciseTraits::PendingAnswerTone, {1, 2, 7, 8, 9, 12}},
    {"TakesAccidentals", &tExerciseTraits::TakesAccidentals, {1, 2, 7, 8, 9, 12}},
    {"WritesNotes", &tExerciseTraits::WritesNotes, {1, 2, 7, 8, 9, 10, 11, 12}},
    {"AddsIntervalTones", &tExerciseTraits::AddsIntervalTones, {1, 2, 7, 8, 9}},
    {"ShowsInstruments", &tExerciseTraits::ShowsInstruments, {1, 2, 3, 7, 8, 9, 12}},
    {"PlaysSimultaneous", &tExerciseTraits::PlaysSimultaneous, {1, 2, 3, 7, 10}},
    {"SetupPlaysMelodic", &tExerciseTraits::SetupPlaysMelodic, {1, 2, 3, 7, 8, 10}},
    {"MenuPlaysUpDown", &tExerciseTraits::MenuPlaysUpDown, {1, 2, 3, 7, 8, 10, 12}},
    {"PlaysTonic", &tExerciseTraits::PlaysTonic, {1, 2, 7, 10, 12}},
    {"AddsDeepRoot", &tExerciseTraits::AddsDeepRoot, {3, 10}},
    {"ChoosesVoicing", &tExerciseTraits::ChoosesVoicing, {1, 10}},
    {"MakesCustomItems", &tExerciseTraits::MakesCustomItems, {1, 7, 8, 10}},
    {"PlaysRhythms", &tExerciseTraits::PlaysRhythms, {4, 5, 6, 9, 11}},
    {"ClapsAnswer", &tExerciseTraits::ClapsAnswer, {4, 5}},
    {"EvaluatesNoteLength", &tExerciseTraits::EvaluatesNoteLength, {4, 5, 11}},
    {"MicHearsClaps", &tExerciseTraits::MicHearsClaps, {4, 5, 6}},
    {"StopsPlayingOnLeave", &tExerciseTraits::StopsPlayingOnLeave, {4, 5, 6}},
    {"ReplaysQuestion", &tExerciseTraits::ReplaysQuestion, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}},
    {"LimitsQuestionPlays", &tExerciseTraits::LimitsQuestionPlays, {1, 2, 3, 6, 7, 8, 9, 10, 11, 12}},
    {"FocusesAnswerButtons", &tExerciseTraits::FocusesAnswerButtons, {1, 2, 7, 8, 9, 10}},
    {"LongRhythms", &tExerciseTraits::LongRhythms, {5, 6}},
    {"StoresTies", &tExerciseTraits::StoresTies, {4, 5, 11}},
    {"OrderedAnswerTones", &tExerciseTraits::OrderedAnswerTones, {8, 9}},
    {"QuestionNamesRoot", &tExerciseTraits::QuestionNamesRoot, {1, 8}},
    {"AnswerNamesRoot", &tExerciseTraits::AnswerNamesRoot, {1, 8, 12}},
    {"NamesMatchedItem", &tExerciseTraits::NamesMatchedItem, {1, 2, 7, 8}},
};

}  // namespace

// A changed cell reports the column name and the exercise number through the streamed message.
TEST(ExerciseTraits, EachYesNoColumnIsTrueForItsExercisesOnly) {
  for (const tColumnCase& c : kColumns) {
    // Row 0 and every exercise not listed must read false, and count(n) == 1 turns the list into
    // that expected value; for ClapsAnswer, row 4 expects true and row 6 false.
    const std::set<int> on(c.TrueFor);
    // The loop runs to kExerciseCount inclusive because row 0 is the empty row before exercise 1.
    for (int n = 0; n <= kExerciseCount; ++n)
      EXPECT_EQ(kExerciseTraits[n].*c.Column, on.count(n) == 1) << c.Name << ", exercise " << n;
  }
}

TEST(ExerciseTraits, SetupPageNameTextAndLibraryItems) {
  // These arrays are indexed by exercise number from 0 through kExerciseCount, so they need one
  // entry per row, including the empty row 0.
  const tExSetupPageKind page[13] = {pkNone,  pkItems, pkItems,  pkItems, pkRhythm, pkRhythm, pkRhythm,
                                     pkItems, pkItems, pkMelody, pkItems, pkRhythm, pkItems};
  // NameText is compared as a plain number. Exercises 11 and 12 do not follow the step of 200 that
  // the other rows keep, so a shifted row shows up here.
  const int nameText[13] = {0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 1100, 450};
  // none shortens kNoLibraryPart so the part array lines up with the other arrays.
  const int none = kNoLibraryPart;
  const int part[13] = {none,     lpChordTypes, lpIntervals, lpIntervals, none,           none,       none,
                        lpInversions, lpScales, lpScales,    lpProgressions, none,        lpIntervals};
  // FirstCustomItem is -1 for every exercise without a library part and also for exercise 9, which
  // uses the scales part.
  const int firstCustom[13] = {-1, 28, 38, 38, -1, -1, -1, 27, 32, -1, 1, -1, 38};
  for (int n = 0; n <= kExerciseCount; ++n) {
    EXPECT_EQ(kExerciseTraits[n].SetupPage, page[n]) << "exercise " << n;
    EXPECT_EQ(kExerciseTraits[n].NameText, nameText[n]) << "exercise " << n;
    EXPECT_EQ(kExerciseTraits[n].LibraryPart, part[n]) << "exercise " << n;
    EXPECT_EQ(kExerciseTraits[n].FirstCustomItem, firstCustom[n]) << "exercise " << n;
  }
}

TEST(ExerciseTraits, NumbersOutsideTheExercisesReadTheEmptyRow) {
  // 0 and the numbers outside 1..12 must give back the very object of row 0, so addresses are
  // compared and not just field values.
  for (int n : {-1, 0, 13, 21, 255}) {
    const tExerciseTraits& t = ExTraits(n);
    EXPECT_EQ(&t, &kExerciseTraits[0]) << n;
    EXPECT_EQ(t.SetupPage, pkNone) << n;
  }
  // A valid exercise constant maps straight to its own row.
  EXPECT_EQ(&ExTraits(ex12IntvSing), &kExerciseTraits[12]);
  // The static_assert needs ExTraits and the table to be usable in constant expressions.
  static_assert(ExTraits(ex4RhythmImit).ClapsAnswer && !ExTraits(ex6RhythmCorr).ClapsAnswer);
}
