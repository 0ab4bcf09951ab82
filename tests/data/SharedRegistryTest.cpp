// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/SharedRegistry.h"
#include "data/MacPlatform.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {
const QString kMain = QStringLiteral("\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0");
const QString kMidi = QStringLiteral("\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0\\MIDI");

// Reads in binary so CR and LF bytes compare exactly; a path that cannot be opened gives an empty
// string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Passes the running test's name to FreshDir and adds a trailing slash, so file names can be
// appended directly.
std::string Fresh() {
  return hmtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name())
             .toStdString() + "/";
}
}  // namespace

// Expects sections and keys in the order they were first written, and an empty value written as a
// bare "key=".
TEST(SharedRegistry, SectionsAreWrittenExactlyAsNamed) {
  const std::string file = Fresh() + "reg.ini";
  TIniFile ini(file);
  ini.WriteString(kMain, "Firsttime", "FALSE");
  ini.WriteString(kMidi, "InputDevice", "");
  ini.WriteString(kMidi, "OutputDevice", "");
  ini.WriteString(kMidi, "Syncrodelay", "120");
  // The MIDI section, the same before and after the changes below.
  const std::string midi =
      "[\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0\\MIDI]\n"
      "InputDevice=\n"
      "OutputDevice=\n"
      "Syncrodelay=120\n";
  // Sections are separated by one blank line, with none after the last section.
  EXPECT_EQ(ReadAll(file), "[\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0]\n"
                           "Firsttime=FALSE\n"
                           "\n" + midi);
  // A changed value is written over itself; a new one joins its section.
  ini.WriteString(kMain, "Firsttime", "TRUE");
  // A new key goes after the existing keys of its own section, before the blank line, so the MIDI
  // section that follows is left unchanged.
  ini.WriteString(kMain, "ExportPath", "/home/ann/export/");
  EXPECT_EQ(ReadAll(file), "[\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0]\n"
                           "Firsttime=TRUE\n"
                           "ExportPath=/home/ann/export/\n"
                           "\n" + midi);
}

// The hand-written file has CRLF endings, a ';' comment line, lower-cased names and spaces around
// a key.
TEST(SharedRegistry, ReadsAHandWrittenFile) {
  const std::string file = Fresh() + "reg.ini";
  std::ofstream(file, std::ios::binary)
      << "; shared settings\r\n"
         "[\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0]\r\n"
         "Firsttime=FALSE\r\n"
         "\r\n"
         "[\\software\\corvane\\harmonaut studio\\5.0\\midi]\r\n"
         " outputdevice = FluidSynth = GM\r\n"
         "Syncrodelay=\r\n";
  const TIniFile ini(file);
  EXPECT_TRUE(ini.ValueExists(kMain, "Firsttime"));
  EXPECT_EQ(ini.ReadString(kMain, "Firsttime", "TRUE"), "FALSE");
  // Section and key names match regardless of case, and the key is trimmed. The value is
  // everything after the first '=', so " outputdevice = FluidSynth = GM" yields " FluidSynth =
  // GM", keeping its leading space.
  EXPECT_EQ(ini.ReadString(kMidi, "OutputDevice", "x"), " FluidSynth = GM");
  EXPECT_TRUE(ini.ValueExists(kMidi, "Syncrodelay"));
  // A key with an empty value exists and reads as "", not as the default.
  EXPECT_EQ(ini.ReadString(kMidi, "Syncrodelay", "0"), "");
  EXPECT_FALSE(ini.ValueExists(kMidi, "InputDevice"));
  EXPECT_EQ(ini.ReadString(kMidi, "InputDevice", "none"), "none");
  // "\\SOFTWARE" is only a prefix of kMain's name, and a prefix does not match a section.
  EXPECT_FALSE(ini.ValueExists("\\SOFTWARE", "Firsttime"));
  EXPECT_TRUE(ini.SectionExists(kMidi));
}

TEST(SharedRegistry, LineBreaksCannotInjectLines) {
  const std::string file = Fresh() + "reg.ini";
  TIniFile ini(file);
  ini.WriteString(kMidi, "OutputDevice", "Synth\r\n[\\Evil]\nFirsttime=TRUE\rX");
  // Each CR, LF or CRLF becomes one space, so "Synth\r\n[\\Evil]" reads back as "Synth [\\Evil]"
  // and no new section or key line appears.
  EXPECT_EQ(ini.ReadString(kMidi, "OutputDevice", ""), "Synth [\\Evil] Firsttime=TRUE X");
  EXPECT_FALSE(ini.SectionExists("\\Evil"));
  EXPECT_EQ(ReadAll(file),
            "[\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0\\MIDI]\n"
            "OutputDevice=Synth [\\Evil] Firsttime=TRUE X\n");
}

