// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/FileChList.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/SetupFileDialog.h"
#include "data/TextRoutines.h"
#include "setup/ExSetupPages.h"
#include "setup/TutorWindows.h"

namespace {

// Empty until SetChooserOpenDialog installs a function; while it is empty, RunOpenDialog falls
// back on QFileDialog.
tChooserOpenDialog g_openDialog;

// Default widths of the Title, File name and Author columns. They are used when the list is built
// and in place of any stored width outside 20..2000.
constexpr int kDefaultWidths[3] = {180, 72, 175};
// The slot of ProgramSettingsRec.WindowPositions whose width and height Run reads and
// StoreSettings writes.
constexpr int kWindowEntry = 5;

// Every path in the chooser is built as folder_ + name, so the folder must end in a slash: "/data"
// becomes "/data/", and "/data/" is kept.
QString WithSlash(QString folder) {
  if (!folder.endsWith('/')) folder += '/';
  return folder;
}

// The settings' folder of a kind of file (1270 set-ups, 1526 tutors).
tString255& StoredFolder(bool tutor) { return tutor ? ProgramSettingsRec.ChooserFolder : ProgramSettingsRec.UserFolder; }

// The start folder when the stored or proposed folder is empty or not a directory: CommonFolder
// for tutors, DocumentsFolder for set-up files.
QString DefaultFolder(bool tutor) { return QString::fromStdString(tutor ? CommonFolder : DocumentsFolder); }

// Browse in open mode goes through here, so an installed dialog gets the same folder and filter
// the system dialog would get.
QString RunOpenDialog(QWidget* parent, const QString& folder, const QString& filter) {
  if (g_openDialog) return g_openDialog(parent, folder, filter);
  return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
}

// A regular file (not a pipe, device or socket, also not through a link).
bool RegularFile(const QString& path) {
  // The error_code overload does not throw; a path that can't be examined counts as not regular,
  // and its row is skipped.
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), ec);
}

// Fills "Personal folder of %s". Without a CurrentUser it takes CurrentUserName(true), which may
// be empty. With one, it takes the display form of the full name, or the login name when that form
// is empty.
QString UsersName() {
  if (!CurrentUser) return CurrentUserName(true).empty() ? QString() : QString::fromStdString(CurrentUserName(true));
  const std::string full = UserDisplayName(CurrentUser->User.FullName.Str());
  return QString::fromStdString(full.empty() ? CurrentUser->User.UserName.Str() : full);
}

}  // namespace

// Passing an empty function brings back the system dialog.
void SetChooserOpenDialog(tChooserOpenDialog dialog) { g_openDialog = std::move(dialog); }

// "Scales" gives "Scales.hmt"; "Scales.HMT" is returned as it is, because the comparison ignores
// case.
QString AddChooserExtension(const QString& name, bool tutor) {
  const QString ext = tutor ? QStringLiteral(".tut") : QStringLiteral(".hmt");
  return name.endsWith(ext, Qt::CaseInsensitive) ? name : name + ext;
}

// A blank name gives no message, so an empty field shows no complaint; ChooserNameAllowed still
// refuses it. Forbidden characters are checked before length, so a name with both faults reports
// the characters.
QString ChooserNameProblem(const QString& name, bool tutor) {
  if (name.trimmed().isEmpty()) return QString();
  if (name.contains('/') || name.contains(QStringLiteral("..")) || name.contains(QChar(0)))
    return LanguageTextOr(5883, "A name may not contain \"/\" or \"..\".");
  // The longest file name the system stores, in bytes.
  constexpr int kLongestName = 255;
  // The length is counted in UTF-8 bytes with the extension added. A name of 252 ASCII letters
  // plus ".hmt" is 256 bytes and is refused; letters outside ASCII take two to four bytes each.
  if (AddChooserExtension(name, tutor).toUtf8().size() > kLongestName)
    return LanguageTextOr(5884, "The name is too long.");
  return QString();
}

// The one test that decides whether OK is enabled and whether OK and Run accept a typed name.
bool ChooserNameAllowed(const QString& name, bool tutor) {
  return !name.trimmed().isEmpty() && ChooserNameProblem(name, tutor).isEmpty();
}

