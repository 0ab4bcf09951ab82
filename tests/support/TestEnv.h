// SPDX-License-Identifier: GPL-3.0-or-later
// Test environment: every test program runs with private data folders.
#pragma once
#include <QString>

namespace hmtest {
// Root of this test program's temporary folder (HOME, HARMONAUT_SHARED and
// HARMONAUT_PROGRAM_DIR live below it).
QString TempRoot();
// The source tree (for fixtures under tests/), from HM_SOURCE_DIR.
QString SourceDir();
// The build tree's program folder (<build>/share/harmonaut: the language
// files, the sounds and the courses the build writes), from HM_PROGRAM_DIR,
// else beside the test program as in an installed tree.
QString BuiltProgramDir();
// A fresh empty folder below TempRoot() for one test.
QString FreshDir(const QString& name);
}
