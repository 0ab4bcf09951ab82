// SPDX-License-Identifier: GPL-3.0-or-later
// Turning the running practice of an exercise into a stored result, the end
// of a tutor lesson, and files handed to the program.
#include <algorithm>
#include <exception>

#include <QtGlobal>
#include <filesystem>
#include <memory>
#include <vector>

#include "data/DataAxs.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "data/ExerciseTraits.h"
#include "data/Seams.h"
#include "data/MessageBox.h"
#include "exercises/ExerciseBase.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"

namespace {

// Shortens long item names before they are cut to length.
std::string WithoutSpaces(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

}  // namespace

// Exercises that score correct answers give a rounded percentage: 7 of 9 gives (700 + 4) / 9 = 78.
// Other exercises give the truncated mean score per answer: a sum of 450 over 6 answers gives 75.
// With no questions the result is 0.
int PracticeScorePercent(int exNo, int32_t questions, int32_t scoreSum) {
  if (questions <= 0) return 0;
  if (ExTraits(exNo).ScoresCorrectAnswers) return int((int64_t(scoreSum) * 100 + questions / 2) / questions);
  return int(scoreSum / questions);
}

// Bit n-1 of mask and of found stands for exercise n. An exercise counts when it exists and has at
// least minCount questions; the return value says whether any did.
bool tHmtKernel::ExercisesWithAnswers(uint16_t mask, int32_t minCount, uint16_t& found) const {
  found = 0;
  for (int n = 1; n <= 12; ++n)
    if (((mask >> (n - 1)) & 1) && Ex[n] && Ex[n]->Questions >= minCount) found |= uint16_t(1u << (n - 1));
  return found != 0;
}

// Returns the note for the first exercise that has some answers but fewer than minCount, or an
// empty string when none is short.
std::string tHmtKernel::ShortPracticeNote(int32_t minCount) const {
  for (int n = 1; n <= 12; ++n)
    if (Ex[n] && Ex[n]->Questions > 0 && Ex[n]->Questions < minCount)
      return FormatText(LanguageTextOr(5940, "Practices with fewer than %d answers are not saved.").toStdString(),
                        {minCount});
  return std::string();
}

int tHmtKernel::AskToStorePractices(const std::string& caption, const std::string& text, const std::string& note,
                                    uint32_t flags) {
  // The exercises stay paused while the box is open; the destructor resumes them even if the box
  // throws.
  struct tAway {
    tHmtKernel& K;
    tPauseData Data;
    explicit tAway(tHmtKernel& k) : K(k) { K.PauseExercise(true, Data); }
    ~tAway() { K.PauseExercise(false, Data); }
  } away(*this);
  return ShowMessageBox(caption, text, note, flags);
}

int tHmtKernel::LessonOfUser(int exNo) const {
  // Exercises 1 to 20 and tutor kinds 0 to 2 index the user's lesson table. Anything else, or no
  // user, gives lesson 0.
  if (!CurrentUser || exNo < 1 || exNo > 20) return 0;
  const tTutorSelection& t = CurrentUser->User.Tutor;
  if (t.TutorKind < 0 || t.TutorKind > 2) return 0;
  return t.Lessons[t.TutorKind][exNo - 1];
}

bool tHmtKernel::BuildResult(int n, bool tutor, TFileResultHeadV5& head, std::vector<tChordResultNameItem>& items) {
  TExerciseBaseClass* ex = Exercise(n);
  // Nothing is built for a missing exercise or one without answers; StoreExerciseResult then
  // treats it as done.
  if (!ex || ex->Questions <= 0) return false;
  // The running span is added up; timing goes on, so that a practice begun
  // right after this one (a reset follows a stored result) is timed again.
  if (ex->AnswerStart > 0) {
    ex->StopAnswerTiming();
    ex->StartAnswerTiming();
  }
  // Answers given are never dropped for want of a start stamp: the practice
  // then began at least its answering time ago.
  if (ex->FirstStartTime < 1.0) ex->FirstStartTime = ExerciseNow() - std::max(0.0, ex->AnswerTime);

  head = TFileResultHeadV5{};
  items.clear();
  head.UserId = CurrentUser ? CurrentUser->User.UserId : 0;
  head.ExerciseId = uint16_t(n);
  head.Date = ex->FirstStartTime;
  head.Duration = ex->PracticeLength();
  head.AnswerTime = ex->AnswerTime;
  if (tutor) {
    head.Tutor.Assign(TutorTitle);
    int lesson = LessonOfUser(n);
    // A result never names a lesson outside the loaded course.
    const int count = Tutor().TutorLoaded() ? Tutor().LessonCount(n) : 0;
    // For example, lesson 0 of a 15-lesson course is stored as lesson 1, and lesson 20 as lesson
    // 15. Without a loaded course the lesson is kept as it is.
    if (count > 0) lesson = std::clamp(lesson, 1, count);
    std::optional<tLessonInfo> info;
    try {
      info = LessonInfoOf(n, lesson);
    } catch (...) {
      // A lesson the course cannot describe leaves the result without lesson details.
    }
    if (info) {
      head.LessonName.Assign(info->Title);
      head.LessonQuestions = int16_t(info->Questions);
    }
    // A negative lesson is stored as 0.
    head.LessonNumber = uint16_t(std::max(lesson, 0));
  } else {
    // What the results window and the report show: "Customized", or the
    // set-up file's name with its extension (cut at a character boundary).
    head.LessonName.Assign(SetupFileCaption(SetupFileName));
  }
  // The counts are 16-bit; this throw makes StoreResults report the exercise as failed.
  if (ex->Questions > 65535) throw std::runtime_error("too many questions to store");
  head.Counts[0].Asked = uint16_t(ex->Questions);
  // Exercises that do not score correct answers store the mean score per answer in place of a
  // count of correct answers.
  head.Counts[0].Correct =
      ExTraits(n).ScoresCorrectAnswers ? uint16_t(ex->ScoreSum) : uint16_t(ex->Questions ? ex->ScoreSum / ex->Questions : 0);

  const tExerciseClassEntry* cls = ExerciseClassOf(n);
  if (ExTraits(n).KeepsItemCounts && cls && cls->Items) {
    int builtIn = 0;
    const std::vector<tExerciseItemCount> counts = cls->Items(*ex, builtIn);
    // Items 1 to builtIn are the built-in ones, and up to 37 of them fill the fixed slots of
    // Counts. Items above builtIn, up to 120, become named entries. With builtIn 40, items 1..37
    // go to Counts, 38..40 are left out, and 41 onward are listed.
    builtIn = std::clamp(builtIn, 0, 120);
    for (int i = 1; i <= std::min<int>(builtIn, 37) && i <= int(counts.size()); ++i) {
      head.Counts[i].Correct = counts[i - 1].Correct;
      head.Counts[i].Asked = counts[i - 1].Asked;
    }
    for (int i = builtIn + 1; i <= 120 && i <= int(counts.size()); ++i) {
      const tExerciseItemCount& c = counts[i - 1];
      // Named items that were never asked are left out.
      if (c.Asked == 0) continue;
      tChordResultNameItem item;
      item.Correct = c.Correct;
      item.Asked = c.Asked;
      // A name longer than 51 characters first loses its spaces and is then cut to 51, so shorter
      // names keep their spaces.
      item.Name.Assign(c.Name.size() > 51 ? WithoutSpaces(c.Name).substr(0, 51) : c.Name);
      items.push_back(item);
    }
  }
  return true;
}

bool tHmtKernel::StoreExerciseResult(int n, bool tutor, bool previewOnly) {
  TFileResultHeadV5 head;
  std::vector<tChordResultNameItem> items;
  // Having no answers is not an error, so the exercise counts as stored.
  if (!BuildResult(n, tutor, head, items)) return true;  // nothing to store
  if (previewOnly) {
    // A preview keeps only the fractional part of the date (45000.75 becomes 0.75). It is kept in
    // memory with state 1 and is not written.
    head.Date -= static_cast<int64_t>(head.Date);
    CurrentResults[n].Head = head;
    CurrentResults[n].Items.assign(items.begin(), items.end());
    CurrentResults[n].State = 1;
    return true;
  }
  // Only a failed write reports failure, and then the list and the high score are left untouched.
  if (!AppendResult(head, items)) return false;
  // The open result list is updated only when it belongs to the current user. It is then sorted
  // again so the new entry takes its place.
  if (ResultList && CurrentUser && ResultListOwner == CurrentUser->User.UserId) {
    auto info = std::make_shared<TResultInfo>();
    info->Head = head;
    info->Items.assign(items.begin(), items.end());
    info->State = 2;
    ResultList->push_back({ResultSortKey(n, head.Date), info});
    SortResultEntries(*ResultList);
  }
  if (tutor && Tutor().TutorLoaded()) {
    const std::optional<tLessonInfo> info = LessonInfoOf(n, head.LessonNumber);
    // The high score gets the lesson's points, or 0 when the course does not describe the lesson.
    AddHighscoreEntry(Tutor().TutorFile(), head, items, info ? info->Points : 0);
  }
  return true;
}

uint16_t tHmtKernel::StoreResults(uint16_t mask, bool tutor, bool previewOnly) {
  uint16_t stored = 0;
  std::string failed;
  // Bit n-1 of mask selects exercise n. The returned mask has the same layout and holds only the
  // exercises that were stored.
  for (int n = 1; n <= 12; ++n) {
    if (!((mask >> (n - 1)) & 1)) continue;
    bool ok = false;
    try {
      ok = StoreExerciseResult(n, tutor, previewOnly);
    } catch (const std::exception&) {
      // A std::exception fails only this exercise; the others are still tried.
      ok = false;
    }
    if (ok)
      stored |= uint16_t(1u << (n - 1));
    else
      failed += (failed.empty() ? "" : ", ") + std::to_string(n);
  }
  if (!failed.empty())
    ShowErrorBox("Error storing results",
                 "The results of exercise " + failed + " could not be stored. They are kept so you can try again.");
  return stored;
}

void tHmtKernel::OpenDocumentFile(const std::string& fileName) {
  try {
    std::error_code ec;
    // Files that are missing or not regular, or that are opened with no user, are ignored. Passing
    // the error_code keeps is_regular_file from throwing.
    if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec) || !CurrentUser) return;
    const std::string ext = std::filesystem::path(fileName).extension().string();
    TFileUserV5& user = CurrentUser->User;
    // The extension comparison is case-sensitive, and any other extension changes nothing. Stored
    // paths are cut to 255 characters.
    if (ext == ".hmt") {
      user.LastSetupFile.Assign(fileName.substr(0, 255));
      ProgramSettingsRec.TutorModeOn = 0;
    } else if (ext == ".tut") {
      // Opening the custom tutor already chosen keeps its lesson progress. A different file
      // becomes the custom tutor (kind 2), and its lesson table is reset from the default user
      // record.
      if (user.Tutor.CustomTutorFile.Str() != fileName) {
        user.Tutor.CustomTutorFile.Assign(fileName.substr(0, 255));
        user.Tutor.TutorKind = 2;
        const TFileUserV5 def = DefaultUserRecord();
        std::copy(std::begin(def.Tutor.Lessons[2]), std::end(def.Tutor.Lessons[2]), std::begin(user.Tutor.Lessons[2]));
      }
      // Tutor mode is switched on in both cases.
      ProgramSettingsRec.TutorModeOn = 1;
    }
  } catch (...) {
    qWarning("The opened document could not be taken over: %s", fileName.c_str());
  }
}

