// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_Convert.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "data/ExerciseTraits.h"
#include "data/Seams.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

// Version-4 part offsets by exercise 1..10.
constexpr int kV4Offset[11] = {-1, 16, 180, 262, 426, 470, 514, 98, 344, 558, 587};
// Version-2 part offsets by exercise 1..9 (the melody part is a version-4 one).
constexpr int kV2Offset[10] = {-1, 16, 116, 166, 266, 296, 326, 66, 216, 356};
// Version 4 stored exercises 1..10, version 2 exercises 1..9.
constexpr int kLastExerciseV4 = ex10ChordProg, kLastExerciseV2 = ex9MeloDict;

// Fifths of the major key on each pitch class 0..11.
constexpr int kFifthsOfPitchClass[12] = {0, -5, 2, -3, 4, -1, -6, 1, -4, 3, -2, 5};

// Folds a stored byte to a flag: any nonzero value counts as on, so bytes above 1 read as true.
bool B(uint8_t b) { return b != 0; }

using tByteSet = std::bitset<256>;

// The lengths the rhythm set-up page's note-value filter works with: bars of
// the 14 time signatures and its 23 entries (plain values, triplet groups,
// dotted values, patterns) in 32nds. The exercise layer's rhythms use the
// filter too.
constexpr int kBar32[15] = {0, 32, 16, 24, 32, 12, 24, 48, 64, 28, 36, 48, 40, 16, 20};
// Index 0 is unused; entries 1..23 line up with the bit numbers of the value set that
// FilterSetupNoteValues works on.
constexpr int kEntry32[24] = {0, 32, 16, 8, 4, 2, 1, 32, 16, 8, 4, 48, 24, 12, 6, 3, 8, 12, 4, 6, 8, 2, 4, 16};
// Entries 11..15, 17 and 19 are the ternary ones; a third of their length is always the length of
// one of entries 1..5, which is how k is found below.
constexpr bool Ternary(int v) { return (v >= 11 && v <= 15) || v == 17 || v == 19; }

}  // namespace

// Works in three steps: drop values longer than the shortest chosen bar, find the shortest ternary
// and binary lengths, then make each chosen bar fillable. If a bar is no multiple of the ternary
// length and no binary value is short enough to fill the rest, ternary values are dropped
// (dropTernary) or the matching binary entry is added. Entry 4 is added to a bar that neither
// shortest length divides. Bit 0 of both sets is ignored.
void FilterSetupNoteValues(tByteSet& values, const tByteSet& sigs, bool dropTernary) {
  constexpr int kNone = 255;
  // An empty choice becomes entry 4 alone, so the rest of the filter always has a value to work
  // with.
  if (values.none()) values.set(4);
  // With no signature chosen minBar stays 255, longer than every entry, so no value is dropped for
  // length.
  int minBar = kNone;
  for (int s = 1; s <= 14; ++s)
    if (sigs.test(s)) minBar = std::min(minBar, kBar32[s]);
  int minTern = kNone, minBin = kNone;
  for (int v = 1; v <= 23; ++v) {
    if (!values.test(v)) continue;
    // Example: only signature 5 (a 12-32nd bar) chosen; entries 1 (32) and 11 (48) are longer and
    // are switched off.
    if (kEntry32[v] > minBar) {
      values.reset(v);
      continue;
    }
    // m refers to minTern or minBin, so this one line keeps the minimum of whichever group entry v
    // belongs to.
    int& m = Ternary(v) ? minTern : minBin;
    m = std::min(m, kEntry32[v]);
  }
  // k is the binary entry whose length is a third of the shortest ternary value: minTern 12 gives
  // 4 and so k = 4; minTern 3 gives 1 and so k = 6, which is also the default.
  int k = 6;
  if (minTern < kNone)
    for (int v = 1; v <= 6; ++v)
      if (kEntry32[v] == minTern / 3) k = v;
  for (int s = 1; s <= 14; ++s) {
    if (!sigs.test(s)) continue;
    const int bar = kBar32[s];
    // Example: bar 20 (signature 14), minTern 12, minBin 8: 20 % 12 = 8 and 3 * 8 = 24 > 12, so
    // this branch runs; dropping removes ternary entries shorter than 24, adding sets k = 4 and
    // lowers minBin to 4.
    if (minTern < kNone && bar % minTern != 0 && 3 * minBin > minTern) {
      if (dropTernary) {
        for (int v = 1; v <= 23; ++v)
          if (Ternary(v) && kEntry32[v] < 3 * minBin) values.reset(v);
      } else {
        values.set(k);
        minBin = std::min(minBin, kEntry32[k]);
      }
    }
    const bool binFits = minBin != kNone && bar % minBin == 0;
    const bool ternFits = minTern != kNone && bar % minTern == 0;
    // Example: bar 20 with minBin 8 and no ternary value: 20 % 8 = 4, so entry 4 (length 4) is
    // added.
    if (!binFits && !ternFits) values.set(4);
  }
}

