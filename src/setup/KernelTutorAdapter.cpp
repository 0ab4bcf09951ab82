// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/KernelTutorAdapter.h"

#include <QApplication>
#include <algorithm>

#include "data/DataAxs_Results.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/TutorAxs.h"
#include "setup/TutorEndLesson_Form.h"

namespace {

// Exercises 1..12 and lessons counted from 1: lesson k is entry k-1 of TutorLessons[exNo]. An
// entry without an object gives null, as does any number out of range.
const TTutorItemV5* LessonItem(int exNo, int lesson) {
  if (exNo < 1 || exNo > 12 || lesson < 1) return nullptr;
  const TTutorLessonList& list = TutorLessons[size_t(exNo)];
  if (size_t(lesson) > list.size()) return nullptr;
  const TTutorLessonEntry& entry = list[size_t(lesson - 1)];
  return entry.Object ? &entry.Object->Item : nullptr;
}

}  // namespace

// Registers the kernel's ToneData as the working library, plus a callback that zeroes
// ExerciseLesson when the lessons are cleared, and this object as the lesson host. The destructor
// removes these, so the callback's reference to the kernel is not used after this adapter is gone.
TKernelTutorAdapter::TKernelTutorAdapter(tHmtKernel& kernel) : kernel_(kernel) {
  SetTutorWorkingLibrary(&kernel.ToneData);
  SetTutorLessonsCleared([&kernel] { kernel.ExerciseLesson.fill(0); });
  InstallTutorHeaderReader();
  SetTutorLessonHost(this);
}

TKernelTutorAdapter::~TKernelTutorAdapter() {
  SetTutorLessonHost(nullptr);
  SetTutorLessonsCleared({});
  SetTutorWorkingLibrary(nullptr);
}

bool TKernelTutorAdapter::SelectUserTutor(TFileUserV5& user, bool fallbackAllowed) {
  return ::SelectUserTutor(user, fallbackAllowed);
}

// A tutor counts as loaded while a tutor file name is set.
bool TKernelTutorAdapter::TutorLoaded() const { return !CurrentTutorFile.empty(); }
std::string TKernelTutorAdapter::TutorFile() const { return CurrentTutorFile; }
std::string TKernelTutorAdapter::TutorTitle() const { return TutorLoaded() ? TutorHeader.Title : std::string(); }

// Exercise numbers outside 1..12 have no lessons.
int TKernelTutorAdapter::LessonCount(int exNo) const {
  return exNo >= 1 && exNo <= 12 ? int(TutorLessons[size_t(exNo)].size()) : 0;
}

std::optional<tLessonInfo> TKernelTutorAdapter::Lesson(int exNo, int lesson) const {
  const TTutorItemV5* item = LessonItem(exNo, lesson);
  if (!item) return std::nullopt;
  return tLessonInfo{item->Title, item->Questions, LessonPointValue(*item)};
}

bool TKernelTutorAdapter::CopyLessonSetup(int exNo, int lesson, tExerciseSetupV5& setup) const {
  const TTutorItemV5* item = LessonItem(exNo, lesson);
  if (!item) return false;
  ::CopyLessonSetup(exNo, item->Options.data(), setup);
  return true;
}

void TKernelTutorAdapter::ClearTutorLessons() { ::ClearTutorLessons(); }

// The saved library is copied back only while the tutor's library is active. The flag is cleared
// either way, so a second call changes nothing.
void TKernelTutorAdapter::RestoreUserLibrary() {
  if (TutorToneDataActive) kernel_.ToneData = SavedToneData;
  TutorToneDataActive = false;
}

bool TKernelTutorAdapter::ShowEndTutorLesson(int score, int exNo) {
  return ::ShowEndTutorLesson(score, exNo, QApplication::font());
}

void TKernelTutorAdapter::ShowTutorLessonIntro(bool changeAllowed, int exNo) {
  ::ShowTutorLessonIntro(changeAllowed, exNo);
}

void TKernelTutorAdapter::OpenTutor() { kernel_.Windows().Execute(tControlId::Action_Tutor_Open); }

int TKernelTutorAdapter::CurrentExercise() const { return kernel_.CurrentExercise(); }

void TKernelTutorAdapter::StoreResultsAndReset() {
  uint16_t found = 0;
  uint16_t stored = 0;
  // Mask 0x0FFF asks about exercises 1..12; bit e-1 of found and stored stands for exercise e.
  if (kernel_.ExercisesWithAnswers(0x0FFF, MinAnswersForResult(kernel_.TutorMode()), found))
    stored = kernel_.StoreResults(found, true, false);
  TExerciseBaseClass* ex = kernel_.CurrentExerciseObject();
  const int e = kernel_.CurrentExercise();
  // A practice whose result could not be stored is kept.
  if (ex && !(((found & ~stored) >> (e - 1)) & 1)) ex->ResetExercise(true);
}

void TKernelTutorAdapter::ApplyChosenLesson() {
  // A negative current exercise is passed as 0. The lesson must be applied before the controlled
  // settings and the lesson info are shown.
  kernel_.ApplyTutorLesson(uint8_t(std::max(kernel_.CurrentExercise(), 0)));
  kernel_.ApplyControlledSettings();
  kernel_.ShowLessonInfo();
}
