// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExportResults.h"

#include "results/ResultsModule.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSet>
#include <QVBoxLayout>

#include <exception>

#include "data/DataAxs_Class.h"
#include "data/DataAxs_Results.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/LanguageBinding.h"
#include "results/ExerciseBoxes.h"
#include "results/ExpImp_Package.h"
#include "results/UserRslt.h"

namespace {

// The item library getter given to the export window, both when ShowExportResults makes it and
// when SetExportLibrary changes it. While it is empty, ExportResultsCsv passes no library, and the
// built-in item columns are headed "Item 1", "Item 2" and so on.
std::function<const TToneDataV5*()> g_library;

// The first custom item of each exercise's item library (255: none); the
// built-in items are 1 to this - 1.
constexpr int kMaxFileNameLength = 64;

// The rounded percentage as text with "%" appended. Every caller first checks that Asked is above
// 0, so an item never asked gets an empty cell instead.
QString Percent(int correct, int asked) { return QString::number(RoundedPercent(correct, asked)) + QLatin1Char('%'); }

// Maps the access level to its language text, with an English fallback. An unknown level gives an
// empty text, which CsvText writes as "".
QString AccessText(int access) {
  switch (access) {
    case xsGuest: return LanguageTextOr(4130, "Guest");
    case xsStudent: return LanguageTextOr(4132, "Student");
    case xsTeacher: return LanguageTextOr(4134, "Teacher");
    case xsAdministrator: return LanguageTextOr(4135, "Administrator");
    default: return QString();
  }
}

// Writes one file whole or not at all; reports a failure.
bool WriteWholeFile(const QString& path, const QByteArray& content) {
  // QSaveFile writes into a temporary file and replaces path only on commit, so a failed export
  // leaves an existing file as it was.
  QSaveFile file(path);
  // The byte count is compared as well, so a short write counts as a failure instead of being
  // committed as a cut-off file.
  if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) return true;
  // The reason is read before cancelWriting, which drops the temporary file.
  const QString error = file.errorString();
  file.cancelWriting();
  ShowErrorBox(QStringLiteral("The file \"%1\" could not be written.").arg(QFileInfo(path).fileName()),
               error + QStringLiteral("\n") + QDir::toNativeSeparators(path));
  return false;
}

}  // namespace

QString CsvText(const QString& text) {
  QString t = text;
  // A spreadsheet runs a cell that starts like this as a formula.
  static const QString formulaStarts = QStringLiteral("=+-@\t\r");
  // Only a non-empty text is tested, because front() needs one character. For example, =1+1
  // becomes '=1+1, which is then quoted as "'=1+1".
  if (!t.isEmpty() && formulaStarts.contains(t.front())) t.prepend(QLatin1Char('\''));
  // Doubling the inner quotes turns a"b into a""b, so the field below becomes "a""b".
  t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + t + QLatin1Char('"');
}

QString CsvUserFileName(const std::string& userName, int userId, const std::vector<const TUserInfo*>& others) {
  auto clean = [](const std::string& name) {
    // The name is cut to kMaxFileNameLength (64) by CleanFileNameText. A name with nothing left
    // becomes "results", both for this user and for each one compared.
    const QString t = QString::fromStdString(CleanFileNameText(name, kMaxFileNameLength));
    return t.isEmpty() ? QStringLiteral("results") : t;
  };
  QString name = clean(userName);
  // "Users" is taken by the group file. Comparing without case makes "users" clash with it too.
  bool clash = name.compare(QLatin1String("Users"), Qt::CaseInsensitive) == 0;
  // An entry with the same id is skipped, so the user's own entry among `others` never counts;
  // null entries are skipped as well. For example, "Anna" (id 3) and "anna" (id 7) become "Anna_3"
  // and "anna_7".
  for (const TUserInfo* other : others)
    if (other && other->User.UserId != userId &&
        clean(other->User.UserName.Str()).compare(name, Qt::CaseInsensitive) == 0)
      clash = true;
  // Only one suffix is added here. Names that still meet are separated by ExportResultsToFolder.
  if (clash) name += QLatin1Char('_') + QString::number(userId);
  return name;
}

