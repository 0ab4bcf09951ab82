// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ExerciseTimers.h"

#include "data/ExerciseTraits.h"
#include "ui/ExerciseScreenPanel.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWidget>

#include "data/DataAxs.h"
#include "exercises/ExerciseBase.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/UiColors.h"

tHmTimer::tHmTimer(const QString& name, int intervalMs, QObject* parent) : QTimer(parent) {
  setObjectName(name);
  setInterval(intervalMs);
}

void tHmTimer::SetEnabled(bool on) {
  if (on)
    start();
  else
    stop();
}

namespace {

// The Tag of a frame of the exercise screen.
int FrameTag(const QWidget* w) {
  if (auto* shape = dynamic_cast<const TScreenShape*>(w)) return shape->Tag;
  return w ? w->property("Tag").toInt() : 0;
}

}  // namespace

// Each timer is parented to the common module, so Qt deletes them with it. Intervals are in
// milliseconds: DelayInterval(0) gives 1 ms and DelayInterval(6) gives 6001 ms. Timer_ClapAni gets
// no handler, so its ticks do nothing until OnTimer is set. Of all the timers, only the stopwatch
// is started here.
tExerciseTimers::tExerciseTimers(tHmtMainCommon& common) : common_(common) {
  Timer_ButtonFlash = Make("Timer_ButtonFlash", 200, &tExerciseTimers::Timer_ButtonFlashTimer);
  AutoInsertTimer = Make("AutoInsertTimer", 125, &tExerciseTimers::AutoInsertTimerTimer);
  Timer_ClapAni = Make("Timer_ClapAni", 100, nullptr);
  Timer_PageScroller = Make("Timer_PageScroller", 55, &tExerciseTimers::Timer_PageScrollerTimer);
  Timer_AutoRepeatQuestion = Make("Timer_AutoRepeatQuestion", 55, &tExerciseTimers::Timer_AutoRepeatQuestionTimer);
  Timer_Stopwatch = Make("Timer_Stopwatch", 1000, &tExerciseTimers::Timer_StopwatchTimer);
  Timer_FirstRunOnComputer = Make("Timer_FirstRunOnComputer", 120000, &tExerciseTimers::Timer_FirstRunOnComputerTimer);
  Timer_FirstRunOnComputer->Tag = 1;
  AutoNewQuestTimer = Make("AutoNewQuestTimer", DelayInterval(0), &tExerciseTimers::AutoNewQuestTimerTimer);
  QuestionTimeLimitTimer = Make("QuestionTimeLimitTimer", 1000, &tExerciseTimers::QuestionTimeLimitTimerTimer);
  AutoRepeatQuestionTimer = Make("AutoRepeatQuestionTimer", DelayInterval(6), &tExerciseTimers::AutoRepeatQuestionTimerTimer);
  LightDisplaytime = Make("LightDisplaytime", 150, &tExerciseTimers::LightDisplaytimeTimer);
  Timer_MIDIinLED = Make("Timer_MIDIinLED", 150, &tExerciseTimers::Timer_MIDIinLEDTimer);
  // The stopwatch runs for the whole program.
  Timer_Stopwatch->start();

  // These two defaults can be replaced later, for example by tests, because the tick handlers call
  // only through the std::function members.
  UpdateLimitLabels = [this] { common_.Kernel().UpdateLimitLabels(); };
  AutoInsertDelay = [] { return int(ProgramSettingsRec.Wave.AutoInsertDelay); };
}

// Timers are only stopped here, not deleted, because their QObject parent owns them.
tExerciseTimers::~tExerciseTimers() {
  for (tHmTimer* t : all_) t->stop();
}

// The timeout connection uses the timer itself as context, so it ends when the timer is destroyed.
// Every tick goes through Tick, never straight to the handler.
tHmTimer* tExerciseTimers::Make(const char* name, int interval, void (tExerciseTimers::*handler)()) {
  auto* t = new tHmTimer(name, interval, &common_);
  if (handler) t->OnTimer = [this, handler] { (this->*handler)(); };
  QObject::connect(t, &QTimer::timeout, t, [this, t] { Tick(t); });
  all_.push_back(t);
  return t;
}

