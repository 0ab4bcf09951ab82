// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_Users.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <cstring>
#include <exception>
#include <set>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QThreadPool>

#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_Results.h"
#include "data/ExerciseTraits.h"
#include "data/MessageBox.h"
#include "data/Seams.h"

std::unique_ptr<TUserEntries> UserList;
std::shared_ptr<TUserInfo> SelectedUser;
std::shared_ptr<TUserInfo> CurrentUser;
int32_t StatisticsDays = 6;
std::string AccessNames[6];

namespace {
constexpr size_t kUserSize = sizeof(TFileUserV5);

IUserServices* g_services = nullptr;
std::function<double()> g_now;

std::string UpperText(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// The records of a users file image (complete records only), with offsets.
template <typename F>
void ForEachUserRecord(const std::vector<uint8_t>& bytes, F&& visit) {
  ForEachStoredRecord<TFileUserV5>(bytes, std::forward<F>(visit));
}

// Stored (code page of the store) form of a record with its CRC set.
TFileUserV5 StoredForm(TFileUserV5 rec) {
  if (!DataTextsAreUtf8()) UserRecordToLegacy(rec);
  rec.Crc = UserRecordCrc(rec);
  return rec;
}

// The record's user name in UTF-8, upper-cased.
std::string StoredNameUpper(const TFileUserV5& rec) {
  TFileUserV5 copy = rec;
  if (!DataTextsAreUtf8()) TextToUtf8(copy.UserName);
  return UpperText(copy.UserName.Str());
}

void MakeCurrent(const TFileUserV5& rec) {
  // The object may be shared with UserList: only the same user is updated in place.
  if (CurrentUser && CurrentUser->User.UserId == rec.UserId) {
    CurrentUser->User = rec;
  } else {
    CurrentUser = std::make_shared<TUserInfo>();
    CurrentUser->User = rec;
  }
}

std::string SaveUserContext(const TFileUserV5& rec) {
  const std::string fmt = DataLanguageText(5033, "");
  if (fmt.empty()) return "Could not save user " + rec.FullName.Str();
  return FormatDataText(fmt, UserDisplayName(rec.FullName.Str()));
}

bool LessText(const std::string& a, const std::string& b) {
  return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
}

// Password digest layout in the 32-byte field: a marker byte, 11 bytes of
// salt, 20 bytes of PBKDF2-SHA256. The old scrambled form starts with its
// length (0..31), so the marker tells the two apart.
constexpr uint8_t kDigestMarker = 0xD1;
constexpr int kSaltBytes = 11;
constexpr int kKeyBytes = 20;
constexpr int kIterations = 10000;

QByteArray DeriveKey(const std::string& password, const uint8_t* salt) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, QByteArray::fromStdString(password),
                                            QByteArray(reinterpret_cast<const char*>(salt), kSaltBytes),
                                            kIterations, kKeyBytes);
}

bool FieldIsEmpty(const uint8_t field[32]) {
  return std::all_of(field, field + 32, [](uint8_t b) { return b == 0; });
}

uint8_t ScrambleKey(int i) { return static_cast<uint8_t>(0x5A + 13 * i); }
}  // namespace

// ---------------------------------------------------------------------------

void SetUserServices(IUserServices* services) { g_services = services; }

double DataNow() {
  if (g_now) return g_now();
  const QDateTime now = QDateTime::currentDateTime();
  const double localSecs = double(now.toMSecsSinceEpoch()) / 1000.0 + now.offsetFromUtc();
  return 25569.0 + localSecs / 86400.0;
}

void SetDataNow(std::function<double()> now) { g_now = std::move(now); }

TFileUserV5 DefaultUserRecord() {
  TFileUserV5 r;
  r.UserId = 1;
  r.Access = xsStudent;
  for (auto& kind : r.Tutor.Lessons)
    for (auto& lesson : kind) lesson = 1;
  return r;
}

std::string UsersFilePath() { return DataFolderPath() + "Users.da5"; }
std::string UsersMirrorPath() { return ResultsFolderPath() + "Users.re5"; }

uint32_t UserRecordCrc(const TFileUserV5& rec) { return RecordCrc32(&rec, kUserCrcBytes); }
bool UserRecordValid(const TFileUserV5& rec) { return UserRecordCrc(rec) == rec.Crc; }

// ---------------------------------------------------------------------------
// Passwords

void ScrambleText(uint8_t field[32], const std::string& text) {
  std::memset(field, 0, 32);
  const size_t len = std::min<size_t>(text.size(), 31);
  field[0] = static_cast<uint8_t>(len);
  for (size_t i = 0; i < len; ++i) field[1 + i] = static_cast<uint8_t>(text[i]) ^ ScrambleKey(int(i));
}

