// SPDX-License-Identifier: GPL-3.0-or-later
// The end-of-lesson window (TEndTutorLesson, instance EndTutorLesson): tells
// the user the lesson's score, proposes the next, the same or the previous
// lesson and moves the user's progress by the choice. The decision itself is
// DecideEndOfLesson (TutorEndLesson.h); this window only shows it.
#pragma once

#include <QDialog>

#include <cstdint>

#include "setup/TutorEndLesson.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
struct TFileUserV5;

class TEndTutorLesson : public QDialog {
 public:
  explicit TEndTutorLesson(QWidget* parent = nullptr);

  // Fills every control for a score in the user's current lesson of the
  // exercise (user may be null: no progress, lesson 1). On a lesson number
  // outside the lesson list the error box "Error reading users tutor data"
  // is shown and the window keeps what was filled (Repeat only).
  void Fill(int score, int exercise, const QFont& font, const TFileUserV5* user);

  // The modal result Continue gives for the selected choice (9, 10, 11).
  int ContinueResult() const;

  QLabel* Label_InfoHeader;
  QLabel* Label_InfoText;
  QWidget* PaintBox_Tutorhead;
  QGroupBox* GroupBox_ChooseLesson;
  QRadioButton* RadioButton_PreviousLesson;
  QRadioButton* RadioButton_RepeatLesson;
  QRadioButton* RadioButton_NextLesson;
  QPushButton* Button_Continue;
  QPushButton* Button_Close;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Button_ContinueClick();
  tEndLessonDecision decision_;
  bool smile_ = false;
};

// Shows the end-of-lesson window for the score of the current user's
// current lesson of the exercise and, when the user picks one of the three
// lessons, moves that lesson number by -1, 0 or +1 (for tutor kinds 0..2).
// True when a lesson was chosen; false on Close or when the window cannot
// be made. Pauses the running exercise (IKernelServices::PauseExercise)
// while it is open. The user record is not saved here.
bool ShowEndTutorLesson(int score, int exercise, const QFont& font);

// The one window, made on first use (tests look at it); null before.
TEndTutorLesson* EndTutorLessonForm();
