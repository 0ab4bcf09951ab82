// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings dialog with recording devices: every field filled
// from a record and stored back, damaged values, the drum channel, previews
// that wait for the user, learning from MIDI input, the remote-control
// rows and the device lists.
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>

#include <cstring>
#include <gtest/gtest.h>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "kernel/LanguageBinding.h"
#include "support/TestEnv.h"
#include "ui/ProgSett.h"

namespace {

// One note as RecordingDevices queues it; the instrument's channel, note, velocity and program,
// with the fifth argument of QueueNote dropped.
struct TNote {
  int Channel, Note, Velocity, Program;
};

// Stands in for the sound and MIDI devices: the lists are fixed, and every change or sound the
// dialog asks for is kept in the public fields so tests can read it back.
class RecordingDevices final : public ISettingsDevices {
 public:
  std::vector<std::pair<std::string, bool>> MidiInDevices() const override {
    // With NoInputs only the none entry is listed; its flag is the only one set.
    if (NoInputs) return {{"(none)", true}};
    return {{"Keys A", false}, {"Keys B", false}, {"(none)", true}};
  }
  bool NoInputs = false;
  std::vector<std::string> MidiOutDevices() const override { return {"Built-in synthesizer", "Port B"}; }
  bool ChangeMidiIn(const std::string& name) override {
    In = name;
    return true;
  }
  bool ChangeMidiOut(const std::string& name) override {
    if (name == "Broken") return false;
    Out = name;
    return true;
  }
  uint16_t MidiOutVolume() const override { return Volume; }
  // The comma operator both stores the volume and counts the call.
  void SetMidiOutVolume(uint16_t v) override { Volume = v, ++VolumeSets; }
  bool MidiVolumeActive() const override { return Active; }
  void SetMidiVolumeActive(bool on) override { Active = on; }
  void PlayTestChord() override { ++TestChords; }
  void QueueNote(int channel, int note, int velocity, int program, int) override {
    Notes.push_back({channel, note, velocity, program});
  }
  // A cached play is marked with a trailing "*"; test 581 expects right.wav cached and wrong.wav
  // not.
  void PlaySound(const std::string& file, bool cached) override { Sounds.push_back(file + (cached ? "*" : "")); }
  int WaveVolume() const override { return Wave; }
  void SetWaveVolume(int p) override { Wave = p; }