std::string UnscrambleText(const uint8_t field[32]) {
  if (field[0] > 31) return std::string();
  std::string s(field[0], '\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(field[1 + i] ^ ScrambleKey(int(i)));
  return s;
}

void SetUserPassword(TFileUserV5& rec, const std::string& password) {
  std::memset(rec.Password, 0, sizeof rec.Password);
  if (password.empty()) return;
  rec.Password[0] = kDigestMarker;
  uint8_t salt[kSaltBytes];
  for (auto& b : salt) b = static_cast<uint8_t>(QRandomGenerator::system()->bounded(256));
  std::memcpy(rec.Password + 1, salt, kSaltBytes);
  const QByteArray key = DeriveKey(password, salt);
  std::memcpy(rec.Password + 1 + kSaltBytes, key.constData(), kKeyBytes);
}

bool UserHasPassword(const TFileUserV5& rec) { return !FieldIsEmpty(rec.Password); }

bool VerifyUserPassword(TFileUserV5& rec, const std::string& password, bool* upgraded) {
  if (upgraded) *upgraded = false;
  if (FieldIsEmpty(rec.Password)) return password.empty();
  if (rec.Password[0] == kDigestMarker) {
    const QByteArray key = DeriveKey(password, rec.Password + 1);
    uint8_t diff = 0;
    for (int i = 0; i < kKeyBytes; ++i) diff |= uint8_t(key[i]) ^ rec.Password[1 + kSaltBytes + i];
    return diff == 0;
  }
  if (rec.Password[0] > 31) return false;
  if (UnscrambleText(rec.Password) != password) return false;
  SetUserPassword(rec, password);
  if (upgraded) *upgraded = true;
  return true;
}

bool CheckUserPassword(const std::string& name, const std::string& password) {
  TFileUserV5 rec;
  if (!FindUser(0, name, false, &rec)) return false;
  bool upgraded = false;
  if (!VerifyUserPassword(rec, password, &upgraded)) return false;
  if (upgraded) SaveUser(rec, true);
  MakeCurrent(rec);
  return true;
}

// ---------------------------------------------------------------------------
// Code pages

namespace {
// The record's texts (the password in its scrambled form) converted to UTF-8
// or to the legacy code page.
void ConvertUserRecord(TFileUserV5& rec, bool toUtf8) {
  auto text = [toUtf8](auto& t) { toUtf8 ? TextToUtf8(t) : TextToLegacy(t); };
  text(rec.UserName);
  text(rec.FullName);
  text(rec.EMail);
  text(rec.Notes);
  text(rec.LastSetupFile);
  if (!FieldIsEmpty(rec.Password) && rec.Password[0] <= 31) {
    uint8_t field[32];
    StringToStoredText(field, 31, UnscrambleText(rec.Password), !toUtf8);
    toUtf8 ? StoredFieldToUtf8(field, 31) : StoredFieldToLegacy(field, 31);
    ScrambleText(rec.Password, StoredTextToString(field, 31));
  }
}
}  // namespace

void UserRecordToUtf8(TFileUserV5& rec) { ConvertUserRecord(rec, true); }

void UserRecordToLegacy(TFileUserV5& rec) { ConvertUserRecord(rec, false); }

// ---------------------------------------------------------------------------
// Names

bool IsValidUserName(const std::string& text) {
  static const std::string kBad = "\"*+/:;<=>?[\\]|";
  for (unsigned char c : text) {
    if (c >= 1 && c <= 31) return false;
    if (kBad.find(char(c)) != std::string::npos) return false;
  }
  return true;
}

namespace {
// Position and length of the separator of a two-part name.
std::pair<size_t, size_t> NameSeparator(const std::string& name) {
  auto p = name.find('_');
  if (p != std::string::npos) return {p, 1};
  p = name.find("\u00A7");
  if (p != std::string::npos) return {p, 2};
  return {std::string::npos, 0};
}
}  // namespace

std::string FirstNamePart(const std::string& name) {
  const auto [p, n] = NameSeparator(name);
  return p == std::string::npos ? name : name.substr(0, p);
}

std::string SecondNamePart(const std::string& name) {
  const auto [p, n] = NameSeparator(name);
  return p == std::string::npos ? std::string() : name.substr(p + n);
}

std::string UserDisplayName(const std::string& fullName) {
  return FirstNamePart(fullName) + " " + SecondNamePart(fullName);
}

std::string UserSortName(const std::string& fullName) {
  const std::string second = SecondNamePart(fullName);
  return second.empty() ? FirstNamePart(fullName) : second + ", " + FirstNamePart(fullName);
}

// ---------------------------------------------------------------------------
// A users file cut short

namespace {
// Everything of a record but its id and its check value.
std::string UserContent(const TFileUserV5& rec) {
  return std::string(reinterpret_cast<const char*>(&rec) + 2, kUserCrcBytes - 2);
}

// The users of the mirror that a cut users file lost: whole mirror records
// whose id no record of the users file has, and that the users file does
// not hold as a deleted record (freed, all else the same): a deleted user
// stays deleted.
std::vector<TFileUserV5> UsersCutFrom(const std::vector<uint8_t>& users, const std::vector<uint8_t>& mirror) {
  std::set<int> ids;
  std::set<std::string> deleted;
  ForEachUserRecord(users, [&](const TFileUserV5& rec, size_t) {
    if (rec.UserId != 0) ids.insert(rec.UserId);
    else deleted.insert(UserContent(rec));
    return true;
  });
  std::vector<TFileUserV5> lost;
  ForEachUserRecord(mirror, [&](const TFileUserV5& rec, size_t) {
    if (rec.UserId == 0 || !UserRecordValid(rec) || ids.count(rec.UserId) || deleted.count(UserContent(rec)))
      return true;
    ids.insert(rec.UserId);
    lost.push_back(rec);
    return true;
  });
  return lost;
}

bool ReadUsersImage(const std::string& path, std::vector<uint8_t>& bytes) {
  if (!DataFileExists(path)) return false;
  TDataFile file;
  return file.OpenForReading(path) && file.ReadAll(bytes);
}
}  // namespace

bool RestoreCutUsers() {
  std::vector<uint8_t> users, mirror;
  if (!ReadUsersImage(UsersFilePath(), users) || !ReadUsersImage(UsersMirrorPath(), mirror)) return false;
  if (UsersCutFrom(users, mirror).empty()) return false;
  // Again while holding both files: a user saved meanwhile by another
  // program is in both.
  const std::string context = DataLanguageText(5036, "Could not change the users file");
  TDataFile file, mirrorFile;
  if (!file.OpenForWriting(UsersFilePath(), context) || !file.ReadAll(users)) return false;
  if (!mirrorFile.OpenForWriting(UsersMirrorPath(), context) || !mirrorFile.ReadAll(mirror)) return false;
  const std::vector<TFileUserV5> lost = UsersCutFrom(users, mirror);
  if (lost.empty()) return false;
  // An incomplete record at the end (a write cut short) is kept beside the
  // file before the restored records go over it.
  const size_t whole = users.size() - users.size() % kUserSize;
  const std::string tornCopy = UsersFilePath() + ".torn";
  if (whole < users.size()) {
    TDataFile copy;
    if (!copy.OpenForWriting(tornCopy, context)) return false;
    const int64_t at = copy.Size();
    if (at < 0 || !copy.WriteAt(at, users.data() + whole, users.size() - whole) || !copy.Sync()) return false;
  }
  std::vector<uint8_t> records(lost.size() * kUserSize);
  std::memcpy(records.data(), lost.data(), records.size());
  if (!file.WriteAt(int64_t(whole), records.data(), records.size()) || !file.Truncate(int64_t(whole + records.size())) ||
      !file.Sync())
    return false;
  std::string names;
  for (TFileUserV5 rec : lost) {
    if (!DataTextsAreUtf8()) UserRecordToUtf8(rec);
    names += "\r\n" + UserDisplayName(rec.FullName.Str()) + " (" + rec.UserName.Str() + ")";
  }
  std::string text = DataLanguageText(5971, "These users were restored from its copy:") + names;
  if (whole < users.size())
    text += "\r\n" + DataLanguageText(5972, "The incomplete bytes at its end are kept in this file:") + "\r\n" + tornCopy;
  ReportDataError(DataLanguageText(5970, "The users file was cut short and has been repaired"), text);
  return true;
}

// ---------------------------------------------------------------------------
// Lists

void LoadUserList() {
  if (!UserList) UserList = std::make_unique<TUserEntries>();
  const int selectedId = SelectedUser ? SelectedUser->User.UserId : -1;
  const int currentId = CurrentUser ? CurrentUser->User.UserId : -1;
  // Users a cut users file lost come back from the mirror first.
  RestoreCutUsers();

  TDataFile file;
  if (!file.OpenForReading(UsersFilePath())) return;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return;
  file.Close();

  // Objects are kept per user, so whoever holds one keeps seeing its user.
  std::vector<std::shared_ptr<TUserInfo>> spare;
  for (auto& e : *UserList)
    if (e.Object) spare.push_back(e.Object);
  if (CurrentUser) spare.insert(spare.begin(), CurrentUser);
  auto takeObject = [&](int id) {
    auto it = std::find_if(spare.begin(), spare.end(), [&](const auto& o) { return o->User.UserId == id; });
    if (it == spare.end()) return std::make_shared<TUserInfo>();
    auto obj = *it;
    spare.erase(std::remove(spare.begin(), spare.end(), obj), spare.end());
    return obj;
  };

  TUserEntries loaded;
  const bool convert = !DataTextsAreUtf8();
  ForEachUserRecord(bytes, [&](TFileUserV5& rec, size_t) {
    if (rec.UserId == 0) return true;
    if (!UserRecordValid(rec)) {
      ReportDataError(FormatDataText(DataLanguageText(5046, "The record of user %s is damaged"), rec.UserName.Str()),
                      "");
      return true;
    }
    if (convert) UserRecordToUtf8(rec);
    auto obj = takeObject(rec.UserId);
    obj->User = rec;
    obj->Calculated.Valid = false;
    loaded.push_back({UserSortName(rec.FullName.Str()), obj});
    return true;
  });

  auto byId = [](const TUserEntries& list, int id) -> std::shared_ptr<TUserInfo> {
    for (auto& e : list)
      if (e.Object->User.UserId == id) return e.Object;
    return nullptr;
  };
  if (CurrentUser && !byId(loaded, currentId)) loaded.push_back({UserSortName(CurrentUser->User.FullName.Str()), CurrentUser});
  std::stable_sort(loaded.begin(), loaded.end(), [](const TUserEntry& a, const TUserEntry& b) {
    return LessText(a.Text, b.Text);
  });
  *UserList = std::move(loaded);

  SelectedUser = byId(*UserList, selectedId);
  if (!SelectedUser && !UserList->empty()) SelectedUser = UserList->front().Object;
  if (CurrentUser) {
    if (auto same = byId(*UserList, currentId)) CurrentUser = same;
  }
}

void FillUserList(TUserEntries& list, int accessFilter, int classFilter) {
  list.clear();
  if (!UserList) return;
  for (const auto& e : *UserList) {
    const auto& u = e.Object->User;
    if (accessFilter >= 0) {
      const bool pass = ((accessFilter & 1) && (u.Access == 1 || u.Access == 5)) ||
                        ((accessFilter & 2) && u.Access == 2) || ((accessFilter & 4) && u.Access == 3);
      if (!pass) continue;
    }
    if (classFilter >= 0 && u.ClassId != classFilter) continue;
    list.push_back(e);
  }
}

int SelectedUserId() { return SelectedUser ? SelectedUser->User.UserId : 0; }

// ---------------------------------------------------------------------------
// Finding and saving

namespace {
// Searches the users file and then its mirror. Damaged is the offset of the
// first matching record whose CRC failed (-1 when none).
bool SearchUser(int userId, const std::string& upperName, TFileUserV5& out, int64_t& damaged, bool& fromMirror) {
  damaged = -1;
  fromMirror = false;
  TDataFile file;
  if (!file.OpenForReading(UsersFilePath())) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  file.Close();

  auto matches = [&](const TFileUserV5& rec) {
    if (rec.UserId == 0) return false;  // a deleted user is never found
    if (userId != 0 && rec.UserId == userId) return true;
    return !upperName.empty() && StoredNameUpper(rec) == upperName;
  };
  bool found = false;
  ForEachUserRecord(bytes, [&](const TFileUserV5& rec, size_t pos) {
    if (!matches(rec)) return true;
    if (!UserRecordValid(rec)) {
      if (damaged < 0) damaged = int64_t(pos);
      return true;
    }
    out = rec;
    found = true;
    return false;
  });
  if (found) return true;

  // A user the users file holds as deleted is not found through the mirror
  // either (a deletion that could free only the users file's record).
  std::set<std::string> deleted;
  ForEachUserRecord(bytes, [&](const TFileUserV5& rec, size_t) {
    if (rec.UserId == 0) deleted.insert(UserContent(rec));
    return true;
  });
  TDataFile mirror;
  std::vector<uint8_t> mbytes;
  if (DataFileExists(UsersMirrorPath()) && mirror.OpenForReading(UsersMirrorPath()) && mirror.ReadAll(mbytes)) {
    ForEachUserRecord(mbytes, [&](const TFileUserV5& rec, size_t) {
      if (!UserRecordValid(rec) || !matches(rec) || deleted.count(UserContent(rec))) return true;
      out = rec;
      found = fromMirror = true;
      return false;
    });
  }
  return found;
}

// Writes a record in its stored form at Offset (or appended when Offset < 0).
bool WriteUserAt(TDataFile& file, int64_t offset, const TFileUserV5& stored) {
  if (offset < 0) {
    const int64_t size = file.Size();
    if (size < 0) return false;
    offset = size - size % int64_t(kUserSize);
  }
  return file.WriteAt(offset, &stored, kUserSize);
}
}  // namespace

bool FindUser(int userId, const std::string& name, bool makeCurrent, TFileUserV5* found) {
  const std::string upperName = UpperText(name);
  TFileUserV5 rec;
  int64_t damaged;
  bool fromMirror;
  bool ok = SearchUser(userId, upperName, rec, damaged, fromMirror);
  // Found only in the mirror and not damaged in the users file: the users
  // file may have been cut short; it gets the users it lost back.
  if (ok && fromMirror && damaged < 0 && RestoreCutUsers()) ok = SearchUser(userId, upperName, rec, damaged, fromMirror);
  TFileUserV5 stored = rec;
  if (ok) {
    if (!DataTextsAreUtf8()) UserRecordToUtf8(rec);
    rec.UserName.Assign(UpperText(rec.UserName.Str()));
    if (makeCurrent) MakeCurrent(rec);
    if (found) *found = rec;
  }
  if (damaged >= 0) {
    if (ok && fromMirror) {
      // Repair: the good mirror record goes back over the damaged one.
      TDataFile file;
      if (file.OpenForWriting(UsersFilePath(), SaveUserContext(rec))) {
        stored.Crc = UserRecordCrc(stored);
        WriteUserAt(file, damaged, stored);
      }
    } else if (!ok) {
      ReportDataError(FormatDataText(DataLanguageText(5045, "The record of user %s is damaged"), name), "");
    }
  }
  return ok;
}

bool ReloadUser(TFileUserV5& rec) {
  TFileUserV5 out;
  int64_t damaged;
  bool fromMirror;
  if (SearchUser(rec.UserId, std::string(), out, damaged, fromMirror)) {
    if (!DataTextsAreUtf8()) UserRecordToUtf8(out);
    rec = out;
    return true;
  }
  if (damaged >= 0)
    ReportDataError(FormatDataText(DataLanguageText(5045, "The record of user %s is damaged"), rec.UserName.Str()),
                    "");
  return false;
}

namespace {
// Opens a users file for writing and finds the first record that Match
// takes: At is its offset, or -1. False when the file could not be opened
// or read.
template <typename F>
bool FindRecordToWrite(TDataFile& file, const std::string& path, const std::string& context, F&& match, int64_t& at) {
  if (!file.OpenForWriting(path, context)) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  at = -1;
  ForEachUserRecord(bytes, [&](const TFileUserV5& r, size_t pos) {
    if (!match(r)) return true;
    at = int64_t(pos);
    return false;
  });
  return true;
}
}  // namespace

bool SaveUser(const TFileUserV5& rec, bool alsoMirror) {
  TDataFile file;
  int64_t at = -1;
  auto same = [&rec](const TFileUserV5& r) { return r.UserId == rec.UserId; };
  if (!FindRecordToWrite(file, UsersFilePath(), SaveUserContext(rec), same, at)) return false;
  const TFileUserV5 stored = StoredForm(rec);
  if (!WriteUserAt(file, at, stored)) return false;
  file.Close();
  // The users file holds the record now, and it is what every later read
  // finds: the user is saved. The mirror is a copy for repairs only (read
  // for a user the users file lacks or holds damaged); one that could not be
  // written now is brought up to date by the user's next save, and says so.
  if (alsoMirror) SaveUserToMirror(stored);
  return true;
}

bool SaveUserToMirror(const TFileUserV5& storedRec) {
  // Written only after the users file took the record: a failure here is
  // told as a saved user whose copy is behind, never as a user not saved.
  TFileUserV5 rec = storedRec;
  if (!DataTextsAreUtf8()) UserRecordToUtf8(rec);
  const std::string context =
      FormatDataText(DataLanguageText(5954, "%s was saved, but its copy kept for repairs could not be updated"),
                     UserDisplayName(rec.FullName.Str()));
  TDataFile file;
  int64_t at = -1;
  auto same = [&storedRec](const TFileUserV5& r) { return r.UserId == storedRec.UserId && UserRecordValid(r); };
  if (!FindRecordToWrite(file, UsersMirrorPath(), context, same, at)) return false;
  const int64_t size = file.Size();
  if (WriteUserAt(file, at, storedRec)) return true;
  // A record added at the end that did not go through is cut off again, and
  // only the file layer's error was shown: say what it means for the user.
  if (at < 0 && size >= 0 && size % int64_t(kUserSize) == 0)
    ReportDataError(context, MacErrorText(ioErr) + "\r\n" + UsersMirrorPath());
  return false;
}

bool RemoveClassFromUsers(int classId) {
  TDataFile file;
  if (!file.OpenForWriting(UsersFilePath(), DataLanguageText(5036, "Could not change the users file"))) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  bool ok = true;
  ForEachUserRecord(bytes, [&](TFileUserV5& rec, size_t pos) {
    if (rec.ClassId != classId || rec.UserId == 0) return true;
    if (!UserRecordValid(rec)) {
      ReportDataError(FormatDataText(DataLanguageText(5047, "The record of user %s is damaged"), rec.UserName.Str()),
                      "");
      return true;
    }
    rec.ClassId = 0;
    rec.Crc = UserRecordCrc(rec);
    ok = WriteUserAt(file, int64_t(pos), rec);
    if (ok) SaveUserToMirror(rec);
    return true;
  });
  if (UserList)
    for (auto& e : *UserList)
      if (e.Object->User.ClassId == classId) e.Object->User.ClassId = 0;
  if (CurrentUser && CurrentUser->User.ClassId == classId) CurrentUser->User.ClassId = 0;
  return ok;
}

namespace {
// The records of one user in one users file, as read and as freed.
struct TUserRecordsOf {
  TDataFile File;
  std::vector<std::pair<int64_t, TFileUserV5>> Records;  // offset, record as read

  bool Open(const std::string& path, const std::string& context, int userId) {
    if (!File.OpenForWriting(path, context)) return false;
    std::vector<uint8_t> bytes;
    if (!File.ReadAll(bytes)) {
      ReportDataError(context, MacErrorText(ioErr) + "\r\n" + path);
      return false;
    }
    ForEachUserRecord(bytes, [&](TFileUserV5& rec, size_t pos) {
      if (rec.UserId == userId) Records.emplace_back(int64_t(pos), rec);
      return true;
    });
    return true;
  }
  static TFileUserV5 Freed(TFileUserV5 rec) {
    rec.UserId = 0;
    rec.Crc = UserRecordCrc(rec);
    return rec;
  }
  // Writes every record freed, or as it was read, and flushes the file;
  // false when a write or the flush failed.
  bool WriteAll(bool freed) {
    bool ok = true;
    for (const auto& [at, rec] : Records) {
      const TFileUserV5 out = freed ? Freed(rec) : rec;
      ok = File.WriteAt(at, &out, kUserSize) && ok;
    }
    return File.Sync() && ok;
  }
  // What the file holds as the next open finds it: 1 every record of the
  // user as read, 0 every one freed, -1 neither; 2 when it has none.
  int Holds() const {
    if (Records.empty()) return 2;
    std::vector<uint8_t> bytes;
    if (!File.ReadAllAsNextOpenSees(bytes)) return -1;
    size_t there = 0, freed = 0;
    for (const auto& [at, rec] : Records) {
      if (size_t(at) + kUserSize > bytes.size()) return -1;
      if (std::memcmp(bytes.data() + at, &rec, kUserSize) == 0) ++there;
      else if (const TFileUserV5 f = Freed(rec); std::memcmp(bytes.data() + at, &f, kUserSize) == 0) ++freed;
    }
    return there == Records.size() ? 1 : freed == Records.size() ? 0 : -1;
  }
};

}  // namespace

bool DeleteUser(int userId) {
  if (userId <= 0) return false;
  const std::string context = DataLanguageText(5034, "Could not delete the user");
  std::string name = std::to_string(userId);
  if (UserList)
    for (const auto& e : *UserList)
      if (e.Object->User.UserId == userId) name = UserDisplayName(e.Object->User.FullName.Str());
  const auto stillThere = [&] {
    ReportDataError(context, FormatDataText(DataLanguageText(5973, "%s was not deleted and is still there."), name));
    return false;
  };
  // Both users files are held before anything changes, and the user's
  // records go from the mirror first. A failure on the way puts both back.
  // The users file decides what the user is afterwards (a user freed there
  // is never found through the mirror either), as the next open will find
  // it; the mirror is brought in line with it, and that is what is said.
  // A box shown on the way (an open that failed once and then went
  // through, say) is followed by a last word on how the deletion ended.
  const uint64_t boxesBefore = MessageBoxesShown();
  TUserRecordsOf main, mirror;
  if (!main.Open(UsersFilePath(), context, userId) || !mirror.Open(UsersMirrorPath(), context, userId))
    return stillThere();
  const bool failed = !(mirror.WriteAll(true) && main.WriteAll(true));
  if (failed) {
    main.WriteAll(false);
    mirror.WriteAll(false);
    if (main.Holds() < 0) main.WriteAll(false);
  }
  const int inMain = main.Holds();
  const bool gone = inMain == 0 || (inMain == 2 && mirror.Holds() != 1);
  if (mirror.Holds() != (gone ? 0 : 1)) mirror.WriteAll(gone);
  main.File.Close();
  mirror.File.Close();
  if (!gone) return stillThere();

  if (UserList) {
    auto& list = *UserList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TUserEntry& e) { return e.Object->User.UserId == userId; }),
               list.end());
    if (SelectedUser && SelectedUser->User.UserId == userId)
      SelectedUser = list.empty() ? nullptr : list.front().Object;
  }
  // The user is gone; its settings record and results follow. What could
  // not be removed is said by the steps, and told as left of a user that is
  // gone.
  const bool settings = DeleteSettingsRecord(uint16_t(userId));
  const bool results = DeleteResultsFile(userId);
  if (!settings || !results)
    ReportDataError(context, FormatDataText(DataLanguageText(5974, "%s was deleted, but not all of the user's data "
                                                                   "could be removed."),
                                            name));
  else if (failed || MessageBoxesShown() != boxesBefore)  // the user is gone all the same
    ReportDataError(context, FormatDataText(DataLanguageText(5975, "%s was deleted all the same."), name));
  return settings && results && !failed;
}

