// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorEndLesson_Form.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <stdexcept>
#include <string>

#include "data/DataAxs_Users.h"
#include "data/DialogLayout.h"
#include "data/KernelServices.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "setup/TutorAxs.h"
#include "setup/TutorWindows.h"

namespace {

// A guarded pointer: it turns null when the dialog is deleted, for example by the deleteLater
// connected to aboutToQuit, so ShowEndTutorLesson makes a new window on its next call and
// EndTutorLessonForm returns null until the first show.
QPointer<TEndTutorLesson> g_endForm;

// The user's current lesson of the exercise (counted from 1) in the user's
// tutor kind; 0 when there is none.
int UserLesson(const TFileUserV5* user, int exercise) {
  // The 1..20 check keeps the index inside the 20-entry progress array; a null user or an exercise
  // outside it gives 0, which Fill then rejects as a lesson number.
  if (!user || exercise < 1 || exercise > 20) return 0;
  int32_t progress[20] = {};
  GetUserTutorProgress(user->Tutor, progress);
  return progress[exercise - 1];
}

}  // namespace

TEndTutorLesson::TEndTutorLesson(QWidget* parent) : QDialog(parent) {
  setObjectName("EndTutorLesson");
  setWindowTitle(QString());
  setFixedSize(440, 250);

  PaintBox_Tutorhead = MakeChild<QWidget>(this, "PaintBox_Tutorhead", 14, 14, 55, 50);
  // The face box is a plain QWidget, so its painting is done in eventFilter rather than in a
  // subclass.
  PaintBox_Tutorhead->installEventFilter(this);
  Label_InfoHeader = MakeChild<QLabel>(this, "Label_InfoHeader", 82, 10, 346, 44);
  Label_InfoHeader->setWordWrap(true);
  Label_InfoHeader->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label_InfoText = MakeChild<QLabel>(this, "Label_InfoText", 82, 54, 346, 34);
  Label_InfoText->setWordWrap(true);
  Label_InfoText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  GroupBox_ChooseLesson = MakeChild<QGroupBox>(this, "GroupBox_ChooseLesson", 14, 92, 414, 104);
  RadioButton_PreviousLesson =
      MakeChild<QRadioButton>(GroupBox_ChooseLesson, "RadioButton_PreviousLesson", 16, 24, 380, 22);
  RadioButton_RepeatLesson =
      MakeChild<QRadioButton>(GroupBox_ChooseLesson, "RadioButton_RepeatLesson", 16, 48, 380, 22);
  RadioButton_NextLesson = MakeChild<QRadioButton>(GroupBox_ChooseLesson, "RadioButton_NextLesson", 16, 72, 380, 22);

  Button_Continue = MakeChild<QPushButton>(this, "Button_Continue", 212, 210, 112, 26);
  Button_Close = MakeChild<QPushButton>(this, "Button_Close", 332, 210, 96, 26);
  Button_Continue->setDefault(true);
  Button_Continue->setAutoDefault(true);
  Button_Close->setAutoDefault(false);
  SwapButtonPositions(Button_Continue, Button_Close);
  connect(Button_Continue, &QPushButton::clicked, this, [this] { Button_ContinueClick(); });
  // Close ends with result 2, outside 9..11, so ShowEndTutorLesson treats it as no choice and
  // leaves the lesson number alone.
  connect(Button_Close, &QPushButton::clicked, this, [this] { done(2); });
}

