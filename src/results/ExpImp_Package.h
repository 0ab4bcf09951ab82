// SPDX-License-Identifier: GPL-3.0-or-later
// A user's data as one zip package: export (the user record, the package
// record, a copy of the results file, the custom tutor file) and import
// (read in memory, checked whole, then merged into a user of this computer).
//
// Members, each under its bare name:
//   "exuser.hn5"    TFileUserV5, 1,256 bytes, texts in the legacy code page,
//                   password field cleared, CRC over bytes 0..1,251 at 1,252
//   "exdata.hn5"    TExportDataRecord, 20 bytes
//   "exresult.hn5"  the user's results file (legacy code page), when asked
//                   for and present
//   <tutor>.tut     the custom tutor file under its own name, when the
//                   assignments are asked for and the user's tutor kind is 2
// The check values at offsets 4 and 12 of "exdata.hn5" are FileCrc32 values
// (the complement of the members' standard CRC-32).
//
// A package from outside is read only in memory (TZipImage): the members
// above with their exact or largest sizes, nothing else, nothing extracted.
// Import takes the package only into the user it is given (the caller decides
// who may be chosen) and never takes a password.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"

inline constexpr const char* kPackageUserMember = "exuser.hn5";
inline constexpr const char* kPackageDataMember = "exdata.hn5";
inline constexpr const char* kPackageResultsMember = "exresult.hn5";
inline constexpr const char* kDefaultArchiveName = "ExpUserdata.zip";

inline constexpr uint32_t kMaxPackageBytes = 128u << 20;
inline constexpr uint32_t kMaxPackageResultsBytes = 64u << 20;
inline constexpr uint32_t kMaxPackageTutorBytes = 16u << 20;

// Parts of a package (the parts byte of the package record).
enum : uint8_t {
  kPartAssignments = 1,  // tutor kind, tutor progress, custom tutor file when kind 2
  kPartResults = 4,
};

#pragma pack(push, 1)
// "exdata.hn5" (20 bytes, stored).
struct TExportDataRecord {
  uint8_t Zero0 = 0;
  uint8_t Parts = 0;
  uint16_t Reserved = 0;
  uint32_t TutorCrc = 0;    // FileCrc32 of the custom tutor file; 0 when none
  uint32_t Zero8 = 0;
  uint32_t ResultsCrc = 0;  // FileCrc32 of "exresult.hn5"; 0 when none
  uint32_t Zero16 = 0;
};
#pragma pack(pop)
static_assert(sizeof(TExportDataRecord) == 20);

// FileCrc32 of bytes held in memory (0xFFFFFFFF for none).
uint32_t PackageCrc(const std::string& bytes);

// The archive name made of a name: ".", digits and ASCII letters stay,
// accented Latin letters become their plain forms (Å "Aa", Æ "Ae", Ø "Oe",
// and so on), every other character goes.
std::string TransliterateFileName(const std::string& text);
// The archive's file name from a full name or a typed name: transliterated,
// without leading points, ".zip" added when missing; "ExpUserdata.zip" when
// no letter or digit is left.
std::string ExportArchiveName(const std::string& name);

// A custom tutor file's name as a package member may carry it: a plain name
// ending in ".tut", not beginning with ".", no folder, no "..", no control
// character.
bool TutorMemberNameOk(const std::string& name);
// The member name of the custom tutor a user record names (empty when none).
std::string TutorMemberName(const TFileUserV5& rec);

// A package read in memory.
// The file name a package's tutor member gets in the Common folder: the
// member's name in UTF-8 (a name in the legacy code page converted).
std::string TutorFileNameOf(const std::string& memberName);

struct TExportPackage {
  TFileUserV5 User{};            // as packed (legacy texts, stored CRC)
  TExportDataRecord Data{};
  bool HasResults = false;
  std::string Results;           // "exresult.hn5"
  std::string TutorName;         // the member name of the custom tutor (may be empty)
  bool HasTutor = false;
  std::string Tutor;
  // The package user's record with its texts in UTF-8 (for showing and
  // comparing names).
  TFileUserV5 UserUtf8() const;
};

// What reading a package found; Detail says why for all but Ok.
enum class TPackageRead {
  Ok,
  Unreadable,   // the file is there but could not be read
  Missing,      // no such file
  NotAPackage,  // no zip archive, or one without the package's records
  Damaged,      // a package cut short or altered (sizes, check values)
  Unsafe,       // refused for safety: names leaving the folder, links, huge members
};
TPackageRead ReadExportPackage(const std::string& path, TExportPackage& package, std::string* detail = nullptr);

// ---------------------------------------------------------------------------
// Export

// Writes the members for the user into folder (a private temporary folder):
// parts returns what was really included, members the files to pack. False
// after an error box (results 4036, tutor 4024, writing the members).
bool WriteExportFiles(const TFileUserV5& user, uint8_t& parts, const std::string& folder,
                      std::vector<std::string>& members);
// Builds the user's package and writes it into folder under the archive
// name (ExportArchiveName), or mails it (folder unused). Shows every error
// and, on success, language text 4028. Returns success.
bool ExportUserData(TUserInfo& user, uint8_t parts, const std::string& folder, const std::string& archiveName,
                    bool mail);
// How a package is mailed (the program installs the mail composer): the
// subject, body, attachment, address and name of a new message; 0 when the
// message is open, attached tells whether the file went with it.
using TPackageMailer = std::function<int(const QString& subject, const QString& body, const QString& attachment,
                                         const QString& address, const QString& name, bool* attached)>;
void SetPackageMailer(TPackageMailer mailer);
// Where a mailed package waits until the mail program has read it: a
// private folder (0700) below the user's cache, emptied at the next export.
std::string MailCacheFolder();

// ---------------------------------------------------------------------------
// Import

// A count as the user reads it, with thousands separators ("9,624").
QString CountText(int64_t count);

// Where a folder chooser opens for a stored or typed folder: that folder,
// or its nearest existing parent (not the root); else the documents folder,
// else home (never the program's working folder).
QString FolderToStartIn(const QString& folder);

// Checks the whole package first (user record, tutor file and results
// against their check values, every result read), asks when the names
// differ, then applies the assignments and merges the results into target.
// Shows every error; success shows nothing (the caller says so).
// resultsAdded (when given) gets the number of results merged.
bool ImportUserFiles(const TExportPackage& package, TUserInfo& target, uint8_t parts, int* resultsAdded = nullptr);

// Reads the package file and imports it (ImportUserFiles); each way a file
// is refused has its own message with the reason (not there, unreadable,
// not a package, damaged or incomplete, refused for safety); success 4029
// with the number of results added.
bool ImportPackageFile(const std::string& path, TUserInfo& target, uint8_t parts);

// The results of a packed results file (legacy texts) for the target user:
// results with an exercise outside 1..12, a date that is not finite or below
// 1.0, or items past the end are left out. Each gets the target's id and
// the store's code page; a result whose own CRC held gets a fresh one, the
// others are marked as failing their check (state 0 when loaded).
std::vector<TResultInfo> PackedResultsFor(const std::string& packed, int targetId);
// Merges them into the target's results file (one write lock, results
// already there by key left out). False when the file could not be written
// (then it is as it was).
bool MergeImportedResults(const std::string& packed, int targetId, int* added = nullptr);

// ---------------------------------------------------------------------------
// The folder of the last export or import ("ExportPath" in the program
// section of the settings store); default $HOME + "/Desktop/". A store
// error shows "Error reading from registry" and the default is used.
std::string ReadExportPath();
void WriteExportPath(const std::string& folder);
