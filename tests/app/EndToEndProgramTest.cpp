// SPDX-License-Identifier: GPL-3.0-or-later
// The program from an empty data root to a stored result, as a user with a
// MIDI keyboard runs it: a set-up file handed over on the command line, its
// training mode and chord identification chosen in the window, five chords
// asked and answered on the keys (the key presses arrive as the MIDI input
// thread posts them), and the main window closed with its close button,
// saying Yes to storing the results. The files are then read byte by byte
// by their record tables.
#include <QAbstractButton>
#include <QDir>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "ClickOn.h"
#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/SharedRegistry.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "exercises/ExerciseScreen.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScreenStaff.h"
#include "ui/AMCbRb.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/MidiKeys.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::LongWord;
using hmtest::Pump;
using hmtest::Word;

// CRC-32 as the record tables give it: reflected polynomial 0xEDB88320,
// initial value all ones, result inverted.
uint32_t Crc32(const QByteArray& bytes, int from, int count) {
  uint32_t crc = 0xFFFFFFFFu;
  for (int i = from; i < from + count; ++i) {
    crc ^= uint8_t(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
  }
  return ~crc;
}

// A string of capacity N at offset: a length byte and the characters.
std::string StoredString(const QByteArray& b, int offset, int capacity) {
  const int length = std::min(int(uint8_t(b[offset])), capacity);
  return b.mid(offset + 1, length).toStdString();
}

using hmtest::ClickOn;

TEST(EndToEndProgram, FiveChordsAnsweredOnMidiKeysAreStoredWhenTheWindowClosesWithYes) {
  const hmtest::TProgramEnvironment env("end-to-end-app-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals;  // nothing else may open on its own
  THarmonautProgram program;
  hmtest::SetSystemUser(program, "Mia Midi", "mia");

  // The set-up the user practises with, handed over as the program starts.
  ASSERT_TRUE(QDir().mkpath(env.Root + "/sets"));
  const std::string setupFile = (env.Root + "/sets/Chords.hmt").toStdString();
  ASSERT_TRUE(SaveExerciseFile(setupFile, DefaultExerciseSetup(), false));
  ASSERT_TRUE(program.Start({setupFile}));
  THarmonautMain& main = *program.MainWindow();
  IKernelWindows& w = *program.Windows()->Windows();
  tHmtKernel& kernel = *program.Kernel();
  ASSERT_TRUE(CurrentUser);
  const int userId = CurrentUser->User.UserId;
  EXPECT_EQ(CurrentUser->User.LastSetupFile.Str(), setupFile);
  EXPECT_EQ(ProgramSettingsRec.TutorModeOn, 0);
  main.resize(1000, 760);
  Pump();

  // The F clef chosen earlier for the item exercises comes back.
  ProgramSettingsRec.ProgressionDisplay[0] = 4;

  // The start dialog's "load set-up" mode, then chord identification on the tool bar.
  ASSERT_NO_FATAL_FAILURE(ClickOn(main.findChild<TAMRadioButton*>("RadioButton_LoadExSetup")));
  ASSERT_NO_FATAL_FAILURE(ClickOn(main.findChild<QToolButton*>("Toolb_ChordID")));
  ASSERT_EQ(kernel.CurrentExercise(), 1);
  EXPECT_FALSE(kernel.TutorMode());
  EXPECT_EQ(kernel.SetupFileName, setupFile);
  EXPECT_TRUE(w.Checked(tControlId::Action_Clef_F));
  auto& ex = dynamic_cast<tExTonesID&>(*kernel.Exercise(1));

  // Answers on the MIDI keyboard, checked with the tool bar's Check.
  if (!w.Checked(tControlId::Action_AnswerInput_MidiIn)) w.Execute(tControlId::Action_AnswerInput_MidiIn);
  ASSERT_TRUE(w.Checked(tControlId::Action_AnswerInput_MidiIn));
  auto* sheet = dynamic_cast<TSheet*>(program.Windows()->Common()->ExerciseScreen()->Staff(1));
  ASSERT_NE(sheet, nullptr);
  for (int q = 1; q <= 5; ++q) {
    SCOPED_TRACE(q);
    w.Execute(tControlId::Action_ExCtrl_NewQuestion);
    EXPECT_EQ(int(sheet->Clef), kClefSingleF);
    ASSERT_NO_FATAL_FAILURE(hmtest::AnswerOnKeys(ex));
    w.Execute(tControlId::Action_ExCtrl_Button4);  // Check
    ASSERT_EQ(ex.Questions, q);
    EXPECT_TRUE(ex.LastCorrect);
  }

  // The window's close button; the results are stored on Yes.
  boxes.Shown.clear();
  boxes.Script({IDYES});
  EXPECT_TRUE(main.close());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Flags, uint32_t(MB_YESNOCANCEL_QUESTION));
  program.Shutdown();

  // One result of five questions, by the result head's table (294 bytes:
  // the built-in chords need no named items).
  QFile results(QString::fromStdString(DataFolder() + ResultFileNameOf(userId)));
  ASSERT_TRUE(results.open(QIODevice::ReadOnly)) << results.fileName().toStdString();
  const QByteArray r = results.readAll();
  ASSERT_EQ(r.size(), 294);
  EXPECT_EQ(Word(r, 0), userId);
  EXPECT_EQ(Word(r, 2), 1);  // chord identification
  double start = 0, working = 0;
  std::memcpy(&start, r.constData() + 4, 8);
  std::memcpy(&working, r.constData() + 12, 8);
  EXPECT_GT(start, 45000.0);  // a date of this century
  EXPECT_GT(working, 0.0);
  EXPECT_LT(working, 1.0);    // less than a day
  EXPECT_EQ(StoredString(r, 28, 51), "");  // no tutor in free practice
  EXPECT_NE(StoredString(r, 80, 51).find("Chords"), std::string::npos) << StoredString(r, 80, 51);
  EXPECT_EQ(Word(r, 132), 0);  // no lesson
  EXPECT_EQ(Word(r, 134), 0);
  EXPECT_EQ(Word(r, 136), 5);  // correct
  EXPECT_EQ(Word(r, 138), 5);  // questions
  int itemsCorrect = 0, itemsAsked = 0;
  for (int pair = 1; pair <= 37; ++pair) {
    itemsCorrect += Word(r, 136 + 4 * pair);
    itemsAsked += Word(r, 138 + 4 * pair);
  }
  EXPECT_EQ(itemsCorrect, 5);
  EXPECT_EQ(itemsAsked, 5);
  EXPECT_EQ(Word(r, 288), 0);  // named items
  EXPECT_EQ(LongWord(r, 290), Crc32(r, 0, 290));

  // The user record names the set-up last used (1,256-byte records).
  QFile users(QString::fromStdString(DataFolder() + "Users.da5"));
  ASSERT_TRUE(users.open(QIODevice::ReadOnly));
  const QByteArray all = users.readAll();
  ASSERT_EQ(all.size() % 1256, 0);
  int found = 0;
  for (int at = 0; at + 1256 <= all.size(); at += 1256) {
    const QByteArray u = all.mid(at, 1256);
    if (Word(u, 0) != userId) continue;
    ++found;
    EXPECT_EQ(StoredString(u, 4, 31), "mia");
    EXPECT_EQ(uint8_t(u[491]), 1);  // the set-up source: the last set-up file
    EXPECT_EQ(StoredString(u, 992, 255), setupFile);
    EXPECT_EQ(LongWord(u, 1252), Crc32(u, 0, 1252));
  }
  EXPECT_EQ(found, 1);

  // The settings and the settings store are written.
  EXPECT_GT(QFileInfo(QString::fromStdString(DataFolder() + "Setting.da5")).size(), 0);
  EXPECT_GT(QFileInfo(QString::fromStdString(SettingsStoreFolder + "reg.ini")).size(), 0);
  EXPECT_TRUE(modals.Seen.empty());
}

}  // namespace
