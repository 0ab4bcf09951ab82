// SPDX-License-Identifier: GPL-3.0-or-later
// Support for the tests that run the whole program (or the kernel with its
// real objects): the environment it starts in, an event loop run until a
// condition holds, and an answerer for the modal windows it opens.
#pragma once
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/DataAxs.h"

namespace hmtest {

// Runs the event loop until done() holds or `ms` milliseconds have passed;
// returns done().
bool PumpUntil(const std::function<bool()>& done, int ms = 20000);

// A few rounds of the event loop: what was posted has been handled.
void Pump();

// The program's environment for one test: no sound devices (the null
// output), no MIDI ports, and a fresh data root of its own, named by
// `prefix` and the test's name, with HARMONAUT_SHARED below it. With
// kBuiltProgramFolder the program folder is the build tree's (the English
// texts, the sounds and the courses; only read). What it changed is put back
// when it goes.
class TProgramEnvironment {
 public:
  enum tProgramFolder { kTestProgramFolder, kBuiltProgramFolder };
  explicit TProgramEnvironment(const QString& prefix, tProgramFolder folder = kTestProgramFolder);
  ~TProgramEnvironment();
  TProgramEnvironment(const TProgramEnvironment&) = delete;
  TProgramEnvironment& operator=(const TProgramEnvironment&) = delete;

  // The test's own folder (HARMONAUT_SHARED is its "shared" below it).
  const QString Root;

 private:
  // The variables changed and their values before (none: it was not set).
  std::map<QByteArray, std::optional<QByteArray>> saved_;
  void Set(const char* name, const QByteArray& value);
};

// Little-endian fields of a stored record.
inline uint16_t Word(const QByteArray& b, int offset) {
  return uint16_t(uint8_t(b[offset]) | uint8_t(b[offset + 1]) << 8);
}
inline uint32_t LongWord(const QByteArray& b, int offset) {
  return uint32_t(Word(b, offset)) | uint32_t(Word(b, offset + 2)) << 16;
}

// The system's answer to who is logged in: the full name or the login.
std::function<std::string(bool fullName)> SystemUser(const std::string& fullName, const std::string& login);

// Every kernel the program creates sees `fullName`/`login` as the system's user.
template <class TProgram>
void SetSystemUser(TProgram& program, const std::string& fullName, const std::string& login) {
  program.OnKernelCreated = [name = SystemUser(fullName, login)](auto& kernel) { kernel.SystemUserName = name; };
}

// Starts the program for free practice (tutor mode off) on `exercise`.
template <class TProgram>
void StartOnExercise(TProgram& program, int exercise) {
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  program.Kernel()->SelectExercise(exercise);
  Pump();
  ASSERT_EQ(program.Kernel()->CurrentExercise(), exercise);
}

// Answers modal windows as they open: a handler per window name closes the
// window; one without a handler is recorded and rejected, so an unexpected
// window fails the test instead of blocking it.
class TModalAnswerer {
 public:
  using tHandler = std::function<void(QDialog&)>;
  TModalAnswerer();
  void On(const QString& name, tHandler handler) { handlers_[name] = std::move(handler); }
  // The names of the windows seen, in order.
  std::vector<QString> Seen;

 private:
  void Poll();
  QTimer timer_;
  std::map<QString, tHandler> handlers_;
  QPointer<QDialog> answering_;
};

}  // namespace hmtest
