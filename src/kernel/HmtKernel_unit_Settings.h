// SPDX-License-Identifier: GPL-3.0-or-later
// Plain helpers of the settings application that tests reach directly.
#pragma once

#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

class IKernelSoundOutput;

// Keeps stored window places on a screen of the given size: a height above
// screen height - 128 shrinks to it, a top above 22 moves down to 22, a width
// above the screen width shrinks to it, a negative left becomes 0. Right and
// bottom edges are not checked.
void KeepWindowPositionsOnScreen(tWindowPosition* positions, int count, int screenWidth, int screenHeight);

// Sends the program change of one sound role; program 128 (the drum entry)
// and any value outside MIDI data are not sent.
void SendRoleProgram(IKernelSoundOutput& devices, const tInstrumentSound& sound);

// The transposing-instrument list of the settings dialog: +12 down to -26.
std::vector<std::string> TranspositionEntries();

// Whole days since the program's executable was written (0 when unknown).
int ProgramFileAge();
// The update check is offered for a program file older than 120 whole days,
// but never at the first start.
bool UpdateCheckDue(bool firstStart, int ageDays);
