// SPDX-License-Identifier: GPL-3.0-or-later
// The custom progression editor: its rows, slider and text, what OK and
// Cancel give back, and the built-in progressions kept byte for byte by a
// plain OK on the item page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

#include <cstring>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "audio/platform/MidiPorts.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Records.h"
#include "setup/Akkprogset.h"
#include "setup/SetupPageTestSupport.h"
#include "setup/ExSetupChords.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"

namespace {

// One row of the editor given as combo-box indexes rather than stored note values.
struct tStep {
  int Step;  // index of the step list (semitones above the tonic)
  int Alteration;  // index of the chord-type list
};

// StepRows and Steps are used from index 1; rows 1 to 8 exist.
class ProgressionEditor : public ::testing::Test {
 protected:
  // Loads count steps the way the item page does.
  void Load(std::vector<tBasicNote> steps) {
    // Mirrors the item page: StepCount and notes are written into Steps[1..], LoadSteps fills the
    // rows, and TrackBar1Change applies the slider so row enabling and the text follow.
    editor.StepCount = int(steps.size());
    for (size_t k = 0; k < steps.size(); ++k) editor.Steps[k + 1].Note = steps[k];
    editor.LoadSteps();
    editor.TrackBar1Change();
  }
  void Choose(const std::vector<tStep>& rows) {
    // The slider is set first, at least 1, and then each row's combos. Slider position 1 means no
    // chord, so a single row gives a count of 0.
    editor.TrackBar1->setValue(std::max(1, int(rows.size())));
    for (size_t r = 0; r < rows.size(); ++r) {
      editor.StepRows[r + 1].Step->setCurrentIndex(rows[r].Step);
      editor.StepRows[r + 1].Alteration->setCurrentIndex(rows[r].Alteration);
    }
  }
  TAkkProgEdit editor;
};

// An empty slot puts the slider at 1, disables all eight rows, leaves the text blank and reads
// back a count of 0.
TEST_F(ProgressionEditor, AnEmptySlotOpensWithNothingToEditAndStaysEmpty) {
  Load({});
  EXPECT_EQ(editor.TrackBar1->value(), 1);
  for (int r = 1; r <= 8; ++r) {
    EXPECT_FALSE(editor.StepRows[size_t(r)].Step->isEnabled()) << r;
    EXPECT_FALSE(editor.StepRows[size_t(r)].Alteration->isEnabled()) << r;
  }
  EXPECT_TRUE(editor.Edit1->text().isEmpty());
  editor.ReadSteps();
  EXPECT_EQ(editor.StepCount, 0);
}

TEST_F(ProgressionEditor, TheTextFollowsTheSliderAndTheRows) {
  // Alteration index 6 is "7" (chord type 6), 7 "mi7" (chord type 7).
  const struct {
    const char* Name;
    std::vector<tStep> Rows;
    int Count;
    const char* Text;
  } cases[] = {
      {"three chords", {{0, 0}, {5, 0}, {7, 6}}, 3, "I - IV - V 7"},
      {"seven chords lose their blanks", {{0, 0}, {9, 7}, {2, 7}, {7, 6}, {0, 0}, {5, 0}, {7, 6}}, 7,
       "I-VImi7-IImi7-V7-I-IV-V7"},
      {"six chords keep them", {{0, 0}, {9, 7}, {2, 7}, {7, 6}, {0, 0}, {5, 0}}, 6,
       "I - VI mi7 - II mi7 - V 7 - I - IV"},
      {"the slider's first position is no chord at all", {{0, 0}}, 0, ""},
  };
  // Rows are enabled only when the count is at least 2 and only up to the count; seven chords drop
  // the blanks around separators.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load({});
    Choose(c.Rows);
    EXPECT_EQ(editor.StepCount, c.Count);
    EXPECT_EQ(editor.Edit1->text().toStdString(), c.Text);
    for (int r = 1; r <= 8; ++r) EXPECT_EQ(editor.StepRows[size_t(r)].Step->isEnabled(), c.Count >= 2 && r <= c.Count) << r;
  }
  // Back to the first position: empty again.
  Load({});
  Choose({{0, 0}, {5, 0}, {7, 6}});
  editor.TrackBar1->setValue(1);
  EXPECT_TRUE(editor.Edit1->text().isEmpty());
  EXPECT_EQ(editor.StepCount, 0);
}

