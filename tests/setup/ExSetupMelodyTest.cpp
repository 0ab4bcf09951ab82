// SPDX-License-Identifier: GPL-3.0-or-later
// The melodic dictation set-up page: TMelodyExSetupV5 against a fixture
// written from the field table, the scale list, and the rules between the
// controls (rhythms, swing, tonic).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <cstring>
#include <functional>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "setup/Chrdedit.h"
#include "setup/ExSetupModule.h"
#include "setup/ExSetupMelody.h"
#include "setup/SetupPageTestSupport.h"
#include "setup/RootsNkeys.h"
#include "setup/ToneRangeKeyboard.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"

namespace {

// Filler for every offset the page never writes; each round trip below expects these bytes to come
// back as this value.
constexpr uint8_t kUntouched = 0x5A;

// 69 bytes, offset by offset as the field table lays them out.
std::array<uint8_t, 69> Fixture() {
  std::array<uint8_t, 69> b{};
  b[0] = 7;     // tones
  b[1] = 2;     // largest interval: a third
  b[2] = 5;     // range: a sixth
  b[3] = 2;     // scale 3
  b[4] = 0x12;  // advanced, whole keyboard
  // Keys and roots get the distinct values 105 to 122, so any byte the page moves, drops or
  // rewrites shows up in the byte compare.
  for (int i = 5; i < 23; ++i) b[size_t(i)] = uint8_t(i + 100);  // keys and roots
  b[23] = 1;  // whole
  b[24] = 0;  // half
  b[25] = 1;  // quarter
  b[26] = 1;  // eighth
  b[27] = 1;  // sixteenth
  b[28] = kUntouched;  // note value 6
  // The fill runs before patterns 3 and 8 are set, so offsets 31 and 36 keep their own values
  // while the other pattern bytes stay filler.
  for (int i = 29; i < 45; ++i) b[size_t(i)] = kUntouched;  // patterns not on the page
  b[31] = 1;    // pattern 3
  b[36] = 0;    // pattern 8
  b[45] = 0x31; // play the tonic: root chord
  b[46] = 1;    // rhythms
  b[47] = 3;    // bars
  b[48] = 3;    // swing eighths and sixteenths
  for (int i = 49; i < 53; ++i) b[size_t(i)] = kUntouched;
  // The permission bytes get distinct values 0xC0 to 0xCF for the same reason as the keys and
  // roots: a shifted or rewritten byte breaks the compare.
  for (int i = 53; i < 69; ++i) b[size_t(i)] = uint8_t(0xC0 + i - 53);  // permissions
  return b;
}

TMelodyExSetupV5 FromBytes(const std::array<uint8_t, 69>& b) { return setuptest::RecordFromBytes<TMelodyExSetupV5>(b); }
using setuptest::ToBytes;

// Records each tip context the page asks for and answers with the default, so tests can check
// which tips were shown without any window.
class TTipHost final : public TNullExSetupHost {
 public:
  bool ShowTip(int context, bool, bool defaultResult) override {
    Tips.push_back(context);
    return defaultResult;
  }
  std::vector<int> Tips;
};

class MelodyPage : public ::testing::Test {
 protected:
  void SetUp() override {
    library = DefaultItemLibrary();
    ExSetupModule().Init(&host);
  }
  void TearDown() override { ExSetupModule().Deinit(); }
  // Loads the page as exercise 9 from the given bytes, against the fixture's copy of the default
  // library.
  void Load(const std::array<uint8_t, 69>& bytes) { page.LoadPage(9, 1, FromBytes(bytes), library); }
  // Saving starts from the given bytes, so any offset the page skips keeps its start value. The
  // library must come back byte-identical, and SavePage must return false, meaning the page
  // reports no library change.
  std::array<uint8_t, 69> Save(const std::array<uint8_t, 69>& start) {
    TMelodyExSetupV5 r = FromBytes(start);
    TToneDataV5 lib = library;
    EXPECT_FALSE(page.SavePage(9, r, lib));
    EXPECT_EQ(std::memcmp(&lib, &library, sizeof lib), 0);
    return ToBytes(r);
  }

