// SPDX-License-Identifier: GPL-3.0-or-later
// Results for spreadsheets: the export window (TExportResultsForm) writes a
// user's stored results as comma-separated text, one file per user named
// after the user, one section per chosen exercise; a group export adds
// "Users.csv" listing the users.
//
// Files are RFC 4180: every text field quoted with inner quotes doubled,
// numbers and percentages bare, LF line ends, UTF-8 without a byte-order
// mark. A text that a spreadsheet would run as a formula (starting with =,
// +, -, @, a tab or a CR) gets a leading "'". Every file is written whole or
// not at all; existing files are replaced only after one question that
// names them.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"
#include "results/ExerciseBoxes.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TExerciseBoxes;
class TResultRange;
class TUserScope;
struct TToneDataV5;

// One text field: guarded against formulas, quoted, inner quotes doubled.
QString CsvText(const QString& text);

// The file name (without ".csv") of a user's results: the user name made
// safe for a file name, "results" when nothing is left, with "_" + the id
// added when it would be "Users" or the name of another user of `others`
// (compared without regard to case).
QString CsvUserFileName(const std::string& userName, int userId, const std::vector<const TUserInfo*>& others);

// One exercise's section of the loaded results (ResultList) from `since`
// on; empty when the exercise has no such result. library gives the names of
// the built-in item columns (none without one).
QByteArray ResultsCsvSection(int exercise, TDateTime since, const TToneDataV5* library);
// The whole file of a user: the sections of the exercises of the mask (bit
// p - 1 = display position p) in display order. Loads the user's results.
QByteArray UserResultsCsv(uint32_t mask, int userId, TDateTime since, const TToneDataV5* library);
// "Users.csv" of a list of users (display names and class names from their
// statistics).
QByteArray UsersCsv(const TUserEntries& users);

// The export of users into a folder (an existing one). Asks once before any
// existing file is replaced (No writes nothing); each file is written whole
// or not at all; the first failure is reported in an error box and ends the
// export. With groupFile, "Users.csv" comes first. True when every file was
// written; written receives the names of the files written.
bool ExportResultsToFolder(const std::vector<const TUserInfo*>& users, bool groupFile, uint32_t mask,
                           const QString& folder, TDateTime since, const TToneDataV5* library,
                           QStringList* written = nullptr);

class TExportResultsForm final : public QDialog, public TSelectionGroups {
 public:
  explicit TExportResultsForm(QWidget* parent = nullptr);

  // A new opening (see ShowExportResults).
  void Prepare(int exercise, bool userChoice, int userScope, int classId, int userId);
  // The Export button: checks the folder and the choice, exports, and says
  // which files were written.
  void ExportResultsCsv();
  void Button_BrowseClick();

  // The working item library (names of the built-in item columns).
  std::function<const TToneDataV5*()> Library;
  // The names of the files the last export wrote.
  QStringList WrittenFiles;

  QComboBox *ComboBox2 = nullptr, *ComboBox3 = nullptr;
  QGroupBox* GroupBox_Destination = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit_ToFolder = nullptr;
  QPushButton *Button_Browse = nullptr, *Button_Export = nullptr;

 private:
  void SetCaptions();
  bool userChoice_ = false;
};

// Opens the export window modally for an exercise (0 = none; its box starts
// as the only one ticked). With userChoice the users group offers all users,
// all students, a class or one user (userScope 0..3 chosen first, classId and
// userId preselected; -1 = none); without it the current user's results are
// exported. False when the window could not be made.
bool ShowExportResults(int exercise, bool userChoice, int userScope, const QFont& font, int classId, int userId);
// The working item library for the window (set by the program).
void SetExportLibrary(std::function<const TToneDataV5*()> library);