// The older names are mapped first and then found by a linear search over all_. An unknown name
// gives nullptr.
tHmTimer* tExerciseTimers::ByName(const QString& name) const {
  QString n = name;
  if (n == "Timer_AutoNewQuestion") n = "AutoNewQuestTimer";
  else if (n == "Timer_AnswerTimeLimit") n = "QuestionTimeLimitTimer";
  else if (n == "Timer_KeyLight") n = "LightDisplaytime";
  for (tHmTimer* t : all_)
    if (t->objectName() == n) return t;
  return nullptr;
}

void tExerciseTimers::Tick(tHmTimer* timer) {
  if (common_.Destroying() || !timer) return;
  if (!timer->OnTimer) return;
  // A copy is called so that a handler which assigns a new OnTimer does not destroy the
  // std::function that is still running.
  auto fn = timer->OnTimer;  // the handler may replace itself
  tHmtMainCommon::Guarded(fn);
}

// ---------------------------------------------------------------------------

void tExerciseTimers::Timer_StopwatchTimer() { common_.UpdateExerciseTime(); }

void tExerciseTimers::AutoNewQuestTimerTimer() {
  tHmtKernel& k = common_.Kernel();
  const int n = k.CurrentExercise();
  // Exercise numbers outside 1..12 are skipped, but the timer keeps running.
  if (n < 1 || n > 12) return;
  if (k.LessonFinished) {
    AutoNewQuestTimer->stop();
    return;
  }
  // A box or window of the program stands over the exercise (a tip that
  // showing an instrument brought up, the results): a question asked now
  // would play behind it, as if the click had asked it. The timer keeps
  // running and asks once the window is gone.
  if (QApplication::activeModalWidget()) return;
  if (TExerciseBaseClass* ex = k.Exercise(n)) ex->AutoNewQuestion();
}

// Tag holds the seconds left. The labels refresh on multiples of 5 and on every tick below 10.
// From 30, for example, they refresh at 25, 20, 15, 10, then 9 down to 0, where the timer stops
// and the time-out is reported.
void tExerciseTimers::QuestionTimeLimitTimerTimer() {
  tHmTimer* t = QuestionTimeLimitTimer;
  t->Tag -= 1;
  if (t->Tag < 10 || t->Tag % 5 == 0)
    if (UpdateLimitLabels) UpdateLimitLabels();
  if (t->Tag <= 0) {
    t->stop();
    common_.QuestionTimeOut(common_.Kernel().CurrentExercise());
  }
}

// A PlayLimit of 0 means no limit. With a limit of 3 and a PlayCount of 3, nothing is played and
// the caller stops its timer.
bool tExerciseTimers::RepeatUnansweredQuestion() {
  tHmtKernel& k = common_.Kernel();
  const int n = k.CurrentExercise();
  TExerciseBaseClass* ex = k.Exercise(n);
  if (ex && ExTraits(n).LimitsQuestionPlays && !ex->Answered &&
      (ex->PlayLimit == 0 || ex->PlayLimit > ex->PlayCount)) {
    ex->PlayQuestion();
    return true;
  }
  return false;
}

void tExerciseTimers::AutoRepeatQuestionTimerTimer() {
  if (!RepeatUnansweredQuestion()) AutoRepeatQuestionTimer->stop();
}

void tExerciseTimers::Timer_AutoRepeatQuestionTimer() {
  // For ex4RhythmImit this timer keeps running even when nothing was replayed.
  if (!RepeatUnansweredQuestion() && common_.Kernel().CurrentExercise() != ex4RhythmImit) Timer_AutoRepeatQuestion->stop();
}

