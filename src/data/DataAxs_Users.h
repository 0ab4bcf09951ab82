// SPDX-License-Identifier: GPL-3.0-or-later
// Users file "Data/Users.da5" and its mirror "Data/Results/Users.re5": fixed
// records with a CRC-32 each, repaired from the mirror when damaged; the user
// objects and lists, passwords, names and the per-user statistics.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Records.h"

#pragma pack(push, 1)
// The lesson reached in each of 20 exercise slots of one tutor kind.
using TTutorSteps = int32_t[20];

// Tutor progress of a user (500 bytes, stored).
struct tTutorSelection {
  int32_t TutorKind = 0;         // 0 standard, 1 jazz, 2 custom
  int32_t Lessons[3][20] = {};   // per tutor kind: current lesson (from 1) of each slot
  tString255 CustomTutorFile;
};

// One user (1,256 bytes, stored).
struct TFileUserV5 {
  uint16_t UserId = 0;           // 0 marks a free record
  uint8_t Access = xsStudent;    // tUserAccess
  uint8_t Spare3 = 0;
  tString31 UserName;      // log-in name
  uint8_t Password[32] = {};     // password digest (see SetUserPassword)
  tString31 FullName;      // first part, "_" or "§", second part
  tString127 EMail;
  tString255 Notes;
  uint8_t Flag1 = 1;
  uint8_t MaySkipLessons = 1;
  uint8_t Flag3 = 0;
  uint8_t Flag4 = 1;
  uint16_t Spare488 = 0;
  uint8_t Spare490 = 0;
  uint8_t NamedSetup = 0;        // 1: LastSetupFile is a named set-up file
  tTutorSelection Tutor;
  tString255 LastSetupFile;
  uint16_t ClassId = 0;          // 0 = no class
  uint16_t Spare1250 = 0;
  uint32_t Crc = 0;              // CRC-32 of bytes 0..1251 as stored
};
#pragma pack(pop)

static_assert(sizeof(tTutorSelection) == 500);
static_assert(sizeof(TFileUserV5) == 1256);

inline constexpr size_t kUserCrcBytes = 1252;

// The record a new user starts from.
TFileUserV5 DefaultUserRecord();

// Counts summed for the statistics (memory only; wide enough never to carry).
struct TCalculatedCounts {
  uint32_t Correct = 0;
  uint32_t Asked = 0;
};

struct TCalculateItem {
  double LastDate = 0;
  std::string LastLessonName;
  std::string LastTutor;
  TCalculatedCounts LastCounts;
  TCalculatedCounts Counts;
  double Duration = 0;
  double AnswerTime = 0;
  int32_t ResultCount = 0;
};

// Statistics of one user (memory only).
struct TCalculated {
  bool Valid = false;
  TCalculateItem Items[13];  // [1..12] one per exercise; [0] unused
  std::string TutorTitle;
  std::string ClassText;
  std::string DisplayName;
};

// One user in memory: the stored record and its statistics.
class TUserInfo {
 public:
  TFileUserV5 User;
  TCalculated Calculated;
};

// An entry of a user list: the sort name and the user.
using TUserEntry = TListEntry<TUserInfo>;
using TUserEntries = std::vector<TUserEntry>;

// The users, sorted by UserSortName (null until first loaded); the user
// chosen in the users tool bar; the user working now. The lists and the two
// users share their objects: an object lives as long as any of them holds it.
extern std::unique_ptr<TUserEntries> UserList;
extern std::shared_ptr<TUserInfo> SelectedUser;
extern std::shared_ptr<TUserInfo> CurrentUser;
extern int32_t StatisticsDays;
extern std::string AccessNames[6];

// Full paths of the users file and its mirror.
std::string UsersFilePath();
std::string UsersMirrorPath();

// CRC of a user record as stored, and whether its Crc matches.
uint32_t UserRecordCrc(const TFileUserV5& rec);
bool UserRecordValid(const TFileUserV5& rec);

void UserRecordToUtf8(TFileUserV5& rec);
void UserRecordToLegacy(TFileUserV5& rec);

void LoadUserList();
// Fills List with the users of UserList that pass both filters: AccessFilter
// < 0 passes all, else bit 0 passes access 1 or 5, bit 1 access 2, bit 2
// access 3; ClassFilter < 0 passes all, else ClassId must equal it.
void FillUserList(TUserEntries& list, int accessFilter, int classFilter);

// Looks a user up by id or by name (case-insensitive); a damaged record is
// repaired from the mirror. With MakeCurrent the user becomes CurrentUser.
// Found (optional) receives the record.
bool FindUser(int userId, const std::string& name, bool makeCurrent, TFileUserV5* found = nullptr);
bool ReloadUser(TFileUserV5& rec);
// Writes the record into the users file and, with AlsoMirror, into its
// mirror. True when the users file holds it: a mirror that could not be
// written is reported as a saved user whose copy is behind.
bool SaveUser(const TFileUserV5& rec, bool alsoMirror);
// Writes a record in its stored form into the mirror; false (and reported)
// when it could not be written now.
bool SaveUserToMirror(const TFileUserV5& storedRec);
bool RemoveClassFromUsers(int classId);
// Gives a users file that was cut short (a kill or a full disk during a
// write) back the users it lost, from the mirror, and says so once; a
// user deleted stays deleted. True when users were restored. LoadUserList
// and FindUser call it.
bool RestoreCutUsers();
bool DeleteUser(int userId);
int CountAdministrators();

// Passwords. The record keeps a salted PBKDF2-SHA256 digest; a password in
// the old scrambled form is still accepted and is replaced by its digest.
void SetUserPassword(TFileUserV5& rec, const std::string& password);
bool UserHasPassword(const TFileUserV5& rec);
// Checks Password against the record. Upgraded is set when the record held
// the old scrambled form and now holds the digest instead.
bool VerifyUserPassword(TFileUserV5& rec, const std::string& password, bool* upgraded = nullptr);
// Finds the user by name and checks the password; only a user whose password
// matched becomes CurrentUser (an old scrambled password is upgraded and saved).
bool CheckUserPassword(const std::string& name, const std::string& password);
// The old reversible scramble, kept to read records written with it.
void ScrambleText(uint8_t field[32], const std::string& text);
std::string UnscrambleText(const uint8_t field[32]);

bool IsValidUserName(const std::string& text);
std::string FirstNamePart(const std::string& name);
std::string SecondNamePart(const std::string& name);
std::string UserDisplayName(const std::string& fullName);
std::string UserSortName(const std::string& fullName);

// Statistics of a user's results within StatisticsDays before now.
void CalcUserStatistics(TUserInfo& user, bool recalculate);
// The same, recalculated, without waiting for the results file: the texts
// at once; the figures from the results in memory when they are the user's,
// else read on a worker thread and taken in on the main thread's event loop
// (dropped when statistics were recalculated meanwhile). Valid is false
// until then.
void CalcUserStatisticsInBackground(TUserInfo& user);
void CalcStatisticsOfUsers(bool force);

// Program-wide services the statistics need from higher layers.
class IUserServices {
 public:
  virtual ~IUserServices() = default;
  // Title of the tutor a user's selection points at ("Error" when unknown).
  virtual std::string TutorTitleOf(const tTutorSelection& selection) = 0;
  // The progress window of CalcStatisticsOfUsers.
  virtual void ProgressStart(int maximum) = 0;
  virtual void ProgressStep(int position) = 0;
  virtual void ProgressEnd() = 0;
};
void SetUserServices(IUserServices* services);
// Now as a TDateTime (days since 1899-12-30); tests may replace it.
double DataNow();
void SetDataNow(std::function<double()> now);
