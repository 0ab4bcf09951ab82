// SPDX-License-Identifier: GPL-3.0-or-later
// Conversion of older exercise set-ups: version 2 to 4, version 4 to 5 and
// version 5 back to 4 (saving in the older format), of older item libraries
// (version 2 to 4, version 4 to 5), the program-wide keys-and-roots record of
// random roots, the fitting of the default window places to the screen, and
// the range check every loaded set-up goes through. The older records are kept as raw bytes at their
// documented offsets; only the fields named here are interpreted.
#pragma once

#include <bitset>
#include <cstdint>

#include "data/DataAxs_Records.h"

inline constexpr int kSetupV4Size = 670;
inline constexpr int kSetupV2Size = 385;         // the field table's packed size
inline constexpr int kSetupV2AlignedSize = 388;  // one filler byte after each 30-byte block

struct tExerciseSetupV4 {
  uint8_t Bytes[kSetupV4Size];
};
struct tExerciseSetupV2 {
  uint8_t Bytes[kSetupV2Size];
};

// The rhythm set-up page's filter of the chosen note values (entries 1..23)
// by the chosen time signatures (1..14): values longer than the shortest
// bar go, and a value is added where no chosen value fills a bar (dropping
// the ternary values that do not fit instead, when DropTernary is set).
void FilterSetupNoteValues(std::bitset<256>& values, const std::bitset<256>& sigs, bool dropTernary);


// The built-in default set-up written as version 4 ("Harmonaut 4.0").
const tExerciseSetupV4& DefaultExerciseSetupV4();

void ConvertSetupV4ToV5(const tExerciseSetupV4& v4, tExerciseSetupV5& v5);
// Resets exercise (index 0..9 = exercise 1..10) to its default and converts
// that part only; other indexes do nothing.
void ConvertLessonSetupV4(int index, const tExerciseSetupV4& v4, tExerciseSetupV5& v5);
// settingsByte1101 / 1098: the two program settings saved with each rhythm part.
void ConvertSetupV5ToV4(const tExerciseSetupV5& v5, tExerciseSetupV4& v4, bool settingsByte1101 = false,
                        bool settingsByte1098 = false);
void ConvertSetupV2ToV4(const tExerciseSetupV2& v2, tExerciseSetupV4& v4);

// Version-4 key choice code <-> keys and roots (see the .cpp for the codes).
void KeysFromCodeV4(uint8_t code, tRootsNkeySettings& keys);
uint8_t KeyCodeV4(const tRootsNkeySettings& keys);

// Random-root record; SetDefaultToneRange sets its limits by the low nibble
// of a RangeAndRoot byte (0: 66/55, 1: 73/50, 2: 83/48; others: unchanged).
tRootsNkeySettings& RandomRootsNkeys();
void SetDefaultToneRange(uint8_t rangeAndRoot);

// Puts every field of a set-up that lies outside its range back to the
// default's value; returns how many fields were mended.
int RangeCheckSetup(tExerciseSetupV5& setup);

// ---------------------------------------------------------------------------
// Item libraries

// Version-4 library: five parts of 60 items at 6,000-byte steps; in each
// part the definitions (60 x 48 bytes), the tone counts (60) and, in the
// first four parts, the names (60 x string[50], 51 bytes each).
inline constexpr int kItemLibraryV4Size = 26940;
// Version-2 library: four parts (chord types, inversions, intervals,
// scales) of 28 items at 1,408-byte steps; in each part the definitions
// (28 x 12 tones of pitch and spelling offset, 24 bytes), the tone counts
// (28) and the names (28 x string[24], 25 bytes each). The 1,400 bytes of a
// part's fields are padded to 1,408, which gives the library's 5,632 bytes.
inline constexpr int kItemLibraryV2Size = 5632;
inline constexpr int kItemLibraryV2PartSize = 1408;

// Items 1..60 of every part copied (definition, tone count, name); items
// 61..120 emptied.
void ConvertToneDataV4(const uint8_t* libraryV4, TToneDataV5& libraryV5);
// Moves the custom items of a version-2 library into a version-4 one:
// chord types 15..28 to 28..41, inversions 15..28 to 27..40, intervals
// 21..28 to 26..33, scales 12..28 to 32..48 (name, tone count, the first
// tone-count tones). A pitch of 52 or below becomes 60 - m, m counting such
// tones of the item from 1; tones past the count and past 12 are cleared.
void ConvertToneDataV2(const uint8_t* libraryV2, uint8_t* libraryV4);

// ---------------------------------------------------------------------------
// Default window places

// Fits the eight window places of the built-in default settings to a
// screen of ScreenW x ScreenH pixels (the main window, the set-up and
// results windows, the tool windows; places 5 and 6 stay) and sets the
// settings byte that goes with the width of place 4. A screen smaller than
// 1 x 1 leaves the places as they are.
void FitDefaultWindowPositions(TFileSettingsV5& defaults, int ScreenW, int ScreenH);
// The same for the primary screen's size (nothing without one);
// the form SetDefaultWindowFitter takes.
void FitDefaultWindowsToScreen(TFileSettingsV5& defaults);
// The settings byte at offset 1268 of the record.
uint8_t& WindowFitByte(TFileSettingsV5& settings);
