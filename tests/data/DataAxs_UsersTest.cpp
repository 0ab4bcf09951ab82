// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QThreadPool>

#include "DataAxsStoreFixture.h"
#include "ForkHolder.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"

using namespace hmdata;

namespace {
TFileUserV5 User(int id, const std::string& login, const std::string& fullName, uint8_t access = xsStudent,
                 int classId = 0) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(id);
  u.UserName.Assign(login);
  u.FullName.Assign(fullName);
  u.Access = access;
  u.ClassId = uint16_t(classId);
  return u;
}

TFileResultHeadV5 Result(int user, int ex, double date, int correct, int asked) {
  TFileResultHeadV5 h;
  h.UserId = uint16_t(user);
  h.ExerciseId = uint16_t(ex);
  h.Date = date;
  h.Duration = 0.5;
  h.AnswerTime = 2.0;
  h.Counts[0] = {uint16_t(correct), uint16_t(asked)};
  h.LessonName.Assign("L" + std::to_string(int(date)));
  return h;
}
}  // namespace

TEST(DataAxsUsers, RecordSizesAndOffsets) {
  EXPECT_EQ(sizeof(TFileUserV5), 1256u);
  EXPECT_EQ(sizeof(tTutorSelection), 500u);
  EXPECT_EQ(offsetof(TFileUserV5, Access), 2u);
  EXPECT_EQ(offsetof(TFileUserV5, UserName), 4u);
  EXPECT_EQ(offsetof(TFileUserV5, Password), 36u);
  EXPECT_EQ(offsetof(TFileUserV5, FullName), 68u);
  EXPECT_EQ(offsetof(TFileUserV5, EMail), 100u);
  EXPECT_EQ(offsetof(TFileUserV5, Notes), 228u);
  EXPECT_EQ(offsetof(TFileUserV5, Flag1), 484u);
  EXPECT_EQ(offsetof(TFileUserV5, MaySkipLessons), 485u);
  EXPECT_EQ(offsetof(TFileUserV5, NamedSetup), 491u);
  EXPECT_EQ(offsetof(TFileUserV5, Tutor), 492u);
  EXPECT_EQ(offsetof(TFileUserV5, LastSetupFile), 992u);
  EXPECT_EQ(offsetof(TFileUserV5, ClassId), 1248u);
  EXPECT_EQ(offsetof(TFileUserV5, Crc), 1252u);
  EXPECT_EQ(offsetof(tTutorSelection, Lessons), 4u);
  EXPECT_EQ(offsetof(tTutorSelection, CustomTutorFile), 244u);
}

TEST(DataAxsUsers, DefaultRecord) {
  const TFileUserV5 d = DefaultUserRecord();
  EXPECT_EQ(d.UserId, 1);
  EXPECT_EQ(d.Access, xsStudent);
  EXPECT_TRUE(d.Flag1 && d.MaySkipLessons && d.Flag4);
  EXPECT_FALSE(d.Flag3);
  EXPECT_EQ(d.Tutor.TutorKind, 0);
  for (const auto& kind : d.Tutor.Lessons)
    for (int lesson : kind) EXPECT_EQ(lesson, 1);
  EXPECT_FALSE(UserHasPassword(d));
}

// A record written byte by byte from the table, CRC by zlib, is found.
TEST(DataAxsUsers, FixtureRecordIsFoundWithItsFields) {
  FreshDataStore("userfixture");
  std::vector<uint8_t> b(1256, 0);
  Put16(b, 0, 23);
  b[2] = xsTeacher;
  PutText(b, 4, "mlarsen");
  PutText(b, 68, "Mia_Larsen");
  PutText(b, 100, "mia@example.org");
  b[484] = 1;
  b[485] = 0;
  b[487] = 1;
  b[491] = 1;
  Put32(b, 492, 2);          // custom tutor
  Put32(b, 496 + 4 * 3, 7);  // standard tutor, slot 4: lesson 7
  Put32(b, 496 + 80 * 2, 3); // custom tutor, slot 1: lesson 3
  PutText(b, 736, "$$COMMON$$/Mine.tut");
  PutText(b, 992, "/home/mia/Ears.hmt");
  Put16(b, 1248, 4);
  Put32(b, 1252, ZCrc(b.data(), 1252));
  WriteBytes(UsersFilePath(), b);

  TFileUserV5 u;
  ASSERT_TRUE(FindUser(23, "", false, &u));
  EXPECT_EQ(u.Access, xsTeacher);
  EXPECT_EQ(u.UserName.Str(), "MLARSEN");
  EXPECT_EQ(u.FullName.Str(), "Mia_Larsen");
  EXPECT_EQ(u.EMail.Str(), "mia@example.org");
  EXPECT_FALSE(u.MaySkipLessons);
  EXPECT_EQ(u.NamedSetup, 1);
  EXPECT_EQ(u.Tutor.TutorKind, 2);
  EXPECT_EQ(u.Tutor.Lessons[0][3], 7);
  EXPECT_EQ(u.Tutor.Lessons[2][0], 3);
  EXPECT_EQ(u.Tutor.CustomTutorFile.Str(), "$$COMMON$$/Mine.tut");
  EXPECT_EQ(u.LastSetupFile.Str(), "/home/mia/Ears.hmt");
  EXPECT_EQ(u.ClassId, 4);
  EXPECT_FALSE(CurrentUser);  // not asked to make it current
}

TEST(DataAxsUsers, SavedRecordCarriesPlainCrcOfItsFirst1252Bytes) {
  FreshDataStore("usercrc");
  ASSERT_TRUE(SaveUser(User(3, "bo", "Bo_Ek"), true));
  ASSERT_TRUE(SaveUser(User(4, "al", "Al_Ek"), true));
  for (const std::string& path : {UsersFilePath(), UsersMirrorPath()}) {
    const auto b = ReadBytes(path);
    ASSERT_EQ(b.size(), 2u * 1256u) << path;
    for (size_t r = 0; r < 2; ++r) EXPECT_EQ(Get32(b, r * 1256 + 1252), ZCrc(b.data() + r * 1256, 1252));
  }
  // A changed record is written over itself.
  TFileUserV5 bo = User(3, "bo", "Bo_Eklund");
  ASSERT_TRUE(SaveUser(bo, true));
  EXPECT_EQ(ReadBytes(UsersFilePath()).size(), 2u * 1256u);
  TFileUserV5 found;
  ASSERT_TRUE(FindUser(3, "", false, &found));
  EXPECT_EQ(found.FullName.Str(), "Bo_Eklund");
}

