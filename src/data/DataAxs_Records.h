// SPDX-License-Identifier: GPL-3.0-or-later
// Stored records shared by every data file and exercise: the enumerations of
// the stored records, the exercise set-up tExerciseSetupV5 with its option
// records and permission block, the item library TToneDataV5, the program
// settings record TFileSettingsV5 and the common record TFileCommonV5.
//
// Every record is packed little-endian exactly as it lies in the files.
// Booleans are stored as one byte 0/1 and held here as uint8_t, so a damaged
// byte never becomes an invalid bool. Arrays that the file numbers from 1 are
// plain C arrays from 0: file entry i is element [i - 1] (noted per field).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "data/ExerciseTraits.h"
#include "data/HmTypes.h"
#include "data/StoredString.h"

// ---------------------------------------------------------------------------
// Enumerations of the stored records (one byte each)

enum tExPermissionOptions : uint8_t { poForceDisable, poForceEnable, poUserSetting };

enum tControlledSetting : uint8_t {
  lsMultChoice, lsPiano, lsGuitar, lsStaff, lsMidiIn, lsWave, lsPlayToneOnClick, lsShowFirstTone,
  lsShowKeySignature, lsTempoChange, lsRepeatRhythm, lsEvaluateLength, lsAutoReplayQuestion,
  lsAutoNewQuestion, ls1, ls2, ls3, ls4, ls5, ls6, ls7, lsToneNaming, lsNoteID, lsAutoAnswer,
  lsShowKeyName, lsMaxPlayQuestion, lsAnswerTimeLimit, ls8, ls9, ls10, ls11, ls12
};
static_assert(ls12 == 31);

enum tAutoAnswer : uint8_t { aaDisabled, aaToneCount, aaCorrectAnswer };
enum tToneNaming : uint8_t { tnStandard, tnFixedDo, tnRelativeDo, tnUserChoice };
enum tNoteIdentification : uint8_t { niAbsolute, niAnyoctave, niRelative, niUserChoice };
enum tAnswerInstrument : uint8_t { aiMultipleChoice, aiPiano, aiGuitar, aiStaff, aiNotSet };
enum tKeySignCycleV5 : uint8_t { ksRandom, ksCyclicCW, ksCyclicCCW };
enum tChordRootOptions : uint8_t {
  crAllTones, crScaleTones, crStep145, crDiatonicInterval, crRootOfKey, crDiatonicTriad
};
enum tChordVoicingV5 : uint8_t { cvRoot, cvClosed, cvOpen };
enum tChordProgVoicingV5 : uint8_t { cpvAllRoot, cpvLastIsRoot, cpvRandomInversion };
enum tUserAccess : uint8_t { xsGuest, xsStudent, xsTeacher, xsAdministrator, xsNotLocked, xsStudioUser };
enum tFolderLocation : uint8_t { flMyDocuments, flHomeFolder };
enum tCRCmodes : uint8_t { crcError, crcOk, crcNotCalculated };
enum tGuitarOption : uint8_t { goLeftHanded, goShowDots };

// Sets stored as bit masks: bit n = value n.
using tControlledSettings = uint32_t;  // 4 bytes
using tAnswerInstruments = uint8_t;    // 1 byte
using tGuitarOptions = uint8_t;        // 1 byte
using tSwingPlayV5 = uint8_t;          // bit 0 swing eighths, bit 1 swing sixteenths
constexpr uint32_t SettingBit(tControlledSetting s) { return 1u << s; }
constexpr uint8_t GuitarOptionBit(tGuitarOption g) { return uint8_t(1u << g); }

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// Exercise set-up

// How an exercise chooses its key or root tone (18 bytes).
struct tRootsNkeySettings {
  uint8_t Keys[13];                 // [k + 6], k = -6..+6 fifths; [6] = C major / A minor
  tKeySignCycleV5 KeyCycle;
  uint8_t ChooseRootTone;           // Boolean: Keys are root tones (pitch class 7k mod 12)
  tChordRootOptions RootPosition;
  uint8_t HighestTone;              // MIDI pitch
  uint8_t LowestTone;               // MIDI pitch
};
static_assert(sizeof(tRootsNkeySettings) == 18);

