// SPDX-License-Identifier: GPL-3.0-or-later
// Stored layouts of the set-up, library, settings and common records: sizes,
// field offsets, and the built-in records compared with images written byte
// by byte from the documented tables (offset -> value), not from our structs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

namespace {

// A byte image filled field by field at documented offsets.
struct Image {
  // The bytes start at zero, so any field the test never writes is expected to be zero in the
  // record under test.
  explicit Image(std::size_t n) : b(n, 0) {}
  std::vector<uint8_t> b;
  // at() throws on an offset past the image instead of writing beyond it; only the low byte of v
  // is stored.
  void u8(std::size_t off, unsigned v) { b.at(off) = uint8_t(v); }
  // Little-endian: 0x1234 at off puts 0x34 at off and 0x12 at off + 1.
  void u16(std::size_t off, unsigned v) { u8(off, v & 0xFF); u8(off + 1, (v >> 8) & 0xFF); }
  // Built from two u16 halves, low half first, so 0x01020304 becomes the bytes 04 03 02 01.
  void u32(std::size_t off, uint32_t v) { u16(off, v & 0xFFFF); u16(off + 2, v >> 16); }
  // A length-prefixed string: the length byte at off, the characters from off + 1, and no
  // terminator, so unused capacity stays zero.
  void str(std::size_t off, const std::string& s) {
    u8(off, unsigned(s.size()));
    for (std::size_t i = 0; i < s.size(); ++i) u8(off + 1 + i, uint8_t(s[i]));
  }
};

// Copies the whole object representation, padding included, so the comparison covers all sizeof(T)
// bytes.
template <class T>
std::vector<uint8_t> Bytes(const T& rec) {
  std::vector<uint8_t> v(sizeof(T));
  std::memcpy(v.data(), &rec, sizeof(T));
  return v;
}

// First differing offset, or -1 (makes a failure point at the field).
long FirstDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Scans only the common prefix of the two vectors.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) return long(i);
  // If the prefixes match but the sizes differ, the shorter size is reported as the first
  // difference; for sizes 10 and 12 that is 10.
  return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
}

}  // namespace

// The sizes add up: the setup's 1579 bytes are a 16-byte version string plus seven 166-byte, four
// 83-byte and one 69-byte option records (16 + 1162 + 332 + 69).
TEST(RecordLayout, SizesOfEveryStoredRecord) {
  EXPECT_EQ(sizeof(tRootsNkeySettings), 18u);
  EXPECT_EQ(sizeof(tExPermissions), 16u);
  EXPECT_EQ(sizeof(tChordExSetupV5), 166u);
  EXPECT_EQ(sizeof(TRhythmExSetupV5), 83u);
  EXPECT_EQ(sizeof(TMelodyExSetupV5), 69u);
  EXPECT_EQ(sizeof(tExerciseSetupV5), 1579u);
  // The library is four 12120-byte parts followed by a 5880-byte progression part: 4 × 12120 +
  // 5880 = 54360.
  EXPECT_EQ(sizeof(TToneDataPartV5), 12120u);
  EXPECT_EQ(sizeof(TToneDataV5), 54360u);
  EXPECT_EQ(sizeof(tWindowPosition), 20u);
  EXPECT_EQ(sizeof(TUserListcolV5), 8u);
  EXPECT_EQ(sizeof(TMidiV5), 117u);
  EXPECT_EQ(sizeof(TWaveV5), 147u);
  EXPECT_EQ(sizeof(TFileSettingsV5), 1782u);
  EXPECT_EQ(sizeof(TFileCommonV5), 272u);
  // A stored string takes one length byte plus its capacity, so tString15 is 16 bytes.
  EXPECT_EQ(sizeof(tString15), 16u);
  EXPECT_EQ(sizeof(tString19), 20u);
  EXPECT_EQ(sizeof(tString77), 78u);
}

