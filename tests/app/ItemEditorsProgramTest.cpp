// The chord editor and the keys dialog in the running program: MIDI input
// posted to the main window reaches the open editor (target 16, through the
// main window's hooks), already transposed by the settings, and stops
// reaching it when it closes; the editor's accidental tools are the common
// module's note actions.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QRadioButton>
#include <QToolButton>

#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "exercises/ExTonesID.h"
#include "setup/ToneRangeKeyboard.h"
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

// A chord type played into the editor on a MIDI keyboard and named "My 9"
// is asked under that name and kept after a new start.
TEST_F(ItemEditorsProgram, ChordTypeMadeInTheEditorIsAskedAndKept) {
  Start();
  tHmtKernel& k = *program.Kernel();
  k.SelectExercise(1);
  Pump();
  On["ChordEdit"] = [](QDialog& d) {
    auto& e = static_cast<TChordEdit&>(d);
    for (int key : {60, 64, 67, 70, 74}) {
      Post(0x90 | key << 8 | 100 << 16);
      Post(0x80 | key << 8);
    }
    e.Edit1->setText("My 9");
    return int(QDialog::Accepted);
  };
  CreateItemEditors();
  const int slot = 28;
  TToneDataPartV5& types = k.ToneData.ChordTypes;
  ASSERT_EQ(types.Count[slot - 1], 0);
  tBasicChord def = types.Defs[slot - 1];
  uint8_t count = 0;
  QString name;
  ASSERT_TRUE(ChordEdit->Execute(def, count, name, 1, 1, false));
  ASSERT_EQ(count, 5);
  EXPECT_EQ(def[3].Tone, 70);
  EXPECT_EQ(def[3].Spelling, 1);  // B flat
  types.Defs[slot - 1] = def;
  types.Count[slot - 1] = count;
  types.Names[slot - 1] = name.toStdString();
  k.CustomItemsModified = true;
  for (auto& item : k.ExerciseSetup.Ex1.Items) item = 0;
  k.ExerciseSetup.Ex1.Items[slot - 1] = 1;
  for (int n = 1; n <= 12; ++n)
    if (TExerciseBaseClass* ex = k.Exercise(n)) ex->ResetExercise(false);
  k.ApplySetupToExercises(0x0FFF, 0);
  auto* ex = dynamic_cast<tExTonesID*>(k.Exercise(1));
  ASSERT_NE(ex, nullptr);
  for (int q = 0; q < 3; ++q) {
    ex->NewQuestion();
    Pump();
    ASSERT_EQ(ex->Item, slot);
    EXPECT_EQ(ex->ItemRecs[size_t(ex->Item)].Name, "My 9");
    ASSERT_EQ(ex->ToneCount, 5);
    const int root = ex->QuestionTones[0].Note.Tone;
    std::vector<int> steps;
    for (int i = 0; i < 5; ++i) steps.push_back(ex->QuestionTones[size_t(i)].Note.Tone - root);
    EXPECT_EQ(steps, (std::vector<int>{0, 4, 7, 10, 14}));
    ex->StopPlaying(true, true);
  }
  // Quit as the user does: the custom items are saved on the way out.
  ASSERT_TRUE(program.MainWindow()->close());
  program.Shutdown();

  ASSERT_NO_FATAL_FAILURE(Start());
  const TToneDataPartV5& again = program.Kernel()->ToneData.ChordTypes;
  EXPECT_EQ(again.Count[slot - 1], 5);
  EXPECT_EQ(again.Names[slot - 1].Str(), "My 9");
  EXPECT_EQ(again.Defs[slot - 1][4].Tone, 74);
}

// The keys dialog on melodic dictation's settings: keys G and D, range
// 55..67 picked on the keyboard, then thirty melodies.
TEST_F(ItemEditorsProgram, MelodiesKeepTheKeysAndRangeOfTheKeysDialog) {
  Start();
  tHmtKernel& k = *program.Kernel();
  // Entering the exercise from the start dialog sets up its training mode first.
  k.SelectExercise(9);
  Pump();
  On["RootsNkeysForm"] = [](QDialog& d) {
    auto& f = static_cast<TRootsNkeysForm&>(d);
    EXPECT_FALSE(f.RadioButton_ChooseTone->isEnabled());
    for (int fifths : {1, 2})
      if (!f.KeyButtons[size_t(fifths + 6)]->isChecked()) f.KeyButtons[size_t(fifths + 6)]->click();
    for (int fifths = -6; fifths <= 5; ++fifths)
      if (fifths != 1 && fifths != 2 && f.KeyButtons[size_t(fifths + 6)]->isChecked())
        f.KeyButtons[size_t(fifths + 6)]->click();
    auto drag = [](int mark, int to) {
      int x, y;
      RangePianoMarkPoint(RangeMarks[size_t(mark)].Note.Tone, x, y);
      RangeMouseDown(0, x, y, 1);
      RangePianoMarkPoint(to, x, y);
      RangeMouseMove(x, y, 1);
      RangeMouseUp(0);
    };
    if (RangeMarks[0].Note.Tone <= 62) {
      drag(1, 67);
      drag(0, 55);
    } else {
      drag(0, 55);
      drag(1, 67);
    }
    return int(QDialog::Accepted);
  };
  TMelodyExSetupV5& m = k.ExerciseSetup.Ex9;
  ASSERT_TRUE(EditRootsNKeys(m.RootsNkeys, 1, 9, true, false, false));
  EXPECT_EQ(m.RootsNkeys.LowestTone, 55);
  EXPECT_EQ(m.RootsNkeys.HighestTone, 67);
  m.RangeAndRoot = uint8_t(m.RangeAndRoot | 0x10);
  m.Rhythms = 0;
  for (int n = 1; n <= 12; ++n)
    if (TExerciseBaseClass* ex = k.Exercise(n)) ex->ResetExercise(false);
  k.ApplySetupToExercises(0x0FFF, 0);
  auto* ex = dynamic_cast<tExTonesID*>(k.Exercise(9));
  ASSERT_NE(ex, nullptr);
  ASSERT_EQ(ex->KeyCount, 2);
  std::set<int> keys;
  for (int q = 0; q < 30; ++q) {
    ex->NewQuestion();
    Pump();
    ASSERT_GT(ex->ToneCount, 0);
    keys.insert(ex->StaffKey);
    EXPECT_TRUE(ex->StaffKey == 1 || ex->StaffKey == 2) << "melody " << q << " key " << ex->StaffKey;
    for (int i = 0; i < ex->ToneCount; ++i) {
      const int t = ex->QuestionTones[size_t(i)].Note.Tone;
      EXPECT_GE(t, 55) << "melody " << q;
      EXPECT_LE(t, 67) << "melody " << q;
    }
    ex->StopPlaying(true, true);
  }
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
