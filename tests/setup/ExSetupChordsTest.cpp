// SPDX-License-Identifier: GPL-3.0-or-later
// The item set-up page: tChordExSetupV5 against fixtures written from the
// field table, the list and its custom slots, what saving guarantees, Play
// through a recording MIDI sink, the keyboard and staff previews and the
// page's layout in the host.
#include <gtest/gtest.h>

#include <QScrollBar>

#include <QScrollArea>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <cstring>
#include <memory>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/platform/MidiPorts.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "setup/Akkprogset.h"
#include "setup/Chrdedit.h"
#include "setup/RootsNkeys.h"
#include "setup/ExSetupChords.h"
#include "setup/SetupPageTestSupport.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"

namespace {

// A filler for bytes the exercise leaves alone, so the round trip shows whether saving writes
// them.
constexpr uint8_t kUntouched = 0x5A;

// 166 bytes, offset by offset as the field table lays them out.
std::array<uint8_t, 166> Fixture(int exercise) {
  // Item ticks take bytes 0..119, one per row, and everything else starts at zero.
  std::array<uint8_t, 166> b{};
  b[0] = b[2] = b[4] = 1;  // items 1, 3, 5
  // Byte 120 is the simultaneous box, which is off for exercises 8 and 12.
  b[120] = exercise == 8 || exercise == 12 ? 0 : 1;  // simultaneous
  b[121] = exercise == 12 ? 0 : 1;                   // arpeggio up
  b[122] = 0;
  b[123] = 0x11;  // advanced movement, two octaves
  // Bytes 124..141 hold distinct values (24..41), so any byte that is moved or dropped shows up in
  // the comparison.
  for (int i = 124; i < 142; ++i) b[size_t(i)] = uint8_t(i - 100);  // keys and roots
  // Byte 142 is exercise 3's low-root box, 144 and 145 are the inversion choice for exercises 1
  // and 10, and 146 and 147 are exercise 10's low-root and remove-fifth boxes.
  b[142] = exercise == 3 ? 1 : kUntouched;
  // Bit 0 is the play-the-tonic box: exercise 3 saves 0x21 as 0x20. 0x2_ selects the cadence and
  // 0x3_ the root chord.
  b[143] = exercise == 8 ? 0x30 : 0x21;  // (play the tonic,) cadence / root chord
  b[144] = exercise == 1 ? 2 : kUntouched;
  b[145] = exercise == 10 ? 1 : kUntouched;
  b[146] = exercise == 10 ? 1 : kUntouched;
  b[147] = exercise == 10 ? 1 : kUntouched;
  b[148] = b[149] = kUntouched;
  // Bytes 150..165 get 0x80..0x8F, and saving must carry them over unchanged.
  for (int i = 150; i < 166; ++i) b[size_t(i)] = uint8_t(0x80 + i - 150);  // permissions
  return b;
}

tChordExSetupV5 FromBytes(const std::array<uint8_t, 166>& b) { return setuptest::RecordFromBytes<tChordExSetupV5>(b); }
using setuptest::Chord;
using setuptest::ToBytes;

// A progression: (pitch, chord type) per step.
tBasicChord Progression(std::initializer_list<std::pair<int, int>> steps) {
  // One step per pair. Black keys get spelling 1, and the chord type goes in ChordType.
  tBasicChord c{};
  size_t i = 0;
  for (auto [pitch, type] : steps) {
    c[i].Tone = int8_t(pitch);
    c[i].Spelling = IsBlackKey(pitch) ? 1 : 0;
    c[i].ChordType = uint8_t(type);
    ++i;
  }
  return c;
}

class ChordPage : public ::testing::Test {
 protected:
  // Every dialog the page runs is logged by object name, then answered by OnDialog, or Rejected if
  // none is set.
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    library = DefaultItemLibrary();
    SetTutorWindowRunner([this](QDialog& d) {
      Dialogs.push_back(d.objectName());
      return OnDialog ? OnDialog(d) : int(QDialog::Rejected);
    });
  }
  void TearDown() override { SetTutorWindowRunner(nullptr); }
  void Load(int exercise, const std::array<uint8_t, 166>& bytes) {
    page.LoadPage(exercise, 1, false, FromBytes(bytes), library);
  }

  // The page loads from this library. Tests compare the library copy they save into against it.
  TToneDataV5 library{};
  TChordOps page;
  std::vector<QString> Dialogs;
  std::function<int(QDialog&)> OnDialog;
};

// ---------------------------------------------------------------------------
// The record

