// SPDX-License-Identifier: GPL-3.0-or-later
// The printable results report: the report window (TReports) lets the user
// choose exercises and results, then writes one HTML 4.01 page with the
// chosen user's results to the desktop folder (the documents folder when
// there is none) as "Harmonaut.htm" and opens it in the browser.
//
// Every text from users, tutor files and the language file is HTML-escaped;
// the page loads nothing from outside (the logo is inline); it is written
// whole or not at all and opened only after a complete write.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"
#include "results/ExerciseBoxes.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class TExerciseBoxes;
class TResultRange;
class TUserScope;

// &, <, > and " as entities.
QString HtmlText(const QString& text);
// The folder of the report page: the desktop folder when it exists, else the
// documents folder.
QString ReportFolder();
// The program's logo as a data: URI of a small PNG.
QString ReportLogoUri();

class TReports final : public QDialog, public TSelectionGroups {
 public:
  explicit TReports(QWidget* parent = nullptr);

  // A new opening for the caller's exercise (0 = none).
  void Prepare(int exercise, bool userChoiceRequired);

  // Checks the choices and fills Values, ReportUsers and ReportExercises;
  // false when no report is made.
  bool CollectReportSelection();
  // The page, one fragment per entry.
  void WriteResultsHtml(QStringList& lines);
  // Writes the page (ReportFolder() + "Harmonaut.htm") and opens it; false
  // (after an error box) when it could not be written or opened.
  bool ShowResultsPage();
  // Preview and Print.
  void PrintClick();

  // The report values by name (the page's header texts).
  std::map<QString, QString> Values;
  TUserEntries ReportUsers;
  std::vector<int> ReportExercises;
  TDateTime StartDate = 1.0;
  // The page written last (empty before).
  QString PagePath;

  QComboBox *ComboBox_Class = nullptr, *ComboBox_SingleUser = nullptr;
  QCheckBox *CheckBox_ShowAllAttempts = nullptr, *CheckBox_OnlyTutorResults = nullptr;
  QPushButton *Button_Preview = nullptr, *Button_Print = nullptr;

 private:
  void SetCaptions();
  void WritePerson(QStringList& lines, const TUserInfo& user);
  bool userChoiceRequired_ = false;
};

// Opens the report window modally (exercise 0 = none). The mode and the
// last two numbers but the user's id are not used; userId < 0: the current
// user. False when the window could not be made.
bool ShowReports(int exercise, bool userChoiceRequired, int mode, const QFont& font, int classId, int userId);
