// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel layer's module object: the one owner of the program's kernel
// with its devices and the receiver of the messages posted to it, of the
// exercise class table the kernel makes its exercises from, of the results
// window the kernel and the set-up window reach (the results module hands it
// over), of the language loader (LanguageBinder()) and of the silent
// windows, devices and tutor a kernel uses until it is given its own. It
// also knows the kernel object that lives at the moment (Kernel()): the
// program's, or one a test makes.
//
// Start order: Init registers the exercise classes, makes the kernel (the
// exercises' kernel), reads the first-start flag, makes the devices (they
// open the program's MIDI output and input in the audio module; they are the
// exercises' sound, the microphone's events go to the kernel), the receiver
// of posted messages, and opens the stored MIDI devices. Start runs the
// kernel's start-up and gives the devices the settings' sounds.
//
// Stop order (Deinit):
//   1. the MIDI input, closed in the audio module: no packet arrives while
//      the kernel closes;
//   2. the kernel's shutdown (microphone closed, tutor lessons cleared, the
//      user let go);
//   3. the receiver of posted messages;
//   4. the exercises' sound and the devices (the MIDI output closes);
//   5. the kernel, no longer the exercises' kernel;
//   6. after a first start, the settings store opened to every user.
// The audio module stops after it (the program's order).
#pragma once

#include <array>
#include <memory>

#include "data/NonCopyable.h"
#include "kernel/ExerciseFactory.h"

class IKernelDevices;
class IKernelTutor;
class IKernelWindows;
class IResultsWindow;
class TLanguageBinder;
class tHmtKernel;
class TAudioDevices;
struct TAudioDeviceParts;

class TKernelModule : private TNonCopyable {
 public:
  TKernelModule();
  ~TKernelModule();

  // Makes the program's kernel and its devices (a second call keeps the
  // first). The windows and the tutor may be null (the silent ones) and stay
  // the caller's. Posted messages reach the kernel through the program's
  // poster unless the windows take them (receiveMessages false).
  tHmtKernel& Init(IKernelWindows* windows = nullptr, IKernelTutor* tutor = nullptr, bool receiveMessages = true);
  // The same with the devices' parts given (tests: recording ports).
  tHmtKernel& Init(IKernelWindows* windows, IKernelTutor* tutor, bool receiveMessages, TAudioDeviceParts devices);
  // The kernel's start-up; false when the program must not run its event
  // loop (or there is no kernel).
  bool Start();
  // Frees what Init made, in the order above; safe to call more than once.
  void Deinit();

  // The program's kernel and devices between Init and Deinit, else null.
  tHmtKernel* ProgramKernel() const;
  TAudioDevices* Devices() const;

  // The kernel object that lives now, else null. Every kernel object
  // announces itself when made and leaves when freed.
  tHmtKernel* Kernel() const { return kernel_; }
  void KernelMade(tHmtKernel* kernel) { kernel_ = kernel; }
  void KernelFreed(const tHmtKernel* kernel) {
    if (kernel_ == kernel) kernel_ = nullptr;
  }

  // The results window, while the results layer has handed one over.
  IResultsWindow* ResultsWindow() const { return resultsWindow_; }
  void AttachResultsWindow(IResultsWindow* window) { resultsWindow_ = window; }
  // Only when window is the one attached.
  void DetachResultsWindow(const IResultsWindow* window) {
    if (resultsWindow_ == window) resultsWindow_ = nullptr;
  }

  // The exercise classes of exercises 1..12 (entry 0 unused).
  std::array<tExerciseClassEntry, 13> Classes;

  // The program's language loader.
  TLanguageBinder& LanguageBinder();

  // What a kernel uses where it has been given nothing.
  IKernelWindows& SilentWindows();
  IKernelDevices& SilentDevices();
  IKernelTutor& SilentTutor();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  tHmtKernel* kernel_ = nullptr;
  IResultsWindow* resultsWindow_ = nullptr;
};

// The process's kernel module. Never destroyed: a kernel made outside the
// program (tests) may still announce itself late.
TKernelModule& KernelModule();
