// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in item library checked against music theory on its pitch data:
// chord qualities and their spelling by stacked letters, inversions as
// rotations of their chord type, intervals by size, scales by step pattern and
// letter order, progressions as roman numerals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

namespace {

const TToneDataV5& Lib() { return DefaultItemLibrary(); }

int Mod(int a, int m) { return ((a % m) + m) % m; }

// Letter number 0..6 (C..B) of a natural pitch; -1 when it is a black key.
int LetterOfNatural(int pitch) {
  static const int letters[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  return letters[Mod(pitch, 12)];
}
// Letter of a stored tone (its natural pitch is Tone + Spelling).
int Letter(const tBasicNote& n) { return LetterOfNatural(n.Tone + n.Spelling); }

std::vector<tBasicNote> Item(const TToneDataPartV5& part, int i) {
  return std::vector<tBasicNote>(part.Defs[i - 1].begin(), part.Defs[i - 1].begin() + part.Count[i - 1]);
}

// Semitones of every tone above the first.
std::vector<int> Above(const std::vector<tBasicNote>& v) {
  std::vector<int> out;
  for (const auto& n : v) out.push_back(n.Tone - v[0].Tone);
  return out;
}
// Letter distance of every tone above the first (mod 7).
std::vector<int> LetterSteps(const std::vector<tBasicNote>& v) {
  std::vector<int> out;
  for (const auto& n : v) out.push_back(Mod(Letter(n) - Letter(v[0]), 7));
  return out;
}

}  // namespace

TEST(ItemLibrary, BuiltInCountsAndEmptySlots) {
  struct Row { const TToneDataPartV5* part; int builtIn; };
  const Row rows[] = {{&Lib().ChordTypes, 27}, {&Lib().Inversions, 26}, {&Lib().Intervals, 37},
                      {&Lib().Scales, 31}};
  for (const Row& r : rows) {
    for (int i = 1; i <= 120; ++i) {
      if (i <= r.builtIn) {
        EXPECT_GT(r.part->Count[i - 1], 0) << i;
        EXPECT_FALSE(r.part->Names[i - 1].Empty()) << i;
      } else {
        EXPECT_EQ(r.part->Count[i - 1], 0) << i;
        EXPECT_TRUE(r.part->Names[i - 1].Empty()) << i;
      }
    }
  }
  for (int i = 1; i <= 120; ++i) EXPECT_EQ(Lib().Progressions.Count[i - 1] > 0, i <= 35) << i;
}

TEST(ItemLibrary, EveryStoredToneIsSpelledOnALetter) {
  for (tLibraryPart p : {lpChordTypes, lpInversions, lpIntervals, lpScales, lpProgressions}) {
    TToneDataV5& lib = const_cast<TToneDataV5&>(Lib());
    for (int i = 1; i <= 120; ++i)
      for (int k = 0; k < lib.Counts(p)[i - 1]; ++k) {
        const tBasicNote& n = lib.Defs(p)[i - 1][k];
        EXPECT_GE(Letter(n), 0) << "part " << int(p) << " item " << i << " tone " << k;
        EXPECT_LE(std::abs(n.Spelling), 2);
      }
  }
}

TEST(ItemLibrary, ChordTypesAreTheirQualitiesSpelledInThirds) {
  // Semitones above the root and the letter distance of each tone
  // (0 root, 2 third, 4 fifth, 6 seventh, 1 ninth, 3 eleventh/fourth, 5 sixth/thirteenth).
  struct Row { int item; std::vector<int> semis; std::vector<int> letters; const char* quality; };
  const Row rows[] = {
      {1, {0, 4, 7}, {0, 2, 4}, "major"},
      {2, {0, 3, 7}, {0, 2, 4}, "minor"},
      {3, {0, 3, 6}, {0, 2, 4}, "diminished"},
      {4, {0, 4, 8}, {0, 2, 4}, "augmented"},
      {5, {0, 2, 7}, {0, 1, 4}, "sus2"},
      {6, {0, 5, 7}, {0, 3, 4}, "sus4"},
      {7, {0, 4, 7, 10}, {0, 2, 4, 6}, "dominant seventh"},
      {8, {0, 3, 7, 10}, {0, 2, 4, 6}, "minor seventh"},
      {9, {0, 4, 7, 11}, {0, 2, 4, 6}, "major seventh"},
      {10, {0, 3, 7, 11}, {0, 2, 4, 6}, "minor major seventh"},
      {11, {0, 3, 6, 9}, {0, 2, 4, 6}, "diminished seventh"},
      {12, {0, 4, 6, 10}, {0, 2, 4, 6}, "seventh flat five"},
      {13, {0, 3, 6, 10}, {0, 2, 4, 6}, "half-diminished"},
      {14, {0, 4, 8, 10}, {0, 2, 4, 6}, "seventh sharp five"},
      {15, {0, 5, 7, 10}, {0, 3, 4, 6}, "seventh sus4"},
      {16, {0, 4, 7, 9}, {0, 2, 4, 5}, "sixth"},
      {17, {0, 3, 7, 9}, {0, 2, 4, 5}, "minor sixth"},
      {18, {0, 4, 7, 9, 11}, {0, 2, 4, 5, 6}, "major 6/7"},
      {19, {0, 4, 7, 11, 14}, {0, 2, 4, 6, 1}, "major ninth"},
      {20, {0, 4, 7, 9, 11, 14}, {0, 2, 4, 5, 6, 1}, "major 13/9"},
      {21, {0, 3, 7, 9, 14}, {0, 2, 4, 5, 1}, "minor 6/9"},
      {22, {0, 3, 7, 11, 14}, {0, 2, 4, 6, 1}, "minor major ninth"},
      {23, {0, 3, 7, 9, 11, 14}, {0, 2, 4, 5, 6, 1}, "minor 13 major 9"},
      {24, {0, 4, 7, 10, 13}, {0, 2, 4, 6, 1}, "seventh flat nine"},
      {25, {0, 4, 7, 10, 14}, {0, 2, 4, 6, 1}, "dominant ninth"},
      {26, {0, 4, 7, 10, 15}, {0, 2, 4, 6, 1}, "seventh sharp nine"},
      {27, {0, 3, 7, 10, 14}, {0, 2, 4, 6, 1}, "minor ninth"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("chord type ") + std::to_string(r.item) + " " + r.quality);
    const auto tones = Item(Lib().ChordTypes, r.item);
    ASSERT_FALSE(tones.empty());
    EXPECT_EQ(tones[0].Tone, 60);  // built on C
    EXPECT_EQ(Above(tones), r.semis);
    EXPECT_EQ(LetterSteps(tones), r.letters);
  }
}

TEST(ItemLibrary, ChordTypeStringsCountDownOnDistinctStrings) {
  const std::set<int> fromSix = {3, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27};
  for (int i = 1; i <= 27; ++i) {
    const auto tones = Item(Lib().ChordTypes, i);
    const int first = fromSix.count(i) ? 6 : 5;
    for (std::size_t k = 0; k < tones.size(); ++k) EXPECT_EQ(tones[k].StringNo, first - int(k)) << i;
    EXPECT_GE(tones.back().StringNo, 1) << i;  // never below the first string
  }
}

TEST(ItemLibrary, InversionsAreRotationsOfTheirChordType) {
  for (int i = 1; i <= 26; ++i) {
    SCOPED_TRACE("inversion item " + std::to_string(i));
    const auto tones = Item(Lib().Inversions, i);
    ASSERT_GE(tones.size(), 3u);
    const int type = tones[0].ChordType;
    const int inversion = tones[1].ChordType;
    ASSERT_LT(type, 27);
    const auto chord = Item(Lib().ChordTypes, type + 1);
    ASSERT_EQ(tones.size(), chord.size());
    ASSERT_LT(inversion, int(chord.size()));
    // Same pitch classes with the same spelling, in rotated order: the bass is
    // the chord tone named by the inversion, and the tones rise.
    for (std::size_t k = 0; k < tones.size(); ++k) {
      const tBasicNote& want = chord[(k + inversion) % chord.size()];
      EXPECT_EQ(Mod(tones[k].Tone - want.Tone, 12), 0) << "tone " << k;
      EXPECT_EQ(Letter(tones[k]), Letter(want)) << "tone " << k;
      if (k) {
        EXPECT_GT(tones[k].Tone, tones[k - 1].Tone);
      }
    }
    // The root C lies in the voicing's first octave above or at the bass.
    EXPECT_LE(tones[0].Tone, 60 + 12);
    EXPECT_GT(tones.back().Tone - tones[0].Tone, 0);
    EXPECT_LT(tones.back().Tone - tones[0].Tone, 12);
  }
  // Every triad and the four seventh chords come in all their inversions.
  std::set<std::pair<int, int>> seen;
  for (int i = 1; i <= 26; ++i) {
    const auto t = Item(Lib().Inversions, i);
    seen.insert({t[0].ChordType, t[1].ChordType});
  }
  for (int type : {0, 1, 2})
    for (int inv = 0; inv < 3; ++inv) EXPECT_TRUE(seen.count({type, inv})) << type << "/" << inv;
  for (int type : {6, 7, 8, 12})
    for (int inv = 0; inv < 4; ++inv) EXPECT_TRUE(seen.count({type, inv})) << type << "/" << inv;
}

TEST(ItemLibrary, IntervalItemNIsNMinusOneSemitones) {
  for (int n = 1; n <= 37; ++n) {
    const auto tones = Item(Lib().Intervals, n);
    ASSERT_EQ(tones.size(), 2u) << n;
    EXPECT_EQ(tones[0].Tone, 60);
    EXPECT_EQ(tones[0].Spelling, 0);
    EXPECT_EQ(tones[1].Tone - tones[0].Tone, n - 1) << n;
    const bool black = LetterOfNatural(tones[1].Tone) < 0;
    EXPECT_EQ(tones[1].Spelling, black ? 1 : 0) << n;  // black keys spelled flat
  }
}

TEST(ItemLibrary, ScalesFollowTheirStepPatterns) {
  struct Row { int item; int tonicPc; std::vector<int> steps; bool letterByLetter; const char* name; };
  const Row rows[] = {
      {1, 0, {2, 2, 1, 2, 2, 2, 1}, true, "C Ionian"},
      {2, 2, {2, 1, 2, 2, 2, 1, 2}, true, "D Dorian"},
      {3, 4, {1, 2, 2, 2, 1, 2, 2}, true, "E Phrygian"},
      {4, 5, {2, 2, 2, 1, 2, 2, 1}, true, "F Lydian"},
      {5, 7, {2, 2, 1, 2, 2, 1, 2}, true, "G Mixolydian"},
      {6, 9, {2, 1, 2, 2, 1, 2, 2}, true, "A Aeolian"},
      {7, 11, {1, 2, 2, 1, 2, 2, 2}, true, "B Locrian"},
      {8, 9, {2, 1, 2, 2, 1, 3, 1}, true, "A harmonic minor"},
      {9, 9, {2, 1, 2, 2, 2, 2, 1}, true, "A melodic minor"},
      {10, 0, {2, 2, 2, 2, 2, 2}, false, "whole-tone"},
      {11, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, false, "chromatic"},
      {12, 0, {2, 2, 3, 2, 3}, false, "major pentatonic"},
      {13, 9, {3, 2, 2, 3, 2}, false, "minor pentatonic"},
      {14, 0, {3, 2, 1, 1, 3, 2}, false, "blues"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string("scale ") + std::to_string(r.item) + " " + r.name);
    const auto tones = Item(Lib().Scales, r.item);
    ASSERT_GE(tones.size(), 2u);
    EXPECT_EQ(Mod(tones[0].Tone, 12), r.tonicPc);
    std::vector<int> steps;
    for (std::size_t k = 1; k < tones.size(); ++k) steps.push_back(tones[k].Tone - tones[k - 1].Tone);
    EXPECT_EQ(steps, r.steps);
    if (r.letterByLetter) {
      for (std::size_t k = 1; k < tones.size(); ++k)
        EXPECT_EQ(Mod(Letter(tones[k]) - Letter(tones[k - 1]), 7), 1) << "tone " << k;
    }
  }
  // The seven modes use only the white keys, each on its own degree.
  for (int m = 1; m <= 7; ++m)
    for (const auto& t : Item(Lib().Scales, m)) EXPECT_EQ(t.Spelling, 0) << m;
}

TEST(ItemLibrary, EveryScaleRisesAndHeptatonicOnesSpanAnOctave) {
  for (int i = 1; i <= 31; ++i) {
    const auto tones = Item(Lib().Scales, i);
    for (std::size_t k = 1; k < tones.size(); ++k) EXPECT_GT(tones[k].Tone, tones[k - 1].Tone) << i;
    EXPECT_LE(tones.back().Tone - tones.front().Tone, 12) << i;
  }
}

namespace {

// A roman numeral step: optional "b", numeral (upper case major, lower case
// minor), and a suffix: "" triad, "7" (dominant or minor seventh), "maj7",
// "o7" diminished seventh, "h7" half-diminished, "7b5", "7b9".
struct Step { int pc; int letter; int type; };
Step Numeral(std::string s) {
  int flat = 0;
  if (s[0] == 'b') { flat = 1; s = s.substr(1); }
  static const char* romans[7] = {"vii", "iii", "vi", "iv", "ii", "v", "i"};
  static const int degreeOf[7] = {7, 3, 6, 4, 2, 5, 1};
  std::string lower = s;
  for (char& c : lower) c = char(std::tolower(c));
  int degree = 0;
  std::size_t len = 0;
  for (int k = 0; k < 7; ++k)
    if (lower.rfind(romans[k], 0) == 0) { degree = degreeOf[k]; len = std::string(romans[k]).size(); break; }
  const bool major = std::isupper(static_cast<unsigned char>(s[0]));
  const std::string suffix = s.substr(len);
  static const int majorPc[8] = {0, 0, 2, 4, 5, 7, 9, 11};
  int type = -1;
  if (suffix.empty()) type = major ? 0 : 1;
  else if (suffix == "7") type = major ? 6 : 7;
  else if (suffix == "maj7") type = 8;
  else if (suffix == "o7") type = 10;
  else if (suffix == "h7") type = 12;
  else if (suffix == "7b5") type = 11;
  else if (suffix == "7b9") type = 23;
  return {Mod(majorPc[degree] - flat, 12), degree - 1, type};
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t j = s.find(' ', i);
    out.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  return out;
}

}  // namespace

TEST(ItemLibrary, ProgressionsAreWhatTheirNumeralsSay) {
  // Minor tonic chords are written i (triad) or i7 (minor seventh).
  const char* numerals[35] = {
      "V I",           "V i",          "V7 I",         "V7 i",        "viio7 I",     "viio7 i",
      "v i",           "IV V I",       "iv V I",       "ii V I",      "ii7 V7 Imaj7", "ii7 V7 i7",
      "iih7 V7b9 Imaj7", "iih7 V7b9 i7", "iih7 bII7b5 Imaj7", "iih7 bII7b5 i7",
      "IV I",          "iv I",         "IV i",         "iv i",        "I IV I",      "V IV I",
      "iii IV I",      "ii I",         "iii I",        "vi I",        "bII7b5 Imaj7", "bII7b5 i",
      "bIII I",        "bIII i",       "bVI I",        "bVI i",       "I vi IV V I", "i bVI bVII i",
      "i bVI iv V i"};
  for (int i = 1; i <= 35; ++i) {
    SCOPED_TRACE("progression " + std::to_string(i) + ": " + numerals[i - 1]);
    const auto steps = Split(numerals[i - 1]);
    ASSERT_EQ(Lib().Progressions.Count[i - 1], steps.size());
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const Step want = Numeral(steps[k]);
      const tBasicNote& got = Lib().Progressions.Defs[i - 1][k];
      EXPECT_EQ(Mod(got.Tone - 60, 12), want.pc) << steps[k];
      EXPECT_EQ(Letter(got), want.letter) << steps[k];  // bII is D flat, not C sharp
      EXPECT_EQ(got.ChordType, want.type) << steps[k];
      EXPECT_LT(got.ChordType, 27);  // a built-in chord type
      EXPECT_LT(std::abs(got.Tone - 60), 12);
    }
  }
}
