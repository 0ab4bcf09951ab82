// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcRhythmStaff.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "exercises/ExerciseServices.h"

namespace {
// Height in pixels of one display row of a staff; a click's Y divided by it gives the row that is
// compared with each event's DisplayRow or BarRow.
constexpr int kRowHeight = 74;
// Highest event index that can be marked: Marks has 256 bits, indices 0 to 255, and the event
// loops start at index 1.
constexpr int kMaxMarkedEvent = 255;
// Language text numbers passed to LanguageText.
constexpr int txStart = 406, txLeadInPlay = 820, txPlayingQuestion = 831, txPlayingAnswer = 832, txAllFound = 230;
}  // namespace

// ---------------------------------------------------------------------------
// Shared parts

void tRhythmStaffExercise::SendProgramChanges() const {
  // Nothing is sent unless the kernel's program-change option is on. Then the rhythm voice and the
  // clap voice of this exercise's clap sound kind each get their program, except a voice on
  // channel 9, which is skipped.
  IExerciseKernel& kernel = ExKernel();
  if (!kernel.SendProgramChangeOn()) return;
  for (const tSoundVoice& v : {kernel.RhythmVoice(), kernel.ClapVoice(ClapSoundKind())})
    if (v.Channel != 9) ExSound().SendProgramChange(v.Program, v.Channel);
}

// True when there is no screen or the question time limit is not running, so ArmTimersBeforeAnswer
// does not start a running limit again.
bool tRhythmStaffExercise::TimeLimitIdle() const { return !OnScreen() || !Screen()->QuestionTimeLimitRunning(); }
void tRhythmStaffExercise::Repaint(int Staff) {
  if (OnScreen()) Screen()->RepaintStaff(Staff);
}
// The screen marks the bar first. Then, when this staff holds one of the rhythm's two voices, that
// voice (0 or 1) records the marked bar too. Without a rhythm or a staff, only the screen marks
// it.
void tRhythmStaffExercise::MarkBar(int Staff, int Bar) {
  if (!OnScreen()) return;
  Screen()->MarkRhythmBar(Staff, Bar);
  // The cursor itself is painted by the staff's paint handler.
  tBasicStaff* staff = Screen()->Staff(Staff);
  if (!StaffRhythm_ || !staff) return;
  for (int v = 0; v <= 1; ++v)
    if (StaffRhythm_->StaffHolders[size_t(v)] == staff) StaffRhythm_->MarkBar(Bar, v);
}
// Nothing is drawn for an empty text or a canvas without a device. The text box starts 30 pixels
// in and is 18 pixels high, and its width is kept at least 1 for canvases narrower than 30 pixels.
// Save and restore keep the caller's pen and brush.
void tRhythmStaffExercise::PaintCaption(QPainter& Canvas, const std::string& Text) {
  if (Text.empty() || !Canvas.device()) return;
  Canvas.save();
  Canvas.setPen(Qt::black);
  Canvas.setBrush(Qt::NoBrush);
  Canvas.drawText(QRect(30, 0, std::max(Canvas.device()->width() - 30, 1), 18), Qt::AlignLeft | Qt::AlignTop,
                  QString::fromStdString(Text));
  Canvas.restore();
}

// Buttons 1 and 2 get the exercise's own pictures and button 3 always gets the evaluate picture.
// This must run before AttachScreen, which uses StaffRhythm_ without a check.
void tRhythmStaffExercise::InitStaffExercise(uint8_t ExerciseNo, tBasicRhythm& Rhythm, int FirstVoiceStaff,
                                             int32_t Button1Image, int32_t Button2Image, tVisibleElements Shown) {
  ExNo = ExerciseNo;
  StaffRhythm_ = &Rhythm;
  FirstVoiceStaff_ = FirstVoiceStaff;
  WinState.ControlButtons[1].ImageIndex = Button1Image;
  WinState.ControlButtons[2].ImageIndex = Button2Image;
  WinState.ControlButtons[3].ImageIndex = ciEvaluate;
  WinState.VisibleElements = Shown;
}

// With a lead-in, only the lead-in's text is shown here. Without one, the start message is handled
// at once.
void tRhythmStaffExercise::AnnouncePlayback(bool LeadIn) {
  if (LeadIn)
    SetInfoText(ExKernel().LanguageText(txLeadInPlay), true);
  else
    HandleMessage(ccRhythmPlaybackStarts);
}

void tRhythmStaffExercise::FocusStopButton() {
  SetControlButton(4, true);
  FocusControlButton(4);
}