  TToneDataV5 library{};
  TTipHost host;
  TMelodyOps page;
};

TEST_F(MelodyPage, RecordRoundTripsByteForByteKeepingUntouchedBytesAndPermissions) {
  const auto bytes = Fixture();
  Load(bytes);
  EXPECT_EQ(page.Edit_Numbars->value(), 3);
  EXPECT_EQ(page.Edit_Numtones->value(), 7);
  // The interval and range combos show stored value minus one: interval 2 is index 1, range 5 is
  // index 4.
  EXPECT_EQ(page.ComboBox_MaxInterval->currentIndex(), 1);
  EXPECT_EQ(page.ComboBox_MaxAmbit->currentIndex(), 4);
  EXPECT_EQ(page.SelectedScaleValue(), 2);
  // Button 6 mirrors pattern 3 (offset 31) and button 7 mirrors pattern 8 (offset 36); buttons 1
  // to 5 map to offsets 23 to 27.
  EXPECT_TRUE(page.NoteValueButtons[6]->isChecked());
  EXPECT_FALSE(page.NoteValueButtons[7]->isChecked());
  EXPECT_EQ(page.NoteValueButtons[7]->objectName(), "SpeedButton6");
  EXPECT_TRUE(page.Tonic.Play->isChecked());
  // An unchanged page must write back exactly the bytes it loaded.
  EXPECT_EQ(Save(bytes), bytes);

  // Every field the page writes, changed on the page.
  page.Edit_Numbars->setValue(1);
  // Index 6 is saved as interval value 7, the inverse of the load mapping.
  page.ComboBox_MaxInterval->setCurrentIndex(6);
  page.NoteValueButtons[2]->setChecked(true);
  page.NoteValueButtons[7]->setChecked(true);
  page.CheckBox_Rhythms->setChecked(false);
  auto expected = bytes;
  expected[47] = 1;
  expected[1] = 7;
  expected[24] = 1;
  expected[36] = 1;
  expected[46] = 0;
  EXPECT_EQ(Save(bytes), expected);
}

// A value whose slot has no tones is not listed; the first entry is selected, and its data value
// is what gets saved.
TEST_F(MelodyPage, AScaleValueWithoutAnEntrySelectsTheFirstEntry) {
  auto bytes = Fixture();
  bytes[3] = 40;  // custom scale 41: an empty slot
  Load(bytes);
  EXPECT_EQ(page.ComboBox_Scale->currentIndex(), 0);
  EXPECT_EQ(Save(bytes)[3], page.ComboBox_Scale->itemData(0).toInt());
}

TEST_F(MelodyPage, TheListHoldsTheScalesWithTonesThenTheSixProgressions) {
  // Scale n is listed with data n - 1 only when its count is non-zero, so emptying scale 2 removes
  // data value 1. The six progressions follow with data 50 to 55 whether empty or not, and the
  // last uses progression index 34.
  library.Scales.Count[1] = 0;  // scale 2 emptied
  library.Progressions.Count[32] = 0;  // progression 33 emptied: still listed
  library.Scales.Count[59] = 5;  // scale 60 lies past the fifty the list offers
  Load(Fixture());
  const int n = page.ComboBox_Scale->count();
  int scales = 0;
  // Only slots 1 to 50 can appear, so the count of 5 given to scale 60 adds nothing.
  for (int s = 1; s <= 50; ++s) scales += library.Scales.Count[s - 1] > 0;
  ASSERT_EQ(n, scales + 6);
  EXPECT_EQ(page.ComboBox_Scale->findData(1), -1);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(page.ComboBox_Scale->itemData(n - 6 + k).toInt(), 50 + k);
  EXPECT_EQ(page.ComboBox_Scale->itemText(n - 1),
            ProgressionText(library.Progressions.Defs[34], library.Progressions.Count[34]));
}

// Interval 0 has no entry (index -1), and range 9 is outside the list. With nothing selected, both
// fields save as 3.
TEST_F(MelodyPage, NoIntervalOrRangeSelectedSavesAFourth) {
  auto bytes = Fixture();
  bytes[1] = 0;
  bytes[2] = 9;
  Load(bytes);
  EXPECT_EQ(page.ComboBox_MaxInterval->currentIndex(), -1);
  const auto out = Save(bytes);
  EXPECT_EQ(out[1], 3);
  EXPECT_EQ(out[2], 3);
}

// Bit 0 of offset 48 follows the swing-eighths box alone. Bit 1 follows swing sixteenths only
// while the sixteenth button is checked. For example, (on, on, on, off) saves 1, because
// sixteenths are off.
TEST_F(MelodyPage, SwingSixteenthsOnlyWithSixteenthsSwingEighthsAlways) {
  const struct {
    bool Swing8, Swing16, Eighth, Sixteenth;
    uint8_t Stored;
  } cases[] = {{true, true, true, true, 3},   {true, true, true, false, 1}, {false, true, false, true, 2},
               {true, false, false, false, 1}, {false, true, true, false, 0}};
  for (const auto& c : cases) {
    Load(Fixture());
    page.Checkbox_Swing8->setChecked(c.Swing8);
    page.Checkbox_Swing16->setChecked(c.Swing16);
    page.NoteValueButtons[4]->setChecked(c.Eighth);
    page.NoteValueButtons[5]->setChecked(c.Sixteenth);
    EXPECT_EQ(Save(Fixture())[48], c.Stored) << c.Swing8 << c.Swing16 << c.Eighth << c.Sixteenth;
  }
}

// Scale values 9 and 10 disable and untick the tonic. Going back to value 0 re-enables it but
// leaves it unticked, so the low nibble of 0x31 saves as 0.
TEST_F(MelodyPage, WholeToneAndChromaticPlayNoTonic) {
  Load(Fixture());
  for (int value : {9, 10}) {
    page.ComboBox_Scale->setCurrentIndex(page.ComboBox_Scale->findData(value));
    EXPECT_FALSE(page.Tonic.Play->isEnabled()) << value;
    EXPECT_FALSE(page.Tonic.Play->isChecked()) << value;
    EXPECT_FALSE(page.Tonic.Cadence->isEnabled()) << value;
  }
  page.ComboBox_Scale->setCurrentIndex(page.ComboBox_Scale->findData(0));
  EXPECT_TRUE(page.Tonic.Play->isEnabled());
  EXPECT_EQ(Save(Fixture())[45] & 0x0F, 0) << "unticked by the choice";
}

// With rhythms off, the bar count is hidden in favour of the tone count, and swing and note-value
// buttons 1 to 7 are disabled. One click reverses all of it.
TEST_F(MelodyPage, RhythmsShowBarsInPlaceOfTonesAndUnlockTheRhythmControls) {
  auto bytes = Fixture();
  bytes[46] = 0;
  Load(bytes);
  EXPECT_FALSE(page.Edit_Numbars->isVisibleTo(&page));
  EXPECT_TRUE(page.Edit_Numtones->isVisibleTo(&page));
  EXPECT_FALSE(page.Checkbox_Swing8->isEnabled());
  for (int i = 1; i <= 7; ++i) EXPECT_FALSE(page.NoteValueButtons[size_t(i)]->isEnabled()) << i;
  page.CheckBox_Rhythms->click();
  EXPECT_TRUE(page.Edit_Numbars->isVisibleTo(&page));
  EXPECT_FALSE(page.Edit_Numtones->isVisibleTo(&page));
  EXPECT_TRUE(page.Checkbox_Swing16->isEnabled());
  for (int i = 1; i <= 7; ++i) EXPECT_TRUE(page.NoteValueButtons[size_t(i)]->isEnabled()) << i;
}

TEST_F(MelodyPage, AddCustomScaleWithSlotsAboveFortyNineOnlyShowsTheTipAndWithNoneDoesNothing) {
  // Slots 32 to 49 are filled, so the free slots left lie above 49. The add shows tip 2 but
  // changes neither the list nor the library flag.
  for (int n = 32; n <= 49; ++n) library.Scales.Count[n - 1] = 3;
  Load(Fixture());
  const int entries = page.ComboBox_Scale->count();
  page.Button_AddCustomScaleClick();
  EXPECT_EQ(host.Tips, std::vector<int>{2});
  EXPECT_EQ(page.ComboBox_Scale->count(), entries);
  EXPECT_FALSE(page.LibraryChanged);

  // With slots up to 120 full there is nowhere to add: no tip is shown and the button stays
  // enabled.
  for (int n = 50; n <= 120; ++n) library.Scales.Count[n - 1] = 3;
  Load(Fixture());
  host.Tips.clear();
  page.Button_AddCustomScaleClick();
  EXPECT_TRUE(host.Tips.empty());
  EXPECT_TRUE(page.Button_AddCustomScale->isEnabled());
}

TEST_F(MelodyPage, ACustomScaleIsListedOnlyWhenItHasTones) {
  Load(Fixture());
  const int entries = page.ComboBox_Scale->count();
  std::function<int(TChordEdit&)> work;
  // The runner stands in for the modal editor, checks that it was opened for exercise 9 in melodic
  // mode, and hands it to whichever script is in work.
  SetTutorWindowRunner([&](QDialog& d) {
    auto& e = static_cast<TChordEdit&>(d);
    EXPECT_EQ(e.ExNo, 9);
    EXPECT_TRUE(e.PlayMelodic);
    return work(e);
  });
  // Confirmed with no tones: nothing to list or select.
  work = [](TChordEdit& e) {
    e.Edit1->setText("Nothing");
    return int(QDialog::Accepted);
  };
  // A named scale with no tones is accepted but not stored: the slot at Count[31] stays empty and
  // nothing is listed.
  page.Button_AddCustomScaleClick();
  EXPECT_EQ(page.ComboBox_Scale->count(), entries);
  EXPECT_FALSE(page.LibraryChanged);
  EXPECT_EQ(page.WorkScales.Count[31], 0);
  // With tones it goes in before the progressions and is selected.
  work = [](TChordEdit& e) {
    for (int p : {60, 62, 63, 66, 67, 69, 70}) e.AddTone(tBasicNote{int8_t(p), 0, 0, 0});
    e.Edit1->setText("Mine");
    return int(QDialog::Accepted);
  };
  page.Button_AddCustomScaleClick();
  ASSERT_EQ(page.ComboBox_Scale->count(), entries + 1);
  EXPECT_EQ(page.ComboBox_Scale->currentText(), "Mine");
  // The new scale takes value 31 and sits just before the progression block, whose first entry
  // (data 50) has moved down by one.
  EXPECT_EQ(page.SelectedScaleValue(), 31);
  EXPECT_EQ(page.ComboBox_Scale->itemData(entries + 1 - 6).toInt(), 50);
  EXPECT_TRUE(page.LibraryChanged);
  EXPECT_EQ(page.WorkScales.Count[31], 7);
  // Each click shows tip 2 once, whether or not a scale is stored.
  EXPECT_EQ(host.Tips, (std::vector<int>{2, 2}));
  // Clearing the runner and freeing the editors keeps the scripted dialog from leaking into later
  // tests.
  SetTutorWindowRunner(nullptr);
  FreeItemEditors();
}

TEST_F(MelodyPage, AdvancedEditAllowsKeysOnlyAndNoneForTheWholeToneScale) {
  Load(Fixture());
  page.Keys.Advanced->click();
  bool keys = false, roots = true, position = true;
  int span = 0;
  // The rejected run only records which controls the roots-and-keys form enabled and the range
  // span it was given.
  SetTutorWindowRunner([&](QDialog& d) {
    auto& f = static_cast<TRootsNkeysForm&>(d);
    keys = f.KeyButtons[6]->isEnabled();
    roots = f.RootButtons[6]->isEnabled();
    position = f.ComboBox4->isEnabled();
    span = MinRangeSpan;
    return int(QDialog::Rejected);
  });
  page.Button_AdvancedEditClick();
  EXPECT_TRUE(keys);
  EXPECT_FALSE(roots);
  EXPECT_FALSE(position);
  EXPECT_EQ(span, 5);
  // With the whole-tone scale (value 9) selected, the same form allows no keys either.
  page.ComboBox_Scale->setCurrentIndex(page.ComboBox_Scale->findData(9));  // whole-tone
  page.Button_AdvancedEditClick();
  EXPECT_FALSE(keys);
  SetTutorWindowRunner(nullptr);
  FreeRootsNkeysForm();
}

}  // namespace