// Each option record ends with its 16-byte permission block: 150 + 16 = 166, 67 + 16 = 83 and 53 +
// 16 = 69.
TEST(RecordLayout, OptionRecordOffsets) {
  EXPECT_EQ(offsetof(tChordExSetupV5, PlayStyle), 120u);
  EXPECT_EQ(offsetof(tChordExSetupV5, RangeAndRoot), 123u);
  // RootsNkeys is 18 bytes, so 124 + 18 = 142 is where ExtraOption starts.
  EXPECT_EQ(offsetof(tChordExSetupV5, RootsNkeys), 124u);
  EXPECT_EQ(offsetof(tChordExSetupV5, ExtraOption), 142u);
  EXPECT_EQ(offsetof(tChordExSetupV5, TonicOptions), 143u);
  EXPECT_EQ(offsetof(tChordExSetupV5, AddBassRoot), 146u);
  EXPECT_EQ(offsetof(tChordExSetupV5, SpareFlags), 148u);
  EXPECT_EQ(offsetof(tChordExSetupV5, Permissions), 150u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, NoteValues), 20u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, NoteValues2), 26u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, DottedValues), 32u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, Patterns), 38u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, NumBars), 54u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, Corrections), 58u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, Swing), 64u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, Tempo), 65u);
  EXPECT_EQ(offsetof(TRhythmExSetupV5, Permissions), 67u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, RootsNkeys), 5u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, NoteValues), 23u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, Patterns), 29u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, TonicOptions), 45u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, Swing), 48u);
  EXPECT_EQ(offsetof(TMelodyExSetupV5, Permissions), 53u);
  EXPECT_EQ(offsetof(tRootsNkeySettings, KeyCycle), 13u);
  // LowestTone at 17 is the last byte of the 18-byte roots-and-keys record.
  EXPECT_EQ(offsetof(tRootsNkeySettings, LowestTone), 17u);
  EXPECT_EQ(offsetof(tExPermissions, ToneNaming), 8u);
  EXPECT_EQ(offsetof(tExPermissions, AutoAnswer), 14u);
}

TEST(RecordLayout, SetupSlotsInStoredOrder) {
  struct Row { int ex; std::size_t off; std::size_t size; };
  // The rows follow storage order, not exercise number: exercise 7 is stored second. Each offset
  // is the previous offset plus its size, e.g. 16 + 166 = 182.
  const Row rows[] = {{1, 16, 166},  {7, 182, 166},  {2, 348, 166}, {3, 514, 166},
                      {8, 680, 166}, {4, 846, 83},   {5, 929, 83},  {6, 1012, 83},
                      {9, 1095, 69}, {10, 1164, 166}, {11, 1330, 83}, {12, 1413, 166}};
  tExerciseSetupV5 s{};
  const auto* base = reinterpret_cast<const uint8_t*>(&s);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ex);
    // OptionRecordSlot maps an exercise number to its slot's offset and size inside the setup
    // record.
    const tOptionSlot slot = OptionRecordSlot(r.ex);
    EXPECT_EQ(slot.Offset, r.off);
    EXPECT_EQ(slot.Size, r.size);
    // The permission block is the record's last 16 bytes.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.Permissions(r.ex)) - base, long(r.off + r.size - 16));
    // Only 166-byte slots yield a chord setup and only 83-byte slots a rhythm setup; the 69-byte
    // slot of exercise 9 yields neither.
    EXPECT_EQ(s.ChordSetup(r.ex) != nullptr, r.size == 166);
    EXPECT_EQ(s.RhythmSetup(r.ex) != nullptr, r.size == 83);
    if (s.ChordSetup(r.ex)) {
      EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.ChordSetup(r.ex)) - base, long(r.off));
    }
  }
  // Exercise numbers outside 1 to 12 give a zero-size slot, and a null permissions pointer.
  EXPECT_EQ(OptionRecordSlot(0).Size, 0);
  EXPECT_EQ(OptionRecordSlot(13).Size, 0);
  EXPECT_EQ(s.Permissions(0), nullptr);
  EXPECT_EQ(offsetof(tExerciseSetupV5, Ex9), 1095u);
}