// A refused permission and a read-only file system share one message. Anything this switch does
// not handle shows the system's own text for the errno, decoded from the local 8-bit encoding.
QString SaveErrorReason(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS: return LanguageTextOr(5885, "You have no permission to write in this folder.");
    case ENAMETOOLONG: return LanguageTextOr(5884, "The name is too long.");
    default: return QString::fromLocal8Bit(std::strerror(error));
  }
}

QString SaveFolderProblem(const QString& folder) {
  // A probe file of our own, created new and removed at once: only writing
  // shows whether the folder takes a file (permissions, a read-only disk, a
  // path that is no folder).
  const QByteArray probe = QFile::encodeName(WithSlash(folder) + QStringLiteral(".harmonaut-write-test"));
  // O_EXCL keeps an existing file from being opened or truncated. O_NOFOLLOW keeps a link with the
  // probe's name from being followed. O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  // errno is read right after the failed open, before any other call can change it.
  if (fd < 0) {
    // One left by an interrupted probe still shows that writing works.
    if (errno == EEXIST) return QString();
    return SaveErrorReason(errno);
  }
  ::close(fd);
  ::unlink(probe.constData());
  // The probe file was created, so the folder takes files; the closing and removal above do not
  // affect the result.
  return QString();
}

// Builds every widget once. A chooser can be run more than once, and Run, not the constructor,
// sets up each run's state.
THNfileChooser::THNfileChooser(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("HNfileChooser"));
  setMinimumWidth(420);
  resize(460, 380);

  auto* top = new QHBoxLayout;
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
  ToolBar1->setIconSize(QSize(16, 16));
  Toolb_Views = new QToolButton(ToolBar1);
  Toolb_Views->setObjectName(QStringLiteral("Toolb_Views"));
  Toolb_Views->setToolTip(TutorText(4361, "Change the view"));
  // The host's icon is used when it has one; a null icon falls back on the style's standard icon.
  QIcon views = ExSetupHost().ToolIcon(0);
  Toolb_Views->setIcon(views.isNull() ? style()->standardIcon(QStyle::SP_FileDialogDetailedView) : views);
  Views_Menu = new QMenu(Toolb_Views);
  Toolb_Views_List = Views_Menu->addAction(TutorText(4362, "List"));
  Toolb_Views_List->setObjectName(QStringLiteral("Toolb_Views_List"));
  Toolb_Views_List->setData(0);
  Toolb_Views_Details = Views_Menu->addAction(TutorText(4363, "Details"));
  Toolb_Views_Details->setObjectName(QStringLiteral("Toolb_Views_Details"));
  Toolb_Views_Details->setData(1);
  // Both view actions are checkable, and SetViewStyle keeps just one of them checked. Each
  // action's data (0 or 1) is the style its trigger passes on.
  for (QAction* a : {Toolb_Views_List, Toolb_Views_Details}) {
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] { SetViewStyle(a->data().toInt()); });
  }
  Toolb_Views->setMenu(Views_Menu);
  Toolb_Views->setPopupMode(QToolButton::InstantPopup);
  ToolBar1->addWidget(Toolb_Views);
  Toolb_Info = new QToolButton(ToolBar1);
  Toolb_Info->setObjectName(QStringLiteral("Toolb_Info"));
  Toolb_Info->setToolTip(TutorText(4354, "Show information about the selected file"));
  QIcon info = ExSetupHost().ToolIcon(1);
  Toolb_Info->setIcon(info.isNull() ? style()->standardIcon(QStyle::SP_MessageBoxInformation) : info);
  // Stays off until a tutor row whose header has a description is selected.
  Toolb_Info->setEnabled(false);
  connect(Toolb_Info, &QToolButton::clicked, this, [this] { Toolb_InfoClick(); });
  ToolBar1->addWidget(Toolb_Info);
  top->addStretch(1);
  top->addWidget(ToolBar1);

  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnCount(3);
  ListView1->setHeaderLabels({TutorText(4350, "Title"), TutorText(4351, "File name"), TutorText(4356, "Author")});
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < 3; ++c) ListView1->setColumnWidth(c, kDefaultWidths[c]);
  // This signal also fires when the current row moves without being selected, as ScanFolder does
  // with NoUpdate, hence the isSelected test. While scanning_ is set, list rebuilds and
  // SelectByName cause no choice.
  connect(ListView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!scanning_ && item && item->isSelected()) ListView1SelectItem(item);
  });
  connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (scanning_) return;
    const QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    if (sel.isEmpty()) return;
    QTreeWidgetItem* current = ListView1->currentItem();
    // With more than one row selected, the current row is preferred if it is among them; otherwise
    // the first selected row is used.
    ListView1SelectItem(sel.size() > 1 && current && current->isSelected() ? current : sel.first());
  });
  // A double click chooses the row and runs OK at once. In save mode, OK goes by the name field,
  // which ListView1SelectItem filled unless it had focus.
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    ListView1SelectItem(item);
    Button_OkClick();
  });

  auto* nameRow = new QHBoxLayout;
  Label_Filename = new QLabel(TutorText(4351, "File name") + ':', this);
  Label_Filename->setObjectName(QStringLiteral("Label_Filename"));
  Edit_Filename = new QLineEdit(this);
  Edit_Filename->setObjectName(QStringLiteral("Edit_Filename"));
  Label_Filename->setBuddy(Edit_Filename);
  // textChanged also fires for setText from code, which is why the code that fills the field
  // blocks its signals.
  connect(Edit_Filename, &QLineEdit::textChanged, this, [this] { Edit_FilenameChange(); });
  nameRow->addWidget(Label_Filename);
  nameRow->addWidget(Edit_Filename, 1);
  // Hidden until UpdateOk finds a problem with the typed name; it is only used in save mode.
  Label_NameProblem = new QLabel(this);
  Label_NameProblem->setObjectName(QStringLiteral("Label_NameProblem"));
  Label_NameProblem->setWordWrap(true);
  Label_NameProblem->setVisible(false);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(0, 0, 0, 0);
  auto* folderRow = new QHBoxLayout;
  Label1 = new QLabel(TutorText(4357, "Look in") + ':', Panel1);
  Label1->setObjectName(QStringLiteral("Label1"));
  ComboBox_DefaultFolders = new QComboBox(Panel1);
  ComboBox_DefaultFolders->setObjectName(QStringLiteral("ComboBox_DefaultFolders"));
  ComboBox_DefaultFolders->addItem(TutorText(4358, "Shared folder"));
  // The %s is replaced with the user's name on a chooser's first run.
  ComboBox_DefaultFolders->addItem(TutorText(4359, "Personal folder of %s"));
  Label1->setBuddy(ComboBox_DefaultFolders);
  // activated fires only on the user's choice, so the setCurrentIndex in ScanFolder does not call
  // back here.
  connect(ComboBox_DefaultFolders, &QComboBox::activated, this, [this](int i) { ComboBox_DefaultFoldersChange(i); });
  folderRow->addWidget(Label1);
  folderRow->addWidget(ComboBox_DefaultFolders, 1);
  panel->addLayout(folderRow);
  auto* pathRow = new QHBoxLayout;
  Label_Path = new QLabel(Panel1);
  Label_Path->setObjectName(QStringLiteral("Label_Path"));
  Label_Path->setMinimumWidth(40);
  // With the width ignored, a long path cannot widen the dialog; ShowPath shortens the text to fit
  // instead.
  Label_Path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Label_Path->installEventFilter(this);
  Button_Browse = new QPushButton(TutorText(5110, "Browse") + QStringLiteral("..."), Panel1);
  Button_Browse->setObjectName(QStringLiteral("Button_Browse"));
  connect(Button_Browse, &QPushButton::clicked, this, [this] { Button_BrowseClick(); });
  pathRow->addWidget(Label_Path, 1);
  pathRow->addWidget(Button_Browse);
  panel->addLayout(pathRow);
  auto* buttons = new QHBoxLayout;
  Button_Help = new QPushButton(TutorText(80, "Help"), Panel1);
  Button_Help->setObjectName(QStringLiteral("Button_Help"));
  connect(Button_Help, &QPushButton::clicked, this, [] { ExSetupHost().ShowHelpContext(0); });
  Button_Cancel = new QPushButton(TutorText(93, "Cancel"), Panel1);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  // Run treats every result other than 1 as cancelled.
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { done(2); });
  Button_Ok = new QPushButton(TutorText(90, "OK"), Panel1);
  Button_Ok->setObjectName(QStringLiteral("Button_Ok"));
  Button_Ok->setDefault(true);
  connect(Button_Ok, &QPushButton::clicked, this, [this] { Button_OkClick(); });
  buttons->addWidget(Button_Help);
  buttons->addStretch(1);
  buttons->addWidget(Button_Cancel);
  buttons->addWidget(Button_Ok);
  panel->addLayout(buttons);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(ListView1, 1);
  layout->addLayout(nameRow);
  layout->addWidget(Label_NameProblem);
  layout->addWidget(Panel1);
}

