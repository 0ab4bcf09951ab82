// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HarmonautMain_App.h"

#include <exception>

#include "data/MessageBox.h"

// argc is taken by reference because QApplication keeps that reference for its whole life and may
// strip the options it handles from argc and argv.
THarmonautApplication::THarmonautApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool THarmonautApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    ShowErrorBox(QStringLiteral("Custom Exception"), QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Custom Exception"), QStringLiteral("Unknown error"));
  }
  // Reached only after an exception was caught: the event counts as not handled and delivery
  // returns normally, so nothing escapes into Qt's event loop.
  return false;
}
