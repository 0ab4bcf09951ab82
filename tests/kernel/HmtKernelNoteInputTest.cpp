// SPDX-License-Identifier: GPL-3.0-or-later
// The note-input tools as the kernel keeps them in line with the exercise:
// the tool window and its menu, the tools an exercise offers, the chosen
// tool and the staff cursor.
#include "KernelTestSupport.h"

#include "exercises/Rytme.h"
#include "theory/ScreenStaff.h"

using namespace kerneltest;

namespace {

class KernelNoteInput : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    CurrentNoteValue = nvQuarter;
    NoteInputTie = false;
    NoteInputRest = false;
    NoteInputType = ntNormal;
    NoteInputAccidental = 0;
    ASSERT_TRUE(kernel->CreateExerciseObjects());
    kernel->SetFullRights();
    // Tone exercises offer the eraser and the whole note, rhythm dictation all values.
    for (int n : {1, 2, 7, 8, 9, 10, 12}) Fake(n).NoteTools = 3;
    Fake(11).NoteTools = 0x7F;
    kernel->SelectExercise(0);
  }
  void TearDown() override {
    CurrentNoteValue = nvQuarter;
    NoteInputTie = false;
    NoteInputRest = false;
    NoteInputType = ntNormal;
    NoteInputAccidental = 0;
    KernelFixture::TearDown();
  }
  bool Visible(tControlId n) { return windows.VisibleMap.count(n) && windows.VisibleMap[n]; }
  bool Enabled(tControlId n) { return windows.EnabledMap.count(n) && windows.EnabledMap[n]; }
};

TEST_F(KernelNoteInput, ToolWindowAndMenuShowOnlyWhereNotesAreWritten) {
  EXPECT_FALSE(Visible(tControlId::Toolwin_Noteinput));  // the start dialog
  EXPECT_FALSE(Enabled(tControlId::Menu_Notation));
  for (int e : {3, 1, 4, 2, 5, 7, 6, 8, 9, 10, 11, 12, 0}) {
    SCOPED_TRACE(e);
    kernel->SelectExercise(e);
    const bool writes = e == 1 || e == 2 || (e >= 7 && e <= 12);
    EXPECT_EQ(Visible(tControlId::Toolwin_Noteinput), writes);
    EXPECT_EQ(Enabled(tControlId::Menu_Notation), writes);
    if (!writes) {
      EXPECT_FALSE(Visible(tControlId::Rightdock));
      continue;
    }
    // Accidentals are for the exercises that write pitches note by note.
    const bool accidentals = e != 10 && e != 11;
    EXPECT_EQ(Enabled(tControlId::Action_Note_Sharp), accidentals);
    EXPECT_EQ(Enabled(tControlId::Action_Note_MouseAccidentals), accidentals);
    // The rhythm toggles belong to rhythm dictation.
    EXPECT_EQ(Enabled(tControlId::Action_Note_Tied), e == 11);
  }
}

TEST_F(KernelNoteInput, TheChosenToolStepsDownToOneTheExerciseOffers) {
  kernel->SelectExercise(11);
  EXPECT_EQ(CurrentNoteValue, nvQuarter);  // offered there: kept
  EXPECT_TRUE(Enabled(tControlId::Action_Note_32th));
  EXPECT_EQ(windows.StaffCursor, 17);  // the quarter-note cursor of the rhythm staff

  windows.Executed.clear();
  kernel->SelectExercise(1);
  EXPECT_EQ(CurrentNoteValue, nvWhole);
  EXPECT_TRUE(Enabled(tControlId::Action_Note_Rubber));
  EXPECT_TRUE(Enabled(tControlId::Action_Note_whole));
  EXPECT_FALSE(Enabled(tControlId::Action_Note_half));
  EXPECT_TRUE(windows.CheckedMap[tControlId::Action_Note_whole]);
  EXPECT_NE(std::find(windows.Executed.begin(), windows.Executed.end(), tControlId::Action_Note_whole),
            windows.Executed.end());
  EXPECT_EQ(Fake(1).EnabledNoteTools, 3);
  EXPECT_EQ(windows.StaffCursor, 5);

  // Chord progressions enter chords by their symbols: no note cursor.
  kernel->SelectExercise(10);
  EXPECT_EQ(windows.StaffCursor, 0);
}