THNfileChooser::~THNfileChooser() = default;

// ---------------------------------------------------------------------------
// A run

bool THNfileChooser::Run(QString& fileName, bool tutor, bool save, bool& version4) {
  // Clears everything a previous run of the same chooser could have left behind.
  TutorMode = tutor;
  SaveMode = save;
  ChosenName.clear();
  SaveAsV4 = false;
  version4 = false;
  ClearList();
  Label_Filename->setVisible(save);
  Edit_Filename->setVisible(save);

  // Only tutors have title and author columns, so only tutors get the view toolbar. For set-up
  // files the details view is never applied.
  ToolBar1->setVisible(tutor);
  const uint16_t storedStyle = ProgramSettingsRec.ChooserLayout[3];
  SetViewStyle(tutor && storedStyle == 1 ? 1 : 0);
  // A stored width of 0 (or above 2000) falls back on the default, so a column can't be restored
  // invisible.
  for (int c = 0; c < 3; ++c) {
    const uint16_t w = ProgramSettingsRec.ChooserLayout[c];
    ListView1->setColumnWidth(c, w >= 20 && w <= 2000 ? w : kDefaultWidths[c]);
  }
  const tWindowPosition& pos = ProgramSettingsRec.WindowPositions[kWindowEntry];
  // The stored size is applied only when both sides are positive, and clamped to at least the
  // minimum width and 240 pixels high. A stored 300x100 opens as 420x240.
  if (pos.Width > 0 && pos.Height > 0) resize(std::max(int(pos.Width), minimumWidth()), std::max(int(pos.Height), 240));

  // The user's name is put into the combo entry once per chooser object. If FormatChecked fails,
  // the entry keeps its text.
  if (FirstRun) {
    FirstRun = false;
    bool ok = false;
    const QString personal = FormatChecked(TutorText(4359, "Personal folder of %s"), {UsersName()}, &ok);
    if (ok) ComboBox_DefaultFolders->setItemText(1, personal);
  }

  QString start;
  if (save) {
    const QFileInfo proposed(fileName);
    // A proposal ending in "/" is only a folder: "/a/b/" starts in "/a/b/" with an empty field.
    // "/a/b/x.hmt" starts in "/a/b" with "x.hmt" typed.
    start = fileName.endsWith('/') ? fileName : proposed.path();
    Edit_Filename->setText(fileName.endsWith('/') ? QString() : proposed.fileName());
  } else {
    Edit_Filename->clear();
    start = QString::fromStdString(StoredFolder(tutor).Str());
  }
  if (start.isEmpty() || !QFileInfo(start).isDir()) start = DefaultFolder(tutor);
  // SetFolder must run first, because ScanFolder lists folder_ and compares it with the quick
  // folders.
  SetFolder(start);
  ScanFolder();
  // Rows carry the extension, so the proposed name is extended before it is looked up; the match
  // is only highlighted, not chosen.
  if (save) SelectByName(AddChooserExtension(Edit_Filename->text(), tutor));

  UpdateOk();
  Toolb_Info->setEnabled(false);
  setWindowTitle(tutor ? TutorText(4374, "Open Tutor") : save ? TutorText(15, "Save Exercise Set-up") : TutorText(10, "Open Exercise Set-up"));

  // The window runs until it is closed. Settings are stored whatever the result, so a cancelled
  // run still remembers its folder, columns and size.
  const int result = RunTutorWindow(*this);
  StoreSettings();

  // The dialog may end with 1 without OK having set a name. An allowed typed name is then joined
  // to the folder.
  if (save && result == 1 && !Edit_Filename->text().isEmpty() && ChosenName.isEmpty() &&
      ChooserNameAllowed(Edit_Filename->text(), tutor))
    ChosenName = WithSlash(folder_) + AddChooserExtension(Edit_Filename->text(), tutor);
  // On failure fileName is left untouched; version4 was already set to false.
  if (result != 1 || ChosenName.isEmpty()) return false;
  fileName = ChosenName;
  version4 = SaveAsV4;
  return true;
}

