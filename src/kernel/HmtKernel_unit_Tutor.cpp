// SPDX-License-Identifier: GPL-3.0-or-later
// Tutor lessons in the kernel: the end of a lesson, applying a lesson's
// options, the lesson labels, entering and leaving tutor mode.
#include <algorithm>
#include <exception>

#include <QtGlobal>

#include "data/DataAxs.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelModule.h"

namespace {

// Converts the language text of the given number to a std::string, so it can be joined with the
// kernel's std::string captions.
std::string TutorText(int number) { return LanguageText(number).toStdString(); }

}  // namespace

// A null tutor falls back to the module's silent tutor, so tutor_ is never null after this call.
void tHmtKernel::SetTutor(IKernelTutor* tutor) { tutor_ = tutor ? tutor : &KernelModule().SilentTutor(); }

// tutor_ can still be null before SetTutor has run; the silent tutor stands in until then.
IKernelTutor& tHmtKernel::Tutor() const { return tutor_ ? *tutor_ : KernelModule().SilentTutor(); }

// When LessonLookup is set, it alone answers and the tutor is not asked.
std::optional<tLessonInfo> tHmtKernel::LessonInfoOf(int exNo, int lesson) const {
  if (LessonLookup) return LessonLookup(exNo, lesson);
  return Tutor().Lesson(exNo, lesson);
}

// Returns true when the end of a lesson was handled: a next lesson started, tutor mode left, or
// the store failed and the end was put off. Returns false when tutor mode is off, there is no
// exercise or user, the lesson is not yet complete, or an exception occurs.
bool tHmtKernel::CheckTutorLessonEnd() {
  const int e = currentExercise;
  TExerciseBaseClass* ex = Exercise(e);
  if (!tutorMode || !ex || !CurrentUser || CurrentUser->User.Tutor.TutorKind < 0) return false;
  try {
    const int lesson = LessonOfUser(e);
    // If the lesson's question count cannot be read, an error box is shown and the lesson ends
    // after 25 questions.
    int q = 25;
    const std::optional<tLessonInfo> info = LessonInfoOf(e, lesson);
    if (info)
      q = info->Questions;
    else
      ShowErrorBox("Error reading Tutor question count. Exercise=" + std::to_string(e) +
                       " Lesson=" + std::to_string(lesson),
                   std::string());
    if (ex->Questions < q) return false;
    // Set for the whole handling of the lesson end and cleared again on every way out of this
    // method, including both catch branches.
    LessonFinished = true;
    ex->StopPlaying(false, false);
    // Exercise e owns bit e-1, e.g. e=3 gives 0x0004. StoreResults hands back the bits it stored,
    // so any other answer means this exercise's results were not stored.
    const uint16_t bit = uint16_t(1u << (e - 1));
    // A lesson with no questions has nothing to store and goes straight on to the score and the
    // end dialog.
    if (ex->Questions > 0 && StoreResults(bit, true, false) != bit) {
      // The lesson's answers could not be stored: they stay, and the lesson
      // ends once they can be (at the next answer).
      LessonFinished = false;
      return true;
    }
    const int score = PracticeScorePercent(e, ex->Questions, ex->ScoreSum);
    // A true answer means a lesson was chosen in the end dialog. ApplyTutorLesson then looks up
    // the user's lesson again and applies its set-up.
    if (Tutor().ShowEndTutorLesson(score, e)) {
      ApplyTutorLesson(uint8_t(e));
      ApplyControlledSettings();
      ShowLessonInfo();
      ex->ResetExercise(true);
      // The counter starts the chosen lesson from its first question, not
      // from where the finished one ended.
      ShowLessonInfo();
      // Answer timing starts only after the intro has been shown, so the time spent on the intro
      // is not counted.
      Tutor().ShowTutorLessonIntro(RightTutorOpen, e);
      ex->StartAnswerTiming();
      if (ex->AutoNewQuestionOn) Controls().StartTimer(tControlId::Timer_AutoNewQuestion);
    } else {
      // Closed without a choice: tutor mode ends as if Action_Tutor had been
      // unticked.
      ex->ResetExercise(true);
      // The tick is cleared first because SetTutorMode(false) takes tutorMode from the tick of
      // Action_Tutor.
      Controls().SetChecked(tControlId::Action_Tutor, false);
      SetTutorMode(false);
    }
    LessonFinished = false;
    return true;
  } catch (const std::exception&) {
    LessonFinished = false;
    return false;
  } catch (...) {
    LessonFinished = false;
    return false;
  }
}

