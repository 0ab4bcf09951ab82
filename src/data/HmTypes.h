// SPDX-License-Identifier: GPL-3.0-or-later
// Core value types shared by every subsystem: exercise numbers and the tone
// records that the item library stores and every exercise and instrument uses.
#pragma once

#include <array>
#include <cstdint>

// Exercise number, one byte when stored.
enum tExerciseID : uint8_t {
  ex0Menu = 0,
  ex1ChordID,
  ex2IntvID,
  ex3IntvComp,
  ex4RhythmImit,
  ex5RhythmRead,
  ex6RhythmCorr,
  ex7ChordInv,
  ex8ScaleID,
  ex9MeloDict,
  ex10ChordProg,
  ex11RhythmDict,
  ex12IntvSing,
};
inline constexpr int kExerciseCount = 12;

// Order in which exercises are listed one after another (high scores,
// CSV export, report, tool bar).
inline constexpr std::array<tExerciseID, 12> kExerciseDisplayOrder = {
    ex3IntvComp, ex2IntvID,      ex12IntvSing,  ex1ChordID,    ex7ChordInv,   ex10ChordProg,
    ex8ScaleID,  ex5RhythmRead,  ex4RhythmImit, ex11RhythmDict, ex6RhythmCorr, ex9MeloDict};

// Sets of exercises are 12-bit masks: bit n-1 = exercise n.
constexpr uint16_t ExerciseBit(int ex) { return ex >= 1 && ex <= 12 ? uint16_t(1u << (ex - 1)) : 0; }

#pragma pack(push, 1)
// One tone of an item definition (4 bytes, stored).
struct tBasicNote {
  int8_t Tone = 0;       // sounding pitch; 0 = no tone in lists
  int8_t Spelling = 0;   // natural pitch minus sounding pitch (+1 flat, -1 sharp, +-2 double)
  uint8_t ChordType = 0; // progression step: chord-type index; 255 = single tone
  uint8_t StringNo = 0;  // fretboard string 0..8, 0 = none
  friend bool operator==(const tBasicNote&, const tBasicNote&) = default;
};
#pragma pack(pop)
static_assert(sizeof(tBasicNote) == 4);

// Definition of one chord, interval, scale or progression item (48 bytes).
using tBasicChord = std::array<tBasicNote, 12>;
static_assert(sizeof(tBasicChord) == 48);

// Marking of a tone on the screen instruments.
enum tNoteMark : uint8_t { qrPreselected = 0, qrSelected = 1, qrCorrect = 2, qrWrong = 3 };

// A tone as exercises, editors and screen instruments handle it (memory only).
struct tNoteEx {
  tBasicNote Note;
  int8_t Letter = 0;           // letter 0..6 (C..B), or distance above a chord root
  int8_t Step = 0;             // diatonic step above the tonic letter
  uint8_t NoteValue = 0;       // 1 whole .. 5 sixteenth (0 drawn like 1)
  uint8_t DuplicateCount = 0;  // repeated tones of one pitch before this one
  tNoteMark Mark = qrPreselected;
  uint8_t EndMark = 0;         // 0 more follow, 1 last of chord/step/bar, 2 last of list
  uint8_t BeamGroup = 0;       // 0 = not beamed
  bool HookRight = false;
  int32_t X = 0;               // note head as last drawn on the staff sheet
  int32_t Y = 0;
  int32_t SystemRow = 0;       // staff system 0 or 1
  uint8_t AccidentalColumn = 255;  // 255 = no accidental
  uint8_t LowerStaff = 0;      // 1 = lower (F) staff of a grand staff
  uint8_t Weight = 3;          // loudness/accent step, 3 neutral
  int32_t Duration = 0;        // time units (melodic playback, rhythm ticks)
  bool OwnSpelling = false;    // an answer tone that came spelled: written on the staff, or of a chosen item
};