// The lesson author's override of the user's settings (16 bytes).
struct tExPermissions {
  tControlledSettings UserSettings;  // left to the user
  tControlledSettings ForcedOn;      // of the others, forced on; the rest forced off
  tToneNaming ToneNaming;            // tnUserChoice = the user's
  tNoteIdentification NoteIdentification;  // niUserChoice = the user's
  uint8_t MaxPlayQuestion;           // 0 = the user's choice, 1..3
  uint8_t AutoNewDelay;              // seconds
  uint8_t AutoReplayDelay;           // seconds
  uint8_t AnswerTimeLimit;           // seconds, 0 = the user's choice
  tAutoAnswer AutoAnswer;
  uint8_t Spare;

  tExPermissionOptions State(tControlledSetting s) const {
    if (UserSettings & SettingBit(s)) return poUserSetting;
    return (ForcedOn & SettingBit(s)) ? poForceEnable : poForceDisable;
  }
};
static_assert(sizeof(tExPermissions) == 16);

// Option record of an item exercise (1, 2, 3, 7, 8, 10, 12): 166 bytes.
struct tChordExSetupV5 {
  uint8_t Items[120];          // TCheckArrayV5: [i - 1] = item i is asked
  uint8_t PlayStyle[3];        // tPlaystyleV5: simultaneous, arpeggio up, arpeggio down
  uint8_t RangeAndRoot;        // low nibble range 0..2 octaves-1; bit 4 = root movement by RootsNkeys
  tRootsNkeySettings RootsNkeys;
  uint8_t ExtraOption;         // exercise 3: both intervals from one root
  uint8_t TonicOptions;        // bit 0 play tonic; bits 4-5: 1 root tones, 2 cadence, 3 root chord
  tChordVoicingV5 ChordVoicing;
  tChordProgVoicingV5 ProgVoicing;
  uint8_t AddBassRoot;         // Boolean
  uint8_t Remove5thInDom7;     // Boolean
  uint8_t SpareFlags[2];
  tExPermissions Permissions;
};
static_assert(sizeof(tChordExSetupV5) == 166);

// Option record of a rhythm exercise (4, 5, 6, 11): 83 bytes.
struct TRhythmExSetupV5 {
  uint8_t TimeSignatures[20];  // tTimeSignatureSetV4: [i - 1] = time signature i (1..14)
  uint8_t NoteValues[6];       // tNotevalueSetV4: [0] whole .. [5] thirty-second
  uint8_t NoteValues2[6];      // triplets: [1] half .. [4] sixteenth
  uint8_t DottedValues[6];     // [0] dotted whole .. [4] dotted sixteenth
  uint8_t Patterns[16];        // tRhythmPatternsEnabledV5: [i - 1] = pattern i
  uint8_t NumBars;
  uint8_t Rests;               // Boolean
  uint8_t Ties;                // Boolean
  uint8_t SpareFlag;
  uint8_t Corrections;         // exercise 6: changes to find, 1..5
  uint8_t Strictness;          // 0 kind, 1 normal, 2 severe
  uint8_t SpareFlags[4];
  tSwingPlayV5 Swing;
  int16_t Tempo;               // beats per minute, 30..300
  tExPermissions Permissions;
};
static_assert(sizeof(TRhythmExSetupV5) == 83);

// The melodic dictation's scale numbers 0..49 name scale items 1..50; from
// 50 on the melody follows a chord progression.
inline constexpr int kMelodyScaleLimit = 50;

// Option record of the melodic dictation (9): 69 bytes.
struct TMelodyExSetupV5 {
  uint8_t NumTones;            // 1..11
  uint8_t MaxInterval;         // 1..7 second .. octave
  uint8_t MaxAmbit;            // 1..7
  uint8_t ScaleNo;             // 0..49 scale item ScaleNo + 1; 50..55 a progression melody
  uint8_t RangeAndRoot;        // as in tChordExSetupV5
  tRootsNkeySettings RootsNkeys;
  uint8_t NoteValues[6];       // [0] whole .. [4] sixteenth offered
  uint8_t Patterns[16];
  uint8_t TonicOptions;        // as in tChordExSetupV5
  uint8_t Rhythms;             // 0/1
  uint8_t NumBars;             // 1..4
  tSwingPlayV5 Swing;
  uint8_t SpareFlags[4];
  tExPermissions Permissions;
};
static_assert(sizeof(TMelodyExSetupV5) == 69);