namespace {

// Remainder kept in 0..m-1 even for negative a: Mod(-7, 12) is 5, where % alone gives -7.
int Mod(int a, int m) {
  const int r = a % m;
  return r < 0 ? r + m : r;
}

// Exercises without a chord set-up fall back to the keys of exercise 1, so callers always get a
// valid reference.
const tRootsNkeySettings& DefaultKeysOf(int exercise) {
  const tChordExSetupV5* c = DefaultExerciseSetup().ChordSetup(exercise);
  return c ? c->RootsNkeys : DefaultExerciseSetup().Ex1.RootsNkeys;
}

// --- permissions -----------------------------------------------------------

constexpr uint32_t kInstruments =
    SettingBit(lsMultChoice) | SettingBit(lsPiano) | SettingBit(lsGuitar) | SettingBit(lsStaff);
constexpr uint32_t kUserMask = 0x07E03E00;

// Bit 7 of flags restricts the instruments: its bits 0..3 go into ForcedOn at the same bit
// positions, and only MIDI in and wave stay user settings. Without bit 7 all four instruments are
// the user's and forced on. The three toggles are only ever forced on, never off. Auto answer,
// when on, is also taken away from the user.
void PermissionsFromV4(tExPermissions& p, uint8_t flags, bool toneOnClick, bool firstTone, bool autoAnswer,
                       bool keySignature) {
  if (flags & 0x80) {
    p.UserSettings = SettingBit(lsMidiIn) | SettingBit(lsWave);
    p.ForcedOn = p.UserSettings;
    for (int b = 0; b < 4; ++b)
      if (flags & (1u << b)) p.ForcedOn |= 1u << b;
  } else {
    p.UserSettings = kInstruments | SettingBit(lsMidiIn) | SettingBit(lsWave);
    p.ForcedOn = p.UserSettings;
  }
  // These bits are granted to the user on every version-4 read, whatever the flags byte holds.
  p.UserSettings |= kUserMask;
  if (toneOnClick) p.ForcedOn |= SettingBit(lsPlayToneOnClick);
  if (firstTone) p.ForcedOn |= SettingBit(lsShowFirstTone);
  if (keySignature) p.ForcedOn |= SettingBit(lsShowKeySignature);
  if (autoAnswer) {
    p.AutoAnswer = aaCorrectAnswer;
    p.UserSettings &= ~SettingBit(lsAutoAnswer);
  } else {
    p.AutoAnswer = aaDisabled;
  }
  p.ToneNaming = tnUserChoice;
  p.NoteIdentification = niUserChoice;
  p.MaxPlayQuestion = 0;
  p.AnswerTimeLimit = 0;
  // The timing fields are not in version 4, so fixed values are used; 10 lies within the 30 that
  // CheckPermissions allows.
  p.AutoReplayDelay = 10;
}

struct tV4Flags {
  uint8_t flags;
  bool toneOnClick, firstTone, keySignature, autoAnswer;
};

// Inverse of PermissionsFromV4: flags 0 when the user may set all four instruments, else 0x80 plus
// each of bits 0..3 set in either mask. The toggles are read from either mask, so a setting the
// user owns is written as on.
tV4Flags PermissionsToV4(const tExPermissions& p) {
  tV4Flags f{};
  const uint32_t either = p.UserSettings | p.ForcedOn;
  if ((p.UserSettings & kInstruments) == kInstruments) {
    f.flags = 0;
  } else {
    f.flags = 0x80;
    for (int b = 0; b < 4; ++b)
      if (either & (1u << b)) f.flags |= uint8_t(1u << b);
  }
  f.toneOnClick = either & SettingBit(lsPlayToneOnClick);
  f.firstTone = either & SettingBit(lsShowFirstTone);
  f.keySignature = either & SettingBit(lsShowKeySignature);
  // Auto answer is written on only when the user cannot change it and it is set to the correct
  // answer.
  f.autoAnswer = (p.UserSettings & SettingBit(lsAutoAnswer)) ? false : p.AutoAnswer == aaCorrectAnswer;
  return f;
}

// When bits 4 and 5 are both set, keeps the low nibble plus bit 4 alone: 0x31 becomes 0x11; other
// values pass unchanged.
uint8_t TonicToV4(uint8_t t) { return ((t >> 4) & 3) == 3 ? uint8_t((t & 15) | 16) : t; }

// --- parts, version 4 to 5 ------------------------------------------------

void ItemPartV4ToV5(int n, const uint8_t* p, tChordExSetupV5& c) {
  // Version 4 holds 60 items, so items 61..120 start off.
  for (int i = 0; i < 120; ++i) c.Items[i] = i < 60 ? B(p[i]) : 0;
  for (int i = 0; i < 3; ++i) c.PlayStyle[i] = B(p[60 + i]);
  // Byte 63 means two things: the extra option for exercise 3, the key-signature flag for the
  // other exercises.
  c.ExtraOption = n == ex3IntvComp ? B(p[63]) : 0;
  PermissionsFromV4(c.Permissions, p[66], B(p[67]), B(p[68]), B(p[69]), n != ex3IntvComp && B(p[63]));
  c.TonicOptions = p[70];
  // Starts from the exercise's default keys so that fields no version-4 byte sets keep their
  // defaults.
  c.RootsNkeys = DefaultKeysOf(n);
  KeysFromCodeV4(p[71], c.RootsNkeys);
  // For exercise 2, a nonzero byte 72 means the root is a diatonic interval.
  c.RootsNkeys.RootPosition = (n == ex2IntvID && p[72] != 0) ? crDiatonicInterval : crRootOfKey;
  c.RootsNkeys.HighestTone = p[80];
  c.RootsNkeys.LowestTone = p[81];
  // Bit 4 of RangeAndRoot marks that the set-up's own range and keys are used; LimitsToV4 tests
  // this bit on the way back.
  c.RangeAndRoot = 16;
  // Byte 72 packs the progression voicing in its low nibble and any high-nibble bit means an added
  // bass root.
  c.ProgVoicing = tChordProgVoicingV5(p[72] & 15);
  c.AddBassRoot = (p[72] & 240) != 0;
  c.Remove5thInDom7 = 0;
}

void RhythmPartV4ToV5(const uint8_t* p, TRhythmExSetupV5& r) {
  for (int i = 0; i < 20; ++i) r.TimeSignatures[i] = B(p[i]);
  for (int i = 0; i < 6; ++i) r.NoteValues[i] = B(p[20 + i]);
  r.NumBars = p[27];
  r.Rests = B(p[28]);
  r.Corrections = p[29];
  r.Strictness = p[30];
  r.Ties = B(p[32]);
  r.Tempo = p[26];
  // Version 4 has one dotted flag; it dots whichever of the first five note values are chosen.
  for (int i = 0; i < 6; ++i) r.DottedValues[i] = (B(p[34]) && i < 5) ? r.NoteValues[i] : 0;
  std::memset(r.Patterns, 0, sizeof r.Patterns);
  r.Swing = 0;
  // Byte 38 is a bit mask: bit j-1 turns NoteValues2 entry j on.
  for (int j = 1; j <= 6; ++j) r.NoteValues2[j - 1] = (p[38] >> (j - 1)) & 1;

  // Only what a bar of the chosen signatures can hold (the rhythm set-up
  // page's filter, dropping ternary values that don't fit).
  tByteSet values, sigs;
  // Maps the set-up's fields onto the filter's entry numbers: note values are 1..6, NoteValues2
  // entries 2..5 are 7..10, dotted values 11..15, signatures 1..14.
  for (int v = 1; v <= 6; ++v) values[v] = B(r.NoteValues[v - 1]);
  for (int v = 2; v <= 5; ++v) values[5 + v] = B(r.NoteValues2[v - 1]);
  for (int v = 1; v <= 5; ++v) values[10 + v] = B(r.DottedValues[v - 1]);
  for (int s = 1; s <= 14; ++s) sigs[s] = B(r.TimeSignatures[s - 1]);
  // Conversion drops ternary values that don't fit rather than adding binary ones, so nothing the
  // user did not choose appears except entry 4.
  FilterSetupNoteValues(values, sigs, true);
  for (int v = 1; v <= 6; ++v) r.NoteValues[v - 1] = values[v];
  for (int v = 2; v <= 5; ++v) r.NoteValues2[v - 1] = values[5 + v];
  // NoteValues2 entries 1 and 6 have no filter entry and are cleared.
  r.NoteValues2[0] = r.NoteValues2[5] = 0;
  for (int v = 1; v <= 5; ++v) r.DottedValues[v - 1] = values[10 + v];
  // Entries 16..23 were never set and the filter only adds entries 4 and k (at most 6), so the
  // patterns stay off here.
  for (int p8 = 1; p8 <= 8; ++p8) r.Patterns[p8 - 1] = values[15 + p8];
}

// Version-4 scale numbers are item numbers of the (converted) library, which
// keeps items 1..60 in place: the number is kept. Numbers 50 and up mean a
// progression melody in version 5 and are not read from version 4.
uint8_t ScaleFromV4(uint8_t s) { return s < kMelodyScaleLimit ? s : 0; }
// Same test as ScaleFromV4, so a progression melody is written as scale 0.
uint8_t ScaleToV4(uint8_t s) { return s < kMelodyScaleLimit ? s : 0; }

void MelodyPartV4ToV5(const uint8_t* p, TMelodyExSetupV5& m) {
  m.NumTones = p[0];
  m.MaxInterval = p[1];
  m.MaxAmbit = p[2];
  m.ScaleNo = ScaleFromV4(p[3]);
  m.RangeAndRoot = 16;
  for (int i = 0; i < 13; ++i) m.RootsNkeys.Keys[i] = B(p[4 + i]);
  m.RootsNkeys.KeyCycle = ksRandom;
  m.RootsNkeys.ChooseRootTone = 0;
  m.RootsNkeys.RootPosition = crAllTones;
  m.RootsNkeys.HighestTone = p[27];
  m.RootsNkeys.LowestTone = p[28];
  m.TonicOptions = p[18];
  m.Rhythms = B(p[24]);
  for (int i = 0; i < 6; ++i) m.NoteValues[i] = i < 3;
  m.Swing = 0;
  // Four tones per bar plus one: 7 tones give 2 bars, 8 tones give 3.
  m.NumBars = uint8_t(m.NumTones / 4 + 1);
  // Here byte 17 is the key-signature flag; bytes 19..22 hold the other permission bytes.
  PermissionsFromV4(m.Permissions, p[20], B(p[19]), B(p[22]), B(p[21]), B(p[17]));
}

// The part written is chosen by what the version-5 set-up offers for the exercise; any other
// exercise keeps its default.
void ConvertPartV4(int exercise, const tExerciseSetupV4& v4, tExerciseSetupV5& v5) {
  const uint8_t* p = v4.Bytes + kV4Offset[exercise];
  if (tChordExSetupV5* c = v5.ChordSetup(exercise)) ItemPartV4ToV5(exercise, p, *c);
  else if (TRhythmExSetupV5* r = v5.RhythmSetup(exercise)) RhythmPartV4ToV5(p, *r);
  else if (exercise == ex9MeloDict) MelodyPartV4ToV5(p, v5.Ex9);
}

// --- parts, version 5 to 4 ------------------------------------------------

void LimitsToV4(uint8_t rangeAndRoot, const tRootsNkeySettings& own, uint8_t& high, uint8_t& low,
                const tRootsNkeySettings** keys) {
  // Without bit 4 the preset range in the low nibble is applied to the shared RandomRootsNkeys,
  // which this call changes, and its limits and keys are used.
  if (rangeAndRoot & 16) {
    high = own.HighestTone;
    low = own.LowestTone;
    *keys = &own;
  } else {
    SetDefaultToneRange(rangeAndRoot);
    high = RandomRootsNkeys().HighestTone;
    low = RandomRootsNkeys().LowestTone;
    *keys = &RandomRootsNkeys();
  }
}

// Bytes 63 and 66..69 come from the same fields PermissionsFromV4 and ItemPartV4ToV5 read, so the
// two directions use one layout.
void ItemPartV5ToV4(int n, const tChordExSetupV5& c, uint8_t* p) {
  const tV4Flags f = PermissionsToV4(c.Permissions);
  p[66] = f.flags;
  p[67] = f.toneOnClick;
  p[68] = f.firstTone;
  p[69] = f.autoAnswer;
  p[63] = n == ex3IntvComp ? B(c.ExtraOption) : f.keySignature;
  for (int i = 0; i < 60; ++i) p[i] = B(c.Items[i]);
  for (int i = 0; i < 3; ++i) p[60 + i] = B(c.PlayStyle[i]);
  p[70] = TonicToV4(c.TonicOptions);
  // Only exercise 10 keeps voicing in byte 72: voicings above 2 become 0, and bit 4 marks the bass
  // root.
  p[72] = n == ex10ChordProg ? uint8_t((c.ProgVoicing > 2 ? 0 : c.ProgVoicing) | (B(c.AddBassRoot) ? 16 : 0)) : 0;
  const tRootsNkeySettings* keys = nullptr;
  LimitsToV4(c.RangeAndRoot, c.RootsNkeys, p[80], p[81], &keys);
  // The key code is always taken from the set-up's own keys, even when the preset range was used
  // for the limits.
  p[71] = KeyCodeV4(c.RootsNkeys);
  // Exercise 2 replaces byte 72 with the diatonic-interval flag, but only when its own keys are
  // used.
  if (n == ex2IntvID && (c.RangeAndRoot & 16)) p[72] = c.RootsNkeys.RootPosition == crDiatonicInterval;
}

// s1101 and s1098 go into bytes 36 and 37 unchanged.
void RhythmPartV5ToV4(const TRhythmExSetupV5& r, uint8_t* p, bool s1101, bool s1098) {
  for (int i = 0; i < 20; ++i) p[i] = B(r.TimeSignatures[i]);
  for (int i = 0; i < 6; ++i) p[20 + i] = B(r.NoteValues[i]);
  // Tempo is a 16-bit value in version 5 but one byte here: 300 is written as 250.
  p[26] = uint8_t(std::clamp<int>(r.Tempo, 0, 250));
  p[27] = r.NumBars;
  p[28] = B(r.Rests);
  p[29] = r.Corrections;
  p[30] = r.Strictness;
  p[31] = 0;
  p[32] = B(r.Ties);
  // One flag for all dotting: on if any of the first five dotted values is.
  p[34] = std::any_of(r.DottedValues, r.DottedValues + 5, B);
  p[36] = s1101;
  p[37] = s1098;
  p[38] = 0;
  // Only NoteValues2 entries 2..5 are written, matching the bits ItemPartV4ToV5 keeps after
  // filtering.
  for (int j = 2; j <= 5; ++j)
    if (B(r.NoteValues2[j - 1])) p[38] |= uint8_t(1u << (j - 1));
}

void MelodyPartV5ToV4(const TMelodyExSetupV5& m, uint8_t* p) {
  p[0] = m.NumTones;
  p[1] = m.MaxInterval;
  p[2] = m.MaxAmbit;
  p[3] = ScaleToV4(m.ScaleNo);
  const tRootsNkeySettings* keys = nullptr;
  uint8_t high = 0, low = 0;
  LimitsToV4(m.RangeAndRoot, m.RootsNkeys, high, low, &keys);
  // Without own keys, all 13 keys are written as allowed.
  for (int i = 0; i < 13; ++i) p[4 + i] = (m.RangeAndRoot & 16) ? B(keys->Keys[i]) : 1;
  p[27] = high;
  p[28] = low;
  p[18] = TonicToV4(m.TonicOptions);
  p[24] = B(m.Rhythms);
  const tV4Flags f = PermissionsToV4(m.Permissions);
  p[20] = f.flags;
  p[19] = f.toneOnClick;
  p[22] = f.firstTone;
  p[21] = f.autoAnswer;
  p[17] = f.keySignature;
}

// --- version 2 --------------------------------------------------------------

// The version-2 answer-instrument byte: bit 7 = forced, low bits 1..3 name
// the one forced instrument (multiple choice, piano, guitar). Version 4 wants
// bit 7 with a bit per forced instrument; forced without any instrument
// would leave no way to answer, so then nothing is forced.
uint8_t InstrumentsFromV2(uint8_t b) {
  // Example: 0x82 gives 0x82 (bit 1, piano); 0x85 or any value without bit 7 gives 0.
  const int which = b & 0x7F;
  if (!(b & 0x80) || which < 1 || which > 3) return 0;
  return uint8_t(0x80 | (1u << (which - 1)));
}

// Version-2 item i of exercise 1 becomes item kEx1ItemsV2[i-1]; items 15..28 move by 13 to 28..41,
// the same places ConvertToneDataV2 moves the custom items to.
constexpr int kEx1ItemsV2[14] = {1, 2, 3, 4, 6, 7, 16, 9, 15, 8, 13, 11, 17, 10};
// For exercise 7 items 15..28 move by 12 to 27..40; for exercise 8 items 12..28 move by 20 to
// 32..48.
constexpr int kEx7ItemsV2[14] = {1, 2, 3, 4, 5, 6, 14, 15, 16, 17, 18, 19, 20, 21};

void ItemPartV2ToV4(int n, const uint8_t* s, uint8_t* p) {
  std::memset(p, 0, 60);
  auto set = [&](int item, bool on) {
    // Only items in 1..60 that are on are set; the rest stay 0 from the memset.
    if (item >= 1 && item <= 60 && on) p[item - 1] = 1;
  };
  for (int i = 1; i <= 28; ++i) {
    const bool on = B(s[i - 1]);
    switch (n) {
      case ex1ChordID: set(i <= 14 ? kEx1ItemsV2[i - 1] : i + 13, on); break;
      case ex7ChordInv: set(i <= 14 ? kEx7ItemsV2[i - 1] : i + 12, on); break;
      case ex8ScaleID: set(i <= 11 ? i : i + 20, on); break;
      default: set(i, on); break;  // the interval exercises keep the item numbers
    }
  }
  // The 20 bytes after the 28 item flags already have the version-4 layout of bytes 60..79.
  std::memcpy(p + 60, s + 28, 20);
  // Version 2 has no tonic options; 16 (bit 4) is written.
  p[70] = 16;
  // Byte 6 of that copied block is the instrument byte; it needs converting, so the raw copy at
  // byte 66 is overwritten.
  p[66] = InstrumentsFromV2(s[28 + 6]);
  // Bytes 48 and 49 of the version-2 part are the highest and lowest tones.
  p[80] = s[48];
  p[81] = s[49];
}

// Clears the whole 44-byte version-4 part, then copies fields to their new offsets; version 2
// fills only six signatures.
void RhythmPartV2ToV4(const uint8_t* s, uint8_t* p) {
  std::memset(p, 0, 44);
  for (int i = 0; i < 6; ++i) p[i] = s[i];
  for (int i = 0; i < 6; ++i) p[20 + i] = s[6 + i];
  for (int i = 0; i < 4; ++i) p[26 + i] = s[12 + i];
  p[30] = s[16];
  p[31] = s[17];
  p[32] = s[18];
  p[34] = s[20];
  for (int i = 0; i < 9; ++i) p[35 + i] = s[21 + i];
  // A nonzero s[19] turns every bit of byte 38 on; RhythmPartV4ToV5 reads bits 0..5 of it.
  if (B(s[19])) p[38] = 255;
}

}  // namespace