TEST(DataAxsUsers, DamagedRecordIsRepairedFromMirrorAndOnlyMainFileRewritten) {
  FreshDataStore("repair");
  ASSERT_TRUE(SaveUser(User(1, "ann", "Anna_Berg"), true));
  ASSERT_TRUE(SaveUser(User(2, "carl", "Carl_Dahl"), true));
  const auto goodMain = ReadBytes(UsersFilePath());
  const auto mirror = ReadBytes(UsersMirrorPath());
  auto damaged = goodMain;
  damaged[1256 + 80] ^= 0x20;  // Carl's full name
  WriteBytes(UsersFilePath(), damaged);

  TScriptedMessageBoxes boxes;
  TFileUserV5 u;
  ASSERT_TRUE(FindUser(2, "", true, &u));
  EXPECT_EQ(u.FullName.Str(), "Carl_Dahl");
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.UserId, 2);
  // The good record went back over the damaged one (upper-cased login name).
  const auto repaired = ReadBytes(UsersFilePath());
  ASSERT_EQ(repaired.size(), goodMain.size());
  TFileUserV5 back;
  std::memcpy(&back, repaired.data() + 1256, 1256);
  EXPECT_TRUE(UserRecordValid(back));
  EXPECT_EQ(back.FullName.Str(), "Carl_Dahl");
  EXPECT_TRUE(std::equal(goodMain.begin(), goodMain.begin() + 1256, repaired.begin()));
  EXPECT_EQ(ReadBytes(UsersMirrorPath()), mirror);
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST(DataAxsUsers, RecordDamagedInBothFilesIsNotFoundAndReported) {
  FreshDataStore("bothdamaged");
  ASSERT_TRUE(SaveUser(User(5, "eva", "Eva_Holm"), true));
  for (const std::string& path : {UsersFilePath(), UsersMirrorPath()}) {
    auto b = ReadBytes(path);
    b[300] ^= 1;
    WriteBytes(path, b);
  }
  TScriptedMessageBoxes boxes;
  EXPECT_FALSE(FindUser(0, "eva", true));
  EXPECT_FALSE(CurrentUser);
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST(DataAxsUsers, FoundByNameInAnyLetterCase) {
  FreshDataStore("case");
  ASSERT_TRUE(SaveUser(User(6, "Ingrid", "Ingrid_Lund"), true));
  TFileUserV5 u;
  ASSERT_TRUE(FindUser(0, "iNGRID", true, &u));
  EXPECT_EQ(u.UserId, 6);
  EXPECT_EQ(u.UserName.Str(), "INGRID");
  EXPECT_EQ(CurrentUser->User.UserName.Str(), "INGRID");
  EXPECT_FALSE(FindUser(0, "ingri", false));
}

TEST(DataAxsUsers, DeletedUserIsNeverFoundAgain) {
  FreshDataStore("deleted");
  ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
  ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
  ASSERT_TRUE(AppendResult(Result(7, 1, 45000, 1, 1), {}));
  ASSERT_TRUE(SaveSettings(7));
  LoadUserList();
  ASSERT_EQ(UserList->size(), 2u);
  auto held = (*UserList)[0].Object;  // Berg, Olle
  ASSERT_EQ(held->User.UserId, 7);
  SelectedUser = held;
  ASSERT_TRUE(DeleteUser(7));
  EXPECT_FALSE(FindUser(7, "", false));
  EXPECT_FALSE(FindUser(0, "olle", false));
  EXPECT_FALSE(DataFileExists(ResultsFolderPath() + "Res007.da5"));
  const auto settings = ReadBytes(DataFolderPath() + "Setting.da5");
  ASSERT_GE(settings.size(), 1782u);
  EXPECT_EQ(settings[0] | settings[1] << 8, 0);  // the settings record is freed
  EXPECT_EQ(UserList->size(), 1u);
  // Whoever still holds the object can still read it; the selection moved on.
  EXPECT_EQ(held->User.FullName.Str(), "Olle_Berg");
  ASSERT_TRUE(SelectedUser);
  EXPECT_EQ(SelectedUser->User.UserId, 8);
  // The freed record stays in place with id 0 and a valid CRC, in both files.
  for (const std::string& path : {UsersFilePath(), UsersMirrorPath()}) {
    const auto b = ReadBytes(path);
    EXPECT_EQ(b[0] | b[1] << 8, 0);
    EXPECT_EQ(Get32(b, 1252), ZCrc(b.data(), 1252));
  }
}

namespace {
// The mirror while it is a folder for a moment (its first open fails with
// an error box), put back as the file when that box shows.
std::string g_mirrorAside;
void PutMirrorBack(const TShownMessageBox&) {
  if (g_mirrorAside.empty()) return;
  ::rmdir(UsersMirrorPath().c_str());
  ::rename(g_mirrorAside.c_str(), UsersMirrorPath().c_str());
  g_mirrorAside.clear();
}
}  // namespace

// An open that fails once with an error box and then goes through: the
// deletion goes on, and its last word says that the user was deleted (a
// bare error box would leave the user to guess).
TEST(DataAxsUsers, ADeletionThatShowedAnErrorOnTheWaySaysHowItEnded) {
  FreshDataStore("delete-after-error");
  ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
  ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
  LoadUserList();
  g_mirrorAside = UsersMirrorPath() + ".aside";
  ASSERT_EQ(::rename(UsersMirrorPath().c_str(), g_mirrorAside.c_str()), 0);
  ASSERT_EQ(::mkdir(UsersMirrorPath().c_str(), 0777), 0);
  TScriptedMessageBoxes boxes;
  boxes.OnShow = PutMirrorBack;
  DeleteUser(7);
  boxes.OnShow = nullptr;
  EXPECT_FALSE(FindUser(7, "", false));
  ASSERT_GE(boxes.Shown.size(), 2u);
  EXPECT_TRUE(boxes.Shown.back().Message.contains("Olle Berg")) << boxes.Shown.back().Message.toStdString();
  EXPECT_TRUE(boxes.Shown.back().Message.contains("deleted")) << boxes.Shown.back().Message.toStdString();
  EXPECT_FALSE(boxes.Shown.back().Message.contains("not deleted")) << boxes.Shown.back().Message.toStdString();
}

// A users file cut short (a kill or a full disk during an older program's
// write) gets the users it lost back from the mirror, said once; through the
// list and through a look-up by name.
TEST(DataAxsUsers, UsersFileCutShortIsRepairedFromTheMirrorOnce) {
  struct Case {
    const char* name;
    size_t keep;       // bytes of the users file left
    bool byName;       // the first look is FindUser, else LoadUserList
  };
  const std::vector<Case> cases = {
      {"cut inside the third record", 2 * 1256 + 700, false},
      {"cut one byte short", 3 * 1256 - 1, false},
      {"cut at a record's end", 2 * 1256, false},
      {"cut inside the second record, found by name", 1256 + 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDataStore("cut-users");
    ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
    ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
    ASSERT_TRUE(SaveUser(User(9, "stina", "Stina_Ahl"), true));
    auto users = ReadBytes(UsersFilePath());
    ASSERT_EQ(users.size(), 3 * 1256u);
    const std::vector<uint8_t> whole = users;
    users.resize(c.keep);
    WriteBytes(UsersFilePath(), users);

    TScriptedMessageBoxes boxes;
    if (c.byName) {
      EXPECT_TRUE(FindUser(0, "PER", false));
    } else {
      LoadUserList();
      ASSERT_EQ(UserList->size(), 3u) << "a user the mirror holds whole is missing from the list";
    }
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "The users file was cut short and has been repaired");
    EXPECT_NE(boxes.Shown[0].Message.indexOf("Stina Ahl"), -1);
    // The file is whole again, the incomplete bytes kept beside it.
    EXPECT_EQ(ReadBytes(UsersFilePath()), whole);
    const bool partial = c.keep % 1256 != 0;
    EXPECT_EQ(DataFileExists(UsersFilePath() + ".torn"), partial);
    if (partial) {
      EXPECT_EQ(ReadBytes(UsersFilePath() + ".torn").size(), c.keep % 1256);
    }
    // Said once: the next look finds nothing to repair.
    UserList.reset();
    LoadUserList();
    EXPECT_EQ(UserList->size(), 3u);
    EXPECT_TRUE(FindUser(9, "", false));
    EXPECT_EQ(boxes.Shown.size(), 1u);
  }
}

// A user deleted stays deleted: its freed record is no cut.
TEST(DataAxsUsers, ADeletedUserIsNotBroughtBackFromTheMirror) {
  FreshDataStore("cut-deleted");
  ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
  ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
  // Freed in the users file only, as an older program left a deletion.
  auto users = ReadBytes(UsersFilePath());
  Put16(users, 1256, 0);
  Put32(users, 1256 + 1252, ZCrc(users.data() + 1256, 1252));
  WriteBytes(UsersFilePath(), users);
  TScriptedMessageBoxes boxes;
  LoadUserList();
  EXPECT_EQ(UserList->size(), 1u);
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(ReadBytes(UsersFilePath()), users);
}

TEST(DataAxsUsers, ListIsSortedSkipsDamagedRecordsAndKeepsSelection) {
  FreshDataStore("list");
  ASSERT_TRUE(SaveUser(User(1, "a", "Anna_Berg"), true));
  ASSERT_TRUE(SaveUser(User(2, "b", "Carl_Adams"), true));
  ASSERT_TRUE(SaveUser(User(3, "c", "Zoe"), true));
  ASSERT_TRUE(SaveUser(User(4, "d", "Dan_Cole"), true));
  auto b = ReadBytes(UsersFilePath());
  b[3 * 1256 + 70] ^= 4;  // Dan's record
  WriteBytes(UsersFilePath(), b);

  TScriptedMessageBoxes boxes;
  LoadUserList();
  EXPECT_EQ(boxes.Shown.size(), 1u);
  ASSERT_EQ(UserList->size(), 3u);
  EXPECT_EQ((*UserList)[0].Text, "Adams, Carl");
  EXPECT_EQ((*UserList)[1].Text, "Berg, Anna");
  EXPECT_EQ((*UserList)[2].Text, "Zoe");
  ASSERT_TRUE(SelectedUser);
  EXPECT_EQ(SelectedUser->User.UserId, 2);  // the first entry

  SelectedUser = (*UserList)[1].Object;
  ASSERT_TRUE(FindUser(3, "", true));
  ASSERT_TRUE(SaveUser(User(5, "e", "Ada_Aas"), true));
  LoadUserList();
  ASSERT_EQ(UserList->size(), 4u);
  EXPECT_EQ(SelectedUser->User.UserId, 1);
  // CurrentUser is the list's object for that user: one object, not two.
  auto it = std::find_if(UserList->begin(), UserList->end(), [](const TUserEntry& e) { return e.Object == CurrentUser; });
  ASSERT_NE(it, UserList->end());
  EXPECT_EQ(CurrentUser->User.UserId, 3);

  // Making another user current leaves the list's object for user 3 intact.
  auto three = CurrentUser;
  ASSERT_TRUE(FindUser(1, "", true));
  EXPECT_EQ(three->User.UserId, 3);
  EXPECT_EQ(CurrentUser->User.UserId, 1);
}

TEST(DataAxsUsers, CurrentUserMissingFromFileIsAddedToList) {
  FreshDataStore("current");
  ASSERT_TRUE(SaveUser(User(1, "a", "Anna_Berg"), true));
  CurrentUser = std::make_shared<TUserInfo>();
  CurrentUser->User = User(9, "x", "Xena_Zed");
  LoadUserList();
  ASSERT_EQ(UserList->size(), 2u);
  EXPECT_EQ((*UserList)[1].Object, CurrentUser);
}

TEST(DataAxsUsers, FillUserListFilters) {
  FreshDataStore("fill");
  ASSERT_TRUE(SaveUser(User(1, "g", "G", xsGuest, 0), true));
  ASSERT_TRUE(SaveUser(User(2, "s", "S", xsStudent, 7), true));
  ASSERT_TRUE(SaveUser(User(3, "t", "T", xsTeacher, 7), true));
  ASSERT_TRUE(SaveUser(User(4, "a", "A", xsAdministrator, 0), true));
  ASSERT_TRUE(SaveUser(User(5, "u", "U", xsStudioUser, 0), true));
  LoadUserList();
  struct {
    int access, cls;
    std::vector<int> ids;
  } cases[] = {{-1, -1, {1, 2, 3, 4, 5}}, {1, -1, {2, 5}}, {2, -1, {3}},       {4, -1, {4}},
               {3, -1, {2, 3, 5}},     {-1, 7, {2, 3}},   {-1, 0, {1, 4, 5}}, {1, 7, {2}}};
  for (const auto& c : cases) {
    TUserEntries list;
    FillUserList(list, c.access, c.cls);
    std::vector<int> ids;
    for (auto& e : list) ids.push_back(e.Object->User.UserId);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.access << " " << c.cls;
  }
}

TEST(DataAxsUsers, CountAdministratorsFallsBackToMirror) {
  FreshDataStore("admins");
  ASSERT_TRUE(SaveUser(User(1, "a", "A", xsAdministrator), true));
  ASSERT_TRUE(SaveUser(User(2, "b", "B", xsAdministrator), true));
  ASSERT_TRUE(SaveUser(User(3, "c", "C", xsStudent), true));
  EXPECT_EQ(CountAdministrators(), 2);
  WriteBytes(UsersFilePath(), {});
  EXPECT_EQ(CountAdministrators(), 2);
}

TEST(DataAxsUsers, NameParts) {
  struct {
    const char* full;
    const char* first;
    const char* second;
    const char* display;
    const char* sort;
  } cases[] = {
      {"Anna_Berg", "Anna", "Berg", "Anna Berg", "Berg, Anna"},
      {"Solo", "Solo", "", "Solo ", "Solo"},
      {"Anna\u00A7Berg", "Anna", "Berg", "Anna Berg", "Berg, Anna"},
      {"A_B_C", "A", "B_C", "A B_C", "B_C, A"},
      {"", "", "", " ", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirstNamePart(c.full), c.first) << c.full;
    EXPECT_EQ(SecondNamePart(c.full), c.second) << c.full;
    EXPECT_EQ(UserDisplayName(c.full), c.display) << c.full;
    EXPECT_EQ(UserSortName(c.full), c.sort) << c.full;
  }
}

TEST(DataAxsUsers, ValidUserNames) {
  for (const char* ok : {"", "anna", "Anna Berg", "o'neil", "\u00E5sa"}) EXPECT_TRUE(IsValidUserName(ok)) << ok;
  for (const char* bad : {"a\"b", "a*", "a+b", "a/b", "a:b", "a;b", "a<b", "a=b", "a>b", "a?b", "a[b", "a\\b",
                          "a]b", "a|b", "a\tb", "\x1f"})
    EXPECT_FALSE(IsValidUserName(bad)) << bad;
}

TEST(DataAxsUsers, PasswordIsASaltedDigest) {
  TFileUserV5 a = User(1, "a", "A"), b = User(2, "b", "B");
  SetUserPassword(a, "s3cret");
  SetUserPassword(b, "s3cret");
  EXPECT_TRUE(UserHasPassword(a));
  EXPECT_NE(std::memcmp(a.Password, b.Password, 32), 0);  // salted
  const std::string field(reinterpret_cast<const char*>(a.Password), 32);
  EXPECT_EQ(field.find("s3cret"), std::string::npos);
  EXPECT_EQ(UnscrambleText(a.Password), "");  // the digest is not reversible
  EXPECT_TRUE(VerifyUserPassword(a, "s3cret"));
  EXPECT_FALSE(VerifyUserPassword(a, "s3cret "));
  EXPECT_FALSE(VerifyUserPassword(a, ""));
  SetUserPassword(a, "");
  EXPECT_FALSE(UserHasPassword(a));
  EXPECT_TRUE(VerifyUserPassword(a, ""));
}

TEST(DataAxsUsers, WrongPasswordMakesNobodyCurrent) {
  FreshDataStore("password");
  TFileUserV5 u = User(1, "kim", "Kim_Ro");
  SetUserPassword(u, "pw");
  ASSERT_TRUE(SaveUser(u, true));
  EXPECT_FALSE(CheckUserPassword("kim", "PW"));
  EXPECT_FALSE(CurrentUser);
  EXPECT_FALSE(CheckUserPassword("nobody", ""));
  EXPECT_TRUE(CheckUserPassword("KIM", "pw"));
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.UserId, 1);
}

