// SPDX-License-Identifier: GPL-3.0-or-later
// The keys, roots and tone range dialog and its range picker: the dialog's
// edge cases run through EditRootsNKeys with a scripted modal run, the
// picker's hit tests, drags and painting called as the dialog calls them.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QToolButton>

#include <cstring>
#include <functional>

#include "data/DataAxs_Records.h"
#include "setup/RootsNkeys.h"
#include "setup/ToneRangeKeyboard.h"
#include "setup/TutorWindows.h"
#include "theory/PaintBox.h"
#include "theory/ScreenGuitar.h"

namespace {

// Keys is indexed by place on the circle of fifths plus 6: C at 6, G at 7, F at 5, D at 8, which
// is why the checks below print "entry k - 6".
tRootsNkeySettings Settings(int low, int high) {
  tRootsNkeySettings s{};
  s.Keys[6] = 1;  // C
  s.Keys[7] = 1;  // G
  s.LowestTone = uint8_t(low);
  s.HighestTone = uint8_t(high);
  s.RootPosition = crScaleTones;
  s.KeyCycle = ksCyclicCW;
  return s;
}

// The fixture drives the real dialog: a runner stands in for the modal loop, and TearDown removes
// it and frees the form so each test builds the dialog afresh.
class RootsNkeys : public ::testing::Test {
 protected:
  void TearDown() override {
    SetTutorWindowRunner(nullptr);
    FreeRootsNkeysForm();
  }
  // Runs the dialog; Work gets the form, its return value is the result.
  bool Run(tRootsNkeySettings& s, int kind, int ex, bool keys, bool roots, bool position,
           const std::function<int(TRootsNkeysForm&)>& work) {
    // The runner receives each dialog the code would run modally; a dialog of another type fails
    // the test and is rejected, otherwise the test's work decides the result.
    SetTutorWindowRunner([&](QDialog& d) {
      auto* f = dynamic_cast<TRootsNkeysForm*>(&d);
      EXPECT_NE(f, nullptr);
      return f ? work(*f) : int(QDialog::Rejected);
    });
    // The tests expect true only when the work returns QDialog::Accepted.
    return EditRootsNKeys(s, kind, ex, keys, roots, position);
  }
  static int Ok(TRootsNkeysForm&) { return QDialog::Accepted; }
};

// ---------------------------------------------------------------------------
// The dialog

TEST_F(RootsNkeys, StoredRangesAreWidenedAndMovedIntoThePicture) {
  // The expected values show the rules: an item exercise keeps a span of at least 11 (60..62
  // becomes 60..71), melodic dictation, exercise 9, at least 5 (60..65); limits are moved into
  // 41..88, the keyboard's tones, with the other limit pushed out to keep the span (30..40 becomes
  // 41..52, 90..100 becomes 77..88), and the staff uses the same bounds.
  struct tCase {
    const char* Name;
    int Low, High, Kind, Ex;
    int WantLow, WantHigh;
  } cases[] = {
      {"60..62 for an item exercise", 60, 62, 1, 1, 60, 71},
      {"60..62 for melodic dictation", 60, 62, 1, 9, 60, 65},
      {"lowest 30 on the piano", 30, 40, 1, 1, 41, 52},
      {"lowest 30, highest already far", 30, 70, 1, 1, 41, 70},
      {"above the keyboard", 90, 100, 1, 1, 77, 88},
      {"staff keeps the same bounds", 20, 120, 3, 2, 41, 88},
      {"a sane range stays", 48, 72, 3, 7, 48, 72},
  };
  for (const tCase& c : cases) {
    tRootsNkeySettings s = Settings(c.Low, c.High);
    // Ok accepts at once, so what is checked is what the dialog stores from its initial state.
    ASSERT_TRUE(Run(s, c.Kind, c.Ex, true, true, true, Ok)) << c.Name;
    EXPECT_EQ(s.LowestTone, c.WantLow) << c.Name;
    EXPECT_EQ(s.HighestTone, c.WantHigh) << c.Name;
  }
}

TEST_F(RootsNkeys, ButtonsModesAndPositionBehaveAsTheUserExpects) {
  struct tCase {
    const char* Name;
    int Ex;
    bool Keys, Roots, Position;
    std::function<void(TRootsNkeysForm&)> Act;
    std::function<void(const tRootsNkeySettings&)> Check;
  } cases[] = {
      {"unticking the last key puts C back", 1, true, true, true,
       [](TRootsNkeysForm& f) {
         // Clicking every checked key button unticks all of them; on accept the dialog puts C,
         // entry 6, back.
         for (QToolButton* b : f.KeyButtons)
           if (b->isChecked()) b->click();
       },
       [](const tRootsNkeySettings& s) {
         for (int k = 0; k < 12; ++k) EXPECT_EQ(s.Keys[k], k == 6 ? 1 : 0) << "entry " << k - 6;
       }},
      {"unticking the last root tone puts C back", 1, true, true, true,
       [](TRootsNkeysForm& f) {
         // The tone radio switches the buttons to root tones; their choice is stored in the same
         // Keys array, with ChooseRootTone set.
         f.RadioButton_ChooseTone->click();
         for (QToolButton* b : f.RootButtons)
           if (b->isChecked()) b->click();
       },
       [](const tRootsNkeySettings& s) {
         EXPECT_EQ(s.ChooseRootTone, 1);
         for (int k = 0; k < 12; ++k) EXPECT_EQ(s.Keys[k], k == 6 ? 1 : 0) << "entry " << k - 6;
       }},
      {"root tones set the position to the root of the key", 1, true, true, true,
       [](TRootsNkeysForm& f) {
         f.RadioButton_ChooseTone->click();
         // ComboBox4 holds the root position: disabled while root tones are chosen, enabled again
         // in key mode when the position argument is true.
         EXPECT_FALSE(f.ComboBox4->isEnabled());
         f.RadioButton_ChooseKey->click();
         EXPECT_TRUE(f.ComboBox4->isEnabled());
         f.RadioButton_ChooseTone->click();
       },
       [](const tRootsNkeySettings& s) { EXPECT_EQ(s.RootPosition, crRootOfKey); }},
      {"back to keys stays disabled without the position choice", 8, true, true, false,
       [](TRootsNkeysForm& f) {
         // Exercise 8 with the position argument false: leaving tone mode does not enable the
         // list.
         f.RadioButton_ChooseTone->click();
         f.RadioButton_ChooseKey->click();
         EXPECT_FALSE(f.ComboBox4->isEnabled());
       },
       [](const tRootsNkeySettings& s) { EXPECT_EQ(s.RootPosition, crRootOfKey); }},
      {"exercise 3: every button off, entry 6 kept", 3, false, false, false,
       [](TRootsNkeysForm& f) {
         // With keys and roots both off, every key and root button is disabled and unticked.
         for (QToolButton* b : f.KeyButtons) EXPECT_FALSE(b->isEnabled() || b->isChecked());
         for (QToolButton* b : f.RootButtons) EXPECT_FALSE(b->isEnabled() || b->isChecked());
       },
       [](const tRootsNkeySettings& s) {
         // Entries 0..11, the ones with buttons, come back cleared although C and G were set,
         // while entry 12 keeps its 1.
         for (int k = 0; k < 12; ++k) EXPECT_EQ(s.Keys[k], 0) << "entry " << k - 6;
         EXPECT_EQ(s.Keys[12], 1);
       }},
      {"each set keeps its own buttons", 1, true, true, true,
       [](TRootsNkeysForm& f) {
         f.RadioButton_ChooseTone->click();
         // Buttons are indexed like Keys: 2 plus 6 is D, -1 plus 6 is F.
         f.RootButtons[size_t(2 + 6)]->click();  // D root on
         f.RadioButton_ChooseKey->click();
         f.KeyButtons[size_t(-1 + 6)]->click();  // F key on
       },
       [](const tRootsNkeySettings& s) {
         // The dialog was accepted in key mode, so the key buttons' choice, F, C and G, is stored
         // and the D root stays with its button.
         EXPECT_EQ(s.ChooseRootTone, 0);
         EXPECT_EQ(s.Keys[5], 1);  // F
         EXPECT_EQ(s.Keys[6], 1);  // C
         EXPECT_EQ(s.Keys[7], 1);  // G
         EXPECT_EQ(s.Keys[8], 0);  // D only among the roots
         EXPECT_EQ(s.KeyCycle, ksCyclicCW);
         // The list stood disabled for a moment: it took the root of the key.
         EXPECT_EQ(s.RootPosition, crRootOfKey);
       }},
  };
  for (const tCase& c : cases) {
    SCOPED_TRACE(c.Name);
    tRootsNkeySettings s = Settings(48, 72);
    // Entry 12 is set so the cases can show which of them touch it.
    s.Keys[12] = 1;  // entry +6, which the dialog never shows
    ASSERT_TRUE(Run(s, 1, c.Ex, c.Keys, c.Roots, c.Position, [&](TRootsNkeysForm& f) {
      c.Act(f);
      return int(QDialog::Accepted);
    }));
    c.Check(s);
  }
}

// On accept 30..31 would be widened and the press would move a mark; Rejected must leave every
// byte of s unchanged, which memcmp checks over the whole struct.
TEST_F(RootsNkeys, CancelLeavesTheSettingsAsTheyWere) {
  tRootsNkeySettings s = Settings(30, 31);
  const tRootsNkeySettings before = s;
  EXPECT_FALSE(Run(s, 1, 1, true, true, true, [](TRootsNkeysForm& f) {
    f.RadioButton_ChooseTone->click();
    // Button 0 is the left one and kind 1 the piano, as in the picker tests.
    RangeMouseDown(0, 200, 30, 1);
    return int(QDialog::Rejected);
  }));
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST_F(RootsNkeys, DialogSizesItselfToThePicture) {
  for (int kind : {1, 2, 3}) {
    tRootsNkeySettings s = Settings(48, 72);
    Run(s, kind, 1, true, true, true, [kind](TRootsNkeysForm& f) {
      const QRect r = f.PaintBox1->geometry();
      // Piano and guitar pictures are 308 wide and the staff 160; heights are 35 for the piano,
      // 123 for the staff and the guitar's own height, and the form must be tall enough to show
      // Panel1 whole.
      EXPECT_EQ(r.width(), kind == 3 ? 160 : 308) << kind;
      EXPECT_EQ(r.height(), kind == 1 ? 35 : kind == 3 ? 123 : RangeMicroGuitar->Height) << kind;
      EXPECT_GE(f.height(), f.Panel1->y() + f.Panel1->height()) << kind;
      return int(QDialog::Rejected);
    });
  }
}

// ---------------------------------------------------------------------------
// The picker

class RangePicker : public RootsNkeys {
 protected:
  // The picker keeps its state in globals; SetUp clears the paint box and drag and sets the span
  // to 11, the item exercise's value, before each test.
  void SetUp() override {
    RangePaintBox = nullptr;
    RangeDragMark = 0;
    MinRangeSpan = 11;
  }
  // RangeMarks[0] is the lowest limit, RangeMarks[1] the highest.
  static int Low() { return RangeMarks[0].Note.Tone; }
  static int High() { return RangeMarks[1].Note.Tone; }
  // RangePianoMarkPoint gives the point where the mark of that pitch is drawn, inside its key, so
  // the press lands on it; 0 is the left button and 1 the piano kind.
  static void PressKey(int pitch) {
    int x, y;
    RangePianoMarkPoint(pitch, x, y);
    RangeMouseDown(0, x, y, 1);
  }
  static void MoveToKey(int pitch) {
    int x, y;
    RangePianoMarkPoint(pitch, x, y);
    RangeMouseMove(x, y, 1);
  }
  // y of a natural pitch's head on the grand staff.
  static int StaffY(int n) {
    const int pc = n % 12;
    const int letter = pc == 0 ? 0 : pc == 2 ? 1 : pc == 4 ? 2 : pc == 5 ? 3 : pc == 7 ? 4 : pc == 9 ? 5 : 6;
    return 4 * (10 - 7 * (n / 12 - 6) - letter) + (n < 60 ? 5 : 0);
  }
  // Painting also places the marks' heads, setting the RangeMarks X and Y that the staff hit tests
  // use.
  static QImage PaintStaff() {
    QImage img(kRangeStaffWidth, kRangeStaffHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintRangeStaff(p);
    return img;
  }
};

// White keys are 11 pixels wide from F 41 at x 0, so x 5 is F, 16 G and 49 the C of 48; y 30 hits
// white keys and y 10 black ones where they exist: x 10 is F sharp 42, 21 G sharp 44, 32 A sharp
// 46. At y 10, x 47 and 48 lie between B and C and give C 48, x 76 is E 52 with no black key after
// it; points left of the keyboard give 41.
TEST_F(RangePicker, KeyboardHitTestFollowsTheKeys) {
  struct tCase {
    int X, Y, Pitch;
  } cases[] = {
      {5, 30, 41},    {16, 30, 43},  {49, 30, 48},  {300, 30, 88},  {10, 10, 42},  {21, 10, 44},
      {32, 10, 46},   {54, 10, 49},  {65, 10, 51},  {48, 10, 48},   {47, 10, 48},  {2, 10, 41},
      {77 + 10, 10, 54}, {76, 10, 52}, {-5, 30, 41},
  };
  for (const tCase& c : cases) {
    tNoteEx n;
    RangeKeyAtPoint(c.X, c.Y, n);
    EXPECT_EQ(n.Note.Tone, c.Pitch) << "x " << c.X << " y " << c.Y;
  }
}

// A press above the range's midpoint moves the highest and one at the midpoint the lowest; the
// other limit then moves to keep MinRangeSpan: 60..80 pressed at 70 gives 69..80, 60..66 with span
// 5 pressed at 64 gives 60..65. A press on a limit drags it, and a drag target nearer than the
// span to the other limit is ignored (72 to 58 against 48 stays, 59 is taken).
TEST_F(RangePicker, PressesAndDragsKeepTheSpan) {
  struct tCase {
    const char* Name;
    int Low, High, Span;
    std::function<void()> Act;
    int WantLow, WantHigh;
  } cases[] = {
      {"above the midpoint moves the highest", 48, 72, 11, [] { PressKey(65); }, 48, 65},
      {"at the midpoint moves the lowest", 48, 72, 11, [] { PressKey(60); }, 60, 72},
      {"the lowest is pushed back to keep the span", 60, 80, 11, [] { PressKey(70); }, 69, 80},
      {"the highest is raised to keep the span", 60, 66, 5, [] { PressKey(64); }, 60, 65},
      {"a press on a limit drags it", 48, 72, 11, [] { PressKey(48); MoveToKey(55); }, 55, 72},
      {"a drag closer than the span is ignored", 48, 72, 11, [] { PressKey(72); MoveToKey(58); }, 48, 72},
      {"a drag to the span's edge is taken", 48, 72, 11, [] { PressKey(72); MoveToKey(59); }, 48, 59},
      {"the right button does nothing", 48, 72, 11, [] { RangeMouseDown(1, 200, 30, 1); }, 48, 72},
      {"a release ends the drag", 48, 72, 11,
       [] {
         PressKey(48);
         RangeMouseUp(0);
         MoveToKey(55);
       },
       48, 72},
  };
  for (const tCase& c : cases) {
    // Each case resets span and drag, and the last RangeMouseUp ends any drag left open so the
    // next case starts clean.
    MinRangeSpan = c.Span;
    RangeDragMark = 0;
    SetToneRange(c.Low, c.High, 1);
    c.Act();
    RangeMouseUp(0);
    EXPECT_EQ(Low(), c.WantLow) << c.Name;
    EXPECT_EQ(High(), c.WantHigh) << c.Name;
  }
}

// A sideways move of more than 20 pixels right of the press sharpens the dragged limit and more
// than 20 left flattens it; 20 either way keeps the natural. Spelling -1 is the sharp, giving 49
// as C sharp, and spelling 1 gives 47.
TEST_F(RangePicker, StaffGestureSharpensAndFlattensTheDraggedLimit) {
  struct tCase {
    int Dx, Pitch, Spelling;
  } cases[] = {{0, 48, 0}, {20, 48, 0}, {21, 49, -1}, {25, 49, -1}, {-20, 48, 0}, {-21, 47, 1}, {-60, 47, 1}};
  for (const tCase& c : cases) {
    SetToneRange(48, 72, 3);
    PaintStaff();  // places the heads
    const int x = RangeMarks[0].X, y = RangeMarks[0].Y;
    ASSERT_EQ(y, StaffY(48));
    RangeMouseDown(0, x, y, 3);
    // RangeDragMark 1 means the press caught the lowest mark.
    ASSERT_EQ(RangeDragMark, 1);
    // First a vertical step (C3 to D3 and back), then sideways.
    RangeMouseMove(x, StaffY(50), 3);
    RangeMouseMove(x + c.Dx, y, 3);
    RangeMouseUp(0);
    EXPECT_EQ(Low(), c.Pitch) << "dx " << c.Dx;
    EXPECT_EQ(RangeMarks[0].Note.Spelling, c.Spelling) << "dx " << c.Dx;
  }
}

// The same range is painted with C sharp and with plain C on 48; the band x 50..63 around the
// head's row must differ in more than 10 pixels, the sharp sign.
TEST_F(RangePicker, StaffAccidentalIsDrawnBesideTheHead) {
  SetToneRange(49, 72, 3);
  RangeMarks[0].Note.Spelling = -1;  // C sharp
  QImage sharp = PaintStaff();
  RangeMarks[0].Note.Tone = 48;
  RangeMarks[0].Note.Spelling = 0;
  QImage natural = PaintStaff();
  const int y = StaffY(48);
  int differing = 0;
  for (int x = 50; x < 64; ++x)
    for (int yy = y - 8; yy <= y + 8; ++yy)
      if (sharp.pixel(x, yy) != natural.pixel(x, yy)) ++differing;
  EXPECT_GT(differing, 10);
}

// Dragging the lowest mark down past the picture stops at 41, and the highest, RangeDragMark 2,
// dragged up past it stops at 88, the keyboard's outer tones.
TEST_F(RangePicker, StaffDragsStayWithinTheKeyboardsTones) {
  RangePaintBox = nullptr;
  SetToneRange(50, 70, 3);
  PaintStaff();
  int x = RangeMarks[0].X;
  RangeMouseDown(0, x, RangeMarks[0].Y, 3);
  ASSERT_EQ(RangeDragMark, 1);
  for (int y : {130, 200, 400, 1000}) RangeMouseMove(x, y, 3);
  RangeMouseUp(0);
  EXPECT_EQ(Low(), 41);
  PaintStaff();
  x = RangeMarks[1].X;
  RangeMouseDown(0, x, RangeMarks[1].Y, 3);
  ASSERT_EQ(RangeDragMark, 2);
  for (int y : {20, 5, 0, -50}) RangeMouseMove(x, y, 3);
  RangeMouseUp(0);
  EXPECT_EQ(High(), 88);
  // A press away from the limits far above is clamped as well.
  SetToneRange(50, 70, 3);
  // A press on the top edge away from both marks still moves a limit, which must land within
  // 41..88.
  RangeMouseDown(0, 120, 0, 3);
  EXPECT_LE(High(), 88);
  EXPECT_GE(Low(), 41);
}

TEST_F(RangePicker, StaffHitTestBelowThePictureGivesTheLowestTone) {
  // 123 is the staff picture's height; any y from there down maps to 41, however large.
  for (int y : {123, 188, 195, 500, 100000}) {
    tNoteEx n;
    // The drag origin and accidental are reset so no sideways sharpening or flattening applies.
    RangeDragOriginX = 0;
    RangeDragAccidental = 0;
    RangeStaffNoteAt(0, y, false, n);
    EXPECT_EQ(n.Note.Tone, 41) << y;
  }
}

TEST_F(RangePicker, PianoMarksOfTheOuterTones) {
  // 41 and 88 are the first and last of 28 white keys, their marks centred at x 5 and 302 of the
  // 308-pixel keyboard.
  SetToneRange(41, 88, 1);
  QImage img(kRangePianoWidth, kRangePianoHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintRangePiano(p, img.width());
  }
  // Lime fills a mark, green outlines it and draws the line between the limits along the top, red
  // marks the top edge outside the range.
  const QRgb lime = qRgb(0, 255, 0), green = qRgb(0, 0x80, 0), red = qRgb(255, 0, 0);
  // 41: x 5, y 29 (F, white); 88: x 302, y 29 (E, white).
  EXPECT_EQ(img.pixel(5, 29), lime);
  EXPECT_EQ(img.pixel(302, 29), lime);
  int outline = 0;  // the circle's green outline around the lime fill
  for (int x = 1; x <= 9; ++x)
    for (int y = 25; y <= 33; ++y) outline += img.pixel(x, y) == green;
  EXPECT_GT(outline, 8);
  EXPECT_EQ(img.pixel(150, 1), green);  // the line between the limits
  EXPECT_EQ(img.pixel(306, 1), red);    // beyond the highest
  // A black-key limit sits higher.
  SetToneRange(42, 70, 1);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintRangePiano(p, img.width());
  }
  EXPECT_EQ(img.pixel(10, 17), lime);
  EXPECT_EQ(img.pixel(3, 1), red);
}

// The keyboard names its C keys; the other white keys stay plain.
TEST_F(RangePicker, PianoNamesItsCKeys) {
  SetToneRange(62, 76, 1);  // marks on D and E only
  QImage img(kRangePianoWidth, kRangePianoHeight, QImage::Format_RGB32);
  img.fill(Qt::white);
  {
    QPainter p(&img);
    PaintRangePiano(p, img.width());
  }
  // Counts pixels darker than gray 160 in columns 11·key+2..11·key+8, the white key's inside, from
  // y 22 to the row above the bottom.
  auto inked = [&](int key) {  // dark pixels in the lower half of white key `key` (0 = the F of 41)
    int n = 0;
    for (int x = 11 * key + 2; x <= 11 * key + 8; ++x)
      for (int y = 22; y < kRangePianoHeight - 1; ++y) n += qGray(img.pixel(x, y)) < 160;
    return n;
  };
  // Keys 4, 11, 18 and 25 are the Cs 48, 60, 72 and 84; keys 1, 6, 13 and 19 are G 43, E 52, E 64
  // and D 74, none of them carrying a mark.
  for (const int c : {4, 11, 18, 25}) EXPECT_GT(inked(c), 4) << "C key " << c;
  for (const int other : {1, 6, 13, 19}) EXPECT_EQ(inked(other), 0) << "white key " << other;
  // Setting HM_SAVE_PICTURES writes the keyboard three times enlarged for looking at.
  if (qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) img.scaled(img.size() * 3).save("/tmp/range-piano.png");
}

// Real Qt mouse events sent to the dialog's paint box reach the same handlers: the press on the
// mark of 72 catches the highest limit, the move with the left button held drags it to 84, the
// release ends the drag, and Accepted stores the range.
TEST_F(RangePicker, MouseThroughTheDialogsPaintBox) {
  tRootsNkeySettings s = Settings(48, 72);
  ASSERT_TRUE(Run(s, 1, 1, true, true, true, [](TRootsNkeysForm& f) {
    int x, y;
    RangePianoMarkPoint(72, x, y);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(f.PaintBox1, &press);
    RangePianoMarkPoint(84, x, y);
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(f.PaintBox1, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, y), QPointF(x, y), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(f.PaintBox1, &release);
    return int(QDialog::Accepted);
  }));
  EXPECT_EQ(s.LowestTone, 48);
  EXPECT_EQ(s.HighestTone, 84);
}

}  // namespace
