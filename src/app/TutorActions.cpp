// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TutorActions.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <string>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/FileChList.h"
#include "setup/TutorAxs.h"
#include "setup/TutorIntroLesson.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"

namespace {

tTutorFileChooser g_chooser;

bool ChooseTutorFile(QWidget* owner, QString& file) {
  return g_chooser ? g_chooser(owner, file) : ChooseFile(owner, file, true, false);
}

bool SameFile(const std::string& stored, const QString& chosen) {
  if (stored.empty()) return false;
  const QFileInfo a(QString::fromStdString(ExpandCommonFolderMark(stored)));
  const QFileInfo b(chosen);
  if (a.exists() && b.exists()) return a.canonicalFilePath() == b.canonicalFilePath();
  return a.absoluteFilePath() == b.absoluteFilePath();
}

// The user's tutor becomes the file; a custom tutor starts at its first
// lessons.
void MakeUsersTutor(const std::string& file) {
  if (!CurrentUser) return;
  tTutorSelection& tutor = CurrentUser->User.Tutor;
  TutorKindOfFile(file, tutor);
  if (tutor.TutorKind == 2) {
    const TFileUserV5 def = DefaultUserRecord();
    std::copy(std::begin(def.Tutor.Lessons[2]), std::end(def.Tutor.Lessons[2]), std::begin(tutor.Lessons[2]));
  }
}

}  // namespace

void SetTutorFileChooser(tTutorFileChooser chooser) { g_chooser = std::move(chooser); }

bool OpenChosenTutor(tHmtKernel& kernel, const QString& chosen) {
  const std::string file = chosen.toStdString();
  IKernelWindows& w = kernel.Windows();
  const int e = kernel.CurrentExercise();
  if (e <= 0) {
    // On the start dialog: the tutor of the next tutor training.
    MakeUsersTutor(file);
    ProgramSettingsRec.TutorModeOn = 1;
    w.RefreshTrainingModes();
    w.SelectTrainingMode();
    return true;
  }
  if (!kernel.TutorMode() || SameFile(CurrentTutorFile, chosen)) return false;

  // The answers so far are kept as tutor results, without a question.
  uint16_t found = 0;
  if (kernel.ExercisesWithAnswers(0x0FFF, MinAnswersForResult(true), found)) kernel.StoreResults(found, true, false);
  if (!LoadTutorLessons(file)) return false;
  MakeUsersTutor(file);
  kernel.TutorTitle = TutorHeader.Title;
  kernel.SelectFirstTutorExercise();
  for (int n = 1; n <= 12; ++n)
    if (TExerciseBaseClass* ex = kernel.Exercise(n)) ex->ResetExercise(true);
  const int current = kernel.CurrentExercise();
  if (current >= 1) kernel.ApplyTutorLesson(uint8_t(current));
  kernel.ApplyControlledSettings();
  kernel.ShowLessonInfo();

  // An open introduction shows the new lesson itself (its Change tutor
  // button called us); otherwise the new lesson is introduced now.
  TTutorLessonIntro* intro = TutorLessonIntroForm();
  if (intro && intro->isVisible()) return true;
  TExerciseBaseClass* ex = kernel.CurrentExerciseObject();
  w.StopTimer(tControlId::Timer_AutoNewQuestion);
  if (current >= 1) ShowTutorLessonIntro(kernel.RightTutorOpen, current);
  if (ex && ex->AutoNewQuestionOn) w.StartTimer(tControlId::Timer_AutoNewQuestion);
  return true;
}

void ConnectTutorActions(TMainWindows& windows, tHmtKernel& kernel) {
  tHmtMainCommon* common = windows.Common();
  if (!common) return;
  struct tPause {
    tHmtKernel& K;
    explicit tPause(tHmtKernel& k) : K(k) { K.PauseExercise(true); }
    ~tPause() { K.PauseExercise(false); }
  };

  // Only in tutor mode: the exercise pauses while the introduction of its
  // current lesson is open.
  common->SetActionHandler("Action_Tutor_LessonInfo", [&kernel](QAction*, tCallKind) {
    const int e = kernel.CurrentExercise();
    if (!kernel.TutorMode() || e < 1 || e > 12) return;
    tPause pause(kernel);
    ShowTutorLessonIntro(kernel.RightTutorOpen, e);
  });

  // On the start dialog, or in tutor mode: another tutor. In free practice
  // nothing.
  TMainWindows* owner = &windows;
  common->SetActionHandler("Action_Tutor_Open", [&kernel, owner](QAction*, tCallKind) {
    const int e = kernel.CurrentExercise();
    if (e > 0 && !kernel.TutorMode()) return;
    QString file;
    QWidget* parent = owner->MainWindow();
    if (TTutorLessonIntro* intro = TutorLessonIntroForm(); intro && intro->isVisible()) parent = intro;
    if (e > 0) {
      tPause pause(kernel);
      if (!ChooseTutorFile(parent, file)) return;
    } else if (!ChooseTutorFile(parent, file)) {
      return;
    }
    OpenChosenTutor(kernel, file);
  });
}