TEST(DataAxsUsers, OldScrambledPasswordIsAcceptedOnceAndReplacedByItsDigest) {
  FreshDataStore("upgrade");
  TFileUserV5 u = User(1, "kim", "Kim_Ro");
  ScrambleText(u.Password, "old pw");
  EXPECT_EQ(UnscrambleText(u.Password), "old pw");
  ASSERT_TRUE(SaveUser(u, true));
  EXPECT_FALSE(CheckUserPassword("kim", "old"));
  EXPECT_TRUE(CheckUserPassword("kim", "old pw"));
  for (const std::string& path : {UsersFilePath(), UsersMirrorPath()}) {
    const auto b = ReadBytes(path);
    TFileUserV5 stored;
    std::memcpy(&stored, b.data(), 1256);
    EXPECT_TRUE(UserRecordValid(stored));
    EXPECT_NE(UnscrambleText(stored.Password), "old pw") << path;
    bool upgraded = true;
    EXPECT_TRUE(VerifyUserPassword(stored, "old pw", &upgraded));
    EXPECT_FALSE(upgraded) << path;
  }
}

TEST(DataAxsUsers, StatisticsSumCountsSeparately) {
  FreshDataStore("stats");
  SetDataNow([] { return 45100.5; });
  StatisticsDays = 6;
  // Exercise 1: two results of 65,535 correct answers must not carry into the asked count.
  ASSERT_TRUE(AppendResult(Result(1, 1, 45099.0, 65535, 65535), {}));
  ASSERT_TRUE(AppendResult(Result(1, 1, 45100.0, 65535, 65535), {}));
  // Exercise 5 stores percentages: 80 and 90 average to 85.
  ASSERT_TRUE(AppendResult(Result(1, 5, 45097.0, 80, 10), {}));
  ASSERT_TRUE(AppendResult(Result(1, 5, 45098.0, 90, 10), {}));
  // Outside the period.
  ASSERT_TRUE(AppendResult(Result(1, 1, 45094.4, 1, 1), {}));
  // A damaged exercise number is skipped, not used as an index.
  ASSERT_TRUE(AppendResult(Result(1, 40, 45100.0, 1, 1), {}));

  TUserInfo info;
  info.User = User(1, "a", "Anna_Berg");
  CalcUserStatistics(info, true);
  const auto& c = info.Calculated;
  EXPECT_TRUE(c.Valid);
  EXPECT_EQ(c.DisplayName, "Anna Berg");
  EXPECT_EQ(c.Items[1].Counts.Correct, 131070u);
  EXPECT_EQ(c.Items[1].Counts.Asked, 131070u);
  EXPECT_EQ(c.Items[1].ResultCount, 2);
  EXPECT_DOUBLE_EQ(c.Items[1].Duration, 1.0);
  EXPECT_DOUBLE_EQ(c.Items[1].AnswerTime, 4.0 / 131070.0);
  EXPECT_DOUBLE_EQ(c.Items[1].LastDate, 45100.0);
  EXPECT_EQ(c.Items[1].LastLessonName, "L45100");
  EXPECT_EQ(c.Items[5].Counts.Correct, 85u);
  EXPECT_EQ(c.Items[5].Counts.Asked, 20u);
  EXPECT_EQ(c.Items[5].LastCounts.Correct, 90u);
  EXPECT_EQ(c.Items[2].ResultCount, 0);

  // A one-day period counts only the last 24 hours.
  StatisticsDays = 1;
  CalcUserStatistics(info, true);
  EXPECT_EQ(info.Calculated.Items[1].ResultCount, 1);
  EXPECT_EQ(info.Calculated.Items[5].ResultCount, 0);
  SetDataNow(nullptr);
}

