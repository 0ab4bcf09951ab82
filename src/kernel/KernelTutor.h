// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel needs of the tutor lessons, which live in the set-up layer
// above it: the user's tutor, the lessons of each exercise, a lesson's
// options, the tutor's item library, and the two lesson windows. The set-up
// layer implements this and the program hands it to the kernel at start-up
// (tHmtKernel::SetTutor); until then the kernel uses TNullKernelTutor
// (NullKernelTutor.h), where there is no tutor to follow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TFileUserV5;
struct tExerciseSetupV5;

// One lesson of the loaded tutor as the kernel uses it.
struct tLessonInfo {
  std::string Title;
  int32_t Questions = 0;
  int32_t Points = 0;
};

class IKernelTutor {
 public:
  virtual ~IKernelTutor() = default;

  // Loads the user's tutor (the standard one when the user's can't be loaded
  // and fallbackAllowed); may set the user's tutor kind. False when none.
  virtual bool SelectUserTutor(TFileUserV5& user, bool fallbackAllowed) = 0;
  // Whether a tutor is loaded, its file and title.
  virtual bool TutorLoaded() const = 0;
  virtual std::string TutorFile() const = 0;
  virtual std::string TutorTitle() const = 0;
  // The number of lessons of exercise exNo (1..12) in the loaded tutor.
  virtual int LessonCount(int exNo) const = 0;
  // Lesson number lesson (from 1) of exercise exNo; nothing when there is no such lesson.
  virtual std::optional<tLessonInfo> Lesson(int exNo, int lesson) const = 0;
  // Puts the lesson's option record into exercise exNo's slot of setup;
  // false when there is no such lesson.
  virtual bool CopyLessonSetup(int exNo, int lesson, tExerciseSetupV5& setup) const = 0;
  // Forgets the loaded tutor.
  virtual void ClearTutorLessons() = 0;
  // The user's own item library comes back when a tutor's is active.
  virtual void RestoreUserLibrary() = 0;

  // The end-of-lesson window: true when the user chose a lesson (the user's
  // lesson number of the exercise has then moved by -1, 0 or +1).
  virtual bool ShowEndTutorLesson(int score, int exNo) = 0;
  // The lesson-introduction window for exercise exNo.
  virtual void ShowTutorLessonIntro(bool changeAllowed, int exNo) = 0;
};
