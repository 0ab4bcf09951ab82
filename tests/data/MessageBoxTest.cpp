// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/MessageBox.h"
#include "data/platform/QtMessageBoxes.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

TEST(MessageBoxes, ScriptedAnswersAndRecordedBoxes) {
  TScriptedMessageBoxes boxes;
  boxes.Script({IDRETRY, IDCANCEL, IDYES, IDNO, IDCANCEL});
  EXPECT_EQ(ShowMessageBox("t", "c", "m", MB_RETRYCANCEL_EXCLAMATION), 4);
  EXPECT_EQ(ShowMessageBox("t", "c", "m", MB_RETRYCANCEL_EXCLAMATION), 2);
  for (int expected : {6, 7, 2})
    EXPECT_EQ(ShowMessageBox("t", "c", "m", MB_YESNOCANCEL_QUESTION), expected);
  // Out of script: the default button of each kind.
  const std::pair<uint32_t, int> defaults[] = {{MB_OK, IDOK},
                                               {MB_YESNOCANCEL_QUESTION, IDCANCEL},
                                               {MB_YESNO_EXCLAMATION, IDNO},
                                               {MB_RETRYCANCEL_EXCLAMATION, IDCANCEL}};
  for (const auto& [flags, answer] : defaults)
    EXPECT_EQ(ShowMessageBox("t", "c", "m", flags), answer) << flags;

  boxes.Shown.clear();
  QCoreApplication::setApplicationName("Harmonaut");
  ShowErrorBox("Error loading file", "Bad header");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Title, "Harmonaut");
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading file");
  EXPECT_EQ(boxes.Shown[0].Message, "Bad header");
  EXPECT_EQ(boxes.Shown[0].Flags, 0u);
}

TEST(MessageBoxes, DefaultNeverBlocksAndScriptsNest) {
  EXPECT_EQ(ShowMessageBox("t", "c", "m", MB_YESNO_EXCLAMATION), IDNO);
  {
    TScriptedMessageBoxes outer;
    {
      TScriptedMessageBoxes inner;
      ShowErrorBox("inner", "");
      EXPECT_EQ(inner.Shown.size(), 1u);
    }
    ShowErrorBox("outer", "");
    EXPECT_EQ(outer.Shown.size(), 1u);
  }
  EXPECT_EQ(dynamic_cast<TScriptedMessageBoxes*>(CurrentMessageBoxes()), nullptr);
}

// The Qt boxes: buttons by flags, arrow cursor while up, old cursor after.
TEST(MessageBoxes, QtBoxesShowTheButtonsAndTheArrowCursor) {
  TQtMessageBoxes qt;
  struct Case {
    uint32_t flags;
    QMessageBox::StandardButton press;
    int result;
    int buttons;
  };
  const Case cases[] = {
      {MB_OK, QMessageBox::Ok, IDOK, 1},
      {MB_RETRYCANCEL_EXCLAMATION, QMessageBox::Retry, IDRETRY, 2},
      {MB_RETRYCANCEL_EXCLAMATION, QMessageBox::Cancel, IDCANCEL, 2},
      {MB_YESNOCANCEL_QUESTION, QMessageBox::No, IDNO, 3},
      {MB_YESNO_EXCLAMATION, QMessageBox::Yes, IDYES, 2},
  };
  for (const auto& c : cases) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int shape = -1, buttons = -1;
    QString text;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      shape = QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : -1;
      buttons = static_cast<int>(box->buttons().size());
      text = box->text();
      box->button(c.press)->click();
    });
    EXPECT_EQ(qt.MessageBox("title", "Caption", "Message", c.flags), c.result);
    EXPECT_EQ(shape, Qt::ArrowCursor);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(text, "Caption");
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QApplication::restoreOverrideCursor();
  }
}

namespace {
// When the next message box opens: `look` is shown the box and its label
// `labelName` (if it has one), then `button` closes the box.
void WhenTheBoxOpens(const char* labelName, QMessageBox::StandardButton button,
                     std::function<void(QMessageBox&, QLabel&)> look) {
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (auto* label = box->findChild<QLabel*>(labelName)) look(*box, *label);
    box->button(button)->click();
  });
}
}  // namespace