// Nothing is armed once the question is answered. Otherwise ccArmTimers is sent when the time
// limit is on but idle, or when automatic replay is on. For example, a running limit with
// AutoReplay off arms nothing.
void tRhythmStaffExercise::ArmTimersBeforeAnswer() {
  if (!Answered && ((TimeLimitOn && TimeLimitIdle()) || AutoReplay)) HandleMessage(ccArmTimers);
}

// The first voice goes to staff FirstVoiceStaff_ and the second voice to the other staff: 3 - 1 =
// 2 and 3 - 2 = 1. Program changes go out before the base class attaches.
void tRhythmStaffExercise::AttachScreen(IExerciseScreen& Screen) {
  SendProgramChanges();
  StaffRhythm_->StaffHolders[0] = Screen.Staff(FirstVoiceStaff_);
  StaffRhythm_->StaffHolders[1] = Screen.Staff(3 - FirstVoiceStaff_);
  Screen.HookRhythmStaff(this);
  TExerciseBaseClass::AttachScreen(Screen);
}

void tRhythmStaffExercise::HandleMessage(int32_t Code) {
  switch (Code) {
    case ccRhythmPlaybackStarts:
      // BarCounter 0 means the rhythm is playing and no bar has ended yet. BarCounter -1, set in
      // StopRhythmPlaying, means it is not playing, which the paint handlers test.
      BarCounter = 0;
      ShowPlayingText();
      MarkBar(PlayStaff(), 1);
      // When there is no metronome while playing, the metronome's picture is redrawn here.
      if (!PlayMetronome()) RepaintMetronome();
      break;
    case ccRhythmBarEnded:
      // Each ended bar moves the cursor to the next bar. With NumBars 4, the ends of bars 1 to 3
      // mark bars 2 to 4; the fourth end stops the playing with automatic next allowed and then
      // shows the end text.
      ++BarCounter;
      if (BarCounter >= StaffRhythm_->NumBars) {
        StopPlaying(false, true);
        PlayedToTheEnd();
      } else {
        MarkBar(PlayStaff(), BarCounter + 1);
      }
      break;
    case ccArmTimers: ArmAnswerTimers(); break;
    default: break;
  }
}

void tRhythmStaffExercise::StopRhythmPlaying(bool UserStop) {
  ExSound().Stop();
  StopRepeatTimer();
  // A user stop with no play limit (PlayLimit 0) turns automatic replay off until the question is
  // played again.
  if (UserStop && PlayLimit == 0) AutoReplayStopped = true;
  ArmTimersBeforeAnswer();
  // Back to not playing, so no pending cursor is painted.
  BarCounter = -1;
  // Play stays on after the answer, with no limit, or while plays remain. PlayLimit 3 with
  // PlayCount 3 turns it off.
  SetControlButton(1, Answered || PlayLimit == 0 || PlayLimit > PlayCount);
  SetControlButton(2, true);
  SetControlButton(3, !Answered);
  SetControlButton(4, false);
  // Focus falls back to button 3 when button 1 does not take it.
  if (!FocusControlButton(1)) FocusControlButton(3);
  RefreshInfo();
  RepaintMetronome();
  Repaint(1);
  Repaint(2);
}

// ---------------------------------------------------------------------------
// Rhythm correction

TRhythmCorrection::TRhythmCorrection() : CorrectionRhythm(std::make_unique<tCorrectionRhythm>()) {
  // The first voice, the shown rhythm, is on staff 1; the second voice, the changed version, is on
  // staff 2.
  InitStaffExercise(
      ex6RhythmCorr, *CorrectionRhythm, 1, ciPlayChanged, ciPlayOriginal,
      ElementBit(ewInfoText2) | ElementBit(ewStaff1) | ElementBit(ewStaff1Caption) | ElementBit(ewStaff2Caption));
}

TRhythmCorrection::~TRhythmCorrection() = default;

void TRhythmCorrection::LoadSettings() {
  // SetupNumBars keeps the set-up's bar count because NewRhythm may lower NumBars for one
  // question.
  LoadRhythmSettings(CurrentSetup().Ex6, *CorrectionRhythm);
  SetupNumBars = CorrectionRhythm->NumBars;
  // Texts the language loader writes; until it has, the loaded language's.
  const IExerciseKernel& kernel = ExKernel();
  if (WinState.InfoText2.empty()) SetInfoText2(kernel.LanguageText(txCorrInfo2));
  if (WinState.InfoText3.empty()) WinState.InfoText3 = kernel.LanguageText(txCorrCaption1);
  if (WinState.InfoText4.empty()) WinState.InfoText4 = kernel.LanguageText(txCorrCaption2);
  NewRhythm();
  SetInfoIcon(iiQuestion);
}

