// SPDX-License-Identifier: GPL-3.0-or-later
// What the layers below the kernel ask of it: the current exercise, a
// pause of it around a modal window, and the kernel's button fitting of a
// window. The kernel implements this and hands it down at start-up with
// SetKernelServices; until then the null services answer (no exercise,
// nothing happens), so nothing ever reaches through nothing.
//
// The exercises' own view of the kernel (lesson end, labels, note input,
// the user's settings) is IExerciseKernel in exercises/ExerciseServices.h;
// the numbered interface texts are in LanguageTexts.h.
#pragma once

class QWidget;

class IKernelServices {
 public:
  virtual ~IKernelServices() = default;
  // 0 = the start dialog, 1..12 an exercise.
  virtual int CurrentExercise() const = 0;
  // Pauses (true) or resumes (false) the current exercise around a modal window.
  virtual void PauseExercise(bool pause) = 0;
  // Push buttons whose Tag is 0 get height 21 and move down 2 pixels.
  virtual void AdjustButtons(QWidget* form) = 0;
};

// The services before the kernel is handed down: no exercise, nothing happens.
class TNullKernelServices : public IKernelServices {
 public:
  int CurrentExercise() const override { return 0; }
  void PauseExercise(bool) override {}
  void AdjustButtons(QWidget*) override {}
};

// Replace the kernel's services; nullptr restores the defaults. The caller
// keeps ownership and restores before the object dies.
void SetKernelServices(IKernelServices* services);
IKernelServices& KernelServices();
