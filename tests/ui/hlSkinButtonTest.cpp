// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "theory/PictureRegistry.h"
#include "ui/UiColors.h"
#include "ui/hlSkinButton.h"

namespace {

// A strip of Cells cells, each of width CellW, cell k filled with Colors[k].
QImage Strip(int cellW, int h, const std::vector<QColor>& colors) {
  // Builds an image colors.size() cells wide, filling cell k pixel by pixel with colours[k]. For
  // example, Strip(10, 5, kSeven) is 70 x 5 and has gray at x 60..69.
  QImage img(cellW * int(colors.size()), h, QImage::Format_ARGB32);
  for (size_t k = 0; k < colors.size(); ++k)
    for (int x = 0; x < cellW; ++x)
      for (int y = 0; y < h; ++y) img.setPixel(int(k) * cellW + x, y, colors[k].rgb());
  return img;
}

const std::vector<QColor> kFour = {Qt::red, Qt::green, Qt::blue, Qt::yellow};  // up down over disabled
// Seven-cell order for toggle buttons, as the tests read it: 0 checked up, 1 unchecked up, 2
// checked down, 3 unchecked down, 6 disabled.
const std::vector<QColor> kSeven = {Qt::red,  Qt::green,   Qt::blue,  Qt::yellow,
                                    Qt::cyan, Qt::magenta, Qt::gray};

// Renders the button into an image of its own size and returns pixel (2, 2). With one-colour
// cells, that pixel tells which cell is drawn.
QColor Shown(ThlSkinButton& b) {
  QImage out(b.size(), QImage::Format_ARGB32);
  b.render(&out);
  return QColor(out.pixel(2, 2));
}

void Mouse(QWidget& w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
  // A release carries no held buttons and a move carries no changed button, as real events do.
  // sendEvent delivers the event at once, so the state can be checked on the next line.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), type == QEvent::MouseMove ? Qt::NoButton : button,
                held, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &e);
}

void Key(QWidget& w, QEvent::Type type, int key, bool autoRepeat = false) {
  // The autoRepeat flag lets a test send a repeated key release.
  QKeyEvent e(type, key, Qt::NoModifier, QString(), autoRepeat);
  QCoreApplication::sendEvent(&w, &e);
}

void Leave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QCoreApplication::sendEvent(&w, &e);
}

struct Counts {
  int click = 0, change = 0, enter = 0, leave = 0;
  // Each callback bumps its own counter, so a test can check how often each one fired.
  void Attach(ThlSkinButton& b) {
    b.OnClick = [this] { ++click; };
    b.OnChange = [this] { ++change; };
    b.OnMouseEnter = [this] { ++enter; };
    b.OnMouseLeave = [this] { ++leave; };
  }
};