// Parts sit at multiples of 12120; the progression count is 48480 + 5760 = 54240, the same Count
// offset as inside a regular part.
TEST(RecordLayout, LibraryPartOffsets) {
  EXPECT_EQ(offsetof(TToneDataV5, Inversions), 12120u);
  EXPECT_EQ(offsetof(TToneDataV5, Intervals), 24240u);
  EXPECT_EQ(offsetof(TToneDataV5, Scales), 36360u);
  EXPECT_EQ(offsetof(TToneDataV5, Progressions), 48480u);
  EXPECT_EQ(offsetof(TToneDataPartV5, Count), 5760u);
  EXPECT_EQ(offsetof(TToneDataPartV5, Names), 5880u);
  EXPECT_EQ(offsetof(TToneDataV5, Progressions) + offsetof(TToneDataProgV5, Count), 54240u);
}

TEST(RecordLayout, SettingsFieldOffsets) {
  // Each row pairs the actual offset with the documented one and names the field, so a failing row
  // reports which field moved.
  struct Row { std::size_t got, want; const char* name; };
  const Row rows[] = {
      {offsetof(TFileSettingsV5, WindowPositions), 2, "WindowPositions"},
      {offsetof(TFileSettingsV5, ToolBars), 162, "ToolBars"},
      {offsetof(TFileSettingsV5, LockToolbars), 558, "LockToolbars"},
      {offsetof(TFileSettingsV5, UserListColumns), 562, "UserListColumns"},
      {offsetof(TFileSettingsV5, UserListExtraColumn), 674, "UserListExtraColumn"},
      {offsetof(TFileSettingsV5, SetupWindowSplit), 682, "SetupWindowSplit"},
      {offsetof(TFileSettingsV5, LastExercise), 684, "LastExercise"},
      {offsetof(TFileSettingsV5, ViewAllAttempts), 686, "ViewAllAttempts"},
      {offsetof(TFileSettingsV5, ResultListColumns), 688, "ResultListColumns"},
      {offsetof(TFileSettingsV5, SetupWindowValue), 800, "SetupWindowValue"},
      {offsetof(TFileSettingsV5, UserFilter), 802, "UserFilter"},
      {offsetof(TFileSettingsV5, ChooserLayout), 804, "ChooserLayout"},
      {offsetof(TFileSettingsV5, FontName), 812, "FontName"},
      {offsetof(TFileSettingsV5, Charset), 890, "Charset"},
      {offsetof(TFileSettingsV5, FontSize), 894, "FontSize"},
      {offsetof(TFileSettingsV5, FontStyle), 898, "FontStyle"},
      {offsetof(TFileSettingsV5, Language), 899, "Language"},
      {offsetof(TFileSettingsV5, AnswerModes), 919, "AnswerModes"},
      {offsetof(TFileSettingsV5, AnswerInstrument), 933, "AnswerInstrument"},
      {offsetof(TFileSettingsV5, Spare934), 934, "Spare934"},
      {offsetof(TFileSettingsV5, MouseAccidentals), 947, "MouseAccidentals"},
      {offsetof(TFileSettingsV5, ProgressionDisplay), 951, "ProgressionDisplay"},
      {offsetof(TFileSettingsV5, ToneNaming), 955, "ToneNaming"},
      {offsetof(TFileSettingsV5, InstrumentTranspose), 958, "InstrumentTranspose"},
      {offsetof(TFileSettingsV5, StringTones), 960, "StringTones"},
      {offsetof(TFileSettingsV5, CustomOctaveTransposing), 969, "CustomOctaveTransposing"},
      {offsetof(TFileSettingsV5, GuitarOptions), 970, "GuitarOptions"},
      {offsetof(TFileSettingsV5, MidiOptions), 971, "MidiOptions"},
      {offsetof(TFileSettingsV5, Spare1088), 1088, "Spare1088"},
      {offsetof(TFileSettingsV5, ShowFirstTone), 1092, "ShowFirstTone"},
      {offsetof(TFileSettingsV5, SpeedBarFlag), 1094, "SpeedBarFlag"},
      {offsetof(TFileSettingsV5, Spare1096), 1096, "Spare1096"},
      {offsetof(TFileSettingsV5, PlayRhythmWithMetronome), 1098, "PlayRhythmWithMetronome"},
      {offsetof(TFileSettingsV5, EvaluateNoteLength), 1102, "EvaluateNoteLength"},
      {offsetof(TFileSettingsV5, Wave), 1103, "Wave"},
      {offsetof(TFileSettingsV5, SoundCardDelay), 1250, "SoundCardDelay"},
      {offsetof(TFileSettingsV5, AutoReplayQuestion), 1252, "AutoReplayQuestion"},
      {offsetof(TFileSettingsV5, PassThreshold), 1259, "PassThreshold"},
      {offsetof(TFileSettingsV5, TipFlags), 1260, "TipFlags"},
      {offsetof(TFileSettingsV5, IntroMusic), 1264, "IntroMusic"},
      {offsetof(TFileSettingsV5, TutorModeOn), 1266, "TutorModeOn"},
      {offsetof(TFileSettingsV5, Spare1267), 1267, "Spare1267"},
      {offsetof(TFileSettingsV5, UserFolder), 1270, "UserFolder"},
      {offsetof(TFileSettingsV5, ChooserFolder), 1526, "ChooserFolder"},
      {971 + offsetof(TMidiV5, MidiInTranspose), 1011, "MidiInTranspose"},
      {971 + offsetof(TMidiV5, PianoSound), 1015, "PianoSound"},
      {971 + offsetof(TMidiV5, ExtraSounds), 1047, "ExtraSounds"},
      {971 + offsetof(TMidiV5, MidiValues92), 1063, "MidiValues92"},
      {971 + offsetof(TMidiV5, AnswerMidiIn), 1075, "AnswerMidiIn"},
      {971 + offsetof(TMidiV5, MidiPendingMode), 1079, "MidiPendingMode"},
      {971 + offsetof(TMidiV5, MidiSpare), 1080, "MidiSpare"},
      {1103 + offsetof(TWaveV5, WaveVolume), 1105, "WaveVolume"},
      {1103 + offsetof(TWaveV5, CorrectSound), 1107, "CorrectSound"},
      {1103 + offsetof(TWaveV5, WrongSound), 1139, "WrongSound"},
      {1103 + offsetof(TWaveV5, ClapSoundFile), 1171, "ClapSoundFile"},
      {1103 + offsetof(TWaveV5, MicrophoneSetUp), 1235, "MicrophoneSetUp"},
      {1103 + offsetof(TWaveV5, MicTranspose), 1237, "MicTranspose"},
      {1103 + offsetof(TWaveV5, AutoInsertDelay), 1241, "AutoInsertDelay"},
      {1103 + offsetof(TWaveV5, HighResolution), 1249, "HighResolution"},
      {offsetof(TFileCommonV5, Utf8Texts), 3, "Utf8Texts"},
      {offsetof(TFileCommonV5, NextOtherId), 10, "NextOtherId"},
      {offsetof(TFileCommonV5, FolderLocation), 14, "FolderLocation"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
}

TEST(RecordLayout, DefaultSettingsMatchTheTableByteForByte) {
  Image e(1782);
  e.u16(0, 1);
  // Eight 20-byte window positions start at 2; the u32 at +8 is Width (as the reading test shows)
  // and the next at +12. Entry 6 gets 514 and 348, the rest 640 and 480.
  for (int i = 0; i < 8; ++i) {
    const std::size_t o = 2 + 20 * i;
    e.u32(o + 8, i == 6 ? 514 : 640);
    e.u32(o + 12, i == 6 ? 348 : 480);
  }
  // Fourteen 8-byte user-list columns from 562: a visibility byte at +0 (the first eight on) and a
  // u32 width at +4. 562 + 14 × 8 = 674, the extra column's offset.
  const int userW[14] = {12, 140, 80, 120, 120, 80, 80, 120, 120, 120, 120, 120, 120, 120};
  for (int i = 0; i < 14; ++i) {
    e.u8(562 + 8 * i, i < 8 ? 1 : 0);
    e.u32(562 + 8 * i + 4, userW[i]);
  }
  e.u32(674 + 4, 150);
  e.u8(682, 60);
  e.u8(686, 1);
  // Fourteen 8-byte result-list columns from 688 end at 800, where SetupWindowValue begins.
  const int resW[14] = {80, 80, 100, 180, 70, 70, 70, 120, 0, 80, 100, 100, 100, 100};
  // These are 1-based column numbers, hence v - 1 below: column 1 sets byte 688.
  const int resVisible[] = {1, 2, 4, 5, 8, 10, 11, 12, 13, 14};
  for (int i = 0; i < 14; ++i) e.u32(688 + 8 * i + 4, resW[i]);
  for (int v : resVisible) e.u8(688 + 8 * (v - 1), 1);
  e.u16(800, 2);
  e.u16(802, 10000);
  e.u16(804, 180);
  e.u16(806, 120);
  e.u16(808, 175);
  e.u16(810, 2);
  e.u32(890, 1);
  e.u32(894, 9);
  // The fourteen answer-mode bytes fill 919 to 932, just before AnswerInstrument at 933.
  for (int i = 0; i < 14; ++i) e.u8(919 + i, 8);
  e.u8(933, 4);  // aiNotSet
  e.u8(948, 1);
  e.u8(949, 1);
  e.u8(951, 1);
  e.u8(952, 2);
  e.u8(953, 1);
  e.u8(956, 1);
  // Nine string-tone bytes fill 960 to 968; byte 969 holds CustomOctaveTransposing.
  const int tones[9] = {6, 76, 71, 67, 62, 57, 52, 47, 42};
  for (int i = 0; i < 9; ++i) e.u8(960 + i, tones[i]);
  e.u8(969, 1);
  e.u8(970, 2);  // {goShowDots}
  // A u16 at MIDI offset 42, stored as the bytes 00 F0.
  e.u16(971 + 42, 0xF000);
  // Six groups of four u16 values, 8 bytes per group, from MIDI offset 44; they end at 44 + 48 =
  // 92, where the six MidiValues92 words start.
  const int sounds[6][4] = {{0, 0, 95, 60}, {1, 24, 95, 60}, {9, 0, 110, 37},
                            {9, 0, 125, 56}, {9, 0, 110, 39}, {8, 0, 110, 60}};
  for (int s = 0; s < 6; ++s)
    for (int k = 0; k < 4; ++k) e.u16(971 + 44 + 8 * s + 2 * k, sounds[s][k]);
  // Six u16 values at MIDI offsets 92 to 103; the reading test reads entry 5 back through
  // GuitarKindProgram(5).
  const int mv[6] = {24, 24, 33, 40, 42, 105};
  for (int i = 0; i < 6; ++i) e.u16(971 + 92 + 2 * i, mv[i]);
  e.u8(971 + 105, 1);
  e.u8(971 + 107, 1);
  // A 32-bit value at Spare1088, written little-endian like the other words.
  e.u32(1088, 10539240);
  e.u8(1092, 1);
  e.u8(1094, 1);
  e.u8(1095, 1);
  e.u16(1096, 120);
  e.u8(1099, 1);
  e.u8(1100, 1);
  e.u8(1101, 1);
  e.u8(1103, 1);
  // The three names land at 1107, 1139 and 1171, the offsets of CorrectSound, WrongSound and
  // ClapSoundFile.
  e.str(1103 + 4, "Correct.wav");
  e.str(1103 + 36, "Wrong.wav");
  e.str(1103 + 68, "TapClap.wav");
  e.u8(1103 + 136, 2);
  e.u8(1103 + 137, 3);
  // Wave offsets 138 and 140 are absolute offsets 1241 and 1243, inside the AutoInsertDelay area.
  e.u16(1103 + 138, 1600);
  e.u16(1103 + 140, 4400);
  e.u8(1253, 12);
  e.u8(1256, 1);
  e.u8(1257, 4);
  e.u8(1258, 1);
  e.u8(1259, 90);
  // Only the low 24 bits of TipFlags are set.
  e.u32(1260, 0xFFFFFF);
  e.u8(1264, 1);
  e.u8(1266, 1);
  e.u8(1268, 25);
  // A result of -1 means all 1782 bytes match; any other value is the offset of the first wrong
  // byte, which names the field.
  EXPECT_EQ(FirstDiff(Bytes(DefaultSettings()), e.b), -1);
}

TEST(RecordLayout, ReadsASettingsRecordWrittenByteByByte) {
  // A stored record with distinctive values in the multi-byte and text fields.
  Image e(1782);
  e.u16(0, 0x1234);
  e.u32(2 + 20 * 3 + 8, 0x01020304);
  e.str(812, "DejaVu Sans");
  e.u32(894, 11);
  e.str(899, "deutsch");
  // Thirteen bytes cycle 0, 1, 2, 3 from 934. The checks below read NoteIdentification()[5] as 1
  // (5 % 4) and [12] as 0 (12 % 4), i.e. index i reads byte 934 + i.
  for (int i = 0; i < 13; ++i) e.u8(934 + i, i % 4);
  e.u8(958, 0xF4);  // -12
  e.u16(971 + 40, 0xFFFE);  // -2
  // This word sits at MIDI offset 92 + 2 × 5, the one GuitarKindProgram(5) must return.
  e.u16(971 + 92 + 2 * 5, 33);
  e.u16(1096, 144);
  e.u16(1103 + 134, 0xFFF4);  // -12
  // 63 characters fill ClapSoundFile to capacity: 1171 + 64 = 1235, where MicrophoneSetUp begins.
  e.str(1171, std::string(63, 'c'));
  e.u8(1235, 1);
  e.u16(1250, 600);
  // The top bit is set to show TipFlags is read as an unsigned 32-bit value.
  e.u32(1260, 0x80000001u);
  e.str(1526, "/home/someone/Tutors");

  TFileSettingsV5 r;
  // The memcpy overwrites every byte of r, so its prior contents do not matter.
  std::memcpy(&r, e.b.data(), sizeof r);
  EXPECT_EQ(r.UserId, 0x1234);
  EXPECT_EQ(+r.WindowPositions[3].Width, 0x01020304);
  EXPECT_EQ(r.FontName.Str(), "DejaVu Sans");
  EXPECT_EQ(+r.FontSize, 11);
  EXPECT_EQ(r.Language.Str(), "deutsch");
  EXPECT_EQ(r.NoteIdentification()[5], 1);
  EXPECT_EQ(r.NoteIdentification()[12], 0);
  EXPECT_EQ(r.InstrumentTranspose, -12);
  EXPECT_EQ(+r.MidiOptions.MidiInTranspose, -2);
  EXPECT_EQ(r.MidiOptions.GuitarKindProgram(5), 33);
  EXPECT_EQ(r.Tempo(), 144);
  EXPECT_EQ(+r.Wave.MicTranspose, -12);
  EXPECT_EQ(r.Wave.ClapSoundFile.Str(), std::string(63, 'c'));
  EXPECT_EQ(r.Wave.MicrophoneSetUp, 1);
  EXPECT_EQ(r.SoundCardDelay, 600);
  EXPECT_EQ(r.TipFlags, 0x80000001u);
  EXPECT_EQ(r.ChooserFolder.Str(), "/home/someone/Tutors");
  // The UserFolder bytes were left zero, so its length byte 0 reads as empty.
  EXPECT_TRUE(r.UserFolder.Empty());
}

TEST(RecordLayout, DefaultCommonRecordMatchesTheTable) {
  Image e(272);
  e.u8(0, 1);
  e.u8(1, 1);
  e.u8(3, 1);
  e.u8(4, 1);
  e.u8(5, 1);
  e.u8(7, 1);
  e.u16(8, 1);
  e.u16(10, 2);
  e.u8(15, 1);
  EXPECT_EQ(FirstDiff(Bytes(DefaultCommonData()), e.b), -1);
}

TEST(RecordLayout, DefaultSetupMatchesTheTableByteForByte) {
  Image e(1579);
  e.str(0, "Harmonaut 5.0");
  // Fills a 16-byte permission block: two all-ones u32 sets, then bytes at +8, +9, +11 and +12; +8
  // is ToneNaming per the offsets test.
  const auto permissions = [&](std::size_t p) {
    e.u32(p, 0xFFFFFFFFu);
    e.u32(p + 4, 0xFFFFFFFFu);
    e.u8(p + 8, 3);
    e.u8(p + 9, 3);
    e.u8(p + 11, 4);
    e.u8(p + 12, 10);
  };
  // Items are 1-based, giving byte off + i - 1. simultaneous selects PlayStyle byte 120, otherwise
  // bytes 121 and 122 are set. Keys index bytes from RootsNkeys at 124. The root goes to +15, and
  // 72 and 53 to +16 and +17.
  struct ItemRow { std::size_t off; std::vector<int> items; bool simultaneous; std::vector<int> keys;
                   int root; int tonic; int extra; };
  const std::vector<int> fcg = {5, 6, 7};
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The seven 166-byte slots, at the offsets of the slot table above.
  const ItemRow rows[] = {{16, {1, 2}, false, fcg, 1, 16, 1},
                          {182, {1, 2, 3, 4, 5, 6}, false, fcg, 4, 16, 0},
                          {348, {1, 5, 8, 13}, false, fcg, 3, 16, 0},
                          {514, {1, 5, 8, 13}, false, all, 0, 16, 0},
                          {680, {1, 6}, false, fcg, 4, 16, 0},
                          {1164, {1, 2}, true, fcg, 4, 0, 0},
                          {1413, {1, 5, 8, 13}, false, fcg, 3, 16, 0}};
  for (const ItemRow& r : rows) {
    for (int i : r.items) e.u8(r.off + i - 1, 1);
    if (r.simultaneous) e.u8(r.off + 120, 1);
    else { e.u8(r.off + 121, 1); e.u8(r.off + 122, 1); }
    for (int k : r.keys) e.u8(r.off + 124 + k, 1);
    e.u8(r.off + 124 + 15, r.root);
    e.u8(r.off + 124 + 16, 72);
    e.u8(r.off + 124 + 17, 53);
    e.u8(r.off + 142, r.extra);
    e.u8(r.off + 143, r.tonic);
    permissions(r.off + 150);
  }
  // The four 83-byte rhythm slots; only the one at 1012 (exercise 6) gets 2 in the Corrections
  // byte at +58.
  for (std::size_t off : {846u, 929u, 1012u, 1330u}) {
    e.u8(off + 3, 1);       // time signature entry 4
    e.u8(off + 20 + 1, 1);  // half
    e.u8(off + 20 + 2, 1);  // quarter
    e.u8(off + 54, 1);
    e.u8(off + 58, off == 1012 ? 2 : 0);
    e.u8(off + 59, 1);
    // Tempo is a u16 at +65, set to 90.
    e.u16(off + 65, 90);
    permissions(off + 67);
  }
  // The single 69-byte melody slot of exercise 9.
  const std::size_t m = 1095;
  e.u8(m + 0, 5);
  e.u8(m + 1, 2);
  e.u8(m + 2, 3);
  for (int k : fcg) e.u8(m + 5 + k, 1);
  e.u8(m + 5 + 15, 4);
  e.u8(m + 5 + 16, 72);
  e.u8(m + 5 + 17, 53);
  e.u8(m + 23 + 1, 1);
  e.u8(m + 23 + 2, 1);
  e.u8(m + 23 + 3, 1);
  e.u8(m + 45, 17);
  e.u8(m + 47, 2);
  permissions(m + 53);
  EXPECT_EQ(FirstDiff(Bytes(DefaultExerciseSetup()), e.b), -1);
}

// State combines two bit sets. With both bits set the result is the user setting. Clearing the
// UserSettings bit forces it on, and clearing the ForcedOn bit as well forces it off.
TEST(RecordLayout, PermissionStateFollowsTheTwoSets) {
  tExPermissions p = DefaultPermissions();
  EXPECT_EQ(p.State(lsPiano), poUserSetting);
  p.UserSettings &= ~SettingBit(lsPiano);
  EXPECT_EQ(p.State(lsPiano), poForceEnable);
  p.ForcedOn &= ~SettingBit(lsPiano);
  EXPECT_EQ(p.State(lsPiano), poForceDisable);
  // Setting only ls12's bit checks that the highest bit survives SettingBit and State.
  p.UserSettings = SettingBit(ls12);  // highest bit
  EXPECT_EQ(p.State(ls12), poUserSetting);
}

TEST(RecordLayout, FirstCustomItemTable) {
  const int want[12] = {28, 38, 38, -1, -1, -1, 27, 32, -1, 1, -1, 38};
  // -1 marks exercises with no custom items.
  for (int ex = 1; ex <= 12; ++ex) EXPECT_EQ(ExTraits(ex).FirstCustomItem, want[ex - 1]) << ex;
  tLibraryPart part;
  // Exercise 4 has no library part, so the call returns false; exercise 12 maps to the intervals
  // part.
  EXPECT_FALSE(ExerciseLibraryPart(ex4RhythmImit, part));
  ASSERT_TRUE(ExerciseLibraryPart(ex12IntvSing, part));
  EXPECT_EQ(part, lpIntervals);
}

TEST(StoredString, CutsAtTheCapacityWithoutSplittingACharacter) {
  struct Case { std::string in; std::size_t cap; std::string out; };
  const std::string e = "\xC3\xA9";          // é, 2 bytes
  const std::string yen = "\xE5\x86\x86";    // 円, 3 bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
  // Utf8Cut keeps at most cap bytes and drops a trailing partial character. For "ab" + é at cap 3
  // the bytes are a b C3 A9, and cutting at 3 would leave C3 alone, so only "ab" remains.
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ab" + e, 3, "ab"},
      {"a" + e, 3, "a" + e},
      {yen + yen, 5, yen},
      {yen + yen, 6, yen + yen},
      {"a" + clef, 4, "a"},
      {"a" + clef, 5, "a" + clef},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8Cut(c.in, c.cap), c.out) << c.in << " / " << c.cap;

  tString15 s;
  // 14 ASCII bytes plus the 2-byte é make 16, over the capacity of 15, so Assign keeps 14 bytes
  // and zeroes byte 14.
  s.Assign("0123456789abcd" + e);  // 16 bytes: é would straddle byte 15
  EXPECT_EQ(s.Len, 14);
  EXPECT_EQ(s.Chars[14], 0);
}

TEST(StoredString, DamagedLengthIsReadAsTheCapacity) {
  tString15 s;
  std::memset(static_cast<void*>(&s), 'x', sizeof s);
  // A length above the capacity of 15 is read as 15, so Str() never reads past Chars.
  s.Len = 200;
  EXPECT_EQ(s.Str().size(), 15u);
  // The version text is compared as a whole length-prefixed string.
  tString15 v = DefaultExerciseSetup().Version;
  EXPECT_EQ(v.Len, 13);
  EXPECT_TRUE(v == "Harmonaut 5.0");
  // Comparison uses only the first Len characters; byte 14 lies past the 13-character text.
  v.Chars[14] = 'z';  // padding after the text does not count
  EXPECT_TRUE(v == DefaultExerciseSetup().Version);
}