void TRhythmCorrection::NewRhythm() {
  tCorrectionRhythm& r = *CorrectionRhythm;
  // Marks reach event 255: a longer rhythm is made again with fewer bars,
  // for this question only.
  r.NumBars = std::max<uint8_t>(SetupNumBars, 1);
  r.Generate();
  // One bar is kept even when it still ends past event 255. Events above that index then can be
  // neither marked nor hit by a click.
  while (r.LastIndex[0] > kMaxMarkedEvent && r.NumBars > 1) {
    --r.NumBars;
    r.Generate();
  }
  // Copies events 1 to last into kVoiceEvents+1 to kVoiceEvents+last, at most kVoiceEvents of
  // them. With ChangeCount 0, every mark counts as wrong.
  if (!r.MakeChanges()) {
    // No place for a change: the played version is the shown one.
    r.ChangeCount = 0;
    const int last = std::min<int>(r.LastIndex[0], kVoiceEvents);
    for (int i = 1; i <= last; ++i) r.Events[size_t(kVoiceEvents + i)] = r.Events[size_t(i)];
    r.LastIndex[1] = uint16_t(kVoiceEvents + last);
  }
  // Every new rhythm starts unanswered, with staff 2 hidden, no marks, and only buttons 1 and 2,
  // the two playings, on.
  Answered = false;
  ShowStaff(2, false);
  Marks.reset();
  SetControlButton(0, false);
  SetControlButton(1, true);
  SetControlButton(2, true);
  SetControlButton(3, false);
  SetControlButton(4, false);
  SetInfoText(ExKernel().LanguageText(txCorrNewRhythm));
  Repaint(1);
}

void TRhythmCorrection::NewQuestion() {
  SetAutoNewTimer(false);
  SetControlButton(1, PlayLimit == 0 || PlayLimit > 1);
  SetControlButton(0, !ExKernel().TutorMode());
  SetControlButton(2, true);
  NewRhythm();
  FocusControlButton(1);
  // PlayCount is cleared before the first playing, which PlayQuestion counts as play 1.
  PlayCount = 0;
  TExerciseBaseClass::NewQuestion();
  PlayQuestion();
}

// Staff 2 shows the changed version only after the check, so before it the cursor of either
// playing follows staff 1.
int TRhythmCorrection::PlayStaff() const { return PlayingChanged && Answered ? 2 : 1; }

// Playing the changed version (the question) turns automatic replay back on; playing the original
// arms the answer timers instead. Buttons 1 to 3 stay off until the stop, and only changed
// playings count in PlayCount.
void TRhythmCorrection::Play(bool Changed) {
  SetAutoNewTimer(false);
  StopRepeatTimer();
  ExSound().Stop();
  if (Changed)
    AutoReplayStopped = false;
  else
    ArmTimersBeforeAnswer();
  for (int i = 1; i <= 3; ++i) SetControlButton(i, false);
  PlayingChanged = Changed;
  const bool leadIn = LeadIn();
  AnnouncePlayback(leadIn);
  if (Answered) SetInfoIcon(iiNothing, true);
  SyncPlayOptions(*CorrectionRhythm);
  // Voice 1, the changed version, is queued for the question and voice 0 for the original.
  CorrectionRhythm->QueueRhythm(ExNo, Changed ? 1 : 0, leadIn);
  if (Changed) ++PlayCount;
  FocusStopButton();
}

void TRhythmCorrection::PlayQuestion() { Play(true); }
void TRhythmCorrection::PlayAnswer() { Play(false); }

// Texts left empty fall back to the loaded language's text.
void TRhythmCorrection::ShowPlayingText() {
  if (PlayingChanged && Answered)
    SetInfoText(WinState.InfoText4, true);
  else if (PlayingChanged)
    SetInfoText(ChangedPlayText.empty() ? ExKernel().LanguageText(txCorrChangedPlays) : ChangedPlayText);
  else
    SetInfoText(WinState.InfoText3, true);
}

// Before the check, the end text is the set text or the language's; after it, the check's result
// is shown again.
void TRhythmCorrection::PlayedToTheEnd() {
  SetInfoText(Answered ? ResultText
                       : (ChangedDoneText.empty() ? ExKernel().LanguageText(txCorrChangedDone) : ChangedDoneText));
}