// At start-up the working user's statistics come from a worker thread that
// reads the results file itself: the same figures as from the loaded list
// (a result marked damaged counts, a torn tail does not, of two results
// with one date the later is the last), taken in by the event loop; a
// recalculation meanwhile wins over them.
TEST(DataAxsUsers, StatisticsReadInTheBackgroundMatchTheLoadedOnes) {
  FreshDataStore("stats-background");
  SetDataNow([] { return 45100.5; });
  StatisticsDays = 6;
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(AppendResult(Result(1, 1 + i % 12, 45093.0 + i * 0.125, i % 11, 10), {}));
  TFileResultHeadV5 first = Result(1, 3, 45100.25, 4, 10), second = first;
  first.LessonName.Assign("first");
  second.LessonName.Assign("second");
  ASSERT_TRUE(AppendResult(first, {}));
  ASSERT_TRUE(AppendResult(second, {}));
  const std::string path = DataFolderPath() + ResultFileNameOf(1);
  {
    // The tenth result marked damaged (its check inverted), then a torn
    // tail: a whole head whose check fails.
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = 9 * qint64(sizeof(TFileResultHeadV5)) + qint64(offsetof(TFileResultHeadV5, Crc));
    uint32_t crc = 0;
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.read(reinterpret_cast<char*>(&crc), 4), 4);
    crc = ~crc;
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&crc), 4), 4);
    TFileResultHeadV5 torn = Result(1, 2, 45100.0, 5, 10);
    torn.Crc = 0x12345678;
    ASSERT_TRUE(f.seek(f.size()));
    ASSERT_EQ(f.write(reinterpret_cast<const char*>(&torn), sizeof torn), qint64(sizeof torn));
  }
  TUserInfo loaded;
  loaded.User = User(1, "a", "Anna_Berg");
  ResultList.reset();
  CalcUserStatistics(loaded, true);
  ASSERT_EQ(loaded.Calculated.Items[3].LastLessonName, "second");
  ASSERT_EQ(loaded.Calculated.Items[2].ResultCount, 4);  // the torn one not among them

  CurrentUser = std::make_shared<TUserInfo>();
  CurrentUser->User = loaded.User;
  ResultList.reset();
  CalcUserStatisticsInBackground(*CurrentUser);
  EXPECT_FALSE(CurrentUser->Calculated.Valid);
  EXPECT_EQ(CurrentUser->Calculated.DisplayName, "Anna Berg");
  EXPECT_FALSE(ResultList) << "the store's list is left alone";
  for (int i = 0; i < 10000 && !CurrentUser->Calculated.Valid; ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  ASSERT_TRUE(CurrentUser->Calculated.Valid);
  for (int e = 1; e <= 12; ++e) {
    const TCalculateItem &a = loaded.Calculated.Items[e], &b = CurrentUser->Calculated.Items[e];
    EXPECT_EQ(b.ResultCount, a.ResultCount) << e;
    EXPECT_EQ(b.Counts.Correct, a.Counts.Correct) << e;
    EXPECT_EQ(b.Counts.Asked, a.Counts.Asked) << e;
    EXPECT_DOUBLE_EQ(b.Duration, a.Duration) << e;
    EXPECT_DOUBLE_EQ(b.AnswerTime, a.AnswerTime) << e;
    EXPECT_DOUBLE_EQ(b.LastDate, a.LastDate) << e;
    EXPECT_EQ(b.LastLessonName, a.LastLessonName) << e;
    EXPECT_EQ(b.LastCounts.Correct, a.LastCounts.Correct) << e;
  }

  // Recalculated (a one-day period) before the worker's figures arrive.
  ResultList.reset();
  CalcUserStatisticsInBackground(*CurrentUser);
  StatisticsDays = 1;
  CalcUserStatistics(*CurrentUser, true);
  const int lastDay = CurrentUser->Calculated.Items[3].ResultCount;
  QThreadPool::globalInstance()->waitForDone();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(CurrentUser->Calculated.Items[3].ResultCount, lastDay);
  EXPECT_LT(lastDay, loaded.Calculated.Items[3].ResultCount);
  CurrentUser.reset();
  SetDataNow(nullptr);
}

