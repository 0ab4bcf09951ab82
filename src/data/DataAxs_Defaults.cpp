// SPDX-License-Identifier: GPL-3.0-or-later
// Built-in records: the default exercise set-up, the default item library,
// the default settings of a new user and the common record of a new store;
// and the slot tables of the set-up and the library.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataAxs_Records.h"
#include "data/ExerciseTraits.h"

// ---------------------------------------------------------------------------
// Slots

namespace {
// Offset and size of each exercise's option record inside tExerciseSetupV5, indexed by exercise
// number, with entry 0 unused. The records lie back to back from offset 16 (16 + 166 = 182, 182 +
// 166 = 348, …, 1413 + 166 = 1579), but not in exercise order: exercise 7's record at 182 sits
// between those of exercises 1 and 2. The sizes are what OptionRecordAs compares against the
// requested record type.
constexpr tOptionSlot kSlots[13] = {
    {0, 0},      {16, 166},   {348, 166},  {514, 166}, {846, 83},  {929, 83}, {1012, 83},
    {182, 166},  {680, 166},  {1095, 69},  {1164, 166}, {1330, 83}, {1413, 166}};
}  // namespace

// Any exercise outside 1..12 (0, 13, negatives) gets {0, 0}. No record has size 0, so the typed
// accessors and Permissions both return nullptr for it.
tOptionSlot OptionRecordSlot(int exercise) {
  return exercise >= 1 && exercise <= 12 ? kSlots[exercise] : tOptionSlot{0, 0};
}

namespace {
// Exercise n's option record as a TRecord; nullptr when its record is of
// another kind.
template <typename TRecord>
TRecord* OptionRecordAs(const tExerciseSetupV5& setup, int exercise) {
  const tOptionSlot s = OptionRecordSlot(exercise);
  // The slot's size alone picks the record kind. Asking exercise 4's 83-byte slot for a record of
  // another size, or asking an out-of-range exercise (size 0), gives nullptr instead of a misread.
  if (s.Size != sizeof(TRecord)) return nullptr;
  // The const_cast lets the const and non-const accessors share this one helper; the const
  // overloads hand the result back as a const pointer.
  return reinterpret_cast<TRecord*>(const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(&setup)) + s.Offset);
}
}  // namespace

tChordExSetupV5* tExerciseSetupV5::ChordSetup(int exercise) { return OptionRecordAs<tChordExSetupV5>(*this, exercise); }
const tChordExSetupV5* tExerciseSetupV5::ChordSetup(int exercise) const {
  return OptionRecordAs<tChordExSetupV5>(*this, exercise);
}
TRhythmExSetupV5* tExerciseSetupV5::RhythmSetup(int exercise) {
  return OptionRecordAs<TRhythmExSetupV5>(*this, exercise);
}
const TRhythmExSetupV5* tExerciseSetupV5::RhythmSetup(int exercise) const {
  return OptionRecordAs<TRhythmExSetupV5>(*this, exercise);
}
tExPermissions* tExerciseSetupV5::Permissions(int exercise) {
  const tOptionSlot s = OptionRecordSlot(exercise);
  // Only an out-of-range exercise is turned away here. Every slot in 1..12 has a block, found by
  // subtracting sizeof(tExPermissions) from the record's end: for exercise 9 that is 1095 + 69 −
  // sizeof(tExPermissions).
  if (s.Size == 0) return nullptr;
  // The permission block ends every option record.
  return reinterpret_cast<tExPermissions*>(reinterpret_cast<uint8_t*>(this) + s.Offset + s.Size -
                                           sizeof(tExPermissions));
}
const tExPermissions* tExerciseSetupV5::Permissions(int exercise) const {
  // Forwards to the non-const overload so the offset arithmetic exists once; that overload only
  // computes a pointer and writes nothing.
  return const_cast<tExerciseSetupV5*>(this)->Permissions(exercise);
}