void TEndTutorLesson::Fill(int score, int exercise, const QFont& font, const TFileUserV5* user) {
  QFont headline = font;
  headline.setBold(true);
  // pointSizeF is -1 for a font sized in pixels, so the > 0 test raises only point-sized fonts,
  // e.g. 9 pt becomes 11 pt, and leaves pixel fonts as they are.
  if (headline.pointSizeF() > 0 && headline.pointSizeF() < 11) headline.setPointSizeF(11);
  setFont(font);
  Label_InfoHeader->setFont(headline);
  Button_Continue->setText(TutorText(5114, "Continue") + " >>");
  Button_Close->setText(TutorText(4334, "Close"));
  GroupBox_ChooseLesson->setTitle(TutorText(4325, "What next?"));

  // What stays when the lesson cannot be read: Repeat only.
  decision_ = tEndLessonDecision{};
  // Reset before the try so that a thrown error leaves Repeat alone and blank texts, not the radio
  // states and texts of an earlier call.
  smile_ = false;
  RadioButton_NextLesson->setVisible(false);
  RadioButton_PreviousLesson->setVisible(false);
  RadioButton_RepeatLesson->setVisible(true);
  RadioButton_RepeatLesson->setEnabled(true);
  RadioButton_RepeatLesson->setChecked(true);
  Label_InfoText->clear();
  Label_InfoHeader->clear();

  try {
    // UserLesson accepts exercises up to 20, but the lesson table is indexed by the exercise
    // number itself and is only read for 1..12; exercise 13, for example, throws and ends in the
    // error box.
    const int n = UserLesson(user, exercise);
    if (exercise < 1 || exercise > 12) throw std::out_of_range("exercise " + std::to_string(exercise));
    const TTutorLessonList& list = TutorLessons[size_t(exercise)];
    // n is 0 when there is no user or no progress, so that case also throws and keeps the
    // Repeat-only state.
    if (n < 1 || size_t(n) > list.size())
      throw std::out_of_range("lesson " + std::to_string(n) + " of " + std::to_string(list.size()));
    const TTutorItemV5& lesson = list[size_t(n - 1)].Object->Item;

    tEndLessonInput in;
    in.Score = score;
    in.Lesson = n;
    in.LessonCount = int(list.size());
    in.PassMark = lesson.PassMark;
    in.LowerMark = lesson.LowerMark;
    // Without a user, skipping is never allowed.
    in.MaySkip = user && user->MaySkipLessons != 0;
    decision_ = DecideEndOfLesson(in);
    const tEndLessonDecision& d = decision_;
    // smile_ picks which face eventFilter paints; update() at the end repaints it.
    smile_ = d.Passed;

    RadioButton_NextLesson->setVisible(d.NextVisible);
    RadioButton_NextLesson->setEnabled(d.NextEnabled);
    RadioButton_NextLesson->setText(FormatChecked(TutorText(4330, "Go on to lesson %d"), {n + 1}));
    RadioButton_RepeatLesson->setText(FormatChecked(TutorText(4328, "Repeat lesson %d"), {n}));
    RadioButton_PreviousLesson->setVisible(d.PreviousVisible);
    // Previous is enabled exactly when it is visible, as the decision's field says.
    RadioButton_PreviousLesson->setEnabled(d.PreviousVisible);
    RadioButton_PreviousLesson->setText(FormatChecked(TutorText(4326, "Back to lesson %d"), {n - 1}));
    // The three radios share one group box, so Qt's auto-exclusivity unchecks the others when one
    // is checked; elRepeat and any other value fall to Repeat.
    switch (d.Selected) {
      case elNext: RadioButton_NextLesson->setChecked(true); break;
      case elPrevious: RadioButton_PreviousLesson->setChecked(true); break;
      default: RadioButton_RepeatLesson->setChecked(true); break;
    }

    static constexpr struct {
      int Number;
      const char* English;
    } kTexts[] = {{4312, "You have passed the last lesson. Well done!"},
                  {4314, "You passed this lesson. Go on to the next one."},
                  {4316, "Going back to the previous lesson may help."},
                  {4318, "Practice this lesson once more."},
                  {4320, "Excellent! You scored %s in lesson %d."},
                  {4322, "Congratulations! You have completed every lesson."},
                  {4324, "You scored %s in lesson %d."}};
    // Returns the translated text with its English fallback; a number not in kTexts, such as the
    // default 0, gives an empty string and so a blank label.
    const auto text = [&](int number) {
      for (const auto& t : kTexts)
        if (t.Number == number) return TutorText(number, t.English);
      return QString();
    };
    Label_InfoText->setText(text(d.ProposalText));
    // For the formatted headlines the score fills %s and the lesson fills %d, e.g. score 85 in
    // lesson 3 with 4324 gives "You scored 85% in lesson 3.".
    Label_InfoHeader->setText(d.HeadlineFormatted
                                  ? FormatChecked(text(d.HeadlineText), {QString::number(score) + "%", n})
                                  : text(d.HeadlineText));
  } catch (const std::exception& e) {
    ShowErrorBox("Error reading users tutor data", QString::fromStdString(e.what()));
  }
  PaintBox_Tutorhead->update();
}

