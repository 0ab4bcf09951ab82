// SPDX-License-Identifier: GPL-3.0-or-later
// The lesson-introduction window (TTutorLessonIntro, instance
// TutorLessonIntro): the tutor's headline, the lesson's title and text with
// working links, a slider to pick another lesson of the same exercise and a
// button to open another tutor. Leaving it with another lesson or another
// tutor stores the running results, resets the exercise and applies the
// chosen lesson, through the host the kernel installs.
//
// Lesson texts use a small markup: <b>..</b>, <i>..</i>, <br> and
// <link>address</link>; line breaks are kept. Everything else is shown as
// plain text. A link opens only when it is an http, https or mailto address
// (a text with "@" and no scheme is a mail address); anything else is
// refused.
#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <string>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

// The lesson text as rich text for the description label.
QString LessonTextToRichText(const std::string& text);
// The address a link of a lesson text opens; empty (invalid) when refused.
QUrl LessonLinkUrl(const QString& linkText);

// What the window needs of the kernel and the common module. Until the
// kernel installs one, the null host (TNullTutorLessonHost) answers.
class ITutorLessonHost {
 public:
  virtual ~ITutorLessonHost() = default;
  // Action_Tutor_Open: lets the user choose and load another tutor.
  virtual void OpenTutor() = 0;
  // The kernel's current exercise.
  virtual int CurrentExercise() const = 0;
  // Before the lesson changes: stores the results of the exercises with
  // enough answers as tutor results, then resets (clears) the current
  // exercise.
  virtual void StoreResultsAndReset() = 0;
  // After the user's lesson number was set: applies the current exercise's
  // lesson and the controlled settings and shows the lesson information.
  virtual void ApplyChosenLesson() = 0;
};

// The host where the kernel installed none: opens no tutor, stores and
// applies nothing; the current exercise is the kernel services' one
// (IKernelServices).
class TNullTutorLessonHost : public ITutorLessonHost {
 public:
  void OpenTutor() override {}
  int CurrentExercise() const override;
  void StoreResultsAndReset() override {}
  void ApplyChosenLesson() override {}
};
// nullptr puts the null host back. The caller keeps ownership.
void SetTutorLessonHost(ITutorLessonHost* host);

class TTutorLessonIntro : public QDialog {
 public:
  explicit TTutorLessonIntro(QWidget* parent = nullptr);

  // Points the window at an exercise and the user's current lesson of it.
  void SelectLesson(int exercise);
  // Headline, title, text, number and slider from the chosen lesson.
  void FillTexts();
  // The program font changed: header size + 1, lesson title size + 2.
  void ApplyFont(const QFont& font);

  // Prepares the window as ShowTutorLessonIntro does, without showing it.
  void Prepare(bool changeAllowed, int exercise);

  int ChosenLesson() const { return chosen_; }
  int Exercise() const { return exercise_; }

  // Handlers (public so a test can call what a click calls).
  void TrackBar1Change();
  void SpeedButton1Click();
  void Label_DescriptionLinkClick(const QString& link);
  void Button_HelpClick();

  QWidget* PaintBox_Tutorhead;
  QLabel* Label_Header;
  QLabel* Label_LessonTitle;
  QLabel* Label_Description;
  QWidget* Panel1;
  QGroupBox* GroupBox1;
  QLabel* Label3;
  QSlider* TrackBar1;
  QPushButton* Button_Ok;
  QPushButton* Button_ChangeTutor;
  QPushButton* Button_Help;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceDescription();
  void PlacePanel();
  void SetClientHeight(int h);
  int chosen_ = 1;
  int exercise_ = 0;
};

// Runs the window for the exercise (1..12). changeAllowed shows the Change
// tutor button. When the user leaves with another lesson or after opening
// another tutor, the host stores and resets, the user's current lesson of
// the exercise becomes the chosen one (tutor kinds 0..2) and the host
// applies it.
void ShowTutorLessonIntro(bool changeAllowed, int exercise);

// The one window, made on first use; null before.
TTutorLessonIntro* TutorLessonIntroForm();
