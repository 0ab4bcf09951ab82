#include "app/TutorActions.h"

#include "kernel/HmtKernel_unit.h"
#include "setup/TutorIntroLesson.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

void ConnectTutorActions(TMainWindows& windows, tHmtKernel& kernel) {
  tHmtMainCommon* common = windows.Common();
  if (!common) return;
  // Only in tutor mode: the exercise pauses while the introduction of its
  // current lesson is open.
  common->SetActionHandler("Action_Tutor_LessonInfo", [&kernel](QAction*, tCallKind) {
    const int e = kernel.CurrentExercise();
    if (!kernel.TutorMode() || e < 1 || e > 12) return;
    kernel.PauseExercise(true);
    struct tResume {
      tHmtKernel& K;
      ~tResume() { K.PauseExercise(false); }
    } resume{kernel};
    ShowTutorLessonIntro(kernel.RightTutorOpen, e);
  });
}