// --- public -------------------------------------------------------------------


tRootsNkeySettings& RandomRootsNkeys() {
  // Built once; SetDefaultToneRange and LimitsToV4 change this one shared object, so the range
  // left in it is the last preset applied.
  static tRootsNkeySettings keys = [] {
    tRootsNkeySettings k{};
    std::fill(k.Keys, k.Keys + 13, 1);
    k.KeyCycle = ksRandom;
    k.ChooseRootTone = 0;
    k.RootPosition = crDiatonicInterval;
    k.HighestTone = 72;
    k.LowestTone = 53;
    return k;
  }();
  return keys;
}

void SetDefaultToneRange(uint8_t rangeAndRoot) {
  tRootsNkeySettings& k = RandomRootsNkeys();
  // Low nibble 0..2 picks a preset; 3..15 leave the range as it was.
  switch (rangeAndRoot & 15) {
    case 0: k.HighestTone = 66, k.LowestTone = 55; break;
    case 1: k.HighestTone = 73, k.LowestTone = 50; break;
    case 2: k.HighestTone = 83, k.LowestTone = 48; break;
    default: break;
  }
}

// Codes: 0..2 all keys at random, 3/4 all keys (counter)clockwise, 5/6 the
// minor-third keys, 7/8 the whole-tone keys, 11..22 one root tone by pitch
// class, 25..37 one key by entry (code - 25). Version-4 files use 26..37;
// 25 is read too so that entry 0 (six flats), which the writer stores as 25,
// comes back.
void KeysFromCodeV4(uint8_t code, tRootsNkeySettings& keys) {
  // Clears all 13 key entries and turns on only the ones listed.
  auto only = [&](std::initializer_list<int> entries) {
    std::fill(keys.Keys, keys.Keys + 13, 0);
    for (int e : entries) keys.Keys[e] = 1;
  };
  keys.ChooseRootTone = 0;
  if (code <= 4) {
    std::fill(keys.Keys, keys.Keys + 13, 1);
    keys.KeyCycle = code == 3 ? ksCyclicCW : code == 4 ? ksCyclicCCW : ksRandom;
  } else if (code <= 6) {
    only({0, 3, 6, 9});
    keys.KeyCycle = code == 5 ? ksCyclicCCW : ksCyclicCW;
  } else if (code <= 8) {
    only({0, 2, 4, 6, 8, 10});
    keys.KeyCycle = code == 7 ? ksCyclicCW : ksCyclicCCW;
  } else if (code >= 11 && code <= 22) {
    only({kFifthsOfPitchClass[code - 11] + 6});
    keys.KeyCycle = ksRandom;
    keys.ChooseRootTone = 1;
  } else if (code >= 25 && code <= 37) {
    // Codes 9, 10, 23, 24 and above 37 change no key or cycle; only ChooseRootTone is reset.
    only({code - 25});
    keys.KeyCycle = ksRandom;
  }
}

