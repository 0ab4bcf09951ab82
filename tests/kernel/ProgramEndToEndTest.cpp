// SPDX-License-Identifier: GPL-3.0-or-later
// The program from start to close with its real objects: the data store on
// an empty data root, the kernel with the built-in exercise classes, the
// audio layer without devices (its null output still plays in real time and
// posts the sequencer's calls), and MIDI keys arriving as the MIDI thread
// posts them. The windows are the headless ones.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include <gtest/gtest.h>

#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "audio/WindowMessages.h"
#include "data/Crc32.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelModule.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/HeadlessWindows.h"
#include "kernel/platform/ProgramStart.h"
#include "support/MidiKeys.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::LongWord;
using hmtest::Word;

TEST(ProgramEndToEnd, FivePracticeAnswersAreStoredWhenClosingWithYes) {
  const hmtest::TProgramEnvironment env("end-to-end-");
  TScriptedMessageBoxes boxes;

  InitProgram();
  THeadlessWindows windows;
  AudioModule().Init();
  tHmtKernel& kernel = KernelModule().Init(&windows, nullptr);
  kernel.SystemUserName = hmtest::SystemUser("Tess Tester", "tess");
  ASSERT_TRUE(KernelModule().Start());
  ASSERT_TRUE(CurrentUser);
  const int userId = CurrentUser->User.UserId;
  EXPECT_EQ(CurrentUser->User.UserName.Str(), "tess");
  EXPECT_EQ(kernel.CurrentExercise(), 0);

  // A named set-up, then chord identification answered on a MIDI keyboard.
  const std::string setupFile = DocumentsFolder + "Chords.hmt";
  ASSERT_TRUE(SaveExerciseFile(setupFile, DefaultExerciseSetup(), false));
  CurrentUser->User.LastSetupFile.Assign(setupFile);
  CurrentUser->User.NamedSetup = 1;
  ProgramSettingsRec.TutorModeOn = 0;  // free practice, as chosen in the start dialog
  kernel.SelectExercise(1);
  EXPECT_EQ(kernel.SetupFileName, setupFile);
  ASSERT_EQ(kernel.CurrentExercise(), 1);
  auto& ex = dynamic_cast<tExTonesID&>(*kernel.Exercise(1));
  windows.SetChecked(tControlId::Action_AnswerInput_MidiIn, true);
  kernel.Devices().StartMidiInput(1);  // what the answer-input action does

  for (int q = 1; q <= 5; ++q) {
    SCOPED_TRACE(q);
    ex.NewQuestion();
    ASSERT_NO_FATAL_FAILURE(hmtest::AnswerOnKeys(ex));
    ex.CheckAnswer();
    EXPECT_EQ(ex.Questions, q);
    EXPECT_TRUE(ex.LastCorrect);
  }

  boxes.Script({IDYES});
  ASSERT_TRUE(kernel.CloseQuery());
  KernelModule().Deinit();
  AudioModule().Deinit();

  // One record of five questions with a valid CRC, by the record's table.
  QFile results(QString::fromStdString(DataFolder() + ResultFileNameOf(userId)));
  ASSERT_TRUE(results.open(QIODevice::ReadOnly)) << results.fileName().toStdString();
  const QByteArray bytes = results.readAll();
  ASSERT_EQ(bytes.size(), 294);  // built-in chords only: no named items
  EXPECT_EQ(Word(bytes, 0), userId);
  EXPECT_EQ(Word(bytes, 2), 1);
  EXPECT_EQ(Word(bytes, 136), 5);  // correct
  EXPECT_EQ(Word(bytes, 138), 5);  // questions
  EXPECT_EQ(Word(bytes, 288), 0);  // item count
  EXPECT_EQ(LongWord(bytes, 290), RecordCrc32(bytes.constData(), 290));

  // The user names the set-up last used; the settings and the store are written.
  UserList.reset();
  CurrentUser.reset();
  ASSERT_TRUE(FindUser(userId, std::string(), true));
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str(), setupFile);
  EXPECT_EQ(CurrentUser->User.NamedSetup, 1);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(SettingsFilePath())).size() > 0);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(SettingsStoreFolder + "reg.ini")));
}

}  // namespace