TEST(SharedRegistry, MissingFileGivesDefaultsAndOtherProgramsSeeWrites) {
  const std::string file = Fresh() + "reg.ini";
  // Two objects share one file: every read sees the other object's writes, and a missing file
  // gives defaults rather than an error.
  TIniFile a(file), b(file);
  EXPECT_FALSE(a.ValueExists(kMain, "Firsttime"));
  EXPECT_EQ(a.ReadString(kMain, "Firsttime", "TRUE"), "TRUE");
  b.WriteString(kMain, "Firsttime", "FALSE");
  EXPECT_EQ(a.ReadString(kMain, "Firsttime", "TRUE"), "FALSE");
  a.DeleteKey(kMain, "Firsttime");
  EXPECT_FALSE(b.ValueExists(kMain, "Firsttime"));
  b.WriteString(kMidi, "InputDevice", "Keys");
  // Erasing the main section leaves the MIDI section and its key in place.
  b.EraseSection(kMain);
  EXPECT_FALSE(a.SectionExists(kMain));
  EXPECT_EQ(a.ReadString(kMidi, "InputDevice", ""), "Keys");
}

// A directory at the path makes reads throw TIniFileError, whereas a missing file only gives
// defaults.
TEST(SharedRegistry, UnreadableOrUnwritableStoreRaises) {
  const std::string dir = Fresh();
  ::mkdir((dir + "reg.ini").c_str(), 0755);  // something that is no file
  TIniFile ini(dir + "reg.ini");
  EXPECT_THROW(ini.ValueExists(kMain, "Firsttime"), TIniFileError);
  EXPECT_THROW(ini.ReadString(kMain, "Firsttime", "TRUE"), TIniFileError);
  // Constructing the object does not touch the path, so the directory made after construction is
  // only met by the write, which throws.
  TIniFile other(dir + "store.ini");
  ::mkdir((dir + "store.ini").c_str(), 0755);
  EXPECT_THROW(other.WriteString(kMain, "Firsttime", "FALSE"), TIniFileError);
}

TEST(SharedRegistry, CreateMakesTheHiddenSharedFolderOrReports) {
  TScriptedMessageBoxes boxes;
  // The old value is saved so it can be restored at the end; an unset variable is restored as an
  // empty value.
  const char* old = std::getenv("HARMONAUT_SHARED");
  const std::string saved = old ? old : "";
  const std::string dir = Fresh();
  ::umask(022);

  ::setenv("HARMONAUT_SHARED", (dir + "shared").c_str(), 1);
  // The folder comes from HARMONAUT_SHARED, with ".harmonaut/" added; the store's file is reg.ini
  // inside it.
  EXPECT_TRUE(CreateSharedRegistry());
  ASSERT_TRUE(SettingsStore);
  EXPECT_EQ(&RequireSettingsStore(), SettingsStore.get());
  EXPECT_EQ(SettingsStoreFolder, dir + "shared/.harmonaut/");
  EXPECT_EQ(SettingsStore->FileName(), dir + "shared/.harmonaut/reg.ini");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "shared/.harmonaut").c_str(), &st), 0);
  // Under umask 022 a plain mkdir cannot give 01777 (sticky and writable by everyone), so this
  // mode has to be set explicitly.
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  SettingsStore->WriteString(kMain, "Firsttime", "FALSE");
  EXPECT_TRUE(boxes.Shown.empty());

  std::ofstream(dir + "plain") << "x";
  ::setenv("HARMONAUT_SHARED", (dir + "plain").c_str(), 1);
  // A regular file where the folder should be makes creation fail: the store is cleared and a
  // single box reports it.
  EXPECT_FALSE(CreateSharedRegistry());
  EXPECT_FALSE(SettingsStore);
  // With no store, RequireSettingsStore still returns an object, but its reads throw.
  EXPECT_THROW(RequireSettingsStore().ReadString(kMain, "Firsttime", "TRUE"), TIniFileError);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error creating registry data");
  EXPECT_EQ(boxes.Shown[0].Message, "");

  ::setenv("HARMONAUT_SHARED", saved.c_str(), 1);
  ClearSharedTreeRoots();
}
