// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorEndLesson.h"

// Next is enabled when the lesson is passed, or when skipping is allowed and the score is not
// below the lower mark. For example, pass 80, lower 50, score 60 with skipping: Next is enabled,
// but Repeat (4318) is proposed. A low score on the first lesson proposes Repeat, not Previous.
tEndLessonDecision DecideEndOfLesson(const tEndLessonInput& in) {
  tEndLessonDecision d;
  d.Last = in.LessonCount <= in.Lesson;
  d.First = in.Lesson <= 1;
  d.Passed = in.Score >= in.PassMark;
  d.Below = in.Score < in.LowerMark;

  d.NextVisible = !d.Last;
  d.NextEnabled = !d.Last && (d.Passed || (in.MaySkip && !d.Below));
  d.PreviousVisible = !d.First;

  if (d.Passed && d.Last) {
    d.Selected = elRepeat;
    d.ProposalText = 4312;
  } else if (d.Passed) {
    d.Selected = elNext;
    d.ProposalText = 4314;
  } else if (d.Below && !d.First) {
    d.Selected = elPrevious;
    d.ProposalText = 4316;
  } else {
    d.Selected = elRepeat;
    d.ProposalText = 4318;
  }

  if (d.Passed && d.Last) {
    d.HeadlineText = 4322;
    d.HeadlineFormatted = false;
  } else {
    d.HeadlineText = in.Score >= 98 ? 4320 : 4324;
    d.HeadlineFormatted = true;
  }
  return d;
}

int LessonStepOfResult(int modalResult) {
  // Gives the result's distance from elRepeat. elRepeat itself, and any result outside
  // elPrevious..elNext, gives 0.
  return modalResult >= elPrevious && modalResult <= elNext ? modalResult - elRepeat : 0;
}
