// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/ScrGuitarTuner.h"
#include "theory/ToneAudition.h"
#include "data/LanguageTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// One recorded QueueNote call. The defaulted equality lets a whole call list be compared with an
// expected vector.
struct Played {
  int pitch, ms;
  bool stop, start;
  bool operator==(const Played&) const = default;
};

// Records the queued notes instead of sounding them.
struct FakeAudition : IToneAudition {
  std::vector<Played> calls;
  void QueueNote(int p, int ms, bool stop, bool start) override { calls.push_back({p, ms, stop, start}); }
};

struct CustomTuner : ::testing::Test {
  FakeAudition audition;
  // Installed before each test, so every note the editor queues lands in calls.
  void SetUp() override { SetToneAudition(&audition); }
  // Resets the global audition and the run hook, so a later test sees neither this fixture's fake
  // nor a stale edit callback.
  void TearDown() override {
    SetToneAudition(nullptr);
    SetCustomTunerRunHook({});
  }
  // Runs the editor; Edit works on the open window and decides OK or Cancel.
  void Run(tStringTones& tones, bool& octave, const std::function<int(TGuitarCustomTuner&)>& edit) {
    SetCustomTunerRunHook(edit);
    ShowCustomTuningEditor(tones, octave);
  }
};

// Element 0 is the string count. Elements 1 to 6 are the pitches from string 1 (76) down to string
// 6 (52), each 12 above 64..40. The last two slots are unused.
const tStringTones kStandardOctaveUp{6, 76, 71, 67, 62, 57, 52, 0, 0};

}  // namespace

TEST_F(CustomTuner, OctaveUpTuningShowsSoundingPitchesAndComesBackOnOk) {
  tStringTones tones = kStandardOctaveUp;
  bool octave = true;
  QStringList labels;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    for (int k = 1; k <= 6; ++k) labels << f.StringControls[k].Label->text();
    // The controls run lowest string first, so control 1 is string 6. Its stored 52, less the
    // octave of 12, is shown as 40.
    EXPECT_EQ(f.StringControls[1].UpDown->value(), 64 - 24);
    EXPECT_TRUE(f.CheckBox1->isChecked());
    EXPECT_FALSE(f.StringControls[7].UpDown->isVisibleTo(&f));
    return int(QDialog::Accepted);
  });
  // The labels name the shown pitch of each control from left to right, from E1 for 40 up to E3
  // for 64.
  EXPECT_EQ(labels, (QStringList{"E1", "A1", "D2", "G2", "B2", "E3"}));
  EXPECT_EQ(tones, kStandardOctaveUp);
  EXPECT_TRUE(octave);
  EXPECT_TRUE(audition.calls.empty());  // opening plays nothing
}

TEST_F(CustomTuner, CancelLeavesEverythingUntouched) {
  tStringTones tones{6, 76, 71, 67, 62, 57, 60, 0, 0};  // string 6 above string 5
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    // Shown corrected: string 6 lowered to string 5's pitch.
    EXPECT_EQ(f.EditTones[6], 57);
    // Every change made here is discarded, because Edit returns Rejected.
    f.CheckBox1->setChecked(true);
    f.UpDown_Strings->setValue(4);
    f.StringControls[4].UpDown->setValue(70);
    return int(QDialog::Rejected);
  });
  // Even the corrected string 6 is not written back on cancel.
  EXPECT_EQ(tones, (tStringTones{6, 76, 71, 67, 62, 57, 60, 0, 0}));
  EXPECT_FALSE(octave);
}

TEST_F(CustomTuner, FewerStringsKeepTheOthersInTheRecord) {
  tStringTones tones{6, 64, 59, 55, 50, 45, 40, 0, 0};
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    f.UpDown_Strings->setValue(4);
    EXPECT_TRUE(f.StringControls[4].UpDown->isVisibleTo(&f));
    EXPECT_FALSE(f.StringControls[5].UpDown->isVisibleTo(&f));
    EXPECT_FALSE(f.StringControls[6].Label->isVisibleTo(&f));
    EXPECT_EQ(f.StringControls[1].UpDown->value(), 50);  // lowest of the four at the left
    return int(QDialog::Accepted);
  });
  // Only the count changes; the pitches of strings 5 and 6 stay in the record.
  EXPECT_EQ(tones, (tStringTones{4, 64, 59, 55, 50, 45, 40, 0, 0}));
}

TEST_F(CustomTuner, OctaveOptionOnOkRaisesEveryPitch) {
  tStringTones tones{4, 67, 62, 57, 52, 0, 0, 0, 0};
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    // With the box checked on OK, 12 is added to each used pitch, so 67 becomes 79 and 52 becomes
    // 64. Unused slots stay 0.
    f.CheckBox1->setChecked(true);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(octave);
  EXPECT_EQ(tones, (tStringTones{4, 79, 74, 69, 64, 0, 0, 0, 0}));
}

