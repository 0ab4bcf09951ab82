// SPDX-License-Identifier: GPL-3.0-or-later
// What the data, theory, audio and exercise layers need of the application
// kernel: its state (current exercise, tutor mode, answer time limit, the
// open program-settings dialog, the first-start flags), the off-screen
// bitmaps it owns and the few operations they call. The kernel implements
// this and hands it down at start-up with SetKernelServices; until then the
// defaults answer (no exercise, nothing happens), so nothing ever reaches
// through nothing.
//
// The exercises' own view of the kernel (lesson end, labels, note input,
// the user's settings) is IExerciseKernel in exercises/ExerciseServices.h;
// the numbered interface texts are in LanguageTexts.h.
#pragma once

#include <cstdint>

class QImage;
class QString;
class QWidget;

// The kernel's off-screen bitmaps (drawn into by the screen instruments).
enum class TOffscreenBitmap { Staff, Piano, PianoKey, Guitar, Rhythm };

class IKernelServices {
 public:
  virtual ~IKernelServices() = default;

  // State (read only for the lower layers).
  // 0 = the start dialog, 1..12 an exercise.
  virtual int CurrentExercise() const { return 0; }
  virtual bool TutorMode() const { return false; }
  // Seconds, 0 = no limit.
  virtual uint8_t AnswerTimeLimit() const { return 0; }
  virtual bool ProgramSettingsOpen() const { return false; }
  // The first start on this computer (read once from the settings store).
  virtual bool FirstStart() const { return false; }
  virtual bool FirstStartWizard() const { return false; }

  // An off-screen bitmap without fixed size; the caller resizes it at every
  // paint (one drawing at a time). The default keeps one of its own each.
  virtual QImage& OffscreenBitmap(TOffscreenBitmap which);

  // Operations.
  // Pauses (true) or resumes (false) the current exercise around a modal window.
  virtual void PauseExercise(bool pause) {}
  // Loads a language file; groups 1 start-up texts, 4 the microphone wizard.
  virtual void LoadLanguageFile(const QString& fileName, int groups) {}
  // Button glyph lists of a group (8: the custom tuning editor).
  virtual void BuildImageLists(int group) {}
  // Push buttons whose Tag is 0 get height 21 and move down 2 pixels.
  virtual void AdjustButtons(QWidget* form) {}
  virtual void SetTempo(int beatsPerMinute) {}
  virtual void ClearAccidentalActions() {}
  // Writes value into LessonQuestions of each exercise in mask (bit n-1 =
  // exercise n), then loads its settings.
  virtual void ApplySetupToExercises(uint16_t mask, int32_t value) {}
  virtual void ApplyControlledSettings() {}
};

// Replace the kernel's services; nullptr restores the defaults. The caller
// keeps ownership and restores before the object dies.
void SetKernelServices(IKernelServices* services);
IKernelServices& KernelServices();
