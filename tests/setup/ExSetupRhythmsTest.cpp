// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm set-up page: loading and saving TRhythmExSetupV5 against a
// fixture written from the field table, and how the page keeps the note
// values consistent with the time signatures and with swing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "data/DataAxs_Records.h"
#include "setup/ExSetupRhythms.h"
#include "setup/SetupPageTestSupport.h"

namespace {

// Values other than 0 and 1, placed where the page must leave bytes alone. kFixedZero marks the
// entries that saving is expected to set to 0.
constexpr uint8_t kUntouched = 0x5A;
constexpr uint8_t kFixedZero = 0x77;

// 83 bytes, offset by offset as the field table lays them out.
std::array<uint8_t, 83> Fixture() {
  // Starts all zero, so only the bytes set below are pressed or filled.
  std::array<uint8_t, 83> b{};
  b[2] = 1;  // 3/4
  b[5] = 1;  // 6/8
  for (int i = 14; i < 20; ++i) b[size_t(i)] = kUntouched;  // entries 15-20
  b[22] = b[23] = 1;                                          // quarter, eighth
  b[26] = kFixedZero;                                          // triplet entry 1
  b[29] = 1;                                                   // eighth triplet (entry 4)
  b[31] = kFixedZero;                                          // triplet entry 6
  b[34] = 1;                                                   // dotted quarter
  b[37] = kFixedZero;                                          // dotted entry 6
  b[38] = 1;                                                   // pattern 1
  for (int i = 46; i < 54; ++i) b[size_t(i)] = kUntouched;    // patterns 9-16
  b[54] = 3;                                                   // bars
  b[55] = 1;                                                   // rests
  b[56] = 1;                                                   // ties
  b[57] = kUntouched;
  b[58] = 2;  // corrections
  b[59] = 2;  // strict
  for (int i = 60; i < 64; ++i) b[size_t(i)] = kUntouched;
  b[64] = 0;     // no swing
  b[65] = 0x60;  // tempo 96
  b[66] = 0x00;
  // Sixteen permission bytes from 0x10 to 0x1F, each one different, so any byte the page moved or
  // overwrote would show in the comparisons.
  for (int i = 67; i < 83; ++i) b[size_t(i)] = uint8_t(0x10 + i - 67);  // permissions
  return b;
}

TRhythmExSetupV5 FromBytes(const std::array<uint8_t, 83>& b) { return setuptest::RecordFromBytes<TRhythmExSetupV5>(b); }
using setuptest::ToBytes;

// A record with the time signatures and values given (indexes of the page).
TRhythmExSetupV5 Record(std::set<int> sigs, std::set<int> values) {
  // Value indexes map to the arrays as follows: 1–6 to NoteValues[v-1], 7–10 to NoteValues2[v-6],
  // 11–15 to DottedValues[v-11], and 16 on to Patterns[v-16]. For example, 9 sets NoteValues2[3]
  // and 13 sets DottedValues[2].
  TRhythmExSetupV5 r{};
  for (int s : sigs) r.TimeSignatures[s - 1] = 1;
  for (int v : values) {
    if (v <= 6) r.NoteValues[v - 1] = 1;
    else if (v <= 10) r.NoteValues2[v - 6] = 1;
    else if (v <= 15) r.DottedValues[v - 11] = 1;
    else r.Patterns[v - 16] = 1;
  }
  // Bars, tempo, strictness and corrections get fixed values, so only the signatures and values
  // differ between records.
  r.NumBars = 2;
  r.Tempo = 120;
  r.Strictness = 1;
  r.Corrections = 1;
  return r;
}

// Collects checked buttons by page index, 1 to 14 here and 1 to 23 for values, the same numbering
// that Record and the expectations use.
std::set<int> PressedSigs(const TRytmeOps& p) {
  std::set<int> s;
  for (int i = 1; i <= 14; ++i)
    if (p.TimeSigButton(i)->isChecked()) s.insert(i);
  return s;
}
std::set<int> PressedValues(const TRytmeOps& p) {
  std::set<int> s;
  for (int i = 1; i <= 23; ++i)
    if (p.NoteButton(i)->isChecked()) s.insert(i);
  return s;
}

// What a click on a toggle button does: the state flips, then the handler.
void Toggle(TRytmeOps& p, QToolButton* b, bool timeSig) {
  b->setChecked(!b->isChecked());
  if (timeSig) p.SpeedButton13Click(b);
  else p.SpeedButton1Click(b);
}
void Tick(TRytmeOps& p, QCheckBox* box) {
  box->setChecked(!box->isChecked());
  p.CheckBox_Swing8Click();
}

// Bytes 2 and 5 load as signatures 3 and 6, and bytes 22, 23, 29, 34 and 38 load as values 3, 4,
// 9, 13 and 16. Saving into a record made from the same bytes must reproduce them, except for the
// three kFixedZero entries, which become 0.
TEST(RytmeOpsFixture, SavingWritesTheTableAndLeavesEverythingElse) {
  TRytmeOps page;
  const auto bytes = Fixture();
  page.LoadPage(4, FromBytes(bytes));
  EXPECT_EQ(PressedSigs(page), (std::set<int>{3, 6}));
  EXPECT_EQ(PressedValues(page), (std::set<int>{3, 4, 9, 13, 16}));
  EXPECT_EQ(page.Edit_Bars->value(), 3);
  EXPECT_EQ(page.Edit_Tempo->value(), 96);
  EXPECT_TRUE(page.EvaluationButtons[2]->isChecked());

  TRhythmExSetupV5 saved = FromBytes(bytes);
  page.SavePage(4, saved);
  auto expected = bytes;
  expected[26] = expected[31] = expected[37] = 0;  // the fixed zero entries
  EXPECT_EQ(ToBytes(saved), expected);
}

// Every note-value and pattern button says what it stands for.
TEST(RytmeOpsFixture, EveryNoteButtonIsNamed) {
  // Twenty-three buttons, each with a non-empty tooltip; the set shows whether any two tooltips
  // are the same.
  TRytmeOps page;
  page.LoadPage(4, FromBytes(Fixture()));
  std::set<QString> names;
  for (int i = 1; i <= 23; ++i) {
    const QString tip = page.NoteButtons[size_t(i)]->toolTip();
    EXPECT_FALSE(tip.isEmpty()) << i;
    names.insert(tip);
  }
  EXPECT_EQ(names.size(), 23u) << "no two alike";
  EXPECT_EQ(page.NoteButtons[3]->toolTip(), "Quarter Note");
  EXPECT_EQ(page.NoteButtons[23]->toolTip(), "Eighth, quarter, eighth (syncope)");
}

TEST(RytmeOpsFixture, ExerciseSixWritesCorrectionsAndNoTies) {
  // Exercise 6 disables and clears ties, so byte 56 saves as 0 although the fixture had 1.
  // Corrections are written at byte 58, while the evaluation byte and the sixteen permission bytes
  // stay as loaded.
  TRytmeOps page;
  const auto bytes = Fixture();
  page.LoadPage(6, FromBytes(bytes));
  EXPECT_FALSE(page.CheckBox_Ties->isEnabled());
  EXPECT_FALSE(page.CheckBox_Ties->isChecked());
  page.Edit_Corrections->setValue(4);
  TRhythmExSetupV5 saved = FromBytes(bytes);
  page.SavePage(6, saved);
  const auto b = ToBytes(saved);
  EXPECT_EQ(b[56], 0);
  EXPECT_EQ(b[58], 4);
  EXPECT_EQ(b[59], 2) << "exercise 6 leaves the evaluation as it was";
  for (int i = 67; i < 83; ++i) EXPECT_EQ(b[size_t(i)], bytes[size_t(i)]) << "permission byte " << i;
}

TEST(RytmeOpsFixture, ControlsByExercise) {
  struct Case {
    int Exercise, BarsMax;
    bool Corrections, TiesEnabled, Evaluation;
  };
  const Case cases[] = {{4, 6, false, true, true}, {5, 12, false, true, true},
                        {6, 12, true, false, false}, {11, 6, false, true, false}};
  // One page is reused for all four exercises, so each load must reset the bar maximum and the
  // visibility left by the previous exercise.
  TRytmeOps page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Exercise);
    page.LoadPage(c.Exercise, Record({4}, {3}));
    EXPECT_EQ(page.Edit_Bars->maximum(), c.BarsMax);
    EXPECT_EQ(!page.Edit_Corrections->isHidden(), c.Corrections);
    EXPECT_EQ(page.CheckBox_Ties->isEnabled(), c.TiesEnabled);
    EXPECT_EQ(!page.RadioGroup_Evaluation->isHidden(), c.Evaluation);
  }
}

