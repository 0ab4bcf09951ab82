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

// Tone counts of the library parts as they were after the last
// LoadCustomItems: chord types, intervals, chord inversions, scales,
// progressions; [part][i - 1] = item i.
extern uint8_t StoredItemCounts[5][kLibraryItems];

// Merges the custom items of "Chord.da5" into Library (items from each
// part's first custom item on; records of built-in items are ignored).
bool LoadCustomItems(TToneDataV5& library);
// Writes the custom items of Library that this program changed since it
// last loaded or saved them (chord types, inversions, scales and
// progressions; intervals are not written) onto what the file holds now,
// while holding it: items another program saved meanwhile stay. An item
// emptied is written with tone count 0. Each item has one record; the file
// is replaced as a whole only after the new one is safely written.
bool SaveCustomItems(const TToneDataV5& library);
