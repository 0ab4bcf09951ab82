// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes of the running program: modal Qt message boxes with the
// arrow cursor while they are up.
#pragma once

#include "data/MessageBox.h"

class TQtMessageBoxes final : public IMessageBoxes {
 public:
  int MessageBox(const QString& title, const QString& caption, const QString& message,
                 uint32_t flags) override;
};

// Installs one program-wide TQtMessageBoxes (call once a QApplication exists).
void InstallQtMessageBoxes();