TEST_F(KernelNoteInput, RhythmDictationModifiersLimitTheValues) {
  kernel->SelectExercise(11);
  // Each modifier: the actions offered with it and those not.
  struct Case {
    tNoteType type;
    std::vector<std::pair<tControlId, bool>> enabled;
  };
  const Case cases[] = {
      {ntDotted,
       {{tControlId::Action_Note_32th, false},
        {tControlId::Action_Note_whole, true},
        {tControlId::Action_Note_TripletToggle, false},
        {tControlId::Action_Note_DotToggle, true}}},
      {ntTriplet,
       {{tControlId::Action_Note_whole, false},
        {tControlId::Action_Note_32th, false},
        {tControlId::Action_Note_half, true},
        {tControlId::Action_Note_DotToggle, false}}},
  };
  for (const Case& c : cases) {
    NoteInputType = c.type;
    kernel->UpdateNoteInputActions();
    for (const auto& [action, on] : c.enabled)
      EXPECT_EQ(Enabled(action), on) << "note type " << int(c.type) << ", " << action;
  }

  // With the tie tool no note value is offered and the tie cursor shows.
  NoteInputType = ntNormal;
  NoteInputTie = true;
  kernel->UpdateNoteInputActions();
  for (tControlId a : {tControlId::Action_Note_Rubber, tControlId::Action_Note_whole, tControlId::Action_Note_quarter,
                       tControlId::Action_Note_32th})
    EXPECT_FALSE(Enabled(a)) << a;
  EXPECT_FALSE(Enabled(tControlId::Action_Note_RestToggle));
  EXPECT_TRUE(Enabled(tControlId::Action_Note_Tied));
  EXPECT_EQ(Fake(11).EnabledNoteTools, 0);
  kernel->UpdateNoteCursor();
  EXPECT_EQ(windows.StaffCursor, 28);
}

TEST_F(KernelNoteInput, CursorNumbers) {
  struct Case {
    int ex, value;
    bool tied, rest;
    int cursor;
  };
  const Case cases[] = {
      {1, nvRubber, false, false, 12}, {2, nvHalf, false, false, 6},  {9, nv16th, false, false, 9},
      {12, nv32th, false, false, 0},   {10, nvWhole, false, false, 0}, {10, nvHalf, false, false, 6},
      {11, nvRubber, false, true, 12}, {11, nvWhole, false, false, 15}, {11, nv32th, false, false, 20},
      {11, nvWhole, false, true, 22},  {11, nv32th, false, true, 27},  {11, nvEighth, true, false, 28},
      {3, nvQuarter, false, false, 0}, {5, nvQuarter, false, false, 0}, {0, nvWhole, false, false, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(NoteCursorNumber(c.ex, c.value, c.tied, c.rest), c.cursor)
        << "exercise " << c.ex << " value " << c.value << (c.tied ? " tied" : "") << (c.rest ? " rest" : "");
}

TEST_F(KernelNoteInput, ClearingTheAccidentalsUnticksThemAll) {
  NoteInputAccidental = 1;
  windows.CheckedMap[tControlId::Action_Note_Sharp] = true;
  kernel->ClearAccidentalActions();
  EXPECT_EQ(NoteInputAccidental, 0);
  for (tControlId a :
       {tControlId::Action_Note_Doubleflat, tControlId::Action_Note_Flat, tControlId::Action_Note_Natural,
        tControlId::Action_Note_Sharp, tControlId::Action_Note_Doublesharp})
    EXPECT_FALSE(windows.CheckedMap[a]) << a;
}

}  // namespace
