// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/platform/QtMessageBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <string_view>

namespace {
// Qt wraps a box's texts at the width of its buttons, so a sentence runs
// over four narrow lines. Each text gets the width of its longest line, up
// to a comfortable reading width, before it wraps.
void WidenTexts(QMessageBox& box) {
  constexpr int kMaxTextWidth = 420;
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    auto* label = box.findChild<QLabel*>(name);
    if (!label || label->text().isEmpty()) continue;
    int widest = 0;
    for (const QString& line : label->text().split('\n'))
      widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    // A longer main text is left to the box: it wraps that text only when
    // the text is wider than the box may be, and a minimum width would hide
    // that width (the text then runs out of the box, unwrapped).
    if (widest > kMaxTextWidth && std::string_view(name) == "qt_msgbox_label") continue;
    label->setMinimumWidth(std::min(widest + 2, kMaxTextWidth));
  }
}

// A message longer than the screen has room for (a long list of items)
// scrolls inside the box, which keeps its buttons on the screen.
void ScrollLongMessage(QMessageBox& box) {
  auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel");
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!label || label->text().isEmpty() || !grid) return;
  const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // Room left by the frame, the main text and the buttons.
  const int room = screen->availableGeometry().height() * 3 / 5;
  const int width = std::max(label->minimumWidth(), label->sizeHint().width());
  const int needed = label->wordWrap() ? label->heightForWidth(width) : label->sizeHint().height();
  if (needed <= room) return;
  const int index = grid->indexOf(label);
  if (index < 0) return;
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(index, &row, &column, &rows, &columns);
  grid->removeWidget(label);
  auto* area = new QScrollArea(&box);
  area->setObjectName("HmMessageScroll");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidgetResizable(true);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(label);
  area->setFixedHeight(room);
  area->setMinimumWidth(width + area->verticalScrollBar()->sizeHint().width() + 4);
  grid->addWidget(area, row, column, rows, columns);
}
}  // namespace

int TQtMessageBoxes::MessageBox(const QString& title, const QString& caption,
                                const QString& message, uint32_t flags) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return DefaultMessageBoxAnswer(flags);

  QMessageBox box;
  box.setWindowTitle(QCoreApplication::applicationName());
  box.setText(caption);
  if (!message.isEmpty()) box.setInformativeText(message);
  // The buttons and icon of each kind of box; anything else: OK alone.
  struct TBoxKind {
    uint32_t Kind;
    QMessageBox::StandardButtons Buttons;
    QMessageBox::Icon Icon;
  };
  static const TBoxKind kKinds[] = {
      {MB_YESNOCANCEL_QUESTION, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question},
      {MB_YESNO_EXCLAMATION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning},
      {MB_YESNO_QUESTION, QMessageBox::Yes | QMessageBox::No, QMessageBox::Question},
      {MB_RETRYCANCEL_EXCLAMATION, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Warning}};
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  for (const TBoxKind& k : kKinds)
    if (k.Kind == (flags & 0xFF)) {
      buttons = k.Buttons;
      icon = k.Icon;
    }
  box.setStandardButtons(buttons);
  if ((flags & MB_DEFBUTTON2) && (buttons & QMessageBox::No)) box.setDefaultButton(QMessageBox::No);
  box.setIcon(icon);
  WidenTexts(box);
  ScrollLongMessage(box);

  // Each box remembers the cursor that was current and restores exactly it.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  QApplication::restoreOverrideCursor();

  switch (pressed) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return DefaultMessageBoxAnswer(flags);  // closed with Escape or the title bar
  }
}

void InstallQtMessageBoxes() {
  static TQtMessageBoxes boxes;
  SetMessageBoxes(&boxes);
}