// A failure while adding up one user's results shows a box naming the user
// and leaves the statistics marked invalid; the caller goes on, and the
// names are still filled in.
TEST(DataAxsUsers, StatisticsThatFailAreReportedAndTheProgramGoesOn) {
  FreshDataStore("statsfail");
  ASSERT_TRUE(AppendResult(Result(1, 1, 45099.0, 3, 4), {}));
  SetLanguageText(5035, "No statistics for %s");
  StatisticsDays = 6;
  TUserInfo info;
  info.User = User(1, "a", "Anna_Berg");
  info.Calculated.Valid = true;  // from an earlier calculation
  SetDataNow([]() -> double { throw std::runtime_error("out of memory"); });
  TScriptedMessageBoxes boxes;
  EXPECT_NO_THROW(CalcUserStatistics(info, true));
  SetDataNow(nullptr);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "No statistics for Anna_Berg");
  EXPECT_EQ(boxes.Shown[0].Message, "out of memory");
  EXPECT_FALSE(info.Calculated.Valid);
  EXPECT_EQ(info.Calculated.DisplayName, "Anna Berg");
  ClearLanguageTexts();

  // The next calculation that succeeds makes them valid again.
  SetDataNow([] { return 45100.5; });
  CalcUserStatistics(info, true);
  SetDataNow(nullptr);
  EXPECT_TRUE(info.Calculated.Valid);
  EXPECT_EQ(info.Calculated.Items[1].ResultCount, 1);
  EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST(DataAxsUsers, RemoveClassFromUsers) {
  FreshDataStore("removeclass");
  ASSERT_TRUE(SaveUser(User(1, "a", "A", xsStudent, 5), true));
  ASSERT_TRUE(SaveUser(User(2, "b", "B", xsStudent, 6), true));
  LoadUserList();
  ASSERT_TRUE(RemoveClassFromUsers(5));
  TFileUserV5 a, b;
  ASSERT_TRUE(FindUser(1, "", false, &a));
  ASSERT_TRUE(FindUser(2, "", false, &b));
  EXPECT_EQ(a.ClassId, 0);
  EXPECT_EQ(b.ClassId, 6);
  EXPECT_EQ(UserList->front().Object->User.ClassId, 0);
  // The mirror follows.
  const auto m = ReadBytes(UsersMirrorPath());
  EXPECT_EQ(m[1248] | m[1249] << 8, 0);
  EXPECT_EQ(Get32(m, 1252), ZCrc(m.data(), 1252));
}