  std::string In, Out;
  uint16_t Volume = 0x8000;
  int VolumeSets = 0, TestChords = 0, Wave = 40;
  bool Active = false;
  std::vector<TNote> Notes;
  std::vector<std::string> Sounds;
};

// A record whose every field the dialog edits holds a value other than the
// default and other than what an empty dialog shows.
TFileSettingsV5 FullRecord() {
  TFileSettingsV5 s = DefaultSettings();
  TMidiV5& m = s.MidiOptions;
  m.PianoSound = {2, 5, 85, 61};
  m.GuitarSound = {3, 27, 70, 59};
  m.ExtraSounds[0] = {4, 118, 65, 38};   // rhythm
  m.RhythmSound = {9, 12, 110, 37};      // metronome on the drum channel, program kept
  m.AccentSound = {9, 12, 125, 56};      // first beat
  m.SendProgramChange = 1;
  m.GuitarOctaveTransposing = 0;
  m.MidiRemoteOn = 1;
  for (int i = 0; i < 10; ++i) {
    uint32_t code = 0;
    // Row i gets channel i, type i mod 3, value 40 + i, and the flag only on even rows. Row 2, for
    // example, is channel 2, type 2, value 42, flag set.
    EncodeRemoteCode(code, i, i % 3, 40 + i, i % 2 == 0);
    m.RemoteMessages[i] = code;
  }
  m.MidiPendingMode = 1;
  m.MidiInTranspose = -7;
  s.RhythmNotation = 2;
  s.InstrumentTranspose = -5;
  s.PassThreshold = 65;
  s.Wave.AutoInsertDelay = 2200;
  s.Wave.SoundEffects = 1;
  s.Wave.CorrectSound.Assign("right.wav");
  s.Wave.WrongSound.Assign("wrong.wav");
  s.IntroMusic = 0;
  s.SoundCardDelay = 0;
  // Test 384 expects the tip reset to turn this into 0xFFFFFF.
  s.TipFlags = 0x5;
  s.Language.Assign("german");
  return s;
}

class ProgSett : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder per test name keeps one test's language and sound files from another's. The
    // global folder paths are pointed into it.
    const QString root = hmtest::FreshDir(QString("progsett-") +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    QDir(root).mkpath("Language");
    QDir(root).mkpath("Media");
    LanguageFolder = (root + "/Language/").toStdString();
    MediaFolder = (root + "/Media/").toStdString();
    root_ = root;
    // The list holds two names that differ only in case, a name with a second point and a file
    // without the .lan extension. Test 581 expects the last to be left out and Fr.old cut to "Fr".
    for (const char* f : {"english.lan", "English.lan", "german.lan", "Fr.old.lan", "readme.txt"}) Touch("Language/", f);
    for (const char* f : {"right.wav", "wrong.wav", "clap.wav"}) Touch("Media/", f);
    // These globals are the device names in force when the dialog loads; TearDown clears them so
    // later tests start with no names.
    MidiInDeviceName = "Keys B";
    MidiOutDeviceName = "Built-in synthesizer";
    dialog = std::make_unique<TProgramSettings>(devices);
    std::vector<std::string> entries;
    // Thirty-nine entries, from 12 down to -26: index k shows 12 - k, so index 38 is -26.
    for (int t = 12; t >= -26; --t) entries.push_back(std::to_string(t));
    dialog->SetTranspositionEntries(entries);
  }
  void TearDown() override {
    MidiInDeviceName.clear();
    MidiOutDeviceName.clear();
  }
  void Touch(const char* folder, const char* name) {
    QFile f(root_ + "/" + folder + name);
    // An ASSERT inside a void helper only leaves the helper, but it still fails the test.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The event is sent straight to the widget. Previews and MIDI learning wait for a list to be
  // entered, and this stands for that entry without real focus.
  static void Enter(QWidget* w) {
    QFocusEvent e(QEvent::FocusIn);
    QCoreApplication::sendEvent(w, &e);
  }

  QString root_;
  RecordingDevices devices;
  std::unique_ptr<TProgramSettings> dialog;
};

TEST_F(ProgSett, FillAndStoreGiveBackEveryFieldUnchanged) {
  const TFileSettingsV5 in = FullRecord();
  dialog->LoadFromSettings(in);
  TFileSettingsV5 out = in;
  // 0xEE in every byte of the MIDI block, and changes to the other edited fields, make sure each
  // value read back comes from the dialog and not from what was already there.
  std::memset(&out.MidiOptions, 0xEE, sizeof(out.MidiOptions));
  out.RhythmNotation = out.InstrumentTranspose = 0;
  out.PassThreshold = 1;
  out.Wave.AutoInsertDelay = 0;
  out.Wave.CorrectSound.Assign("x");
  out.Wave.WrongSound.Assign("x");
  out.Language.Assign("x");
  out.IntroMusic = 1;
  dialog->StoreToSettings(out);
  // The MIDI block: what the dialog does not edit keeps the stored value.
  TMidiV5 expect = in.MidiOptions;
  // The fields the dialog does not edit are copied from the output into the expectation, so only
  // the edited bytes are compared.
  std::memcpy(expect.MidiValues92, out.MidiOptions.MidiValues92, sizeof expect.MidiValues92);
  expect.MidiVolume = out.MidiOptions.MidiVolume;
  expect.AnswerMidiIn = out.MidiOptions.AnswerMidiIn;
  std::memcpy(expect.MidiSpare, out.MidiOptions.MidiSpare, sizeof expect.MidiSpare);
  expect.PianoSound.Tone = out.MidiOptions.PianoSound.Tone;
  expect.GuitarSound.Tone = out.MidiOptions.GuitarSound.Tone;
  expect.ExtraSounds[1] = out.MidiOptions.ExtraSounds[1];
  EXPECT_EQ(std::memcmp(&expect, &out.MidiOptions, sizeof expect), 0);
  // With the MIDI block put back, the whole record must equal the input, so a stray write outside
  // the block fails.
  out.MidiOptions = in.MidiOptions;
  EXPECT_EQ(std::memcmp(&in, &out, sizeof in), 0) << "a field outside the MIDI block changed";
}

TEST_F(ProgSett, ControlsGoToTheirFields) {
  dialog->LoadFromSettings(FullRecord());
  // The dialog writes 3 back as 0. Index 38 is -26, and Correct index 0 is the none entry, stored
  // as "".
  dialog->TrackBar1->setValue(3);  // top: time-proportional notation
  dialog->ComboBox13->setCurrentIndex(38);
  dialog->Edit14->setValue(77);
  dialog->ComboBox_Correct->setCurrentIndex(0);
  dialog->ComboBox10->setCurrentText("English");
  dialog->Button_ResetTips->click();
  dialog->ComboBox_PianoInst->setCurrentIndex(40);
  // The remote list is offset by one from the message array: item 3 writes RemoteMessages[2].
  dialog->CheckListBox1->item(3)->setCheckState(Qt::Checked);
  TFileSettingsV5 out = FullRecord();
  // Set to a nonzero value so the test can see the dialog write 0.
  out.SoundCardDelay = 120;
  dialog->StoreToSettings(out);
  EXPECT_EQ(out.RhythmNotation, 0) << "the proportional end is 0, as the rhythm drawing reads it";
  EXPECT_EQ(out.InstrumentTranspose, -26);
  EXPECT_EQ(out.PassThreshold, 77);
  EXPECT_EQ(out.Wave.CorrectSound.Str(), "");
  EXPECT_EQ(out.Language.Str(), "English");
  EXPECT_EQ(out.TipFlags, 0xFFFFFFu);
  EXPECT_EQ(+out.MidiOptions.PianoSound.Program, 40);
  EXPECT_EQ(out.MidiOptions.RemoteMessages[2] & 0x20u, 0x20u);
  EXPECT_EQ(out.SoundCardDelay, 0) << "the delay group is not offered";
}

TEST_F(ProgSett, DamagedValuesAreBroughtIntoRangeBeforeTheyAreShownOrStored) {
  TFileSettingsV5 bad = FullRecord();
  // Each value is out of range. The expectations show the clamp: channel 200 and program 500 go to
  // 0, velocity 900 to 127, transpose -100 to the lowest entry -26, notation 9 to 3, threshold 0
  // to 1, and MIDI-in transpose 300 to 36.
  bad.MidiOptions.PianoSound = {200, 300, 900, 500};
  bad.MidiOptions.ExtraSounds[0].Program = 129;
  bad.InstrumentTranspose = -100;
  bad.RhythmNotation = 9;
  bad.PassThreshold = 0;
  bad.MidiOptions.MidiInTranspose = 300;
  dialog->LoadFromSettings(bad);
  TFileSettingsV5 out = bad;
  dialog->StoreToSettings(out);
  // Unary plus promotes a char-sized field to int, so a failure prints a number.
  EXPECT_EQ(+out.MidiOptions.PianoSound.Channel, 0);
  EXPECT_EQ(+out.MidiOptions.PianoSound.Program, 0);
  EXPECT_EQ(+out.MidiOptions.PianoSound.Velocity, 127);
  EXPECT_EQ(+out.MidiOptions.ExtraSounds[0].Program, 0);
  EXPECT_EQ(out.InstrumentTranspose, -26);
  EXPECT_EQ(out.RhythmNotation, 3);
  EXPECT_EQ(out.PassThreshold, 1);
  EXPECT_EQ(+out.MidiOptions.MidiInTranspose, 36);
}

TEST_F(ProgSett, TheDrumChannelListsDrumNamesAndKeepsTheProgram) {
  dialog->LoadFromSettings(FullRecord());
  // The field shows channels counted from 1, so 10 is the drum channel, stored as 9. The
  // instrument list then locks on its extra index 128 past the 128 programs, and the tone list
  // gives drum names, empty where a note has none, as at 84.
  dialog->Edit_RhythmChannel->setValue(10);
  EXPECT_TRUE(dialog->RhythmIsDrum);
  EXPECT_FALSE(dialog->ComboBox_RhythmInst->isEnabled());
  EXPECT_EQ(dialog->ComboBox_RhythmInst->currentIndex(), 128);
  EXPECT_EQ(dialog->ComboBox_RhythmTone->itemText(35), "35 - Bass Drum");
  EXPECT_EQ(dialog->ComboBox_RhythmTone->itemText(84), "84 - ");
  EXPECT_EQ(dialog->ComboBox_RhythmTone->currentIndex(), 38) << "the tone stays";
  dialog->Edit_RhythmChannel->setValue(11);
  EXPECT_TRUE(dialog->ComboBox_RhythmInst->isEnabled());
  // Leaving the drum channel brings back program 118 from ExtraSounds[0], and the tones are named
  // as notes again.
  EXPECT_EQ(dialog->ComboBox_RhythmInst->currentIndex(), 118) << "the kept program comes back";
  EXPECT_TRUE(dialog->ComboBox_RhythmTone->itemText(60).startsWith("60 - C"));
  // The metronome starts on the drum channel: its first beat lists drums too.
  EXPECT_EQ(dialog->ComboBox_Metronome1Tone->itemText(56), "56 - Cowbell");
  // Choosing the drum entry moves the channel to 10.
  dialog->ComboBox_RhythmInst->setCurrentIndex(128);
  EXPECT_EQ(dialog->Edit_RhythmChannel->value(), 10);
}

TEST_F(ProgSett, NothingSoundsUntilAListIsEnteredOrPlayIsPressed) {
  dialog->LoadFromSettings(FullRecord());
  dialog->ComboBox_PianoInst->setCurrentIndex(7);
  dialog->Edit_GuitarAttack->setValue(20);
  dialog->PageControl1->setCurrentIndex(4);
  // A changed list, attack or page alone queues nothing.
  EXPECT_TRUE(devices.Notes.empty());
  Enter(dialog->ComboBox_PianoInst);
  // After an entry, each change previews one note: the piano's channel 2 and velocity 85 from the
  // record, the new program 8, and middle C, 60.
  dialog->ComboBox_PianoInst->setCurrentIndex(8);
  ASSERT_EQ(devices.Notes.size(), 1u);
  EXPECT_EQ(devices.Notes[0].Channel, 2);
  EXPECT_EQ(devices.Notes[0].Note, 60);
  EXPECT_EQ(devices.Notes[0].Program, 8);
  EXPECT_EQ(devices.Notes[0].Velocity, 85);
  dialog->SpeedButton5->click();  // the guitar not an octave down: middle C
  ASSERT_EQ(devices.Notes.size(), 2u);
  EXPECT_EQ(devices.Notes[1].Note, 60);
  // Filled again: silent again.
  dialog->LoadFromSettings(FullRecord());
  dialog->ComboBox_PianoInst->setCurrentIndex(9);
  EXPECT_EQ(devices.Notes.size(), 2u);
}

TEST_F(ProgSett, MidiInputTeachesTheListLastEntered) {
  dialog->LoadFromSettings(FullRecord());
  // The word packs the status in the low byte, then the first and second data bytes; `<<` binds
  // tighter than `|`. 0xC0 | 33 << 8 is a program change to 33 on the first channel, ignored here
  // because no list is entered.
  dialog->TakeMidiInput(0xC0 | 33 << 8);  // nothing entered yet
  EXPECT_EQ(dialog->ComboBox_PianoInst->currentIndex(), 5);
  Enter(dialog->ComboBox_Metronome1Tone);
  // Status 0x99 is a note on zero-based channel 9: note 42 becomes the first-beat tone and is
  // played with the accent sound's channel 9 and velocity 125, not the played velocity 100.
  dialog->TakeMidiInput(0x99 | 42 << 8 | 100 << 16);
  EXPECT_EQ(dialog->ComboBox_Metronome1Tone->currentIndex(), 42);
  ASSERT_EQ(devices.Notes.size(), 1u);
  EXPECT_EQ(devices.Notes[0].Note, 42);
  EXPECT_EQ(devices.Notes[0].Channel, 9) << "the metronome's channel";
  EXPECT_EQ(devices.Notes[0].Velocity, 125) << "the first beat's own velocity";
  EXPECT_EQ(devices.Notes[0].Program, 128) << "the drum entry: no program change";
  // A program change for the rhythm list on the drum channel changes nothing.
  dialog->Edit_RhythmChannel->setValue(10);
  Enter(dialog->ComboBox_RhythmInst);
  // On the drum channel a program change is ignored. After moving to channel 4 the same message
  // selects 19, which is also stored as ExtraSounds[0].Program.
  dialog->TakeMidiInput(0xC0 | 19 << 8);
  EXPECT_EQ(dialog->ComboBox_RhythmInst->currentIndex(), 128);
  dialog->Edit_RhythmChannel->setValue(4);
  dialog->TakeMidiInput(0xC0 | 19 << 8);
  EXPECT_EQ(dialog->ComboBox_RhythmInst->currentIndex(), 19);
  EXPECT_EQ(dialog->RhythmProgram, 19);
  TFileSettingsV5 out = FullRecord();
  dialog->StoreToSettings(out);
  EXPECT_EQ(+out.MidiOptions.ExtraSounds[0].Program, 19);
  EXPECT_EQ(+out.MidiOptions.AccentSound.Tone, 42);
}

TEST_F(ProgSett, RemoteRowsShowTheirMessagesAndLearnTheOnePlayed) {
  SetLanguageText(3864, "sustain pedal");
  // Type 1 is a controller: 64 has a language text and shows it after the number, 7 has none and
  // shows the bare number. Type 0 shows a note name and type 2 a program name.
  EXPECT_EQ(RemoteValueText(1, 64), "64 - sustain pedal");
  EXPECT_EQ(RemoteValueText(1, 7), "7");
  EXPECT_EQ(RemoteValueText(0, 60), "C3");
  EXPECT_EQ(RemoteValueText(2, 0), "0 - Piano 1");
  dialog->LoadFromSettings(FullRecord());
  // Channels are stored from 0 and shown from 1, and 16 shows "*" for any channel.
  EXPECT_EQ(dialog->UpDown_RemoteChannel->Text(16), "*");
  EXPECT_EQ(dialog->UpDown_RemoteChannel->Text(0), "1");
  // Row 2 edited: a controller played on channel 3 becomes its code, the
  // check mark (enabled bit) stays.
  dialog->CheckListBox1->setCurrentRow(2);
  ASSERT_EQ(dialog->EditedRemoteRow(), 2);
  // Row 2 edits RemoteCodes[1]. Status 0xB2 is a controller on zero-based channel 2, number 64,
  // and is decoded back as channel 2, type 1, value 64. The flag stays cleared, as FullRecord left
  // row 1 with it.
  dialog->TakeMidiInput(0xB2 | 64 << 8 | 127 << 16);
  int channel = 0, type = 0, value = 0;
  bool on = true;
  DecodeRemoteCode(dialog->RemoteCodes[1], channel, type, value, on);
  EXPECT_EQ(channel, 2);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(value, 64);
  EXPECT_FALSE(on);
  EXPECT_EQ(dialog->UpDown_RemoteValue->text(), "64 - sustain pedal");
  // The editors change the code too; off, the list and editors go.
  dialog->UpDown_RemoteChannel->setValue(16);
  DecodeRemoteCode(dialog->RemoteCodes[1], channel, type, value, on);
  EXPECT_EQ(channel, 16);
  bool remote = true;
  // The hook reports the remote switch at once; the test catches it to see it go off.
  dialog->RemoteActionChanged = [&](bool o) { remote = o; };
  // The record had remote control on, so this click turns it off, disables the list and drops the
  // edited row to 0.
  dialog->CheckBox_RemoteControl->click();
  EXPECT_FALSE(remote) << "the common module's action follows at once";
  EXPECT_FALSE(dialog->CheckListBox1->isEnabled());
  EXPECT_EQ(dialog->EditedRemoteRow(), 0);
  TFileSettingsV5 out = FullRecord();
  dialog->StoreToSettings(out);
  EXPECT_EQ(out.MidiOptions.MidiRemoteOn, 0);
  DecodeRemoteCode(out.MidiOptions.RemoteMessages[1], channel, type, value, on);
  EXPECT_EQ(channel, 16);
  EXPECT_EQ(+out.MidiOptions.RemoteMessages[7], +FullRecord().MidiOptions.RemoteMessages[7]) << "entries 8-10 stay";
}

TEST_F(ProgSett, DevicesChangeAtOnceAndApplyReportsTheChange) {
  dialog->LoadFromSettings(FullRecord());
  EXPECT_EQ(dialog->ComboBox_MidiInDevice->currentText(), "Keys B");
  // Index 2 is the none entry among the three inputs.
  EXPECT_EQ(dialog->DefaultMidiInIndex, 2);
  EXPECT_EQ(dialog->ComboBox_MidiOutDevice->currentText(), "Built-in synthesizer");
  EXPECT_EQ(dialog->TrackBar_MidiVolume->value(), 0x80);
  dialog->ComboBox_MidiOutDevice->setCurrentIndex(1);
  // The output device changes at once, and the record's stored volume is sent to the new device.
  dialog->ComboBox_MidiOutDeviceChange();
  EXPECT_EQ(devices.Out, "Port B");
  EXPECT_EQ(+devices.Volume, +FullRecord().MidiOptions.MidiVolume) << "the stored volume goes to the new device";
  dialog->SpeedButton8->click();
  EXPECT_EQ(devices.TestChords, 1);
  // Cancelled: the kernel hands in the names in force before, and hears of the change.
  std::string in = "Keys B", out = "Built-in synthesizer";
  // ApplyDevices compares the names it is handed with the dialog's choice, writes back the new
  // ones and reports whether anything differed. The second call finds "Port B" already in place
  // and returns false.
  EXPECT_TRUE(dialog->ApplyDevices(in, out));
  EXPECT_EQ(out, "Port B");
  EXPECT_FALSE(dialog->ApplyDevices(in, out));
  // An input name that is gone selects the none entry.
  MidiInDeviceName = "Unplugged";
  dialog->LoadFromSettings(FullRecord());
  EXPECT_EQ(dialog->ComboBox_MidiInDevice->currentIndex(), 2);
}

// Without a MIDI keyboard the page says so; the entry for no device is
// stored as no name, and "none" stands in one pair of brackets.
TEST_F(ProgSett, NoMidiInputIsSaidAndStoredAsNoName) {
  // Language text 102 is global state, so it is cleared again at the end of the test.
  SetLanguageText(102, "(none)");  // as the language loader gives it
  devices.NoInputs = true;
  dialog->LoadFromSettings(FullRecord());
  EXPECT_FALSE(dialog->Label_NoMidiIn->isHidden());
  EXPECT_EQ(dialog->ComboBox_Correct->itemText(0), "(none)");
  std::string in = "Keys B", out = "Built-in synthesizer";
  // The none choice is stored as an empty name, yet "(none)" is still passed to ChangeMidiIn.
  EXPECT_TRUE(dialog->ApplyDevices(in, out));
  EXPECT_EQ(in, "") << "stored as no device";
  EXPECT_EQ(devices.In, "(none)") << "the MIDI module still hears of the choice";
  EXPECT_FALSE(dialog->ApplyDevices(in, out));

  devices.NoInputs = false;
  dialog->LoadFromSettings(FullRecord());
  EXPECT_TRUE(dialog->Label_NoMidiIn->isHidden());
  SetLanguageText(102, QString());
}

TEST_F(ProgSett, LanguagesAndSoundsComeFromTheirFolders) {
  dialog->LoadFromSettings(FullRecord());
  QStringList languages;
  for (int i = 0; i < dialog->ComboBox10->count(); ++i) languages << dialog->ComboBox10->itemText(i);
  // Names sort by byte value, capitals first, cut at the first point. readme.txt is not listed,
  // and the two case variants of English both stay.
  EXPECT_EQ(languages, QStringList({"English", "Fr", "english", "german"})) << "byte order, up to the first point";
  EXPECT_EQ(dialog->ComboBox10->currentText(), "german");
  EXPECT_EQ(dialog->ComboBox_Correct->itemText(0), "(none)");
  EXPECT_EQ(dialog->ComboBox_Correct->currentText(), "right.wav");
  EXPECT_EQ(dialog->ComboBox_Wrong->currentText(), "wrong.wav");
  dialog->SpeedButton6->click();
  dialog->SpeedButton7->click();
  // The right-answer button plays its sound cached, the wrong-answer button plays uncached, both
  // by their full path in the Media folder.
  EXPECT_EQ(devices.Sounds, (std::vector<std::string>{MediaFolder + "right.wav*", MediaFolder + "wrong.wav"}));
  // A stored language whose file is gone, with no English either, selects
  // nothing and stores the empty name; an empty Media folder leaves the
  // none entry, which plays nothing.
  QDir(root_ + "/Language").removeRecursively();
  QDir(root_ + "/Media").removeRecursively();
  dialog->LoadFromSettings(FullRecord());
  EXPECT_EQ(dialog->ComboBox10->currentIndex(), -1);
  EXPECT_EQ(dialog->ComboBox_Correct->count(), 1);
  dialog->SpeedButton6->click();
  EXPECT_EQ(devices.Sounds.size(), 2u);
  TFileSettingsV5 out = FullRecord();
  dialog->StoreToSettings(out);
  EXPECT_EQ(out.Language.Str(), "");
  EXPECT_EQ(out.Wave.CorrectSound.Str(), "");
}

TEST_F(ProgSett, TheFontIsStoredOnlyWhenChosen) {
  TFileSettingsV5 in = FullRecord();
  // A font in the record shows in the label and is stored back unchanged.
  in.FontName.Assign("DejaVu Sans");
  in.FontSize = 11;
  dialog->LoadFromSettings(in);
  EXPECT_TRUE(dialog->Label12->text().startsWith("DejaVu Sans, 11"));
  TFileSettingsV5 out = in;
  dialog->StoreToSettings(out);
  EXPECT_EQ(out.FontName.Str(), "DejaVu Sans");
  // The hook replaces the font chooser, so Button3 takes this family, size and italic style. The
  // test expects italic stored as style 2.
  dialog->ChooseFont = [](QFont& f) {
    f.setFamily("DejaVu Serif");
    f.setPointSize(14);
    f.setItalic(true);
    return true;
  };
  dialog->Button3->click();
  dialog->StoreToSettings(out);
  EXPECT_EQ(out.FontName.Str(), "DejaVu Serif");
  EXPECT_EQ(+out.FontSize, 14);
  EXPECT_EQ(out.FontStyle, 2);
  std::string name;
  int size = 0, charset = 0;
  uint8_t style = 0;
  dialog->FontSample(name, size, style, charset);
  EXPECT_EQ(name, "DejaVu Serif");
  EXPECT_EQ(size, 14);
}

// The five pages as the user sees them (kept in HM_SCREENSHOT_DIR when set);
// the dialog fits an 800 x 600 screen.
TEST_F(ProgSett, FivePagesDrawn) {
  SetLanguageText(3864, "sustain pedal");
  dialog->LoadFromSettings(FullRecord());
  dialog->show();
  // The size is checked on the shown dialog, whose height may be at most 560.
  EXPECT_LE(dialog->width(), 800);
  EXPECT_LE(dialog->height(), 560);
  const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR");
  for (int page = 0; page < 5; ++page) {
    dialog->PageControl1->setCurrentIndex(page);
    // On page 4, row 2 is selected so the remote editors appear in the picture.
    if (page == 4) dialog->CheckListBox1->setCurrentRow(2);
    // Pending events are run so the page is laid out and painted before the grab.
    QCoreApplication::processEvents();
    const QImage shot = dialog->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    const QString name = QString("settings-page%1.png").arg(page);
    // Every picture is saved under the temporary root, and also in the kept folder when it is set.
    shot.save(hmtest::TempRoot() + "/" + name);
    if (!keep.isEmpty()) shot.save(keep + "/" + name);
  }
  dialog->hide();
}

// Every control the settings table of the language loader names is there.
TEST_F(ProgSett, EveryControlOfTheSettingsTableIsFound) {
  std::vector<std::string> missing;
  // For each settings table, every target of the settings window that names a control must be
  // found by object name below the dialog.
  for (int n : LanguageTableNumbers(kLanguageSettings))
    for (const tLanguageTarget& t : *LanguageTargets(n))
      if (t.Window == kLangSettingsDialog && !t.Control.empty() &&
          !dialog->findChild<QObject*>(QString::fromStdString(t.Control)))
        missing.push_back(std::to_string(n) + " " + t.Control);
  // The streamed message is evaluated only on failure, when missing is not empty, so front() has
  // an element to return.
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// Every number field but the instruments' channels can be typed into,
// within its range; what stands for no value leaves the field as it was.
TEST_F(ProgSett, NumberFieldsTakeTypedValuesWithinTheirRange) {
  dialog->LoadFromSettings(DefaultSettings());
  struct Case {
    TUpDownEdit* Field;
    const char* Typed;
    int Want;
  };
  TProgramSettings& d = *dialog;
  // The cases run in order and each starts from the value the one before left. Rejected text, such
  // as "loud", 0 or -37, leaves the value unchanged, while 128 ends at the maximum, 127.
  d.Edit_PianoAttack->setValue(100);
  d.Edit14->setValue(80);
  d.UpDown_RemoteChannel->setValue(0);
  const Case cases[] = {
      {d.Edit_PianoAttack, "127", 127}, {d.Edit_PianoAttack, "128", 127}, {d.Edit_PianoAttack, "loud", 127},
      {d.Edit14, "55", 55},             {d.Edit14, "0", 55},              {d.Edit19, "1000", 1000},
      {d.Edit_MidiInTranspose, "-12", -12}, {d.Edit_MidiInTranspose, "-37", -12},
      // The remote channel shows 1..16 and "*" for any.
      {d.UpDown_RemoteChannel, "*", 16}, {d.UpDown_RemoteChannel, "5", 4}, {d.UpDown_RemoteChannel, "17", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Field->objectName().toStdString() + " " + c.Typed);
    auto* line = c.Field->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->isReadOnly());
    line->setText(QString::fromLatin1(c.Typed));
    // Commits the typed text to the field's value.
    c.Field->interpretText();
    EXPECT_EQ(c.Field->value(), c.Want);
  }
  // The channels of the instruments change by their arrows only.
  for (TUpDownEdit* channel : {d.Edit_PianoChannel, d.Edit_GuitarChannel})
    EXPECT_TRUE(channel->findChild<QLineEdit*>()->isReadOnly());
}

// The English file gives the settings table's captions, the two sound
// lists' labels among them.
TEST_F(ProgSett, TheEnglishFileCaptionsTheSoundLists) {
  // The dialog is bound as the settings window and reported open so the file's captions reach it.
  LanguageBinder().SetWindow(kLangSettingsDialog, dialog.get());
  LanguageBinder().SettingsDialogOpen = [] { return true; };
  const bool loaded =
      LanguageBinder().LoadLanguageFile(hmtest::SourceDir() + "/resources/Language/English.lan", kLanguageSettings);
  // The hooks are reset before the ASSERT, so a failed load does not leave them set for later
  // tests.
  LanguageBinder().SettingsDialogOpen = nullptr;
  LanguageBinder().SetWindow(kLangSettingsDialog, nullptr);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(dialog->findChild<QLabel*>("Label_Correct")->text(), "Right answer:");
  EXPECT_EQ(dialog->findChild<QLabel*>("Label_Wrong")->text(), "Wrong answer:");
  EXPECT_EQ(dialog->findChild<QCheckBox*>("Checkbox_Soundeffects")->text(), "Play sound effects");
  // The remote rows of the third and fourth control buttons name what they do.
  EXPECT_EQ(dialog->CheckListBox1->item(3)->text(), "Play your answer");
  EXPECT_EQ(dialog->CheckListBox1->item(4)->text(), "Check the answer");
}

}  // namespace