void TRhythmCorrection::RhythmStaffMouseDown(int Button, int X, int Y) {
  if (Button == 0) StaffMouseDown(X, Y);
}

void TRhythmCorrection::StaffMouseDown(int X, int Y) {
  const tCorrectionRhythm& r = *CorrectionRhythm;
  const int last = std::min<int>(r.LastIndex[0], kMaxMarkedEvent);
  // Clicks after the answer, on an empty rhythm, or more than 9 pixels left of the first glyph are
  // ignored.
  if (Answered || last < 1 || X < r.Events[1].GlyphX - 9) return;
  const int row = Y / kRowHeight;
  // The search runs from the last event back, so it takes the last event on the clicked row whose
  // glyph starts at most 8 pixels right of X. With glyphs at 40, 60 and 80 on one row, X 65 flips
  // the second (52 <= 65). When no event on the row qualifies, nothing changes.
  for (int i = last; i >= 1; --i) {
    const tQuestRhythm& e = r.Events[size_t(i)];
    if (e.DisplayRow == row && e.GlyphX - 8 <= X) {
      Marks.flip(size_t(i));
      Repaint(1);
      return;
    }
  }
}

void TRhythmCorrection::PaintRhythmStaff(int Which, QPainter& Canvas) {
  tCorrectionRhythm& r = *CorrectionRhythm;
  // BarCounter -1 means not playing.
  const bool playing = BarCounter >= 0;
  if (Which == 1) {
    const int last = std::min<int>(r.LastIndex[0], kVoiceEvents);
    if (last < 1 || r.CurTimeSig == 0) return;
    r.PaintOnStaff(0, Canvas);
    std::bitset<kVoiceEvents + 1> changed;
    // After the check, each changed event (at most five) gets a verdict icon: correct when marked,
    // wrong when missed. Marks on unchanged events keep their ring.
    if (Answered)
      for (int c = 1; c <= std::min<int>(r.ChangeCount, 5); ++c)
        changed.set(size_t(std::clamp<int>(r.Changes[size_t(c)].EventIndex, 0, kVoiceEvents)));
    for (int i = 1; i <= last; ++i) {
      const bool marked = i <= kMaxMarkedEvent && Marks.test(size_t(i));
      if (changed.test(size_t(i)))
        r.PaintVerdictIcon(Canvas, i, marked ? hcCorrect : hcWrong);
      else if (marked)
        r.PaintMarkRing(Canvas, i);
    }
    if (playing && PlayStaff() == 1) r.PaintPendingCursor(Canvas, 0);
    if (WinState.VisibleElements & ElementBit(ewStaff1Caption)) PaintCaption(Canvas, WinState.InfoText3);
    return;
  }
  // Staff 2 is drawn only after the check and only when voice 2 holds events beyond its start at
  // kVoiceEvents.
  if (Which != 2 || !Answered || r.LastIndex[1] <= kVoiceEvents || r.CurTimeSig == 0) return;
  r.PaintOnStaff(1, Canvas);
  if (playing && PlayStaff() == 2) r.PaintPendingCursor(Canvas, 1);
  if (WinState.VisibleElements & ElementBit(ewStaff2Caption)) PaintCaption(Canvas, WinState.InfoText4);
}

void TRhythmCorrection::CheckAnswer() {
  // The timers are stopped even on a repeated call; the rest runs once per question.
  StopTimeLimit();
  StopRepeatTimer();
  if (Answered) return;
  Answered = true;
  SetControlButton(1, true);
  SetControlButton(2, true);
  SetControlButton(0, true);
  SetControlButton(3, false);
  FocusControlButton(0);
  ShowStaff(2, true);
  const tCorrectionRhythm& r = *CorrectionRhythm;
  std::bitset<kVoiceEvents + 1> changed;
  // At most five changes count, and each index is held to the bitset's range.
  for (int c = 1; c <= std::min<int>(r.ChangeCount, 5); ++c) changed.set(std::min<int>(r.Changes[size_t(c)].EventIndex, kVoiceEvents));
  int made = 0, found = 0, wrong = 0;
  const int last = std::min<int>(r.LastIndex[0], kVoiceEvents);
  // For example, changes at 3 and 7 with marks on 3 and 5 give made 2, found 1 and wrong 1, so the
  // answer is not right.
  for (int i = 1; i <= last; ++i) {
    const bool marked = i <= kMaxMarkedEvent && Marks.test(size_t(i));
    if (changed.test(size_t(i))) {
      ++made;
      if (marked) ++found;
    } else if (marked) {
      ++wrong;
    }
  }
  const bool right = found == made && wrong == 0;
  ResultText = right ? ExKernel().LanguageText(txAllFound)
                     : FormatText(WrongResultFormat.empty() ? ExKernel().LanguageText(txCorrWrongFormat)
                                                            : WrongResultFormat,
                                  {found, made});
  SetInfoText(ResultText);
  // Without a change (the rhythm offered no place for one) every wrong mark
  // costs half the score.
  const int score = made > 0 ? std::max(0, found * 100 - wrong * 50) / made : std::max(0, 100 - wrong * 50);
  const bool lessonEnded = GradeAnswer(score, right);
  Repaint(1);
  Repaint(2);
  // When grading ends the lesson, no timer for a new question is set.
  if (lessonEnded) return;
  SetAutoNewTimer(AutoNewQuestionOn && (right || !AutoNewOnlyIfCorrect));
}