TEST_F(CustomTuner, UpDownsStopAtTheRangeAndAtTheNeighbours) {
  // The lowest string sits at 24 and the highest at 84, the ends of the range the spin boxes
  // allow.
  tStringTones tones{3, 84, 60, 24, 0, 0, 0, 0, 0};
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    QSpinBox* low = f.StringControls[1].UpDown;   // string 3
    QSpinBox* mid = f.StringControls[2].UpDown;   // string 2
    QSpinBox* high = f.StringControls[3].UpDown;  // string 1
    // Stepping below 24 or above 84 leaves the value unchanged.
    low->stepBy(-1);
    EXPECT_EQ(low->value(), 24);
    high->stepBy(1);
    EXPECT_EQ(high->value(), 84);
    // This answers whether a control may take a value. For control 2, 70 lies between its
    // neighbours 24 and 84, while 85 is beyond the range. For control 1, 61 would pass control 2's
    // 60.
    EXPECT_TRUE(f.UpDown1ChangingEx(2, 70));
    EXPECT_FALSE(f.UpDown1ChangingEx(2, 85));
    EXPECT_FALSE(f.UpDown1ChangingEx(1, 61));  // above the next higher string
    mid->setValue(62);
    EXPECT_EQ(f.StringControls[2].Label->text(), "D3");
    // Once mid is 62, low is capped at 62 and high cannot fall below 62; equal neighbours are
    // allowed.
    low->setValue(70);  // stops at string 2's pitch
    EXPECT_EQ(low->value(), 62);
    high->setValue(40);  // stops at string 2's pitch
    EXPECT_EQ(high->value(), 62);
    return int(QDialog::Accepted);
  });
  // Stored back highest string first, with all three now at 62.
  EXPECT_EQ(tones, (tStringTones{3, 62, 62, 62, 0, 0, 0, 0, 0}));
}

TEST_F(CustomTuner, AuditionOfStringsAndRun) {
  tStringTones tones{3, 64, 59, 55, 0, 0, 0, 0, 0};
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    f.StringControls[2].UpDown->setValue(58);  // string 2 changed: played at once
    f.SpeedButton1Click();
    f.StringControls[3].Label->click();
    return int(QDialog::Rejected);
  });
  // The changed string is played alone for 500 ms with stop and start. The run plays the shown
  // strings from low to high at 300 ms each, with stop only on the first note and start only on
  // the last. The label click plays 64 alone at 300 ms.
  const std::vector<Played> expected = {{58, 500, true, true},
                                        {55, 300, true, false}, {58, 300, false, false}, {64, 300, false, true},
                                        {64, 300, true, true}};
  EXPECT_EQ(audition.calls, expected);
}

TEST_F(CustomTuner, DamagedStoredTuningOpensWithinLimits) {
  // A count of 0 and a pitch of 200 are out of range. The editor opens with three strings, and OK
  // writes back count 3 and string 1 capped at 84.
  tStringTones tones{0, 200, 5, 0, 0, 0, 0, 0, 0};
  bool octave = false;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    EXPECT_EQ(f.StringCount(), 3);
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(IsValidCustomTuning(tones));
  EXPECT_EQ(tones[0], 3);
  EXPECT_EQ(tones[1], 84);
}

// The window's texts are the language file's, taken at every opening: a
// language loaded after the first opening reaches it too.
TEST_F(CustomTuner, TextsComeFromTheLanguageLoadedNow) {
  struct Text {
    int number;
    const char* text;
  };
  const std::vector<Text> texts = {{5700, "Eigene Saiten"}, {5702, "Saiten"},    {5704, "Eine Oktave höher notieren"},
                                   {137, "Spielen"},        {90, "Gut"},          {93, "Abbrechen"}};
  tStringTones tones = kStandardOctaveUp;
  bool octave = true;
  // This first opening, before any text is set, is what shows the texts are read at each opening
  // and not kept from the first.
  Run(tones, octave, [](TGuitarCustomTuner&) { return int(QDialog::Rejected); });
  // The numbers are the language entries for the title, the strings label, the octave box, the
  // play tooltip, OK and Cancel, in the order collected below.
  for (const Text& t : texts) SetLanguageText(t.number, QString::fromUtf8(t.text));
  QStringList shown;
  Run(tones, octave, [&](TGuitarCustomTuner& f) {
    shown << f.windowTitle() << f.Label1->text() << f.CheckBox1->text() << f.SpeedButton1->toolTip()
          << f.Button_Ok->text() << f.Button_Cancel->text();
    return int(QDialog::Rejected);
  });
  // Clears the texts so the German ones do not reach later tests.
  ClearLanguageTexts();
  QStringList expected;
  for (const Text& t : texts) expected << QString::fromUtf8(t.text);
  EXPECT_EQ(shown, expected);
}
