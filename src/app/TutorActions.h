// SPDX-License-Identifier: GPL-3.0-or-later
// The common module's tutor commands that reach the tutor reader and the
// lesson windows of the set-up subsystem:
//  - Action_Tutor_LessonInfo (also a click on the main window's lesson
//    labels): the introduction of the current lesson;
//  - Action_Tutor_Open (also the lesson introduction's Change tutor button
//    and the start dialog's tutor button): another tutor file, chosen in a
//    file chooser, becomes the user's tutor.
#pragma once

#include <functional>

class QString;
class QWidget;
class TMainWindows;
class tHmtKernel;

// Installs the commands' handlers; the kernel and the windows outlive them.
void ConnectTutorActions(TMainWindows& windows, tHmtKernel& kernel);

// How a tutor file is chosen: true with the file's full path in `file`.
// The default runs the program's file chooser for tutors (ChooseFile);
// tests install their own. An empty function puts the default back.
using tTutorFileChooser = std::function<bool(QWidget* owner, QString& file)>;
void SetTutorFileChooser(tTutorFileChooser chooser);

// What Action_Tutor_Open does with a chosen file (exposed for tests that
// bypass the chooser). False when nothing changed.
bool OpenChosenTutor(tHmtKernel& kernel, const QString& file);
