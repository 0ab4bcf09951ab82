// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "setup/TutorEndLesson.h"

namespace {

// Each row gives score, lesson, count, pass mark, lower mark and may-skip. A score equal to the
// pass mark selects Next, and one equal to the lower mark selects Repeat. Passing a lesson at or
// past the count hides Next and selects Repeat. Below the lower mark, Previous is selected unless
// this is lesson 1, where Previous is hidden and Repeat takes its place. May-skip enables Next
// only between the marks.
TEST(TutorEndLesson, DecisionTable) {
  struct Case {
    const char* name;
    tEndLessonInput in;  // score, lesson, count, pass, lower, may skip
    bool nextVisible, nextEnabled, previousVisible;
    tEndLessonChoice selected;
    int proposal, headline;
    bool formatted;
  } cases[] = {
      {"first lesson passed", {100, 1, 10, 80, 50, false}, true, true, false, elNext, 4314, 4320, true},
      {"last lesson passed", {90, 10, 10, 80, 50, false}, false, false, true, elRepeat, 4312, 4322, false},
      {"past the last", {90, 12, 10, 80, 50, false}, false, false, true, elRepeat, 4312, 4322, false},
      {"between the marks", {60, 3, 10, 80, 50, false}, true, false, true, elRepeat, 4318, 4324, true},
      {"between the marks, may skip", {60, 3, 10, 80, 50, true}, true, true, true, elRepeat, 4318, 4324, true},
      {"below the lower mark", {40, 3, 10, 80, 50, false}, true, false, true, elPrevious, 4316, 4324, true},
      {"below, may skip", {40, 3, 10, 80, 50, true}, true, false, true, elPrevious, 4316, 4324, true},
      {"below in lesson 1", {40, 1, 10, 80, 50, false}, true, false, false, elRepeat, 4318, 4324, true},
      {"exactly the pass mark", {80, 2, 10, 80, 50, false}, true, true, true, elNext, 4314, 4324, true},
      {"exactly the lower mark", {50, 2, 10, 80, 50, false}, true, false, true, elRepeat, 4318, 4324, true},
      {"last lesson failed", {40, 10, 10, 80, 50, true}, false, false, true, elPrevious, 4316, 4324, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tEndLessonDecision d = DecideEndOfLesson(c.in);
    EXPECT_EQ(d.NextVisible, c.nextVisible);
    EXPECT_EQ(d.NextEnabled, c.nextEnabled);
    EXPECT_EQ(d.PreviousVisible, c.previousVisible);
    EXPECT_EQ(d.Selected, c.selected);
    EXPECT_EQ(d.ProposalText, c.proposal);
    EXPECT_EQ(d.HeadlineText, c.headline);
    EXPECT_EQ(d.HeadlineFormatted, c.formatted);
  }
}

// Scores of 98 and 97 give different headlines under the same pass mark of 100, so the threshold
// lies between them.
TEST(TutorEndLesson, HeadlineThreshold) {
  // Pass mark above both scores so neither counts as passed-and-last.
  EXPECT_EQ(DecideEndOfLesson({98, 2, 5, 100, 0, false}).HeadlineText, 4320);
  EXPECT_EQ(DecideEndOfLesson({97, 2, 5, 100, 0, false}).HeadlineText, 4324);
}

// Of the values shown, 9 steps back, 11 steps forward, and 10 and 2 give no step.
TEST(TutorEndLesson, StepOfModalResult) {
  EXPECT_EQ(LessonStepOfResult(9), -1);
  EXPECT_EQ(LessonStepOfResult(10), 0);
  EXPECT_EQ(LessonStepOfResult(11), 1);
  EXPECT_EQ(LessonStepOfResult(2), 0);
}

}  // namespace
