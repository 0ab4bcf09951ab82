// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExpImp.h"

#include "results/ResultsModule.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <tuple>

#include "data/DataAxs_Users.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/LanguageBinding.h"
#include "results/ExpImp_Package.h"

// A replaceable hook for picking the export file: by default a Qt save dialog that opens in folder
// with name filled in and shows only zip files. SpeedButton1Click treats an empty result, or an
// empty hook, as a cancel.
std::function<QString(QWidget*, const QString&, const QString&)> TExportImport::ChooseSaveFile =
    [](QWidget* parent, const QString& folder, const QString& name) {
      return QFileDialog::getSaveFileName(parent, QString(), QDir(folder).filePath(name),
                                          QStringLiteral("Zip file (*.zip)"));
    };
// The same kind of hook for picking a package to import, using Qt's open dialog. An empty result
// leaves the import file unchanged.
std::function<QString(QWidget*, const QString&, const QString&)> TExportImport::ChooseOpenFile =
    [](QWidget* parent, const QString& folder, const QString& name) {
      return QFileDialog::getOpenFileName(parent, QString(), QDir(folder).filePath(name),
                                          QStringLiteral("Zip file (*.zip)"));
    };

namespace {

// Adds a colon to the PlainCaption of the language text. FileRow and the user rows use it for
// their labels.
QString Labelled(int number, const char* english) { return PlainCaption(LanguageTextOr(number, english)) + ':'; }

// Returns the text of the buttons that choose a file. When the language text is itself "...", it
// is returned unchanged so the dots are not doubled; any other text gets "..." appended.
QString ChooseText() {
  const QString t = LanguageTextOr(94, "...");
  return t == "..." ? t : t + "...";
}

// Ends a non-empty folder with '/', so "/data/pkg" becomes "/data/pkg/". An empty folder stays
// empty and does not turn into the root "/"; ShowPackageInfo relies on that to tell that no folder
// is set.
QString WithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  return folder;
}

// Builds the grey line that shows a folder under the file row. Plain text makes folder names show
// exactly as written, and word wrap keeps long paths inside the window.
QLabel* FolderLabel(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  l->setPalette(p);
  return l;
}

// Builds the "Exporting..."/"Importing..." line. It starts hidden, and only SetBusy shows it while
// the page's command runs.
QLabel* BusyLabel(QWidget* parent, const char* name, int number, const char* english) {
  auto* l = new QLabel(LanguageTextOr(number, english), parent);
  l->setObjectName(name);
  l->hide();
  return l;
}

// The page's command, its default button, in a row under the page's other
// rows, with the busy label on the left.
QPushButton* CommandRow(QWidget* page, QVBoxLayout* rows, QLabel* busy, const char* name, int number,
                        const char* english) {
  // Being the default button, this is the button Enter presses. That works because the constructor
  // takes auto-default away from Help and Close.
  auto* button = NamedControl<QPushButton>(name, PlainCaption(LanguageTextOr(number, english)), page);
  button->setDefault(true);
  AddButtonRow(rows, {busy}, {button});
  return button;
}

// GroupBox_<way>Parts (way: Export or Import) with its two ticks,
// CheckBox_<way>Assignments and CheckBox_<way>Results.
QGroupBox* PartsGroup(QWidget* page, const char* way, int captionNumber, int assignmentsNumber, int resultsNumber,
                      QCheckBox*& assignments, QCheckBox*& results) {
  // way serves both in the object names and as the English fallback for the group caption. For
  // example, "Import" yields GroupBox_ImportParts, CheckBox_ImportAssignments and
  // CheckBox_ImportResults.
  const QString w = QLatin1String(way);
  auto* parts = new QGroupBox(PlainCaption(LanguageTextOr(captionNumber, way)), page);
  parts->setObjectName("GroupBox_" + w + "Parts");
  auto* column = new QVBoxLayout(parts);
  assignments = new QCheckBox(LanguageTextOr(assignmentsNumber, "Assignments"), parts);
  assignments->setObjectName("CheckBox_" + w + "Assignments");
  results = new QCheckBox(LanguageTextOr(resultsNumber, "Results"), parts);
  results->setObjectName("CheckBox_" + w + "Results");
  column->addWidget(assignments);
  column->addWidget(results);
  return parts;
}

