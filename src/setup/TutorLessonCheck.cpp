// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorLessonCheck.h"

#include <algorithm>

#include "data/DataAxs.h"
#include "data/DataAxs_Convert.h"
#include "data/DataAxs_Records.h"
#include "exercises/Rytme.h"
#include "setup/TutorAxs.h"

namespace {

// Sets the reason and returns false, so each check can end with a single return Fail(...).
bool Fail(std::string& why, const std::string& what) {
  why = what;
  return false;
}

int CountSet(const uint8_t* flags, int n) { return int(std::count_if(flags, flags + n, [](uint8_t b) { return b != 0; })); }

bool CheckItems(int exercise, const tChordExSetupV5& c, const TToneDataV5& library, std::string& why) {
  tLibraryPart part{};
  if (!ExerciseLibraryPart(exercise, part)) return Fail(why, "the exercise has no item library");
  // Item i's count is at index i - 1; a selected item with count 0 fails, and the first such item
  // is the one reported.
  const uint8_t* counts = const_cast<TToneDataV5&>(library).Counts(part);
  int selected = 0;
  for (int i = 1; i <= kLibraryItems; ++i) {
    if (!c.Items[i - 1]) continue;
    if (counts[i - 1] == 0) return Fail(why, "item " + std::to_string(i) + " is not in the library");
    ++selected;
  }
  // The ex12IntvSing exercise needs one asked item; every other exercise needs two.
  const int needed = exercise == ex12IntvSing ? 1 : 2;
  if (selected < needed) return Fail(why, "fewer than " + std::to_string(needed) + " items are asked");
  if (exercise == ex10ChordProg) {
    // While a question runs only the answers with as many chords as were played
    // stay enabled: a progression alone with its length would give itself away.
    const uint8_t* lengths = const_cast<TToneDataV5&>(library).Counts(lpProgressions);
    // Each selected progression needs another selected one of the same length; e.g. items 1 and 2
    // with 3 chords and item 4 with 4 chords fail on item 4.
    for (int i = 1; i <= kLibraryItems; ++i) {
      if (!c.Items[i - 1]) continue;
      bool shared = false;
      for (int j = 1; j <= kLibraryItems && !shared; ++j)
        shared = j != i && c.Items[j - 1] && lengths[j - 1] == lengths[i - 1];
      if (!shared)
        return Fail(why, "progression " + std::to_string(i) + " is the only one with " +
                             std::to_string(lengths[i - 1]) + " chords: its answer would be given away");
    }
  }
  if (CountSet(c.PlayStyle, 3) == 0) return Fail(why, "no way of playing is chosen");
  // Bit 0x10 turns on the key and range checks; at least one of the 13 keys must be set, and equal
  // lowest and highest tones also count as empty.
  if (c.RangeAndRoot & 0x10) {
    if (CountSet(c.RootsNkeys.Keys, 13) == 0) return Fail(why, "no key is chosen");
    if (c.RootsNkeys.LowestTone >= c.RootsNkeys.HighestTone) return Fail(why, "the root range is empty");
  }
  return true;
}

// The rhythm set-up's value entries (1..23) a record offers.
std::vector<int> RhythmEntries(const TRhythmExSetupV5& r) {
  // Entries are numbered in blocks: note values 1..6, NoteValues2[1..4] as 7..10, dotted 1..5 as
  // 11..15, patterns 1..8 as 16..23; pattern 3, for example, is entry 18.
  std::vector<int> e;
  for (int v = 1; v <= 6; ++v)
    if (r.NoteValues[v - 1]) e.push_back(v);
  for (int v = 2; v <= 5; ++v)
    if (r.NoteValues2[v - 1]) e.push_back(5 + v);
  for (int v = 1; v <= 5; ++v)
    if (r.DottedValues[v - 1]) e.push_back(10 + v);
  for (int p = 1; p <= 8; ++p)
    if (r.Patterns[p - 1]) e.push_back(15 + p);
  return e;
}

bool CheckRhythm(int exercise, const TRhythmExSetupV5& r, std::string& why) {
  int shortestBar = 0;
  // shortestBar holds the shortest bar of the chosen signatures, 0 while none is chosen; any
  // chosen signature past kTimeSigCount fails.
  for (int s = 1; s <= 20; ++s) {
    if (!r.TimeSignatures[s - 1]) continue;
    if (s > kTimeSigCount) return Fail(why, "time signature " + std::to_string(s) + " does not exist");
    shortestBar = shortestBar ? std::min(shortestBar, BarLength32(s)) : BarLength32(s);
  }
  if (!shortestBar) return Fail(why, "no time signature is chosen");
  for (int p = 9; p <= 16; ++p)
    if (r.Patterns[p - 1]) return Fail(why, "rhythm pattern " + std::to_string(p) + " does not exist");
  // NoteValues2 slots 0 and 5 have no entry number in RhythmEntries, so they are refused here
  // instead.
  if (r.NoteValues2[0] || r.NoteValues2[5]) return Fail(why, "only half to sixteenth triplets exist");
  if (r.DottedValues[5]) return Fail(why, "there is no dotted thirty-second");
  const std::vector<int> entries = RhythmEntries(r);
  if (entries.empty()) return Fail(why, "no note value is chosen");
  // Each entry's SetupValueLength32 is compared directly with the shortest bar's BarLength32, so a
  // value must fit even the shortest chosen bar.
  for (int e : entries)
    if (SetupValueLength32(e) > shortestBar)
      return Fail(why, "note value entry " + std::to_string(e) + " is longer than a bar");
  if (r.NumBars < 1 || r.NumBars > 8) return Fail(why, "1 to 8 bars are wanted");
  // The number of changes is checked only for ex6RhythmCorr.
  if (exercise == ex6RhythmCorr && (r.Corrections < 1 || r.Corrections > 5))
    return Fail(why, "1 to 5 changes to find are wanted");
  return true;
}

bool CheckMelody(const TMelodyExSetupV5& m, const TToneDataV5& library, std::string& why) {
  if (m.NumTones < 2) return Fail(why, "a melody needs at least two tones");
  // Scales below kMelodyScaleLimit must be in the library; the index is 0-based, and the message
  // adds 1. Numbers from the limit to 55 pass without a library check, and higher ones fail.
  if (m.ScaleNo < kMelodyScaleLimit) {
    if (const_cast<TToneDataV5&>(library).Counts(lpScales)[m.ScaleNo] == 0)
      return Fail(why, "scale " + std::to_string(m.ScaleNo + 1) + " is not in the library");
  } else if (m.ScaleNo > 55) {
    return Fail(why, "no such scale");
  }
  if (m.MaxInterval > m.MaxAmbit) return Fail(why, "the largest step is wider than the range");
  // Note values are needed only when rhythms are on.
  if (m.Rhythms && CountSet(m.NoteValues, 5) == 0) return Fail(why, "a rhythm needs note values");
  if (m.RangeAndRoot & 0x10) {
    if (CountSet(m.RootsNkeys.Keys, 13) == 0) return Fail(why, "no key is chosen");
    if (m.RootsNkeys.LowestTone >= m.RootsNkeys.HighestTone) return Fail(why, "the tone range is empty");
  }
  return true;
}

}  // namespace

bool CheckLessonOptions(int exercise, const uint8_t* options, const TToneDataV5& library, std::string& why) {
  if (exercise < 1 || exercise > 12) return Fail(why, "no such exercise");
  // The lesson's options are copied over the defaults, so the checks see the default for whatever
  // the lesson leaves unset.
  tExerciseSetupV5 setup = DefaultExerciseSetup();
  CopyLessonSetup(exercise, options, setup);
  // RangeCheckSetup runs on a copy, so whatever it does to its argument never reaches the checks
  // below; any nonzero result fails.
  tExerciseSetupV5 checked = setup;
  if (RangeCheckSetup(checked) != 0) return Fail(why, "a field is out of its range");
  // The setup is checked as a chord setup if the exercise has one, else as a rhythm setup, and
  // only otherwise as the melody setup Ex9.
  if (const tChordExSetupV5* c = setup.ChordSetup(exercise)) return CheckItems(exercise, *c, library, why);
  if (const TRhythmExSetupV5* r = setup.RhythmSetup(exercise)) return CheckRhythm(exercise, *r, why);
  return CheckMelody(setup.Ex9, library, why);
}