QByteArray ResultsCsvSection(int exercise, TDateTime since, const TToneDataV5* library) {
  // Without a loaded list, or with an exercise outside 1..12, the section is empty and no header
  // is written.
  if (!ResultList || exercise < 1 || exercise > 12) return {};
  std::vector<const TResultInfo*> rows;
  // Rows keep ResultList order. Entries without an object are skipped, and only results dated at
  // or after `since` are taken.
  for (const TResultEntry& e : *ResultList)
    if (e.Object && e.Object->Head.ExerciseId == exercise && e.Object->Head.Date >= since) rows.push_back(e.Object.get());
  if (rows.empty()) return {};

  QStringList header;
  for (const char* title : {"Date", "Time", "Exercise", "Duration", "Tutor", "LessonNumber", "LessonName", "Questions",
                            "Correct%"})
    header << CsvText(QString::fromLatin1(title));
  // Only exercises that keep item counts get item columns.
  const bool items = ExTraits(exercise).KeepsItemCounts;
  // The built-in columns are items 1..FirstCustomItem - 1; for example, a FirstCustomItem of 8
  // gives columns for items 1 to 7. Exercises without item counts get 0 columns.
  const int builtIn = items ? ExTraits(exercise).FirstCustomItem - 1 : 0;
  QStringList names;  // the named items, in order of first appearance
  if (items) {
    for (int i = 1; i <= builtIn; ++i)
      header << CsvText(library ? BuiltInItemName(exercise, i, *library) : QStringLiteral("Item %1").arg(i));
    // The named items are gathered over all rows first, so every row has the same columns as the
    // header.
    for (const TResultInfo* r : rows)
      for (const tChordResultNameItem& item : r->Items) {
        const QString name = QString::fromStdString(item.Name.Str());
        if (!names.contains(name)) names.append(name);  // exact, case-sensitive
      }
    for (const QString& name : names) header << CsvText(name);
  }

  QString out = header.join(QLatin1Char(',')) + QLatin1Char('\n');
  for (const TResultInfo* r : rows) {
    const TFileResultHeadV5& h = r->Head;
    QString score;
    // A scored exercise shows correct over asked. With no questions asked the cell stays empty,
    // which avoids a division by zero. Otherwise Correct itself is written as the percentage.
    if (ExTraits(exercise).ScoresCorrectAnswers) {
      if (h.Counts[0].Asked > 0) score = Percent(h.Counts[0].Correct, h.Counts[0].Asked);
    } else {
      score = QString::number(h.Counts[0].Correct) + QLatin1Char('%');
    }
    QStringList row;
    // Texts are quoted through CsvText, while the lesson number, question count and score stay
    // bare, so a spreadsheet reads them as numbers.
    row << CsvText(LocaleDateToStr(h.Date)) << CsvText(LocaleTimeToStr(h.Date)) << CsvText(ExerciseCaption(exercise))
        << CsvText(FormatDuration(true, false, h.Duration)) << CsvText(QString::fromStdString(h.Tutor.Str()))
        << QString::number(h.LessonNumber) << CsvText(QString::fromStdString(h.LessonName.Str()))
        << QString::number(h.Counts[0].Asked) << score;
    // Counts index i matches item column i. An item that was never asked leaves its cell empty.
    for (int i = 1; i <= builtIn; ++i)
      row << (h.Counts[i].Asked > 0 ? Percent(h.Counts[i].Correct, h.Counts[i].Asked) : QString());
    for (const QString& name : names) {
      QString cell;
      // The first item with the column's exact name fills the cell. A result without that item, or
      // with it never asked, leaves the cell empty.
      for (const tChordResultNameItem& item : r->Items)
        if (QString::fromStdString(item.Name.Str()) == name) {
          if (item.Asked > 0) cell = Percent(item.Correct, item.Asked);
          break;
        }
      row << cell;
    }
    out += row.join(QLatin1Char(',')) + QLatin1Char('\n');
  }
  // The text is encoded as UTF-8 without a byte-order mark.
  return out.toUtf8();
}

