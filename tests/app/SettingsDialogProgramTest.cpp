// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings dialog and the remaining menu commands in the running
// program: both menu items open the dialog (MIDI devices on its devices
// page), what the user changes is stored at its place in the settings file
// and shown again after a new start, MIDI input posted to the main window
// reaches the open dialog and, with remote control on, the exercise; the
// tonic and interval items act only in the exercises that have them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "support/ProgramTestSupport.h"
#include "SettingsProgramFixture.h"
#include "support/TestEnv.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/ProgSett.h"

namespace {

using hmtest::Pump;

// Runs the program through the shared settings fixture, and adds helpers that open the settings
// dialog from a menu item, post MIDI input to the main window and find the current user's record
// in the settings file.
class SettingsDialogProgram : public TSettingsProgramFixture {
 protected:
  SettingsDialogProgram() : TSettingsProgramFixture("settingsdialog-", "Ines Ibarra", "ines", true) {}
  // Every start, including the second one in the storing test, switches tutor mode off after the
  // fixture's own start, so the exercises run in free practice.
  void Start() {
    TSettingsProgramFixture::Start();
    ProgramSettingsRec.TutorModeOn = 0;
  }
  tHmtKernel& Kernel() { return *program_->Kernel(); }
  // The action is enabled before it is triggered, so an item the current exercise greys out still
  // runs its handler; the pump lets queued work finish before the test looks.
  void Trigger(const char* item) {
    QAction* a = program_->MainWindow()->findChild<QAction*>(item);
    ASSERT_NE(a, nullptr) << item;
    a->setEnabled(true);
    a->trigger();
    Pump();
  }
  // Runs the menu item; Handle works on the open dialog, then OK or Cancel.
  void OpenSettings(const char* item, const std::function<void(TProgramSettings&)>& handle, bool ok) {
    bool seen = false;
    modals_.On("ProgramSettings", [&](QDialog& d) {
      seen = true;
      auto* dialog = dynamic_cast<TProgramSettings*>(&d);
      ASSERT_NE(dialog, nullptr);
      handle(*dialog);
      if (ok) d.accept();
      else d.reject();
    });
    Trigger(item);
    EXPECT_TRUE(seen) << item << " opened no settings dialog";
  }
  // The message is packed like a MIDI short message, with the status byte lowest and the data
  // bytes above it: 0x90 | 51 << 8 | 90 << 16 is a note-on for note 51 with velocity 90.
  static void Post(int32_t message) {
    MainWindowPoster().PostMessage(LM_MIDIIN, 0, message);
    Pump();
  }
  // Only a focus-in event is sent, so the dialog's handler for entering that control runs as if
  // the user had moved into it.
  static void Enter(QWidget* w) {
    QFocusEvent e(QEvent::FocusIn);
    QCoreApplication::sendEvent(w, &e);
  }
  // Scans Setting.da5 in steps of 1782 bytes and returns the first record whose leading word is
  // userId_. A file of 3564 bytes checks offsets 0 and 1782, and a shorter tail is skipped. With
  // no match it records a failure and returns an empty array, so the caller's size check fails
  // too.
  QByteArray StoredRecord() {
    QFile f(QString::fromStdString(DataFolder()) + "Setting.da5");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QByteArray all = f.readAll();
    for (int at = 0; at + 1782 <= all.size(); at += 1782)
      if (hmtest::Word(all, at) == userId_) return all.mid(at, 1782);
    ADD_FAILURE() << "no record of user " << userId_;
    return {};
  }