TEST(DataAxsUsers, LegacyCodePageStore) {
  FreshDataStore("userlegacy");
  const auto savedCommon = CommonData;
  const auto savedSettings = ProgramSettingsRec;
  CommonData.Utf8Texts = 0;
  ProgramSettingsRec.Language.Assign("english");
  TFileUserV5 u = User(1, "\u00E5sa", "\u00C5sa_\u00D6berg");
  ScrambleText(u.Password, "p\u00E4");
  ASSERT_TRUE(SaveUser(u, true));
  const auto b = ReadBytes(UsersFilePath());
  EXPECT_EQ(b[5], 0xE5);
  EXPECT_EQ(b[69], 0xC5);
  EXPECT_EQ(Get32(b, 1252), ZCrc(b.data(), 1252));
  TFileUserV5 stored;
  std::memcpy(&stored, b.data(), 1256);
  EXPECT_EQ(UnscrambleText(stored.Password), "p\xE4");  // scrambled in the legacy page too

  TFileUserV5 found;
  ASSERT_TRUE(FindUser(0, "\u00C5SA", false, &found));
  EXPECT_EQ(found.UserName.Str(), "\u00C5SA");
  EXPECT_EQ(found.FullName.Str(), "\u00C5sa_\u00D6berg");
  EXPECT_TRUE(CheckUserPassword("\u00E5sa", "p\u00E4"));
  CommonData = savedCommon;
  ProgramSettingsRec = savedSettings;
}

TEST(DataAxsUsers, StatisticsNameTheClassAndTheTutor) {
  FreshDataStore("statsnames");
  struct TServices : IUserServices {
    std::string TutorTitleOf(const tTutorSelection& s) override { return "Tutor kind " + std::to_string(s.TutorKind); }
    void ProgressStart(int) override {}
    void ProgressStep(int) override {}
    void ProgressEnd() override {}
  } services;
  SetUserServices(&services);
  tFileClassV5 c;
  c.ClassId = 2;
  c.ClassName.Assign("Choir");
  ASSERT_TRUE(SaveClass(c));
  ASSERT_TRUE(SaveUser(User(1, "a", "Anna_Berg", xsStudent, 2), true));
  ASSERT_TRUE(SaveUser(User(2, "b", "Bo", xsStudent, 0), true));
  LoadUserList();
  CalcStatisticsOfUsers(false);
  SetUserServices(nullptr);
  ASSERT_EQ(UserList->size(), 2u);
  const auto& anna = (*UserList)[0].Object->Calculated;
  EXPECT_TRUE(anna.Valid);
  EXPECT_EQ(anna.ClassText, "Choir");
  EXPECT_EQ(anna.DisplayName, "Anna Berg");
  EXPECT_EQ(anna.TutorTitle, "Tutor kind 0");
  EXPECT_EQ((*UserList)[1].Object->Calculated.ClassText, "");
}

