// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up below the windows that is not a module's: the
// settings store and folders before anything else, and the files handed to
// the program. The kernel with its devices is the kernel module's
// (KernelModule.h); the program's main block runs these around the modules
// and the windows it creates; the end-to-end tests run them with the
// kernel's silent windows.
#pragma once

#include <string>
#include <vector>

class tHmtKernel;

// The settings store, the data and documents folders and the locale's names,
// before any window exists.
void InitProgram();

// Files handed to the program (command line, opened with it): set-up
// (".hmt") and tutor (".tut") files are taken as the open-documents event
// takes them; other arguments are ignored.
void OpenDocumentFiles(tHmtKernel& kernel, const std::vector<std::string>& files);