TEST(UiColors, BlueGreenRedOrder) {
  // The low byte is red and the high byte is blue. So 0x008080 gives red 0x80, green 0x80 and blue
  // 0, which is (128, 128, 0). clNone gives an invalid colour. BgrFromColor goes the other way:
  // (0x12, 0x34, 0x56) gives 0x563412.
  EXPECT_EQ(HmColor::ColorFromBgr(0x0000FF), QColor(Qt::red));
  EXPECT_EQ(HmColor::ColorFromBgr(0xFF0000), QColor(Qt::blue));
  EXPECT_EQ(HmColor::ColorFromBgr(0x008080), QColor(128, 128, 0));
  EXPECT_FALSE(HmColor::ColorFromBgr(HmColor::clNone).isValid());
  EXPECT_EQ(HmColor::BgrFromColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
}

TEST(hlSkinButton, SizesFromTheStrip) {
  // The width is the strip width over 4 for standard buttons and over 7 for toggles, with integer
  // division: 403/4 and 706/7 both give 100. The height is the strip's height.
  struct Case { ThlSwitchMode mode; int stripW, h, w; } cases[] = {
      {smStandard, 400, 40, 100}, {smToggle, 700, 40, 100}, {smStandard, 403, 25, 100}, {smToggle, 706, 25, 100}};
  for (const auto& c : cases) {
    ThlSkinButton b;
    b.SetSwitchMode(c.mode);
    QImage img(c.stripW, c.h, QImage::Format_ARGB32);
    img.fill(Qt::red);
    b.SetPicture(img);
    EXPECT_EQ(b.size(), QSize(c.w, c.h)) << c.stripW;
  }
  // Without any picture, the button is 80 x 30 and paints white.
  ThlSkinButton empty;
  EXPECT_EQ(empty.size(), QSize(80, 30));
  EXPECT_EQ(Shown(empty), QColor(Qt::white));
}

TEST(hlSkinButton, ToggleCellOffsetsFollowTheTable) {
  ThlSkinButton b;
  b.SetSwitchMode(smToggle);
  b.SetPicture(Strip(10, 5, kSeven));  // W = 70
  // The offset is the cell index times the cell width. Unchecked up is cell 1, which gives 10;
  // disabled is cell 6, which gives 60.
  EXPECT_EQ(b.CellOffset(), 10);       // unchecked up
  b.SetChecked(true);
  EXPECT_EQ(b.CellOffset(), 0);
  b.setEnabled(false);
  EXPECT_EQ(b.CellOffset(), 60);
}

TEST(hlSkinButton, PressLeaveReenterAndRelease) {
  // The override makes SetPictureName find this strip under the name. It is cleared at the end so
  // other tests cannot see it.
  Pictures::SetOverride("TestSkinStrip", Strip(20, 10, kFour));
  ThlSkinButton b;
  b.SetPictureName("TestSkinStrip");
  ASSERT_EQ(b.size(), QSize(20, 10));
  Counts n;
  n.Attach(b);
  Mouse(b, QEvent::MouseMove, {5, 5});
  EXPECT_EQ(Shown(b), QColor(Qt::blue));  // over
  EXPECT_EQ(n.enter, 1);
  Mouse(b, QEvent::MouseButtonPress, {5, 5});
  EXPECT_EQ(Shown(b), QColor(Qt::green));  // down
  // Leaving with the button held shows the up cell and sets LeftWhilePressed. Coming back shows
  // the down cell again, and releasing inside gives one click and one change.
  Mouse(b, QEvent::MouseMove, {50, 5});    // out with the button held
  EXPECT_EQ(Shown(b), QColor(Qt::red));
  EXPECT_TRUE(b.LeftWhilePressed());
  Mouse(b, QEvent::MouseMove, {6, 6});  // back in
  EXPECT_EQ(Shown(b), QColor(Qt::green));
  Mouse(b, QEvent::MouseButtonRelease, {6, 6});
  EXPECT_EQ(n.click, 1);
  EXPECT_EQ(n.change, 1);
  EXPECT_FALSE(b.Pressed());

  // Released outside: up, OnChange, no click.
  Mouse(b, QEvent::MouseButtonPress, {5, 5});
  Mouse(b, QEvent::MouseMove, {50, 5});
  Mouse(b, QEvent::MouseButtonRelease, {50, 5});
  EXPECT_EQ(Shown(b), QColor(Qt::red));
  EXPECT_EQ(n.click, 1);
  EXPECT_EQ(n.change, 2);
  Pictures::ClearOverrides();
}

TEST(hlSkinButton, ToggleFlipsOnClickAndSpace) {
  ThlSkinButton b;
  b.SetSwitchMode(smToggle);
  b.SetPicture(Strip(10, 5, kSeven));
  Counts n;
  n.Attach(b);
  Mouse(b, QEvent::MouseButtonPress, {3, 3});
  // While pressed, an unchecked toggle shows cell 3. The release makes it checked.
  EXPECT_EQ(Shown(b), QColor(Qt::yellow));  // unchecked down (3W/7)
  Mouse(b, QEvent::MouseButtonRelease, {3, 3});
  EXPECT_TRUE(b.Checked());
  EXPECT_EQ(Shown(b), QColor(Qt::red));  // checked up
  Key(b, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_EQ(Shown(b), QColor(Qt::blue));  // checked down (2W/7)
  // An auto-repeated key release is ignored. Only the final, real release flips the state, which
  // makes two clicks in all.
  Key(b, QEvent::KeyRelease, Qt::Key_Space, true);  // auto-repeat: nothing
  EXPECT_TRUE(b.Checked());
  Key(b, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_FALSE(b.Checked());
  EXPECT_EQ(Shown(b), QColor(Qt::green));  // unchecked up
  EXPECT_EQ(n.click, 2);
}

TEST(hlSkinButton, DisabledIgnoresMouseAndShowsDisabledCell) {
  ThlSkinButton b;
  b.SetPicture(Strip(10, 5, kFour));
  Counts n;
  n.Attach(b);
  // While disabled, the disabled cell (yellow) shows. No mouse, leave or key event fires any
  // callback. Enabling the button brings back the up cell.
  b.setEnabled(false);
  EXPECT_EQ(b.State(), ThlSkinButton::stDisabled);
  for (auto t : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) Mouse(b, t, {3, 3});
  Leave(b);
  Key(b, QEvent::KeyRelease, Qt::Key_Space);
  EXPECT_EQ(Shown(b), QColor(Qt::yellow));
  EXPECT_EQ(n.click + n.change + n.enter + n.leave, 0);
  b.setEnabled(true);
  EXPECT_EQ(Shown(b), QColor(Qt::red));
}

TEST(hlSkinButton, SourcesExcludeOneAnotherAndResetTransparentColour) {
  ThlSkinButton b;
  b.SetPicture(Strip(10, 5, kFour));
  // SetImage clears the picture and resets the transparent colour to clNone. The size comes from
  // the image: 120/4 = 30 wide, 6 high.
  b.SetTransparentColor(HmColor::clWhite);
  b.SetImage(Strip(30, 6, kFour));
  EXPECT_TRUE(b.Picture().isNull());
  EXPECT_EQ(b.TransparentColor(), HmColor::clNone);
  EXPECT_EQ(b.size(), QSize(30, 6));
  b.SetTransparentColor(HmColor::clWhite);
  // The 80 x 4 strip split into 40 x 4 items makes two items. Each item is a four-cell strip, so
  // the button is 10 x 4. Item 1 starts at x 40, inside the blue cell, so its up cell is blue.
  Pictures::SetOverride("TestSkinList", Strip(20, 4, kFour));  // two items of 40 x 4
  b.SetImageList("TestSkinList", QSize(40, 4));
  EXPECT_FALSE(b.HasImage());
  EXPECT_EQ(b.TransparentColor(), HmColor::clNone);
  EXPECT_EQ(b.size(), QSize(10, 4));
  b.SetImageListIndex(1);
  EXPECT_EQ(Shown(b), QColor(Qt::blue));  // item 1's up cell
  // An index past the list keeps the size and draws nothing.
  b.SetImageListIndex(9);                 // past the list: blank, no crash
  EXPECT_EQ(b.size(), QSize(10, 4));
  // SourceRemoved returns the button to the 80 x 30 default.
  b.SourceRemoved();
  EXPECT_EQ(b.size(), QSize(80, 30));
  Pictures::ClearOverrides();
  // Once the overrides are gone, an unknown picture name throws EPictureMissing.
  EXPECT_THROW(b.SetPictureName("NoSuchSkinPicture"), EPictureMissing);
}

TEST(hlSkinButton, TransparentPixelIsOutsideTheButton) {
  QImage img = Strip(20, 10, kFour);
  // The white left column matches the transparent colour. The pointer over it counts as outside:
  // the up cell stays, a press does not press, and a release gives no click.
  for (int y = 0; y < 10; ++y) img.setPixel(0, y, QColor(Qt::white).rgb());  // left column transparent
  ThlSkinButton b;
  b.SetImage(img);
  b.SetTransparentColor(HmColor::clWhite);
  Counts n;
  n.Attach(b);
  Mouse(b, QEvent::MouseMove, {0, 5});
  EXPECT_TRUE(b.OverTransparent());
  QImage out(b.size(), QImage::Format_ARGB32);
  b.render(&out);
  EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(Qt::red));  // up cell while over transparent
  Mouse(b, QEvent::MouseButtonPress, {0, 5});
  EXPECT_FALSE(b.Pressed());
  Mouse(b, QEvent::MouseButtonRelease, {0, 5});
  EXPECT_EQ(n.click, 0);
  Mouse(b, QEvent::MouseMove, {10, 5});
  EXPECT_FALSE(b.OverTransparent());
}

TEST(hlSkinButton, FollowsItsAction) {
  QAction a("Play");
  a.setCheckable(true);
  int triggered = 0;
  QObject::connect(&a, &QAction::triggered, [&] { ++triggered; });
  ThlSkinButton b;
  // The button takes its caption, checked state and enabled state from the action. Click triggers
  // the action once.
  b.SetAction(&a);
  EXPECT_EQ(b.Caption(), "Play");
  a.setChecked(true);
  EXPECT_TRUE(b.Checked());
  a.setEnabled(false);
  EXPECT_FALSE(b.isEnabled());
  a.setEnabled(true);
  b.Click();
  EXPECT_EQ(triggered, 1);
}

}  // namespace
