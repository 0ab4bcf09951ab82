// SPDX-License-Identifier: GPL-3.0-or-later
// The export and import window: the import page examines the package at
// every change of its file (typed, chosen, dropped), the user lists hold
// only the user working now without the user-maintenance right, and the
// export page writes the package where its folder and file name say.
#include "results/ExpImp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QUrl>
#include <QApplication>
#include <gtest/gtest.h>

#include "ResultsTestSupport.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "results/ExpImp_Package.h"
#include "support/TestEnv.h"

namespace {

struct ExpImpWindow : ::testing::Test {
  TScriptedMessageBoxes boxes;
  std::shared_ptr<TUserInfo> user;
  QString folder;
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    user = hmresults::FreshStoreWithUser(("win-" + name).c_str(), 4, "Ida_Lind");
    ASSERT_TRUE(CreateSharedRegistry());
    ASSERT_TRUE(SaveUser(user->User, true));
    ASSERT_TRUE(hmresults::Store({.Exercise = 2, .Date = 46000.5, .Correct = 3, .Asked = 4}, 4));
    folder = hmtest::FreshDir(QString::fromStdString("win-out-" + name));
    WriteExportPath(folder.toStdString());
  }
};

TEST_F(ExpImpWindow, ImportPageExaminesThePackageAtEveryChange) {
  ASSERT_TRUE(ExportUserData(*user, kPartResults, folder.toStdString(), "Ida Lind", false));
  QFile::copy(folder + "/IdaLind.zip", folder + "/renamed.zip");
  QFile bad(folder + "/notes.zip");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("PK not really");
  bad.close();

  TExportImport w;
  w.Prepare(false, false, kPartAssignments | kPartResults, user, false);
  EXPECT_EQ(w.Pages->currentWidget(), w.TabSheet_import);
  // The file edit starts with the user's own package name: it is there.
  EXPECT_EQ(w.Edit_FromFile->text(), "IdaLind.zip");
  EXPECT_EQ(w.Label_UserName->text(), "User: Ida Lind");
  EXPECT_TRUE(w.Button_Import->isEnabled());
  EXPECT_FALSE(w.CheckBox_ImportAssignments->isEnabled()) << "the package has no assignments";
  EXPECT_TRUE(w.CheckBox_ImportResults->isEnabled());
  EXPECT_TRUE(w.CheckBox_ImportResults->isChecked());

  for (const auto& [typed, said] : {std::pair{"missing.zip", "There is no package file of that name."},
                                     std::pair{"notes.zip", "This file is not a Harmonaut data package."},
                                     std::pair{"", "This file is not a Harmonaut data package."}}) {
    SCOPED_TRACE(typed);
    w.Edit_FromFile->setText(typed);
    EXPECT_EQ(w.Label_UserName->text(), said);
    EXPECT_FALSE(w.Button_Import->isEnabled());
    EXPECT_FALSE(w.CheckBox_ImportResults->isEnabled());
    EXPECT_FALSE(w.CheckBox_ImportResults->isChecked());
  }

  // Dropped from another folder: folder and name are taken, then examined.
  const QString other = hmtest::FreshDir("win-dropped");
  QFile::copy(folder + "/IdaLind.zip", other + "/from-stick.zip");
  w.DropUrls({QUrl::fromLocalFile(other + "/from-stick.zip")});
  EXPECT_EQ(w.Edit_FromFile->text(), "from-stick.zip");
  EXPECT_EQ(w.ImportFolder(), other + "/");
  EXPECT_TRUE(w.Button_Import->isEnabled());

  // Chosen in the open dialog.
  const auto dialog = TExportImport::ChooseOpenFile;
  TExportImport::ChooseOpenFile = [&](QWidget*, const QString&, const QString&) { return folder + "/renamed.zip"; };
  w.SpeedButton2Click();
  TExportImport::ChooseOpenFile = dialog;
  EXPECT_EQ(w.Edit_FromFile->text(), "renamed.zip");
  EXPECT_EQ(w.ImportFolder(), folder + "/");
  EXPECT_TRUE(w.Button_Import->isEnabled());

  // A whole path typed: the folder line shows the folder of that path.
  w.Edit_FromFile->setText(other + "/from-stick.zip");
  EXPECT_EQ(w.Label_ImportFolder->text(), other + "/");
  EXPECT_TRUE(w.Button_Import->isEnabled());
  w.Edit_FromFile->setText("renamed.zip");
  EXPECT_EQ(w.Label_ImportFolder->text(), folder + "/");
}