void THNfileChooser::StoreSettings() {
  // Widths are clamped into the 16-bit settings field.
  for (int c = 0; c < 3; ++c) ProgramSettingsRec.ChooserLayout[c] = uint16_t(std::clamp(ListView1->columnWidth(c), 0, 65535));
  ProgramSettingsRec.ChooserLayout[3] = uint16_t(viewStyle_);
  tWindowPosition& pos = ProgramSettingsRec.WindowPositions[kWindowEntry];
  pos.Width = width();
  pos.Height = height();
  const std::string folder = WithSlash(folder_).toStdString();
  // toStdString gives UTF-8. A folder over 255 bytes leaves the previously stored folder in place.
  if (folder.size() <= 255) StoredFolder(TutorMode).Assign(folder);
}

// ---------------------------------------------------------------------------
// Folder and list

void THNfileChooser::SetFolder(const QString& folder) {
  folder_ = WithSlash(folder);
  ShowPath();
  // Nothing of the old folder stays chosen.
  ChosenName.clear();
  // SetFolder does not rescan; every caller that changes the folder calls ScanFolder itself. In
  // open mode OK goes off here until a row is chosen.
  SelIndex = -1;
  Toolb_Info->setEnabled(false);
  UpdateOk();
}

void THNfileChooser::ShowPath() {
  Label_Path->setToolTip(folder_);
  // Before the label is shown its width can be 0, so at least 40 pixels are allowed for the
  // shortened path.
  Label_Path->setText(ShortenPathForDisplay(folder_, Label_Path->fontMetrics(), std::max(40, Label_Path->width())));
}

