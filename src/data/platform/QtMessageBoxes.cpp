#include "data/platform/QtMessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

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
  box.setIcon(icon);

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
