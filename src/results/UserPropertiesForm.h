// SPDX-License-Identifier: GPL-3.0-or-later
// The user-properties dialog: the full name and the e-mail address of the
// user working now.
#pragma once

#include <QDialog>

#include "data/StoredString.h"

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;

class TUserProperties final : public QDialog {
 public:
  explicit TUserProperties(QWidget* parent = nullptr);

  QLabel* Label_Fullname = nullptr;
  QLabel* Label_Email = nullptr;
  QLineEdit* Edit_Fullname = nullptr;
  QLineEdit* Edit_Email = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Help = nullptr;
};


// Shows the dialog with the two texts; true after OK, and then the texts hold
// the edited values, each cut to its field at a character boundary. After
// Cancel the texts are as they were.
bool ShowUserProperties(tString31& fullName, tString127& email, const QFont& font);
