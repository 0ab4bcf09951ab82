// SPDX-License-Identifier: GPL-3.0-or-later
// High-score files: beside each tutor file T a file T with the extension
// ".HiS" holding a header and one entry per user with the best points of
// every lesson of that tutor.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataAxs_RecordIO.h"

struct TFileUserV5;
struct TFileResultHeadV5;
struct tChordResultNameItem;

// First lesson index of each of the 20 exercise slots of a tutor ([0] = slot
// 1); exercise i owns lessons [i-1] .. [i]-1, counted from 0; [12] (slot 13)
// is the number of lessons.
using tFirstLessonIndexes = std::array<int16_t, 20>;

#pragma pack(push, 1)
// Header of a high-score file (100 bytes, stored).
struct tFileHighScoreHeader {
  uint16_t LessonCount = 0;       // lessons of the tutor = point bytes per entry
  int16_t FirstLessons[20] = {};  // tFirstLessonIndexes
  tString51 TutorTitle;
  uint16_t Padding = 0;
  uint32_t Crc = 0;               // CRC-32 of bytes 0..95
};

// Entry of a high-score file (72 bytes, then LessonCount point bytes).
struct tFileHighScoreItem {
  uint16_t UserId = 0;
  tString31 UserName;   // display name when the entry was made
  tString31 ClassName;  // class name when the entry was made
  uint16_t Padding = 0;
  uint32_t Crc = 0;           // CRC-32 of bytes 0..67 continued over the points
};
#pragma pack(pop)

static_assert(sizeof(tFileHighScoreHeader) == 100);
static_assert(sizeof(tFileHighScoreItem) == 72);

struct tHighScoreListItem {
  uint16_t UserId = 0;
  std::string UserName;
  std::string ClassName;
  uint32_t Totals[13] = {};  // [0] all lessons, [1..12] the lessons of each exercise
};

class tHighScoreListObject {
 public:
  tHighScoreListItem Item;
};

// The entries of the last high-score file loaded (null until first loaded).
extern std::unique_ptr<std::vector<std::shared_ptr<tHighScoreListObject>>> HighscoreList;

// The high-score file of a tutor file ("$$COMMON$$" expanded).
std::string HighscoreFileName(const std::string& tutorFile);

uint32_t HighscoreHeaderCrc(const tFileHighScoreHeader& header);
uint32_t HighscoreEntryCrc(const tFileHighScoreItem& entry, const uint8_t* points, size_t count);

void HighscoreHeaderToUtf8(tFileHighScoreHeader& header);
void HighscoreHeaderToLegacy(tFileHighScoreHeader& header);
void HighscoreItemToUtf8(tFileHighScoreItem& item);
void HighscoreItemToLegacy(tFileHighScoreItem& item);

// Reads a tutor file's title and first-lesson indexes (the tutor reader of
// the set-up subsystem hands this in at start-up).
using TTutorHeaderReader =
    std::function<bool(const std::string& tutorFile, std::string& title, tFirstLessonIndexes& firstLessons)>;
void SetTutorHeaderReader(TTutorHeaderReader reader);

// Points of a finished lesson: its percent x Weight div 100 (0 when nothing
// was asked), stored for CurrentUser in the high-score file of TutorFile.
bool AddHighscoreEntry(const std::string& tutorFile, const TFileResultHeadV5& head,
                       const std::vector<tChordResultNameItem>& items, int weight);
// Keeps Points as the user's best of lesson LessonNumber (from 1) of the exercise.
bool SaveHighscore(const std::string& tutorFile, const TFileUserV5& user, int exerciseId, int points,
                   int lessonNumber);
// Loads the entries of a high-score file into HighscoreList; Title receives
// the tutor's title. Entries whose CRC fails are left out.
bool LoadHighscoreList(const std::string& fileName, std::string& title);
// True when the tutor's high-score file exists with a sound header for these
// first-lesson indexes (slots 1 to 13 compared). A file of another lesson
// layout is renamed to "<file>.old" (or .old2, ...; reported once) and never
// deleted; when the file is missing, or was just set aside, a file set
// aside before with a sound header of these indexes is taken back into its
// place (reported once, result true). A header whose own CRC fails is rebuilt from the tutor and every
// entry whose own CRC holds is kept (reported, result true). Callers hand in
// indexes of a tutor that has been checked whole.
bool ReadHighscoreHeader(const std::string& tutorFile, const tFirstLessonIndexes& firstLessons);