// Inverse of KeysFromCodeV4 for a single key: more than one chosen among entries 0..11 gives code
// 0 and the key cycle is lost. Entry 12 is used only when 0..11 are all off. Example: entry 8 as
// root tone gives k = 2, 14 mod 12 = 2, code 13; as key, code 33.
uint8_t KeyCodeV4(const tRootsNkeySettings& keys) {
  int count = 0, highest = -1;
  for (int e = 0; e <= 11; ++e)
    if (B(keys.Keys[e])) ++count, highest = e;
  if (count > 1) return 0;
  if (count == 0 && B(keys.Keys[12])) highest = 12;
  // With no key chosen k is 0, so the code names entry 6.
  const int k = highest < 0 ? 0 : highest - 6;
  // The pitch class of k fifths, never negative.
  return B(keys.ChooseRootTone) ? uint8_t(11 + Mod(7 * k, 12)) : uint8_t(31 + k);
}

// Built once from the version-5 defaults by the same writers the converter uses; byte 0 holds the
// length of the 13-byte text after it.
const tExerciseSetupV4& DefaultExerciseSetupV4() {
  static const tExerciseSetupV4 v4 = [] {
    tExerciseSetupV4 r{};
    const tExerciseSetupV5& d = DefaultExerciseSetup();
    r.Bytes[0] = 13;
    std::memcpy(r.Bytes + 1, "Harmonaut 4.0", 13);
    for (int n = 1; n <= kLastExerciseV4; ++n)
      if (ExTraits(n).SetupPage == pkItems) ItemPartV5ToV4(n, *d.ChordSetup(n), r.Bytes + kV4Offset[n]);
    for (int n = 1; n <= kLastExerciseV4; ++n)
      if (ExTraits(n).SetupPage == pkRhythm) RhythmPartV5ToV4(*d.RhythmSetup(n), r.Bytes + kV4Offset[n], false, false);
    // The melody part sits at exercise 9's offset.
    MelodyPartV5ToV4(d.Ex9, r.Bytes + kV4Offset[9]);
    return r;
  }();
  return v4;
}

