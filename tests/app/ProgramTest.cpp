// The program as main() runs it: the real main window and common module,
// the kernel with its devices (no sound, no MIDI ports) on an empty data
// root, closed through the main window's close query.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HarmonautMain.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hmtest::SetSystemUser(program_, "Tess Tester", "tess");
  }
  void TearDown() override { program_.Shutdown(); }

  hmtest::TProgramEnvironment env_{"program-"};
  TScriptedMessageBoxes boxes_;
  THarmonautProgram program_;
};

TEST_F(ProgramTest, StartsOnAnEmptyDataRootAndClosesWithoutQuestions) {
  ASSERT_TRUE(program_.Start());
  ASSERT_NE(program_.MainWindow(), nullptr);
  EXPECT_TRUE(program_.MainWindow()->isVisible());
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.UserName.Str(), "tess");
  EXPECT_EQ(CurrentUser->User.Access, xsStudioUser);
  EXPECT_EQ(program_.Kernel()->CurrentExercise(), 0);

  boxes_.Shown.clear();
  EXPECT_TRUE(program_.MainWindow()->close());
  EXPECT_TRUE(boxes_.Shown.empty()) << boxes_.Shown.front().Message.toStdString();
  program_.Shutdown();
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(SettingsStoreFolder + "reg.ini")));
}

TEST_F(ProgramTest, ChoosingAnExerciseOnTheToolBarEntersIt) {
  ASSERT_TRUE(program_.Start());
  program_.Windows()->Windows()->Execute(kExerciseActionNames[1]);
  EXPECT_EQ(program_.Kernel()->CurrentExercise(), 1);
}

}  // namespace