// Only kinds 0..2 count as valid. A negative value or, for example, 3 gives -1.
int tHmtKernel::CurrentTutorKind() const {
  if (!CurrentUser) return -1;
  const int kind = CurrentUser->User.Tutor.TutorKind;
  return kind >= 0 && kind <= 2 ? kind : -1;
}

// e must be 1..12. An e of 0 shows an error box, while a value above 12 is ignored without a
// message.
void tHmtKernel::ApplyTutorLesson(uint8_t e) {
  if (e == 0) {
    ShowErrorBox("Ex=0!", std::string());
    return;
  }
  if (e > 12 || !CurrentUser || CurrentUser->User.Tutor.TutorKind < 0) return;
  const int lesson = LessonOfUser(e);
  // The user's lesson must lie in 1..LessonCount(e). If it does not, neither the set-up nor
  // ExerciseLesson is touched.
  if (lesson < 1 || lesson > Tutor().LessonCount(e)) return;
  if (!Tutor().CopyLessonSetup(e, lesson, ExerciseSetup)) return;
  const std::optional<tLessonInfo> info = LessonInfoOf(e, lesson);
  // Applies the set-up to this exercise's bit only. When the lesson info is missing, the question
  // count passed is 0.
  ApplySetupToExercises(uint16_t(1u << (e - 1)), info ? info->Questions : 0);
  // Records the applied lesson, so that SetTutorMode reapplies it only when the user's lesson
  // number has changed.
  ExerciseLesson[e] = lesson;
}

// Any exception is only logged, so the labels may be left partly updated.
void tHmtKernel::ShowLessonInfo() {
  IKernelControls& w = Controls();
  try {
    const int e = currentExercise;
    TExerciseBaseClass* ex = Exercise(e);
    if (ex && tutorMode && Tutor().TutorLoaded() && CurrentUser && CurrentUser->User.Tutor.TutorKind >= 0) {
      // A stored lesson below 1 is shown as lesson 1.
      const int lesson = std::max(LessonOfUser(e), 1);
      const int lessons = Tutor().LessonCount(e);
      const std::optional<tLessonInfo> info = LessonInfoOf(e, lesson);
      const int q = info ? info->Questions : 0;
      // The question under way, or the last one answered; a lesson begun
      // again counts from its first question (the answer flag of the last
      // lesson's final question is still set then).
      const int k = ex->Questions + (ex->Answered && ex->Questions > 0 ? 0 : 1);
      const std::string title = info ? info->Title : std::string();
      w.SetHint(tControlId::Label_LessonInfo1, title);
      // The hint holds the bare title, the caption the title in quotes.
      w.SetCaption(tControlId::Label_LessonInfo1, "\"" + title + "\"");
      w.SetCaption(tControlId::Label_LessonInfo2, FormatText(TutorText(4306), {k, q}));
      const std::string place = FormatText(TutorText(4304), {lesson, lessons});
      SetWindowCaption(TutorTitle + " - " + place);
      w.SetHint(tControlId::PaintBox_TutorHead, TutorTitle + "\r\n" + place);
    } else {
      w.SetCaption(tControlId::Label_LessonInfo1, std::string());
      w.SetCaption(tControlId::Label_LessonInfo2, std::string());
    }
  } catch (...) {
    qWarning("The lesson captions could not be updated.");
  }
}