TEST_F(ChordPage, RecordRoundTripsByteForByteKeepingUntouchedBytesAndPermissions) {
  // Each exercise loads its fixture and saves it straight back. SavePage returns false because the
  // library was never edited, and every byte must match except exercise 3's byte 143.
  for (int exercise : {1, 2, 3, 7, 8, 10, 12}) {
    SCOPED_TRACE(exercise);
    const auto bytes = Fixture(exercise);
    Load(exercise, bytes);
    EXPECT_TRUE(page.RowChecked(1));
    EXPECT_FALSE(page.RowChecked(2));
    EXPECT_TRUE(page.Keys.Advanced->isChecked());
    EXPECT_EQ(page.Keys.Range->currentIndex(), 1);
    // Exercise 3 has the tonic bit set but shows the box unticked, because the box is disabled
    // there. In exercise 8's fixture the bit is clear anyway.
    EXPECT_EQ(page.Tonic.Play->isChecked(), exercise != 8 && exercise != 3) << "disabled boxes untick";
    if (exercise == 8) {
      EXPECT_TRUE(page.Tonic.RootChord->isChecked());
    } else {
      EXPECT_TRUE(page.Tonic.Cadence->isChecked());
    }
    if (exercise == 1) {
      EXPECT_EQ(page.ComboBox_Inversions->currentIndex(), 2);
    }
    if (exercise == 10) {
      EXPECT_EQ(page.ComboBox_Inversions->currentIndex(), 1);
      EXPECT_TRUE(page.CheckBox_Remove5th->isChecked());
    }
    EXPECT_EQ(page.CheckBox_AddDeepRoot->isChecked(), exercise == 3 || exercise == 10);

    tChordExSetupV5 out = FromBytes(bytes);
    TToneDataV5 lib = library;
    EXPECT_FALSE(page.SavePage(exercise, out, lib));
    auto expected = bytes;
    if (exercise == 3) expected[143] = 0x20;  // exercise 3 plays no tonic (the box is disabled)
    EXPECT_EQ(ToBytes(out), expected);
    // Compares the whole library byte by byte, so even an unchanged rewrite would show if it
    // touched padding or unused slots.
    EXPECT_EQ(std::memcmp(&lib, &library, sizeof lib), 0) << "the library is written only when edited";
  }
}

TEST_F(ChordPage, Exercise8AlwaysSavesSimultaneousOff) {
  auto bytes = Fixture(8);
  // Byte 120 is PlayStyle[0]. It is set in the record and ticked in the box, and exercise 8 still
  // saves 0.
  bytes[120] = 1;
  Load(8, bytes);
  EXPECT_FALSE(page.Checkbox_Play_Simultan->isEnabled());
  page.Checkbox_Play_Simultan->setChecked(true);  // whatever the box says
  tChordExSetupV5 out = FromBytes(bytes);
  page.SavePage(8, out, library);
  EXPECT_EQ(out.PlayStyle[0], 0);
}

TEST_F(ChordPage, DeepRootOnlyForExercises3And10WithTheirOwnCaptions) {
  const struct {
    int Exercise;
    bool Enabled;
    const char* Caption;
  } cases[] = {{1, false, "Add a low root to every chord"}, {2, false, "Add a low root to every chord"},
               {3, true, "Add a low root to the intervals"}, {7, false, "Add a low root to every chord"},
               {8, false, "Add a low root to every chord"}, {10, true, "Add a low root to every chord"},
               {12, false, "Add a low root to every chord"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Exercise);
    auto bytes = Fixture(c.Exercise);
    // Both low-root bytes are set, so only whether the box is enabled decides whether it shows
    // ticked.
    bytes[142] = bytes[146] = 1;
    Load(c.Exercise, bytes);
    EXPECT_EQ(page.CheckBox_AddDeepRoot->isEnabled(), c.Enabled);
    EXPECT_EQ(page.CheckBox_AddDeepRoot->isChecked(), c.Enabled);
    EXPECT_EQ(page.CheckBox_AddDeepRoot->text().toStdString(), c.Caption);
  }
}

// ---------------------------------------------------------------------------
// Saving never leaves the exercise without an item

TEST_F(ChordPage, NothingTickedButEmptySlotsTicksTheFirstNonEmptyRow) {
  // Progression slot 1 is empty, slot 2 holds a progression.
  library.Progressions.Count[0] = 0;
  auto bytes = Fixture(10);
  // Clears every item tick before ticking the two empty slots, rows 1 and 61.
  std::memset(bytes.data(), 0, 120);
  bytes[0] = 1;   // the empty slot 1
  bytes[60] = 1;  // another empty slot
  library.Progressions.Count[60] = 0;
  Load(10, bytes);
  tChordExSetupV5 out = FromBytes(bytes);
  page.SavePage(10, out, library);
  // Both ticked rows are empty, so saving ticks row 2, the first row with content, and unticks
  // rows 1 and 61.
  for (int n = 1; n <= 120; ++n) EXPECT_EQ(out.Items[n - 1], n == 2 ? 1 : 0) << n;
}