void TRhythmCorrection::StopPlaying(bool UserStop, bool AllowAutoNext) {
  StopRhythmPlaying(UserStop);
  // The new-question timer runs only if the caller allows it, the answer is checked and the option
  // is on, and, when the option asks for a right answer, LastCorrect is set.
  SetAutoNewTimer(AllowAutoNext && Answered && AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect));
}

void TRhythmCorrection::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  ResetControlButtons(4, false, txStart);
  ShowStaff(2, false);
  Marks.reset();
  Unused = 0;
  Answered = false;
  ResultText.clear();
  // An empty shown rhythm makes staff 1 paint nothing and ignore clicks until NewRhythm.
  CorrectionRhythm->LastIndex[0] = 0;
}

// ---------------------------------------------------------------------------
// Rhythm dictation

TRhythmNotate::TRhythmNotate() : NotationRhythm(std::make_unique<tNotationRhythm>()) {
  // FirstVoiceStaff 2 puts voice 0, the question, on staff 2 and voice 1, the written answer, on
  // staff 1.
  InitStaffExercise(ex11RhythmDict, *NotationRhythm, 2, ciPlayQuestion, ciPlayYourAnswer,
                    ElementBit(ewStaff1) | ElementBit(ewStaff2Caption));
  NoteTools = 0x7F;
  // While Answered is true the staff takes no notes, so input waits for the first question.
  Answered = true;
}

TRhythmNotate::~TRhythmNotate() = default;

void TRhythmNotate::LoadSettings() {
  const TRhythmExSetupV5& o = CurrentSetup().Ex11;
  LoadRhythmSettings(o, *NotationRhythm);
  HeldClapSound = o.Rests != 0;
  if (WinState.InfoText4.empty()) WinState.InfoText4 = ExKernel().LanguageText(txDictCaption);
}

void TRhythmNotate::MakeQuestion() {
  tNotationRhythm& r = *NotationRhythm;
  r.Generate();
  Answered = false;
  ShowStaff(2, false);
  // The undo history starts empty for each question.
  r.UndoCount = 0;
  // One rest per bar, then made one bar of the question's time signature
  // long (a whole rest in 4/4, a dotted half rest in 3/4, ...).
  const int bars = std::clamp<int>(r.NumBars, 1, kMaxRhythmBars);
  r.LastIndex[1] = uint16_t(kVoiceEvents + bars);
  for (int b = 1; b <= bars; ++b) {
    tQuestRhythm& e = r.Events[size_t(kVoiceEvents + b)];
    e = tQuestRhythm{};
    e.Value = nvWhole;
    e.NoteType = ntNormal;
    e.Ticks = kWholeNoteTicks;
    e.IsRest = e.IsFiller = true;
    e.BarNo = uint8_t(b);
    e.BarEnd = b == bars ? 2 : 1;
  }
  // AfterEdit runs the same two steps after every edit, so the answer's bars and glyph positions
  // are rebuilt the same way.
  r.CompleteBars();
  r.Relayout();
}

void TRhythmNotate::NewQuestion() {
  SetAutoNewTimer(false);
  PlayCount = 0;
  MakeQuestion();
  TExerciseBaseClass::NewQuestion();
  PlayQuestion();
  // With a time limit, a ccArmTimers call is added as a play event on the click track.
  // HandleMessage arms the timers when that call arrives, not here.
  if (TimeLimitOn) ExSound().AddPlayEvent(kClickTrack, ExNo, ccArmTimers, kPlayEventCall);
  Repaint(1);
}