// The whole exercise set-up (1,579 bytes). The option records lie in a fixed
// order that is not the exercise order; OptionRecordOffset() maps them.
struct tExerciseSetupV5 {
  tString15 Version;           // "Harmonaut 5.0"
  tChordExSetupV5 Ex1;         // 16
  tChordExSetupV5 Ex7;         // 182
  tChordExSetupV5 Ex2;         // 348
  tChordExSetupV5 Ex3;         // 514
  tChordExSetupV5 Ex8;         // 680
  TRhythmExSetupV5 Ex4;        // 846
  TRhythmExSetupV5 Ex5;        // 929
  TRhythmExSetupV5 Ex6;        // 1012
  TMelodyExSetupV5 Ex9;        // 1095
  tChordExSetupV5 Ex10;        // 1164
  TRhythmExSetupV5 Ex11;       // 1330
  tChordExSetupV5 Ex12;        // 1413

  // The item-exercise record of exercise 1, 2, 3, 7, 8, 10 or 12; nullptr otherwise.
  tChordExSetupV5* ChordSetup(int exercise);
  const tChordExSetupV5* ChordSetup(int exercise) const;
  // The rhythm record of exercise 4, 5, 6 or 11; nullptr otherwise.
  TRhythmExSetupV5* RhythmSetup(int exercise);
  const TRhythmExSetupV5* RhythmSetup(int exercise) const;
  // The permission block of exercise 1..12; nullptr otherwise.
  tExPermissions* Permissions(int exercise);
  const tExPermissions* Permissions(int exercise) const;
};
static_assert(sizeof(tExerciseSetupV5) == 1579);

// Byte offset of exercise n's option record in a tExerciseSetupV5 and its
// size (166, 83 or 69); {0, 0} for a number outside 1..12.
struct tOptionSlot { uint16_t Offset; uint16_t Size; };
tOptionSlot OptionRecordSlot(int exercise);

// ---------------------------------------------------------------------------
// Item library

inline constexpr int kLibraryItems = 120;

// One named part of the library (12,120 bytes): chord types, inversions,
// intervals or scales.
struct TToneDataPartV5 {
  tBasicChord Defs[kLibraryItems];  // TKernelPianoArrayV5: [i - 1] = item i
  uint8_t Count[kLibraryItems];     // TNumSelArrayV5: tone count, 0 = empty slot
  tString51 Names[kLibraryItems];   // TNameArrayV5
};
static_assert(sizeof(TToneDataPartV5) == 12120);

// Chord progressions: definitions and counts, no names (5,880 bytes).
struct TToneDataProgV5 {
  tBasicChord Defs[kLibraryItems];
  uint8_t Count[kLibraryItems];
};
static_assert(sizeof(TToneDataProgV5) == 5880);

// The item library (54,360 bytes).
struct TToneDataV5 {
  TToneDataPartV5 ChordTypes;    // 0
  TToneDataPartV5 Inversions;    // 12,120
  TToneDataPartV5 Intervals;     // 24,240
  TToneDataPartV5 Scales;        // 36,360
  TToneDataProgV5 Progressions;  // 48,480

  // Definitions and counts of a part (any of the five).
  tBasicChord* Defs(tLibraryPart p);
  uint8_t* Counts(tLibraryPart p);
  // Names of a named part; nullptr for the progressions.
  tString51* Names(tLibraryPart p);
};
static_assert(sizeof(TToneDataV5) == 54360);

// The library part that exercise n asks its items from; false when none.
bool ExerciseLibraryPart(int exercise, tLibraryPart& part);

// ---------------------------------------------------------------------------
// Program settings record (one per user in "Setting.da5")

struct tWindowPosition {
  int32_t Left, Top, Width, Height;
  int32_t State;               // TWindowState: 0 normal, 1 minimized, 2 maximized
};
static_assert(sizeof(tWindowPosition) == 20);

struct TUserListcolV5 {
  uint8_t Visible;
  uint8_t Reserved[3];
  int32_t Width;
};
static_assert(sizeof(TUserListcolV5) == 8);

