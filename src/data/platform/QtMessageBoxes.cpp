// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/platform/QtMessageBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>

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
}  // namespace

int TQtMessageBoxes::MessageBox(const QString& title, const QString& caption,
                                const QString& message, uint32_t flags) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return DefaultMessageBoxAnswer(flags);

  QMessageBox box;
  box.setWindowTitle(QCoreApplication::applicationName());
  box.setText(caption);
  if (!message.isEmpty()) box.setInformativeText(message);
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (flags & 0xFF) {
    case MB_YESNOCANCEL_QUESTION:
      buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
      icon = QMessageBox::Question;
      break;
    case MB_YESNO_EXCLAMATION:
      buttons = QMessageBox::Yes | QMessageBox::No;
      icon = QMessageBox::Warning;
      break;
    case MB_YESNO_QUESTION:
      buttons = QMessageBox::Yes | QMessageBox::No;
      icon = QMessageBox::Question;
      break;
    case MB_RETRYCANCEL_EXCLAMATION:
      buttons = QMessageBox::Retry | QMessageBox::Cancel;
      icon = QMessageBox::Warning;
      break;
    default:
      break;
  }
  box.setStandardButtons(buttons);
  if ((flags & MB_DEFBUTTON2) && (buttons & QMessageBox::No)) box.setDefaultButton(QMessageBox::No);
  box.setIcon(icon);
  WidenTexts(box);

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
