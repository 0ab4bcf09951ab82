// SPDX-License-Identifier: GPL-3.0-or-later
// The program's application object: a QApplication whose event delivery
// catches an error escaping any event handler, shows it in the "Custom
// Exception" box and lets the event loop go on.
#pragma once

#include <QApplication>

class THarmonautApplication final : public QApplication {
 public:
  THarmonautApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