QByteArray UserResultsCsv(uint32_t mask, int userId, TDateTime since, const TToneDataV5* library) {
  // The user's results are loaded into the global ResultList, which ResultsCsvSection reads.
  LoadResults(userId);
  // After the reset every section is empty, so the user's file is written with no content.
  if (ResultListOwner != userId) ResultList.reset();  // nothing of another user's
  QByteArray out;
  // Bit p - 1 selects display position p. For example, mask 0b101 gives the sections of positions
  // 1 and 3, each with its own header line and no blank line between them.
  for (int p = 1; p <= 12; ++p)
    if (mask & (1u << (p - 1))) out += ResultsCsvSection(ExerciseAtPosition(p), since, library);
  return out;
}

QByteArray UsersCsv(const TUserEntries& users) {
  QString out = QStringLiteral("\"Username\",\"Full name\",\"Access\",\"Class\"\n");
  for (const TUserEntry& e : users) {
    const TUserInfo* u = e.Object.get();
    // Entries without an object give no line.
    if (!u) continue;
    // The statistics' texts, or the stored ones when they were not computed.
    std::string fullName = u->Calculated.DisplayName;
    if (fullName.empty()) fullName = UserDisplayName(u->User.FullName.Str());
    std::string className = u->Calculated.ClassText;
    // Class 0 means no class, so the class field stays "".
    if (className.empty() && u->User.ClassId != 0) className = ClassName(u->User.ClassId);
    out += CsvText(QString::fromStdString(u->User.UserName.Str())) + QLatin1Char(',') +
           CsvText(QString::fromStdString(fullName)) + QLatin1Char(',') + CsvText(AccessText(u->User.Access)) +
           QLatin1Char(',') + CsvText(QString::fromStdString(className)) + QLatin1Char('\n');
  }
  return out.toUtf8();
}

bool ExportResultsToFolder(const std::vector<const TUserInfo*>& users, bool groupFile, uint32_t mask,
                           const QString& folder, TDateTime since, const TToneDataV5* library, QStringList* written) {
  if (written) written->clear();
  const QDir dir(folder);
  // The names first: every user of the program counts for a clash.
  std::vector<const TUserInfo*> everyone = users;
  if (UserList)
    for (const TUserEntry& e : *UserList) everyone.push_back(e.Object.get());
  struct TFile {
    QString Name;
    const TUserInfo* User = nullptr;  // nullptr: "Users.csv"
  };
  std::vector<TFile> files;
  QSet<QString> used;
  if (groupFile) {
    files.push_back({QStringLiteral("Users.csv"), nullptr});
    // The set holds lower-case names, so "Users.csv" blocks any user file named "users" in any
    // case.
    used.insert(QStringLiteral("users"));
  }
  // With an empty mask only "Users.csv" is written, and only for a group export.
  if (mask != 0)
    for (const TUserInfo* u : users) {
      if (!u) continue;
      QString name = CsvUserFileName(u->User.UserName.Str(), u->User.UserId, everyone);
      while (used.contains(name.toLower())) name += QLatin1Char('_') + QString::number(u->User.UserId);
      used.insert(name.toLower());
      files.push_back({name + QStringLiteral(".csv"), u});
    }
  // Nothing to write gives false without any message.
  if (files.empty()) return false;

  // One question before anything is replaced.
  QStringList existing;
  // Every name is checked before anything is written, so one question covers them all.
  for (const TFile& f : files)
    if (QFileInfo::exists(dir.filePath(f.Name))) existing << f.Name;
  if (!existing.isEmpty()) {
    const int answer = ShowMessageBox(CaptionText(6060, "Export Results"),
                                      QStringLiteral("These files exist already. Replace them?"),
                                      existing.join(QLatin1Char('\n')), MB_YESNO_QUESTION | MB_DEFBUTTON2);
    // No is the default button, and it writes nothing.
    if (answer != IDYES) return false;
  }

  TUserEntries list;
  for (const TUserInfo* u : users)
    if (u) list.push_back({std::string(), std::make_shared<TUserInfo>(*u)});
  for (const TFile& f : files) {
    // "Users.csv" was put first, so it is written first. Each user file loads that user's results
    // in turn.
    const QByteArray content = f.User ? UserResultsCsv(mask, f.User->User.UserId, since, library) : UsersCsv(list);
    // The first failure ends the export. Files already written stay, and they are listed in
    // `written`.
    if (!WriteWholeFile(dir.filePath(f.Name), content)) return false;
    if (written) written->append(f.Name);
  }
  return true;
}