void ConvertSetupV4ToV5(const tExerciseSetupV4& v4, tExerciseSetupV5& v5) {
  // Starting from the defaults keeps exercises 11 and 12 and every field version 4 lacks at its
  // default value.
  v5 = DefaultExerciseSetup();
  for (int n = 1; n <= kLastExerciseV4; ++n) ConvertPartV4(n, v4, v5);
}

void ConvertLessonSetupV4(int index, const tExerciseSetupV4& v4, tExerciseSetupV5& v5) {
  // Index 0..9 names exercises 1..10; any other index changes nothing.
  if (index < 0 || index > 9) return;
  const int n = index + 1;
  const tOptionSlot slot = OptionRecordSlot(n);
  // Only this exercise's slot is reset to its defaults byte for byte before converting, so the
  // other exercises of v5 stay as they were.
  std::memcpy(reinterpret_cast<uint8_t*>(&v5) + slot.Offset,
              reinterpret_cast<const uint8_t*>(&DefaultExerciseSetup()) + slot.Offset, slot.Size);
  ConvertPartV4(n, v4, v5);
}

void ConvertSetupV5ToV4(const tExerciseSetupV5& v5, tExerciseSetupV4& v4, bool s1101, bool s1098) {
  // Starting from the version-4 defaults fills the header and every byte the part writers skip.
  v4 = DefaultExerciseSetupV4();
  for (int n = 1; n <= kLastExerciseV4; ++n)
    if (ExTraits(n).SetupPage == pkItems) ItemPartV5ToV4(n, *v5.ChordSetup(n), v4.Bytes + kV4Offset[n]);
  for (int n = 1; n <= kLastExerciseV4; ++n)
    if (ExTraits(n).SetupPage == pkRhythm) RhythmPartV5ToV4(*v5.RhythmSetup(n), v4.Bytes + kV4Offset[n], s1101, s1098);
  MelodyPartV5ToV4(v5.Ex9, v4.Bytes + kV4Offset[9]);
}