namespace {
// A named part of the library; nullptr for the progressions.
TToneDataPartV5* NamedPart(TToneDataV5& library, tLibraryPart p) {
  switch (p) {
    case lpChordTypes: return &library.ChordTypes;
    case lpInversions: return &library.Inversions;
    case lpIntervals: return &library.Intervals;
    case lpScales: return &library.Scales;
    case lpProgressions: return nullptr;
  }
  // Reached only for a value outside the five enumerators, such as a cast from a stored byte.
  return nullptr;
}
}  // namespace

// Progressions live in their own member rather than a TToneDataPartV5, so Defs and Counts handle
// them first. Names has no such branch and returns nullptr for them, since progressions carry no
// names.
tBasicChord* TToneDataV5::Defs(tLibraryPart p) {
  if (p == lpProgressions) return Progressions.Defs;
  TToneDataPartV5* part = NamedPart(*this, p);
  return part ? part->Defs : nullptr;
}
uint8_t* TToneDataV5::Counts(tLibraryPart p) {
  if (p == lpProgressions) return Progressions.Count;
  TToneDataPartV5* part = NamedPart(*this, p);
  return part ? part->Count : nullptr;
}
tString51* TToneDataV5::Names(tLibraryPart p) {
  TToneDataPartV5* part = NamedPart(*this, p);
  return part ? part->Names : nullptr;
}

bool ExerciseLibraryPart(int exercise, tLibraryPart& part) {
  // The part comes from the exercise's traits. When it is kNoLibraryPart, the function returns
  // false and leaves the caller's part unchanged.
  const int8_t p = ExTraits(exercise).LibraryPart;
  if (p == kNoLibraryPart) return false;
  part = tLibraryPart(p);
  return true;
}

// ---------------------------------------------------------------------------
// Default set-up

tExPermissions DefaultPermissions() {
  tExPermissions p{};
  // Both 32-bit masks start with every bit set.
  p.UserSettings = 0xFFFFFFFFu;
  p.ForcedOn = 0xFFFFFFFFu;
  p.ToneNaming = tnUserChoice;
  p.NoteIdentification = niUserChoice;
  p.MaxPlayQuestion = 0;
  p.AutoNewDelay = 4;
  p.AutoReplayDelay = 10;
  p.AnswerTimeLimit = 0;
  p.AutoAnswer = aaDisabled;
  p.Spare = 0;
  return p;
}