void THNfileChooser::ClearList() {
  // Saves and restores scanning_ so that it works both inside ScanFolder and alone. Clearing the
  // tree emits selection signals, and these must be ignored. infos_ is emptied together with the
  // rows because rows hold indices into it.
  const bool was = scanning_;
  scanning_ = true;
  ListView1->clear();
  infos_.clear();
  scanning_ = was;
}

void THNfileChooser::ScanFolder() {
  // Guards against a scan started while one is running.
  if (scanning_) return;
  ClearList();
  scanning_ = true;
  const QString common = WithSlash(QString::fromStdString(CommonFolder));
  const QString personal = WithSlash(QString::fromStdString(DocumentsFolder));
  // Shows which quick folder is open; any other folder leaves the combo blank (-1). The comparison
  // is of exact strings.
  ComboBox_DefaultFolders->setCurrentIndex(folder_ == common ? 0 : folder_ == personal ? 1 : -1);

  const QString ext = TutorMode ? QStringLiteral("tut") : QStringLiteral("hmt");
  // Directories are left out, hidden files are kept, and the files are sorted by name with case
  // ignored.
  const QFileInfoList entries =
      QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  std::vector<std::pair<QTreeWidgetItem*, int>> rows;
  for (const QFileInfo& f : entries) {
    // suffix() is the text after the last dot and is compared ignoring case, so "a.HMT" is listed
    // in set-up mode.
    if (f.suffix().compare(ext, Qt::CaseInsensitive) != 0) continue;
    // Pipes and devices would block the read or never end.
    if (!RegularFile(f.absoluteFilePath())) continue;
    auto* item = new QTreeWidgetItem;
    if (TutorMode) {
      TAddInf info;
      // A tutor whose header can't be read gets no row.
      if (!ReadTutorFileHeader(f.absoluteFilePath().toStdString(), info.Header)) {
        delete item;
        continue;
      }
      const QString title = QString::fromStdString(info.Header.Title);
      item->setText(0, title.trimmed().isEmpty() ? f.fileName() : title);
      item->setText(1, f.fileName());
      item->setText(2, QString::fromStdString(info.Header.Author));
      // The row keeps in column 1 the index its header will have: the size of infos_ before the
      // push. The first tutor gets 0.
      item->setData(1, Qt::UserRole, int(infos_.size()));
      infos_.push_back(std::move(info));
    } else {
      item->setText(0, f.fileName());
    }
    ListView1->addTopLevelItem(item);
  }
  // The first row becomes current but stays unselected, so nothing is chosen until the user picks
  // a row. scanning_ is still set, so neither handler reacts.
  if (ListView1->topLevelItemCount() > 0) {
    ListView1->setCurrentItem(ListView1->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    ListView1->clearSelection();
  }
  scanning_ = false;
}

QString THNfileChooser::RowName(QTreeWidgetItem* item) const {
  if (!item) return {};
  // Tutor rows show the title in column 0, so their file name is read from column 1.
  return TutorMode ? item->text(1) : item->text(0);
}

const TAddInf* THNfileChooser::RowInfo(QTreeWidgetItem* item) const {
  if (!item || !TutorMode) return nullptr;
  const int k = item->data(1, Qt::UserRole).toInt();
  // A row index outside infos_ gives null. The pointer is only good until infos_ is changed.
  return k >= 0 && size_t(k) < infos_.size() ? &infos_[size_t(k)] : nullptr;
}

// Compares names case-sensitively, and only marks and scrolls to the row and sets SelIndex. With
// scanning_ set, the handlers don't make the row chosen or fill the field. With no match, the
// selection is cleared and SelIndex is unchanged.
void THNfileChooser::SelectByName(const QString& name) {
  const bool was = scanning_;
  scanning_ = true;
  ListView1->clearSelection();
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (RowName(item) == name) {
      item->setSelected(true);
      ListView1->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
      ListView1->scrollToItem(item);
      SelIndex = i;
      break;
    }
  }
  scanning_ = was;
}

