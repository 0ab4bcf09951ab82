// SPDX-License-Identifier: GPL-3.0-or-later
// The tutor where no set-up layer is installed: every role of IKernelTutor
// answered silently. No tutor is loaded or can be selected, there are no
// lessons and no lesson options, forgetting the tutor or giving back the
// user's item library does nothing, and neither lesson window opens (the
// end-of-lesson window reports that no lesson was chosen). The kernel uses it
// until a tutor is handed over (tHmtKernel::SetTutor).
#pragma once

#include <optional>
#include <string>

#include "kernel/KernelTutor.h"

class TNullKernelTutor : public IKernelTutor {
 public:
  bool SelectUserTutor(TFileUserV5&, bool) override { return false; }
  bool TutorLoaded() const override { return false; }
  std::string TutorFile() const override { return {}; }
  std::string TutorTitle() const override { return {}; }
  int LessonCount(int) const override { return 0; }
  std::optional<tLessonInfo> Lesson(int, int) const override { return std::nullopt; }
  bool CopyLessonSetup(int, int, tExerciseSetupV5&) const override { return false; }
  void ClearTutorLessons() override {}
  void RestoreUserLibrary() override {}
  bool ShowEndTutorLesson(int, int) override { return false; }
  void ShowTutorLessonIntro(bool, int) override {}
};
