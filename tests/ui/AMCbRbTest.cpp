// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/AMCbRb.h"
#include "ui/UiColors.h"

namespace {

void Send(QWidget& w, QEvent& e) { QCoreApplication::sendEvent(&w, &e); }

void Focus(QWidget& w, QEvent::Type t) {
  QFocusEvent e(t, Qt::TabFocusReason);
  Send(w, e);
}

void Mouse(QWidget& w, QEvent::Type type) {
  // The press reports LeftButton as both the trigger and the held button. The release reports no
  // button still held.
  QMouseEvent e(type, QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  Send(w, e);
}

// Seven glyph cells of width 10, cell k a solid colour.
QImage GlyphStrip() {
  const QColor c[7] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::darkGreen};
  QImage img(70, 12, QImage::Format_ARGB32);
  for (int k = 0; k < 7; ++k)
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 12; ++y) img.setPixel(k * 10 + x, y, c[k].rgb());
  return img;
}

// The whole button is rendered and the pixel at (5, 5) is read. The tests take its colour as the
// glyph cell that was drawn.
QColor GlyphPixel(TAMRadioButton& b) {
  QImage out(b.size(), QImage::Format_ARGB32);
  b.render(&out);
  return QColor(out.pixel(5, 5));
}

struct Group {
  QWidget form;
  TAMCbRbHost host{&form};
  TAMRadioButton* b[4];
  int clicks[4] = {};
  // All four buttons share one host and one parent, which makes them one group. Each button's
  // OnClick bumps only its own counter.
  Group() {
    host.SetGlyph(GlyphStrip());
    host.SetNumGlyphs(7);
    for (int i = 0; i < 4; ++i) {
      b[i] = new TAMRadioButton(&form);
      b[i]->SetHost(&host);
      b[i]->OnClick = [this, i] { ++clicks[i]; };
    }
  }
};

TEST(AMCbRb, CheckingOneUnchecksSiblingsAndLeavesOneTabStop) {
  Group g;
  EXPECT_EQ(g.b[0]->size(), QSize(97, 17));
  g.b[1]->SetChecked(true);
  g.b[2]->SetChecked(true);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(g.b[i]->Checked(), i == 2) << i;
    EXPECT_EQ(g.b[i]->TabStop(), i == 2) << i;
  }
  // A button with another parent is not part of the group.
  QWidget other;
  TAMRadioButton outsider(&other);
  outsider.SetChecked(true);
  EXPECT_TRUE(g.b[2]->Checked());
}

TEST(AMCbRb, TabbingInClicksOnceUntilFocusLeaves) {
  Group g;
  // Tab focus alone checks b[1] and fires OnClick once. The following click and Space release add
  // nothing while focus stays. Only after focus leaves does a click count again.
  Focus(*g.b[1], QEvent::FocusIn);
  EXPECT_TRUE(g.b[1]->Checked());
  EXPECT_TRUE(g.b[1]->FocusEntered());
  EXPECT_EQ(g.clicks[1], 1);
  Mouse(*g.b[1], QEvent::MouseButtonPress);
  Mouse(*g.b[1], QEvent::MouseButtonRelease);
  QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  Send(*g.b[1], space);
  EXPECT_EQ(g.clicks[1], 1);
  Focus(*g.b[1], QEvent::FocusOut);
  Mouse(*g.b[1], QEvent::MouseButtonPress);
  Mouse(*g.b[1], QEvent::MouseButtonRelease);
  EXPECT_EQ(g.clicks[1], 2);
}

