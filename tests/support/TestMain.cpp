// SPDX-License-Identifier: GPL-3.0-or-later
// Shared main of every test program: a QApplication on the offscreen
// platform and temporary HOME, HARMONAUT_SHARED and HARMONAUT_PROGRAM_DIR,
// so no test touches the user's real data. The tests run in an empty working
// folder of their own: a file written to a relative path lands there, not in
// whatever folder the program was started from, and fails the run.
#include "TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
QTemporaryDir* g_root = nullptr;
}

namespace hmtest {
QString TempRoot() { return g_root ? g_root->path() : QDir::tempPath(); }

QString SourceDir() {
  const char* s = std::getenv("HM_SOURCE_DIR");
  return s ? QString::fromLocal8Bit(s) : QString(HM_SOURCE_DIR_DEFAULT);
}

QString BuiltProgramDir() {
  const char* s = std::getenv("HM_PROGRAM_DIR");
  if (s) return QString::fromLocal8Bit(s);
  return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/harmonaut");
}

QString FreshDir(const QString& name) {
  QDir d(TempRoot() + "/fresh/" + name);
  d.removeRecursively();
  QDir().mkpath(d.path());
  return d.path();
}
}  // namespace hmtest

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  auto root = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/hmtest-XXXXXX");
  g_root = root.get();
  const QString r = root->path();
  for (const char* sub : {"/home", "/shared", "/program", "/xdg-data", "/cwd"}) QDir().mkpath(r + sub);
  QDir::setCurrent(r + "/cwd");
  setenv("HOME", QString(r + "/home").toLocal8Bit().constData(), 1);
  setenv("HARMONAUT_SHARED", QString(r + "/shared").toLocal8Bit().constData(), 1);
  setenv("HARMONAUT_PROGRAM_DIR", QString(r + "/program").toLocal8Bit().constData(), 1);
  setenv("XDG_DATA_HOME", QString(r + "/xdg-data").toLocal8Bit().constData(), 1);

  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  // Every file a test writes has a folder of the test's choosing: one that
  // came through a relative path (a data root left unset, say) is a fault.
  QDirIterator left(r + "/cwd", QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (left.hasNext()) {
    std::fprintf(stderr, "A test wrote to a relative path: %s\n", qPrintable(QDir(r + "/cwd").relativeFilePath(left.next())));
    rc = 1;
  }
  g_root = nullptr;
  return rc;
}