int TEndTutorLesson::ContinueResult() const {
  // Previous is tested before Next; when neither is checked the result is Repeat.
  if (RadioButton_PreviousLesson->isChecked()) return elPrevious;
  if (RadioButton_NextLesson->isChecked()) return elNext;
  return elRepeat;
}

void TEndTutorLesson::Button_ContinueClick() { done(ContinueResult()); }

void TEndTutorLesson::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  for (QRadioButton* r : {RadioButton_NextLesson, RadioButton_RepeatLesson, RadioButton_PreviousLesson}) {
    // Focus goes to the checked radio only if the user can reach it; otherwise it goes to
    // Continue.
    if (r->isChecked() && r->isEnabled() && !r->isHidden()) {
      r->setFocus();
      return;
    }
  }
  Button_Continue->setFocus();
}

bool TEndTutorLesson::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox_Tutorhead && event->type() == QEvent::Paint) {
    QPainter p(PaintBox_Tutorhead);
    PaintTutorFace(p, smile_ ? "Tutorface_smile53x50" : "Tutorface55x52", PaintBox_Tutorhead->width(),
                   PaintBox_Tutorhead->height(), smile_);
    // Returning true stops the widget's own paint event from running after the face is drawn.
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TEndTutorLesson* EndTutorLessonForm() { return g_endForm.data(); }

bool ShowEndTutorLesson(int score, int exercise, const QFont& font) {
  IKernelServices& kernel = KernelServices();
  kernel.PauseExercise(true);
  // The destructor of tResume resumes the exercise on every way out of this function, including
  // the early return and any exception.
  struct tResume {
    IKernelServices& K;
    ~tResume() { K.PauseExercise(false); }
  } resume{kernel};

  if (!g_endForm) {
    try {
      // The window is parented to whatever window is active on first use and kept for later calls.
      g_endForm = new TEndTutorLesson(QApplication::activeWindow());
      if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, g_endForm.data(), &QObject::deleteLater);
      kernel.AdjustButtons(g_endForm.data());
    } catch (const std::exception& e) {
      ShowErrorBox("error initializing EndTutorLesson form", QString::fromStdString(e.what()));
      return false;
    }
  }
  TFileUserV5* user = CurrentUser ? &CurrentUser->User : nullptr;
  g_endForm->Fill(score, exercise, font, user);
  const int result = RunTutorWindow(*g_endForm);
  // Only the three lesson choices count; Close's 2 or any other result returns false without
  // touching progress.
  const bool chosen = result >= elPrevious && result <= elNext;
  // The TutorKind 0..2 and exercise 1..20 checks keep both indices of Lessons in bounds; Repeat
  // adds 0, so e.g. lesson 3 becomes 2, 3 or 4 for Previous, Repeat or Next.
  if (chosen && user && user->Tutor.TutorKind >= 0 && user->Tutor.TutorKind <= 2 && exercise >= 1 &&
      exercise <= 20)
    user->Tutor.Lessons[user->Tutor.TutorKind][exercise - 1] += LessonStepOfResult(result);
  return chosen;
}