TEST(AMCbRb, ArrowsSkipDisabledAndHiddenAndWrap) {
  Group g;
  // Showing the form makes b[2]'s hide() set it apart from its visible siblings.
  g.form.show();
  g.b[1]->setEnabled(false);
  g.b[2]->hide();
  EXPECT_EQ(TAMRadioButton::NeighbourInGroup(g.b[0], true), g.b[3]);
  EXPECT_EQ(TAMRadioButton::NeighbourInGroup(g.b[3], true), g.b[0]);   // wraps at the end
  EXPECT_EQ(TAMRadioButton::NeighbourInGroup(g.b[0], false), g.b[3]);  // and at the start
  EXPECT_EQ(TAMRadioButton::NeighbourInGroup(g.b[3], false), g.b[0]);
  g.b[3]->setEnabled(false);
  // Now b[1], b[2] and b[3] are all unusable, so b[0] has no neighbour. The result is nullptr, not
  // b[0] itself.
  EXPECT_EQ(TAMRadioButton::NeighbourInGroup(g.b[0], true), nullptr);
}

TEST(AMCbRb, GlyphCellsByState) {
  Group g;
  TAMRadioButton& b = *g.b[0];
  // The cells read in this test are: 0 for checked, 1 for unchecked, 2 for checked under the
  // mouse, and 6 for disabled.
  EXPECT_EQ(GlyphPixel(b), QColor(Qt::green));  // cell 1: unchecked
  b.SetChecked(true);
  EXPECT_EQ(GlyphPixel(b), QColor(Qt::red));  // cell 0
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  Send(b, enter);
  EXPECT_EQ(GlyphPixel(b), QColor(Qt::blue));  // cell 2
  b.setEnabled(false);
  EXPECT_EQ(GlyphPixel(b), QColor(Qt::darkGreen));  // cell 6
}

TEST(AMCbRb, DisabledIgnoresMouseButStillReportsEnterAndLeave) {
  Group g;
  TAMRadioButton& b = *g.b[0];
  int enters = 0, leaves = 0;
  b.OnMouseEnter = [&] { ++enters; };
  b.OnMouseLeave = [&] { ++leaves; };
  // While disabled, the button ignores press, release and focus-in, so it stays unchecked with no
  // click. Enter and leave still reach their callbacks once each, and after the leave MouseInside
  // is false.
  b.setEnabled(false);
  Mouse(b, QEvent::MouseButtonPress);
  Mouse(b, QEvent::MouseButtonRelease);
  Focus(b, QEvent::FocusIn);
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  Send(b, enter);
  QEvent leave(QEvent::Leave);
  Send(b, leave);
  EXPECT_FALSE(b.Checked());
  EXPECT_FALSE(b.MouseInside());
  EXPECT_EQ(g.clicks[0], 0);
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
}

TEST(AMCbRb, RemovedHostLeavesCaptionOnlyAndZeroCellsDoNotCrash) {
  Group g;
  // With zero cells the cell width is 0, and rendering must still complete.
  g.host.SetNumGlyphs(0);
  EXPECT_EQ(g.host.CellWidth(), 0);
  GlyphPixel(*g.b[0]);
  g.host.SetNumGlyphs(4);  // cell 6 lies past a four-cell strip: no glyph
  g.b[0]->setEnabled(false);
  GlyphPixel(*g.b[0]);
  auto* host = new TAMCbRbHost(&g.form);
  g.b[1]->SetHost(host);
  // Deleting the host clears b[1]'s pointer to it. The render that follows then draws only the
  // caption.
  delete host;
  EXPECT_EQ(g.b[1]->Host(), nullptr);
  GlyphPixel(*g.b[1]);
}

}  // namespace

namespace {
// Checking a button unchecks only glyph radio buttons among its siblings;
// other widgets in the same parent keep their state.
TEST(AMCbRbSiblings, OtherWidgetsInTheGroupAreLeftAlone) {
  QWidget parent;
  auto* a = new TAMRadioButton(&parent);
  auto* b = new TAMRadioButton(&parent);
  auto* other = new QWidget(&parent);
  other->setFocusPolicy(Qt::NoFocus);
  // b is checked first and then a, so the check on a must uncheck b. Only the radio button's state
  // changes.
  b->SetChecked(true);
  a->SetChecked(true);
  EXPECT_FALSE(b->Checked());
  EXPECT_EQ(other->focusPolicy(), Qt::NoFocus);
}
}  // namespace