struct tInstrumentSound {
  uint16_t Channel;            // from 0
  uint16_t Program;            // 0..127; 128 = no program change
  uint16_t Velocity;
  uint16_t Tone;
};
static_assert(sizeof(tInstrumentSound) == 8);

// MIDI sounds, devices and remote control (117 bytes, at 971 of the settings).
struct TMidiV5 {
  uint32_t RemoteMessages[10];  // tMidiRemoteMessages
  int16_t MidiInTranspose;
  uint16_t MidiVolume;
  tInstrumentSound PianoSound;
  tInstrumentSound GuitarSound;
  tInstrumentSound RhythmSound;   // the metronome click
  tInstrumentSound AccentSound;   // the accented click
  tInstrumentSound ExtraSounds[2];  // clap voice: [0] short, [1] held
  // The fretboard sound's program per instrument kind (0 strings, 1 guitar,
  // 2 bass, 3 violin, 4 cello, 5 banjo); also known as GuitarKindPrograms,
  // see GuitarKindProgram().
  uint16_t MidiValues92[6];
  uint8_t AnswerMidiIn;
  uint8_t SendProgramChange;
  uint8_t MidiRemoteOn;
  uint8_t GuitarOctaveTransposing;
  uint8_t MidiPendingMode;
  uint8_t MidiSpare[8];

  uint16_t GuitarKindProgram(int kind) const { return kind >= 0 && kind < 6 ? MidiValues92[kind] : 0; }
  void SetGuitarKindProgram(int kind, uint16_t program) {
    if (kind >= 0 && kind < 6) MidiValues92[kind] = program;
  }
};
static_assert(sizeof(TMidiV5) == 117);

// Sound effects and microphone (147 bytes, at 1103 of the settings).
struct TWaveV5 {
  uint8_t SoundEffects;
  uint8_t WaveByte1;
  uint16_t WaveVolume;          // 0..100
  tString31 CorrectSound;
  tString31 WrongSound;
  tString63 ClapSoundFile;      // one 63-character name
  uint8_t MicrophoneSetUp;
  uint8_t WaveByte133;
  int16_t MicTranspose;         // -36..36
  uint8_t ClapLevel;
  uint8_t PitchLevel;
  uint16_t AutoInsertDelay;     // ms, 600..4000
  uint16_t ConcertPitchTenths;  // 4300..4500
  uint16_t HarmonicsModel;      // 0 odd and even, 1 odd, 2 even
  uint16_t Spare144;
  uint8_t HighResolution;
};
static_assert(sizeof(TWaveV5) == 147);

// The program settings of one user (1,782 bytes).
struct TFileSettingsV5 {
  uint16_t UserId;                       // 0 = free record
  tWindowPosition WindowPositions[8];
  uint8_t ToolBars[18][22];              // TToolVisiblesV5, laid out by the main window
  uint8_t LockToolbars;
  uint8_t ViewFlags[3];
  TUserListcolV5 UserListColumns[14];
  TUserListcolV5 UserListExtraColumn;
  uint8_t SetupWindowSplit;
  uint8_t Flag683;
  uint8_t LastExercise;                  // tExerciseID selected last, 0 none
  uint8_t Byte685;
  uint8_t ViewAllAttempts;
  uint8_t OnlyTutorResults;
  TUserListcolV5 ResultListColumns[14];
  uint16_t SetupWindowValue;
  uint16_t UserFilter;                   // 10000 all, 10001 students, 10002 teachers, 10003 no class, else class id
  uint16_t ChooserLayout[4];
  tString77 FontName;
  int32_t Charset;
  int32_t FontSize;
  uint8_t FontStyle;
  tString19 Language;
  uint8_t AnswerModes[14];               // tAnswerModes, one per exercise slot
  tAnswerInstrument AnswerInstrument;
  // Answer identification per exercise (array[0..12] of tNoteIdentification,
  // also known as NoteIdentification); see NoteIdentification().
  uint8_t Spare934[13];
  uint8_t MouseAccidentals;
  uint8_t ShowKeySignature;
  uint8_t ShowKeyName;
  uint8_t Spare950;
  uint8_t ProgressionDisplay[4];         // display case 1..4 at [case - 1]; 6 = steps as boxes
  tToneNaming ToneNaming;
  uint8_t PlayToneOnClick;
  tAutoAnswer AutoAnswer;
  int8_t InstrumentTranspose;
  uint8_t GuitarTuning;
  uint8_t StringTones[9];                // tStringTones: count, then up to 8 open-string pitches
  uint8_t CustomOctaveTransposing;
  tGuitarOptions GuitarOptions;
  TMidiV5 MidiOptions;
  int32_t Spare1088;
  uint8_t ShowFirstTone;
  uint8_t RhythmNotation;                // 0 time-proportional .. 3 fixed space
  uint8_t SpeedBarFlag;
  uint8_t Metronome;
  int16_t Spare1096;                     // the rhythm tempo, also known as Tempo; see Tempo()
  uint8_t PlayRhythmWithMetronome;
  uint8_t ClapWithMetronome;
  uint8_t PlayLeadIn;
  uint8_t AutoShowRhythm;
  uint8_t EvaluateNoteLength;
  TWaveV5 Wave;
  uint16_t SoundCardDelay;               // ms, 0..600
  uint8_t AutoReplayQuestion;
  uint8_t AutoReplayDelay;
  uint8_t AnswerTimeLimit;
  uint8_t PlayQuestionLimit;
  uint8_t AutoNewQuestion;
  uint8_t AutoNewDelay;
  uint8_t AutoNewOnlyIfCorrect;
  uint8_t PassThreshold;                 // percent
  uint32_t TipFlags;
  uint8_t IntroMusic;
  uint8_t SetupWindowFlag;
  uint8_t TutorModeOn;
  uint8_t Spare1267[3];
  tString255 UserFolder;
  tString255 ChooserFolder;

