// Conversion of older exercise set-ups: version 2 to 4, version 4 to 5 and
// version 5 back to 4 (saving in the older format), the program-wide
// keys-and-roots record of random roots, and the range check every loaded
// set-up goes through. The older records are kept as raw bytes at their
// documented offsets; only the fields named here are interpreted.
#pragma once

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

// Offsets of the version-4 parts by exercise (1..10; -1 where there is none)
// and of the version-2 parts (exercises 1..9).
int SetupV4PartOffset(int exercise);
int SetupV2PartOffset(int exercise);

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
