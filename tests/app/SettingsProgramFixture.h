// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the program tests around the settings: the whole program
// started as a named system user with a program folder of its own (the
// delivered English texts, the answer sounds when asked), closed through
// its main window, and the module state it leaves put back.
#pragma once
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Program.h"
#include "audio/AudioModule.h"
#include "audio/Midi.h"
#include "data/LanguageTexts.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"
#include "ui/HarmonautMain.h"

class TSettingsProgramFixture : public ::testing::Test {
 protected:
  TSettingsProgramFixture(const char* prefix, std::string fullName, std::string login, bool answerSounds)
      : env_(prefix), fullName_(std::move(fullName)), login_(std::move(login)) {
    const QString program = env_.Root + "/program";
    QDir().mkpath(program + "/Language");
    QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", program + "/Language/English.lan");
    if (answerSounds) {
      QDir().mkpath(program + "/Media");
      for (const char* wav : {"Correct.wav", "Wrong.wav"})
        QFile::copy(hmtest::SourceDir() + "/resources/Media/" + wav, program + "/Media/" + wav);
    }
    qputenv("HARMONAUT_PROGRAM_DIR", program.toLocal8Bit());
  }
  void TearDown() override {
    program_.reset();
    ClearLanguageTexts();
    ResetNoteLanguageTables();
    ResetStringTunings();
    AudioModule().MidiVolumeByController = false;
    MidiInDeviceName.clear();
    MidiOutDeviceName.clear();
  }
  void Start() {
    program_ = std::make_unique<THarmonautProgram>();
    program_->OnKernelCreated = [name = hmtest::SystemUser(fullName_, login_)](tHmtKernel& k) {
      k.SystemUserName = name;
      k.ProgramFileAgeDays = [] { return 0; };
    };
    ASSERT_TRUE(program_->Start());
  }
  // Closes through the main window (the close query saves) and ends the run.
  void Close() {
    ASSERT_TRUE(program_->MainWindow()->close());
    program_->Shutdown();
    program_.reset();
  }

  hmtest::TProgramEnvironment env_;
  const QString& root_ = env_.Root;
  std::unique_ptr<THarmonautProgram> program_;

 private:
  std::string fullName_, login_;
};