namespace {

constexpr uint8_t kRootTones = 16;  // TonicOptions: tonic not played, way = root tones

void SetKeys(tRootsNkeySettings& rk, std::initializer_list<int> entries) {
  // Each entry is a direct index into Keys and is set to 1; the rest keep the zero from the
  // caller's value-initialised record.
  for (int e : entries) rk.Keys[e] = 1;
}

tChordExSetupV5 ItemExercise(std::initializer_list<int> items, bool simultaneous,
                             std::initializer_list<int> keys, tChordRootOptions root,
                             uint8_t tonic) {
  tChordExSetupV5 r{};
  // Item numbers are given 1-based and stored 0-based: {1, 5, 8, 13} sets Items[0], [4], [7] and
  // [12].
  for (int i : items) r.Items[i - 1] = 1;
  if (simultaneous) {
    r.PlayStyle[0] = 1;
  } else {
    r.PlayStyle[1] = 1;  // arpeggio up
    r.PlayStyle[2] = 1;  // arpeggio down
  }
  r.RangeAndRoot = 0;  // one octave, random root
  SetKeys(r.RootsNkeys, keys);
  r.RootsNkeys.RootPosition = root;
  // Each item exercise starts with tones limited to 53..72.
  r.RootsNkeys.HighestTone = 72;
  r.RootsNkeys.LowestTone = 53;
  r.TonicOptions = tonic;
  r.Permissions = DefaultPermissions();
  return r;
}

TRhythmExSetupV5 RhythmExercise(uint8_t corrections) {
  TRhythmExSetupV5 r{};
  // Time signature 4 (counted from 1) is the only one chosen, with half and quarter note values
  // and one bar.
  r.TimeSignatures[4 - 1] = 1;
  r.NoteValues[1] = 1;  // half
  r.NoteValues[2] = 1;  // quarter
  r.NumBars = 1;
  r.Corrections = corrections;
  r.Strictness = 1;
  r.Tempo = 90;
  r.Permissions = DefaultPermissions();
  return r;
}

tExerciseSetupV5 MakeDefaultSetup() {
  tExerciseSetupV5 s{};
  s.Version = "Harmonaut 5.0";
  // The same three key entries are shared by most default exercises. Exercise 3 instead lists all
  // entries 0..12.
  const auto fcg = {5, 6, 7};
  s.Ex1 = ItemExercise({1, 2}, false, fcg, crScaleTones, kRootTones);
  s.Ex1.ExtraOption = 1;
  s.Ex7 = ItemExercise({1, 2, 3, 4, 5, 6}, false, fcg, crRootOfKey, kRootTones);
  s.Ex2 = ItemExercise({1, 5, 8, 13}, false, fcg, crDiatonicInterval, kRootTones);
  s.Ex3 = ItemExercise({1, 5, 8, 13}, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, crAllTones,
                       kRootTones);
  s.Ex8 = ItemExercise({1, 6}, false, fcg, crRootOfKey, kRootTones);
  // Exercise 10 is the only default that plays simultaneously, and the only one with TonicOptions
  // 0.
  s.Ex10 = ItemExercise({1, 2}, true, fcg, crRootOfKey, 0);
  s.Ex12 = ItemExercise({1, 5, 8, 13}, false, fcg, crDiatonicInterval, kRootTones);
  s.Ex4 = RhythmExercise(0);
  s.Ex5 = RhythmExercise(0);
  // Exercise 6 differs from the other rhythm exercises only in its Corrections value of 2.
  s.Ex6 = RhythmExercise(2);
  s.Ex11 = RhythmExercise(0);

  TMelodyExSetupV5& m = s.Ex9;
  m.NumTones = 5;
  m.MaxInterval = 2;
  m.MaxAmbit = 3;
  m.ScaleNo = 0;
  m.RangeAndRoot = 0;
  SetKeys(m.RootsNkeys, fcg);
  m.RootsNkeys.RootPosition = crRootOfKey;
  m.RootsNkeys.HighestTone = 72;
  m.RootsNkeys.LowestTone = 53;
  m.NoteValues[1] = 1;  // half
  m.NoteValues[2] = 1;  // quarter
  m.NoteValues[3] = 1;  // eighth
  m.TonicOptions = 17;  // play the tonic, as root tones
  m.Rhythms = 0;
  m.NumBars = 2;
  m.Swing = 0;
  m.Permissions = DefaultPermissions();
  return s;
}

// ---------------------------------------------------------------------------
// Default item library

// A tone written as semitones above C (pitch 60) with an optional spelling
// mark: "b" flat (+1), "bb" double flat (+2), "#" sharp (-1).
tBasicNote ParseTone(std::string_view t) {
  // The text is an optional '-', decimal digits, then a spelling mark. For example, "-2b" gives
  // value −2, Tone 58 and Spelling 1, while "8#" gives Tone 68 and Spelling −1. Text with no
  // digits reads as 0 (pitch 60), and any other mark gives Spelling 0.
  bool negative = false;
  std::size_t i = 0;
  if (i < t.size() && t[i] == '-') {
    negative = true;
    ++i;
  }
  int value = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') value = value * 10 + (t[i++] - '0');
  if (negative) value = -value;
  const std::string_view mark = t.substr(i);
  tBasicNote n{};
  n.Tone = static_cast<int8_t>(60 + value);
  n.Spelling = mark == "bb" ? 2 : mark == "b" ? 1 : mark == "#" ? -1 : 0;
  return n;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  // Runs of spaces, including leading and trailing ones, produce no empty words.
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Fill item `item` (1-based) of a part from a list of tones.
int SetItem(tBasicChord* defs, uint8_t* counts, int item, std::string_view tones) {
  const auto words = Words(tones);
  tBasicChord& d = defs[item - 1];
  int n = 0;
  // Tones are stored in the order written, and the count is the number of words. The count is also
  // returned so the chord-type loop can number guitar strings per tone.
  for (auto w : words) d[n++] = ParseTone(w);
  counts[item - 1] = static_cast<uint8_t>(n);
  return n;
}

void SetName(tString51* names, int item, const char* kind) {
  // The default names are the kind plus the 1-based item number, such as "Chord 3".
  names[item - 1] = std::string(kind) + " " + std::to_string(item);
}

constexpr const char* kChordTypes[27] = {
    "0 4 7",       "0 3b 7",        "0 3b 6b",        "0 4 8#",         "0 2 7",
    "0 5 7",       "0 4 7 10b",     "0 3b 7 10b",     "0 4 7 11",       "0 3b 7 11",
    "0 3b 6b 9bb", "0 4 6b 10b",    "0 3b 6b 10b",    "0 4 8# 10b",     "0 5 7 10b",
    "0 4 7 9",     "0 3b 7 9",      "0 4 7 9 11",     "0 4 7 11 14",    "0 4 7 9 11 14",
    "0 3b 7 9 14", "0 3b 7 11 14",  "0 3b 7 9 11 14", "0 4 7 10b 13b", "0 4 7 10b 14",
    "0 4 7 10b 15#", "0 3b 7 10b 14"};

struct tInversionItem {
  uint8_t ChordType;
  uint8_t Inversion;
  const char* Tones;
};
// ChordType is a 0-based index into kChordTypes and Inversion counts from 0 for root position. For
// example, {8, 3, "-1 0 4 7"} is chord type 9's third inversion, with its seventh moved below the
// root.
constexpr tInversionItem kInversions[26] = {
    {0, 0, "0 4 7"},          {0, 1, "4 7 12"},         {0, 2, "7 12 16"},
    {1, 0, "0 3b 7"},         {1, 1, "3b 7 12"},        {1, 2, "7 12 15b"},
    {2, 0, "0 3b 6b"},        {2, 1, "3b 6b 12"},       {2, 2, "6b 12 15b"},
    {8, 0, "0 4 7 11"},       {8, 1, "4 7 11 12"},      {8, 2, "7 11 12 16"},     {8, 3, "-1 0 4 7"},
    {6, 0, "0 4 7 10b"},      {6, 1, "4 7 10b 12"},     {6, 2, "7 10b 12 16"},    {6, 3, "-2b 0 4 7"},
    {7, 0, "0 3b 7 10b"},     {7, 1, "3b 7 10b 12"},    {7, 2, "7 10b 12 15b"},   {7, 3, "10b 12 15b 19"},
    {12, 0, "0 3b 6b 10b"},   {12, 1, "3b 6b 10b 12"},  {12, 2, "6b 10b 12 15b"}, {12, 3, "10b 12 15b 18b"},
    {3, 0, "0 4 8#"}};

constexpr const char* kScales[31] = {
    "0 2 4 5 7 9 11 12",          "2 4 5 7 9 11 12 14",      "4 5 7 9 11 12 14 16",
    "5 7 9 11 12 14 16 17",       "7 9 11 12 14 16 17 19",   "-3 -1 0 2 4 5 7 9",
    "-1 0 2 4 5 7 9 11",          "-3 -1 0 2 4 5 8# 9",      "-3 -1 0 2 4 6# 8# 9",
    "0 2 4 6# 8# 10# 12",         "0 1# 2 3# 4 5 6# 7 8# 9 10# 11",
    "0 2 4 7 9 12",               "-3 0 2 4 7 9",            "0 3b 5 6# 7 10b 12",
    "0 2 4 5 7 8b 9 11 12",       "7 9 11 12 14 16 17 18# 19", "2 4 5 6# 7 9 11 12 14",
    "-1 0 2 4 5 8# 9 11",         "0 2 4 5 8# 9 11 12",      "2 4 5 8# 9 11 12 14",
    "7 8b 11 12 14 15b 17 19",    "5 8# 9 11 12 14 16 17",   "-4# -3 -1 0 2 4 5 8#",
    "2 3b 5 7 9 11 12 14",        "5 7 9 11 13# 14 16 17",   "5 7 9 11 12 14 15b 17",
    "7 9 11 12 14 15b 17 19",     "-1 1# 2 4 5 7 9 11",      "-4# -3 -1 0 2 4 6# 8#",
    "0 2 3# 5 6# 8# 9 11 12",     "0 1b 3b 4 6b 7 9 10b 12"};

// Steps "root:type" (root in semitones above C with spelling, type 0-based).
constexpr const char* kProgressions[35] = {
    "7:0 0:0",   "7:0 0:1",   "7:6 0:0",   "7:6 0:1",   "-1:10 0:0", "-1:10 0:1", "7:1 0:1",
    "5:0 7:0 0:0",   "5:1 7:0 0:0",   "2:1 7:0 0:0",   "2:7 7:6 0:8",   "2:7 7:6 0:7",
    "2:12 7:23 0:8", "2:12 7:23 0:7", "2:12 1b:11 0:8", "2:12 1b:11 0:7",
    "5:0 0:0",   "5:1 0:0",   "5:0 0:1",   "5:1 0:1",   "0:0 5:0 0:0", "7:0 5:0 0:0", "4:1 5:0 0:0",
    "2:1 0:0",   "4:1 0:0",   "9:1 0:0",   "1b:11 0:8", "1b:11 0:1", "3b:0 0:0",  "3b:0 0:1",
    "8b:0 0:0",  "8b:0 0:1",  "0:0 9:1 5:0 7:0 0:0", "0:1 -4b:0 -2b:0 0:1", "0:1 -4b:0 -7:1 -5:0 0:1"};

TToneDataV5 MakeDefaultLibrary() {
  TToneDataV5 lib{};

  for (int i = 1; i <= 27; ++i) {
    const int n = SetItem(lib.ChordTypes.Defs, lib.ChordTypes.Count, i, kChordTypes[i - 1]);
    // String numbers descend from 6 for the listed types and from 5 for the others, one per tone.
    // "0 4 7" (item 1) gets strings 5, 4, 3; "0 3b 6b" (item 3) gets 6, 5, 4; and the six-tone
    // item 20 gets 6 down to 1.
    const bool fromSix = i == 3 || i == 11 || (i >= 16 && i <= 25) || i == 27;
    int string = fromSix ? 6 : 5;
    for (int k = 0; k < n; ++k) lib.ChordTypes.Defs[i - 1][k].StringNo = static_cast<uint8_t>(string--);
    SetName(lib.ChordTypes.Names, i, "Chord");
  }

  for (int i = 1; i <= 26; ++i) {
    const tInversionItem& it = kInversions[i - 1];
    SetItem(lib.Inversions.Defs, lib.Inversions.Count, i, it.Tones);
    // An inversion item keeps its chord type in the first tone's ChordType field and its inversion
    // number in the second tone's. Readers must look there rather than for separate fields.
    lib.Inversions.Defs[i - 1][0].ChordType = it.ChordType;
    lib.Inversions.Defs[i - 1][1].ChordType = it.Inversion;
    SetName(lib.Inversions.Names, i, "Inversion");
  }

  for (int i = 1; i <= 37; ++i) {
    // Interval i spans i − 1 semitones (0..36), spelled flat on pitch classes 1, 3, 6, 8 and 10.
    // For example, i = 4 builds "0 3b" (pitches 60 and 63, flat spelling) and i = 14 builds "0
    // 13b".
    const int semis = i - 1;
    const int pc = semis % 12;
    const bool flat = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    const std::string tones = "0 " + std::to_string(semis) + (flat ? "b" : "");
    SetItem(lib.Intervals.Defs, lib.Intervals.Count, i, tones);
    SetName(lib.Intervals.Names, i, "Interval");
  }

  for (int i = 1; i <= 31; ++i) {
    SetItem(lib.Scales.Defs, lib.Scales.Count, i, kScales[i - 1]);
    SetName(lib.Scales.Names, i, "Scale");
  }

  for (int i = 1; i <= 35; ++i) {
    // Each step is "root:type". For "2:12 1b:11 0:8", the steps are root 62 with chord type 12,
    // root 61 spelled flat with type 11, and root 60 with type 8. Chord types are 0-based.
    const auto steps = Words(kProgressions[i - 1]);
    tBasicChord& d = lib.Progressions.Defs[i - 1];
    int n = 0;
    for (auto step : steps) {
      const std::size_t colon = step.find(':');
      tBasicNote note = ParseTone(step.substr(0, colon));
      // The text after the colon is read as a decimal chord type and stored in the root note's
      // ChordType field.
      note.ChordType = static_cast<uint8_t>(std::stoi(std::string(step.substr(colon + 1))));
      d[n++] = note;
    }
    lib.Progressions.Count[i - 1] = static_cast<uint8_t>(n);
  }
  return lib;
}

// ---------------------------------------------------------------------------
// Default settings

void SetColumns(TUserListcolV5* cols, int count, const int* widths, const bool* visible) {
  // The widths and visible arrays must each hold at least count entries.
  for (int i = 0; i < count; ++i) {
    cols[i].Visible = visible[i] ? 1 : 0;
    cols[i].Width = widths[i];
  }
}

TFileSettingsV5 MakeDefaultSettings() {
  TFileSettingsV5 s{};
  s.UserId = 1;
  // Every place starts at 640 x 480 at the origin; place 6 is then made smaller.
  for (auto& w : s.WindowPositions) w = {0, 0, 640, 480, 0};
  s.WindowPositions[6].Width = 514;
  s.WindowPositions[6].Height = 348;

  const int userWidths[14] = {12, 140, 80, 120, 120, 80, 80, 120, 120, 120, 120, 120, 120, 120};
  // Only eight initialisers are given, so aggregate initialisation leaves columns 9..14 false,
  // meaning hidden.
  const bool userVisible[14] = {true, true, true, true, true, true, true, true};
  SetColumns(s.UserListColumns, 14, userWidths, userVisible);
  s.UserListExtraColumn.Visible = 0;
  s.UserListExtraColumn.Width = 150;
  s.SetupWindowSplit = 60;
  s.ViewAllAttempts = 1;

  // Visible: columns 1, 2, 4, 5, 8 and 10..14 (counted from 1).
  const int resultWidths[14] = {80, 80, 100, 180, 70, 70, 70, 120, 0, 80, 100, 100, 100, 100};
  const bool resultVisible[14] = {true, true, false, true, true, false, false,
                                  true, false, true, true, true, true, true};
  SetColumns(s.ResultListColumns, 14, resultWidths, resultVisible);

  s.SetupWindowValue = 2;
  s.UserFilter = 10000;
  const uint16_t chooserLayout[4] = {180, 120, 175, 2};
  // The layout values are copied byte for byte into the record's raw field rather than assigned
  // field by field.
  std::memcpy(s.ChooserLayout, chooserLayout, sizeof chooserLayout);
  s.Charset = 1;
  s.FontSize = 9;
  for (auto& m : s.AnswerModes) m = 8;
  s.AnswerInstrument = aiNotSet;
  s.ShowKeySignature = 1;
  s.ShowKeyName = 1;
  const uint8_t progressionDisplay[4] = {1, 2, 1, 0};
  std::memcpy(s.ProgressionDisplay, progressionDisplay, sizeof progressionDisplay);
  s.ToneNaming = tnStandard;
  s.PlayToneOnClick = 1;
  s.AutoAnswer = aaDisabled;
  const uint8_t tuning[9] = {6, 76, 71, 67, 62, 57, 52, 47, 42};
  // All nine bytes, including the leading 6, are copied into StringTones as written.
  std::memcpy(s.StringTones, tuning, sizeof tuning);
  s.CustomOctaveTransposing = 1;
  s.GuitarOptions = GuitarOptionBit(goShowDots);

  TMidiV5& m = s.MidiOptions;
  m.MidiVolume = 0xF000;
  m.PianoSound = {0, 0, 95, 60};
  m.GuitarSound = {1, 24, 95, 60};
  m.RhythmSound = {9, 0, 110, 37};
  m.AccentSound = {9, 0, 125, 56};
  m.ExtraSounds[0] = {9, 0, 110, 39};
  m.ExtraSounds[1] = {8, 0, 110, 60};
  const uint16_t programs[6] = {24, 24, 33, 40, 42, 105};
  // Six 16-bit values are copied into the block that starts at MidiValues92.
  std::memcpy(m.MidiValues92, programs, sizeof programs);
  m.SendProgramChange = 1;
  m.GuitarOctaveTransposing = 1;

  s.Spare1088 = 10539240;
  s.ShowFirstTone = 1;
  s.SpeedBarFlag = 1;
  s.Metronome = 1;
  s.Spare1096 = 120;
  s.ClapWithMetronome = 1;
  s.PlayLeadIn = 1;
  s.AutoShowRhythm = 1;

  TWaveV5& w = s.Wave;
  w.SoundEffects = 1;
  w.CorrectSound = "Correct.wav";
  w.WrongSound = "Wrong.wav";
  w.ClapSoundFile = "TapClap.wav";
  w.ClapLevel = 2;
  w.PitchLevel = 3;
  w.AutoInsertDelay = 1600;
  w.ConcertPitchTenths = 4400;

  s.AutoReplayDelay = 12;
  s.AutoNewQuestion = 1;
  s.AutoNewDelay = 4;
  s.AutoNewOnlyIfCorrect = 1;
  s.PassThreshold = 90;
  s.TipFlags = 0xFFFFFF;
  s.IntroMusic = 1;
  s.TutorModeOn = 1;
  s.Spare1267[1] = 25;
  return s;
}

TFileCommonV5 MakeDefaultCommon() {
  TFileCommonV5 c{};
  c.CommonFlags0[0] = 1;
  c.CommonFlags0[1] = 1;
  c.Utf8Texts = 1;
  c.CommonFlags4[0] = 1;
  c.CommonFlags4[1] = 1;
  c.CommonFlags4[3] = 1;
  c.NextUserId = 1;
  c.NextOtherId = 2;
  c.FolderLocation = flMyDocuments;
  c.CommonFlag15 = 1;
  return c;
}

// What Make returns, made on first use and kept for the program's life.
template <auto Make>
const auto& MadeOnce() {
  // A function-local static is built on the first call, and C++ makes that initialisation
  // thread-safe. Each Make instantiates its own template, so each default has one copy that later
  // calls share.
  static const auto value = Make();
  return value;
}

}  // namespace

// These return a reference to the single shared record. Callers wanting to change a default must
// copy it first.
const tExerciseSetupV5& DefaultExerciseSetup() { return MadeOnce<MakeDefaultSetup>(); }
const TToneDataV5& DefaultItemLibrary() { return MadeOnce<MakeDefaultLibrary>(); }
const TFileSettingsV5& DefaultSettings() { return MadeOnce<MakeDefaultSettings>(); }
const TFileCommonV5& DefaultCommonData() { return MadeOnce<MakeDefaultCommon>(); }
