// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a tutor lesson: which lessons the user may go to next, which
// one is proposed, and the texts of the proposal and the headline. The
// decision is a plain function of the score and the lesson; the window only
// shows it.
#pragma once

#include <cstdint>

struct tEndLessonInput {
  int Score = 0;          // percent
  int Lesson = 1;         // the user's current lesson, counted from 1
  int LessonCount = 0;    // lessons of the exercise
  int PassMark = 0;       // percent, of the current lesson
  int LowerMark = 0;      // percent, of the current lesson
  bool MaySkip = false;   // the user may go on without passing
};

enum tEndLessonChoice : int { elPrevious = 9, elRepeat = 10, elNext = 11 };

struct tEndLessonDecision {
  bool Passed = false;
  bool Below = false;
  bool Last = false;
  bool First = false;
  bool NextVisible = false;
  bool NextEnabled = false;
  bool PreviousVisible = false;  // visible and enabled together
  tEndLessonChoice Selected = elRepeat;
  int ProposalText = 0;   // language text number
  int HeadlineText = 0;   // language text number; 4320 and 4324 take the score and lesson
  bool HeadlineFormatted = false;
};

tEndLessonDecision DecideEndOfLesson(const tEndLessonInput& in);

// The change of the user's current lesson number for a modal result:
// -1, 0 or +1 for 9, 10, 11; 0 for anything else.
int LessonStepOfResult(int modalResult);