// TutorStepArmed stays false while the exercise actions are enabled and another exercise is
// selected. If no exercise has lessons, first stays 0 and SelectExercise(0) is called. Returns
// whether the current exercise was kept.
bool tHmtKernel::SelectFirstTutorExercise() {
  IKernelControls& w = Controls();
  TutorStepArmed = false;
  int first = 0;
  for (int n = 1; n <= 12; ++n) {
    const bool lessons = ExerciseAvailable(n) && Tutor().LessonCount(n) > 0;
    w.SetEnabled(kExerciseActionIds[n], lessons);
    if (lessons && first == 0) first = n;
  }
  const int e = currentExercise;
  // The current exercise is kept only if it is 1..12, available and has at least one lesson.
  const bool kept = e >= 1 && e <= 12 && ExerciseAvailable(e) && Tutor().LessonCount(e) > 0;
  if (!kept) SelectExercise(first);
  TutorStepArmed = true;
  return kept;
}

// Compares the lesson numbers from before SelectUserTutor with those after it. Each difference
// becomes a line such as "exercise 3: 15 -> 12 (1..12)", and the changed record is then saved.
// Needs CurrentUser to be non-null.
void tHmtKernel::KeepHeldLessonNumbers(const TFileUserV5& before) {
  TFileUserV5& user = CurrentUser->User;
  const int kind = user.Tutor.TutorKind;
  if (kind < 0 || kind > 2) return;
  std::string held;
  for (int e = 1; e <= 12; ++e) {
    // Lessons is indexed by tutor kind and then by exercise minus one.
    const int32_t was = before.Tutor.Lessons[kind][e - 1];
    const int32_t now = user.Tutor.Lessons[kind][e - 1];
    if (was == now) continue;
    held += "\r\nexercise " + std::to_string(e) + ": " + std::to_string(was) + " -> " + std::to_string(now) + " (1.." +
            std::to_string(Tutor().LessonCount(e)) + ")";
  }
  if (held.empty()) return;
  ShowErrorBox("Lesson numbers outside the course were corrected", "The stored lesson numbers of " +
                                                                       user.UserName.Str() +
                                                                       " lay outside the lessons of the course:" + held);
  if (!SaveUser(user, true)) ShowErrorBox("The user record could not be saved.", user.UserName.Str());
}

