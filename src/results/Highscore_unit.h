// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score window: the points of every user in the high-score list of
// the tutor the user works with, ranked by the total over all exercises or by
// one exercise.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QFont;
class QLabel;
class QTreeWidget;
class QPushButton;
class TPaintBox;

// One row of the ranking.
struct THighscoreRow {
  int Position = 0;
  uint32_t Score = 0;
  QString Name;
  uint16_t UserId = 0;
};

// The entries of HighscoreList ranked by score column k (0 the total, else
// exercise k), highest first; entries without points in it are left out.
// Equal scores keep the list's order and take consecutive positions.
std::vector<THighscoreRow> RankHighscores(int column);
// The score column of combo-box entry index: 0 the total, 1..12 the
// exercises in display order.
int HighscoreColumnOfEntry(int index);

class THighscore final : public QDialog {
 public:
  explicit THighscore(QWidget* parent = nullptr);

  // Fills the ranking for the chosen entry and selects the current user.
  void ComboBox_ExerciseSelectChange();
  // Reads the list of the tutor file (none: an empty list) and shows its title.
  void LoadList(const std::string& tutorFile);

  TPaintBox* PaintBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label_TutorTitle = nullptr;
  QComboBox* ComboBox_ExerciseSelect = nullptr;
  QTreeWidget* ListView1 = nullptr;
  QPushButton* Button_Close = nullptr;
  QPushButton* Button_Help = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};


// Opens the window modally for a tutor file (empty: the user has no tutor).
// False only when the window could not be created.
bool ShowHighscore(const std::string& tutorFile, const QFont& font);