void ConvertSetupV2ToV4(const tExerciseSetupV2& v2, tExerciseSetupV4& v4) {
  v4 = DefaultExerciseSetupV4();
  for (int n = 1; n <= kLastExerciseV2; ++n)
    if (ExTraits(n).SetupPage == pkItems) ItemPartV2ToV4(n, v2.Bytes + kV2Offset[n], v4.Bytes + kV4Offset[n]);
  for (int n = 1; n <= kLastExerciseV2; ++n)
    if (ExTraits(n).SetupPage == pkRhythm) RhythmPartV2ToV4(v2.Bytes + kV2Offset[n], v4.Bytes + kV4Offset[n]);
  uint8_t* m = v4.Bytes + kV4Offset[9];
  // The 29 melody bytes share the version-4 layout except for two bytes fixed below.
  std::memcpy(m, v2.Bytes + kV2Offset[9], 29);
  // The tonic options byte gains 16 (bit 4).
  m[18] = uint8_t(m[18] + 16);
  m[20] = InstrumentsFromV2(m[20]);
}

// --- range check ----------------------------------------------------------------

namespace {

// The stored value when it is sound, else the default (counted). Values, not
// references: the fields are packed.
template <typename T>
T Fixed(T value, T fallback, bool ok, int& mended) {
  // Takes the value when ok; else counts one repair in mended and returns the default.
  if (ok) return value;
  ++mended;
  return fallback;
}

// A number held to its largest value (counted when it was above).
uint8_t Held(uint8_t value, uint8_t most, int& mended) {
  // Example: a delay of 45 with most 30 becomes 30 and counts one repair.
  if (value <= most) return value;
  ++mended;
  return most;
}

void CheckBools(uint8_t* b, int n, int& mended) {
  // Any byte above 1 becomes 1, not 0, so an option stays on.
  for (int i = 0; i < n; ++i)
    if (b[i] > 1) b[i] = 1, ++mended;
}

void CheckKeys(tRootsNkeySettings& k, const tRootsNkeySettings& d, int& mended) {
  CheckBools(k.Keys, 13, mended);
  k.KeyCycle = Fixed(k.KeyCycle, d.KeyCycle, k.KeyCycle <= ksCyclicCCW, mended);
  k.ChooseRootTone = Fixed(k.ChooseRootTone, d.ChooseRootTone, k.ChooseRootTone <= 1, mended);
  k.RootPosition = Fixed(k.RootPosition, d.RootPosition, k.RootPosition <= crDiatonicTriad, mended);
  // The range is replaced as a pair when either tone is above 127 or the lowest is above the
  // highest, counting one repair.
  if (k.HighestTone > 127 || k.LowestTone > 127 || k.LowestTone > k.HighestTone) {
    k.HighestTone = d.HighestTone;
    k.LowestTone = d.LowestTone;
    ++mended;
  }
}

void CheckPermissions(tExPermissions& p, const tExPermissions& d, int& mended) {
  p.ToneNaming = Fixed(p.ToneNaming, d.ToneNaming, p.ToneNaming <= tnUserChoice, mended);
  p.NoteIdentification = Fixed(p.NoteIdentification, d.NoteIdentification, p.NoteIdentification <= niUserChoice, mended);
  p.MaxPlayQuestion = Fixed(p.MaxPlayQuestion, d.MaxPlayQuestion, p.MaxPlayQuestion <= 3, mended);
  p.AutoAnswer = Fixed(p.AutoAnswer, d.AutoAnswer, p.AutoAnswer <= aaCorrectAnswer, mended);
  // The delays and the time limit are held to the longest the menus offer.
  p.AutoNewDelay = Held(p.AutoNewDelay, 30, mended);
  p.AutoReplayDelay = Held(p.AutoReplayDelay, 30, mended);
  p.AnswerTimeLimit = Held(p.AnswerTimeLimit, 60, mended);
}

}  // namespace