int CountAdministrators() {
  auto count = [](const std::string& path) {
    int n = 0;
    if (!DataFileExists(path)) return 0;
    TDataFile file;
    std::vector<uint8_t> bytes;
    if (!file.OpenForReading(path) || !file.ReadAll(bytes)) return 0;
    ForEachUserRecord(bytes, [&](const TFileUserV5& rec, size_t) {
      if (rec.UserId != 0 && rec.Access == xsAdministrator && UserRecordValid(rec)) ++n;
      return true;
    });
    return n;
  };
  const int n = count(UsersFilePath());
  return n > 0 ? n : count(UsersMirrorPath());
}

// ---------------------------------------------------------------------------
// Statistics

namespace {
// Counts each recalculation, so that a worker's figures that come after one
// are dropped.
std::atomic<uint64_t> g_statisticsRound{0};

using TStatisticsItems = std::array<TCalculateItem, 13>;

// One result into its exercise's item; the results come from the first to
// the last, so that of two with the same date the later one is the last.
void AddToStatistics(TCalculateItem* items, const TFileResultHeadV5& h, double threshold) {
  if (!(h.Date > threshold)) return;
  if (h.ExerciseId < 1 || h.ExerciseId > 12) return;
  TCalculateItem& item = items[h.ExerciseId];
  item.Duration += h.Duration;
  item.AnswerTime += h.AnswerTime;
  item.Counts.Correct += h.Counts[0].Correct;
  item.Counts.Asked += h.Counts[0].Asked;
  ++item.ResultCount;
  if (h.Date >= item.LastDate) {
    item.LastDate = h.Date;
    item.LastLessonName = h.LessonName.Str();
    item.LastTutor = h.Tutor.Str();
    item.LastCounts = {h.Counts[0].Correct, h.Counts[0].Asked};
  }
}

// The averages: answer time per question, and the mean percentage of the
// exercises whose results store one.
void FinishStatistics(TCalculateItem* items) {
  for (int e = 1; e <= 12; ++e) {
    TCalculateItem& item = items[e];
    if (item.Counts.Asked != 0) item.AnswerTime /= item.Counts.Asked;
    const bool percentExercise = !ExTraits(e).ScoresCorrectAnswers;
    if (percentExercise && item.ResultCount >= 1) item.Counts.Correct /= uint32_t(item.ResultCount);
  }
}

void CalcStatisticsTexts(TUserInfo& user) {
  auto& calc = user.Calculated;
  calc.ClassText = ClassName(user.User.ClassId);
  calc.DisplayName = UserDisplayName(user.User.FullName.Str());
  calc.TutorTitle = g_services ? g_services->TutorTitleOf(user.User.Tutor) : std::string();
}
}  // namespace

