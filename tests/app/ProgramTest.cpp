// SPDX-License-Identifier: GPL-3.0-or-later
// The program as main() runs it: the real main window and common module,
// the kernel with its devices (no sound, no MIDI ports) on an empty data
// root, closed through the main window's close query.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QScreen>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "audio/AudioNotice.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/LanguageTexts.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PictureRegistry.h"
#include "ui/AMCbRb.h"
#include "ui/HarmonautMain.h"
#include "ui/SkinPictures.h"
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

// A notice of the sound layer (no output device: the program plays silently)
// comes from its own thread and is shown once, in a window, with what to do.
TEST_F(ProgramTest, SilentSoundIsSaidOnceInAWindow) {
  ASSERT_TRUE(program_.Start());
  hmtest::Pump();
  boxes_.Shown.clear();
  // A notice of its own: each text is shown once a run.
  const std::string text = "No audio output device was found (test notice); the program plays silently.";
  std::thread([&] { AudioNotice(text); }).join();
  AudioNotice(text);
  hmtest::Pump();
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption.toStdString(), text);
  EXPECT_TRUE(boxes_.Shown[0].Message.contains("sound output")) << boxes_.Shown[0].Message.toStdString();
}

// On a small screen (the test platform's is 800 x 600) the window fits it
// and the start dialog's Begin can be reached without maximising.
TEST_F(ProgramTest, TheWindowFitsTheScreenAndBeginIsInView) {
  ASSERT_TRUE(program_.Start());
  hmtest::Pump();
  QWidget* main = program_.MainWindow();
  const QRect room = main->screen()->availableGeometry();
  EXPECT_LE(main->width(), room.width());
  EXPECT_LE(main->height(), room.height()) << main->width() << "x" << main->height();
  QWidget* begin = main->findChild<QWidget*>("Button_Begin");
  ASSERT_NE(begin, nullptr);
  ASSERT_TRUE(begin->isVisible());
  const QRect shown(begin->mapTo(main, QPoint(0, 0)), begin->size());
  EXPECT_TRUE(main->rect().contains(shown)) << shown.x() << "," << shown.y();
}

TEST_F(ProgramTest, ChoosingAnExerciseOnTheToolBarEntersIt) {
  ASSERT_TRUE(program_.Start());
  program_.Windows()->Windows()->Execute(kExerciseActionIds[1]);
  EXPECT_EQ(program_.Kernel()->CurrentExercise(), 1);
}

int ModeOf(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(ProgramTest, AfterAFirstStartEveryUserMayChangeTheSettingsStore) {
  ASSERT_TRUE(program_.Start());
  ASSERT_TRUE(program_.Kernel()->FirstStart());
  const std::string store = SettingsStoreFolder + "reg.ini";
  ASSERT_EQ(::chmod(store.c_str(), 0600), 0);
  EXPECT_TRUE(program_.MainWindow()->close());
  program_.Shutdown();
  EXPECT_EQ(ModeOf(store), 0666);

  // A store left for its owner only (as an earlier version could leave
  // it) is opened up again by the owner's next start.
  ASSERT_EQ(::chmod(store.c_str(), 0600), 0);
  THarmonautProgram again;
  hmtest::SetSystemUser(again, "Tess Tester", "tess");
  ASSERT_TRUE(again.Start());
  EXPECT_FALSE(again.Kernel()->FirstStart());
  EXPECT_EQ(ModeOf(store), 0666);
  EXPECT_TRUE(again.MainWindow()->close());
  again.Shutdown();
  EXPECT_EQ(ModeOf(store), 0666);
}

TEST_F(ProgramTest, DataRootOnANetworkVolumeStopsBeforeTheMainWindowOpens) {
  ClearLanguageTexts();  // texts an earlier program of this process loaded
  program_.OnKernelCreated = [](tHmtKernel& kernel) {
    kernel.SystemUserName = hmtest::SystemUser("Tess Tester", "tess");
    kernel.LocalVolumeCheck = [](const std::string&) { return false; };
  };
  EXPECT_FALSE(program_.Start());
  ASSERT_NE(program_.MainWindow(), nullptr);
  EXPECT_FALSE(program_.MainWindow()->isVisible());
  // The last word of the start-up says why, also without a language file
  // (this program folder has none).
  ASSERT_FALSE(boxes_.Shown.empty());
  EXPECT_TRUE(LanguageText(5050).isEmpty());
  EXPECT_TRUE(boxes_.Shown.back().Caption.contains("network")) << boxes_.Shown.back().Caption.toStdString();
  // The teardown still runs, and after this first start the store is open to all.
  const std::string store = SettingsStoreFolder + "reg.ini";
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(store)));
  ASSERT_EQ(::chmod(store.c_str(), 0600), 0);
  program_.Shutdown();
  EXPECT_EQ(ModeOf(store), 0666);
}

TEST_F(ProgramTest, SetupFileOnTheCommandLineIsOfferedAsTheLastSetup) {
  const std::string setup = (env_.Root + "/Intervals.hmt").toStdString();
  ASSERT_TRUE(SaveExerciseFile(setup, DefaultExerciseSetup(), false));
  const std::string missing = (env_.Root + "/Gone.hmt").toStdString();
  ASSERT_TRUE(program_.Start({setup, missing}));
  ASSERT_TRUE(CurrentUser);
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str(), setup);  // the missing one changes nothing
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  auto* load = program_.MainWindow()->findChild<TAMRadioButton*>("RadioButton_LoadExSetup");
  ASSERT_NE(load, nullptr);
  EXPECT_TRUE(load->isVisible());
  EXPECT_TRUE(load->isEnabled());
}

TEST_F(ProgramTest, MissingSkinPictureStopsStartUpNamingIt) {
  Pictures::Withdraw("Image_PlayQuestion");
  const bool started = program_.Start();
  Pictures::ClearOverrides();
  EXPECT_FALSE(started);
  EXPECT_EQ(program_.MainWindow(), nullptr);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_EQ(boxes_.Shown[0].Caption, SkinPictureMissingText("Image_PlayQuestion"));
}

}  // namespace