// ---------------------------------------------------------------------------
// The window

TExportResultsForm::TExportResultsForm(QWidget* parent) : QDialog(parent) {
  // ComboBox2 and ComboBox3 are the users group's own class and user lists, not new widgets.
  QVBoxLayout* right = BuildSelectionWindow(this, "ExportResultsForm", "ComboBox2", "ComboBox3");
  ComboBox2 = Users->ClassList;
  ComboBox3 = Users->UserList;
  right->addStretch(1);

  GroupBox_Destination = new QGroupBox(this);
  GroupBox_Destination->setObjectName("GroupBox_Destination");
  auto* dest = new QGridLayout(GroupBox_Destination);
  Label1 = new QLabel(GroupBox_Destination);
  Label1->setObjectName("Label1");
  Edit_ToFolder = new QLineEdit(GroupBox_Destination);
  Edit_ToFolder->setObjectName("Edit_ToFolder");
  Label1->setBuddy(Edit_ToFolder);
  Button_Browse = new QPushButton(GroupBox_Destination);
  Button_Browse->setObjectName("Button_Browse");
  // Without auto-default, Enter in the folder field cannot press Browse.
  Button_Browse->setAutoDefault(false);
  dest->addWidget(Label1, 0, 0, 1, 2);
  dest->addWidget(Edit_ToFolder, 1, 0);
  dest->addWidget(Button_Browse, 1, 1);
  Outer->addWidget(GroupBox_Destination);

  Button_Export = AddCommandButtons(this, 10028, "Button_Export").Command;
  connect(Button_Export, &QPushButton::clicked, this, [this] { ExportResultsCsv(); });
  connect(Button_Browse, &QPushButton::clicked, this, [this] { Button_BrowseClick(); });

  // The folder is set only when the window is made. Prepare leaves it alone, so a chosen folder
  // stays for later openings.
  Edit_ToFolder->setText(QDir::toNativeSeparators(QString::fromStdString(DocumentsFolder)));
  SetCaptions();
}

void TExportResultsForm::SetCaptions() {
  setWindowTitle(CaptionText(6060, "Export Results"));
  GroupBox_Exercises->setTitle(CaptionText(42, "Exercises"));
  Exercises->SetCaptions();
  GroupBox_Users->setTitle(CaptionText(6062, "Users"));
  Users->SetCaptions(false);
  GroupBox_Results->setTitle(CaptionText(6012, "Results"));
  Results->SetCaptions();
  GroupBox_Destination->setTitle(CaptionText(6064, "Destination"));
  Label1->setText(CaptionText(6066, "Choose the folder for the exported files"));
  Button_Browse->setText(CaptionText(5110, "Browse") + QStringLiteral("..."));
  Button_Export->setText(CaptionText(4012, "Export"));
  Button_Close->setText(CaptionText(95, "Close"));
  Button_Help->setText(CaptionText(80, "Help"));
}

void TExportResultsForm::Prepare(int exercise, bool userChoice, int userScope, int classId, int userId) {
  SetCaptions();
  Exercises->Start(exercise);
  userChoice_ = userChoice;
  // Without a user choice the lists are emptied. ExportResultsCsv then exports CurrentUser
  // regardless of the radio buttons.
  if (userChoice) {
    Users->Fill(userScope, classId, userId);
  } else {
    ComboBox2->clear();
    ComboBox3->clear();
    Users->RadioButton_SingleUser->setChecked(true);
  }
  GroupBox_Users->setEnabled(userChoice);
  GroupBox_Users->setVisible(userChoice);
  // Once the users group is hidden, adjustSize shrinks the window to what is shown.
  adjustSize();
}

