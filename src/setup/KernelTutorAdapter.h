// SPDX-License-Identifier: GPL-3.0-or-later
// The tutor lessons as the kernel sees them (IKernelTutor) over the tutor
// reader and the two lesson windows, and the kernel as the lesson windows
// see it (ITutorLessonHost).
#pragma once

#include "kernel/KernelTutor.h"
#include "setup/TutorIntroLesson.h"

class tHmtKernel;

class TKernelTutorAdapter final : public IKernelTutor, public ITutorLessonHost {
 public:
  // Makes the kernel's item library the tutor reader's working library, lets
  // the reader clear the exercises' lesson numbers and becomes the lesson
  // windows' host.
  explicit TKernelTutorAdapter(tHmtKernel& kernel);
  ~TKernelTutorAdapter() override;

  bool SelectUserTutor(TFileUserV5& user, bool fallbackAllowed) override;
  bool TutorLoaded() const override;
  std::string TutorFile() const override;
  std::string TutorTitle() const override;
  int LessonCount(int exNo) const override;
  std::optional<tLessonInfo> Lesson(int exNo, int lesson) const override;
  bool CopyLessonSetup(int exNo, int lesson, tExerciseSetupV5& setup) const override;
  void ClearTutorLessons() override;
  void RestoreUserLibrary() override;
  bool ShowEndTutorLesson(int score, int exNo) override;
  void ShowTutorLessonIntro(bool changeAllowed, int exNo) override;

  // ITutorLessonHost
  void OpenTutor() override;
  int CurrentExercise() const override;
  void StoreResultsAndReset() override;
  void ApplyChosenLesson() override;

 private:
  tHmtKernel& kernel_;
};
