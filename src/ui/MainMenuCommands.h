// SPDX-License-Identifier: GPL-3.0-or-later
// Plain commands of the main window's menus that are not actions of the
// common module: program settings, MIDI devices, the two MIDI resets,
// playing the tonic, adding an interval to the answer, the update check,
// the web page and the feedback mail. BindMainMenuCommands makes them the
// click handlers of their menu items; the update offer at start-up runs the
// update check's item the same way.
#pragma once

#include <QString>

class tHmtKernel;
class tHmtMainCommon;

void BindMainMenuCommands(tHmtMainCommon& common, tHmtKernel& kernel);

// The commands one by one (the tests drive them).
void PlayTonicCommand(tHmtKernel& kernel);
// Tag -8..8: a staff step below (negative) or above the question's lowest tone.
void AddIntervalCommand(tHmtKernel& kernel, int tag);
// With an update address set: opens it with the build, system and language
// query (an error box names the address when no browser starts). Without:
// says which version is installed and where updates come from.
void UpdateCheckCommand();
void WebSiteCommand();
// With a feedback address set: a new mail to it; without: the support page.
void FeedbackCommand();

// What the update check says when no update address is set.
QString InstalledVersionText();
