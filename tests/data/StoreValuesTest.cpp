// SPDX-License-Identifier: GPL-3.0-or-later
// Settings-store values: the first-start flag, the MIDI devices and the
// delay compensation in "reg.ini".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFile>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/MacPlatform.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "support/TestEnv.h"

namespace {

// Latin-1 QString copies of the two section names, because the store calls in these tests take
// their sections as QString.
const QString kMain = QString::fromLatin1(kProgramStoreSection);
const QString kMidi = QString::fromLatin1(kMidiStoreSection);

// Each test gets its own folder named after the test and a new store file in it. The device names
// start empty and the settings start at their defaults. boxes_ collects the message boxes so tests
// can count them and read their Caption and Message.
class StoreValues : public ::testing::Test {
 protected:
  // The last test calls SetUp again by hand, so every global it touches is reset here.
  void SetUp() override {
    dir_ = hmtest::FreshDir(QString("store-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name())
               .toStdString() + "/";
    // SettingsStore is the global store that the routines under test read and write. Pointing it
    // at this test's own reg.ini keeps tests from seeing each other's values.
    SettingsStore = std::make_unique<TIniFile>(dir_ + "reg.ini");
    InputDeviceName.clear();
    OutputDeviceName.clear();
    ProgramSettingsRec = DefaultSettings();
  }
  // Releasing the store here leaves the next SetUp to make a fresh one.
  // WithoutAStoreNothingIsReadOrWritten also relies on a null store.
  void TearDown() override { SettingsStore.reset(); }
  // Returns the raw text of reg.ini, or an empty string when it cannot be opened, for example when
  // a folder stands in its place. Tests compare it before and after a read to prove the read wrote
  // nothing.
  std::string FileText() const {
    QFile f(QString::fromStdString(dir_ + "reg.ini"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }

  std::string dir_;
  TScriptedMessageBoxes boxes_;
};

}  // namespace

TEST_F(StoreValues, FirstStartIsReportedOnce) {
  EXPECT_EQ(std::string(kProgramStoreSection), "\\SOFTWARE\\Corvane\\Harmonaut Studio\\5.0");
  // On an empty store the first call reports a first start and writes Firsttime=FALSE. The second
  // call reports none and leaves the file byte for byte as it was.
  EXPECT_TRUE(ReadFirstTimeFlag());
  EXPECT_EQ(SettingsStore->ReadString(kMain, "Firsttime", ""), "FALSE");
  const std::string after = FileText();
  EXPECT_NE(after.find("Firsttime=FALSE"), std::string::npos);
  EXPECT_FALSE(ReadFirstTimeFlag());
  EXPECT_EQ(FileText(), after);  // nothing written
  // Set back to "TRUE" by the user: the first-start behaviour once more.
  SettingsStore->WriteString(kMain, "Firsttime", "TRUE");
  EXPECT_TRUE(ReadFirstTimeFlag());
  EXPECT_FALSE(ReadFirstTimeFlag());
  EXPECT_TRUE(boxes_.Shown.empty());
}

// Only the exact text "TRUE" counts as a first start. "true" reads as false and is not rewritten.
TEST_F(StoreValues, FirstTimeFlagIsCaseSensitive) {
  SettingsStore->WriteString(kMain, "Firsttime", "true");
  const std::string before = FileText();
  EXPECT_FALSE(ReadFirstTimeFlag());
  EXPECT_EQ(FileText(), before);
}

TEST_F(StoreValues, StoreErrorIsShownAndStartGoesOn) {
  ::mkdir((dir_ + "reg.ini").c_str(), 0755);  // no readable file
  EXPECT_TRUE(ReadFirstTimeFlag());
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, "Error reading from registry");
  EXPECT_FALSE(boxes_.Shown[0].Message.isEmpty());
}

TEST_F(StoreValues, MidiValuesAreRead) {
  // Each case gives the delay text written, whether the key exists at all, and the expected
  // SoundCardDelay. Worked values: "120" gives 120, an empty value gives 0, a missing key gives 0,
  // and "65535", the top of uint16_t, is kept.
  struct Case { const char* delay; bool present; uint16_t want; };
  for (const Case c : {Case{"120", true, 120}, Case{"", true, 0}, Case{nullptr, false, 0},
                       Case{"65535", true, 65535}}) {
    // The section is erased on every pass so the missing case really has no key left over from the
    // case before it.
    SettingsStore->EraseSection(kMidi);
    if (c.present) SettingsStore->WriteString(kMidi, "Syncrodelay", c.delay);
    // Setting 300 first shows that each read replaces the delay rather than leaving it alone.
    ProgramSettingsRec.SoundCardDelay = 300;
    ReadMidiSettings();
    EXPECT_EQ(ProgramSettingsRec.SoundCardDelay, c.want) << (c.delay ? c.delay : "missing");
  }
  SettingsStore->WriteString(kMidi, "InputDevice", "USB Keys");
  SettingsStore->WriteString(kMidi, "OutputDevice", "");
  ReadMidiSettings();
  EXPECT_EQ(InputDeviceName, "USB Keys");
  EXPECT_EQ(OutputDeviceName, "");  // empty: the built-in synthesizer

  // ReadMidiValues leaves names alone when the store has none.
  std::string out = "Synth A", in = "Keys B";
  uint16_t delay = 9;
  SettingsStore->EraseSection(kMidi);
  // A section with no names leaves both name arguments as they were, while the delay is still set
  // to 0.
  ReadMidiValues(out, in, delay);
  EXPECT_EQ(out, "Synth A");
  EXPECT_EQ(in, "Keys B");
  EXPECT_EQ(delay, 0);
}

TEST_F(StoreValues, ABadDelayIsItsDefaultWithANoteAndCostsNothingElse) {
  // Each text here is refused: a non-number, a value above 65535, a negative value and a number
  // followed by a unit. The delay keeps the user's 40, InputDevice is still read, and one box
  // quotes "Syncrodelay=<text>".
  for (const char* bad : {"abc", "70000", "-1", "12ms"}) {
    // Boxes are cleared on each pass so the size check counts only this read's note.
    boxes_.Shown.clear();
    SettingsStore->WriteString(kMidi, "Syncrodelay", bad);
    SettingsStore->WriteString(kMidi, "InputDevice", "Keys");
    InputDeviceName = "old";
    ProgramSettingsRec.SoundCardDelay = 40;
    EXPECT_NO_THROW(ReadMidiSettings()) << bad;
    EXPECT_EQ(InputDeviceName, "Keys") << bad;  // read as ever
    EXPECT_EQ(int(ProgramSettingsRec.SoundCardDelay), 40) << bad;  // the user's own
    ASSERT_EQ(boxes_.Shown.size(), 1u) << bad;
    EXPECT_TRUE(boxes_.Shown[0].Message.contains(QString("Syncrodelay=") + bad)) << bad;
  }
  // Spaces around the number are accepted, so " 25 " reads as 25.
  SettingsStore->WriteString(kMidi, "Syncrodelay", " 25 ");
  ReadMidiSettings();
  EXPECT_EQ(int(ProgramSettingsRec.SoundCardDelay), 25);
}

// With empty names, both device keys are still written as empty values. The default "x" passed to
// ReadString shows that the keys exist and hold nothing. The second half checks that a write
// followed by a read gives back the names and the delay.
TEST_F(StoreValues, WriteMidiSettingsStoresNamesAndDelay) {
  ProgramSettingsRec.SoundCardDelay = 120;
  WriteMidiSettings();
  EXPECT_TRUE(SettingsStore->ValueExists(kMidi, "InputDevice"));
  EXPECT_TRUE(SettingsStore->ValueExists(kMidi, "OutputDevice"));
  EXPECT_EQ(SettingsStore->ReadString(kMidi, "InputDevice", "x"), "");
  EXPECT_EQ(SettingsStore->ReadString(kMidi, "OutputDevice", "x"), "");
  EXPECT_EQ(SettingsStore->ReadString(kMidi, "Syncrodelay", ""), "120");

  InputDeviceName = "Keys";
  OutputDeviceName = "FluidSynth";
  ProgramSettingsRec.SoundCardDelay = 0;
  WriteMidiSettings();
  InputDeviceName.clear();
  OutputDeviceName.clear();
  ProgramSettingsRec.SoundCardDelay = 5;
  ReadMidiSettings();
  EXPECT_EQ(InputDeviceName, "Keys");
  EXPECT_EQ(OutputDeviceName, "FluidSynth");
  EXPECT_EQ(ProgramSettingsRec.SoundCardDelay, 0);
  // MidiInDeviceName refers to the same object as InputDeviceName.
  EXPECT_EQ(&MidiInDeviceName, &InputDeviceName);
}

// With no store, the flag reports a first start and writing does nothing. Reading resets the name
// to empty and the delay to 0, the same values an empty store gives.
TEST_F(StoreValues, WithoutAStoreNothingIsReadOrWritten) {
  SettingsStore.reset();
  EXPECT_TRUE(ReadFirstTimeFlag());
  InputDeviceName = "Keys";
  ProgramSettingsRec.SoundCardDelay = 50;
  EXPECT_NO_THROW(WriteMidiSettings());
  EXPECT_NO_THROW(ReadMidiSettings());
  EXPECT_EQ(InputDeviceName, "");
  EXPECT_EQ(ProgramSettingsRec.SoundCardDelay, 0);
}

TEST_F(StoreValues, AnUnreadableStoreLeavesTheUsersSettingsAndIsSaidOnce) {
  // A folder, or a link to somewhere else, where the store file should be.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "symbolic link" : "folder");
    // Runs SetUp again so each case has a fresh store and default settings. boxes_ is not reset by
    // it, which is why the box count is taken just below.
    SetUp();
    const std::string path = dir_ + "reg.ini";
    if (link) {
      // In the shared folder the store is never read through a link.
      AddSharedTreeRoot(dir_);
      QFile other(QString::fromStdString(dir_ + "elsewhere.ini"));
      ASSERT_TRUE(other.open(QIODevice::WriteOnly));
      other.write("[x]\nSyncrodelay=999\n");
      other.close();
      ASSERT_EQ(::symlink((dir_ + "elsewhere.ini").c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    }
    ProgramSettingsRec.SoundCardDelay = 250;
    ProgramSettingsRec.GuitarTuning = 4;
    const size_t before = boxes_.Shown.size();
    EXPECT_TRUE(ReadFirstTimeFlag());
    EXPECT_NO_THROW(ReadMidiSettings());
    EXPECT_NO_THROW(ReadMidiSettings());
    EXPECT_EQ(ProgramSettingsRec.SoundCardDelay, 250);
    EXPECT_EQ(ProgramSettingsRec.GuitarTuning, 4);
    // Closing writes the values again: the same unreadable store is not said twice.
    EXPECT_NO_THROW(WriteMidiSettings());
    // A flag read, two MIDI reads and one write on the same unreadable store add exactly one box,
    // and that box names the path.
    ASSERT_EQ(boxes_.Shown.size(), before + 1);
    EXPECT_TRUE(boxes_.Shown.back().Message.contains(QString::fromStdString(path)));
  }
}