// Step indexes are semitones above the tonic: in these cases, 63 shows as 3, 65 as 5 and 67 as 7.
// A step below the octave, such as 55, shows as 7 and keeps 55 unless the row is changed, and it
// becomes 65 when changed to 5. Unlisted types 17 and 255 read back as 0.
TEST_F(ProgressionEditor, StepsAndChordTypesAsStored) {
  const struct {
    const char* Name;
    tBasicNote Loaded;
    int Step;        // -1: leave the step alone
    int Alteration;  // -1: leave the chord type alone
    int ShownStep;
    int ShownAlteration;
    tBasicNote Stored;
  } cases[] = {
      {"bIII is 63 spelled as a flat", {60, 0, 0, 0}, 3, -1, 0, 0, {63, 1, 0, 0}},
      {"III is 64 without a flat", {63, 1, 0, 0}, 4, -1, 3, 0, {64, 0, 0, 0}},
      {"an unlisted chord type shows the first entry and comes back as 0", {62, 0, 17, 0}, -1, -1, 2, 0, {62, 0, 0, 0}},
      {"7(b9) stays 23", {67, 0, 23, 0}, -1, -1, 7, 17, {67, 0, 23, 0}},
      {"a single-tone step (255) reads as the first entry", {65, 0, 255, 0}, -1, -1, 5, 0, {65, 0, 0, 0}},
      {"a step below the tonic octave keeps its pitch", {55, 0, 6, 0}, -1, -1, 7, 6, {55, 0, 6, 0}},
      {"a step below the tonic octave that is changed moves into it", {55, 0, 6, 0}, 5, -1, 7, 6, {65, 0, 6, 0}},
      {"the fourth byte is not touched", {60, 0, 0, 7}, 2, 1, 0, 0, {62, 0, 1, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A second step is loaded so the count is 2, since row 1 is enabled only from two chords
    // upward.
    Load({c.Loaded, {65, 0, 0, 0}});
    EXPECT_EQ(editor.StepRows[1].Step->currentIndex(), c.ShownStep);
    EXPECT_EQ(editor.StepRows[1].Alteration->currentIndex(), c.ShownAlteration);
    if (c.Step >= 0) editor.StepRows[1].Step->setCurrentIndex(c.Step);
    if (c.Alteration >= 0) editor.StepRows[1].Alteration->setCurrentIndex(c.Alteration);
    editor.ReadSteps();
    EXPECT_EQ(editor.Steps[1].Note, c.Stored);
  }
  // The first two entries of the chord-type list read the library's names.
  EXPECT_EQ(editor.StepRows[1].Alteration->itemText(0).toStdString(),
            DefaultItemLibrary().ChordTypes.Names[0].Str());
  // Entry 17 of the list is chord type 23, as the 7(b9) case shows, and it is named by
  // ChordSymbols.
  EXPECT_EQ(editor.StepRows[1].Alteration->itemText(17), ChordSymbols(17));
}

// Play: root-position chords one after another, nothing without two chords.
class ProgressionEditorPlay : public ProgressionEditor {
 protected:
  // Playback is recorded through a MIDI output opened here; the test stops if it cannot be opened.
  void SetUp() override { ASSERT_TRUE(Play.Open()); }
  void TearDown() override { Play.Close(); }
  // How many notes start together, chord by chord.
  std::vector<size_t> ChordSizes() {
    // Each entry of Heard() is one group of notes starting together, so its size is the chord's
    // note count.
    std::vector<size_t> sizes;
    for (const auto& chord : Play.Heard()) sizes.push_back(chord.size());
    return sizes;
  }
  setuptest::TRecordedMidiOut Play;
};

// Root-position triads give 3 notes and the 7 chord gives 4; an empty slot plays nothing.
TEST_F(ProgressionEditorPlay, AnEmptySlotIsSilentThreeChordsSoundInTurn) {
  Load({});
  editor.SpeedButton1Click();
  EXPECT_TRUE(ChordSizes().empty());
  Choose({{0, 0}, {5, 0}, {7, 6}});
  editor.SpeedButton1Click();
  EXPECT_EQ(ChordSizes(), (std::vector<size_t>{3, 3, 4}));
}

// The editor as the item page runs it.
class ProgressionSlot : public ::testing::Test {
 protected:
  // The tutor-window runner is replaced so EditItem's dialog runs the test's script rather than a
  // modal loop. The script's return value is the dialog result.
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    library = DefaultItemLibrary();
    SetTutorWindowRunner([this](QDialog& d) { return OnDialog(static_cast<TAkkProgEdit&>(d)); });
  }
  void TearDown() override { SetTutorWindowRunner(nullptr); }
  // Edits slot n with the script; the library as the page saves it.
  TToneDataV5 Edit(int n, std::function<int(TAkkProgEdit&)> script, bool* changed = nullptr) {
    // Loads exercise 10's page, opens slot n's editor through the script and saves into a copy of
    // the library. SavePage's return tells whether anything changed.
    OnDialog = std::move(script);
    page.LoadPage(10, 1, false, DefaultExerciseSetup().Ex10, library);
    page.SelectRow(n);
    page.EditItem(n);
    tChordExSetupV5 r = DefaultExerciseSetup().Ex10;
    TToneDataV5 out = library;
    const bool c = page.SavePage(10, r, out);
    if (changed) *changed = c;
    return out;
  }

  TToneDataV5 library{};
  TChordOps page;
  std::function<int(TAkkProgEdit&)> OnDialog;
};

// A plain OK must keep slots 5, 6, 34 and 35 identical, both their counts and every byte of their
// step arrays.
TEST_F(ProgressionSlot, BuiltInProgressionsComeBackByteForByteFromAPlainOk) {
  for (int n : {5, 6, 34, 35}) {
    SCOPED_TRACE(n);
    const TToneDataV5 out = Edit(n, [](TAkkProgEdit&) { return int(QDialog::Accepted); });
    EXPECT_EQ(out.Progressions.Count[n - 1], library.Progressions.Count[n - 1]);
    EXPECT_EQ(std::memcmp(&out.Progressions.Defs[n - 1], &library.Progressions.Defs[n - 1], sizeof(tBasicChord)), 0);
  }
  // Steps written at 53..59 are what a plain OK must keep.
  bool low = false;
  // Guards the fixture itself: slots 5 or 35 must hold a step at 53 to 59, so the byte check above
  // covers steps below the tonic octave.
  for (int n : {5, 35})
    for (int k = 0; k < library.Progressions.Count[n - 1]; ++k) {
      const int t = library.Progressions.Defs[n - 1][size_t(k)].Tone;
      low = low || (t >= 53 && t <= 59);
    }
  EXPECT_TRUE(low) << "the fixture holds steps below the tonic octave";
}

// Slider and row changes made before Rejected are all discarded; the whole library compares equal
// and no change is reported.
TEST_F(ProgressionSlot, CancelLeavesTheSlotAsItWas) {
  bool changed = true;
  const TToneDataV5 out = Edit(3, [](TAkkProgEdit& e) {
    e.TrackBar1->setValue(8);
    e.StepRows[1].Step->setCurrentIndex(11);
    return int(QDialog::Rejected);
  }, &changed);
  EXPECT_FALSE(changed);
  EXPECT_EQ(std::memcmp(&out, &library, sizeof out), 0);
}

// Row 4 is edited while the slider shows 4, then the slider drops to 3. Only three steps are
// stored, and the fourth step keeps its old bytes.
TEST_F(ProgressionSlot, OnlyTheFirstCountStepsReachTheSlot) {
  library.Progressions.Count[40] = 0;
  const TToneDataV5 out = Edit(41, [](TAkkProgEdit& e) {
    e.TrackBar1->setValue(4);
    e.StepRows[4].Step->setCurrentIndex(9);  // read, then dropped
    e.TrackBar1->setValue(3);
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(out.Progressions.Count[40], 3);
  EXPECT_EQ(out.Progressions.Defs[40][3], library.Progressions.Defs[40][3]);
}

// A count of 200 is cut to 8 when loaded and saved as 8. Twelve steps are written so that the
// ninth (index 8) has a known value that must stay.
TEST_F(ProgressionSlot, ADamagedCountIsCutToTheEightRows) {
  library.Progressions.Count[39] = 200;
  for (size_t k = 0; k < 12; ++k) library.Progressions.Defs[39][k] = {int8_t(60 + k % 12), 0, 0, 0};
  const TToneDataV5 out = Edit(40, [](TAkkProgEdit& e) {
    EXPECT_EQ(e.StepCount, 8);
    EXPECT_EQ(e.TrackBar1->value(), 8);
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(out.Progressions.Count[39], 8);
  EXPECT_EQ(out.Progressions.Defs[39][8], library.Progressions.Defs[39][8]) << "past the rows: as it was";
}

}  // namespace
