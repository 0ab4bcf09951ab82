// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own file chooser (THNfileChooser, run by ChooseFile) for
// opening a tutor file, or for loading or saving an exercise set-up file. It
// lists one folder at a time: tutors with their title, file name and author
// (the description on request), set-up files by name. Two quick folders (the
// shared data folder and the user's personal folder), Browse (the system's
// dialogs) and, when saving, a file-name field.
//
// The last folders live in the program settings: set-up files at 1270
// (UserFolder), tutors at 1526 (ChooserFolder); a folder longer than 255
// bytes is not stored. The view style, column widths and window size are
// kept as well.
//
// A typed name is refused (OK stays off) when it holds "/", ".." or a NUL.
// OK on a file that exists asks before it is replaced. A folder change
// forgets the chosen name, the description and, when opening, OK.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "setup/TutorAxs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Runs a new chooser owned by owner. fileName: in save mode the proposed
// name (its folder is where the chooser starts), on success the chosen full
// path. saveAsVersion4 (may be null) tells whether the save dialog behind
// Browse chose the version-4 layout. True when the user confirmed a file;
// any error gives false.
bool ChooseFile(QWidget* owner, QString& fileName, bool tutor, bool save, bool* saveAsVersion4 = nullptr);

// The name with ".tut" or ".hmt" appended unless it already ends in it (in
// any case).
QString AddChooserExtension(const QString& name, bool tutor);
// Whether a typed name can be joined to the folder: not empty, no "/",
// no "..", no NUL, and with its extension not longer than a file name may be.
bool ChooserNameAllowed(const QString& name, bool tutor = false);
// Why a typed name can't be used (empty when it can, and for an empty name,
// which only leaves OK disabled).
QString ChooserNameProblem(const QString& name, bool tutor);
// Why nothing can be saved in the folder: tried by creating and removing a
// file there. Empty when a file can be written.
QString SaveFolderProblem(const QString& folder);
// The user's words for a failed file creation's errno.
QString SaveErrorReason(int error);

// The system's open dialog behind Browse (tests put their own): returns the
// chosen file or an empty text.
using tChooserOpenDialog = std::function<QString(QWidget* parent, const QString& folder, const QString& filter)>;
void SetChooserOpenDialog(tChooserOpenDialog dialog);

// A listed tutor's header (one per row, freed when the list is cleared).
struct TAddInf {
  tTutorHeaderV5 Header;
};

class THNfileChooser final : public QDialog {
 public:
  explicit THNfileChooser(QWidget* owner = nullptr);
  ~THNfileChooser() override;

  // The steps of ChooseFile between creating and freeing the window.
  bool Run(QString& fileName, bool tutor, bool save, bool& version4);

  void SetFolder(const QString& folder);
  QString Folder() const { return folder_; }
  void ScanFolder();
  void SelectByName(const QString& name);

  // Handlers (public so that tests call what the user's actions call).
  void ListView1SelectItem(QTreeWidgetItem* item);
  void Edit_FilenameChange();
  void Toolb_InfoClick();
  void ComboBox_DefaultFoldersChange(int index);
  void Button_BrowseClick();
  void Button_OkClick();
  void SetViewStyle(int style);  // 0 list, 1 details

  bool TutorMode = false;
  bool SaveMode = false;
  QString ChosenName;
  bool SaveAsV4 = false;
  bool FirstRun = true;
  int SelIndex = -1;

  QTreeWidget* ListView1 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* Label_Path = nullptr;
  QLabel* Label1 = nullptr;
  QComboBox* ComboBox_DefaultFolders = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Help = nullptr;
  QPushButton* Button_Browse = nullptr;
  QToolBar* ToolBar1 = nullptr;
  QToolButton* Toolb_Views = nullptr;
  QMenu* Views_Menu = nullptr;
  QAction* Toolb_Views_List = nullptr;
  QAction* Toolb_Views_Details = nullptr;
  QToolButton* Toolb_Info = nullptr;
  QLabel* Label_Filename = nullptr;
  QLineEdit* Edit_Filename = nullptr;
  // Save mode: why the typed name can't be used.
  QLabel* Label_NameProblem = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QString RowName(QTreeWidgetItem* item) const;
  const TAddInf* RowInfo(QTreeWidgetItem* item) const;
  void ClearList();
  void ShowPath();
  void UpdateOk();
  void StoreSettings();
  QString folder_;
  std::vector<TAddInf> infos_;
  bool scanning_ = false;
  int viewStyle_ = 0;
};