// Returns the number of fields repaired; 0 means the set-up was left untouched. Each bad field
// takes the value of the default set-up.
int RangeCheckSetup(tExerciseSetupV5& s) {
  const tExerciseSetupV5& d = DefaultExerciseSetup();
  int mended = 0;
  // Each exercise 1..12 has a chord or a rhythm part; the melody of exercise 9 is checked after
  // the loop.
  for (int n = 1; n <= 12; ++n) {
    if (tChordExSetupV5* c = s.ChordSetup(n)) {
      const tChordExSetupV5& dc = *d.ChordSetup(n);
      CheckBools(c->Items, 120, mended);
      CheckBools(c->PlayStyle, 3, mended);
      // Valid only with low nibble 0..2 and no bit above bit 4: 0x12 stays, 0x13 or 0x20 take the
      // default.
      c->RangeAndRoot = Fixed(c->RangeAndRoot, dc.RangeAndRoot, (c->RangeAndRoot & 15) <= 2 && (c->RangeAndRoot & ~0x1F) == 0, mended);
      CheckKeys(c->RootsNkeys, dc.RootsNkeys, mended);
      c->ChordVoicing = Fixed(c->ChordVoicing, dc.ChordVoicing, c->ChordVoicing <= cvOpen, mended);
      c->ProgVoicing = Fixed(c->ProgVoicing, dc.ProgVoicing, c->ProgVoicing <= cpvRandomInversion, mended);
      // Only bits 0, 4 and 5 may be set.
      c->TonicOptions = Fixed(c->TonicOptions, dc.TonicOptions, (c->TonicOptions & ~0x31) == 0, mended);
      CheckBools(&c->ExtraOption, 1, mended);
      CheckBools(&c->AddBassRoot, 1, mended);
      CheckBools(&c->Remove5thInDom7, 1, mended);
      CheckPermissions(c->Permissions, dc.Permissions, mended);
    } else if (TRhythmExSetupV5* r = s.RhythmSetup(n)) {
      const TRhythmExSetupV5& dr = *d.RhythmSetup(n);
      CheckBools(r->TimeSignatures, 20, mended);
      CheckBools(r->NoteValues, 6, mended);
      CheckBools(r->NoteValues2, 6, mended);
      CheckBools(r->DottedValues, 6, mended);
      CheckBools(r->Patterns, 16, mended);
      r->NumBars = Fixed(r->NumBars, dr.NumBars, r->NumBars >= 1 && r->NumBars <= 12, mended);
      CheckBools(&r->Rests, 1, mended);
      CheckBools(&r->Ties, 1, mended);
      r->Corrections = Fixed(r->Corrections, dr.Corrections, r->Corrections <= 5, mended);
      r->Strictness = Fixed(r->Strictness, dr.Strictness, r->Strictness <= 2, mended);
      r->Swing = Fixed(r->Swing, dr.Swing, r->Swing <= 3, mended);
      r->Tempo = Fixed(r->Tempo, dr.Tempo, r->Tempo >= 30 && r->Tempo <= 300, mended);
      CheckPermissions(r->Permissions, dr.Permissions, mended);
    }
  }
  TMelodyExSetupV5& m = s.Ex9;
  const TMelodyExSetupV5& dm = d.Ex9;
  m.NumTones = Fixed(m.NumTones, dm.NumTones, m.NumTones >= 1 && m.NumTones <= 11, mended);
  m.MaxInterval = Fixed(m.MaxInterval, dm.MaxInterval, m.MaxInterval >= 1 && m.MaxInterval <= 7, mended);
  m.MaxAmbit = Fixed(m.MaxAmbit, dm.MaxAmbit, m.MaxAmbit >= 1 && m.MaxAmbit <= 7, mended);
  // Scale numbers up to 55 are allowed here, including the progression melodies from
  // kMelodyScaleLimit on.
  m.ScaleNo = Fixed(m.ScaleNo, dm.ScaleNo, m.ScaleNo <= 55, mended);
  m.RangeAndRoot = Fixed(m.RangeAndRoot, dm.RangeAndRoot, (m.RangeAndRoot & 15) <= 2 && (m.RangeAndRoot & ~0x1F) == 0, mended);
  CheckKeys(m.RootsNkeys, dm.RootsNkeys, mended);
  CheckBools(m.NoteValues, 6, mended);
  CheckBools(m.Patterns, 16, mended);
  m.TonicOptions = Fixed(m.TonicOptions, dm.TonicOptions, (m.TonicOptions & ~0x31) == 0, mended);
  CheckBools(&m.Rhythms, 1, mended);
  m.NumBars = Fixed(m.NumBars, dm.NumBars, m.NumBars >= 1 && m.NumBars <= 4, mended);
  m.Swing = Fixed(m.Swing, dm.Swing, m.Swing <= 3, mended);
  CheckPermissions(m.Permissions, dm.Permissions, mended);
  return mended;
}

// ---------------------------------------------------------------------------
// Item libraries

namespace {

// The order of the five 6000-byte parts in a version-4 library.
constexpr tLibraryPart kPartsV4[5] = {lpChordTypes, lpInversions, lpIntervals, lpScales, lpProgressions};

// A length-prefixed text of the given capacity, its length held to it.
std::string_view StoredText(const uint8_t* p, size_t capacity) {
  // The first byte gives the length, held to capacity: a length byte of 200 with capacity 50 reads
  // 50 bytes.
  return std::string_view(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], capacity));
}

}  // namespace