// The cursor follows staff 1 (the answer) before the check and while the answer plays; after the
// check, the question's playing follows staff 2.
int TRhythmNotate::PlayStaff() const { return PlayingAnswer || !Answered ? 1 : 2; }

// Playing the question (voice 0) turns automatic replay back on and counts in PlayCount; playing
// the answer (voice 1) arms the timers first. Buttons 0 to 3 stay off until the stop.
void TRhythmNotate::Play(bool Answer) {
  SetAutoNewTimer(false);
  StopRepeatTimer();
  if (!Answer) AutoReplayStopped = false;
  PlayingAnswer = Answer;
  ExSound().Stop();
  if (Answer) ArmTimersBeforeAnswer();
  SyncPlayOptions(*NotationRhythm);
  const bool leadIn = LeadIn();
  NotationRhythm->QueueRhythm(ExNo, Answer ? 1 : 0, leadIn);
  if (!Answer) ++PlayCount;
  AnnouncePlayback(leadIn);
  if (Answer || Answered) SetInfoIcon(iiNothing, true);
  for (int i = 0; i <= 3; ++i) SetControlButton(i, false);
  FocusStopButton();
}

void TRhythmNotate::PlayQuestion() { Play(false); }
void TRhythmNotate::PlayAnswer() { Play(true); }

// While unanswered, the question's playing shows the notate prompt: the set text, or the
// language's when it is empty.
void TRhythmNotate::ShowPlayingText() {
  if (PlayingAnswer)
    SetInfoText(ExKernel().LanguageText(txPlayingAnswer), true);
  else if (Answered)
    SetInfoText(ExKernel().LanguageText(txPlayingQuestion), true);
  else
    SetInfoText(NotateText.empty() ? ExKernel().LanguageText(txDictNotate) : NotateText);
}

void TRhythmNotate::StopPlaying(bool UserStop, bool AllowAutoNext) {
  // Button 0 is set before the stop and stays off in tutor mode until the answer.
  SetControlButton(0, Answered || !ExKernel().TutorMode());
  StopRhythmPlaying(UserStop);
  if (AllowAutoNext && Answered && AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect)) SetAutoNewTimer(true);
}

// Every edit and every undo ends here. Bars are refilled and laid out again, and Undo is enabled,
// on the screen and in UndoEnabled, exactly while UndoCount is above 0.
void TRhythmNotate::AfterEdit() {
  tNotationRhythm& r = *NotationRhythm;
  r.CompleteBars();
  r.Relayout();
  if (OnScreen()) Screen()->SetUndoEnabled(r.UndoCount > 0);
  UndoEnabled = r.UndoCount > 0;
  Repaint(1);
}

void TRhythmNotate::StaffMouseDown(int Button, int X, int Y) {
  tNotationRhythm& r = *NotationRhythm;
  // Any button other than 0 switches to the next note-value tool, even after the check.
  if (Button != 0) {
    NextNoteValueTool();
    return;
  }
  if (Answered) return;
  const int last = r.LastIndex[1];
  // The rubber and the tie take the first answer event whose glyph lies within 6 pixels in X and 8
  // pixels in Y of the click.
  if (CurrentNoteValue == nvRubber || NoteInputTie) {
    int hit = 0;
    for (int i = kFirstAnswer; i <= last; ++i) {
      const tQuestRhythm& e = r.Events[size_t(i)];
      if (std::abs(e.GlyphX - X) <= 6 && std::abs(e.GlyphY - Y) <= 8) {
        hit = i;
        break;
      }
    }
    if (hit == 0) return;
    if (NoteInputTie) {
      // A tie joins the hit event to the next one, only when both are notes; a second click
      // removes it. Ties are not recorded for Undo.
      if (hit < last && !r.Events[size_t(hit)].IsRest && !r.Events[size_t(hit + 1)].IsRest) {
        r.Events[size_t(hit + 1)].TiedToPrevious = !r.Events[size_t(hit + 1)].TiedToPrevious;
        Repaint(1);
      }
    } else {
      EraseNote(hit);
    }
    return;
  }
  // The bar is the first one that lies on a later row than the click, or on the same row and ends
  // at or right of X. With bar 1 ending at 200 and bar 2 at 400 on row 0, X 250 picks bar 2. A
  // click past the last bar does nothing.
  const int row = Y / kRowHeight;
  int bar = 0;
  for (int b = 1; b <= std::min<int>(r.NumBars, kMaxRhythmBars); ++b) {
    if (r.BarRow[1][size_t(b)] > row || (r.BarRow[1][size_t(b)] == row && r.BarEndX[1][size_t(b)] >= X)) {
      bar = b;
      break;
    }
  }
  if (bar == 0) return;
  // barStart is the first event of that bar; i then moves past the bar's events that lie left of
  // X.
  int barStart = kFirstAnswer;
  while (barStart <= last && r.Events[size_t(barStart)].BarNo < bar) ++barStart;
  int i = barStart;
  while (i <= last && r.Events[size_t(i)].BarNo == bar && r.Events[size_t(i)].GlyphX < X) ++i;
  auto plainFiller = [&](int k) {
    const tQuestRhythm& e = r.Events[size_t(k)];
    return e.IsFiller && e.NoteType != ntTriplet && e.BarNo == bar;
  };
  while (i > kFirstAnswer && plainFiller(i - 1)) --i;
  // A triplet of the same value may take an open place of the group just before the insert point.
  if (NoteInputType == ntTriplet && i > kFirstAnswer) {
    const tQuestRhythm& p = r.Events[size_t(i - 1)];
    if (p.IsFiller && p.NoteType == ntTriplet && p.Value == CurrentNoteValue) --i;
  }
  InsertNote(i, bar, barStart);
}

