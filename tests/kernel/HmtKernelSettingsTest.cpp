// SPDX-License-Identifier: GPL-3.0-or-later
// Applying and saving the program settings, and the settings dialog's run.
#include <QDir>
#include <QFile>

#include <stdexcept>

#include "KernelTestSupport.h"
#include "data/DataFolders.h"
#include "data/DataAxs_StoreValues.h"
#include "data/SharedRegistry.h"
#include "kernel/HmtKernel_unit_Settings.h"
#include "kernel/LanguageBinding.h"
#include "data/MacPlatform_CodePages.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

namespace kerneltest {
namespace {

// Each case pairs a stored main-window position with what KeepWindowPositionsOnScreen is expected
// to make of it on a 1440 by 900 screen. A height of 2000 at top 40 is cut to 772, and a width of
// 3000 is cut to the screen's 1440. A top of 0 or -5 moves down to 22, and a negative left moves
// to 0. The state-2 case at left 1200 comes back unchanged.
TEST(KeepWindowsOnScreen, Examples) {
  struct Case {
    tWindowPosition stored, expected;
  } cases[] = {
      {{10, 40, 800, 2000, 0}, {10, 40, 800, 772, 0}},     // too high for a 900-pixel screen
      {{10, 0, 800, 600, 0}, {10, 22, 800, 600, 0}},       // under the menu bar
      {{-40, 40, 800, 600, 0}, {0, 40, 800, 600, 0}},      // off the left edge
      {{1200, 40, 800, 600, 2}, {1200, 40, 800, 600, 2}},  // partly off the right edge: left there
      {{0, 30, 3000, 600, 0}, {0, 30, 1440, 600, 0}},      // wider than the screen
      {{-5, -5, 1440, 772, 0}, {0, 22, 1440, 772, 0}},
  };
  for (const Case& c : cases) {
    tWindowPosition p = c.stored;
    // A count of 1 means only the single position at p is adjusted, in place.
    KeepWindowPositionsOnScreen(&p, 1, 1440, 900);
    EXPECT_EQ(p.Left, c.expected.Left);
    EXPECT_EQ(p.Top, c.expected.Top);
    EXPECT_EQ(p.Width, c.expected.Width);
    EXPECT_EQ(p.Height, c.expected.Height);
    EXPECT_EQ(p.State, c.expected.State);
  }
}

// Device double that records every program change and device switch in call order, so a test can
// compare the exact sequence; both switch calls always report success.
struct ProgramDevices : TestDevices {
  void SendProgramChange(uint8_t program, uint8_t channel) override { Programs.push_back({program, channel}); }
  // The comma operator records the name first and then yields true.
  bool ChangeMidiOutDevice(const std::string& name) override { return OutDevices.push_back(name), true; }
  bool ChangeMidiInDevice(const std::string& name) override { return InDevices.push_back(name), true; }
  std::vector<std::pair<int, int>> Programs;
  std::vector<std::string> OutDevices, InDevices;
};

// The record's first field is the channel and the second the program, as the expected pairs show:
// {0, 127} is sent as program 127 on channel 0. Program 128 on channel 9 and anything on channel
// 16 lie outside 0–127 and 0–15, and neither is expected to produce a program change.
TEST(SendRoleProgram, DrumEntryIsNeverSent) {
  ProgramDevices d;
  SendRoleProgram(d, {9, 128, 100, 60});
  SendRoleProgram(d, {16, 5, 100, 60});
  SendRoleProgram(d, {0, 127, 100, 60});
  SendRoleProgram(d, {2, 0, 100, 60});
  EXPECT_EQ(d.Programs, (std::vector<std::pair<int, int>>{{127, 0}, {0, 2}}));
}

// Windows with a screen, a main window and a settings dialog.
struct SettingsWindows : TestWindows {
  // The same 1440 by 900 screen as in KeepWindowsOnScreen.
  void ScreenSize(int& w, int& h) const override { w = 1440, h = 900; }
  int MainWindowState() const override { return State; }
  // Always reports bounds from the Bounds field, so a test moves the main window just by assigning
  // Bounds before a save.
  bool MainWindowBounds(int& l, int& t, int& w, int& h) const override {
    l = Bounds.Left, t = Bounds.Top, w = Bounds.Width, h = Bounds.Height;
    return true;
  }
  // Reports a 13-point font so SystemFontIsCappedAtTwelvePoints can see it limited to 12.
  bool SystemFont(std::string& name, int& size) const override { return name = "Sans", size = 13, true; }
  // Only the name and size are recorded; the other two arguments are ignored.
  void ApplyProgramFont(const std::string& n, int s, uint8_t, int) override { FontName = n, FontSize = s; }
  void SetFormsColor(uint32_t c) override { FormsColor = c; }
  void SetHint(tControlId n, const std::string& t) override { Hints[n] = t; }
  // Null unless a test sets Dialog, which DialogThatCannotOpenResumesTheExercise relies on.
  IProgramSettingsDialog* ProgramSettingsDialog() override { return Dialog; }
  int State = 0;
  tWindowPosition Bounds{100, 120, 900, 700, 0};
  std::string FontName;
  int FontSize = 0;
  uint32_t FormsColor = 0;
  std::map<tControlId, std::string> Hints;
  IProgramSettingsDialog* Dialog = nullptr;
};

// Puts this file's windows and devices on the kernel in place of KernelFixture's. TearDown resets
// the string tunings, the note language tables and the settings store so that no test leaves
// global state for the next one.
class KernelSettings : public KernelFixture {
 protected:
  void SetUp() override {
    KernelFixture::SetUp();
    kernel->SetWindows(&settingsWindows);
    kernel->SetDevices(&programDevices);
    // A failed registry creation stops the test here, before any settings are read or written.
    ASSERT_TRUE(CreateSharedRegistry());
  }
  void TearDown() override {
    ResetStringTunings();
    ResetNoteLanguageTables();
    SettingsStore.reset();
    KernelFixture::TearDown();
  }
  // The start-up applies the settings and the language.
  void Start() { ASSERT_TRUE(kernel->InitKernel()); }
  // A new kernel on the given windows and devices, as at the next start of the program.
  void Restart(SettingsWindows& windows, ProgramDevices& devices) {
    // The windows, devices and user-name callback are attached before InitKernel, so this start
    // applies the stored settings to these objects rather than to the fixture's.
    kernel = std::make_unique<tHmtKernel>();
    kernel->SetWindows(&windows);
    kernel->SetDevices(&devices);
    kernel->SystemUserName = [this](bool full) { return full ? systemFull : systemLogin; };
    ASSERT_TRUE(kernel->InitKernel());
  }
  // A first run that saves the user's own window, tuning and delay, then closes.
  void SaveTheUsersOwnSettings() {
    Start();
    // Changed after the start, so the save takes these bounds from MainWindowBounds.
    settingsWindows.Bounds = {50, 60, 1000, 750, 0};
    ProgramSettingsRec.GuitarTuning = 1;
    ProgramSettingsRec.SoundCardDelay = 35;
    ASSERT_TRUE(kernel->SaveAllSettings());
    // Destroying the kernel ends the run, as closing the program does.
    kernel.reset();
  }
  // The next start, from the built-in settings on new windows of the same
  // bounds, reads the user's own settings back.
  void StartAgainWithTheUsersOwnSettings() {
    // With the global record back at the built-in values, a tuning of 1 and a delay of 35 seen
    // afterwards can only come from disk.
    ProgramSettingsRec = DefaultSettings();
    nextWindows.Bounds = settingsWindows.Bounds;
    // Cleared so later checks count only the boxes shown during the restart.
    boxes.Shown.clear();
    ASSERT_NO_FATAL_FAILURE(Restart(nextWindows, nextDevices));
    EXPECT_EQ(int(ProgramSettingsRec.GuitarTuning), 1);
    EXPECT_EQ(int(ProgramSettingsRec.SoundCardDelay), 35);
  }
  // The user's settings record as it is on disk.
  static QByteArray StoredSettings() {
    // Read whole, so tests can compare the file byte for byte before and after.
    QFile f(QString::fromStdString(DataFolder() + "Setting.da5"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // The first pair serves the first run, the second pair a restart.
  SettingsWindows settingsWindows;
  ProgramDevices programDevices;
  SettingsWindows nextWindows;
  ProgramDevices nextDevices;
};

TEST_F(KernelSettings, RoundTripRestoresLayoutVolumesAndMidi) {
  Start();
  EXPECT_EQ(ProgramSettingsRec.Language.Str(), "English");
  EXPECT_EQ(LanguageText(80), "Help");
  // The forms colour is set at the first start from the built-in settings.
  EXPECT_EQ(settingsWindows.FormsColor, 0x00A0D0E8u);
  // The user changes the window, the volumes and the MIDI devices.
  settingsWindows.Bounds = {50, 60, 1000, 750, 0};
  // Volumes are set on the device double, where SaveAllSettings is expected to read them.
  programDevices.StoreMidiVolume(40000);
  programDevices.SetWaveVolume(77);
  MidiOutDeviceName = "Synth Out";
  MidiInDeviceName = "Keys In";
  ProgramSettingsRec.GuitarTuning = 1;
  ProgramSettingsRec.GuitarOptions = 1;
  ASSERT_TRUE(kernel->SaveAllSettings());
  kernel.reset();
  // Start again with fresh devices and windows.
  ProgramSettingsRec = DefaultSettings();
  MidiOutDeviceName.clear();
  MidiInDeviceName.clear();
  ProgramDevices devices2;
  SettingsWindows windows2;
  ASSERT_NO_FATAL_FAILURE(Restart(windows2, devices2));
  // Index 0 holds the main window's position.
  const tWindowPosition& p = ProgramSettingsRec.WindowPositions[0];
  // Unary plus promotes the field to at least int, so the comparison prints numbers.
  EXPECT_EQ(+p.Left, 50);
  EXPECT_EQ(+p.Top, 60);
  EXPECT_EQ(+p.Width, 1000);
  EXPECT_EQ(+p.Height, 750);
  EXPECT_TRUE(devices2.MidiVolumeActive());
  EXPECT_EQ(devices2.MidiVolume(), 40000);
  EXPECT_EQ(devices2.WaveVolume(), 77);
  EXPECT_EQ(MidiOutDeviceName, "Synth Out");
  EXPECT_EQ(MidiInDeviceName, "Keys In");
  // The restart is expected to switch the MIDI out device exactly once.
  EXPECT_EQ(devices2.OutDevices, std::vector<std::string>{"Synth Out"});
  // GuitarTuning and GuitarOptions of 1 are expected to come back as the left-handed item ticked,
  // the dots item unticked and a left-handed current tuning.
  EXPECT_TRUE(windows2.Checked(tControlId::Menub_Guitar_Lefthanded));
  EXPECT_FALSE(windows2.Checked(tControlId::Menub_Guitar_ShowDots));
  EXPECT_TRUE(CurrentStringTuning.LeftHanded);
  EXPECT_EQ(windows2.Caption(tControlId::Action_AnswerInput_Guitar), "Guitar");
  kernel.reset();
}

TEST_F(KernelSettings, ABadSharedStoreValueLeavesTheUsersSettingsAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(SaveTheUsersOwnSettings());
  const QByteArray before = StoredSettings();
  // One shared value that is no number.
  SettingsStore->WriteString(QString::fromLatin1(kMidiStoreSection), "Syncrodelay", "abc");

  ASSERT_NO_FATAL_FAILURE(StartAgainWithTheUsersOwnSettings());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains("Syncrodelay=abc"));
  // The closing save must not write the rejected or built-in values over the user's file.
  ASSERT_TRUE(kernel->SaveAllSettings());  // as the close does
  kernel.reset();
  EXPECT_EQ(StoredSettings(), before);
}

TEST_F(KernelSettings, AnUnreadableSharedStoreLeavesTheUsersSettingsAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(SaveTheUsersOwnSettings());
  const QByteArray before = StoredSettings();
  // A folder where the shared store file should be.
  const QString store = QString::fromStdString(SettingsStore->FileName());
  // A folder in the store file's place makes the store unreadable.
  ASSERT_TRUE(QFile::remove(store));
  ASSERT_TRUE(QDir().mkpath(store));

  ASSERT_NO_FATAL_FAILURE(StartAgainWithTheUsersOwnSettings());
  EXPECT_EQ(boxes.Shown.size(), 1u);
  kernel->SaveAllSettings();  // as the close does
  // The closing save is expected to add no second box.
  EXPECT_EQ(boxes.Shown.size(), 1u);
  kernel.reset();
  EXPECT_EQ(StoredSettings(), before);
  // Removed by hand, since the folder stands where the store file belongs.
  QDir(store).removeRecursively();
}

// Windows that cannot take the stored view settings.
struct FailingViewWindows : SettingsWindows {
  // Throwing here makes the restart fail while applying the stored view settings.
  void ApplyViewSettings() override { throw std::runtime_error("the view settings could not be applied"); }
};

TEST_F(KernelSettings, BuiltInSettingsUsedAfterAFailedStartAreNeverStored) {
  Start();
  ProgramSettingsRec.GuitarTuning = 1;
  ASSERT_TRUE(kernel->SaveAllSettings());
  kernel.reset();
  const QByteArray before = StoredSettings();

  ProgramDevices devices2;
  FailingViewWindows windows2;
  boxes.Shown.clear();
  ASSERT_NO_FATAL_FAILURE(Restart(windows2, devices2));
  ASSERT_FALSE(boxes.Shown.empty());
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading settings");
  // After the failure the built-in tuning is in use, and the close is expected to leave the
  // earlier file byte-identical.
  EXPECT_EQ(int(ProgramSettingsRec.GuitarTuning), int(DefaultSettings().GuitarTuning));
  EXPECT_TRUE(kernel->SaveAllSettings());  // as the close does
  kernel.reset();
  EXPECT_EQ(StoredSettings(), before);
}

// With state 2 and screen-sized bounds, the save keeps the stored left and width of the normal
// window and updates only the state.
TEST_F(KernelSettings, MaximizedWindowStoresOnlyItsState) {
  Start();
  ProgramSettingsRec.WindowPositions[0] = {10, 30, 800, 600, 0};
  settingsWindows.State = 2;
  settingsWindows.Bounds = {0, 0, 1440, 900, 0};
  // The return value is not checked; only the record matters here.
  kernel->SaveAllSettings();
  const tWindowPosition& p = ProgramSettingsRec.WindowPositions[0];
  EXPECT_EQ(+p.State, 2);
  EXPECT_EQ(+p.Width, 800);
  EXPECT_EQ(+p.Left, 10);
}

TEST_F(KernelSettings, LanguageNameMustBeAPlainFileInTheLanguageFolder) {
  // An unknown name, a parent-relative path, an absolute path and ".." are each expected to fall
  // back to English with the delivered texts.
  for (const char* stored : {"Klingon", "../English", "/etc/passwd", ".."}) {
    SCOPED_TRACE(stored);
    // Each case starts from its own InitKernel before the bad name is stored and applied.
    ASSERT_TRUE(kernel->InitKernel());
    ProgramSettingsRec.Language.Assign(stored);
    ASSERT_TRUE(SaveSettings(CurrentUser->User.UserId));
    kernel->ApplySettingsAndLanguage();
    EXPECT_EQ(ProgramSettingsRec.Language.Str(), "English");
    EXPECT_EQ(LanguageText(5), "&File");  // the delivered English file
  }
}

// The system's 13 points come out as 12, while a font of 14 chosen in the settings is used as is.
TEST_F(KernelSettings, SystemFontIsCappedAtTwelvePoints) {
  Start();
  EXPECT_EQ(settingsWindows.FontName, "Sans");
  EXPECT_EQ(settingsWindows.FontSize, 12);
  ProgramSettingsRec.FontName.Assign("Serif");
  ProgramSettingsRec.FontSize = 14;
  kernel->ApplyMainFont();
  EXPECT_EQ(kernel->MainFontSize, 14);
  EXPECT_EQ(kernel->MainFontName, "Serif");
}

// +12 down to -26 in steps of one gives 12 + 26 + 1 = 39 entries, with 0 at index 12.
TEST(TranspositionList, ThirtyNineEntriesFromPlusTwelve) {
  const auto entries = TranspositionEntries();
  ASSERT_EQ(entries.size(), 39u);
  // rfind with position 0 tests whether the entry starts with the prefix.
  EXPECT_EQ(entries.front().rfind("+12 (", 0), 0u) << entries.front();
  EXPECT_EQ(entries[12].rfind("0 (", 0), 0u) << entries[12];
  EXPECT_EQ(entries.back().rfind("-26 (", 0), 0u) << entries.back();
}

// A settings dialog that answers as scripted.
struct ScriptedDialog : TNullProgramSettingsDialog {
  // Counts showings and returns Result; these tests use 1 for OK and 2 for Cancel.
  int ShowModal() override {
    ++Shown;
    return Result;
  }
  // Change lets a test edit the record as the user would before OK.
  void StoreToSettings(TFileSettingsV5& s) override {
    if (Change) Change(s);
  }
  // Reports a switch only when SwitchTo is set, and then sets only the out name.
  bool ApplyDevices(std::string& in, std::string& out) override {
    if (!SwitchTo.empty()) out = SwitchTo;
    return !SwitchTo.empty();
  }
  void SetTranspositionEntries(const std::vector<std::string>& e) override { Entries = e; }
  int Result = 1, Shown = 0;
  std::string SwitchTo;
  std::function<void(TFileSettingsV5&)> Change;
  std::vector<std::string> Entries;
};

TEST_F(KernelSettings, DialogThatCannotOpenResumesTheExercise) {
  Start();
  kernel->SelectExercise(2);
  ASSERT_EQ(kernel->Exercise(2)->ExState, esActive);
  // With no dialog object, opening fails; the selected exercise is expected to remain active.
  kernel->ShowProgramSettings(-1);
  ASSERT_FALSE(boxes.Shown.empty());
  EXPECT_EQ(boxes.Shown.back().Caption, "Could not open Program settings");
  EXPECT_FALSE(kernel->SettingsDialogOpen);
  EXPECT_EQ(kernel->Exercise(2)->ExState, esActive);
}

TEST_F(KernelSettings, DialogThatFailsToLoadResumesTheExercise) {
  Start();
  struct FailingDialog : ScriptedDialog {
    // Prepare throws before ShowModal, so Shown stays 0 and the exception text becomes the box
    // message.
    void Prepare() override { throw std::runtime_error("no settings pages"); }
  } dialog;
  settingsWindows.Dialog = &dialog;
  kernel->SelectExercise(2);
  TExerciseBaseClass& ex = *kernel->Exercise(2);
  ASSERT_EQ(ex.ExState, esActive);
  // AnswerStart above 0 before and after shows that the answer timing survives the pause.
  ASSERT_GT(ex.AnswerStart, 0);
  boxes.Shown.clear();
  kernel->ShowProgramSettings(-1);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading program settings");
  EXPECT_EQ(boxes.Shown[0].Message, "no settings pages");
  EXPECT_EQ(dialog.Shown, 0);
  EXPECT_FALSE(kernel->SettingsDialogOpen);
  // The exercise answers again, timed as before the pause.
  EXPECT_EQ(ex.ExState, esActive);
  EXPECT_GT(ex.AnswerStart, 0);
  // After the failure, MIDI input no longer goes to the settings dialog.
  EXPECT_NE(programDevices.MidiInTarget(), kTargetSettingsDialog);
}

TEST_F(KernelSettings, OkSendsProgramChangesButNotTheDrumEntry) {
  Start();
  kernel->SelectExercise(4);
  ScriptedDialog dialog;
  // Program 128 on channel 9 is the drum entry, which is never sent; extra sound 115 on channel 9
  // is, so only {115, 9} is expected.
  dialog.Change = [](TFileSettingsV5& s) {
    s.MidiOptions.SendProgramChange = 1;
    s.MidiOptions.RhythmSound.Program = 128;
    s.MidiOptions.RhythmSound.Channel = 9;
    s.MidiOptions.ExtraSounds[0].Program = 115;
    s.MidiOptions.ExtraSounds[0].Channel = 9;
  };
  settingsWindows.Dialog = &dialog;
  kernel->ShowProgramSettings(2);
  EXPECT_EQ(dialog.Shown, 1);
  EXPECT_TRUE(kernel->SettingsDialogOpen);
  // The dialog receives the same 39 entries as TranspositionEntries.
  EXPECT_EQ(dialog.Entries.size(), 39u);
  EXPECT_EQ(programDevices.Programs, (std::vector<std::pair<int, int>>{{115, 9}}));
  EXPECT_EQ(kernel->Exercise(4)->ExState, esActive);
}

TEST_F(KernelSettings, CancelAfterDeviceChangeReopensTheStoredOne) {
  Start();
  MidiOutDeviceName = "Stored Out";
  ScriptedDialog dialog;
  // Cancel after a device switch: the stored name is expected to stay and the stored device to be
  // opened again.
  dialog.Result = 2;
  dialog.SwitchTo = "Other Out";
  settingsWindows.Dialog = &dialog;
  // Cleared so only the device changes of this dialog run are counted.
  programDevices.OutDevices.clear();
  kernel->ShowProgramSettings(-1);
  EXPECT_EQ(MidiOutDeviceName, "Stored Out");
  EXPECT_EQ(programDevices.OutDevices, std::vector<std::string>{"Stored Out"});
}

// Remote control switched on in the dialog listens from the OK on; after a
// Cancel the remote action shows the setting in force again (the dialog's
// box had ticked it at once).
TEST_F(KernelSettings, RemoteControlTurnedOnListensAtOnceAndCancelShowsTheSettingInForce) {
  Start();
  kernel->SelectExercise(2);
  ProgramSettingsRec.MidiOptions.MidiRemoteOn = 0;
  ProgramSettingsRec.MidiOptions.AnswerMidiIn = 0;
  programDevices.StopMidiInput();
  ScriptedDialog dialog;
  settingsWindows.Dialog = &dialog;
  dialog.Result = 2;
  // A tick set beforehand stands for the one the dialog's box made at once; Cancel is expected to
  // clear it back to the setting in force, which is off.
  settingsWindows.CheckedMap[tControlId::Action_MIDIremote] = true;
  kernel->ShowProgramSettings(-1);
  EXPECT_FALSE(settingsWindows.CheckedMap[tControlId::Action_MIDIremote]);
  // After Cancel the MIDI input target stays 0; after OK with MidiRemoteOn set to 1, it is
  // expected to be 2.
  EXPECT_EQ(programDevices.MidiInTarget(), 0);
  dialog.Result = 1;
  dialog.Change = [](TFileSettingsV5& s) { s.MidiOptions.MidiRemoteOn = 1; };
  kernel->ShowProgramSettings(-1);
  EXPECT_EQ(programDevices.MidiInTarget(), 2);
}

TEST_F(KernelSettings, ChangingOnlyTheLanguageTellsWhenItApplies) {
  Start();
  // A copy of the English file gives a second language to choose.
  QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan",
              QString::fromStdString(LanguageFolder) + "Deutsch.lan");
  ScriptedDialog dialog;
  dialog.Change = [](TFileSettingsV5& s) { s.Language.Assign("Deutsch"); };
  settingsWindows.Dialog = &dialog;
  boxes.Shown.clear();
  kernel->ShowProgramSettings(-1);
  ASSERT_FALSE(boxes.Shown.empty());
  // Changing only the language is expected to show the box captioned by text 5016, mark the
  // language as chosen and take that language's charset.
  EXPECT_EQ(boxes.Shown.back().Caption, LanguageText(5016));
  EXPECT_TRUE(LanguageChosen);
  EXPECT_EQ(+ProgramSettingsRec.Charset, LanguageCharset("Deutsch"));
}

}  // namespace
}  // namespace kerneltest
