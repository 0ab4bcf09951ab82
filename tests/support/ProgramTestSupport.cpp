// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramTestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "TestEnv.h"

namespace hmtest {

// Each round handles events for at most 10 ms; done() is asked once more after the loop, so a
// condition met in the last round still counts.
bool PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

void Pump() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

namespace {
// The name goes into a folder name, so '/' becomes '-'; outside a running test it is "no-test".
QString TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? QString::fromUtf8(info->name()).replace('/', '-') : QString("no-test");
}
}  // namespace

TProgramEnvironment::TProgramEnvironment(const QString& prefix, tProgramFolder folder)
    : Root(FreshDir(prefix + TestName())) {
  Set("HARMONAUT_AUDIO", "null");
  Set("HARMONAUT_MIDI_API", "none");
  Set("HARMONAUT_SHARED", (Root + "/shared").toLocal8Bit());
  // Kept also when left as it is: a test may point it elsewhere itself.
  Set("HARMONAUT_PROGRAM_DIR",
      folder == kBuiltProgramFolder ? BuiltProgramDir().toLocal8Bit() : qgetenv("HARMONAUT_PROGRAM_DIR"));
}

TProgramEnvironment::~TProgramEnvironment() {
  // Puts back each changed variable as it was before the first Set, unsetting those that were not
  // set then.
  for (const auto& [name, value] : saved_)
    if (value)
      qputenv(name.constData(), *value);
    else
      qunsetenv(name.constData());
}

void TProgramEnvironment::Set(const char* name, const QByteArray& value) {
  // Only the first value before a change is kept, so setting a name twice still restores the
  // original.
  if (!saved_.count(name))
    saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
  qputenv(name, value);
}

std::function<std::string(bool)> SystemUser(const std::string& fullName, const std::string& login) {
  return [fullName, login](bool full) { return full ? fullName : login; };
}

TModalAnswerer::TModalAnswerer() {
  timer_.setInterval(15);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
  timer_.start();
}

void TModalAnswerer::Poll() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  // answering_ keeps a handler that runs the event loop from being entered again for the dialog it
  // is still answering.
  if (!dialog || dialog == answering_) return;
  answering_ = dialog;
  Seen.push_back(dialog->objectName());
  auto it = handlers_.find(dialog->objectName());
  if (it != handlers_.end())
    it->second(*dialog);
  else
    dialog->reject();
  answering_ = nullptr;
}

}  // namespace hmtest
