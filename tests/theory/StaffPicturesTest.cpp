// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of drawn staves for a person to look at: a C major scale, a
// chord with a second, a grand staff with ledger lines.
#include <gtest/gtest.h>

#include "PicturePreview.h"
#include "StaffTestSupport.h"
#include "theory/NoteUtils.h"

// Each test draws a staff on its fixture's paint box and saves the rendered image under a file
// name. Only a non-empty result from SavePreview is checked, so the pictures are for a person to
// judge.
TEST(StaffPictures, CMajorScale) {
  TStaffFixture f(600, 200);
  f.Sheet.Clef = ctSingleG;
  f.Sheet.FitPitchRange(72, 60, false);
  std::vector<tNoteEx> notes;
  const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72};
  // Every tone gets value 3, and only the last one, C 72, carries end mark 2.
  for (int i = 0; i < 8; ++i) notes.push_back(Tone(scale[i], 0, 3, i == 7 ? 2 : 0));
  notes[3].NoteValue = 4;
  notes[4].NoteValue = 4;
  // F and G, at indices 3 and 4, get value 4 and share beam group 1, so the picture shows one
  // beamed pair among the other tones.
  notes[3].BeamGroup = notes[4].BeamGroup = 1;
  f.Sheet.Draw(notes.data(), int(notes.size()), 0, tBasicNote{}, 0, false, false);
  DrawFractionText(f.Sheet, notes.data(), 8, 0);
  EXPECT_FALSE(SavePreview(f.Shown(), "c-major-scale.png", 2).isEmpty());
}

TEST(StaffPictures, ChordWithSecondAndAccidentals) {
  TStaffFixture f(600, 260);
  f.Sheet.ChordLayout = true;
  f.Sheet.ShowKeySignature = true;
  f.Sheet.KeyFifths = 2;
  f.Sheet.ShowKeyName = true;
  std::vector<tNoteEx> notes = {Tone(60), Tone(62), Tone(64, 0, 1, 1),          // C D E: a second
                                Tone(65, 0), Tone(68, 0), Tone(71, 0, 1, 1),    // F G# B: accidentals
                                Tone(61, -1), Tone(63, -1), Tone(66, -1), Tone(70, 1, 1, 2)};
  notes[3].Letter = 0;
  f.Sheet.Draw(notes.data(), int(notes.size()), 0, tBasicNote{67, 0, 0, 0}, 3, true, false);
  EXPECT_FALSE(SavePreview(f.Shown(), "chord-with-second.png", 2).isEmpty());
  // The enlarged crop of the chords is written only when HM_PICTURE_DIR is set in the environment.
  if (qEnvironmentVariableIsSet("HM_PICTURE_DIR")) SaveCrop(f.Shown(), QRect(100, 50, 330, 60), "chord-crop.png", 4);
}

TEST(StaffPictures, GrandStaffWithLedgerLines) {
  TStaffFixture f(600, 300, true);
  f.Sheet.Clef = ctDoubleAny;
  f.Sheet.FitPitchRange(88, 33, false);
  // The tones 84 and 88 lie above the upper staff, and 33 and 36 lie below the lower one. The
  // fitted range 33..88 therefore puts ledger lines on both sides.
  std::vector<tNoteEx> notes = {Tone(84), Tone(88, 0, 1, 1), Tone(60), Tone(57, 0, 1, 1),
                                Tone(36), Tone(33, 0, 1, 1), Tone(62), Tone(59, 0, 1, 2)};
  f.Sheet.ShowKeySignature = true;
  f.Sheet.KeyFifths = -3;
  f.Sheet.Draw(notes.data(), int(notes.size()), 0, tBasicNote{}, 0, false, false);
  EXPECT_FALSE(SavePreview(f.Shown(), "grand-staff-ledger-lines.png", 2).isEmpty());
}