// A list of users, at least 240 wide, and its label.
std::pair<QLabel*, QComboBox*> UserChoice(QWidget* page, const char* labelName, const QString& caption,
                                          const char* listName) {
  // The label is the list's buddy, so the label's shortcut key moves focus to the list.
  auto* label = NamedControl<QLabel>(labelName, caption, page);
  auto* list = NamedControl<QComboBox>(listName, page);
  list->setMinimumWidth(240);
  label->setBuddy(list);
  return {label, list};
}

// Row row of grid: the file's label, its edit box and the button that
// chooses it.
void FileRow(QWidget* page, QGridLayout* grid, int row, const char* labelName, const char* editName,
             const char* buttonName, QLineEdit*& edit, QToolButton*& button) {
  // Makes the label the buddy of the edit box. Column 1 holds the edit and stretches, and column 2
  // holds the choose button.
  auto* label = NamedControl<QLabel>(labelName, Labelled(4019, "File"), page);
  edit = NamedControl<QLineEdit>(editName, page);
  label->setBuddy(edit);
  button = NamedControl<QToolButton>(buttonName, page);
  button->setText(ChooseText());
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(button, row, 2);
}

}  // namespace

// Puts the two pages in a stack, with export at index 0 and import at index 1, above a shared
// Help/Close row. Prepare later picks the page, the title and the help context.
TExportImport::TExportImport(QWidget* parent) : QDialog(parent) {
  setObjectName("ExportImport");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // Accepting drops lets a package file be dragged onto the window. dragEnterEvent takes such
  // files only on the import page while idle.
  setAcceptDrops(true);
  auto* outer = new QVBoxLayout(this);
  Pages = new QStackedWidget(this);
  Pages->setObjectName("PageControl1");
  TabSheet_Export = BuildExportPage();
  TabSheet_import = BuildImportPage();
  Pages->addWidget(TabSheet_Export);
  Pages->addWidget(TabSheet_import);
  outer->addWidget(Pages, 1);

  Button_Help = NamedControl<QPushButton>("Button_Help", PlainCaption(LanguageTextOr(80, "Help")), this);
  Button_Close = NamedControl<QPushButton>("Button_Close", LanguageTextOr(95, "Close"), this);
  // Without auto-default, Enter goes to the page's command button rather than Help or Close.
  for (QPushButton* b : {Button_Help, Button_Close}) b->setAutoDefault(false);
  AddButtonRow(outer, {Button_Help}, {Button_Close});
  connect(Button_Help, &QPushButton::clicked, this, [this] { ShowHelpContext(helpContext_); });
  // This goes through the overridden reject, which does nothing while an export or import is
  // running.
  connect(Button_Close, &QPushButton::clicked, this, [this] { reject(); });

  // Runs after every control of both pages exists.
  LanguageBinder().BindWindow("TExportImport", this);
}

