// SPDX-License-Identifier: GPL-3.0-or-later
// The note-input tools of the main window: which tools the current exercise
// offers, the note-input tool window and menu, and the staff's mouse cursor
// for the chosen tool.
#include "data/ExerciseTraits.h"
#include "exercises/ExerciseBase.h"
#include "exercises/Rytme.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScreenStaff.h"

namespace {

// The note-value tools in tool order (0 = the eraser).
const tControlId kNoteValueActions[7] = {tControlId::Action_Note_Rubber, tControlId::Action_Note_whole,
                                         tControlId::Action_Note_half,   tControlId::Action_Note_quarter,
                                         tControlId::Action_Note_eighth, tControlId::Action_Note_Sixteenth,
                                         tControlId::Action_Note_32th};
// The accidental tools run from double flat to double sharp; all five are enabled or disabled
// together.
const tControlId kAccidentalActions[5] = {tControlId::Action_Note_Doubleflat, tControlId::Action_Note_Flat,
                                          tControlId::Action_Note_Natural, tControlId::Action_Note_Sharp,
                                          tControlId::Action_Note_Doublesharp};


// Cursor numbers of the registered note-input cursors.
enum : int { kCursorArrow = 0, kCursorRubber = 12, kCursorTie = 28 };

}  // namespace

// Bit v of noteTools enables tool v of kNoteValueActions, and only the seven low bits count. Tied
// input, or an exercise that writes no notes, allows no tool. Dotted input drops the 32nd, and
// triplets drop the whole and the 32nd.
int AllowedNoteTools(int exNo, int noteTools, bool tied, int noteType) {
  if (!ExTraits(exNo).WritesNotes || tied) return 0;
  int allowed = noteTools & 0x7F;
  if (noteType == ntDotted) allowed &= ~(1 << nv32th);
  if (noteType == ntTriplet) allowed &= ~((1 << nvWhole) | (1 << nv32th));
  return allowed;
}

int NoteCursorNumber(int exNo, int noteValue, bool tied, bool rest) {
  if (exNo == ex11RhythmDict) {
    // A tie overrides every note value.
    if (tied) return kCursorTie;
    if (noteValue == nvRubber) return kCursorRubber;
    // Rhythm dictation has separate cursors for notes and rests, offset by the note value from 14
    // or from 21.
    if (noteValue >= nvWhole && noteValue <= nv32th) return (rest ? 21 : 14) + noteValue;
    return kCursorArrow;
  }
  if (ExTraits(exNo).WritesNotes) {
    switch (noteValue) {
      case nvRubber: return kCursorRubber;
      // The chord-progression exercise shows the arrow for the whole note. Values not listed here,
      // such as the 32nd, also show the arrow.
      case nvWhole: return exNo == ex10ChordProg ? kCursorArrow : 5;
      case nvHalf: return 6;
      case nvQuarter: return 7;
      case nvEighth: return 8;
      case nv16th: return 9;
      default: return kCursorArrow;
    }
  }
  return kCursorArrow;
}

void tHmtKernel::UpdateNoteInputActions() {
  IKernelControls& w = Controls();
  const int e = currentExercise;
  // An exercise without notes hides the tool window and the right dock and disables the notation
  // menu; the chosen tool is left as it was.
  if (!ExTraits(e).WritesNotes) {
    w.SetVisible(tControlId::Toolwin_Noteinput, false);
    w.SetEnabled(tControlId::Menu_Notation, false);
    w.SetVisible(tControlId::Rightdock, false);
    return;
  }
  w.SetVisible(tControlId::Toolwin_Noteinput, true);
  w.SetEnabled(tControlId::Menu_Notation, true);
  TExerciseBaseClass* ex = Exercise(e);
  // Without an exercise object no tool is allowed.
  const int allowed = AllowedNoteTools(e, ex ? ex->NoteTools : 0, NoteInputTie, NoteInputType);
  for (int v = 0; v < 7; ++v) w.SetEnabled(kNoteValueActions[v], (allowed >> v) & 1);
  if (ex) ex->EnabledNoteTools = allowed;
  const bool rhythm = e == ex11RhythmDict;
  const bool dotted = NoteInputType == ntDotted, triplet = NoteInputType == ntTriplet;
  // Dot and triplet exclude each other, and a tie disables both and the rest toggle. All four are
  // enabled only in rhythm dictation.
  w.SetEnabled(tControlId::Action_Note_DotToggle, rhythm && !triplet && !NoteInputTie);
  w.SetEnabled(tControlId::Action_Note_TripletToggle, rhythm && !dotted && !NoteInputTie);
  w.SetEnabled(tControlId::Action_Note_RestToggle, rhythm && !NoteInputTie);
  w.SetEnabled(tControlId::Action_Note_Tied, rhythm);
  for (tControlId a : kAccidentalActions) w.SetEnabled(a, ExTraits(e).TakesAccidentals);
  w.SetEnabled(tControlId::Action_Note_MouseAccidentals, ExTraits(e).TakesAccidentals);
  // When no tool is allowed, the current tool and the cursor stay unchanged.
  if (allowed == 0) return;
  int v = CurrentNoteValue;
  // An out-of-range tool falls back to the eraser. A tool that is not allowed steps down to the
  // nearest allowed lower one, so tool 6 becomes 5 when 5 is allowed. The walk stops at the eraser
  // whether or not it is allowed.
  if (v < 0 || v > 6) v = 0;
  while (v > 0 && !((allowed >> v) & 1)) --v;
  // The tool chosen shows ticked on the tool bar and in the menu.
  w.SetChecked(kNoteValueActions[v], true);
  w.Execute(kNoteValueActions[v]);
  CurrentNoteValue = v;
  // The cursor follows the tool actually chosen, not the one asked for.
  UpdateNoteCursor();
}

void tHmtKernel::ClearAccidentalActions() {
  // Clears the chosen accidental as well as the ticks of all five accidental tools.
  NoteInputAccidental = 0;
  for (tControlId a : kAccidentalActions) Controls().SetChecked(a, false);
}

void tHmtKernel::UpdateNoteCursor() {
  MainView().SetStaffCursor(NoteCursorNumber(currentExercise, CurrentNoteValue, NoteInputTie, NoteInputRest));
}