  TScriptedMessageBoxes boxes_;
  hmtest::TModalAnswerer modals_;
  // Stays 0 until the storing test sets it from the current user.
  uint16_t userId_ = 0;
};

TEST_F(SettingsDialogProgram, BothItemsOpenTheDialogAndCancelChangesNothing) {
  Start();
  // A byte copy of the settings record, compared whole after Cancel.
  const TFileSettingsV5 before = ProgramSettingsRec;
  OpenSettings("Menub_MidiDevices", [](TProgramSettings& d) {
    EXPECT_EQ(d.PageControl1->currentIndex(), 2);
    EXPECT_EQ(d.ComboBox_MidiOutDevice->currentIndex() >= -1, true);
    d.PageControl1->setCurrentIndex(4);
    d.TrackBar1->setValue(3);
    d.Edit14->setValue(12);
  }, false);
  // The page, slider and threshold were changed in the dialog, yet Cancel leaves the settings
  // record byte for byte as it was.
  EXPECT_EQ(std::memcmp(&before, &ProgramSettingsRec, sizeof before), 0);
  // Program settings keeps the page shown last; nothing typed survives.
  OpenSettings(
      ControlName(tControlId::Menub_Programsettings),
      [](TProgramSettings& d) {
        // The page left open last time shows again, while the threshold shows the stored value and
        // not the 12 typed before Cancel.
        EXPECT_EQ(d.PageControl1->currentIndex(), 4);
        EXPECT_EQ(d.Edit14->value(), ProgramSettingsRec.PassThreshold);
      },
      false);
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(SettingsDialogProgram, ChangesAreStoredAtTheirPlacesAndShownAfterANewStart) {
  Start();
  // Taken while the user is still logged in, because StoredRecord looks the record up after Close.
  userId_ = CurrentUser->User.UserId;
  OpenSettings(
      ControlName(tControlId::Menub_Programsettings),
      [](TProgramSettings& d) {
        // The font chooser is replaced, so the click on Button3 takes this font without showing a
        // font dialog.
        d.ChooseFont = [](QFont& f) {
          f.setFamily("DejaVu Serif");
          f.setPointSize(13);
          f.setBold(true);
          return true;
        };
        d.Button3->click();
        d.TrackBar1->setValue(3);  // proportional
        d.ComboBox_Correct->setCurrentText("Wrong.wav");
        d.ComboBox13->setCurrentIndex(14);  // -2, a B-flat instrument
        d.ComboBox_PianoInst->setCurrentIndex(19);
        d.CheckBox_RemoteControl->setChecked(true);
        // The click handler is called by hand after setChecked, so the dialog reacts as it would
        // to a real click.
        d.CheckBox_RemoteControlClick();
        d.CheckListBox1->setCurrentRow(1);
        d.UpDown_RemoteChannel->setValue(0);
        d.UpDown_RemoteMsgType->setValue(1);
        d.UpDown_RemoteValue->setValue(64);
        // This row's code is the one read back later from RemoteCodes[0] and from the record at
        // offset 971.
        d.CheckListBox1->item(1)->setCheckState(Qt::Checked);
      },
      true);
  EXPECT_EQ(ProgramSettingsRec.FontName.Str(), "DejaVu Serif");
  EXPECT_EQ(program_->MainWindow()->font().family(), "DejaVu Serif") << "the program font follows at once";
  // Close writes the settings file; resetting the record to defaults means the values seen after
  // the next start can only come from the file.
  Close();
  ProgramSettingsRec = DefaultSettings();

  const QByteArray r = StoredRecord();
  ASSERT_EQ(r.size(), 1782);
  // Strings are stored as a length byte followed by the text: r[812] gives the length, 12 for
  // "DejaVu Serif", and the text starts at 813.
  EXPECT_EQ(r.mid(813, uint8_t(r[812])), QByteArray("DejaVu Serif"));
  EXPECT_EQ(hmtest::LongWord(r, 894), 13u);
  EXPECT_EQ(uint8_t(r[898]), 1);
  EXPECT_EQ(int8_t(r[958]), -2);
  EXPECT_EQ(hmtest::Word(r, 1017), 19) << "the piano sound's program";
  EXPECT_EQ(uint8_t(r[1093]), 0) << "rhythm notation: proportional";
  EXPECT_EQ(r.mid(1108, uint8_t(r[1107])), QByteArray("Wrong.wav"));
  EXPECT_EQ(uint8_t(r[1077]), 1) << "remote control";
  uint32_t expected = 0;
  // The expected code is built with the same encoder the dialog uses, so the check does not depend
  // on its bit layout.
  EncodeRemoteCode(expected, 0, 1, 64, true);
  EXPECT_EQ(hmtest::LongWord(r, 971), expected) << "remote row 1";

  // The second start reads the file back into the dialog.
  Start();
  OpenSettings(
      ControlName(tControlId::Menub_Programsettings),
      [](TProgramSettings& d) {
        EXPECT_TRUE(d.Label12->text().startsWith("DejaVu Serif, 13"));
        EXPECT_EQ(d.TrackBar1->value(), 3);
        EXPECT_EQ(d.ComboBox_Correct->currentText(), "Wrong.wav");
        EXPECT_EQ(d.ComboBox13->currentIndex(), 14);
        EXPECT_EQ(d.ComboBox_PianoInst->currentIndex(), 19);
        EXPECT_TRUE(d.CheckBox_RemoteControl->isChecked());
        EXPECT_EQ(d.RemoteCodes[0], [] {
          uint32_t c = 0;
          EncodeRemoteCode(c, 0, 1, 64, true);
          return c;
        }());
        EXPECT_EQ(d.CheckListBox1->item(1)->checkState(), Qt::Checked);
      },
      false);
}

TEST_F(SettingsDialogProgram, MidiInputReachesTheDialogAndThenTheExercise) {
  Start();
  Kernel().SelectExercise(2);
  Pump();
  auto* ex = dynamic_cast<tExTonesID*>(Kernel().CurrentExerciseObject());
  ASSERT_NE(ex, nullptr);
  OpenSettings(
      ControlName(tControlId::Menub_Programsettings),
      [](TProgramSettings& d) {
        // A note-on while a tone list was entered selects that tone.
        d.PageControl1->setCurrentIndex(3);
        Enter(d.ComboBox_RhythmTone);
        // The list was entered by focus, so note number 51 selects entry 51 of the tone list.
        Post(0x90 | 51 << 8 | 90 << 16);
        EXPECT_EQ(d.ComboBox_RhythmTone->currentIndex(), 51);
        EXPECT_TRUE(d.PreviewEnabled);
        // A controller fills the remote row being edited.
        d.PageControl1->setCurrentIndex(4);
        d.CheckBox_RemoteControl->setChecked(true);
        d.CheckBox_RemoteControlClick();
        d.CheckListBox1->setCurrentRow(1);
        d.CheckListBox1->item(1)->setCheckState(Qt::Checked);
        // A control change on controller 20 with value 127. The row then decodes to type 1 with 20
        // in its value field, which is the controller number.
        Post(0xB0 | 20 << 8 | 127 << 16);
        int channel = 0, type = 0, value = 0;
        bool on = false;
        DecodeRemoteCode(d.RemoteCodes[0], channel, type, value, on);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(value, 20);
      },
      true);
  // The unary plus prints the tone as a number rather than as a character.
  EXPECT_EQ(+ProgramSettingsRec.MidiOptions.ExtraSounds[0].Tone, 51);
  EXPECT_TRUE(program_->Windows()->Windows()->Checked(tControlId::Action_MIDIremote));
  // Remote control is on: the controller asks a new question.
  ex->ToneCount = 0;
  // A value of 0 on the same controller asks nothing; only the 127 below does, and its tones may
  // come later, hence the wait of up to 5000 ms.
  Post(0xB0 | 20 << 8 | 0 << 16);
  EXPECT_EQ(ex->ToneCount, 0);
  Post(0xB0 | 20 << 8 | 127 << 16);
  EXPECT_TRUE(hmtest::PumpUntil([&] { return ex->ToneCount > 0; }, 5000)) << "no new question";
}

TEST_F(SettingsDialogProgram, TonicAndIntervalItemsActOnlyWhereTheyBelong) {
  Start();
  auto answerCount = [&](int n) {
    auto* tones = dynamic_cast<tExTonesID*>(Kernel().Exercise(n));
    return tones ? int(tones->AnswerCount) : -1;
  };
  // In interval identification a third above the lowest tone is entered.
  Kernel().SelectExercise(2);
  Pump();
  // The test waits for the question's tones, since the interval item adds to an asked question.
  program_->Windows()->Windows()->Execute(tControlId::Action_ExCtrl_NewQuestion);
  ASSERT_TRUE(hmtest::PumpUntil([&] { return dynamic_cast<tExTonesID*>(Kernel().Exercise(2))->ToneCount > 0; }, 5000));
  const int before = answerCount(2);
  // The item adds exactly one tone to the answer.
  Trigger("Menub_AddInterval_Up2");
  EXPECT_EQ(answerCount(2), before + 1);
  Trigger(ControlName(tControlId::Menu_PlayTonic));
  // Elsewhere the items do nothing and nothing is shown.
  for (int n : {3, 4, 5, 6, 10, 11, 12}) {
    SCOPED_TRACE(n);
    Kernel().SelectExercise(n);
    Pump();
    const int count = answerCount(n);
    Trigger("Menub_AddInterval_Down3");
    Trigger("TBXItem61");
    EXPECT_EQ(answerCount(n), count);
    if (n != 10 && n != 12) Trigger(ControlName(tControlId::Menu_PlayTonic));
    EXPECT_EQ(Kernel().CurrentExercise(), n);
  }
  EXPECT_TRUE(boxes_.Shown.empty()) << boxes_.Shown.front().Caption.toStdString();
}

// The product suite dialog opens and is accepted, and the update check shows exactly one box,
// whose caption says the program is installed. The other items show no "not available" box, and
// none of the listed items is in the set of items that are not available.
TEST_F(SettingsDialogProgram, EditionsUpdateWebAndFeedbackItemsAct) {
  Start();
  bool editions = false;
  modals_.On("FormProductSuite", [&](QDialog& d) {
    editions = true;
    d.accept();
  });
  Trigger(ControlName(tControlId::Menub_HarmonautProductSuite));
  EXPECT_TRUE(editions);
  Trigger("Menub_CheckForUpdate");
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_TRUE(boxes_.Shown[0].Caption.contains("is installed"));
  EXPECT_FALSE(boxes_.Shown[0].Message.contains("not available"));
  boxes_.Shown.clear();
  Trigger("Menub_HarmonautWeb");
  Trigger("Menub_BugsAndSuggestions");
  Trigger("Menub_MIDIallnotesoff");
  Trigger("Menub_ResetMIDIctrl");
  for (const auto& b : boxes_.Shown) EXPECT_FALSE(b.Message.contains("not available")) << b.Caption.toStdString();
  for (const char* item : {ControlName(tControlId::Menub_Programsettings), "Menub_MidiDevices",
                           ControlName(tControlId::Menub_HarmonautProductSuite), "Menub_CheckForUpdate",
                           "Menub_HarmonautWeb", "Menub_BugsAndSuggestions"})
    EXPECT_FALSE(tHmtMainCommon::NotAvailableItems().contains(item)) << item;
}

}  // namespace