QWidget* TExportImport::BuildExportPage() {
  auto* page = new QWidget(this);
  page->setObjectName("TabSheet_Export");
  auto* v = new QVBoxLayout(page);

  QGroupBox* parts = PartsGroup(page, "Export", 4048, 4017, 4018, CheckBox_ExportAssignments, CheckBox_ExportResults);

  auto* grid = new QGridLayout;
  QLabel* userLabel = nullptr;
  // The user row is grid row 0. The label sits in column 0 and the list spans columns 1 and 2.
  std::tie(userLabel, ComboBox_FromUser) = UserChoice(page, "Label_User", Labelled(4045, "User"), "ComboBox_FromUser");
  grid->addWidget(userLabel, 0, 0);
  grid->addWidget(ComboBox_FromUser, 0, 1, 1, 2);

  RadioButton_ToEmail = new QRadioButton(LanguageTextOr(4014, "Send by e-mail"), page);
  RadioButton_ToEmail->setObjectName("RadioButton_ToEmail");
  RadioButton_ToFolder = new QRadioButton(LanguageTextOr(4016, "Save to a folder"), page);
  RadioButton_ToFolder->setObjectName("RadioButton_ToFolder");
  grid->addWidget(RadioButton_ToEmail, 1, 1, 1, 2);
  grid->addWidget(RadioButton_ToFolder, 2, 1, 1, 2);

  // The file row sits below the two delivery choices, and the export folder line below it in row
  // 4.
  FileRow(page, grid, 3, "Label_File", "Edit_ToFile", "SpeedButton1", Edit_ToFile, SpeedButton1);
  Label_ExportFolder = FolderLabel(page, "Label_ExportFolder");
  grid->addWidget(Label_ExportFolder, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  Label7 = BusyLabel(page, "Label7", 4089, "Exporting...");
  v->addWidget(parts);
  v->addLayout(grid);
  v->addStretch(1);
  Button_Export = CommandRow(page, v, Label7, "Button_Export", 4012, "Export");

  // activated is emitted only when the user picks an entry, so filling the list in FillUserList
  // does not call UserChosen.
  connect(ComboBox_FromUser, qOverload<int>(&QComboBox::activated), this, [this] { UserChosen(ComboBox_FromUser); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  // Typing a file name implies saving to a folder, so that choice gets ticked.
  connect(Edit_ToFile, &QLineEdit::textEdited, this, [this] { RadioButton_ToFolder->setChecked(true); });
  connect(Button_Export, &QPushButton::clicked, this, [this] { Button_ExportClick(); });
  return page;
}

QWidget* TExportImport::BuildImportPage() {
  auto* page = new QWidget(this);
  page->setObjectName("TabSheet_import");
  auto* v = new QVBoxLayout(page);

  auto* grid = new QGridLayout;
  // On this page the file row comes first, and the package's user line comes under the folder
  // line.
  FileRow(page, grid, 0, "Label_FromFile", "Edit_FromFile", "SpeedButton2", Edit_FromFile, SpeedButton2);
  Label_ImportFolder = FolderLabel(page, "Label_ImportFolder");
  grid->addWidget(Label_ImportFolder, 1, 1, 1, 2);
  Label_UserName = new QLabel(page);
  Label_UserName->setObjectName("Label_UserName");
  // Shown smaller after Prepare sets its font. ShowPackageInfo fills it with the package's user or
  // with the reason the file cannot be imported.
  Label_UserName->setTextFormat(Qt::PlainText);  // a name from a package shows as it stands
  Label_UserName->setWordWrap(true);
  grid->addWidget(Label_UserName, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  QGroupBox* parts = PartsGroup(page, "Import", 4004, 4042, 4043, CheckBox_ImportAssignments, CheckBox_ImportResults);

  auto* target = new QHBoxLayout;
  QLabel* targetLabel = nullptr;
  std::tie(targetLabel, ComboBox2) = UserChoice(page, "Label_ImportTarget", Labelled(4044, "Import into"), "ComboBox2");
  target->addWidget(targetLabel);
  target->addWidget(ComboBox2, 1);

  // The rows are file, parts, then the user to import into, with the Import button and busy label
  // at the bottom.
  Label6 = BusyLabel(page, "Label6", 4090, "Importing...");
  v->addLayout(grid);
  v->addWidget(parts);
  v->addLayout(target);
  v->addStretch(1);
  Button_Import = CommandRow(page, v, Label6, "Button_Import", 4002, "Import");

  connect(ComboBox2, qOverload<int>(&QComboBox::activated), this, [this] { UserChosen(ComboBox2); });
  connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
  // textChanged also fires on programmatic changes, so every change of the name rereads the
  // package. Prepare and TakeImportPath block this signal while setting the text, then call
  // ShowPackageInfo once themselves.
  connect(Edit_FromFile, &QLineEdit::textChanged, this, [this] { ShowPackageInfo(); });
  connect(Button_Import, &QPushButton::clicked, this, [this] { Button_ImportClick(); });
  return page;
}

// Keeps the folder with its trailing slash and shows it under the file row. Button_ExportClick
// passes it to the export, and ShowDialog saves it after an export-page session.
void TExportImport::SetExportFolder(const QString& folder) {
  exportFolder_ = WithSlash(folder);
  Label_ExportFolder->setText(exportFolder_);
}

// Each entry carries the user id as qulonglong data, which UserChosen reads back. The list is
// enabled only with the right to choose and while no command runs.
void TExportImport::FillUserList(QComboBox* list) {
  list->clear();
  // Every user only with the user-maintenance right; else the user given.
  if (mayChooseUser_ && UserList && !UserList->empty()) {
    for (const TUserEntry& e : *UserList) {
      list->addItem(QString::fromStdString(e.Text), QVariant::fromValue<qulonglong>(e.Object->User.UserId));
      // Selects the entry of the current user. If no entry matches, Qt keeps its default selection
      // after the first addItem.
      if (user_ && e.Object->User.UserId == user_->User.UserId) list->setCurrentIndex(list->count() - 1);
    }
  } else if (user_) {
    list->addItem(QString::fromStdString(UserSortName(user_->User.FullName.Str())),
                  QVariant::fromValue<qulonglong>(user_->User.UserId));
  }
  // Without the right, the list stays disabled even when it holds entries.
  list->setEnabled(mayChooseUser_ && idle_);
}

void TExportImport::UserChosen(QComboBox* list) {
  if (!mayChooseUser_ || !UserList) return;
  // If the id matches no entry, user_ and SelectedUser keep their earlier values.
  const int id = int(list->currentData().toULongLong());
  for (const TUserEntry& e : *UserList)
    if (e.Object->User.UserId == id) {
      user_ = e.Object;
      SelectedUser = e.Object;
    }
  if (!user_) return;
  const QString name = QString::fromStdString(ExportArchiveName(user_->User.FullName.Str()));
  // Only the export list renames the file, to ExportArchiveName of the chosen user. A choice on
  // the import page leaves the import file name alone.
  if (list == ComboBox_FromUser) Edit_ToFile->setText(name);
}

// Sets the window up for one opening. Both pages start from the folder stored by ReadExportPath,
// and both file names start as the user's archive name, or kDefaultArchiveName when there is no
// user.
void TExportImport::Prepare(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user,
                            bool mayChooseUser) {
  exportPage_ = exportPage;
  user_ = std::move(user);
  mayChooseUser_ = mayChooseUser;
  const QString folder = QString::fromStdString(ReadExportPath());
  SetExportFolder(folder);
  importFolder_ = WithSlash(folder);
  Label_ImportFolder->setText(importFolder_);
  const QString fileName = user_ ? QString::fromStdString(ExportArchiveName(user_->User.FullName.Str()))
                                 : QString::fromLatin1(kDefaultArchiveName);
  Edit_ToFile->setText(fileName);
  if (exportPage) {
    setWindowTitle(PlainCaption(LanguageTextOr(4012, "Export")));
    helpContext_ = 10036;
    (mail ? RadioButton_ToEmail : RadioButton_ToFolder)->setChecked(true);
    // parts is a bit set; each bit ticks the export box of its part.
    CheckBox_ExportAssignments->setChecked(parts & kPartAssignments);
    CheckBox_ExportResults->setChecked(parts & kPartResults);
    FillUserList(ComboBox_FromUser);
    Pages->setCurrentWidget(TabSheet_Export);
    Button_Export->setFocus();
  } else {
    setWindowTitle(PlainCaption(LanguageTextOr(4002, "Import")));
    helpContext_ = 10037;
    FillUserList(ComboBox2);
    Pages->setCurrentWidget(TabSheet_import);
    QFont small = font();
    // Shrinks the font by two points, so 9 pt becomes 7 pt. Fonts of 4 pt or less keep their size.
    if (small.pointSizeF() > 4) small.setPointSizeF(small.pointSizeF() - 2);
    Label_UserName->setFont(small);
    {
      // Blocks the signal so textChanged does not read the package yet; the explicit
      // ShowPackageInfo call below does it after the font is set.
      const QSignalBlocker quiet(Edit_FromFile);
      Edit_FromFile->setText(fileName);
    }
    ShowPackageInfo();
    Edit_FromFile->setFocus();
  }
}

void TExportImport::ShowDialog(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user,
                               bool mayChooseUser) {
  Prepare(exportPage, mail, parts, std::move(user), mayChooseUser);
  exec();
  // Stores the folder of the page that was shown, so the next opening starts there.
  WriteExportPath((exportPage_ ? exportFolder_ : importFolder_).toStdString());
}

// Reads the named package and shows either its user or what is wrong with it. It also sets the
// import checkboxes and the Import button's state from that read. It runs on every file name
// change and after each import.
void TExportImport::ShowPackageInfo() {
  const QString folder = importFolder_.trimmed();
  // QDir::filePath returns an absolute typed name unchanged and joins a relative one to the
  // folder. For example, "sub/a.zip" in "/home/u/" gives "/home/u/sub/a.zip".
  const QString path = QDir(folder).filePath(Edit_FromFile->text().trimmed());
  // The folder line names the folder the file is read from, also when a
  // whole path was typed.
  Label_ImportFolder->setText(Edit_FromFile->text().contains(QLatin1Char('/'))
                                  ? WithSlash(QFileInfo(path).absolutePath())
                                  : importFolder_);
  TExportPackage package;
  TPackageRead read = TPackageRead::NotAPackage;
  // With no folder or no file name, nothing is read and read stays NotAPackage, which ends in the
  // "not a data package" message below.
  if (!folder.isEmpty() && !Edit_FromFile->text().trimmed().isEmpty()) read = ReadExportPackage(path.toStdString(), package);
  const bool ok = read == TPackageRead::Ok;
  if (ok) {
    const TFileUserV5 from = package.UserUtf8();
    bool fits = true;
    const QString name = QString::fromStdString(UserDisplayName(from.FullName.Str())).trimmed();
    Label_UserName->setText(FormatChecked(LanguageTextOr(4032, "User: %s"), {name}, &fits));
    // When fits comes back false from the language pattern, the English pattern is used to show
    // the name.
    if (!fits) Label_UserName->setText(FormatChecked(QStringLiteral("User: %s"), {name}));
    const bool assignments = package.Data.Parts & kPartAssignments;
    const bool results = package.Data.Parts & kPartResults;
    // Only the parts the package holds can be ticked. Both start ticked, so by default everything
    // in the package is imported.
    CheckBox_ImportAssignments->setEnabled(assignments);
    CheckBox_ImportAssignments->setChecked(assignments);
    CheckBox_ImportResults->setEnabled(results);
    CheckBox_ImportResults->setChecked(results);
    // The package's own user is chosen only where users may be chosen.
    if (mayChooseUser_) {
      // Finds the package's user in the import list by the sort name, which is also how
      // FillUserList labels the current user without the right.
      const int at = ComboBox2->findText(QString::fromStdString(UserSortName(from.FullName.Str())));
      if (at >= 0) {
        ComboBox2->setCurrentIndex(at);
        // A programmatic setCurrentIndex does not emit activated, so UserChosen is called directly
        // to make user_ follow the choice.
        UserChosen(ComboBox2);
      }
    }
  } else {
    // What is wrong with the file, in the words of the import's messages.
    switch (read) {
      case TPackageRead::Missing:
        Label_UserName->setText(LanguageTextOr(5841, "There is no package file of that name."));
        break;
      case TPackageRead::Unreadable:
        Label_UserName->setText(LanguageTextOr(4026, "The package could not be read. It may be incomplete."));
        break;
      case TPackageRead::Damaged:
        Label_UserName->setText(
            LanguageTextOr(5842, "The package is damaged or incomplete and cannot be imported."));
        break;
      case TPackageRead::Unsafe:
        Label_UserName->setText(LanguageTextOr(
            5843, "The package was refused for safety: it holds what no Harmonaut data package holds."));
        break;
      default: Label_UserName->setText(LanguageTextOr(4033, "This file is not a Harmonaut data package.")); break;
    }
    // A file that cannot be imported leaves no part to choose.
    for (QCheckBox* c : {CheckBox_ImportAssignments, CheckBox_ImportResults}) {
      c->setChecked(false);
      c->setEnabled(false);
    }
  }
  // Import stays off unless the package was read and no command is running. This is also the only
  // place that turns it back on after SetBusy.
  Button_Import->setEnabled(ok && idle_);
}

// Splits a chosen or dropped path into the import folder and the file name. Then it reads the
// package once, with the edit's signal blocked so the read does not happen twice.
void TExportImport::TakeImportPath(const QString& path) {
  const QFileInfo info(path);
  importFolder_ = WithSlash(info.absolutePath());
  Label_ImportFolder->setText(importFolder_);
  const QSignalBlocker quiet(Edit_FromFile);
  Edit_FromFile->setText(info.fileName());
  ShowPackageInfo();
}

void TExportImport::SpeedButton1Click() {
  // The dialog opens in the current export folder with the current file name, and keeps any folder
  // the user moved to.
  const QString chosen = ChooseSaveFile ? ChooseSaveFile(this, exportFolder_, Edit_ToFile->text()) : QString();
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  Edit_ToFile->setText(info.fileName());
  SetExportFolder(info.absolutePath());
  RadioButton_ToFolder->setChecked(true);
}

void TExportImport::SpeedButton2Click() {
  const QString chosen = ChooseOpenFile ? ChooseOpenFile(this, importFolder_, Edit_FromFile->text()) : QString();
  if (!chosen.isEmpty()) TakeImportPath(chosen);
}

// Disables every command-related control while a command runs, and restores them afterwards. idle_
// also makes the click handlers, closing, and drag and drop refuse to act.
void TExportImport::SetBusy(bool busy, QLabel* label) {
  idle_ = !busy;
  for (QWidget* w : std::initializer_list<QWidget*>{CheckBox_ExportAssignments, CheckBox_ExportResults,
                                                   RadioButton_ToEmail, RadioButton_ToFolder, Edit_ToFile,
                                                   SpeedButton1, Button_Export, Edit_FromFile, SpeedButton2,
                                                   Button_Close})
    w->setEnabled(!busy);
  // The user lists come back only with the right to choose users, matching FillUserList.
  for (QComboBox* list : {ComboBox_FromUser, ComboBox2}) list->setEnabled(!busy && mayChooseUser_);
  label->setVisible(busy);
  if (busy) {
    // Import is not re-enabled when the command finishes; ShowPackageInfo decides that from the
    // file.
    Button_Import->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the busy label and wait cursor paint before the long call, without handling clicks or
    // keys meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void TExportImport::Button_ExportClick() {
  // Does nothing while a command runs or when no user is set.
  if (!idle_ || !user_) return;
  SetBusy(true, Label7);
  uint8_t parts = 0;
  if (CheckBox_ExportAssignments->isChecked()) parts |= kPartAssignments;
  if (CheckBox_ExportResults->isChecked()) parts |= kPartResults;
  // Holding its own shared reference keeps the user alive for the whole export, even if user_
  // changes while events are processed.
  const std::shared_ptr<TUserInfo> user = user_;
  try {
    ExportUserData(*user, parts, exportFolder_.toStdString(), Edit_ToFile->text().toStdString(),
                   RadioButton_ToEmail->isChecked());
  } catch (const std::exception& e) {
    // The error is shown and the window is then made idle again.
    ShowErrorBox(QStringLiteral("Export"), QString::fromUtf8(e.what()));
  }
  SetBusy(false, Label7);
}

void TExportImport::Button_ImportClick() {
  if (!idle_ || !user_) return;
  // The path is built like the one ShowPackageInfo reads, so the package that was checked is the
  // one imported.
  const QString path = QDir(importFolder_.trimmed()).filePath(Edit_FromFile->text().trimmed());
  SetBusy(true, Label6);
  uint8_t parts = 0;
  if (CheckBox_ImportAssignments->isChecked()) parts |= kPartAssignments;
  if (CheckBox_ImportResults->isChecked()) parts |= kPartResults;
  const std::shared_ptr<TUserInfo> user = user_;
  try {
    // Statistics are recalculated only when ImportPackageFile reports success.
    if (ImportPackageFile(path.toStdString(), *user, parts)) CalcUserStatistics(*user, true);
  } catch (const std::exception& e) {
    ShowErrorBox(QStringLiteral("Import"), QString::fromUtf8(e.what()));
  }
  SetBusy(false, Label6);
  // Rereads the file after importing, which also decides whether Import is enabled again.
  ShowPackageInfo();
}

void TExportImport::closeEvent(QCloseEvent* event) {
  // While busy, the window refuses to close.
  if (!idle_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TExportImport::reject() {
  if (idle_) QDialog::reject();
}

void TExportImport::Highlight(bool on) {
  setBackgroundRole(on ? QPalette::Highlight : QPalette::Window);
  // The Highlight role paints only while the window fills its own background.
  setAutoFillBackground(on);
}

void TExportImport::dragEnterEvent(QDragEnterEvent* event) {
  // Drops are accepted only on the import page while idle, and only with at least one local file.
  // Otherwise the drag is not accepted and no drop follows.
  if (!idle_ || exportPage_ || !event->mimeData()->hasUrls()) return;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      Highlight(true);
      return;
    }
}

void TExportImport::dragLeaveEvent(QDragLeaveEvent*) { Highlight(false); }

void TExportImport::dropEvent(QDropEvent* event) {
  Highlight(false);
  // Each local file goes through TakeImportPath in turn, so with several files the last one stays
  // chosen.
  DropUrls(event->mimeData()->urls());
  event->acceptProposedAction();
}

void TExportImport::DropUrls(const QList<QUrl>& urls) {
  // Checks again here, since the window state may have changed during the drag.
  if (!idle_ || exportPage_) return;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) TakeImportPath(url.toLocalFile());
}

void ShowExportImport(bool exportPage, bool mail, uint8_t parts, std::shared_ptr<TUserInfo> user, bool mayChooseUser,
                      QWidget* parent) {
  // The window lives in the results module and is reused between openings. MakeResultsDialog must
  // succeed before it is shown.
  std::unique_ptr<TExportImport>& ExportImport = ResultsModule().ExportImport;
  const QString error = QStringLiteral("Error showing the export and import window");
  if (!MakeResultsDialog(ExportImport, error)) return;
  RunShowingErrors(
      [&] {
        // Takes the caller's font so the window matches the window it was opened from.
        if (parent) ExportImport->setFont(parent->font());
        ExportImport->ShowDialog(exportPage, mail, parts, std::move(user), mayChooseUser);
      },
      error);
}