void TRhythmNotate::StaffMouseUp() { Repaint(1); }

void TRhythmNotate::PaintRhythmStaff(int Which, QPainter& Canvas) {
  tNotationRhythm& r = *NotationRhythm;
  if (r.CurTimeSig == 0) return;
  const bool playing = BarCounter >= 0;
  if (Which == 1) {
    r.PaintOnStaff(1, Canvas);
    if (playing && PlayStaff() == 1) r.PaintPendingCursor(Canvas, 1);
    return;
  }
  if (Which != 2 || !Answered) return;
  r.PaintOnStaff(0, Canvas);
  r.DrawVerdicts(Canvas);
  if (playing && PlayStaff() == 2) r.PaintPendingCursor(Canvas, 0);
  if (WinState.VisibleElements & ElementBit(ewStaff2Caption)) PaintCaption(Canvas, WinState.InfoText4);
}

void TRhythmNotate::InsertNote(int32_t I, int32_t B, int32_t BarStart) {
  tNotationRhythm& r = *NotationRhythm;
  const int value = CurrentNoteValue;
  // Only note values from whole to 32nd are inserted; any other tool value only runs AfterEdit.
  if (Answered || value < nvWhole || value > nv32th) {
    AfterEdit();
    return;
  }
  const int last = r.LastIndex[1];
  I = std::clamp<int32_t>(I, kFirstAnswer, last + 1);
  const bool triplet = NoteInputType == ntTriplet;
  tQuestRhythm* at = I <= last ? &r.Events[size_t(I)] : nullptr;
  // Writing into a same-value triplet filler is recorded as a removal and then an insert, so one
  // Undo puts the filler back.
  if (at && at->NoteType == ntTriplet && at->IsFiller && triplet && at->Value == value) {
    // A place of a triplet group written.
    r.AddUndo(ctRemoveTone, I, true, *at);
    at->IsFiller = false;
    at->IsRest = NoteInputRest;
    r.AddUndo(ctInsertTone, I, false, *at);
    AfterEdit();
    return;
  }
  // An index inside a triplet group moves past the group: position 2 adds 2 and position 3 adds 1.
  if (at && at->TripletPos > 1) I += 3 - at->TripletPos + 1;
  // The free space is the bar's ticks less every event of the bar except plain fillers, which give
  // way to new notes. For example, a half written in a 4/4 bar leaves a half's ticks.
  int32_t free = r.BarTicks;
  for (int k = std::max<int32_t>(BarStart, kFirstAnswer); k <= last && r.Events[size_t(k)].BarNo == B; ++k) {
    const tQuestRhythm& e = r.Events[size_t(k)];
    if (!(e.IsFiller && e.NoteType != ntTriplet)) free -= e.Ticks;
  }
  const int32_t one = NoteTicks(NoteInputType, value);
  // A triplet needs room for all three places. The first place is written and the other two go in
  // as rest fillers, all in one undo group.
  const int32_t len = triplet ? 3 * one : one;
  // A note that does not fit is dropped, but AfterEdit still runs.
  if (len <= free) {
    tQuestRhythm e{};
    e.Ticks = one;
    e.Value = uint8_t(value);
    e.NoteType = NoteInputType;
    e.IsRest = NoteInputRest;
    e.BarNo = uint8_t(B);
    r.InsertEvent(I, e, auUndoFirstInGroup);
    if (triplet) {
      e.IsRest = e.IsFiller = true;
      r.InsertEvent(I + 1, e, auUndoNotFirstInGroup);
      r.InsertEvent(I + 2, e, auUndoNotFirstInGroup);
    }
  }
  AfterEdit();
}