// Steps that only add up what is read; a failure is reported by the caller.
static void SumUserStatistics(TUserInfo& user) {
  auto& calc = user.Calculated;
  const int id = user.User.UserId;
  for (auto& item : calc.Items) item = TCalculateItem();
  const double threshold = DataNow() - StatisticsDays;
  if (!(ResultList && ResultListOwner == id && id != 0 && !ResultList->empty())) LoadResults(id);
  if (ResultList && ResultListOwner == id)
    for (const TResultEntry& e : *ResultList)
      if (e.Object) AddToStatistics(calc.Items, e.Object->Head, threshold);
  FinishStatistics(calc.Items);
  calc.Valid = true;
}

void CalcUserStatistics(TUserInfo& user, bool recalculate) {
  auto& calc = user.Calculated;
  if (recalculate) {
    ++g_statisticsRound;
    // A failure (memory, a damaged store) costs this user's figures, never
    // the program: the box names the user and the statistics stay invalid.
    bool failed = false;
    std::string message;
    try {
      SumUserStatistics(user);
    } catch (const std::exception& e) {
      failed = true;
      message = e.what();
    } catch (...) {
      failed = true;
    }
    if (failed) {
      calc.Valid = false;
      ReportDataError(FormatDataText(DataLanguageText(5035, "Could not calculate the statistics of %s"),
                                     user.User.FullName.Str()),
                      message);
    }
  }
  CalcStatisticsTexts(user);
}

