// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise set-up files (".hmt"): loading versions 5.0, 4.0 and 2.0 (the
// older ones converted), saving as version 5 or 4, and the small
// operations on stored file names ("$$COMMON$$", the autosave set-up).
#pragma once

#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

struct tFileChordV5;
struct tMovedCustomItem;

inline constexpr int kSetupV5Size = 1579;

// Loads a set-up file into Setup. False when the name is empty, the file is
// missing (reported unless Silent) or holds no valid set-up (language text
// 5015 unless Silent; a cut-off version-5 file leaves the version text
// "##"). A read error reports "Error loading file" and gives the default
// set-up. Every loaded value is range-checked.
bool LoadExerciseFile(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent);

// Writes the set-up (as version 4 when AsVersion4): a file that is there
// is updated in place while this program holds it, journaled (whoever made
// it: another account's set-up in a shared folder is saved too); a new one
// is written beside its place under this program's own name and moved
// there. Either way the file then holds exactly the record, and a failure
// or a kill leaves the old set-up whole. Temporary files that killed saves
// of other programs left beside it are removed (also when a set-up is
// loaded). False when the set-up was not written.
bool SaveExerciseFile(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4);

// The custom items a set-up asks travel with it in a small file of our own
// beside it (the set-up file keeps its layout): "<set-up file>.items", an
// eight-byte mark "HmItems2", the number of items (LongWord), the CRC-32 of
// the set-up record it belongs to (LongWord; the record of the file's
// version), the CRC-32 of these 16 bytes and the records (LongWord), then
// one custom-item record per item (its texts in UTF-8). A set-up that asks
// no custom item has none (or an empty one). Files marked "HmItems1" (no
// check value of their own) are read too.
std::string SetupItemsFileName(const std::string& FileName);
// The custom items (from each part's first custom item on) that Setup asks
// of Library, one record each.
std::vector<tFileChordV5> SetupCustomItems(const tExerciseSetupV5& Setup, const TToneDataV5& Library);
// Saves the set-up as SaveExerciseFile does and, with a Library, the custom
// items it asks of it beside it, as one pair: two programs saving one
// set-up leave one save's set-up and items, and a reader never takes one
// save's set-up with another's items. False when the set-up was not saved;
// ItemsSaved (when given) tells whether its items were written too (an
// items file this save made and could not fill is not left behind).
bool SaveExerciseFileWithItems(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4,
                               const TToneDataV5* Library, bool* ItemsSaved = nullptr);
// What reading a set-up's items file found: no items file (or an empty
// one), the items (every record whole and a custom item), an items file of
// other bytes than the set-up file's now, or a damaged or foreign file.
enum class tSetupItemsRead { None, Taken, OtherSetup, Damaged };
// With SetupLoaded the items must belong to those set-up bytes (as read by
// the caller), else to the set-up file as it is now.
tSetupItemsRead ReadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items,
                               const std::vector<uint8_t>* SetupLoaded = nullptr);
// Loads the set-up file as LoadExerciseFile does, and with it the custom
// items saved with exactly the set-up it loaded (ItemsRead as
// ReadSetupItems): a set-up is never taken with the items of another save
// of it, also while other programs save it.
bool LoadExerciseFileWithItems(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent,
                               std::vector<tFileChordV5>& Items, tSetupItemsRead& ItemsRead);
// True when ReadSetupItems took the items.
bool LoadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items);
// Makes Setup ask each moved custom item under its new number (an item
// that was not saved is no longer asked). The melody exercise names scales
// 1 to 50 only: where the scale it asked moved past 50 (or was not saved),
// it no longer asks what now lies under the old number but the major
// scale; the number the scale moved to comes back (0 when none moved so).
int MoveSetupItems(tExerciseSetupV5& Setup, const std::vector<tMovedCustomItem>& Moved);

// "$$COMMON$$" and one separator at the start of Name stand for the common
// folder. The expansion never leaves that folder ("..", an absolute rest):
// such a name gives an empty result. Names without the mark come back as
// they are; a mark anywhere else is not expanded.
std::string ExpandCommonPath(const std::string& Name);
std::string DisplayFileName(const std::string& Name);
// Empty (after trimming blanks and control characters) or "CustomAutosave.hmt".
bool IsAutosaveFile(const std::string& Name);
// "Customized" for the autosave set-up, else the file-name part of Name.
std::string SetupFileCaption(const std::string& Name);
