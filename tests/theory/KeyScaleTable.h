// SPDX-License-Identifier: GPL-3.0-or-later
// The 15 major and 15 minor keys with their scales (natural minor) written
// out by hand, for the spelling and chord tests.
#pragma once

#include <array>

namespace keytable {

struct TKey {
  int Fifths, Mode, TonicPitch;  // tonic pitch in the octave above middle C
  const char* Scale;             // nullptr: the key lies outside the spelling tables
  const char* Name;              // key name, minor keys in lower case
};

inline constexpr std::array<TKey, 30> kKeys = {{
    {-7, 0, 71, nullptr, "B"},  // C flat major
    {-6, 0, 66, "Gb Ab Bb Cb Db Eb F", "Gb"},
    {-5, 0, 61, "Db Eb F Gb Ab Bb C", "Db"},
    {-4, 0, 68, "Ab Bb C Db Eb F G", "Ab"},
    {-3, 0, 63, "Eb F G Ab Bb C D", "Eb"},
    {-2, 0, 70, "Bb C D Eb F G A", "Bb"},
    {-1, 0, 65, "F G A Bb C D E", "F"},
    {0, 0, 60, "C D E F G A B", "C"},
    {1, 0, 67, "G A B C D E F#", "G"},
    {2, 0, 62, "D E F# G A B C#", "D"},
    {3, 0, 69, "A B C# D E F# G#", "A"},
    {4, 0, 64, "E F# G# A B C# D#", "E"},
    {5, 0, 71, "B C# D# E F# G# A#", "B"},
    {6, 0, 66, "F# G# A# B C# D# E#", "F#"},
    {7, 0, 61, "C# D# E# F# G# A# B#", "C#"},
    {-7, 1, 68, "Ab Bb Cb Db Eb Fb Gb", "ab"},
    {-6, 1, 63, "Eb F Gb Ab Bb Cb Db", "eb"},
    {-5, 1, 70, "Bb C Db Eb F Gb Ab", "bb"},
    {-4, 1, 65, "F G Ab Bb C Db Eb", "f"},
    {-3, 1, 60, "C D Eb F G Ab Bb", "c"},
    {-2, 1, 67, "G A Bb C D Eb F", "g"},
    {-1, 1, 62, "D E F G A Bb C", "d"},
    {0, 1, 69, "A B C D E F G", "a"},
    {1, 1, 64, "E F# G A B C D", "e"},
    {2, 1, 71, "B C# D E F# G A", "b"},
    {3, 1, 66, "F# G# A B C# D E", "f#"},
    {4, 1, 61, "C# D# E F# G# A B", "c#"},
    {5, 1, 68, "G# A# B C# D# E F#", "g#"},
    {6, 1, 63, "D# E# F# G# A# B C#", "d#"},
    {7, 1, 70, "A# B# C# D# E# F# G#", "a#"},
}};

// Semitones of the scale degrees above the tonic.
inline constexpr std::array<int, 7> kMajorSteps = {0, 2, 4, 5, 7, 9, 11};
inline constexpr std::array<int, 7> kMinorSteps = {0, 2, 3, 5, 7, 8, 10};
inline int DegreePitch(const TKey& key, int degree) {
  return key.TonicPitch + (key.Mode ? kMinorSteps[degree] : kMajorSteps[degree]);
}

}  // namespace keytable
