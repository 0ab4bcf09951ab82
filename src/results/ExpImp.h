// SPDX-License-Identifier: GPL-3.0-or-later
// The export and import window: two pages without tabs. The export page
// packs the user's assignments and results into a zip package, into a folder
// or attached to a new mail; the import page examines a package at every
// change of its file (typed, chosen or dropped) and merges it into the user.
//
//   ShowExportImport(true, false, kPartAssignments | kPartResults, *CurrentUser, false, font);
//
// Without the user-maintenance right both user lists hold only the user
// given, so a package never chooses whom it goes to.
#pragma once

#include <QDialog>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QUrl;
class QWidget;
class TUserInfo;

class TExportImport final : public QDialog {
 public:
  explicit TExportImport(QWidget* parent = nullptr);

  // Prepares the page, runs the window modally and stores the page's folder
  // ("ExportPath").
  void ShowDialog(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user, bool mayChooseUser);
  // Prepares the page without running it (the tests look at it).
  void Prepare(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user, bool mayChooseUser);

  // Handlers.
  void Button_ExportClick();
  void Button_ImportClick();
  void SpeedButton1Click();  // choose the export file
  void SpeedButton2Click();  // choose the import file
  // Looks at the package named by the import folder and file edit.
  void ShowPackageInfo();
  // A package dropped or chosen: folder and file name, then examined.
  void TakeImportPath(const QString& path);
  // Files dropped on the window (the drop handler): each local file is
  // taken as the import path in turn.
  void DropUrls(const QList<QUrl>& urls);

  bool Idle() const { return idle_; }
  QString ExportFolder() const { return exportFolder_; }
  QString ImportFolder() const { return importFolder_; }
  void SetExportFolder(const QString& folder);

  // How files and folders are chosen (tests answer without a dialog). An
  // empty result is Cancel.
  static std::function<QString(QWidget* parent, const QString& folder, const QString& name)> ChooseSaveFile;
  static std::function<QString(QWidget* parent, const QString& folder, const QString& name)> ChooseOpenFile;

  QStackedWidget* Pages = nullptr;
  QWidget* TabSheet_Export = nullptr;
  QWidget* TabSheet_import = nullptr;
  QCheckBox* CheckBox_ExportAssignments = nullptr;
  QCheckBox* CheckBox_ExportResults = nullptr;
  QComboBox* ComboBox_FromUser = nullptr;
  QRadioButton* RadioButton_ToEmail = nullptr;
  QRadioButton* RadioButton_ToFolder = nullptr;
  QLineEdit* Edit_ToFile = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLabel* Label_ExportFolder = nullptr;
  QPushButton* Button_Export = nullptr;
  QLabel* Label7 = nullptr;  // "Exporting..."

  QLineEdit* Edit_FromFile = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QLabel* Label_ImportFolder = nullptr;
  QLabel* Label_UserName = nullptr;  // the package's user, or why it is not taken
  QCheckBox* CheckBox_ImportAssignments = nullptr;
  QCheckBox* CheckBox_ImportResults = nullptr;
  QComboBox* ComboBox2 = nullptr;  // import target
  QPushButton* Button_Import = nullptr;
  QLabel* Label6 = nullptr;  // "Importing..."

  QPushButton* Button_Help = nullptr;
  QPushButton* Button_Close = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* BuildExportPage();
  QWidget* BuildImportPage();
  void FillUserList(QComboBox* list);
  void UserChosen(QComboBox* list);
  void SetBusy(bool busy, QLabel* label);
  void Highlight(bool on);
  TUserInfo* User() const { return user_.get(); }

  bool idle_ = true;
  bool mayChooseUser_ = false;
  bool exportPage_ = true;
  int helpContext_ = 10036;
  std::shared_ptr<TUserInfo> user_;
  QString exportFolder_;
  QString importFolder_;
};

void ShowExportImport(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user, bool mayChooseUser,
                      QWidget* parent = nullptr);
