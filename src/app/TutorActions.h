// The common module's tutor commands that open the lesson windows of the
// set-up subsystem: the lesson information (Action_Tutor_LessonInfo, also
// reached by clicking the lesson labels of the main window).
#pragma once

class TMainWindows;
class tHmtKernel;

// Installs the commands' handlers; the kernel and the windows outlive them.
void ConnectTutorActions(TMainWindows& windows, tHmtKernel& kernel);
