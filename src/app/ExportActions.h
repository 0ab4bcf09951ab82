// SPDX-License-Identifier: GPL-3.0-or-later
// The export and import commands of the File menu: export by e-mail, to a
// folder, the advanced export window, and importing a package. Installs
// their handlers and the mail composer the export uses.
#pragma once

#include <QString>

#include <functional>

class TMainWindows;
class tHmtKernel;
class QAction;
class QWidget;

void ConnectExportActions(TMainWindows& windows, tHmtKernel& kernel);
// Frees the window (before the windows and the kernel go).
void DisconnectExportActions();

// The export command by its menu item's Tag (1 = by e-mail, 2 and 4 = what
// to export, 8 = the advanced window).
void ExportCommand(tHmtKernel& kernel, int tag, QWidget* parent);
// In tutor mode the tutor is left first (tutorAction triggered).
void ImportCommand(tHmtKernel& kernel, QWidget* parent, QAction* tutorAction);

// How the folder of an export to disk is chosen (tests answer without a
// dialog); empty = Cancel.
using tExportFolderChooser = std::function<QString(QWidget* parent, const QString& caption, const QString& folder)>;
void SetExportFolderChooser(tExportFolderChooser chooser);
