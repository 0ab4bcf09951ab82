// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of the results area: the results window (Results), the high
// scores, the user information and deleting old results. Creates the results
// window, hands it to the program as IResultsWindow and installs the
// commands' handlers on the common module's actions and the main window's
// items.
#pragma once

class TMainWindows;
class tHmtKernel;
struct TSetupWindows;

// The results mode of the set-up window opens that window (made then if it
// was not yet).
void ConnectResultsActions(TMainWindows& windows, tHmtKernel& kernel, TSetupWindows& setup);
// Frees the results windows (before the windows and the kernel go).
void DisconnectResultsActions(TMainWindows& windows);