// Each 6000-byte part holds 60 definitions from offset 0, 60 tone counts at 2880 and 60 names of
// 51 bytes at 2940. Items 61 to kLibraryItems are cleared, and names are skipped for a part with
// no name array.
void ConvertToneDataV4(const uint8_t* v4, TToneDataV5& v5) {
  for (int p = 0; p < 5; ++p) {
    const uint8_t* base = v4 + p * 6000;
    tBasicChord* defs = v5.Defs(kPartsV4[p]);
    uint8_t* counts = v5.Counts(kPartsV4[p]);
    std::memset(static_cast<void*>(defs), 0, sizeof(tBasicChord) * kLibraryItems);
    std::memset(counts, 0, kLibraryItems);
    std::memcpy(static_cast<void*>(defs), base, 60 * sizeof(tBasicChord));
    std::memcpy(counts, base + 2880, 60);
    if (tString51* names = v5.Names(kPartsV4[p])) {
      for (int i = 0; i < kLibraryItems; ++i) names[i] = tString51();
      for (int i = 0; i < 60; ++i) names[i].AssignBytes(StoredText(base + 2940 + i * 51, 50));
    }
  }
}

// Copies only each part's custom items, so the built-in items of the version-4 buffer must already
// be there. A version-2 item has 2 bytes per tone, counts at 672 and 25-byte names at 700; it is
// written with 4 bytes per tone, 48 per item.
void ConvertToneDataV2(const uint8_t* v2, uint8_t* v4) {
  // Per version-2 part: its first custom item, the last, and where item
  // first goes in the version-4 part.
  struct tMove {
    int First, Last, To;
  };
  // Example: part 0 moves items 15..28 to version-4 items 28..41, where ItemPartV2ToV4 also moves
  // their flags.
  constexpr tMove kMoves[4] = {{15, 28, 28}, {15, 28, 27}, {21, 28, 26}, {12, 28, 32}};
  for (int p = 0; p < 4; ++p) {
    const uint8_t* part = v2 + p * kItemLibraryV2PartSize;
    uint8_t* out = v4 + p * 6000;
    for (int item = kMoves[p].First; item <= kMoves[p].Last; ++item) {
      const int from = item - 1, to = kMoves[p].To + (item - kMoves[p].First) - 1;
      const uint8_t* def = part + from * 24;
      // At most 12 tones are read, the number a 48-byte version-4 item holds at 4 bytes each.
      const int count = std::min<int>(part[672 + from], 12);
      uint8_t* dst = out + to * 48;
      std::memset(dst, 0, 48);
      int low = 0;
      for (int t = 0; t < count; ++t) {
        const int8_t pitch = int8_t(def[t * 2]);
        uint8_t* tone = dst + t * 4;
        // Pitches of 52 and below are replaced by 59, 58, and so on, in order: two such tones
        // become 59 and 58.
        tone[0] = pitch > 52 ? uint8_t(pitch) : uint8_t(60 - ++low);
        tone[1] = def[t * 2 + 1];  // spelling offset
        tone[2] = 255;             // single tone
        tone[3] = 0;               // no string
      }
      out[2880 + to] = uint8_t(count);
      uint8_t* name = out + 2940 + to * 51;
      std::memset(name, 0, 51);
      // The name is read up to 24 bytes and stored length-prefixed in a 51-byte field, the rest
      // zeroed.
      const std::string_view text = StoredText(part + 700 + from * 25, 24);
      name[0] = uint8_t(text.size());
      std::memcpy(name + 1, text.data(), text.size());
    }
  }
}

// ---------------------------------------------------------------------------
// Default window places

uint8_t& WindowFitByte(TFileSettingsV5& settings) { return reinterpret_cast<uint8_t*>(&settings)[1268]; }

// Example at 1920 x 1080: usableH 952; window 0 is 1050 x 850 at left 435, top 51; windows 2 and 3
// are 1010 x 810; window 7 is 1426 wide at left 494, top 0, full height.
void FitDefaultWindowPositions(TFileSettingsV5& s, int W, int H) {
  // A zero or negative size changes nothing.
  if (W < 1 || H < 1) return;
  tWindowPosition* w = s.WindowPositions;
  // 128 pixels of height are held back from every layout.
  const int usableH = H - 128;
  w[0].Width = W < 900 ? W : std::min(W * 9 / 10, 1050);
  w[0].Height = usableH < 700 ? usableH : std::min(usableH * 9 / 10, 850);
  w[1].Width = W < 770 ? W : 770;
  // On a screen under 820 high the height is 574, whatever the width.
  w[1].Height = H < 820 ? 574 : 820;
  for (int k : {2, 3}) {
    w[k].Width = w[0].Width - 40;
    w[k].Height = w[0].Height - 40;
  }
  w[4].Width = W < 960 ? 800 : 960;
  // The byte at offset 1268 of the settings follows the same width test as window 4.
  WindowFitByte(s) = W < 960 ? 13 : 26;
  w[4].Height = w[0].Height - 40;
  w[7].Top = 0;
  w[7].Height = usableH;
  w[7].Width = std::max(W - 494, 600);
  w[7].Left = W - w[7].Width;
  // Only windows 0..4 are centred; window 7 is right-aligned at the top, and all other windows
  // keep their values.
  for (int k = 0; k <= 4; ++k) {
    w[k].Top = (usableH - w[k].Height) / 2;
    w[k].Left = (W - w[k].Width) / 2;
  }
}

void FitDefaultWindowsToScreen(TFileSettingsV5& defaults) {
  // Without a GUI application there is no screen to ask, so the defaults stay as they are.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // Takes the full screen geometry, not the available area; FitDefaultWindowPositions allows for
  // the taskbar by its 128 pixels.
  const QRect area = screen->geometry();
  FitDefaultWindowPositions(defaults, area.width(), area.height());
}