  // Names under which the windows, kernel and results code know two of the
  // spare fields.
  uint8_t* NoteIdentification() { return Spare934; }
  const uint8_t* NoteIdentification() const { return Spare934; }
  int16_t Tempo() const { return Spare1096; }
  void SetTempo(int16_t t) { Spare1096 = t; }
};
static_assert(sizeof(TFileSettingsV5) == 1782);

// ---------------------------------------------------------------------------
// Common record ("Common.da5", 272 bytes)

struct TFileCommonV5 {
  uint8_t CommonFlags0[3];
  uint8_t Utf8Texts;            // stored texts are UTF-8 (else legacy code page)
  uint8_t CommonFlags4[4];
  uint16_t NextUserId;
  uint16_t NextOtherId;         // classes and any other kind
  uint16_t CommonSpare12;
  tFolderLocation FolderLocation;
  uint8_t CommonFlag15;
  tString255 CommonText;
};
static_assert(sizeof(TFileCommonV5) == 272);

#pragma pack(pop)

// Records are copied to and from files byte for byte.
static_assert(std::is_trivially_copyable_v<tExerciseSetupV5> && std::is_trivially_copyable_v<TToneDataV5> &&
              std::is_trivially_copyable_v<TFileSettingsV5> && std::is_trivially_copyable_v<TFileCommonV5>);
static_assert(std::is_standard_layout_v<TFileSettingsV5> && std::is_standard_layout_v<tExerciseSetupV5>);
static_assert(offsetof(tExerciseSetupV5, Ex9) == 1095 && offsetof(tExerciseSetupV5, Ex12) == 1413);
static_assert(offsetof(TToneDataV5, Progressions) == 48480);
static_assert(offsetof(TFileSettingsV5, MidiOptions) == 971 && offsetof(TFileSettingsV5, Wave) == 1103);
static_assert(offsetof(TFileSettingsV5, UserFolder) == 1270 && offsetof(TFileSettingsV5, ChooserFolder) == 1526);
static_assert(offsetof(TFileCommonV5, NextUserId) == 8 && offsetof(TFileCommonV5, CommonText) == 16);

// ---------------------------------------------------------------------------
// Built-in records

// The built-in default set-up ("Harmonaut 5.0").
const tExerciseSetupV5& DefaultExerciseSetup();
// The built-in item library: 27 chord types, 26 inversions, 37 intervals,
// 31 scales and 35 chord progressions, names as placeholders.
const TToneDataV5& DefaultItemLibrary();
// The default permission block that ends every default option record.
tExPermissions DefaultPermissions();
// The settings record of a new user.
const TFileSettingsV5& DefaultSettings();
// The common record of a new data store.
const TFileCommonV5& DefaultCommonData();
