// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings and the common record: the loaded settings of the
// current user (ProgramSettingsRec, one TFileSettingsV5 per user in
// "Data/Setting.da5") and the common record (CommonData, "Data/Common.da5")
// with the program-wide flags and the counters from which user and class
// ids are drawn.
#pragma once

#include <cstdint>
#include <string>

#include "data/DataAxs_Records.h"

// The settings of the current user.
extern TFileSettingsV5 ProgramSettingsRec;
// The common record as read at start-up.
extern TFileCommonV5 CommonData;
// True when the loaded settings named a language (else the system's language
// is used at every start and the record keeps an empty language name).
extern bool LanguageDetected;
// The same flag under the name the windows use.
inline bool& LanguageChosen = LanguageDetected;

// Where LoadSettings takes the system's language when the record names none
// (none installed: the first candidate language that has a language file,
// DetectLanguage), and
// the routine that fits the default window places to the screen before a new
// user's defaults are taken (none: the defaults as they are).
using TSystemLanguageFn = std::string (*)();
using TWindowFitFn = void (*)(TFileSettingsV5&);
void SetSystemLanguageSource(TSystemLanguageFn source);
void SetDefaultWindowFitter(TWindowFitFn fitter);

// "Data/Setting.da5" and "Data/Common.da5" below DataRoot.
std::string SettingsFilePath();
std::string CommonFilePath();

// Loads the user's settings record (or user 1's when the user has none; the
// defaults, appended as user 1's record, when the file holds neither) into
// ProgramSettingsRec. True when the user's or user 1's record was found.
bool LoadSettings(uint16_t userId);
// Writes ProgramSettingsRec as the user's record (in place, else appended).
// True only when the whole record reached the file.
bool SaveSettings(uint16_t userId);
// Frees the user's record (written back with UserId 0). True when there was
// none or it was written.
bool DeleteSettingsRecord(uint16_t userId);

// Reads the common record at start-up (creating the file when missing). A
// short or damaged record is rebuilt from the defaults with its id counters
// recovered from the highest ids in the users, classes, settings and results
// files, and the repair is reported. False when the file cannot be had.
bool OpenCommonData();
// Writes CommonData over the stored record. The stored id counters are kept
// when they are ahead of those in memory, so ids handed out meanwhile by
// another program are never handed out again.
bool WriteCommonData(bool overwrite);

// Id kinds of NewUniqueId.
enum : uint8_t { idKindUser = 1, idKindOther = 2 };
// The next id of a kind (1 users, any other kind classes and the rest),
// taken and incremented under the file's deny-write lock, so programs running
// at the same time never get the same id. 0 when no id could be drawn: the
// file could not be opened or written (reported), or the ids are used up.
uint16_t NewUniqueId(uint8_t kind);

// The highest user id and the highest class id found in the data files
// (users file and its mirror, settings file, results file names; class
// file); 0 when there is none.
struct tUsedIds { uint16_t MaxUserId = 0; uint16_t MaxOtherId = 0; };
tUsedIds ScanUsedIds();