void TExportResultsForm::Button_BrowseClick() {
  const QString chosen = QFileDialog::getExistingDirectory(this, CaptionText(6066, "Choose the folder for the exported files"),
                                                           FolderToStartIn(Edit_ToFolder->text()));
  if (!chosen.isEmpty()) Edit_ToFolder->setText(QDir::toNativeSeparators(chosen));
}

void TExportResultsForm::ExportResultsCsv() {
  WrittenFiles.clear();
  // The text is trimmed and given '/' separators before it is checked and used.
  const QString folder = QDir::fromNativeSeparators(Edit_ToFolder->text().trimmed());
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
    ShowErrorBox(LanguageTextOr(4113, "The folder does not exist. Please choose an existing folder."), QString());
    Edit_ToFolder->setFocus();
    return;
  }
  const TDateTime since = Results->Since();
  const uint32_t mask = Exercises->Mask();
  std::vector<const TUserInfo*> users;
  std::shared_ptr<TUserInfo> chosen;
  TUserEntries group;
  bool groupFile = false;
  if (!userChoice_) {
    // Without a current user the button does nothing.
    if (!CurrentUser) return;
    users.push_back(CurrentUser.get());
  } else if (Users->RadioButton_SingleUser->isChecked()) {
    if (ComboBox3->currentIndex() < 0) {
      ComboBox3->setFocus();
      ShowMessageBox(LanguageTextOr(5007, "Harmonaut"), LanguageTextOr(4108, "Please choose a user."), QString(), MB_OK);
      return;
    }
    chosen = Users->ChosenUser();
    // If no user object comes back, `users` stays empty and the export returns false without a
    // message.
    if (chosen) users.push_back(chosen.get());
  } else {
    if (Users->RadioButton_Class->isChecked()) {
      // With no class chosen, the button does nothing.
      if (ComboBox2->currentIndex() < 0) return;
      FillUserList(group, -1, ComboBox2->currentData().toInt());
    } else if (Users->RadioButton_AllStudents->isChecked()) {
      FillUserList(group, 1, -1);
    } else {
      FillUserList(group, -1, -1);
    }
    // UsersCsv prefers the Calculated display and class texts and falls back to the stored ones
    // when they are empty.
    CalcStatisticsOfUsers(false);
    // The pointers point into `group` and `chosen`, which must live until the export below has
    // finished.
    for (const TUserEntry& e : group) users.push_back(e.Object.get());
    groupFile = true;
  }
  const TToneDataV5* library = Library ? Library() : nullptr;
  if (!ExportResultsToFolder(users, groupFile, mask, folder, since, library, &WrittenFiles)) return;
  // Where the files are, whole paths.
  QStringList paths;
  for (const QString& name : WrittenFiles) paths << QDir::toNativeSeparators(QDir(folder).filePath(name));
  // Success is reported through an error box that lists the full path of each file written.
  ShowErrorBox(LanguageTextOr(6068, "The results were exported."), paths.join(QLatin1Char('\n')));
}

bool ShowExportResults(int exercise, bool userChoice, int userScope, const QFont& font, int classId, int userId) {
  std::unique_ptr<TExportResultsForm>& ExportResultsForm = ResultsModule().ExportResultsForm;
  // The window is kept in ResultsModule; the lambda hands it the library and the font.
  if (!MakeResultsDialog(ExportResultsForm, QStringLiteral("error initializing export result form"), true,
                         [&](TExportResultsForm& d) {
                           d.Library = g_library;
                           d.setFont(font);
                         }))
    return false;
  // Each opening resets the exercises and the user choice.
  ExportResultsForm->Prepare(exercise, userChoice, userScope, classId, userId);
  ExportResultsForm->exec();
  return true;
}

void SetExportLibrary(std::function<const TToneDataV5*()> library) {
  std::unique_ptr<TExportResultsForm>& ExportResultsForm = ResultsModule().ExportResultsForm;
  g_library = std::move(library);
  // A window already made holds its own copy of the function, so it is updated here as well.
  if (ExportResultsForm) ExportResultsForm->Library = g_library;
}
