// Test environment: every test program runs with private data folders.
#pragma once
#include <QString>

namespace hmtest {
// Root of this test program's temporary folder (HOME, HARMONAUT_SHARED and
// HARMONAUT_PROGRAM_DIR live below it).
QString TempRoot();
// The source tree (for fixtures under tests/), from HM_SOURCE_DIR.
QString SourceDir();
// A fresh empty folder below TempRoot() for one test.
QString FreshDir(const QString& name);
}
