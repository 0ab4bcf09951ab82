// SPDX-License-Identifier: GPL-3.0-or-later
// Export and import in the running program: the File menu's export to disk
// writes the package of the user working now, a second program on another
// data root imports it through the import window, and mail goes through a
// scripted launcher with the package kept for the mail program.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/ExportActions.h"
#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "results/ExpImp.h"
#include "results/ExpImp_Package.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MailComposer.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

QAction* Item(THarmonautProgram& program, const char* name) {
  for (QAction* a : program.MainWindow()->findChildren<QAction*>(name)) return a;
  return program.Windows()->Common()->Action(name);
}

// Records what the mail composer runs; xdg-email "succeeds".
class TScriptedMail final : public IMailLauncher {
 public:
  TScriptedMail() { SetMailLauncher(this); }
  ~TScriptedMail() override { SetMailLauncher(nullptr); }
  int Run(const QString& program, const QStringList& arguments) override {
    Program = program;
    Arguments = arguments;
    return Status;
  }
  bool OpenUrl(const QUrl&) override {
    ++UrlsOpened;
    return UrlTaken;
  }
  QString Program;
  QStringList Arguments;
  int Status = 0;          // xdg-email's exit code
  bool UrlTaken = false;   // a mailto: address opens (in a browser, as like as not)
  int UrlsOpened = 0;
};

// Max's program on a data root of its own, the built program folder's texts
// and courses; Start() starts it and lets it settle.
struct TMaxsProgram {
  explicit TMaxsProgram(const QString& prefix) : Env(prefix, hmtest::TProgramEnvironment::kBuiltProgramFolder) {
    hmtest::SetSystemUser(Program, "Max Mail", "max");
  }
  bool Start() {
    const bool started = Program.Start();
    Pump();
    return started;
  }
  hmtest::TProgramEnvironment Env;
  hmtest::TModalAnswerer Modals;
  THarmonautProgram Program;
};

// The program started with Åse Berg as the system's user and no results list
// left loaded by a program before it (in this process).
bool StartAsAse(THarmonautProgram& program) {
  hmtest::SetSystemUser(program, "Åse Berg", "ase");
  ResultList.reset();
  ResultListOwner = -1;
  return program.Start();
}

// A practice of exercise 1 stored as quitting stores it.
void StorePractice(THarmonautProgram& program, double minutesAgo) {
  TExerciseBaseClass* ex = program.Kernel()->Exercise(1);
  ex->FirstStartTime = NowDateTime() - minutesAgo / 1440;
  ex->Questions = 5;
  ex->ScoreSum = 4;
  ASSERT_EQ(program.Kernel()->StoreResults(1, false, false), 1);
  ex->ResetExercise(true);
}

