// The chord editor and the keys dialog in the running program: MIDI input
// posted to the main window reaches the open editor (target 16, through the
// main window's hooks), already transposed by the settings, and stops
// reaching it when it closes; the editor's accidental tools are the common
// module's note actions.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/Chrdedit.h"
#include "setup/RootsNkeys.h"
#include "setup/TutorWindows.h"
#include "support/ProgramTestSupport.h"
#include "theory/ScreenStaff.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace {

using hmtest::Pump;

class ItemEditorsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTutorWindowRunner([this](QDialog& d) {
      auto h = On.find(d.objectName());
      return h == On.end() ? int(QDialog::Rejected) : h->second(d);
    });
  }
  void TearDown() override {
    program.Shutdown();
    SetTutorWindowRunner(nullptr);
  }
  void Start() {
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;
    program.MainWindow()->resize(1000, 760);
    Pump();
  }
  static void Post(int32_t message) {
    MainWindowPoster().PostMessage(LM_MIDIIN, 0, message);
    Pump();
  }

  hmtest::TProgramEnvironment env_{"itemeditors-"};
  THarmonautProgram program;
  std::map<QString, std::function<int(QDialog&)>> On;
};

TEST_F(ItemEditorsProgram, MidiInputReachesTheOpenChordEditorOnly) {
  Start();
  ProgramSettingsRec.MidiOptions.MidiInTranspose = 12;
  CreateItemEditors();
  ASSERT_NE(ChordEdit, nullptr);
  int seenTarget = -1;
  On["ChordEdit"] = [&](QDialog&) {
    seenTarget = MidiInTarget;
    Post(0x90 | 48 << 8 | 100 << 16);  // arrives as 60
    Post(0x90 | 52 << 8 | 100 << 16);  // 64
    Post(0x80 | 48 << 8);
    Post(0x90 | 52 << 8 | 0 << 16);
    Post(0x90 | 90 << 8 | 100 << 16);  // 102: outside the editor's tones
    EXPECT_EQ(ChordEdit->HeldKeys, 0);  // the key outside the range is not counted
    return int(QDialog::Accepted);
  };
  tBasicChord def{};
  uint8_t count = 0;
  QString name;
  ASSERT_TRUE(ChordEdit->Execute(def, count, name, 1, 1, false));
  EXPECT_EQ(seenTarget, int(kTargetChordEditor));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(def[0].Tone, 60);
  EXPECT_EQ(def[1].Tone, 64);
  // Closed: a note for target 16 goes nowhere.
  Post(0x90 | 55 << 8 | 100 << 16);
  EXPECT_EQ(ChordEdit->ToneCount, 2);
  ProgramSettingsRec.MidiOptions.MidiInTranspose = 0;
}

TEST_F(ItemEditorsProgram, AccidentalToolsAreTheCommonModulesNoteActions) {
  Start();
  CreateItemEditors();
  QAction* flat = program.Windows()->Common()->Action("Action_Note_Flat");
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(ChordEdit->TBXItem4->defaultAction(), flat);
  On["ChordEdit"] = [&](QDialog&) {
    flat->setEnabled(true);
    ChordEdit->TBXItem4->click();
    EXPECT_EQ(NoteInputAccidental, -1);
    // A piano key takes the flat, which then pops up.
    bool black = false;
    const int x = ChordEdit->Piano.KeyMarkX(64 - ChordEdit->Piano.Transposition, black) + 9;
    const int y = ChordEdit->Piano.WhiteMarkBottom - 8;
    ChordEdit->PaintBoxMouseDown(Qt::LeftButton, x, y);
    ChordEdit->PaintBoxMouseUp(Qt::LeftButton, x, y);
    EXPECT_EQ(NoteInputAccidental, 0);
    EXPECT_FALSE(flat->isChecked());
    return int(QDialog::Accepted);
  };
  tBasicChord def{};
  uint8_t count = 0;
  QString name;
  ASSERT_TRUE(ChordEdit->Execute(def, count, name, 1, 1, false));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(def[0].Tone, 64);
  EXPECT_EQ(def[0].Spelling, 1);  // written F flat
}

}  // namespace