// With lessonOnly true, tutor mode is neither entered nor left; only the lesson of the current
// exercise is reapplied and its intro shown.
void tHmtKernel::SetTutorMode(bool lessonOnly) {
  IKernelControls& w = Controls();
  if (!lessonOnly) {
    // Entering tutor mode needs AskSaveChangedSetup to agree. If it does not, the tick is removed
    // and nothing else changes.
    if (w.Checked(tControlId::Action_Tutor) && !AskSaveChangedSetup()) {
      w.SetChecked(tControlId::Action_Tutor, false);
      return;
    }
    // tutorMode follows the tick, so the caller sets Action_Tutor before calling.
    tutorMode = w.Checked(tControlId::Action_Tutor);
    ProgramSettingsRec.TutorModeOn = tutorMode ? 1 : 0;
    if (tutorMode) {
      // The copy is taken before SelectUserTutor, which may change the stored lesson numbers that
      // KeepHeldLessonNumbers compares. Without a user, a default record is copied.
      const TFileUserV5 before = CurrentUser ? CurrentUser->User : TFileUserV5{};
      if (!CurrentUser || !Tutor().SelectUserTutor(CurrentUser->User, RightTutorOpen)) {
        // No tutor to load: the tick goes again and nothing has changed.
        // (Running Action_Tutor here would enter this branch again, as the
        // action's handler is this routine.)
        w.SetChecked(tControlId::Action_Tutor, false);
        tutorMode = false;
        ProgramSettingsRec.TutorModeOn = 0;
        return;
      }
      TutorTitle = Tutor().TutorTitle();
      KeepHeldLessonNumbers(before);
      // The free practices: stored as at quit, from the same number of answers.
      uint16_t found = 0;
      uint16_t kept = 0;
      const int least = MinAnswersForResult(false);
      // 0x0FFF covers exercises 1..12. The store question is asked only when some exercise has at
      // least the required number of answers.
      if (ExercisesWithAnswers(0x0FFF, least, found) &&
          AskToStorePractices(TutorText(5008), TutorText(98), ShortPracticeNote(least), MB_YESNO_QUESTION) == IDYES)
        kept = found & uint16_t(~StoreResults(found, false, false));
      SelectFirstTutorExercise();
      // Every other exercise is reset, so the lessons start without the free practices' answers.
      for (int n = 1; n <= 12; ++n)
        if (TExerciseBaseClass* ex = Exercise(n); ex && !((kept >> (n - 1)) & 1)) ex->ResetExercise(true);
    } else {
      // The timers stop before the results are stored and the exercises reset.
      for (tControlId t :
           {tControlId::Timer_AutoNewQuestion, tControlId::Timer_AnswerTimeLimit, tControlId::Timer_AutoRepeatQuestion})
        w.StopTimer(t);
      uint16_t found = 0;
      uint16_t kept = 0;
      // Leaving uses MinAnswersForResult(true) and stores without asking, while entering used
      // false and asked first.
      if (ExercisesWithAnswers(0x0FFF, MinAnswersForResult(true), found))
        kept = found & uint16_t(~StoreResults(found, true, false));
      // Practices whose results could not be stored are kept.
      for (int n = 1; n <= 12; ++n)
        if (TExerciseBaseClass* ex = Exercise(n); ex && !((kept >> (n - 1)) & 1)) ex->ResetExercise(true);
      // While Action_TutorEdit is ticked, the tutor's lessons and the ExerciseLesson record stay
      // loaded.
      if (!w.Checked(tControlId::Action_TutorEdit)) {
        Tutor().ClearTutorLessons();
        ExerciseLesson.fill(0);
      }
      // The user's own library and set-up come back.
      Tutor().RestoreUserLibrary();
      // NamedSetup 1 reloads the user's last set-up file; any other value reloads the autosave
      // file.
      if (CurrentUser && CurrentUser->User.NamedSetup == 1)
        LoadExerciseSetup(CurrentUser->User.LastSetupFile.Str(), true);
      else
        LoadExerciseSetup(AutosaveFileName(), true);
      ApplyControlledSettings();
      for (int n = 1; n <= 12; ++n) w.SetEnabled(kExerciseActionIds[n], ExerciseAvailable(n));
    }
    // Set-up file actions are only available outside tutor mode. Saving also needs a modified
    // set-up.
    const bool setupFiles = RightSetupFiles && !tutorMode;
    w.SetEnabled(tControlId::Action_ExSetup, setupFiles);
    w.SetEnabled(tControlId::Action_LoadExSetup, setupFiles);
    w.SetEnabled(tControlId::Action_SaveAsExSetup, setupFiles);
    w.SetEnabled(tControlId::Action_SaveExSetup, setupFiles && SetupModified);
    w.SetEnabled(tControlId::Action_ResetResults, RightTutorOpen);
    w.SetEnabled(tControlId::Action_UsersStatistics, RightUserMaintenance && currentExercise > 0);
    w.SetEnabled(tControlId::Action_Tutor_Open, RightTutorOpen && (currentExercise <= 0 || tutorMode));
    w.SetEnabled(tControlId::Action_Tutor_LessonInfo, tutorMode);
  }

  // The lesson of the current exercise.
  const int e = currentExercise;
  TExerciseBaseClass* ex = Exercise(e);
  // Both branches above, as well as the lessonOnly call, end here. Outside tutor mode, or without
  // an exercise, nothing more happens.
  if (!tutorMode || !ex) return;
  try {
    if (LessonOfUser(e) != ExerciseLesson[e]) ApplyTutorLesson(uint8_t(e));
    ApplyControlledSettings();
    ShowLessonInfo();
  } catch (const std::exception& err) {
    ShowErrorBox("Error updating exercise with tutor lesson", err.what());
  } catch (...) {
    ShowErrorBox("Error updating exercise with tutor lesson", std::string());
  }
  // The new-question timer and the answer timing stop while the intro is shown. Both start again
  // afterwards, the timer only when auto new question is on.
  w.StopTimer(tControlId::Timer_AutoNewQuestion);
  ex->StopAnswerTiming();
  Tutor().ShowTutorLessonIntro(RightTutorOpen, e);
  ex->StartAnswerTiming();
  if (ex->AutoNewQuestionOn) w.StartTimer(tControlId::Timer_AutoNewQuestion);
}