// The page's rules and the swing mends, one row each: the record loaded,
// what the user does, what the page then shows and saves.
TEST(RytmeOpsRules, Table) {
  // Every row reloads the same page with exercise 4, so LoadPage must clear all presses and locks
  // from the previous row. Disabled mixes both kinds by sign: -i for time signature i and +i for
  // value i.
  struct Case {
    const char* Name;
    TRhythmExSetupV5 Loaded;
    std::function<void(TRytmeOps&)> Do;
    std::set<int> Sigs, Values;
    std::set<int> Disabled;  // time signatures as -index, values as +index
    int SavedSwing;
  };
  // A copy of r with Swing set, for loading a record that already has swing stored.
  auto withSwing = [](TRhythmExSetupV5 r, uint8_t swing) {
    r.Swing = swing;
    return r;
  };
  // Under 4/4 the dotted whole (48) is too long; swing locks its buttons
  // and every meter but 3/4, 4/4 and 5/4.
  const std::set<int> kFourFour = {11};
  // With swing on, only signatures 3, 4 and 12 stay enabled, and values 6, 11, 15, 21 and 22 are
  // locked.
  const std::set<int> kSwingLocked = {-1, -2, -5, -6, -7, -8, -9, -10, -11, -13, -14, 6, 11, 15, 21, 22};
  // In the 3/8 row, signature 5 alone disables values 1, 2, 7, 8, 11, 12 and 23; the loaded values
  // among them drop out, leaving 3, 4, 6, 13, 15, 21 and 22. In the "releasing every value" row,
  // swing locks both 6 and 15, so the eighth is pressed.
  const Case cases[] = {
      {"no time signature loads as 4/4", Record({}, {3}), nullptr, {4}, {3}, kFourFour, 0},
      {"the last value released presses the eighth", Record({4}, {3}),
       [](TRytmeOps& p) { Toggle(p, p.NoteButton(3), false); }, {4}, {4}, kFourFour, 0},
      {"the eighth released last presses the quarter", Record({4}, {4}),
       [](TRytmeOps& p) { Toggle(p, p.NoteButton(4), false); }, {4}, {3}, kFourFour, 0},
      {"only 3/8 locks what is longer than 12",
       Record({5}, {1, 2, 3, 4, 6, 7, 8, 11, 12, 13, 15, 21, 22, 23}), nullptr, {5},
       {3, 4, 6, 13, 15, 21, 22}, {1, 2, 7, 8, 11, 12, 23}, 0},
      {"the last time signature released presses 4/4", Record({3}, {3}),
       [](TRytmeOps& p) { Toggle(p, p.TimeSigButton(3), true); }, {4}, {3}, kFourFour, 0},
      {"swing eighths is stored on its own", Record({4}, {3, 4}),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing8); }, {4}, {3, 4},
       kSwingLocked, 1},
      {"swing sixteenths is not stored without sixteenths", Record({4}, {3}),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing16); }, {4}, {3},
       kSwingLocked, 0},
      {"swing sixteenths is stored with sixteenths", Record({4}, {5}),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing16); }, {4}, {5},
       kSwingLocked, 2},
      {"swing without a swing meter presses 4/4", Record({1, 6}, {3}),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing8); }, {4}, {3},
       kSwingLocked, 1},
      {"swing releasing every value presses the eighth", Record({4}, {6, 15}),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing8); }, {4}, {4},
       kSwingLocked, 1},
      {"a loaded swing locks at once", withSwing(Record({1, 4}, {3, 6}), 1), nullptr, {4}, {3},
       kSwingLocked, 1},
      {"swing off unlocks again", withSwing(Record({4}, {3}), 1),
       [](TRytmeOps& p) { Tick(p, p.CheckBox_Swing8); }, {4}, {3}, kFourFour, 0},
  };
  TRytmeOps page;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    page.LoadPage(4, c.Loaded);
    if (c.Do) c.Do(page);
    EXPECT_EQ(PressedSigs(page), c.Sigs);
    EXPECT_EQ(PressedValues(page), c.Values);
    std::set<int> disabled;
    for (int i = 1; i <= 14; ++i)
      if (!page.TimeSigButton(i)->isEnabled()) disabled.insert(-i);
    for (int i = 1; i <= 23; ++i)
      if (!page.NoteButton(i)->isEnabled()) disabled.insert(i);
    EXPECT_EQ(disabled, c.Disabled);
    // Saving into a copy of the loaded record checks that Swing and the signature bytes follow
    // what the page shows, not what was loaded; for example, a loaded swing of 1 saves as 0 once
    // swing is ticked off.
    TRhythmExSetupV5 saved = c.Loaded;
    page.SavePage(4, saved);
    EXPECT_EQ(saved.Swing, c.SavedSwing);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(saved.TimeSignatures[i - 1] != 0, c.Sigs.count(i) == 1) << "signature " << i;
  }
}

}  // namespace
