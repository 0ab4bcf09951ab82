// SPDX-License-Identifier: GPL-3.0-or-later
// Class file "Data/Class.da5" (the school classes users belong to) and the
// custom-items file "Data/Chord.da5" (user-made library items).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Records.h"
#include "data/ExerciseTraits.h"
#include "data/HmTypes.h"

#pragma pack(push, 1)
// One class (44 bytes, stored).
struct tFileClassV5 {
  tString39 ClassName;
  uint16_t ClassId = 0;  // 0 marks a free record
  uint16_t Spare42 = 0;
};

// One custom library item (106 bytes, stored).
struct tFileChordV5 {
  uint8_t Kind = 0;       // library part by exercise: 1, 2, 7, 8, 10
  uint8_t ToneCount = 0;  // 0 = empty slot
  uint16_t Index = 0;     // item 1..120 of the part
  uint16_t Spare4 = 0;
  tBasicChord Definition{};
  tString51 Name;
};
#pragma pack(pop)

static_assert(sizeof(tFileClassV5) == 44);
static_assert(sizeof(tFileChordV5) == 106);

class TClassInfo {
 public:
  tFileClassV5 Class;
};

using TClassEntry = TListEntry<TClassInfo>;
using TClassEntries = std::vector<TClassEntry>;

// The classes sorted by name (null until first loaded).
extern std::unique_ptr<TClassEntries> ClassList;

std::string ClassFilePath();
std::string CustomItemsFilePath();

void ClassRecordToUtf8(tFileClassV5& rec);
void ClassRecordToLegacy(tFileClassV5& rec);
void CustomItemToUtf8(tFileChordV5& rec);
void CustomItemToLegacy(tFileChordV5& rec);

void LoadClassList();
// Name of a class ("" when there is none with that id).
std::string ClassName(int classId);
bool ClassExists(int classId);
// Writes a class over its record (same ClassId) or appends it; ClassId 0 is refused.
bool SaveClass(const tFileClassV5& rec);
// Takes the class from every user first, then frees its record.
bool DeleteClass(int classId);

// The facts of the custom items of each library part: the kind their
// records carry (in the custom-items file and in a set-up's items file),
// the first item number that is the user's, the row of StoredCounts,
// whether SaveCustomItems writes them and whether loading takes their names.
struct tCustomItemKind {
  uint8_t Kind;
  tLibraryPart Part;
  int FirstIndex;
  int StoredSlot;
  bool Saved;
  bool LoadsName;
};
// In the order SaveCustomItems writes them; intervals are read only.
inline constexpr tCustomItemKind kCustomItemKinds[] = {
    {1, lpChordTypes, 28, 0, true, true},    {7, lpInversions, 27, 2, true, false},
    {8, lpScales, 32, 3, true, true},        {10, lpProgressions, 1, 4, true, false},
    {2, lpIntervals, 38, 1, false, true},
};
// An item as a message names it: its kind, number and name ("chord type 30
// “Mine”"); the name is left out when empty.
std::string CustomItemLabel(tLibraryPart part, int index, const std::string& name);
// The facts of records of kind Kind; nullptr for a kind that is no part.
const tCustomItemKind* CustomItemKindOf(int kind);
const tCustomItemKind& CustomItemKindOfPart(tLibraryPart part);
// Item Index (1..120) of a part of Library as one record (texts as held).
tFileChordV5 LibraryItemRecord(const TToneDataV5& library, tLibraryPart part, int index);
// A record that may stand for an item of the user's: a known kind, a
// number from the part's first custom item to 120, one to twelve tones,
// each a pitch of 1 to 127 spelled on a natural letter (at most two
// accidentals), and a name within its field in whole UTF-8 characters
// without control characters.
bool IsCustomItemRecord(const tFileChordV5& rec);

// A new custom item that another program's item took the number of: it
// moved from From to To (0: no place was free; it was not saved).
struct tMovedCustomItem {
  tLibraryPart Part;
  int From;
  int To;
};

// The custom-items file "Chord.da5" as one program sees it: each custom
// item as the program last loaded or saved it. A save writes only the items
// the program changed since, so that it never puts its old copy of an item
// over what another program has saved meanwhile. The program's own store is
// the data module's; a test makes another to stand for a second program.
class TCustomItemStore {
 public:
  // Merges the custom items of the file into Library (items from each
  // part's first custom item on; records of built-in items are ignored).
  // A file that ends in an incomplete record is repaired (its bytes kept in
  // "Chord.da5.torn"); damage is said once per run.
  bool Load(TToneDataV5& library);
  // Writes the custom items of Library that this program changed since it
  // last loaded or saved them (chord types, inversions, scales and
  // progressions; intervals are not written) onto what the file holds now,
  // while holding it: items another program saved meanwhile stay. An item
  // emptied is written with tone count 0. Each item has one record; the
  // file is updated in place, journaled (a kill leaves the old items or the
  // new ones), so that any account may save it whoever made it. A new item
  // whose number another program's item took meanwhile moves to a place
  // free in the file and in Library (Library follows, and holds the other
  // program's item under the old number); Moved lists each. With no place
  // free it is not saved, which is said, and the result is false.
  bool Save(TToneDataV5& library, std::vector<tMovedCustomItem>* moved = nullptr);
  // Takes into Library what another program saved since this store last
  // read or wrote the file (the file's bytes read again tell): each
  // item the file holds a record of that this program has not changed since
  // comes as the file has it now; an item changed here stays (its save goes
  // over the file's). True when Library changed.
  bool TakeChanges(TToneDataV5& library);

  // Tone counts of the library parts as they were after the last load or
  // save: chord types, intervals, chord inversions, scales, progressions;
  // [part][i - 1] = item i.
  uint8_t StoredCounts[5][kLibraryItems] = {};

 private:
  // The file's bytes as this store last read them whole or wrote them.
  struct TSeen {
    bool Known = false;
    size_t Size = 0;
    uint32_t Crc = 0;
    friend bool operator==(const TSeen&, const TSeen&) = default;
  };
  static TSeen SeenOf(const std::vector<uint8_t>& bytes);

  void Remember(const TToneDataV5& library);
  tFileChordV5 stored_[5][kLibraryItems]{};
  TSeen seen_;
};

// The program's custom items (the data module's store).
bool LoadCustomItems(TToneDataV5& library);
bool SaveCustomItems(TToneDataV5& library, std::vector<tMovedCustomItem>* moved = nullptr);
// What another program saved since (TCustomItemStore::TakeChanges).
bool TakeChangedCustomItems(TToneDataV5& library);
