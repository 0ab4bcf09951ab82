// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up and shutdown below the windows: the settings store
// and folders, the exercise classes, the kernel with its devices and the
// tutor, and the way back. The program's main block runs these around the
// windows it creates; the end-to-end tests run them with the kernel's silent
// windows.
#pragma once

#include <memory>
#include <string>
#include <vector>

class IKernelTutor;
class IKernelWindows;
class tHmtKernel;
class TAudioDevices;
class TKernelMessageReceiver;

// The settings store, the data and documents folders and the locale's names,
// before any window exists.
void InitProgram();

struct TProgramObjects {
  std::unique_ptr<tHmtKernel> Kernel;
  std::unique_ptr<TAudioDevices> Devices;
  std::unique_ptr<TKernelMessageReceiver> Receiver;

  TProgramObjects();
  ~TProgramObjects();
  TProgramObjects(const TProgramObjects&) = delete;
  TProgramObjects& operator=(const TProgramObjects&) = delete;
};

// Creates the kernel (wired as the exercises' kernel) and the devices
// (wired as the exercises' sound, opening the stored MIDI devices). The
// windows and the tutor may be null (the silent defaults) and stay the
// caller's. Posted messages reach the kernel through the program's poster
// unless the windows take them (receiveMessages false).
void CreateKernel(TProgramObjects& p, IKernelWindows* windows, IKernelTutor* tutor, bool receiveMessages = true);

// The kernel's start-up; false when the program must not run its event loop.
bool StartKernel(TProgramObjects& p);

// Files handed to the program (command line, opened with it): set-up
// (".hmt") and tutor (".tut") files are taken as the open-documents event
// takes them; other arguments are ignored.
void OpenDocumentFiles(tHmtKernel& kernel, const std::vector<std::string>& files);

// The teardown after the event loop.
void ShutdownProgram(TProgramObjects& p);