void TRhythmNotate::EraseNote(int32_t I) {
  tNotationRhythm& r = *NotationRhythm;
  const int last = r.LastIndex[1];
  if (Answered || I < kFirstAnswer || I > last) return;
  // The next event's tie goes with the erased event.
  if (I < last) r.Events[size_t(I + 1)].TiedToPrevious = false;
  tQuestRhythm& e = r.Events[size_t(I)];
  // A triplet place becomes a filler rest. When all three places of the group are fillers, the
  // group goes: the third place turns into a plain rest if it ends a bar and is deleted otherwise,
  // then places 2 and 1 are deleted.
  if (e.NoteType == ntTriplet) {
    r.AddUndo(ctRemoveTone, I, true, e);
    e.IsFiller = e.IsRest = true;
    r.AddUndo(ctInsertTone, I, false, e);
    // G is the group's first index; for example, TripletPos 3 at index 12 gives 10.
    const int G = e.TripletPos > 1 ? I - (e.TripletPos - 1) : I;
    bool allFillers = G >= kFirstAnswer && G + 2 <= last;
    for (int k = G; allFillers && k <= G + 2; ++k) allFillers = r.Events[size_t(k)].IsFiller;
    if (allFillers) {
      tQuestRhythm& third = r.Events[size_t(G + 2)];
      if (third.BarEnd > 0) {
        r.AddUndo(ctRemoveTone, G + 2, false, third);
        third.NoteType = ntNormal;
        third.IsRest = true;
        r.AddUndo(ctInsertTone, G + 2, false, third);
      } else {
        r.DeleteEvent(G + 2, auUndoNotFirstInGroup);
      }
      r.DeleteEvent(G + 1, auUndoNotFirstInGroup);
      r.DeleteEvent(G, auUndoNotFirstInGroup);
    }
  } else if (e.BarEnd > 0) {
    r.AddUndo(ctRemoveTone, I, true, e);
    e.IsFiller = e.IsRest = true;
  } else {
    r.DeleteEvent(I, auUndoFirstInGroup);
  }
  AfterEdit();
}

void TRhythmNotate::Undo() {
  tNotationRhythm& r = *NotationRhythm;
  // Items are undone from the newest back, without being recorded: inserts by deletion and
  // removals by reinsertion. The loop stops after the item marked first in its group, so a whole
  // group is undone in one call.
  if (r.UndoCount > 0 && !Answered) {
    bool opensGroup = false;
    do {
      --r.UndoCount;
      const tRhythmUndoItem item = r.UndoItems[size_t(r.UndoCount)];
      if (item.Change == ctInsertTone)
        r.DeleteEvent(item.Index, auNoUndo);
      else
        r.InsertEvent(item.Index, item.Event, auNoUndo);
      opensGroup = item.FirstInGroup;
    } while (!opensGroup && r.UndoCount > 0);
  }
  AfterEdit();
}

void TRhythmNotate::CheckAnswer() {
  // A repeated call does nothing, not even stopping the timers.
  if (Answered) return;
  StopTimeLimit();
  StopRepeatTimer();
  SetControlButton(1, true);
  SetControlButton(2, true);
  SetControlButton(3, false);
  SetControlButton(0, true);
  FocusControlButton(0);
  Answered = true;
  ShowStaff(2, true);
  // The undo history is cleared at the check.
  NotationRhythm->UndoCount = 0;
  std::string text;
  const int score = NotationRhythm->EvaluateNotation(text);
  SetInfoText(text);
  // EvaluateNotation writes the result text and returns the score; a score at the kernel's pass
  // threshold or above counts as right.
  const bool right = score >= ExKernel().PassThreshold();
  const bool lessonEnded = GradeAnswer(score, right);
  Repaint(1);
  if (lessonEnded) return;
  SetAutoNewTimer(AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect));
}

void TRhythmNotate::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  ResetControlButtons(4, true, txStart);
  LastScore = 100;
  LastCorrect = false;
  // After a reset there is no question: Answered keeps the staff from taking input, and
  // LastIndex[1] at kVoiceEvents leaves the answer voice empty.
  Answered = true;
  NotationRhythm->UndoCount = 0;
  NotationRhythm->LastIndex[1] = kVoiceEvents;
  ShowStaff(2, false);
}
