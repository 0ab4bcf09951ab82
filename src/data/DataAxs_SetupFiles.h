// SPDX-License-Identifier: GPL-3.0-or-later
// Exercise set-up files (".hmt"): loading versions 5.0, 4.0 and 2.0 (the
// older ones converted), saving as version 5 or 4, and the small
// operations on stored file names ("$$COMMON$$", the autosave set-up).
#pragma once

#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

struct tFileChordV5;

inline constexpr int kSetupV5Size = 1579;

// Loads a set-up file into Setup. False when the name is empty, the file is
// missing (reported unless Silent) or holds no valid set-up (language text
// 5015 unless Silent; a cut-off version-5 file leaves the version text
// "##"). A read error reports "Error loading file" and gives the default
// set-up. Every loaded value is range-checked.
bool LoadExerciseFile(const std::string& FileName, tExerciseSetupV5& Setup, bool Silent);

// Writes the set-up (as version 4 when AsVersion4) to a temporary file
// beside the target and moves it into place only when every byte was
// written: the file then holds exactly the record, and a failed save leaves
// the old file whole. False when nothing could be written.
bool SaveExerciseFile(const std::string& FileName, const tExerciseSetupV5& Setup, bool AsVersion4);

// The custom items a set-up asks travel with it in a small file of our own
// beside it (the set-up file keeps its layout): "<set-up file>.items", an
// eight-byte mark "HmItems1", the number of items (LongWord), the CRC-32 of
// the set-up file's bytes it belongs to (LongWord), then one custom-item
// record per item (its texts in UTF-8).
std::string SetupItemsFileName(const std::string& FileName);
// The custom items (from each part's first custom item on) that Setup asks
// of Library, one record each.
std::vector<tFileChordV5> SetupCustomItems(const tExerciseSetupV5& Setup, const TToneDataV5& Library);
// Writes the items Setup asks beside the set-up file just saved (its bytes
// as saved), or removes an old items file when it asks none. False when the
// file could not be written.
bool SaveSetupItems(const std::string& FileName, const tExerciseSetupV5& Setup, const TToneDataV5& Library);
// Reads the items saved beside a set-up file. False when there is none, or
// it is damaged, or it belongs to other bytes than the set-up file's now.
bool LoadSetupItems(const std::string& FileName, std::vector<tFileChordV5>& Items);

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