TEST_F(ChordPage, EmptyRowsAreUntickedWhenOthersStay) {
  auto bytes = Fixture(1);
  std::memset(bytes.data(), 0, 120);
  // Row 2 has content and stays ticked, while the empty custom row 100 loses its tick.
  bytes[1] = 1;   // major? a built-in item
  bytes[99] = 1;  // an empty custom slot
  Load(1, bytes);
  tChordExSetupV5 out = FromBytes(bytes);
  page.SavePage(1, out, library);
  EXPECT_EQ(out.Items[1], 1);
  EXPECT_EQ(out.Items[99], 0);
  EXPECT_EQ(out.Items[0], 0);
}

TEST_F(ChordPage, SpaceTicksTheCurrentRowAndTheWindowsSelectAllTicksEveryRow) {
  Load(2, Fixture(2));
  // Space toggles the current row. The first press ticks row 4, and the second unticks it.
  page.SelectRow(4);
  ASSERT_FALSE(page.RowChecked(4));
  auto space = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(page.CheckListBox_Items, &press);
  };
  space();
  EXPECT_TRUE(page.RowChecked(4));
  space();
  EXPECT_FALSE(page.RowChecked(4));
  page.CheckAllItems(true);
  // Exercise 2 lists at least 37 rows, and every one of them follows CheckAllItems.
  for (int n = 1; n <= 37; ++n) EXPECT_TRUE(page.RowChecked(n)) << n;
  page.CheckAllItems(false);
  for (int n = 1; n <= 37; ++n) EXPECT_FALSE(page.RowChecked(n)) << n;
}

// ---------------------------------------------------------------------------
// Custom slots

