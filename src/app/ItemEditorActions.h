// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window's item editors in the running program: the chord editor
// takes MIDI input of target 16 and the key-light timer's ticks while it is
// open; both editors and the keys dialog are freed before the windows go.
#pragma once

class TMainWindows;

void ConnectItemEditors(TMainWindows& windows);
void FreeItemEditorWindows();
