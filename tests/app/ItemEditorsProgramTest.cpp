// SPDX-License-Identifier: GPL-3.0-or-later
// The chord editor and the keys dialog in the running program: MIDI input
// posted to the main window reaches the open editor (target 16, through the
// main window's hooks), already transposed by the settings, and stops
// reaching it when it closes; the editor's accidental tools are the common
// module's note actions; a chord type made with New in the set-up window is
// asked and kept, and the keys dialog's keys and range shape the melodies.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QCheckBox>
#include <QTest>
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
#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "exercises/ExTonesID.h"
#include "setup/ToneRangeKeyboard.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/Chrdedit.h"
#include "setup/ExSetupChords.h"
#include "setup/ExSetupMelody.h"
#include "setup/ExSetupParent.h"
#include "setup/RootsNkeys.h"
#include "setup/TutorWindows.h"
#include "theory/PaintBox.h"
#include "support/ProgramTestSupport.h"
#include "SetupProgramFixture.h"
#include "theory/ScreenStaff.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace {

using hmtest::Pump;

class ItemEditorsProgram : public TSetupProgramFixture {
 protected:
  ItemEditorsProgram() : TSetupProgramFixture("itemeditors-") {}
  int RunDialog(QDialog& d) override {
    auto h = On.find(d.objectName());
    return h == On.end() ? int(QDialog::Rejected) : h->second(d);
  }
  void Start() {
    ASSERT_NO_FATAL_FAILURE(TSetupProgramFixture::Start());
    // The set-up window's pictures show the piano.
    ProgramSettingsRec.AnswerInstrument = aiPiano;
  }
  // Ctrl+E on exercise n; Script works the set-up window (its result closes it).
  void EditSetup(int n, std::function<int(QDialog&)> script) {
    On["ExSetupParentForm"] = std::move(script);
    PressCtrlEOn(n);
  }
  // The chord editor run (as On scripts it) on a new item named `name`,
  // which comes back with one tone.
  void EditOneToneItem(const char* name, tBasicChord& def) {
    def = tBasicChord{};
    uint8_t count = 0;
    QString itemName = name;
    ASSERT_TRUE(ChordEdit->Execute(def, count, itemName, 1, 1, false));
    ASSERT_EQ(count, 1);
  }
  // A mouse event as the window system hands it to a widget.
  static void Mouse(QWidget* w, QEvent::Type type, QPoint at) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Post(int32_t message) {
    MainWindowPoster().PostMessage(LM_MIDIIN, 0, message);
    Pump();
  }

  std::map<QString, std::function<int(QDialog&)>> On;
};