TEST_F(ChordPage, ADeletedSlotShowsTheEmptyTextInGreyAndIsStoredWithoutCountOrName) {
  // Index 27 is row 28, the first custom row of exercise 1. Custom rows show in green, built-in
  // ones in black.
  library.ChordTypes.Defs[27] = Chord({60, 63, 66, 70});
  library.ChordTypes.Count[27] = 4;
  library.ChordTypes.Names[27] = "Mine";
  library.ChordTypes.Names[0] = "Ma&jor";  // a built-in name with an ampersand
  Load(1, Fixture(1));
  EXPECT_EQ(page.RowText(1).toStdString(), "Major") << "the first & is not shown";
  EXPECT_EQ(page.RowText(28).toStdString(), "Mine");
  EXPECT_EQ(page.RowTextColour(28, false), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(page.RowTextColour(27, false), QColor(Qt::black));

  // Tick and select the row first, to show that deleting also takes away the tick.
  page.SetRowChecked(28, true);
  page.SelectRow(28);
  EXPECT_TRUE(page.Action_Chord_Delete->isEnabled());
  page.Action_Chord_Delete->trigger();  // the tip's answer: yes
  EXPECT_EQ(page.RowText(28).toStdString(), "(empty)");
  EXPECT_FALSE(page.RowChecked(28)) << "a deleted item's row is no longer ticked";
  EXPECT_EQ(page.RowTextColour(28, false), QColor(0xC0, 0xC0, 0xC0));
  // The delete empties the row's text and tick, but the copy keeps the tones.
  EXPECT_EQ(page.WorkItems[27], library.ChordTypes.Defs[27]) << "the definition stays in the copy";

  tChordExSetupV5 out = FromBytes(Fixture(1));
  TToneDataV5 lib = library;
  // SavePage returns true because a slot changed. The deleted slot is written with count 0 and no
  // name.
  EXPECT_TRUE(page.SavePage(1, out, lib));
  EXPECT_EQ(lib.ChordTypes.Count[27], 0);
  EXPECT_TRUE(lib.ChordTypes.Names[27].Empty());
  EXPECT_EQ(lib.ChordTypes.Names[0].Str(), "Ma&jor") << "built-in names are never rewritten";
  // Rows 1..27 keep the names they had.
  for (int n = 1; n <= 27; ++n) EXPECT_EQ(lib.ChordTypes.Names[n - 1], library.ChordTypes.Names[n - 1]) << n;
}

TEST_F(ChordPage, ANameEqualToTheEmptyTextIsStoredEmpty) {
  for (auto [exercise, part] : {std::pair{1, lpChordTypes}, {7, lpInversions}, {8, lpScales}}) {
    SCOPED_TRACE(exercise);
    library = DefaultItemLibrary();
    // FirstCustomItem is a row number, so as an index it addresses the second custom slot. That
    // slot is given the literal name "(empty)", and the slot before it gets "Other".
    const int first = ExTraits(exercise).FirstCustomItem;
    library.Defs(part)[first] = Chord({60, 64});
    library.Counts(part)[first] = 2;
    library.Names(part)[first] = "(empty)";  // slot first + 1
    library.Defs(part)[first - 1] = Chord({60, 61});
    library.Counts(part)[first - 1] = 2;
    library.Names(part)[first - 1] = "Other";
    Load(exercise, Fixture(exercise));
    // Deleting row first (index first − 1) marks the part as edited, so the whole part is written
    // back.
    page.DeleteItem(first);  // any edit writes the part back
    tChordExSetupV5 out = FromBytes(Fixture(exercise));
    TToneDataV5 lib = library;
    ASSERT_TRUE(page.SavePage(exercise, out, lib));
    EXPECT_TRUE(lib.Names(part)[first].Empty());
    // The literal "(empty)" is stored as an empty name, but the slot keeps its count of 2.
    EXPECT_EQ(lib.Counts(part)[first], 2);
  }
}

TEST_F(ChordPage, Exercise12ListsFortyNineRowsAndWritesNothingBack) {
  Load(12, Fixture(12));
  ASSERT_EQ(page.CheckListBox_Items->count(), 49);
  for (int n = 26; n <= 49; ++n) {
    // Rows 26..49 come from Intervals slots 1..24, so row n reads slot n − 25.
    EXPECT_EQ(page.WorkItems[size_t(n - 1)], library.Intervals.Defs[n - 25]) << n;
    EXPECT_EQ(page.RowText(n), IntervalItemName(n, library)) << n;
  }
  EXPECT_FALSE(page.Action_Chord_Delete->isEnabled());
  EXPECT_FALSE(page.Action_Chord_New->isEnabled());
  page.SetRowChecked(40, true);
  // Row 30 of exercise 12 cannot be deleted, so the tick on row 40 and the library stay as they
  // are.
  page.DeleteItem(30);  // not a custom slot: nothing happens
  auto bytes = Fixture(12);
  tChordExSetupV5 out = FromBytes(bytes);
  TToneDataV5 lib = library;
  // SavePage returns false, the library is untouched, and only row 40's tick is written.
  EXPECT_FALSE(page.SavePage(12, out, lib));
  EXPECT_EQ(std::memcmp(&lib, &library, sizeof lib), 0);
  EXPECT_EQ(out.Items[39], 1);
  for (int n = 50; n <= 120; ++n) EXPECT_EQ(out.Items[n - 1], 0) << "rows past 49 untouched";
}

TEST_F(ChordPage, NewOpensTheFirstEmptySlotAndDoesNothingWhenAllAreUsed) {
  // Slot 36 empty, slot 37 used: New opens 36.
  library.Progressions.Defs[36] = Progression({{60, 0}, {67, 0}});
  library.Progressions.Count[36] = 2;
  Load(10, Fixture(10));
  EXPECT_TRUE(page.Action_Chord_New->isEnabled());
  page.Action_Chord_New->trigger();
  EXPECT_EQ(page.SelectedItem(), 36);
  // With no OnDialog set, the progression editor is answered Rejected, but the new slot stays
  // selected.
  EXPECT_EQ(Dialogs, std::vector<QString>{"AkkProgEdit"});

  // Fills every slot, so New finds no empty one, opens no dialog, keeps row 5 selected and marks
  // nothing changed.
  for (int n = 1; n <= 120; ++n) {
    library.Progressions.Defs[n - 1] = Progression({{60, 0}, {65, 0}});
    library.Progressions.Count[n - 1] = 2;
  }
  Load(10, Fixture(10));
  page.SelectRow(5);
  Dialogs.clear();
  page.Action_Chord_New->trigger();
  EXPECT_TRUE(Dialogs.empty());
  EXPECT_EQ(page.SelectedItem(), 5);
  EXPECT_FALSE(page.LibraryChanged);
}

TEST_F(ChordPage, NewAndEditOfChordTypesInversionsAndScalesOnCustomSlotsOnly) {
  for (int exercise : {1, 7, 8}) {
    Load(exercise, Fixture(exercise));
    // New is enabled on any row, but Edit only on a custom one.
    page.SelectRow(ExTraits(exercise).FirstCustomItem);
    EXPECT_TRUE(page.Action_Chord_New->isEnabled()) << exercise;
    EXPECT_TRUE(page.Action_Chord_Edit->isEnabled()) << exercise;
    page.SelectRow(1);
    EXPECT_TRUE(page.Action_Chord_New->isEnabled()) << exercise;
    EXPECT_FALSE(page.Action_Chord_Edit->isEnabled()) << exercise;
  }
}

TEST_F(ChordPage, AChordTypeMadeInTheEditorFillsTheFirstEmptySlot) {
  Load(1, Fixture(1));
  // The editor opens for exercise 1's chord types, empty and unnamed. Four tones and a name are
  // then entered and accepted.
  OnDialog = [](QDialog& d) {
    auto& e = static_cast<TChordEdit&>(d);
    EXPECT_EQ(e.ExNo, 1);
    EXPECT_EQ(e.PreviewKind, 1);
    EXPECT_EQ(e.ToneCount, 0);
    EXPECT_EQ(e.Edit1->text(), "");  // the empty slot's "(empty)" is no name
    for (int p : {60, 63, 67, 70}) e.AddTone(tBasicNote{int8_t(p), 0, 0, 0});
    e.Edit1->setText("Minor seventh, mine");
    return int(QDialog::Accepted);
  };
  page.Action_Chord_New->trigger();
  ASSERT_EQ(Dialogs, std::vector<QString>{"ChordEdit"});
  const int n = page.SelectedItem();
  // Row 28 is the first empty custom row, and its tone count becomes 4.
  EXPECT_EQ(n, 28);
  EXPECT_EQ(page.RowText(n), "Minor seventh, mine");
  EXPECT_EQ(page.WorkNumSel[size_t(n - 1)], 4);
  EXPECT_TRUE(page.LibraryChanged);
  // Edit then Cancel: the slot stays as it is.
  OnDialog = [](QDialog& d) {
    auto& e = static_cast<TChordEdit&>(d);
    EXPECT_EQ(e.Edit1->text(), "Minor seventh, mine");
    EXPECT_EQ(e.ToneCount, 4);
    e.AddTone(tBasicNote{74, 0, 0, 0});
    e.Edit1->clear();
    return int(QDialog::Rejected);
  };
  page.Action_Chord_EditExecute();
  EXPECT_EQ(page.RowText(n), "Minor seventh, mine");
  EXPECT_EQ(page.WorkNumSel[size_t(n - 1)], 4);
  // Saved into the library's chord types.
  tChordExSetupV5 out = FromBytes(Fixture(1));
  TToneDataV5 lib = library;
  EXPECT_TRUE(page.SavePage(1, out, lib));
  EXPECT_EQ(lib.ChordTypes.Count[n - 1], 4);
  EXPECT_EQ(lib.ChordTypes.Names[n - 1].Str(), "Minor seventh, mine");
  // The fourth stored tone is the 70 added in the editor.
  EXPECT_EQ(lib.ChordTypes.Defs[n - 1][3].Tone, 70);
  // Frees the item editors this page created, which TearDown does not do.
  FreeItemEditors();
}

TEST_F(ChordPage, AdvancedEditOpensTheKeysDialogWithWhatTheExerciseAllows) {
  struct tCase {
    int Exercise;
    bool Keys, Roots, Position;
  } cases[] = {{1, true, true, true}, {7, true, true, true}, {2, true, true, true},
               {3, false, false, false}, {8, true, true, false}};
  for (const tCase& c : cases) {
    Load(c.Exercise, Fixture(c.Exercise));
    // Ticking Advanced enables Edit, which opens the keys dialog.
    page.Keys.Advanced->click();
    ASSERT_TRUE(page.Keys.Edit->isEnabled()) << c.Exercise;
    // A narrow range of 50..52 is set before opening. After OK, every case listed comes back with
    // HighestTone 61.
    page.WorkRootsNKeys.LowestTone = 50;
    page.WorkRootsNKeys.HighestTone = 52;
    page.WorkRootsNKeys.ChooseRootTone = 0;  // keys: the position list follows the exercise
    OnDialog = [&](QDialog& d) {
      auto& f = static_cast<TRootsNkeysForm&>(d);
      EXPECT_EQ(f.KeyButtons[6]->isEnabled(), c.Keys) << c.Exercise;
      EXPECT_EQ(f.RootButtons[6]->isEnabled(), c.Roots) << c.Exercise;
      EXPECT_EQ(f.ComboBox4->isEnabled(), c.Position) << c.Exercise;
      // Exercise 7 chooses bass tones, every other exercise root tones.
      EXPECT_EQ(f.RadioButton_ChooseTone->text(), c.Exercise == 7 ? "Choose bass tones" : "Choose root tones");
      return int(QDialog::Accepted);
    };
    page.Button_AdvancedEditClick();
    EXPECT_EQ(page.WorkRootsNKeys.HighestTone, 61) << c.Exercise;  // widened on OK
  }
  // Frees the keys dialog that the runs above created.
  FreeRootsNkeysForm();
}

TEST_F(ChordPage, AProgressionMadeInTheEditorReplacesTheSlot) {
  // Index 35 is slot 36, emptied so that Edit fills it.
  library.Progressions.Count[35] = 0;
  Load(10, Fixture(10));
  OnDialog = [](QDialog& d) {
    auto& e = static_cast<TAkkProgEdit&>(d);
    // Three steps. The combo indices chosen give the row text checked below.
    e.TrackBar1->setValue(3);
    e.StepRows[1].Step->setCurrentIndex(0);
    e.StepRows[1].Alteration->setCurrentIndex(0);
    e.StepRows[2].Step->setCurrentIndex(5);
    e.StepRows[2].Alteration->setCurrentIndex(0);
    e.StepRows[3].Step->setCurrentIndex(7);
    e.StepRows[3].Alteration->setCurrentIndex(6);
    return int(QDialog::Accepted);
  };
  page.SelectRow(36);
  page.Action_Chord_Edit->trigger();
  // The dialog's result is shown at once in row 36 and saved with count 3: step 2 at 65 and step 3
  // with chord type 6.
  EXPECT_EQ(page.RowText(36).toStdString(), "I - IV - V 7");
  tChordExSetupV5 out = FromBytes(Fixture(10));
  TToneDataV5 lib = library;
  ASSERT_TRUE(page.SavePage(10, out, lib));
  EXPECT_EQ(lib.Progressions.Count[35], 3);
  EXPECT_EQ(lib.Progressions.Defs[35][1].Tone, 65);
  EXPECT_EQ(lib.Progressions.Defs[35][2].ChordType, 6);
  // Slots 1..35 keep the definitions they had before.
  for (int n = 1; n <= 35; ++n)
    EXPECT_EQ(lib.Progressions.Defs[n - 1], library.Progressions.Defs[n - 1]) << "other slots as they were " << n;
}

// ---------------------------------------------------------------------------
// Play

class ChordPagePlay : public ChordPage {
 protected:
  void SetUp() override {
    ChordPage::SetUp();
    // Opens the recording MIDI output, and fails the test if it cannot be opened.
    ASSERT_TRUE(Play.Open());
  }
  void TearDown() override {
    Play.Close();
    ChordPage::TearDown();
  }
  // The note-ons heard, grouped by their start time.
  std::vector<std::vector<int>> Heard() { return Play.Heard(); }

  setuptest::TRecordedMidiOut Play;
};

TEST_F(ChordPagePlay, AChordSoundsItsUsedTonesOnceEach) {
  // The count of 4 cuts off the fifth tone, 74.
  library.ChordTypes.Defs[27] = Chord({60, 64, 67, 71, 74});  // tones past the count are not heard
  library.ChordTypes.Count[27] = 4;
  library.ChordTypes.Names[27] = "maj7";
  Load(1, Fixture(1));
  page.SelectRow(28);
  page.Action_Chord_PlayExecute();
  // One start time holding four tones means they sound together.
  EXPECT_EQ(Heard(), (std::vector<std::vector<int>>{{60, 64, 67, 71}}));
}

TEST_F(ChordPagePlay, AScaleSoundsUpwardsOneToneAfterTheOther) {
  Load(8, Fixture(8));
  page.SelectRow(1);
  // Row 1 of exercise 8 is the first scale, and each of its tones sounds at its own start time in
  // stored order.
  page.Action_Chord_PlayExecute();
  const auto heard = Heard();
  const int count = library.Scales.Count[0];
  ASSERT_EQ(int(heard.size()), count);
  for (int k = 0; k < count; ++k) EXPECT_EQ(heard[size_t(k)], std::vector<int>{library.Scales.Defs[0][size_t(k)].Tone});
}

TEST_F(ChordPagePlay, AProgressionPlaysItsStepsOneAfterAnotherEachChordOnce) {
  library.Progressions.Defs[35] = Progression({{60, 0}, {65, 0}, {67, 6}});
  library.Progressions.Count[35] = 3;
  Load(10, Fixture(10));
  // Inversions at entry 0 and no low root, so each chord is voiced without the page's extras.
  page.ComboBox_Inversions->setCurrentIndex(0);
  page.CheckBox_AddDeepRoot->setChecked(false);
  page.SelectRow(36);
  page.Action_Chord_PlayExecute();
  const auto heard = Heard();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].size(), 3u);
  EXPECT_EQ(heard[1].size(), 3u);
  // Steps 1 and 2 (type 0) sound three tones, and step 3 (type 6) sounds four.
  EXPECT_EQ(heard[2].size(), 4u);
  for (const auto& chord : heard) {
    std::vector<int> pcs;
    for (int t : chord) pcs.push_back(t % 12);
    std::sort(pcs.begin(), pcs.end());
    // After sorting the pitch classes, no two neighbours are equal, so no pitch class appears
    // twice.
    EXPECT_EQ(std::adjacent_find(pcs.begin(), pcs.end()), pcs.end()) << "no tone twice in a chord";
  }
  // The second step's lowest note has pitch class 5, the same as its stored 65.
  EXPECT_EQ(heard[1][0] % 12, 5);
}

