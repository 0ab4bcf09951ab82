// SPDX-License-Identifier: GPL-3.0-or-later
// What each exercise is: one row per exercise number (row 0 = no exercise,
// the start dialog), one column per fact the program asks about an exercise
// (does it score correct answers, does it take accidentals, which set-up page
// edits it, ...). Code reads a column here instead of listing exercise
// numbers; a fact that changes changes in this table only.
#pragma once

#include "data/HmTypes.h"

// The parts of the item library.
enum tLibraryPart : uint8_t { lpChordTypes, lpInversions, lpIntervals, lpScales, lpProgressions };
inline constexpr int8_t kNoLibraryPart = -1;

// The set-up page that edits an exercise's options (the kind of its option
// record in the exercise set-up); also the index of the page.
enum tExSetupPageKind : int8_t { pkNone = -1, pkItems = 0, pkRhythm = 1, pkMelody = 2 };

struct tExerciseTraits {
  // The set-up page of its options.
  tExSetupPageKind SetupPage;
  // The score counts correct answers and a result stores them with the number
  // asked; the other exercises add up percent scores and store their mean.
  bool ScoresCorrectAnswers;
  // A result keeps a correct/asked pair per item, shown as the results
  // window's detail columns.
  bool KeepsItemCounts;
  // Asks pitched tones (not a rhythm only): piano and guitar sounds, tone
  // naming, clefs and keys; the staff and instruments follow its tone range.
  bool PitchedTones;
  // Answered with tones on the staff or the instruments (the tone-answer
  // exercises: note identification, tonic, first tone, auto-answer).
  bool AnswersWithTones;
  // A tone played on MIDI or sung into the microphone waits as the pending
  // answer tone until it is committed; the pitch tuner shows with the microphone.
  bool PendingAnswerTone;
  // The note-input accidentals apply to its answer tones.
  bool TakesAccidentals;
  // The answer is written with the note-input tools (tool window, Notes tool bar).
  bool WritesNotes;
  // The add-interval menu puts a tone an interval from the last answer tone.
  bool AddsIntervalTones;
  // The set-up window shows the answer-instrument choice.
  bool ShowsInstruments;
  // The items can be played simultaneous (a chord).
  bool PlaysSimultaneous;
  // The set-up page offers the melodic play styles (up, down).
  bool SetupPlaysMelodic;
  // The play-style menu offers upward and downward.
  bool MenuPlaysUpDown;
  // The set-up page offers playing the tonic first.
  bool PlaysTonic;
  // The set-up page offers an added deep root.
  bool AddsDeepRoot;
  // The set-up page chooses a chord voicing (inversions).
  bool ChoosesVoicing;
  // New custom items can be made on its set-up page.
  bool MakesCustomItems;
  // Plays rhythms: lead-in, playing with the metronome, the metronome window.
  bool PlaysRhythms;
  // The answer is clapped (Ctrl key, microphone claps, clapping with the
  // metronome, the clap tip, the evaluation strictness).
  bool ClapsAnswer;
  // The note-length evaluation applies to its answer rhythm.
  bool EvaluatesNoteLength;
  // The microphone listens for claps (its rhythm mode), not for pitches.
  bool MicHearsClaps;
  // Its playing stops when the exercise is left.
  bool StopsPlayingOnLeave;
  // The question can be replayed (the replay menu and its limit).
  bool ReplaysQuestion;
  // An unanswered question is repeated by the timer and its plays are counted
  // against the play limit (limit labels).
  bool LimitsQuestionPlays;
  // Tab and Down move the focus into its answer buttons.
  bool FocusesAnswerButtons;
  // Its rhythm set-up allows up to 12 bars (the others 6).
  bool LongRhythms;
  // Its rhythm set-up stores the ties option.
  bool StoresTies;
  // A new answer tone goes in at the cursor: the answer is tones in order.
  bool OrderedAnswerTones;
  // The question's label names the root tone before the item.
  bool QuestionNamesRoot;
  // The name of the user's answer starts with its root tone.
  bool AnswerNamesRoot;
  // The answer tones are matched to an item, whose name shows beside them
  // (of the tone-answer exercises).
  bool NamesMatchedItem;
  // Language text of its name.
  uint16_t NameText;
  // The library part (tLibraryPart) its items come from; kNoLibraryPart: none.
  int8_t LibraryPart;
  // First custom item of its library part; -1: it asks no library items.
  int8_t FirstCustomItem;
};

