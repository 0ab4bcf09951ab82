// SPDX-License-Identifier: GPL-3.0-or-later
// TProgressForm: the small always-on-top window with a label and a bar that
// long runs over all users (their statistics) advance. Created on first
// use and kept; ProgressStart shows it, ProgressStep moves the bar and
// ProgressEnd hides it again.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

class TProgressForm final : public QDialog {
 public:
  explicit TProgressForm(QWidget* parent = nullptr);
  // Label1 := language text 4520.
  void FormCreate();

  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
};

// The window (created on first use; nullptr before).
TProgressForm* ProgressForm();

void ProgressStart(int maximum);
void ProgressStep(int position);
void ProgressEnd();