TEST(DataAxsUsers, ReloadUserReadsByIdFromFileOrMirror) {
  FreshDataStore("reload");
  ASSERT_TRUE(SaveUser(User(3, "dag", "Dag_Berg"), true));
  TFileUserV5 rec = User(3, "stale", "Stale_Name");
  ASSERT_TRUE(ReloadUser(rec));
  EXPECT_EQ(rec.FullName.Str(), "Dag_Berg");
  EXPECT_EQ(rec.UserName.Str(), "dag");  // no upper-casing here
  const auto good = ReadBytes(UsersFilePath());
  auto b = good;
  b[600] ^= 2;
  WriteBytes(UsersFilePath(), b);
  rec = User(3, "", "");
  ASSERT_TRUE(ReloadUser(rec));  // from the mirror
  EXPECT_EQ(rec.FullName.Str(), "Dag_Berg");
  EXPECT_EQ(ReadBytes(UsersFilePath()), b);  // no write-back
  TFileUserV5 none = User(9, "x", "X");
  EXPECT_FALSE(ReloadUser(none));
  EXPECT_EQ(none.FullName.Str(), "X");
}

TEST(DataAxsUsers, ResultsOfTheSelectedUser) {
  FreshDataStore("selectedresults");
  ASSERT_TRUE(SaveUser(User(4, "e", "Eva"), true));
  ASSERT_TRUE(AppendResult(Result(4, 2, 45000, 1, 1), {}));
  LoadUserList();
  ASSERT_EQ(SelectedUserId(), 4);
  ASSERT_TRUE(LoadResults(0));
  EXPECT_EQ(ResultListOwner, 4);
  EXPECT_EQ(ResultList->size(), 1u);
  EXPECT_EQ(ResultFileName, "Results/Res004.da5");
}