TEST_F(ItemEditorsProgram, MidiInputReachesTheOpenChordEditorOnly) {
  Start();
  ProgramSettingsRec.MidiOptions.MidiInTranspose = 12;
  CreateItemEditors();
  ASSERT_NE(ChordEdit, nullptr);
  int seenTarget = -1;
  On["ChordEdit"] = [&](QDialog&) {
    seenTarget = AudioModule().MidiInput().Target;
    Post(0x90 | 48 << 8 | 100 << 16);  // arrives as 60
    Post(0x90 | 52 << 8 | 100 << 16);  // 64
    Post(0x80 | 48 << 8);
    Post(0x90 | 52 << 8 | 0 << 16);
    Post(0x90 | 90 << 8 | 100 << 16);   // 102: outside the editor's tones
    EXPECT_EQ(ChordEdit->HeldKeys, 0);  // the key outside the range is not counted
    return int(QDialog::Accepted);
  };
  tBasicChord def{};
  uint8_t count = 0;
  QString name = "from MIDI";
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

// A black key takes the accidental chosen on the tool bar: F sharp can be
// entered as F sharp, G flat as G flat.
TEST_F(ItemEditorsProgram, ABlackKeyFollowsTheChosenAccidental) {
  Start();
  // Opened from the set-up window over a running chord exercise, whose
  // answer input takes no written notes.
  program.Kernel()->SelectExercise(1);
  Pump();
  CreateItemEditors();
  struct Case {
    const char* Action;
    int Spelling;
  } cases[] = {{ControlName(tControlId::Action_Note_Sharp), -1}, {ControlName(tControlId::Action_Note_Flat), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Action);
    QAction* accidental = program.Windows()->Common()->Action(c.Action);
    ASSERT_NE(accidental, nullptr);
    On["ChordEdit"] = [&](QDialog& d) {
      auto& e = static_cast<TChordEdit&>(d);
      d.show();
      Pump();
      EXPECT_TRUE(accidental->isEnabled()) << "the tool can be pressed";
      for (QToolButton* b : {e.TBXItem3, e.TBXItem4})
        if (b->defaultAction() == accidental) b->click();
      bool black = false;
      const int x = e.Piano.KeyMarkX(66 - e.Piano.Transposition, black) + 9;
      const QPoint at(x, e.Piano.BlackMarkBottom - 8);
      Mouse(e.PaintBox1, QEvent::MouseButtonPress, at);
      Mouse(e.PaintBox1, QEvent::MouseButtonRelease, at);
      d.hide();
      return int(QDialog::Accepted);
    };
    tBasicChord def;
    ASSERT_NO_FATAL_FAILURE(EditOneToneItem("black key", def));
    EXPECT_EQ(def[0].Tone, 66);
    EXPECT_EQ(def[0].Spelling, c.Spelling);
  }
}

TEST_F(ItemEditorsProgram, AccidentalToolsAreTheCommonModulesNoteActions) {
  Start();
  CreateItemEditors();
  QAction* flat = program.Windows()->Common()->Action(ControlName(tControlId::Action_Note_Flat));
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
  tBasicChord def;
  ASSERT_NO_FATAL_FAILURE(EditOneToneItem("F flat", def));
  EXPECT_EQ(def[0].Tone, 64);
  EXPECT_EQ(def[0].Spelling, 1);  // written F flat
}

// Chord identification, Ctrl+E, New: C, E and G clicked on the editor's
// piano, B flat and D played on a MIDI keyboard, named "My 9", OK; ticked
// alone, OK. The exercise asks it under that name, and after a new start it
// is still in the library and the list.
TEST_F(ItemEditorsProgram, AChordTypeMadeWithNewIsAskedUnderItsNameAndKept) {
  Start();
  int slot = 0;
  On["ChordEdit"] = [](QDialog& d) {
    auto& e = static_cast<TChordEdit&>(d);
    d.show();
    Pump();
    EXPECT_TRUE(e.Edit1->isVisible());
    for (int pitch : {60, 64, 67}) {
      bool black = false;
      const int x = e.Piano.KeyMarkX(pitch - e.Piano.Transposition, black) + 9;
      const QPoint at(x, e.Piano.WhiteMarkBottom - 8);
      Mouse(e.PaintBox1, QEvent::MouseButtonPress, at);
      Mouse(e.PaintBox1, QEvent::MouseButtonRelease, at);
    }
    for (int key : {70, 74}) {
      Post(0x90 | key << 8 | 100 << 16);
      Post(0x80 | key << 8);
    }
    e.Edit1->setText("My 9");
    d.hide();
    return int(QDialog::Accepted);
  };
  EditSetup(1, [&](QDialog& d) {
    auto& form = static_cast<TExSetupParentForm&>(d);
    TChordOps& page = *ChordOps();
    EXPECT_TRUE(page.Action_Chord_New->isEnabled());
    form.ChordItemActions[0]->trigger();  // Chords > New
    slot = page.SelectedItem();
    EXPECT_EQ(page.RowText(slot), "My 9");
    form.Action_Chord_DeselectAll->trigger();
    page.SetRowChecked(slot, true);
    return 1;
  });
  ASSERT_EQ(slot, 28);
  tHmtKernel& k = *program.Kernel();
  EXPECT_FALSE(k.CustomItemsModified) << "written when the window closed";
  const TToneDataPartV5& types = k.ToneData.ChordTypes;
  ASSERT_EQ(types.Count[slot - 1], 5);
  EXPECT_EQ(types.Names[slot - 1].Str(), "My 9");
  EXPECT_EQ(types.Defs[slot - 1][3].Tone, 70);
  EXPECT_EQ(types.Defs[slot - 1][3].Spelling, 1);  // B flat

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
  std::vector<std::string> shown;
  for (size_t b = 1; b < ex->AnswerButtons.size(); ++b)
    if (ex->AnswerButtons[b].Visible) shown.push_back(ex->AnswerButtons[b].Caption);
  EXPECT_EQ(shown, std::vector<std::string>{"My 9"});
  // Quit as the user does: the custom items are saved on the way out.
  ASSERT_TRUE(program.MainWindow()->close());
  program.Shutdown();

  ASSERT_NO_FATAL_FAILURE(Start());
  const TToneDataPartV5& again = program.Kernel()->ToneData.ChordTypes;
  EXPECT_EQ(again.Count[slot - 1], 5);
  EXPECT_EQ(again.Names[slot - 1].Str(), "My 9");
  EXPECT_EQ(again.Defs[slot - 1][4].Tone, 74);
  QString row;
  EditSetup(1, [&](QDialog&) {
    row = ChordOps()->RowText(slot);
    return 2;
  });
  EXPECT_EQ(row, "My 9");
}

// Melodic dictation, Ctrl+E, Advanced, Edit: keys G and D, range 55..67
// picked on the keyboard, OK, OK: thirty melodies keep both.
TEST_F(ItemEditorsProgram, MelodiesKeepTheKeysAndRangeOfTheKeysDialog) {
  Start();
  On["RootsNkeysForm"] = [](QDialog& d) {
    auto& f = static_cast<TRootsNkeysForm&>(d);
    d.show();
    Pump();
    EXPECT_FALSE(f.RadioButton_ChooseTone->isEnabled());
    for (int fifths : {1, 2})
      if (!f.KeyButtons[size_t(fifths + 6)]->isChecked()) f.KeyButtons[size_t(fifths + 6)]->click();
    for (int fifths = -6; fifths <= 5; ++fifths)
      if (fifths != 1 && fifths != 2 && f.KeyButtons[size_t(fifths + 6)]->isChecked())
        f.KeyButtons[size_t(fifths + 6)]->click();
    auto drag = [&f](int mark, int to) {
      int x, y;
      RangePianoMarkPoint(RangeMarks[size_t(mark)].Note.Tone, x, y);
      Mouse(f.PaintBox1, QEvent::MouseButtonPress, QPoint(x, y));
      RangePianoMarkPoint(to, x, y);
      Mouse(f.PaintBox1, QEvent::MouseMove, QPoint(x, y));
      Mouse(f.PaintBox1, QEvent::MouseButtonRelease, QPoint(x, y));
    };
    if (RangeMarks[0].Note.Tone <= 62) {
      drag(1, 67);
      drag(0, 55);
    } else {
      drag(0, 55);
      drag(1, 67);
    }
    d.hide();
    return int(QDialog::Accepted);
  };
  EditSetup(9, [this](QDialog&) {
    TMelodyOps& page = *MelodyOps();
    if (page.CheckBox_Rhythms->isChecked()) page.CheckBox_Rhythms->click();
    page.Keys.Advanced->click();
    EXPECT_TRUE(page.Keys.Edit->isEnabled());
    page.Keys.Edit->click();
    return 1;
  });
  tHmtKernel& k = *program.Kernel();
  const TMelodyExSetupV5& m = k.ExerciseSetup.Ex9;
  EXPECT_EQ(m.RangeAndRoot & 0x10, 0x10);
  EXPECT_EQ(m.RootsNkeys.LowestTone, 55);
  EXPECT_EQ(m.RootsNkeys.HighestTone, 67);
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