void THNfileChooser::ListView1SelectItem(QTreeWidgetItem* item) {
  if (!item) return;
  SelIndex = ListView1->indexOfTopLevelItem(item);
  const QString name = RowName(item);
  if (TutorMode) {
    const TAddInf* info = RowInfo(item);
    Toolb_Info->setEnabled(info && !info->Header.Description.empty());
  }
  // While the user is typing the field is left alone. When it is filled, its signals are blocked
  // so that Edit_FilenameChange does not clear the name chosen below.
  if (!Edit_Filename->hasFocus()) {
    const QSignalBlocker block(Edit_Filename);
    Edit_Filename->setText(name);
  }
  // folder_ always ends in "/", so plain concatenation gives the full path.
  ChosenName = folder_ + name;
  UpdateOk();
}

// In save mode OK depends only on the typed name; in open mode it needs a chosen row.
void THNfileChooser::UpdateOk() {
  if (SaveMode) {
    Button_Ok->setEnabled(ChooserNameAllowed(Edit_Filename->text(), TutorMode));
    const QString problem = ChooserNameProblem(Edit_Filename->text(), TutorMode);
    Label_NameProblem->setText(problem);
    Label_NameProblem->setVisible(!problem.isEmpty());
  } else {
    Button_Ok->setEnabled(!ChosenName.isEmpty());
    Label_NameProblem->setVisible(false);
  }
}

void THNfileChooser::Edit_FilenameChange() {
  if (!SaveMode) return;
  const QString typed = Edit_Filename->text();
  // The name is taken when OK is pressed; a row chosen before no longer counts.
  ChosenName.clear();
  UpdateOk();
  // Typing "Sca" highlights a row named "Sca.hmt" if there is one, without choosing it.
  if (!typed.isEmpty()) SelectByName(AddChooserExtension(typed, TutorMode));
}

void THNfileChooser::Button_OkClick() {
  if (SaveMode) {
    const QString typed = Edit_Filename->text();
    // The name is checked again, because a double click or Enter can reach here too.
    if (!ChooserNameAllowed(typed, TutorMode)) return;
    const QString file = folder_ + AddChooserExtension(typed, TutorMode);
    // A folder that takes no file is named before the chooser closes, so
    // that the user can pick another one.
    const QString problem = SaveFolderProblem(folder_);
    if (!problem.isEmpty()) {
      ShowMessageBox(windowTitle(), LanguageTextOr(5886, "The set-up can't be saved here.") + QLatin1Char(' ') + problem,
                     folder_, 16);  // OK, stop icon
      return;
    }
    // Answering anything but Yes leaves the chooser open with nothing chosen.
    if (QFileInfo::exists(file) &&
        ShowMessageBox(windowTitle(), OverwriteQuestion(file), QString(), MB_YESNO_EXCLAMATION) != IDYES)
      return;
    ChosenName = file;
  } else if (ChosenName.isEmpty()) {
    return;
  }
  done(1);
}