// A sentence in a box is laid out on one comfortable line, not wrapped at
// the width of the OK button; a long text still wraps at a reading width.
TEST(MessageBoxes, QtBoxesGiveTheirTextsRoomBeforeWrapping) {
  TQtMessageBoxes qt;
  const QString sentence = "This window is not available in this version of Harmonaut yet.";
  const QString longText = sentence.repeated(6);
  for (const QString& message : {sentence, longText}) {
    int width = -1, wanted = -1;
    WhenTheBoxOpens("qt_msgbox_informativelabel", QMessageBox::Ok, [&](QMessageBox&, QLabel& label) {
      width = label.width();
      wanted = label.fontMetrics().horizontalAdvance(message);
    });
    EXPECT_EQ(qt.MessageBox("title", "Exercise Set-up", message, MB_OK), IDOK);
    ASSERT_GT(width, 0);
    EXPECT_GE(width, std::min(wanted, 420)) << message.size();
    EXPECT_LE(width, 600) << message.size();
  }
}

// The import question for a package of another user, with long names full
// of accents and quotes, is shown whole: every line of the question lies
// inside the box, the last words included (on a real screen Qt decides on
// wrapping from the text's own width).
TEST(MessageBoxes, ALongQuestionIsShownWhole) {
  TQtMessageBoxes qt;
  const QString question =
      "The package belongs to \"Ånne-Marie Ç. O'Néill-Sørensen «Mimi»\", but you are importing it into "
      "\"Zoë Ðurđević-Łukasiewicz \"the Younger\"\". Import it anyway?";
  for (const QString& caption : {question, question.left(60) + "?"}) {
    bool whole = false;
    QString seen, diag;
    WhenTheBoxOpens("qt_msgbox_label", QMessageBox::Yes, [&](QMessageBox& box, QLabel& label) {
      seen = label.text();
      const QRect inBox(label.mapTo(&box, QPoint(0, 0)), label.size());
      const int needed = label.wordWrap() ? label.heightForWidth(label.width()) : label.sizeHint().height();
      const int neededWidth = label.wordWrap() ? 0 : label.sizeHint().width();
      whole = box.rect().contains(inBox) && label.height() >= needed && label.width() >= neededWidth;
      diag = QString(" (box %1x%2, label %3x%4, %5 high needed)")
                 .arg(box.width())
                 .arg(box.height())
                 .arg(label.width())
                 .arg(label.height())
                 .arg(needed);
      if (const QString shots = qEnvironmentVariable("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
        box.grab().save(shots + QString("/question-%1.png").arg(caption.size()));
    });
    EXPECT_EQ(qt.MessageBox("title", caption, QString(), MB_YESNO_QUESTION), IDYES);
    EXPECT_EQ(seen, caption);
    EXPECT_TRUE(whole) << caption.toStdString() << diag.toStdString();
  }
}

// A message of many lines (the items a set-up asks for and the library
// lacks) scrolls inside the box: the box and its button stay on the screen,
// and the last line can be scrolled to.
TEST(MessageBoxes, AMessageTallerThanTheScreenScrollsInsideTheBox) {
  TQtMessageBoxes qt;
  QStringList lines;
  for (int i = 1; i <= 120; ++i) lines << QString("Chord identification: item %1 (Custom chord %1)").arg(i);
  const QString list = lines.join('\n');
  bool onScreen = false, scrolls = false, lastReached = false;
  QString diag;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    const QRect screen = box->screen()->availableGeometry();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    const QRect okOnScreen(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    onScreen = box->frameGeometry().height() <= screen.height() && screen.contains(okOnScreen);
    diag = QString("box %1 high, screen %2").arg(box->frameGeometry().height()).arg(screen.height());
    if (auto* area = box->findChild<QScrollArea*>()) {
      QScrollBar* bar = area->verticalScrollBar();
      scrolls = bar->maximum() > 0;
      bar->setValue(bar->maximum());
      auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel");
      lastReached = label && label->text() == list &&
                    label->mapTo(area->viewport(), QPoint(0, label->height())).y() <= area->viewport()->height();
    }
    if (const QString shots = qEnvironmentVariable("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
      box->grab().save(shots + "/long-message.png");
    ok->click();
  });
  EXPECT_EQ(qt.MessageBox("title", "This set-up asks for custom items", list, MB_OK), IDOK);
  EXPECT_TRUE(onScreen) << diag.toStdString();
  EXPECT_TRUE(scrolls);
  EXPECT_TRUE(lastReached);
}