// Without the user-maintenance right the lists hold the user working now
// only: a package of another user goes to this user, after the question.
TEST_F(ExpImpWindow, WithoutTheRightOnlyTheUserWorkingNowIsOffered) {
  auto other = std::make_shared<TUserInfo>();
  other->User.UserId = 5;
  other->User.UserName.Assign("max");
  other->User.FullName.Assign("Max_Berg");
  ASSERT_TRUE(SaveUser(other->User, true));
  ASSERT_TRUE(hmresults::Store({.Exercise = 3, .Date = 46010.5, .Correct = 1, .Asked = 2}, 5));
  ASSERT_TRUE(ExportUserData(*other, kPartResults, folder.toStdString(), "Max Berg", false));
  LoadUserList();

  TExportImport w;
  w.Prepare(false, false, kPartResults, user, false);
  w.Edit_FromFile->setText("MaxBerg.zip");
  EXPECT_EQ(w.Label_UserName->text(), "User: Max Berg");
  ASSERT_EQ(w.ComboBox2->count(), 1);
  EXPECT_EQ(w.ComboBox2->itemText(0), "Lind, Ida");
  EXPECT_FALSE(w.ComboBox2->isEnabled());

  boxes.Shown.clear();
  boxes.Script({IDYES});
  w.Button_ImportClick();
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_TRUE(boxes.Shown[0].Caption.contains("\"Max Berg\"")) << boxes.Shown[0].Caption.toStdString();
  ASSERT_TRUE(LoadResults(4));
  EXPECT_EQ(ResultList->size(), 2u) << "merged into Ida";
  ASSERT_TRUE(LoadResults(5));
  EXPECT_EQ(ResultList->size(), 1u) << "Max keeps his own";
  EXPECT_TRUE(w.Idle());
  EXPECT_FALSE(w.Label6->isVisibleTo(&w));

  // With the right, every user is listed and the package's own is chosen.
  TExportImport all;
  all.Prepare(false, false, kPartResults, user, true);
  EXPECT_EQ(all.ComboBox2->count(), 2);
  all.TakeImportPath(folder + "/MaxBerg.zip");
  EXPECT_EQ(all.ComboBox2->currentText(), "Berg, Max");
}

TEST_F(ExpImpWindow, ExportPageWritesWhereItsFolderAndFileSay) {
  TExportImport w;
  w.Prepare(true, false, kPartResults, user, false);
  EXPECT_EQ(w.Pages->currentWidget(), w.TabSheet_Export);
  EXPECT_TRUE(w.RadioButton_ToFolder->isChecked());
  EXPECT_FALSE(w.CheckBox_ExportAssignments->isChecked());
  EXPECT_TRUE(w.CheckBox_ExportResults->isChecked());
  EXPECT_EQ(w.Edit_ToFile->text(), "IdaLind.zip");
  EXPECT_EQ(w.ExportFolder(), folder + "/");

  const QString elsewhere = hmtest::FreshDir("win-elsewhere");
  const auto dialog = TExportImport::ChooseSaveFile;
  TExportImport::ChooseSaveFile = [&](QWidget*, const QString&, const QString&) { return elsewhere + "/mine.zip"; };
  w.RadioButton_ToEmail->setChecked(true);
  w.SpeedButton1Click();
  TExportImport::ChooseSaveFile = dialog;
  EXPECT_TRUE(w.RadioButton_ToFolder->isChecked());
  EXPECT_EQ(w.Edit_ToFile->text(), "mine.zip");
  w.Button_ExportClick();
  EXPECT_TRUE(QFileInfo(elsewhere + "/mine.zip").isFile());
  EXPECT_TRUE(w.Idle());
  EXPECT_TRUE(w.Button_Export->isEnabled());
}

}  // namespace