void CalcUserStatisticsInBackground(TUserInfo& user) {
  const int id = user.User.UserId;
  QCoreApplication* app = QCoreApplication::instance();
  // Results in memory, or no event loop to hand the figures back to: at once.
  if (id == 0 || !app || (ResultList && ResultListOwner == id && !ResultList->empty())) {
    CalcUserStatistics(user, true);
    return;
  }
  double threshold = 0;
  try {
    threshold = DataNow() - StatisticsDays;
  } catch (...) {
    CalcUserStatistics(user, true);  // reports the failure as it does
    return;
  }
  CalcStatisticsTexts(user);
  user.Calculated.Valid = false;
  const uint64_t round = ++g_statisticsRound;
  const std::string path = DataFolderPath() + ResultFileNameOf(id);
  const bool convert = !DataTextsAreUtf8();
  QThreadPool::globalInstance()->start([id, round, path, convert, threshold] {
    // Only on time the program does not want: the start-up goes first. (The
    // pool's thread gets its own scheduling back for the next task.)
    int policy = SCHED_OTHER;
    sched_param was{};
    const bool lowered = pthread_getschedparam(pthread_self(), &policy, &was) == 0 && [] {
      sched_param idle{};
      return pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle) == 0;
    }();
    auto items = std::make_shared<TStatisticsItems>();
    bool read = false;
    try {
      read = ReadResultHeads(path, convert,
                             [&](const TFileResultHeadV5& h) { AddToStatistics(items->data(), h, threshold); });
    } catch (...) {
      read = false;  // out of memory: as unread
    }
    if (lowered) pthread_setschedparam(pthread_self(), policy, &was);
    if (!read) return;  // left invalid: computed when they are next needed
    FinishStatistics(items->data());
    QCoreApplication* target = QCoreApplication::instance();
    if (!target) return;
    QMetaObject::invokeMethod(
        target,
        [id, round, items] {
          // Computed again meanwhile (or the store went): those figures hold.
          if (g_statisticsRound.load() != round) return;
          auto take = [&](TUserInfo* u) {
            if (!u || u->User.UserId != id) return;
            std::copy(items->begin(), items->end(), u->Calculated.Items);
            u->Calculated.Valid = true;
          };
          take(CurrentUser.get());
          take(SelectedUser.get());
          if (UserList)
            for (auto& e : *UserList) take(e.Object.get());
        },
        Qt::QueuedConnection);
  });
}

void CalcStatisticsOfUsers(bool force) {
  if (!UserList) return;
  const int64_t start = GetMilliseconds();
  bool shown = false;
  int position = 0;
  // A copy: the list may be reloaded while window messages are processed.
  const TUserEntries users = *UserList;
  for (const auto& e : users) {
    ++position;
    if (shown && g_services) g_services->ProgressStep(position);
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (force || !e.Object->Calculated.Valid) {
      if (!shown && g_services && GetMilliseconds() - start > 1000) {
        g_services->ProgressStart(int(users.size()));
        g_services->ProgressStep(position);
        shown = true;
      }
      CalcUserStatistics(*e.Object, true);
    }
  }
  if (shown && g_services) g_services->ProgressEnd();
}