namespace {
// What a failure at each step of a deletion leaves: the user whole (found by
// id and by name in either file, results and settings kept) or gone from
// both files; and the result tells which.
TEST(DataAxsUsers, ADeletionThatFailsAtAnyStepLeavesTheUserWholeOrGone) {
  struct Case {
    const char* name;
    std::string failing;  // file whose writes fail ("" none)
    bool holdUsersFile;   // another program holds the users file; its busy box is cancelled
    bool gone;            // the user is gone afterwards
  };
  // A users file whose writes all fail still had the freeing write's bytes
  // down (its journal), which the next open puts in place: that user is gone.
  const std::vector<Case> cases = {
      {"users file busy", "", true, false},
      {"mirror cannot be written", "Users.re5", false, false},
      {"users file cannot be written", "Users.da5", false, true},
      {"settings record cannot be freed", "Setting.da5", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDataStore("delete-steps");
    ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
    ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
    ASSERT_TRUE(AppendResult(Result(7, 1, 45000, 1, 1), {}));
    ProgramSettingsRec = DefaultSettings();
    ProgramSettingsRec.GuitarTuning = 6;
    ASSERT_TRUE(SaveSettings(7));
    LoadUserList();

    TScriptedMessageBoxes boxes;
    bool deleted = true;
    {
      std::unique_ptr<TForkHolder> holder;
      if (c.holdUsersFile) {
        SetDataFileRetryPause([](int) {});
        holder = std::make_unique<TForkHolder>(UsersFilePath());
        ASSERT_TRUE(holder->Held());
        for (int i = 0; i < 20; ++i) boxes.Script({IDCANCEL});
      }
      if (!c.failing.empty())
        SetFileFaultHook([&](TFileCall call, const std::string& path) {
          return call == TFileCall::Write && path.ends_with(c.failing) ? TFileFault::Fail : TFileFault::Go;
        });
      deleted = DeleteUser(7);
      SetFileFaultHook(nullptr);
      SetDataFileRetryPause(nullptr);
    }
    EXPECT_FALSE(deleted) << "a deletion that did not wholly happen was told as done";
    EXPECT_FALSE(boxes.Shown.empty()) << "the failure was not said";
    UserList.reset();
    EXPECT_EQ(FindUser(7, "", false), !c.gone);
    EXPECT_EQ(FindUser(0, "olle", false), !c.gone);
    // The mirror agrees with the users file, as the next open reads it
    // (unless it could not be written at all).
    TFileUserV5 inMirror;
    std::vector<uint8_t> mirror;
    TDataFile mirrorFile;
    ASSERT_TRUE(mirrorFile.OpenForReading(UsersMirrorPath()) && mirrorFile.ReadAll(mirror));
    ASSERT_GE(mirror.size(), 1256u);
    std::memcpy(&inMirror, mirror.data(), sizeof inMirror);
    if (c.failing != "Users.re5") {
      EXPECT_EQ(inMirror.UserId, c.gone ? 0 : 7);
    }
    // Said as what happened: a file another program held is said to be so
    // (also where no language file was read).
    const QString said = boxes.Shown.back().Message;
    EXPECT_NE(said.indexOf(c.gone ? "was deleted" : "is still there"), -1) << said.toStdString();
    if (c.holdUsersFile) {
      EXPECT_TRUE(boxes.Shown.front().Message.startsWith("The file is in use by another program."))
          << boxes.Shown.front().Message.toStdString();
    }
    if (!c.gone) {
      EXPECT_TRUE(DataFileExists(ResultsFolderPath() + "Res007.da5"));
      ProgramSettingsRec = DefaultSettings();
      ASSERT_TRUE(LoadSettings(7));
      EXPECT_EQ(ProgramSettingsRec.GuitarTuning, 6);
    }
    EXPECT_TRUE(FindUser(8, "", false));
  }
}
}  // namespace

namespace {
// A store with users 7 and 8, a result and a settings record of user 7.
void StoreWithTwoUsers() {
  FreshDataStore("delete-sweep");
  ASSERT_TRUE(SaveUser(User(7, "olle", "Olle_Berg"), true));
  ASSERT_TRUE(SaveUser(User(8, "per", "Per_Ek"), true));
  ASSERT_TRUE(AppendResult(Result(7, 1, 45000, 1, 1), {}));
  ProgramSettingsRec = DefaultSettings();
  ASSERT_TRUE(SaveSettings(7));
  LoadUserList();
}

bool InList(int id) {
  return UserList && std::any_of(UserList->begin(), UserList->end(),
                                 [&](const TUserEntry& e) { return e.Object->User.UserId == id; });
}
}  // namespace

// A deletion that fails at any one file call leaves the user wholly there
// (both records, found by id and by name, in the list) or wholly gone (in
// neither file, nor in the list), and what it says is what happened.
TEST(DataAxsUsers, ADeletionFailingAtAnyFileCallLeavesTheUserWholeOrGoneAndSaysWhich) {
  StoreWithTwoUsers();
  int calls = 0;
  SetFileFaultHook([&](TFileCall, const std::string&) {
    ++calls;
    return TFileFault::Go;
  });
  {
    TScriptedMessageBoxes boxes;
    ASSERT_TRUE(DeleteUser(7));
  }
  SetFileFaultHook(nullptr);
  ASSERT_GT(calls, 4);
  int there = 0, gone = 0;
  for (int failing = 0; failing < calls; ++failing) {
    SCOPED_TRACE("file call " + std::to_string(failing + 1) + " of " + std::to_string(calls) + " fails");
    StoreWithTwoUsers();
    TScriptedMessageBoxes boxes;
    int call = 0;
    SetFileFaultHook([&](TFileCall, const std::string&) { return call++ == failing ? TFileFault::Fail : TFileFault::Go; });
    const bool deleted = DeleteUser(7);
    SetFileFaultHook(nullptr);
    const bool listed = InList(7);
    // As the next start sees it.
    UserList.reset();
    CurrentUser.reset();
    SelectedUser.reset();
    const bool byId = FindUser(7, "", false), byName = FindUser(0, "olle", false);
    LoadUserList();
    const bool listedAfter = InList(7);
    EXPECT_EQ(byId, byName);
    EXPECT_EQ(byId, listedAfter);
    EXPECT_EQ(listed, listedAfter) << "the list in memory does not show what the files hold";
    EXPECT_TRUE(InList(8));
    if (deleted) {
      EXPECT_FALSE(byId);
      EXPECT_TRUE(boxes.Shown.empty());
      continue;
    }
    // Not wholly done: said, and said as what happened.
    ASSERT_FALSE(boxes.Shown.empty());
    const QString said = boxes.Shown.back().Caption + "\n" + boxes.Shown.back().Message;
    if (byId) {
      ++there;
      EXPECT_NE(said.indexOf("is still there"), -1) << said.toStdString();
      EXPECT_TRUE(DataFileExists(ResultsFolderPath() + "Res007.da5"));
    } else {
      ++gone;
      EXPECT_NE(said.indexOf("was deleted"), -1) << said.toStdString();
    }
  }
  RecordProperty("failing_calls", calls);
  RecordProperty("user_still_there", there);
  RecordProperty("user_gone", gone);
}

// A save whose users file took the record but whose mirror could not be
// written is a saved user, said as such: the next start finds the change,
// the mirror keeps its older copy, and the user's next save brings it up.
TEST(DataAxsUsers, AMirrorThatCouldNotBeWrittenLeavesTheUserSavedAndSaysSo) {
  struct TCase {
    const char* Name;
    TFileUserV5 Saved;
    std::optional<std::string> MirrorBefore;  // the full name the mirror held, if any
  };
  const TCase cases[] = {{"new user", User(3, "cy", "Cy_New"), std::nullopt},
                         {"changed user", User(2, "carl", "Carl_Changed"), "Carl_Dahl"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FreshDataStore("mirror-fails");
    ASSERT_TRUE(SaveUser(User(1, "ann", "Anna_Berg"), true));
    ASSERT_TRUE(SaveUser(User(2, "carl", "Carl_Dahl"), true));
    const auto mirror = ReadBytes(UsersMirrorPath());
    TScriptedMessageBoxes boxes;
    int mirrorWrites = 0;
    SetFileFaultHook([&](TFileCall call, const std::string& path) {
      return call == TFileCall::Write && path == UsersMirrorPath() && ++mirrorWrites == 1 ? TFileFault::Fail
                                                                                         : TFileFault::Go;
    });
    const bool saved = SaveUser(c.Saved, true);
    SetFileFaultHook(nullptr);
    EXPECT_TRUE(saved);
    ASSERT_FALSE(boxes.Shown.empty());
    for (const auto& b : boxes.Shown) EXPECT_FALSE(b.Caption.contains("Could not")) << b.Caption.toStdString();
    EXPECT_EQ(boxes.Shown.back().Caption.toStdString(),
              UserDisplayName(c.Saved.FullName.Str()) + " was saved, but its copy kept for repairs could not be updated");
    EXPECT_EQ(ReadBytes(UsersMirrorPath()), mirror);

    // As the next start finds it.
    UserList.reset();
    TFileUserV5 found;
    ASSERT_TRUE(FindUser(c.Saved.UserId, "", false, &found));
    EXPECT_EQ(found.FullName.Str(), c.Saved.FullName.Str());
    LoadUserList();
    EXPECT_TRUE(InList(c.Saved.UserId));

    // The next save of the user writes the mirror too.
    ASSERT_TRUE(SaveUser(c.Saved, true));
    std::set<std::string> names;
    const auto now = ReadBytes(UsersMirrorPath());
    for (size_t at = 0; at + 1256 <= now.size(); at += 1256) {
      TFileUserV5 r;
      std::memcpy(&r, now.data() + at, 1256);
      if (r.UserId == c.Saved.UserId && UserRecordValid(r)) names.insert(r.FullName.Str());
    }
    EXPECT_EQ(names, std::set<std::string>{c.Saved.FullName.Str()});
    if (c.MirrorBefore) {
      EXPECT_EQ(now.size(), mirror.size());
    }
  }
}
