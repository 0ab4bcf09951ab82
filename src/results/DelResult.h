// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting old results: a dialog that removes one user's results recorded
// before a chosen day, after asking with their number.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QWidget;
class TDateTimePicker;
class TUserInfo;

class TDeleteDialog final : public QDialog {
 public:
  explicit TDeleteDialog(QWidget* parent = nullptr);

  // The user whose results go.
  void SetUser(const TUserInfo& user);
  uint16_t UserId() const { return userId_; }

  // Delete: asks first (the number of results and the day, default No), then
  // removes the results recorded before the picker's day and says how many
  // went. The dialog stays open.
  void BitBtn1Click();

  QLabel* Label1 = nullptr;
  TDateTimePicker* DateTimePicker1 = nullptr;
  QPushButton* Button_Delete = nullptr;
  QPushButton* Button_Close = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  uint16_t userId_ = 0;
};


// Runs the dialog for the user, modally; it takes the font of parent.
void ShowDeleteResults(TUserInfo& user, QWidget* parent = nullptr);
// The number of a user's results recorded on or before the day of lastDay
// (read from the user's results file).
int CountResultsThrough(int userId, double lastDay);