void tHmtKernel::AddCustomLessons() {
  try {
    std::string answer = "10";
    if (!Prompts().InputBox("Custom add lessons", "Please enter the number of lessons to add", answer)) return;
    // A non-numeric answer makes stoi throw, which ends in the warning below.
    const int lessons = std::stoi(answer);
    if (!CurrentUser || lessons <= 0 || lessons > 1000) return;
    // The lessons are those of the standard course, whatever the user follows.
    TFileUserV5 standard = CurrentUser->User;
    standard.Tutor.TutorKind = 0;
    if (!Tutor().SelectUserTutor(standard, true)) return;
    const std::string title = Tutor().TutorTitle();
    constexpr int kExercise = 1;
    // The built-in items of exercise 1 are those below its first custom item, at most 37 so that
    // they fit Counts.
    const int builtIn = std::clamp<int>(ExTraits(kExercise).FirstCustomItem - 1, 0, 37);
    const double now = ExerciseNow();
    for (int lesson = 1; lesson <= lessons; ++lesson) {
      const int runs = Random(3);
      for (int run = 1; run <= runs; ++run) {
        const std::optional<tLessonInfo> info = Tutor().Lesson(kExercise, lesson);
        const int questions = std::clamp(info ? info->Questions : 0, 0, 65535);
        TFileResultHeadV5 head{};
        head.UserId = CurrentUser->User.UserId;
        head.ExerciseId = kExercise;
        head.Tutor.Assign(title);
        if (info) head.LessonName.Assign(info->Title);
        head.LessonNumber = uint16_t(lesson);
        head.LessonQuestions = int16_t(std::min(questions, 32767));
        // Each lesson lies 3.0 before the next, and the last lands just after now. Lesson 10 of
        // 10, run 1, gives now + 0.31 + 0.12 + 0.10 = now + 0.53. Runs of one lesson are 0.12
        // apart.
        head.Date = now - 3.0 * (lessons - lesson) + 0.31 + 0.12 * run + 0.01 * lesson;
        // The duration grows with the number of questions, and the answering time is half of it.
        head.Duration = (Random(20) / 100000.0 + 0.00025) * questions;
        head.AnswerTime = head.Duration / 2;
        // The lesson's built-in items share its questions.
        std::vector<int> selected;
        auto setup = std::make_unique<tExerciseSetupV5>();
        if (Tutor().CopyLessonSetup(kExercise, lesson, *setup))
          for (int i = 1; i <= builtIn; ++i)
            if (setup->Ex1.Items[i - 1]) selected.push_back(i);
        uint32_t correctSum = 0;
        for (const int i : selected) {
          // Questions are split by integer division: 20 questions over 3 items give 6 each, while
          // the total asked stays 20.
          const int asked = questions / int(selected.size());
          // Later runs lose less: each run before the last takes 10 more points off, a random cut
          // comes on top, and the result never goes below 0.
          const int correct = std::max(0, asked * (100 - 10 * (runs - run) - Random(60)) / 100);
          head.Counts[i].Asked = uint16_t(asked);
          head.Counts[i].Correct = uint16_t(correct);
          correctSum += uint32_t(correct);
        }
        // The total correct is the sum over the items, capped at 65535.
        head.Counts[0].Correct = uint16_t(std::min<uint32_t>(correctSum, 65535));
        head.Counts[0].Asked = uint16_t(questions);
        AppendResult(head, {});
      }
    }
  } catch (...) {
    qWarning("The test results could not all be made.");
  }
}
