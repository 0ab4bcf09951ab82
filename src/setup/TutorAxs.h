// SPDX-License-Identifier: GPL-3.0-or-later
// Tutor files (".tut", versions 5 and 4) and the lesson lists of the loaded
// tutor: finding the standard and jazz tutors of the interface language,
// loading a tutor into twelve per-exercise lesson lists, installing the
// tutor's own item library while the user's is set aside, checking a user's
// tutor against the stored progress, a small title cache, and copying a
// lesson's option record into an exercise set-up.
//
// Files are only read, never written here. Every count and index difference
// read from a file is checked against what the file really holds: a short,
// truncated or hostile file is refused with a message and never read past
// its end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_Records.h"

struct tTutorSelection;
struct TFileUserV5;

inline constexpr uint16_t kTutorFormatV5 = 24234;  // 0x5EAA, the file's first word
inline constexpr uint16_t kTutorFormatV4 = 24229;  // 0x5EA5, at 388 of a version-4 header

// Sizes and offsets in the files.
inline constexpr int kTutorHeaderV5Size = 446;
inline constexpr int kTutorHeaderV4Size = 448;
inline constexpr int kToneDataV4Size = 26940;
inline constexpr int kTutorLibraryOffset = 448;
inline constexpr int kTutorLessonsV5Offset = 448 + 54360;  // 54,808
inline constexpr int kTutorLessonsV4Offset = 448 + 26940;  // 27,388
inline constexpr int kTutorItemV5Size = 236;
inline constexpr int kTutorItemV4Size = 448;
inline constexpr int kLessonTextBuffer = 2048;
inline constexpr int kOptionRecordSize = 168;    // tItemDataV5
inline constexpr int kOptionRecordV4Size = 100;  // tItemDataV4
inline constexpr int kExerciseSetupV4Size = 669; // version-4 set-up, as far as the slots reach

// Points a lesson is worth in the high scores when its file gives none
// (and for every version-4 lesson).
inline constexpr uint8_t kDefaultLessonPoints = 20;

// The loaded tutor's header.
struct tTutorHeaderV5 {
  uint16_t FormatWord = 0;  // kTutorFormatV5 or kTutorFormatV4
  std::string Title;        // UTF-8
  std::string Description;
  std::string Author;
  tFirstLessonIndexes FirstLessons{};  // [0] = entry 1, counted from 0
};

// One lesson.
struct TTutorItemV5 {
  std::string Title;
  uint8_t Exercise = 0;       // 1..12
  uint8_t Reserved = 0;       // byte 53 of the record: the lesson's points in the high scores
  uint8_t PassMark = 0;       // percent
  uint8_t LowerMark = 0;      // percent
  int16_t Questions = 0;
  std::array<uint8_t, kOptionRecordSize> Options{};  // tItemDataV5
  std::string Text;           // UTF-8, lines end in CR LF
};

// The points weight of a lesson for the high scores: its byte 53, or
// kDefaultLessonPoints when the byte is 0.
int LessonPointValue(const TTutorItemV5& lesson);

class TTutorObject {
 public:
  explicit TTutorObject(TTutorItemV5 item) : Item(std::move(item)) {}
  TTutorItemV5 Item;
};

struct TTutorLessonEntry {
  std::string Text;  // always empty
  std::unique_ptr<TTutorObject> Object;
};
using TTutorLessonList = std::vector<TTutorLessonEntry>;

// The twelve lesson lists ([1..12], [0] unused), the loaded tutor's header
// and full path (empty when none is loaded).
extern std::array<TTutorLessonList, 13> TutorLessons;
extern tTutorHeaderV5 TutorHeader;
extern std::string CurrentTutorFile;

// The tutor's own library, the user's library set aside while it is active,
// and the flag that says so (the kernel clears it when tutor mode ends).
extern TToneDataV5 TutorToneData;
extern TToneDataV5 SavedToneData;
extern bool TutorToneDataActive;

// The working item library the tutor reads names from and installs its own
// into (the kernel's ToneData). Must be set before a tutor is loaded.
void SetTutorWorkingLibrary(TToneDataV5* workingLibrary);
// Called with the working library after a tutor's library was installed
// (the set-up window takes its copy); may be empty.
void SetTutorLibraryInstalled(std::function<void(const TToneDataV5&)> installed);
// Called by ClearTutorLessons so the exercises forget their lesson numbers.
void SetTutorLessonsCleared(std::function<void()> cleared);
// Converts a version-4 option record (placed in a version-4 set-up) into
// exercise n's slot of a version-5 set-up that already holds the exercise's
// default option record. The set-up conversion of the data layer
// (ConvertLessonSetupV4) is installed from the start; an empty converter
// puts it back.
using TLessonSetupV4Converter =
    std::function<void(int exercise, const uint8_t* setupV4, tExerciseSetupV5& setupV5)>;
void SetLessonSetupV4Converter(TLessonSetupV4Converter converter);

// Registers ReadTutorFileHeader as the high scores' tutor header reader.
void InstallTutorHeaderReader();

// Recognises and reads a header from the start of the bytes; on success the
// lessons' library starts at offset 448 for both versions.
bool ReadTutorHeader(const uint8_t* bytes, size_t size, tTutorHeaderV5& header);
// True when the first-lesson indexes hold together: lesson 0 first and no
// exercise slot before the slot ahead of it (slots 1 to 13).
bool LessonTableSound(const tFirstLessonIndexes& first);
bool ReadTutorFileHeader(const std::string& fileName, tTutorHeaderV5& header);

bool LoadTutorLessons(const std::string& fileName);
bool ClearTutorLessons();

bool FindTutorFile(std::string& fileName, bool jazz);
std::string TutorFileOfKind(const tTutorSelection& part);
bool TutorKindOfFile(const std::string& fileName, tTutorSelection& part);
void GetUserTutorProgress(const tTutorSelection& part, int32_t (&progress)[20]);
bool SelectUserTutor(TFileUserV5& user, bool fallbackAllowed);

std::string GetTutorTitle(const std::string& fileName);
void ClearTutorTitleCache();  // tests
int TutorTitleCacheCount();

// Option records between lessons and set-ups.
void CopyLessonSetup(int exercise, const uint8_t* options, tExerciseSetupV5& setup);
void GetLessonSetup(int exercise, const tExerciseSetupV5& setup, uint8_t* options);
// Exercise 1..10 only; setupV4 holds kExerciseSetupV4Size bytes.
void PutLessonSetupV4(int exercise, const uint8_t* optionsV4, uint8_t* setupV4);
// Slot of exercise 1..10 in a version-4 set-up; {0, 0} outside.
tOptionSlot OptionRecordSlotV4(int exercise);

// The version-4 library in the 120-item layout (items 61..120 empty).
void ConvertToneDataV4(const uint8_t* libraryV4, TToneDataV5& libraryV5);

// Whether a lesson of the exercise selects custom items of the library.
bool LessonUsesCustomItems(int exercise, const uint8_t* options, bool version5);
