// SPDX-License-Identifier: GPL-3.0-or-later
// The shared data folders and the two routines through which every data
// file is opened: OpenDataFileWithRetry for writing (waits while another
// program holds the file) and OpenDataFileForReading.
//
// Places on Linux: the shared folder (standing for the computer's shared
// users folder) is $HARMONAUT_SHARED if set, else /var/lib/harmonaut when it
// exists and is writable, else $XDG_DATA_HOME/harmonaut. Below it:
// "Harmonaut/5.0/" (DataRoot) and ".harmonaut/" (the settings store).
// The program folder (Language/, Media/) is $HARMONAUT_PROGRAM_DIR if set,
// else <exe>/../share/harmonaut when installed, else the build tree's program
// folder (<build>/share/harmonaut: the language files, the sounds and the
// courses the build writes).
#pragma once

#include <QString>

#include <cstdint>
#include <string>

// Folder variables; each ends in "/". Set by InitDataPaths.
extern std::string ProgramFolder;
extern std::string LanguageFolder;
extern std::string MediaFolder;
extern std::string DataRoot;
extern std::string CommonFolder;
extern std::string DocumentsFolder;

// File names below DataRoot.
inline constexpr const char* kDataFolderName = "Data/";
inline constexpr const char* kResultsFolderName = "Results/";
inline constexpr const char* kUsersFileName = "Users.da5";
inline constexpr const char* kUsersMirrorFileName = "Users.re5";
inline constexpr const char* kClassFileName = "Class.da5";
inline constexpr const char* kChordFileName = "Chord.da5";
inline constexpr const char* kCommonFileName = "Common.da5";
inline constexpr const char* kSettingFileName = "Setting.da5";
// A stored file name beginning with this stands for CommonFolder.
inline constexpr const char* kCommonFolderMark = "$$COMMON$$";

// The shared folder by the rule above, with "/" (read from the environment).
std::string SharedBaseFolder();
// The program folder of a program in executableFolder, without the
// environment: its installed share/harmonaut, else the build tree's.
std::string ProgramFolderFor(const std::string& executableFolder);
// The hidden shared folder of the settings store: SharedBaseFolder() + ".harmonaut/".
std::string SettingsStoreFolderPath();
// DataRoot + "Data/" and DataRoot + "Data/Results/".
std::string DataFolder();
std::string ResultsFolder();

void InitDataPaths();
void InitDocumentsFolder();
// Appends "/" to folder when missing; whether folder + "Data/Users.da5" exists.
bool DataFilesExist(std::string& folder);
// Creates the data folders and files when Users.da5 is missing.
void EnsureDataFiles();
bool CreateDataFiles(const std::string& root);
// Creates the file with mode 0666; true when that succeeded.
bool CreateEmptyFile(const std::string& name);

// Open a data file for writing (others denied writing), creating it when
// missing; a busy file is tried ten times 200 ms apart, then the user is
// asked Retry or Cancel. 1 or more: an open fork; 0 or less: a failure that
// has already been reported. Context is the caption of any message.
int32_t OpenDataFileWithRetry(const std::string& fileName, const QString& context);
// The same read-only (a missing file is created empty).
int32_t OpenDataFileForReading(const std::string& fileName);
// Expands a leading "$$COMMON$$"; true when the file cannot be opened for
// shared reading and writing.
bool FileInUse(const std::string& name);
// The name with "$$COMMON$$" at its start replaced by CommonFolder.
std::string ExpandCommonFolderMark(const std::string& name);
// The characters of text in order, at most maxLength of them, without the
// blank and " ' * + , - . / : ; < > ? \ ^ ` | and the acute accent.
std::string CleanFileNameText(const std::string& text, int maxLength);

// Text of a LastFileError value for the user.
QString FileErrorMessage(int32_t lastFileError);

// The wait between two tries on a busy file; the default sleeps while
// processing pending events. Tests install their own (nullptr restores).
using TRetryPause = void (*)(int milliseconds);
void SetDataFileRetryPause(TRetryPause pause);
