// SPDX-License-Identifier: GPL-3.0-or-later
// A data file found damaged at start (a record cut short at its end) is
// named once per run with what was done; every whole record is kept and the
// rest is back at the defaults.
#include <gtest/gtest.h>

#include <functional>

#include "DataAxsStoreFixture.h"

using namespace hmdata;

namespace {

struct TDamagedFileCase {
  const char* Name;
  std::function<std::string()> Path;
  std::function<std::vector<uint8_t>()> Fixture;  // whole records and a cut one
  std::function<void()> Load;
  std::function<void()> CheckKept;
};

std::vector<uint8_t> DamagedClassFile() {
  std::vector<uint8_t> b(2 * 44, 0);
  hmdata::PutText(b, 0, "4c");
  hmdata::Put16(b, 40, 7);
  hmdata::PutText(b, 44, "5a");
  hmdata::Put16(b, 84, 9);
  b.resize(44 + 20);  // the second class cut short
  return b;
}

std::vector<uint8_t> DamagedSettingsFile() {
  std::vector<uint8_t> b(sizeof(TFileSettingsV5) * 2);
  TFileSettingsV5 one = DefaultSettings();
  one.UserId = 1;
  one.FontSize = 9;
  std::memcpy(b.data(), &one, sizeof one);
  TFileSettingsV5 two = DefaultSettings();
  two.UserId = 3;
  two.FontSize = 30;
  std::memcpy(b.data() + sizeof one, &two, sizeof two);
  b.resize(sizeof one + 500);  // user 3's record cut short
  return b;
}

const TDamagedFileCase kDamagedFiles[] = {
    {"class file", [] { return ClassFilePath(); }, DamagedClassFile, [] { LoadClassList(); },
     [] {
       ASSERT_EQ(ClassList->size(), 1u);
       EXPECT_EQ(ClassName(7), "4c");
       EXPECT_EQ(ClassName(9), "");
     }},
    {"settings file", [] { return SettingsFilePath(); }, DamagedSettingsFile,
     [] {
       LanguageDetected = false;
       LoadSettings(3);
     },
     [] {
       // User 3's record is gone: user 3 starts from user 1's, as one
       // without a record does; user 1's own record is whole.
       EXPECT_EQ(+ProgramSettingsRec.FontSize, 9);
       EXPECT_TRUE(LoadSettings(1));
       EXPECT_EQ(+ProgramSettingsRec.FontSize, 9);
     }},
};

}  // namespace

TEST(DamagedFilesAtStart, EachIsNamedOnceWithWhatWasDoneAndWholeRecordsKept) {
  for (const TDamagedFileCase& c : kDamagedFiles) {
    SCOPED_TRACE(c.Name);
    FreshDataStore((std::string("damaged-") + c.Name).c_str());
    WriteBytes(c.Path(), c.Fixture());
    TScriptedMessageBoxes boxes;
    c.Load();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Caption.contains(QString::fromStdString(c.Path())))
        << boxes.Shown[0].Caption.toStdString();
    EXPECT_TRUE(boxes.Shown[0].Message.contains("left out")) << boxes.Shown[0].Message.toStdString();
    c.CheckKept();
    c.Load();
    EXPECT_EQ(boxes.Shown.size(), 1u) << "said once per run";
  }
}

// A settings record cut short is cut off with its bytes kept aside, so the
// next start of any account finds the file whole and says nothing; the box
// names the user whose settings were lost where the record got as far as
// its user number.
TEST(DamagedFilesAtStart, ACutSettingsRecordIsNamedOnceForEveryStartWithWhoseItWas) {
  struct Case {
    const char* name;
    size_t cutAt;      // bytes of user 3's record left
    const char* said;  // in the message
  };
  for (const Case& c : {Case{"its user number there", 500, "held the settings of Olle:"},
                        Case{"one byte of it", 1, "the user they belonged to starts from the usual settings"}}) {
    SCOPED_TRACE(c.name);
    FreshDataStore("cut-settings");
    TFileUserV5 olle = DefaultUserRecord();
    olle.UserId = 3;
    olle.UserName.Assign("olle");
    olle.FullName.Assign("Olle");  // a one-part name is shown with a blank after it
    ASSERT_TRUE(SaveUser(olle, true));
    std::vector<uint8_t> b = DamagedSettingsFile();
    b.resize(sizeof(TFileSettingsV5) + c.cutAt);
    WriteBytes(SettingsFilePath(), b);
    TScriptedMessageBoxes boxes;
    LanguageDetected = false;
    LoadSettings(1);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Message.contains(c.said)) << boxes.Shown[0].Message.toStdString();
    EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(SettingsFilePath() + ".torn")));
    EXPECT_EQ(ReadBytes(SettingsFilePath()).size() % sizeof(TFileSettingsV5), 0u);
    EXPECT_EQ(ReadBytes(SettingsFilePath() + ".torn"),
              std::vector<uint8_t>(b.begin() + long(sizeof(TFileSettingsV5)), b.end()));
    // Other accounts' and users' next starts say nothing more.
    for (const uint16_t user : {uint16_t(1), uint16_t(2), uint16_t(3)}) {
      RenewDataModule();
      hmtest::ForgetLoadedDataLists();
      LoadSettings(user);
    }
    EXPECT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(LoadSettings(1));
    EXPECT_EQ(+ProgramSettingsRec.FontSize, 9);
  }
}