// Rows 1..12 in exercise order; row 0 is no exercise (the start dialog). The
// columns follow the fields above, in their order.
// clang-format off
inline constexpr tExerciseTraits kExerciseTraits[kExerciseCount + 1] = {
//  page       Score   Pairs   Pitch   Tones   Pend    Accid   Notes   AddIv   Instr   Simul   SMelo   MUpDn   Tonic   Deep    Voic    Cust    Rhyth   Clap    NLen    MicCl   Stop    Repl    Limit   Focus   Long    Ties    Order   QRoot   ARoot   Match   name   part             first
  {pkNone,    false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  0,     kNoLibraryPart,  -1},  // 0 none
  {pkItems,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   false,  true,   true,   false,  false,  false,  false,  false,  true,   true,   true,   false,  false,  false,  true,   true,   true,   200,   lpChordTypes,    28},  // 1 chords
  {pkItems,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   false,  false,  false,  false,  false,  false,  false,  false,  true,   true,   true,   false,  false,  false,  false,  false,  true,   400,   lpIntervals,     38},  // 2 intervals
  {pkItems,   true,   false,  true,   false,  false,  false,  false,  false,  true,   true,   true,   true,   false,  true,   false,  false,  false,  false,  false,  false,  false,  true,   true,   false,  false,  false,  false,  false,  false,  false,  600,   lpIntervals,     38},  // 3 interval comparison
  {pkRhythm,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  true,   true,   true,   true,   true,   true,   false,  false,  false,  true,   false,  false,  false,  false,  800,   kNoLibraryPart,  -1},  // 4 rhythm imitation
  {pkRhythm,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  true,   true,   true,   true,   true,   false,  false,  false,  true,   true,   false,  false,  false,  false,  1000,  kNoLibraryPart,  -1},  // 5 rhythm reading
  {pkRhythm,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  false,  true,   false,  false,  true,   true,   true,   true,   false,  true,   false,  false,  false,  false,  false,  1200,  kNoLibraryPart,  -1},  // 6 rhythm correction
  {pkItems,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   true,   false,  false,  true,   false,  false,  false,  false,  false,  true,   true,   true,   false,  false,  false,  false,  false,  true,   1400,  lpInversions,    27},  // 7 chord inversions
  {pkItems,   true,   true,   true,   true,   true,   true,   true,   true,   true,   false,  true,   true,   false,  false,  false,  true,   false,  false,  false,  false,  false,  true,   true,   true,   false,  false,  true,   true,   true,   true,   1600,  lpScales,        32},  // 8 scales
  {pkMelody,  false,  false,  true,   true,   true,   true,   true,   true,   true,   false,  false,  false,  false,  false,  false,  false,  true,   false,  false,  false,  false,  true,   true,   true,   false,  false,  true,   false,  false,  false,  1800,  lpScales,        -1},  // 9 melodic dictation
  {pkItems,   false,  true,   true,   true,   false,  false,  true,   false,  false,  true,   true,   true,   true,   true,   true,   true,   false,  false,  false,  false,  false,  true,   true,   true,   false,  false,  false,  false,  false,  false,  2000,  lpProgressions,  1},  // 10 chord progressions
  {pkRhythm,  false,  false,  false,  false,  false,  false,  true,   false,  false,  false,  false,  false,  false,  false,  false,  false,  true,   false,  true,   false,  false,  true,   true,   false,  false,  true,   false,  false,  false,  false,  1100,  kNoLibraryPart,  -1},  // 11 rhythm dictation
  {pkItems,   true,   true,   true,   true,   true,   true,   true,   false,  true,   false,  false,  true,   true,   false,  false,  false,  false,  false,  false,  false,  false,  true,   true,   false,  false,  false,  false,  false,  true,   false,  450,   lpIntervals,     38},  // 12 interval singing
};
// clang-format on

// The row of exercise n; row 0 for a number outside 1..12.
constexpr const tExerciseTraits& ExTraits(int n) { return kExerciseTraits[n >= 1 && n <= kExerciseCount ? n : 0]; }