// Tag counts ticks and is not reset here. At 125 ms per tick and a 1000 ms delay, the tone is
// inserted on the eighth tick (8 × 125 = 1000). The 64-bit product keeps a large count from
// overflowing.
void tExerciseTimers::AutoInsertTimerTimer() {
  tHmTimer* t = AutoInsertTimer;
  t->Tag += 1;
  const int64_t elapsed = int64_t(t->Tag) * int64_t(t->interval());
  if (elapsed < int64_t(AutoInsertDelay ? AutoInsertDelay() : 0)) return;
  t->stop();
  tHmtKernel& k = common_.Kernel();
  const int n = k.CurrentExercise();
  // The timer has already stopped, so an exercise that does not answer with tones simply ends the
  // wait.
  if (!ExTraits(n).AnswersWithTones) return;
  const tExerciseClassEntry* e = ExerciseClassOf(n);
  TExerciseBaseClass* ex = k.Exercise(n);
  if (e && e->InsertPendingTone && ex) e->InsertPendingTone(*ex);
}

void tExerciseTimers::Timer_ButtonFlashTimer() {
  tHmTimer* t = Timer_ButtonFlash;
  QWidget* panel = common_.Panel1();
  TExerciseBaseClass* ex = common_.AttachedExercise();
  const tVisibleElements shown = ex ? ex->WinState.VisibleElements : 0;
  QWidget* frame = nullptr;
  QWidget* under = nullptr;
  // With A and B buttons, ShapeA flashes if its Tag is 1, otherwise ShapeB does. With multiple
  // choice, Shape_correct flashes over the answer button its Tag names. ex is non-null in both
  // branches because shown is 0 without it.
  if (panel && (shown & ElementBit(ewABbuttons))) {
    QWidget* a = panel->findChild<QWidget*>("ShapeA");
    const bool useA = a && FrameTag(a) == 1;
    frame = useA ? a : panel->findChild<QWidget*>("ShapeB");
    under = panel->findChild<QWidget*>(useA ? "ButtonA" : "ButtonB");
  } else if (panel && (shown & ElementBit(ewMultChoice))) {
    frame = panel->findChild<QWidget*>("Shape_correct");
    if (frame) {
      const int number = FrameTag(frame);
      if (number >= 1 && number <= ex->WinState.AnswerButtonsShown)
        under = panel->findChild<QWidget*>(QString("AnswerButton%1").arg(number));
    }
  }
  // With no frame to flash, the timer stops at once.
  if (!frame) {
    t->stop();
    return;
  }
  // Each tick toggles the frame, and Tag counts the toggles left. When the count ends, the frame
  // is left visible, and the button under it is repainted every tick.
  frame->setVisible(frame->isHidden());
  t->Tag -= 1;
  if (t->Tag < 1) {
    t->stop();
    frame->setVisible(true);
  }
  if (under) under->repaint();
}

// The staff scrolls down 2 px every 55 ms until the scroll bar reaches its maximum, or at once if
// the scroll box is missing.
void tExerciseTimers::Timer_PageScrollerTimer() {
  QWidget* panel = common_.Panel1();
  auto* box = panel ? panel->findChild<QAbstractScrollArea*>("ScrollBox_Staff") : nullptr;
  if (!box) {
    Timer_PageScroller->stop();
    return;
  }
  QScrollBar* bar = box->verticalScrollBar();
  bar->setValue(bar->value() + 2);
  if (bar->value() >= bar->maximum()) Timer_PageScroller->stop();
}

void tExerciseTimers::LightDisplaytimeTimer() {
  // While the chord editor's tick reports true, the piano light tick is skipped.
  if (common_.ChordEditorTimerTick && common_.ChordEditorTimerTick()) return;
  const int n = common_.Kernel().CurrentExercise();
  if (ExTraits(n).PitchedTones && common_.PianoTimerTick) common_.PianoTimerTick();
}

// Each tick sets the lamp's brush to a fixed colour and stops the timer, so every start gives
// exactly one 150 ms tick.
void tExerciseTimers::Timer_MIDIinLEDTimer() {
  if (THarmonautMain* main = common_.MainWindow())
    if (QWidget* led = main->findChild<QWidget*>("Shape_MidiInLED")) {
      led->setProperty("Brush", HmColor::ColorFromBgr(0x008000));
      led->update();
    }
  Timer_MIDIinLED->stop();
}

// A single tick after 120 s takes Tag from the 1 set in the constructor to 0.
void tExerciseTimers::Timer_FirstRunOnComputerTimer() {
  Timer_FirstRunOnComputer->stop();
  Timer_FirstRunOnComputer->Tag = 0;
}
