// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise timers of the common module: they run on the main thread's
// event loop and drive what happens in an exercise after a delay (working
// time, next question, answer time limit, replay, entry of a pending tone,
// the flashing answer frame, staff scrolling, piano key lights, the MIDI-in
// lamp). Each timer's objectName is its system name; its Tag is a counter
// where the timer needs one. While the main window is being destroyed no
// handler does anything.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

class tHmtMainCommon;

class tHmTimer final : public QTimer {
 public:
  tHmTimer(const QString& name, int intervalMs, QObject* parent);
  int Tag = 0;
  // What one tick does (the handler of the stored timer); empty = nothing.
  std::function<void()> OnTimer;
  // LCL-style switch: Enabled = running.
  void SetEnabled(bool on);
  bool Enabled() const { return isActive(); }
};

class tExerciseTimers {
 public:
  explicit tExerciseTimers(tHmtMainCommon& common);
  ~tExerciseTimers();

  tHmTimer* Timer_ButtonFlash;
  tHmTimer* AutoInsertTimer;
  tHmTimer* Timer_ClapAni;
  tHmTimer* Timer_PageScroller;
  tHmTimer* Timer_AutoRepeatQuestion;
  tHmTimer* Timer_Stopwatch;
  tHmTimer* Timer_FirstRunOnComputer;
  tHmTimer* AutoNewQuestTimer;
  tHmTimer* QuestionTimeLimitTimer;
  tHmTimer* AutoRepeatQuestionTimer;
  tHmTimer* LightDisplaytime;
  tHmTimer* Timer_MIDIinLED;

  const std::vector<tHmTimer*>& All() const { return all_; }
  // The timer of that name; the kernel's older names for three of them
  // (Timer_AutoNewQuestion, Timer_AnswerTimeLimit, Timer_KeyLight) are
  // accepted too.
  tHmTimer* ByName(const QString& name) const;

  // One tick of a timer as its timeout runs it (guarded, and nothing while
  // the main window is being destroyed).
  void Tick(tHmTimer* timer);

  // Interval of a delay timer: seconds x 1000 + 1.
  static int DelayInterval(int seconds) { return seconds * 1000 + 1; }

  // The published handlers.
  void Timer_StopwatchTimer();
  void AutoNewQuestTimerTimer();
  void QuestionTimeLimitTimerTimer();
  void AutoRepeatQuestionTimerTimer();
  void Timer_AutoRepeatQuestionTimer();
  void AutoInsertTimerTimer();
  void Timer_ButtonFlashTimer();
  void Timer_PageScrollerTimer();
  void LightDisplaytimeTimer();
  void Timer_MIDIinLEDTimer();
  void Timer_FirstRunOnComputerTimer();

  // What the time-limit tick calls when the seconds left should be shown
  // (the kernel's UpdateLimitLabels unless replaced).
  std::function<void()> UpdateLimitLabels;
  // The auto-insert delay in milliseconds (the settings record's unless replaced).
  std::function<int()> AutoInsertDelay;

 private:
  // Plays the current question again when its exercise repeats unanswered
  // questions and the play limit allows it; false when nothing was played.
  bool RepeatUnansweredQuestion();
  tHmTimer* Make(const char* name, int interval, void (tExerciseTimers::*handler)());
  tHmtMainCommon& common_;
  std::vector<tHmTimer*> all_;
};
