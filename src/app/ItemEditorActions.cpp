// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemEditorActions.h"

#include "setup/Chrdedit.h"
#include "setup/RootsNkeys.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

// Routes the main window's chord-editor hooks to the chord editor: whether it is open, and its
// MIDI input.
void ConnectItemEditors(TMainWindows& windows) {
  tMainWindowHooks& hooks = windows.Hooks();
  hooks.ChordEditorOpen = [] { return ChordEditIsOpen(); };
  hooks.ChordEditorMidiIn = [](int32_t message) { ChordEditMidiIn(message); };
  // Without a common module the key-light timer's ticks never reach the chord editor.
  if (tHmtMainCommon* common = windows.Common()) common->ChordEditorTimerTick = [] { return ChordEditTimerTick(); };
}

void FreeItemEditorWindows() {
  FreeItemEditors();
  FreeRootsNkeysForm();
}