void THNfileChooser::Toolb_InfoClick() {
  // Uses the row of the last selection; with none (SelIndex -1) the lookup gives null and nothing
  // is shown.
  QTreeWidgetItem* item = SelIndex >= 0 ? ListView1->topLevelItem(SelIndex) : nullptr;
  const TAddInf* info = RowInfo(item);
  if (!info || info->Header.Description.empty()) return;
  // The file's texts are shown as text, never as markup of their own.
  QString description = QString::fromStdString(info->Header.Description).toHtmlEscaped();
  // Only "\r\n" pairs become line breaks.
  description.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  // The bold label reuses the Author column's header text.
  const QString html = description + QStringLiteral("<p><b>") + ListView1->headerItem()->text(2).toHtmlEscaped() +
                       QStringLiteral(":</b>") + QString::fromStdString(info->Header.Author).toHtmlEscaped();
  ExSetupHost().ShowTextInTipWindow(html);
}

void THNfileChooser::ComboBox_DefaultFoldersChange(int index) {
  // Any index other than 0 or 1 changes nothing and does not rescan.
  if (index == 0) SetFolder(QString::fromStdString(CommonFolder));
  else if (index == 1) SetFolder(QString::fromStdString(DocumentsFolder));
  else return;
  ScanFolder();
}

void THNfileChooser::SetViewStyle(int style) {
  // Any value other than 1 means the list view. Details shows the header and columns 1 and 2; the
  // list view keeps only column 0.
  viewStyle_ = style == 1 ? 1 : 0;
  Toolb_Views_List->setChecked(viewStyle_ == 0);
  Toolb_Views_Details->setChecked(viewStyle_ == 1);
  const bool details = viewStyle_ == 1;
  ListView1->setHeaderHidden(!details);
  ListView1->setColumnHidden(1, !details);
  ListView1->setColumnHidden(2, !details);
}

void THNfileChooser::Button_BrowseClick() {
  if (SaveMode) {
    QString name = Edit_Filename->text();
    bool v4 = false;
    // The system save dialog gets the folder and typed name. It returns the full path in name and
    // the version-4 choice in v4.
    if (!RunSetupFileDialog(folder_, name, TutorMode, v4)) return;
    const QFileInfo chosen(name);
    // SetFolder clears ChosenName, so ChosenName must be set after it, never before.
    SetFolder(chosen.path());
    {
      const QSignalBlocker block(Edit_Filename);
      Edit_Filename->setText(chosen.fileName());
    }
    ChosenName = chosen.absoluteFilePath();
    SaveAsV4 = v4;
    // The chooser closes at once, without OK's folder probe or overwrite question.
    done(1);  // the save dialog asked before replacing
    return;
  }
  // Both cases of the extension are listed for file systems that tell them apart.
  const QString filter = TutorMode ? QStringLiteral("Harmonaut 5.0/4.0 (*.tut *.TUT)")
                                   : QStringLiteral("Harmonaut 5.0/4.0 (*.hmt *.HMT)");
  const QString chosen = RunOpenDialog(this, folder_, filter);
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  SetFolder(info.path());
  // A set-up file picked through Browse closes the chooser at once.
  if (!TutorMode) {
    ChosenName = info.absoluteFilePath();
    done(1);
    return;
  }
  // A tutor is instead shown in the rescanned list so that its header is visible. If its header
  // could not be read, it has no row; SelIndex then stays -1, as SetFolder left it, and nothing is
  // chosen.
  ScanFolder();
  SelectByName(info.fileName());
  if (SelIndex >= 0) ListView1SelectItem(ListView1->topLevelItem(SelIndex));
}

// The folder is shortened anew whenever its label changes size.
bool THNfileChooser::eventFilter(QObject* watched, QEvent* event) {
  // The base filter still receives the event, so the label's own resize handling is not affected.
  if (watched == Label_Path && event->type() == QEvent::Resize) ShowPath();
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

bool ChooseFile(QWidget* owner, QString& fileName, bool tutor, bool save, bool* saveAsVersion4) {
  bool v4 = false;
  bool ok = false;
  // The chooser lives on the stack and is freed on return. Any exception during its run ends as
  // false.
  try {
    THNfileChooser chooser(owner);
    ok = chooser.Run(fileName, tutor, save, v4);
  } catch (...) {
    ok = false;
  }
  // The version-4 flag is only reported for a confirmed file.
  if (saveAsVersion4) *saveAsVersion4 = ok && v4;
  return ok;
}