TEST(ExportImportProgram, ExportToDiskThenImportOnAnotherDataRoot) {
  const QString folder = hmtest::FreshDir("exported-packages");
  SetExportFolderChooser([folder](QWidget*, const QString&, const QString&) { return folder; });
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;  // nothing else may open on its own
  std::vector<TResultInfo> exported;
  {
    hmtest::TProgramEnvironment env("export-a-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
    THarmonautProgram program;
    ASSERT_TRUE(StartAsAse(program));
    program.Kernel()->SelectExercise(1);
    Pump();
    StorePractice(program, 20);
    StorePractice(program, 10);

    Item(program, "Menub_ExportDisk")->trigger();
    Pump();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The data of Åse Berg were exported.");
    EXPECT_TRUE(QFileInfo(folder + "/AaseBerg.zip").isFile());
    ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
    for (const auto& e : *ResultList) exported.push_back(*e.Object);
    program.Shutdown();
  }
  ASSERT_EQ(exported.size(), 2u);

  hmtest::TProgramEnvironment env("import-b-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
  THarmonautProgram program;
  ASSERT_TRUE(StartAsAse(program));
  Pump();
  boxes.Shown.clear();
  modals.Seen.clear();
  bool importEnabled = false;
  QString shownUser;
  modals.On("ExportImport", [&](QDialog& d) {
    auto& w = static_cast<TExportImport&>(d);
    w.TakeImportPath(folder + "/AaseBerg.zip");
    shownUser = w.Label_UserName->text();
    importEnabled = w.Button_Import->isEnabled();
    w.Button_Import->click();
    d.reject();
  });
  Item(program, "Menub_ImportUser")->trigger();
  Pump();
  EXPECT_EQ(modals.Seen, std::vector<QString>{"ExportImport"});
  EXPECT_EQ(shownUser.toStdString(), "User: Åse Berg");
  EXPECT_TRUE(importEnabled);
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption.toStdString(), "The data were imported.");

  ASSERT_TRUE(LoadResults(CurrentUser->User.UserId));
  ASSERT_EQ(ResultList->size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TFileResultHeadV5& a = exported[i].Head;
    const TFileResultHeadV5& b = (*ResultList)[i].Object->Head;
    EXPECT_EQ(+b.Date, +a.Date);
    EXPECT_EQ(b.Counts[0].Correct, a.Counts[0].Correct);
    EXPECT_EQ((*ResultList)[i].Object->State, 2);
  }
  // The folder of the import is remembered for the next time.
  EXPECT_EQ(ReadExportPath(), (folder + "/").toStdString());
  program.Shutdown();
  SetExportFolderChooser(nullptr);
}

TEST(ExportImportProgram, MailRunsXdgEmailWithAnArgumentListAndKeepsThePackage) {
  TMaxsProgram max("export-mail-");
  ASSERT_TRUE(max.Start());
  THarmonautProgram& program = max.Program;
  CurrentUser->User.EMail.Assign("max@example.org");
  TScriptedMessageBoxes boxes;
  TScriptedMail mail;
  Item(program, "Menub_ExportEmail")->trigger();
  Pump();
  EXPECT_EQ(mail.Program, "xdg-email");
  const int at = int(mail.Arguments.indexOf("--attach"));
  ASSERT_GE(at, 0) << mail.Arguments.join(' ').toStdString();
  const QString package = mail.Arguments.value(at + 1);
  EXPECT_TRUE(package.endsWith("/MaxMail.zip")) << package.toStdString();
  EXPECT_EQ(mail.Arguments.value(mail.Arguments.indexOf("--subject") + 1), "Harmonaut");
  EXPECT_EQ(mail.Arguments.last(), "max@example.org");
  // The mail program reads the file after xdg-email returned: it stays, in
  // a folder only its owner can enter.
  EXPECT_TRUE(QFileInfo(package).isFile());
  EXPECT_EQ(QFileInfo(QFileInfo(package).absolutePath()).permissions() & 0x0077, 0);
  ASSERT_FALSE(boxes.Shown.empty());
  EXPECT_EQ(boxes.Shown.back().Caption.toStdString(), "The data of Max Mail were exported.");

  // The next export clears the earlier package.
  CurrentUser->User.FullName.Assign("Max_Post");
  Item(program, "Menub_ExportEmail")->trigger();
  Pump();
  EXPECT_FALSE(QFileInfo(package).exists());
  EXPECT_TRUE(QFileInfo(QFileInfo(package).absolutePath() + "/MaxPost.zip").isFile());
  program.Shutdown();
}

// No mail program on the desktop: xdg-email gives up. No blank browser tab
// for a mailto: address that can't carry the package, and the user is told
// plainly that no message was composed and where the package is.
TEST(ExportImportProgram, MailWithoutAMailProgramSaysNoMessageWasComposedAndWhereThePackageIs) {
  TMaxsProgram max("export-nomail-");
  ASSERT_TRUE(max.Start());
  THarmonautProgram& program = max.Program;
  TScriptedMessageBoxes boxes;
  TScriptedMail mail;
  mail.Status = 3;  // "a required tool could not be found"
  mail.UrlTaken = true;
  Item(program, "Menub_ExportEmail")->trigger();
  Pump();
  EXPECT_EQ(mail.UrlsOpened, 0);
  const QString package = mail.Arguments.value(int(mail.Arguments.indexOf("--attach")) + 1);
  ASSERT_TRUE(QFileInfo(package).isFile());
  ASSERT_FALSE(boxes.Shown.empty());
  const auto& box = boxes.Shown.back();
  EXPECT_EQ(box.Caption.toStdString(), "The e-mail message could not be created.");
  EXPECT_TRUE(box.Message.contains("No mail program")) << box.Message.toStdString();
  EXPECT_TRUE(box.Message.contains(QDir::toNativeSeparators(package))) << box.Message.toStdString();
  for (const auto& b : boxes.Shown) EXPECT_FALSE(b.Caption.contains("were exported")) << b.Caption.toStdString();
  program.Shutdown();
}

// The advanced export opens the window on its export page with both parts
// ticked and no notice.
TEST(ExportImportProgram, AdvancedExportOpensTheWindow) {
  TMaxsProgram max("export-adv-");
  ASSERT_TRUE(max.Start());
  hmtest::TModalAnswerer& modals = max.Modals;
  THarmonautProgram& program = max.Program;
  TScriptedMessageBoxes boxes;
  modals.Seen.clear();
  bool both = false, onExport = false;
  QString file;
  modals.On("ExportImport", [&](QDialog& d) {
    auto& w = static_cast<TExportImport&>(d);
    onExport = w.Pages->currentWidget() == w.TabSheet_Export;
    both = w.CheckBox_ExportAssignments->isChecked() && w.CheckBox_ExportResults->isChecked();
    file = w.Edit_ToFile->text();
    d.reject();
  });
  Item(program, "Menub_ExportAdvanced")->trigger();
  Pump();
  EXPECT_EQ(modals.Seen, std::vector<QString>{"ExportImport"});
  EXPECT_TRUE(onExport);
  EXPECT_TRUE(both);
  EXPECT_EQ(file, "MaxMail.zip");
  EXPECT_TRUE(boxes.Shown.empty());
  program.Shutdown();
}

}  // namespace