TEST_F(ChordPagePlay, AnUnknownChordTypeOrAnOversizedProgressionPlaysNothing) {
  // Chord type 200 matches no slot, a count of 12 is more than can be voiced, and type 119 is an
  // empty slot. None of the three rows sounds anything.
  library.Progressions.Defs[35] = Progression({{60, 0}, {65, 200}});
  library.Progressions.Count[35] = 2;
  library.Progressions.Defs[36] = Progression({{60, 0}, {65, 0}});
  library.Progressions.Count[36] = 12;  // more steps than can be voiced
  library.Progressions.Defs[37] = Progression({{60, 0}, {65, 119}});  // an empty chord type
  library.Progressions.Count[37] = 2;
  Load(10, Fixture(10));
  for (int n : {36, 37, 38}) {
    page.SelectRow(n);
    page.Action_Chord_PlayExecute();
  }
  EXPECT_TRUE(Heard().empty());
}

// ---------------------------------------------------------------------------
// Previews

TEST(ItemPreview, KeyboardMarksOnlyWhatThePictureHolds) {
  // Picture and canvas are the same size. Only the marks for tones that lie on the picture's keys
  // may change canvas pixels.
  QImage keyboard(209, 20, QImage::Format_RGB32);
  keyboard.fill(Qt::white);
  QImage canvas(209, 20, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  const std::array<tBasicNote, 4> tones{{{52, 0, 0, 0}, {53, 0, 0, 0}, {84, 0, 0, 0}, {85, 0, 0, 0}}};
  {
    QPainter p(&canvas);
    PaintKeyboardPreview(p, keyboard, tones.data(), 4);
  }
  const QColor green(0x00, 0xFF, 0x00);
  EXPECT_EQ(canvas.pixelColor(5, 16), green) << "F 53: the first white key";
  // 77 × 2 + 46 + 3 = 203 lies inside the mark of the last white key.
  EXPECT_EQ(canvas.pixelColor(77 * 2 + 46 + 3, 16), green) << "C 84: the last white key";
  int x = 0, y = 0;
  // 52 and 85 have no key, so KeyboardMark returns false for them. 54 returns true with its mark
  // at (7, 5).
  EXPECT_FALSE(KeyboardMark(52, x, y));
  EXPECT_FALSE(KeyboardMark(85, x, y));
  ASSERT_TRUE(KeyboardMark(54, x, y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);
  // Only the two marks: every other pixel is white.
  int marked = 0;
  for (int py = 0; py < 20; ++py)
    for (int px = 0; px < 209; ++px)
      if (canvas.pixelColor(px, py) != QColor(Qt::white)) ++marked;
  EXPECT_GT(marked, 0);
  // At most two marks of 7 × 7 pixels each.
  EXPECT_LE(marked, 2 * 7 * 7);
  EXPECT_EQ(canvas.pixelColor(208, 16), QColor(Qt::white)) << "C sharp 85 has no key";
}

// The accidentals (and where they stand) of the glyphs drawn, heads and
// ledger lines left out.
std::vector<tStaffGlyph> Accidentals(const std::vector<tStaffGlyph>& glyphs) {
  // Keeps glyph codes 0..3, the signs. Code 4 is a note head, as the tests below use it.
  std::vector<tStaffGlyph> out;
  for (const auto& g : glyphs)
    if (g.Glyph >= 0 && g.Glyph <= 3) out.push_back(g);
  return out;
}
std::vector<int> Kinds(const std::vector<tStaffGlyph>& glyphs) {
  std::vector<int> out;
  for (const auto& g : Accidentals(glyphs)) out.push_back(g.Glyph);
  return out;
}
// Each pair is a tone and its spelling. A spelling of −1 is drawn as a sharp and 1 as a flat.
std::vector<tBasicNote> Tones(std::initializer_list<std::pair<int, int>> v) {
  std::vector<tBasicNote> out;
  for (auto [t, s] : v) out.push_back({int8_t(t), int8_t(s), 0, 0});
  return out;
}

TEST(ItemPreview, ScaleAccidentalsFollowTheMemoryOfAlterations) {
  enum { DS = 0, S = 1, N = 2, F = 3 };
  const struct {
    const char* Name;
    std::vector<tBasicNote> Scale;
    std::vector<int> Expected;
  } cases[] = {
      {"a repeated sharp is said once, the return to natural gets a natural",
       Tones({{60, 0}, {66, -1}, {67, 0}, {66, -1}, {65, 0}}), {S, N}},
      {"a flat after a sharp on the same pitch gets a natural first",
       Tones({{68, -1}, {66, 1}}), {S, N, F}},
      {"a natural tone with nothing remembered needs no sign", Tones({{60, 0}, {62, 0}, {64, 0}}), {}},
      {"double signs leave the memory alone (the repeated sound needs none)", Tones({{62, -2}, {62, -2}, {61, 1}, {60, 2}}), {DS, F, F, F}},
      {"the same sound again gets no sign", Tones({{63, 1}, {63, 1}}), {F}},
      {"other octaves are other pitches", Tones({{66, -1}, {78, -1}}), {S, S}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // True draws the tones as a scale, one after another, and false as a chord.
    EXPECT_EQ(Kinds(ItemStaffGlyphs(c.Scale.data(), int(c.Scale.size()), true, 0, 0, 195)), c.Expected);
  }
  // The natural before a flat stands left of the flat.
  const auto t = Tones({{68, -1}, {66, 1}});
  const auto a = Accidentals(ItemStaffGlyphs(t.data(), 2, true, 0, 0, 195));
  ASSERT_EQ(a.size(), 3u);
  // a[1] is the natural and a[2] the flat on 66, and the natural stands further left.
  EXPECT_LT(a[1].X, a[2].X);
}

TEST(ItemPreview, ChordAccidentalsTakeColumnsAndSecondsMoveRight) {
  // C sharp, E, G sharp: the G sharp's sign moves one column left of the
  // C sharp's (the E between them has none).
  const auto chord = Tones({{61, -1}, {64, 0}, {68, -1}});
  const auto a = Accidentals(ItemStaffGlyphs(chord.data(), 3, false, 0, 0, 195));
  ASSERT_EQ(a.size(), 2u);
  // The G sharp's sign stands 5 pixels left of the C sharp's.
  EXPECT_EQ(a[0].X - a[1].X, 5);
  // C, D: the D's head goes 5 pixels right.
  const auto second = Tones({{60, 0}, {62, 0}});
  std::vector<int> heads;
  for (const auto& g : ItemStaffGlyphs(second.data(), 2, false, 0, 0, 195))
    if (g.Glyph == 4) heads.push_back(g.X);
  ASSERT_EQ(heads.size(), 2u);
  // C and D are a second apart, so the upper head is moved 5 pixels right.
  EXPECT_EQ(heads[1] - heads[0], 5);
  // Tones above C 84 and spellings without a glyph are left out.
  const auto high = Tones({{86, 0}, {60, 3}, {60, 0}});
  int shown = 0;
  // 86 lies above 84 and spelling 3 has no glyph, so only the head of 60 is drawn.
  for (const auto& g : ItemStaffGlyphs(high.data(), 3, false, 0, 0, 195)) shown += g.Glyph == 4;
  EXPECT_EQ(shown, 1);
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(ChordPage, FitToHostNarrowAndLow) {
  Load(1, Fixture(1));
  QWidget host;
  host.resize(795, 454);
  page.HostPanel()->setParent(&host);
  page.FitToHost(&host);
  // A 795 × 454 host is smaller than the panel, so the panel is given 799 × 474 at (−2, −10) with
  // two list columns and an items box 286 narrower.
  EXPECT_EQ(page.HostPanel()->geometry(), QRect(-2, -10, 799, 474));
  EXPECT_EQ(page.ListColumns(), 2);
  EXPECT_EQ(page.GroupBox_Items->width(), 799 - 286);

  host.resize(1000, 600);
  page.FitToHost(&host);
  // A 1000-wide host centres the 800-wide panel at x 100 and shows three list columns. Height
  // follows the host: 596 at y 2 for a 600 host, 488 at y −4 for 480.
  EXPECT_EQ(page.HostPanel()->geometry(), QRect(100, 2, 800, 596));
  EXPECT_EQ(page.ListColumns(), 3);
  host.resize(1000, 480);
  page.FitToHost(&host);
  EXPECT_EQ(page.HostPanel()->geometry(), QRect(100, -4, 800, 488));

  page.SetPreviewMode(true);
  // Preview mode narrows the list to one column.
  EXPECT_EQ(page.ListColumns(), 1);
  // Handed back to the page before host is destroyed, because Qt deletes a widget's children with
  // it.
  page.HostPanel()->setParent(&page);
}

// In a window as low as on an 800 x 600 screen the right-hand column
// scrolls: the voicing list below the options can still be reached, and
// nothing lies under the window's bottom edge.
TEST_F(ChordPage, EveryOptionStaysReachableInALowWindow) {
  Load(1, Fixture(1));
  QWidget host;
  page.HostPanel()->setParent(&host);
  for (QSize size : {QSize(770, 400), QSize(1280, 700)}) {
    SCOPED_TRACE(size.height());
    host.resize(size);
    host.show();
    page.FitToHost(&host);
    // Lets the layout and the scroll bar catch up before they are checked.
    QApplication::processEvents();
    const bool low = size.height() < 500;
    // The options scroll only in the host lower than 500 pixels.
    EXPECT_EQ(page.ScrollBox_Options->verticalScrollBar()->isVisible(), low);
    for (QWidget* w : std::initializer_list<QWidget*>{page.Checkbox_Play_Simultan, page.Keys.Edit,
                                                      page.CheckBox_Remove5th, page.ComboBox_Inversions}) {
      page.ScrollBox_Options->ensureWidgetVisible(w, 0, 0);
      QApplication::processEvents();
      const QRect r(w->mapTo(&host, QPoint(0, 0)), w->size());
      // Once scrolled into view, each widget lies wholly inside the host.
      EXPECT_TRUE(host.rect().contains(r)) << w->objectName().toStdString();
    }
  }
  host.hide();
  // Hidden and reparented back, as in the test above, before host goes out of scope.
  page.HostPanel()->setParent(&page);
}

}  // namespace
