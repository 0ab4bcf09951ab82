// SPDX-License-Identifier: GPL-3.0-or-later
// Harmonaut: ear training for music students, teachers and schools.
//
// The start-up, the windows and the teardown live in app/Program; files
// given on the command line (set-ups ".hmt", tutors ".tut") are taken as
// files opened with the program.
#include "app/Program.h"

int main(int argc, char** argv) { return RunHarmonaut(argc, argv); }
