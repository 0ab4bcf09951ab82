// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExcRhythmClap.h"

#include <algorithm>

#include "data/Seams.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseServices.h"

namespace {

// MIDI short messages arrive packed with the status byte lowest; masking with 0xF0 drops the
// channel, so 0x7F4091 and 0x7F4090 both give 0x90.
int Status(int32_t m) { return m & 0xF0; }
int Data1(int32_t m) { return (m >> 8) & 0x7F; }
int Data2(int32_t m) { return (m >> 16) & 0x7F; }
// Only controller 64 at full value 127 counts: for 0x7F40B0, Data1 is 64 and Data2 is 127, so
// true; a value of 0 (pedal released) or anything below 127 gives false.
bool SustainPressed(int32_t m) { return Status(m) == 0xB0 && Data1(m) == 64 && Data2(m) == 127; }
}  // namespace

// ---------------------------------------------------------------------------
// Shared parts

void tRhythmClapExercise::SyncPlayOptions() {
  // The inherited overload fills the shared play options first; the evaluation length is then
  // taken from the kernel, so it wins over anything that overload set.
  SyncPlayOptions(*ClapRhythm);
  ClapRhythm->EvaluateLength = ExKernel().EvaluateNoteLength();
}

int32_t tRhythmClapExercise::FirstRestTicks() const {
  const tClapRhythm& r = *ClapRhythm;
  // Events are read from index 1 on, and LastIndex[0] below 1 means an empty rhythm. Only a
  // leading rest that is not a whole-bar rest returns its length: a rhythm opening on a note, or
  // with a whole-bar rest, returns 0.
  if (r.LastIndex[0] < 1 || !r.Events[1].IsRest || r.FirstIsBarRest) return 0;
  return r.Events[1].PlayTicks;
}

bool tRhythmClapExercise::RepeatRhythmChoosable() const {
  return (Permissions.UserSettings & SettingBit(lsRepeatRhythm)) != 0;
}

std::string tRhythmClapExercise::TextOr(const std::string& Field, int N) {
  // An empty Field falls back to language text N, so a language file that leaves a text out still
  // shows the built-in one.
  return Field.empty() ? ExKernel().LanguageText(N) : Field;
}

void tRhythmClapExercise::ClapSound(uint8_t Velocity) {
  IExerciseKernel& kernel = ExKernel();
  // Without a sound card delay the clap is a note-on on the clap voice, and a Velocity of 0 takes
  // the voice's own velocity. With a delay the wave player sounds it instead, and with no player
  // nothing sounds.
  if (kernel.SoundCardDelay() == 0) {
    const tSoundVoice v = kernel.ClapVoice(ClapSoundKind());
    ExSound().SendNoteOn(v.Channel, v.Note, Velocity > 0 ? Velocity : v.Velocity);
  } else if (IWavePlayer* p = ClapSoundPlayer()) {
    p->Play();
  }
}

void tRhythmClapExercise::PageScroll(bool On) {
  if (OnScreen()) Screen()->SetPageScrollTimer(On);
}
void tRhythmClapExercise::MarkBar(int Bar) {
  // The screen's bar marker moves on staff 1; the rhythm's own cursor is set only while staff 1 is
  // shown.
  if (!OnScreen()) return;
  Screen()->MarkRhythmBar(1, Bar);
  // The staff's paint handler paints the cursor asked for here.
  if (WinState.VisibleElements & ElementBit(ewStaff1)) ClapRhythm->MarkBar(Bar, 0);
}
void tRhythmClapExercise::RepaintStaff() {
  if (OnScreen()) Screen()->RepaintStaff(1);
}
void tRhythmClapExercise::FocusClapPad() {
  if (OnScreen()) Screen()->FocusClapPad();
}
bool tRhythmClapExercise::ClapPadHasFocus() const { return OnScreen() && Screen()->ClapPadHasFocus(); }
// The code is queued on the click track behind what is already queued there, so it comes back to
// HandleMessage once those events have played.
void tRhythmClapExercise::Call(int Code) { ExSound().AddPlayEvent(kClickTrack, ExNo, uint16_t(Code), kPlayEventCall); }

bool tRhythmClapExercise::ClapFromMidi(int32_t Message) {
  const int status = Status(Message);
  // A note-on with velocity 0 counts as a note-off, as in MIDI running practice. Note messages
  // always return false; 0x644090 claps at velocity 100 (0x64).
  if (status == 0x90 && Data2(Message) > 0) {
    ClapDown(false, 0, uint8_t(Data2(Message)));
  } else if (status == 0x80 || status == 0x90) {
    ClapUp(false, 0);
  } else {
    return SustainPressed(Message);
  }
  return false;
}

void tRhythmClapExercise::BeginAnswerAt(int32_t Time, int32_t FirstBar) {
  tClapRhythm& r = *ClapRhythm;
  r.CountInActive = false;
  const int32_t rest = FirstRestTicks();
  // The clap itself is recorded at its own time, on the rhythm's first note.
  r.RecordClap(true, Time - TicksToMs(rest, r.RecordTempo));
  // A clap from before the answer time ran out, reported while the grading
  // waited: the answer goes on (the wait's call goes with the stop).
  GradingWaits = false;
  // What plays now stops before the answer's own bars are queued behind a fresh start.
  ExSound().Stop();
  BarCounter = FirstBar;
  // The first bar runs from the clap's onset: one from the microphone comes
  // some time after it, and the answer's bars end where they would had it
  // come at once.
  const int32_t late = std::max(0, int32_t(uint32_t(GetMilliseconds()) - uint32_t(Time)));
  // The first bar's remaining ticks: the bar, less the leading rest already past at the clap, less
  // the lateness. With a 1920-tick bar, a 480-tick rest and 60 ticks late, the timer runs 1380
  // ticks; at 0 or below no timer is queued and the bar-end call comes at once.
  const int32_t firstBar = r.BarTicks - rest - MsToTicks(late, r.CurrentTempo);
  if (firstBar > 0) ExSound().AddPlayEvent(kClickTrack, firstBar, 0, kPlayEventTimer);
  Call(ccClapAnswerBarEnded);
  // The first bar's end call was queued above, so only the other NumBars - 1 bars follow.
  r.QueueAnswerBars(ExNo, r.NumBars - 1);
  ExSound().Play();
}

void tRhythmClapExercise::HandleMessage(int32_t Code) {
  // Each answer bar's end moves the cursor one past the counter: with FirstBar 1 the first call
  // makes BarCounter 2 and marks bar 3.
  if (Code == ccClapAnswerBarEnded) {
    ++BarCounter;
    MarkBar(BarCounter + 1);
    PageScroll(true);
  }
}

void tRhythmClapExercise::QueueAnswerBarsFrom(int32_t Bar) {
  tClapRhythm& r = *ClapRhythm;
  r.CountInActive = false;
  // A one-bar rhythm has no answer bars to queue and leaves BarCounter as it is; with NumBars 4
  // and Bar 2, two bars are queued.
  if (r.NumBars > 1) {
    BarCounter = Bar;
    r.QueueAnswerBars(ExNo, r.NumBars - BarCounter);
  }
}

bool tRhythmClapExercise::CountInBeforeFirstClap() const {
  const tClapRhythm& r = *ClapRhythm;
  // False for an empty rhythm and for one that opens on a rest shorter than a bar.
  return (r.LastIndex[0] >= 1 && !r.Events[1].IsRest) || r.FirstIsBarRest;
}

bool tRhythmClapExercise::ControlEnabled(int Index) const {
  // Off the screen the window state's own flag for the button is read.
  return OnScreen() ? Screen()->ControlActionEnabled(Index) : WinState.ControlButtons[size_t(Index)].Enabled;
}

bool tRhythmClapExercise::AnswerOver() {
  // An answer clapped on the clicks ends where its last bar is heard.
  const int32_t heard = ClapRhythm->StartHeardMs;
  // StartHeardMs is added both to the wait and, below, to the answer's end, so claps with their
  // onset up to that point are still taken by InTheAnswer.
  const int wait = ExKernel().ClapReportDelay(ExNo) + heard;
  // No report delay and nothing heard later: the answer is graded now by the caller.
  if (wait <= 0) return true;
  GradingWaits = true;
  // From here InTheAnswer rejects claps whose onset is after this time.
  AnswerEndMs = static_cast<int32_t>(GetMilliseconds() + heard);
  StopTimeLimit();
  // The sequencer calls back when the wait is over (in ticks at the tempo
  // played, rounded up).
  ExSound().Stop();
  // The wait is rounded up by one tick: a 250 ms wait that comes to 400 ticks runs 401, never
  // ending early. ccClapAnswerHeard follows it.
  ExSound().AddPlayEvent(kClickTrack, MsToTicks(wait, ClapRhythm->CurrentTempo) + 1, 0, kPlayEventTimer);
  Call(ccClapAnswerHeard);
  ExSound().Play();
  // False tells the caller not to grade yet; the ccClapAnswerHeard call does it.
  return false;
}

bool tRhythmClapExercise::TimeUpInTheWaitingBars() {
  // As in AnswerOver, a report delay of 0 or less means no wait: the caller grades at once.
  const int wait = ExKernel().ClapReportDelay(ExNo);
  if (wait <= 0) return true;
  tClapRhythm& r = *ClapRhythm;
  const int tempo = r.CurrentTempo;
  GradingWaits = true;
  AnswerEndMs = static_cast<int32_t>(GetMilliseconds());
  StopTimeLimit();
  // The bar goes on from where it is (in ticks at the tempo played); the
  // wait and its call on track 1, which then holds to the bar's end as the
  // bar's own closing wait did.
  const int32_t from =
      std::clamp(MsToTicks(int32_t(uint32_t(AnswerEndMs) - uint32_t(WaitingBarMs)), tempo), 0, r.BarTicks);
  const int32_t waitTicks = MsToTicks(wait, tempo) + 1;
  ExSound().Stop();
  // The rest of the bar is queued from where it stood; its middle call is queued again only if it
  // has not come yet, so it is never handled twice.
  r.QueueMetronomeBarFrom(ExNo, ccClapWaitingBarEnded, WaitingBarMiddleSeen ? 0 : ccClapMiddleOfWaitingBar, from);
  ExSound().AddPlayEvent(kNoteTrack, waitTicks, 0, kPlayEventTimer);
  ExSound().AddPlayEvent(kNoteTrack, ExNo, ccClapAnswerHeard, kPlayEventCall);
  // Track 1 is filled up to the bar's end: with BarTicks 1920, from 640 and waitTicks 401 the hold
  // is 879 ticks. A wait running past the bar's end leaves no hold.
  const int32_t holdTicks = r.BarTicks - from - waitTicks;
  if (holdTicks > 0) ExSound().AddPlayEvent(kNoteTrack, holdTicks, 0, kPlayEventTimer);
  // The next waiting bar was queued at this one's middle.
  if (WaitingBarMiddleSeen) r.QueueMetronomeBar(ExNo, ccClapWaitingBarEnded, ccClapMiddleOfWaitingBar, true, true);
  ExSound().Play();
  return false;
}

void tRhythmClapExercise::WaitingBarBegins() {
  // InTheAnswer and TimeUpInTheWaitingBars measure from this time.
  WaitingBarMs = static_cast<int32_t>(GetMilliseconds());
  WaitingBarMiddleSeen = false;
}

bool tRhythmClapExercise::InTheAnswer(int32_t Time) const {
  // On the 32-bit millisecond clock, as the claps' times are kept.
  if (int32_t(uint32_t(Time) - uint32_t(AnswerFromMs)) < 0) return false;
  // Without a pending grading there is no upper bound; while grading waits, only claps up to
  // AnswerEndMs count.
  return !GradingWaits || int32_t(uint32_t(Time) - uint32_t(AnswerEndMs)) <= 0;
}

void tRhythmClapExercise::OpenAnswer() {
  // GradingWaits is cleared so a wait left from an earlier answer cannot shut this one's claps
  // out.
  Recording = true;
  GradingWaits = false;
  AnswerFromMs = static_cast<int32_t>(GetMilliseconds());
}

void tRhythmClapExercise::RecordAnswerClap(int32_t Time) {
  tClapRhythm& r = *ClapRhythm;
  const bool first = !r.FirstClapSeen;
  r.RecordClap(false, Time);
  // Only the clap that makes FirstClapSeen true stops the time limit; RecordClap decides whether
  // it does.
  if (first && r.FirstClapSeen) {
    StopTimeLimit();
    // A clap from before the answer time ran out, reported while the
    // grading waited: the answer goes on (the wait's call finds nothing to
    // grade).
    GradingWaits = false;
  }
}

void tRhythmClapExercise::InitClapExercise(uint8_t ExerciseNo, int32_t Button1Image, int32_t Button3Image,
                                           tVisibleElement Shown) {
  ExNo = ExerciseNo;
  WinState.ControlButtons[1].ImageIndex = Button1Image;
  WinState.ControlButtons[2].ImageIndex = ciPlayYourAnswer;
  WinState.ControlButtons[3].ImageIndex = Button3Image;
  // The visible elements are replaced, not added to: only the clap control and Shown remain.
  WinState.VisibleElements = ElementBit(ewClapControl) | ElementBit(Shown);
  // -1 marks that no bar is counted; HandleMessage and StopPlaying use the same value.
  BarCounter = -1;
}

// ---------------------------------------------------------------------------
// Rhythm imitation

TRhythmImitation::TRhythmImitation() { InitClapExercise(ex4RhythmImit, ciRepeatClap, ciEvaluate, ewBarLights); }

void TRhythmImitation::LoadSettings() { LoadRhythmSettings(CurrentSetup().Ex4, *ClapRhythm); }

void TRhythmImitation::AttachScreen(IExerciseScreen& Screen) {
  // The base attaches first; the bar display then gets the current captions and lights, so a
  // screen attached mid-exercise shows the present state.
  tClapExercise::AttachScreen(Screen);
  Screen.SetBarLights(BarCellCaptions(), BarLights, BarTimeSignature());
}

void TRhythmImitation::SetBarLights(int Value) {
  // Negative values become 0, all lights off; 1 lights the lead-in cell and 2 the first bar.
  BarLights = uint8_t(std::max(0, Value));
  if (OnScreen()) Screen()->SetBarLights(BarCellCaptions(), BarLights, BarTimeSignature());
}

const QImage& TRhythmImitation::BarTimeSignature() const {
  return ClapRhythm->TimeSigs[ClapRhythm->CurTimeSig].Picture;
}

std::vector<std::string> TRhythmImitation::BarCellCaptions() const {
  // The lead-in cell, one cell per bar, the end cell.
  const int cells = ClapRhythm->NumBars + 2;
  std::vector<std::string> captions;
  captions.reserve(size_t(cells));
  for (int i = 1; i <= cells; ++i) {
    if (i == 1)
      captions.push_back(TextOr(LeadInCellText, txLeadInCell));
    else if (i == cells)
      captions.push_back(TextOr(LastCellText, txLastCell));
    else
      captions.push_back(FormatText(TextOr(BarCellFormat, txBarCell), {i - 1}));
  }
  return captions;
}

void TRhythmImitation::MakeNewRhythm() {
  ClapRhythm->Generate();
  Answered = false;
  ClapRhythm->AnswerCount = 0;
  // The staff is hidden because imitation plays the rhythm unseen; button 3 shows it later.
  ShowStaff(1, false);
  RhythmShown = false;
}

void TRhythmImitation::NewQuestion() {
  // A new question never keeps the last verdict on the info line, and LastScore reads as a full
  // score until graded.
  VerdictStays = false;
  LastScore = 100;
  MakeNewRhythm();
  PlayQuestion();
}

void TRhythmImitation::PlayQuestion() {
  tClapRhythm& r = *ClapRhythm;
  SyncPlayOptions();
  SetAutoNewTimer(false);
  // The staff's cursor goes back to before the first bar.
  if (WinState.VisibleElements & ElementBit(ewStaff1)) MarkBar(0);
  // While an answer's follow-up replays the question, the buttons stay as EvaluateAnswer left
  // them. Otherwise only button 4 is enabled, and not in tutor mode with a time limit.
  if (!AutoNextRunning) {
    for (int i = 0; i <= 3; ++i) SetControlButton(i, false);
    SetControlButton(4, !(ExKernel().TutorMode() && TimeLimitOn));
    FocusClapPad();
  }
  ExSound().Stop();
  const bool leadIn = LeadIn();
  // With a lead-in the start call comes from the rhythm's queue, and the lead-in cell lights;
  // without one the start call is queued ahead of the rhythm.
  if (leadIn) {
    if (!VerdictStays) SetInfoText(ExKernel().LanguageText(txLeadIn));
    SetBarLights(1);
  } else {
    Call(ccClapRhythmStarts);
  }
  PlayCount = 1;
  r.QueueRhythm(ExNo, 0, leadIn);
  // Cleared after queueing, so the rhythm that plays now starts with no clap seen.
  r.FirstClapSeen = false;
  // Waiting bars of clicks follow the rhythm when the clicks go on while clapping or further plays
  // may come.
  if (ClapMetronome() || PlayLimit > 1) r.QueueMetronomeBar(ExNo, ccClapWaitingBarEnded, ccClapMiddleOfWaitingBar, true, true);
  ShowInfoText2(PlayLimit > 0);
  TExerciseBaseClass::NewQuestion();
}

void TRhythmImitation::HandleMessage(int32_t Code) {
  tClapRhythm& r = *ClapRhythm;
  const int tempo = r.CurrentTempo;
  switch (Code) {
    case ccClapRhythmStarts:
      // ClapFlag1 is set while the recorded answer plays back; then the answer and its count stay.
      if (!ClapFlag1) {
        Answered = false;
        r.AnswerCount = 0;
        if (!VerdictStays) SetInfoText(TextOr(ListenText, txListen));
      }
      BarCounter = 0;
      SetBarLights(2);
      if (WinState.VisibleElements & ElementBit(ewStaff1)) RepaintStaff();
      MarkBar(1);
      if (!PlayMetronome()) RepaintMetronome();
      break;

    case ccClapBarEnded:
      ++BarCounter;
      // Only on the last allowed play (or with no limit) do the lights and cursor follow the bars;
      // on earlier plays they stay on the lead-in cell. With PlayLimit 3 and PlayCount 1, lights
      // show 1.
      if (PlayLimit == 0 || PlayLimit <= PlayCount) {
        SetBarLights(BarCounter + 2);
        MarkBar(BarCounter + 1);
      } else {
        SetBarLights(1);
        MarkBar(0);
      }
      r.CountInActive = false;
      // A bar before the last only scrolls the page; the last bar falls through to the end of the
      // question.
      if (BarCounter < r.NumBars) {
        PageScroll(true);
        break;
      }
      if (ClapFlag1) {
        StopPlaying(false, true);
      } else {
        r.RecordStartOnClicks();
        if (PlayLimit == 0 || PlayLimit <= PlayCount) {
          SetInfoText(TextOr(ClapNowText, txClapNow));
          VerdictStays = false;
        }
        // When no waiting bars follow, timers take over: an unlimited play count repeats the
        // question every three bars' time; a time limit starts on the last play, or the repeat
        // timer runs while plays remain.
        if (!(ClapMetronome() || (PlayLimit > 1 && PlayLimit > PlayCount))) {
          RepaintMetronome();
          // Three bars at the current tempo (the bar is in ticks).
          if (PlayLimit == 0 && OnScreen()) Screen()->SetAutoRepeatInterval(TicksToMs(3 * r.BarTicks, tempo));
          if (TimeLimitOn) {
            if (PlayLimit > PlayCount) {
              if (OnScreen()) Screen()->EnableAutoRepeatTimer();
            } else if (OnScreen()) {
              Screen()->StartQuestionTimeLimit(ExKernel().AnswerTimeLimitSeconds());
            }
          } else if ((PlayLimit == 0 || PlayLimit > PlayCount) && OnScreen()) {
            Screen()->EnableAutoRepeatTimer();
          }
        }
      }
      ScrollStaff(0);
      BarCounter = -1;
      break;

    case ccClapRecordingBegins:
      // Recording opens only after the last allowed play and never during answer playback; the
      // count-in starts with it.
      if (!ClapFlag1 && (PlayLimit == 0 || PlayLimit <= PlayCount)) {
        r.CountInActive = true;
        OpenAnswer();
        ClapSoundOn = true;
      }
      break;

    case ccClapWaitingBarEnded:
      WaitingBarBegins();
      if (r.FirstClapSeen) {
        // A one-bar rhythm has no answer bars: after its count-in the next waiting bar's end
        // closes the answer.
        if (r.NumBars == 1 && !r.CountInActive) {
          if (AnswerOver()) EvaluateAnswer(false);
        } else {
          MarkBar(BarCounter + 1);
          if (r.CountInActive)
            r.RecordStartOnClicks();
          else if (BarCounter == 0)
            BarCounter = (r.FirstIsBarRest ? 1 : 0) + 1;
          MarkBar(BarCounter + 1);
        }
      } else {
        // The waiting bars are in ticks; the time limit in seconds.
        const bool timeUp = TimeLimitOn && int64_t(TicksToMs(std::max(0, BarCounter) * r.BarTicks, tempo)) >=
                                               int64_t(ExKernel().AnswerTimeLimitSeconds()) * 1000;
        // Once: while the grading waits the clicks go on as before.
        if (timeUp && !GradingWaits && TimeUpInTheWaitingBars()) {
          EvaluateAnswer(false);
        } else {
          // Lights still on the lead-in cell move to the first bar once the waiting clicks begin.
          if (BarLights == 1) {
            SetBarLights(2);
            MarkBar(1);
            RepaintMetronome();
          }
          r.RecordStartOnClicks();
        }
      }
      // The count-in lasts one waiting bar at most.
      r.CountInActive = false;
      break;

    case ccClapAnswerOver:
      // False means the grading waits for ccClapAnswerHeard.
      if (!AnswerOver()) break;
      EvaluateAnswer(false);
      ScrollStaff(0);
      break;

    case ccClapAnswerHeard:
      if (!AnswerHeard()) break;
      EvaluateAnswer(false);
      ScrollStaff(0);
      break;

    case ccClapMiddleOfWaitingBar:
      if (r.FirstClapSeen) {
        // The answer bars are queued from bar 1, or from bar 2 after a leading whole-bar rest.
        QueueAnswerBarsFrom((r.FirstIsBarRest ? 1 : 0) + 1);
      } else {
        r.CountInActive = CountInBeforeFirstClap();
        WaitingBarMiddleSeen = true;
        // Counts waiting bars without a clap; the time limit above and the replay below read it.
        ++BarCounter;
        // Not once the answer time is up and its grading waits.
        if (!GradingWaits && ((PlayLimit == 0 && BarCounter >= 4) || (PlayLimit > 0 && PlayLimit > PlayCount))) {
          SetInfoText(TextOr(ListenText, txListen));
          if (LeadIn())
            SetBarLights(1);
          else
            Call(ccClapRhythmStarts);
          ++PlayCount;
          r.QueueRhythm(ExNo, 0, false);
          BarCounter = 0;
        }
        // Checked after PlayCount has grown, so once the plays are used up only the clap-metronome
        // setting keeps the waiting bars going.
        if (ClapMetronome() || PlayLimit > PlayCount)
          r.QueueMetronomeBar(ExNo, ccClapWaitingBarEnded, ccClapMiddleOfWaitingBar, true, true);
      }
      break;

    default: tRhythmClapExercise::HandleMessage(Code); break;
  }
}

void TRhythmImitation::ClapDown(bool Silent, int32_t Time, uint8_t Velocity) {
  tClapRhythm& r = *ClapRhythm;
  // A clap still down is released first, so each ClapDown has its own ClapUp.
  if (ClapIsDown) ClapUp(false, 0);
  ClapIsDown = true;
  // A Time of 0 means the clap happens now.
  const int32_t t = Time != 0 ? Time : static_cast<int32_t>(GetMilliseconds());
  if (Recording && InTheAnswer(t)) {
    // Without clicks while clapping, the first clap itself starts the answer bars. A question
    // display not yet at its end cell is first moved on as at the last bar's end.
    if (!ClapMetronome() && !r.FirstClapSeen) {
      if (BarLights < r.NumBars + 2) HandleMessage(ccClapBarEnded);
      StopTimeLimit();
      StopRepeatTimer();
      BeginAnswerAt(t, 1);
    }
    RecordAnswerClap(t);
  }
  // ClapSoundOn is false while EvaluateAnswer's follow-up plays the question without a lead-in.
  if (!Silent && ClapSoundOn) ClapSound(Velocity);
  if (OnScreen()) Screen()->SetClapPadActive(true);
}

void TRhythmImitation::MidiInput(int32_t Message) {
  // Only a pressed sustain pedal goes on: a new question while button 0 is enabled, else stop.
  if (!ClapFromMidi(Message)) return;
  if (ControlEnabled(0))
    NewQuestion();
  else
    StopPlaying(false, true);
}

void TRhythmImitation::EvaluateAnswer(bool NoFollowUp) {
  Recording = false;
  GradingWaits = false;
  StopTimeLimit();
  StopRepeatTimer();
  std::string text;
  // EvaluateClaps fills text with the verdict shown on the info line.
  const int score = ClapRhythm->EvaluateClaps(text);
  const bool right = score >= ExKernel().PassThreshold();
  SetInfoText(text);
  // When GradeAnswer returns true nothing else follows.
  if (GradeAnswer(score, right)) return;
  const bool leadIn = LeadIn();
  const bool autoShow = ExKernel().AutoShowRhythm();
  if (AutoNewQuestionOn && !NoFollowUp) {
    // Without a lead-in the next rhythm starts at once, so any clap held down is released and the
    // clap sound stays off.
    if (!leadIn) {
      ClapUp(false, 0);
      ClapSoundOn = false;
    }
    // Keeps PlayQuestion from touching the buttons while it runs from here.
    AutoNextRunning = true;
    if (right) {
      NewQuestion();
    } else {
      // A wrong answer's rhythm is replayed with its verdict kept on the info line; auto-show then
      // reveals the staff too.
      VerdictStays = true;
      PlayQuestion();
      if (autoShow) {
        CheckAnswer();
        RhythmShown = true;
      }
    }
    AutoNextRunning = false;
  } else {
    if (!NoFollowUp) StopPlaying(false, true);
    // A right answer moves focus to button 0 unless the clap pad has it.
    if (right && !ClapPadHasFocus()) FocusControlButton(0);
    if (autoShow) {
      CheckAnswer();
      RhythmShown = true;
    }
  }
  // Skipped when the next rhythm already started without a lead-in.
  if (!(AutoNewQuestionOn && !leadIn)) RepaintMetronome();
}

void TRhythmImitation::AnswerTimeUp() {
  if (AnswerOver()) EvaluateAnswer(false);
}

void TRhythmImitation::StopPlaying(bool, bool) {
  VerdictStays = false;
  // Before an answer the last score reads as a full one; a graded answer
  // keeps its score and verdict for the score line.
  if (!Answered) {
    LastScore = 100;
    LastCorrect = false;
  }
  ExSound().Stop();
  if (!ExKernel().TutorMode()) StopTimeLimit();
  PageScroll(false);
  StopRepeatTimer();
  Recording = false;
  GradingWaits = false;
  // Undoes the bar display's hiding done by PlayAnswer.
  if (OnScreen()) Screen()->SetBarDisplayVisible(true);
  SetBarLights(0);
  MarkBar(0);
  BarCounter = -1;
  if (AutoNewQuestionOn) {
    ClapRhythm->AnswerCount = 0;
    Answered = false;
  }
  ScrollStaff(0);
  const bool tutor = ExKernel().TutorMode();
  const bool staffHidden = (WinState.VisibleElements & ElementBit(ewStaff1)) == 0;
  // Button 0 is off only in tutor mode before an answer; button 1 stays on after an answer only if
  // the user may repeat the rhythm.
  SetControlButton(0, Answered || !tutor);
  SetControlButton(1, !Answered || RepeatRhythmChoosable());
  // Button 3 shows the rhythm: only while the staff is hidden, and in tutor mode only after an
  // answer.
  SetControlButton(3, staffHidden && (!tutor || Answered));
  SetControlButton(2, Answered);
  SetControlButton(4, false);
  // After answer playback the flag is cleared and focus left alone; otherwise button 1, then
  // button 0, gets focus unless the clap pad has it.
  if (ClapFlag1) {
    ClapFlag1 = false;
  } else if (!ClapPadHasFocus()) {
    if (!FocusControlButton(1)) FocusControlButton(0);
  }
  RefreshInfo();
  if (!Answered) SetInfoText(std::string());
  RepaintMetronome();
  if (!staffHidden) RepaintStaff();
  ShowInfoText2(false);
}

void TRhythmImitation::PlayAnswer() {
  PageScroll(false);
  SetControlButton(0, false);
  SetControlButton(1, false);
  SetBarLights(0);
  if (OnScreen()) Screen()->SetBarDisplayVisible(false);
  ExSound().Stop();
  // ClapFlag1 makes the rhythm-start and last-bar calls leave the answer alone and end the
  // playback by stopping.
  ClapFlag1 = true;
  SyncPlayOptions();
  ClapRhythm->QueueClaps(ExNo);
  SetControlButton(4, true);
  SetControlButton(2, false);
  SetInfoText(ExKernel().LanguageText(txPlayingAnswer), true);
  SetInfoIcon(iiNothing, true);
}

void TRhythmImitation::CheckAnswer() {
  SetControlButton(3, false);
  ShowStaff(1, true);
  // Pending screen messages are handled before the staff is repainted.
  if (OnScreen()) Screen()->ProcessMessages();
  // Once RhythmShown is set the staff is not repainted again.
  if (!RhythmShown) RepaintStaff();
}

void TRhythmImitation::ListenAgain() {
  StopRepeatTimer();
  const bool leadIn = LeadIn();
  SetBarLights(leadIn ? 1 : 2);
  ExSound().Stop();
  // One play more counts against PlayLimit in the waiting bars' replay check.
  ++PlayCount;
  SyncPlayOptions();
  // Lights show the lead-in cell first when a lead-in plays, else the first bar.
  ClapRhythm->QueueRhythm(ExNo, 0, leadIn);
  SetInfoText(leadIn ? ExKernel().LanguageText(txLeadIn) : TextOr(ListenText, txListen));
  BarCounter = 0;
}

void TRhythmImitation::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  // Reset leaves button 4 enabled here, unlike rhythm reading.
  ResetControlButtons(4, true, txRhythmReset);
  Recording = false;
  GradingWaits = false;
  SetBarLights(0);
  Answered = false;
  ClapSoundOn = true;
  ClapIsDown = false;
  LastScore = 100;
  LastCorrect = true;
  ShowStaff(1, false);
}

// ---------------------------------------------------------------------------
// Rhythm reading

TRhythmReading::TRhythmReading() { InitClapExercise(ex5RhythmRead, ciBeginClap, ciPlayQuestion, ewStaff1); }

void TRhythmReading::LoadSettings() {
  LoadRhythmSettings(CurrentSetup().Ex5, *ClapRhythm);
  // The rhythm to read is made as soon as the settings load, so the staff has a rhythm before the
  // first question.
  MakeNewRhythm();
}

void TRhythmReading::MakeNewRhythm() {
  ClapRhythm->Generate();
  Answered = false;
  SetControlButton(0, false);
  // Only button 1, which starts clapping, is enabled for a new rhythm.
  SetControlButton(1, true);
  for (int i = 2; i <= 4; ++i) SetControlButton(i, false);
  SetInfoText(ExKernel().LanguageText(txReadRhythm));
  ClapRhythm->AnswerCount = 0;
  RepaintStaff();
}

void TRhythmReading::NewQuestion() {
  MakeNewRhythm();
  PlayQuestion();
}

void TRhythmReading::PlayQuestion() {
  tClapRhythm& r = *ClapRhythm;
  SyncPlayOptions();
  SetAutoNewTimer(false);
  Answered = false;
  r.AnswerCount = 0;
  RepaintStaff();
  for (int i = 0; i <= 3; ++i) SetControlButton(i, false);
  ClapFlag1 = false;
  ExSound().Stop();
  r.FirstClapSeen = false;
  // The clicks sound later by the sound card's delay; so does the beat.
  r.RecordStartOnClicks(static_cast<int32_t>(GetMilliseconds() + ExKernel().SoundCardDelay()));
  const bool leadIn = LeadIn();
  SetInfoText(leadIn ? ExKernel().LanguageText(txLeadIn) : TextOr(ClapNowText, txClapNow));
  // Nobody claps in the lead-in bar: its clicks tell the microphone
  // whether the clicks reach it (those of the bars the answer may start in
  // are clapped on).
  if (ClapMetronome()) {
    r.QueueMetronomeBar(ExNo, ccClapWaitingBarEnded, ccClapMiddleOfWaitingBar, true, true);
    WaitingBarBegins();
  } else if (leadIn) {
    r.QueueMetronomeBar(ExNo, ccClapLeadInOver, 0, true, true, ~0u);
  }
  // The answer window opens once the clicks are queued; claps from before this time are refused.
  OpenAnswer();
  SetControlButton(4, true);
  FocusClapPad();
  TExerciseBaseClass::NewQuestion();
  // A time limit already running is not restarted.
  if (TimeLimitOn && OnScreen() && !Screen()->QuestionTimeLimitRunning())
    Screen()->StartQuestionTimeLimit(ExKernel().AnswerTimeLimitSeconds());
}

void TRhythmReading::ClapDown(bool Silent, int32_t Time, uint8_t Velocity) {
  tClapRhythm& r = *ClapRhythm;
  // ClapIsDown is set only at the end, after the clap sound.
  if (ClapIsDown) ClapUp(false, 0);
  const int32_t t = Time != 0 ? Time : static_cast<int32_t>(GetMilliseconds());
  if (Recording && InTheAnswer(t)) {
    if (!ClapMetronome() && !r.FirstClapSeen) {
      // The first clap is beat 1, or the first note after a leading rest.
      BeginAnswerAt(t, 0);
      RepaintMetronome();
    }
    RecordAnswerClap(t);
    // After a lead-in, the first recorded clap replaces the lead-in text with the clap-now text.
    if (LeadIn() && r.AnswerCount == 1) SetInfoText(TextOr(ClapNowText, txClapNow));
  }
  if (!Silent) ClapSound(Velocity);
  if (OnScreen()) Screen()->SetClapPadActive(true);
  ClapIsDown = true;
}

void TRhythmReading::HandleMessage(int32_t Code) {
  tClapRhythm& r = *ClapRhythm;
  switch (Code) {
    case ccClapRhythmStarts:
      BarCounter = 0;
      MarkBar(1);
      // ClapFlag2 tells whether the answer or the question plays back.
      SetInfoText(ExKernel().LanguageText(ClapFlag2 ? txPlayingAnswer : txPlayingQuestion), true);
      if (!PlayMetronome()) RepaintMetronome();
      break;
    case ccClapBarEnded:
      ++BarCounter;
      MarkBar(BarCounter + 1);
      // Reaching NumBars ends the playback.
      if (BarCounter >= r.NumBars)
        StopPlaying(false, true);
      else
        PageScroll(true);
      break;
    case ccClapLeadInOver:
      RepaintMetronome();
      SetInfoText(TextOr(ClapNowText, txClapNow));
      break;
    case ccClapWaitingBarEnded:
      WaitingBarBegins();
      if (r.FirstClapSeen) {
        if (r.NumBars == 1 && !r.CountInActive) {
          if (AnswerOver()) EvaluateAnswer();
        } else {
          if (r.CountInActive) {
            r.RecordStartOnClicks();
            // A leading whole-bar rest takes a bar during the count-in, so the counter starts at
            // 1.
            if (BarCounter <= 0 && r.FirstIsBarRest) BarCounter = 1;
          } else if (BarCounter <= 0) {
            BarCounter = (r.FirstIsBarRest ? 1 : 0) + 1;
          }
          MarkBar(BarCounter + 1);
        }
      } else {
        // No clap yet: each waiting bar restarts the answer's time base, so a late first clap is
        // still timed against the clicks.
        r.RecordStartOnClicks();
        SetInfoText(TextOr(ClapNowText, txClapNow));
      }
      r.CountInActive = false;
      if (!ClapMetronome()) RepaintMetronome();
      break;
    case ccClapAnswerOver:
      if (AnswerOver()) EvaluateAnswer();
      break;
    case ccClapAnswerHeard:
      if (AnswerHeard()) EvaluateAnswer();
      break;
    case ccClapMiddleOfWaitingBar:
      if (r.FirstClapSeen) {
        // Before any answer bar, the answer bars start at bar 1, or 2 after a leading whole-bar
        // rest; once counted, from bar 2.
        QueueAnswerBarsFrom(BarCounter <= 0 ? (r.FirstIsBarRest ? 1 : 0) + 1 : 2);
      } else {
        r.CountInActive = CountInBeforeFirstClap();
        WaitingBarMiddleSeen = true;
        // Unlike imitation, the question never replays: waiting bars go on until the first clap.
        r.QueueMetronomeBar(ExNo, ccClapWaitingBarEnded, ccClapMiddleOfWaitingBar, true, true);
      }
      break;
    default: tRhythmClapExercise::HandleMessage(Code); break;
  }
}

void TRhythmReading::EvaluateAnswer() {
  Recording = false;
  GradingWaits = false;
  StopTimeLimit();
  ExSound().Stop();
  BarCounter = -1;
  PageScroll(false);
  SetInfoText(std::string());
  SetControlButton(4, false);
  SetControlButton(3, true);
  SetControlButton(2, true);
  // Button 1, a new attempt at the same rhythm, is on after an answer only if the user may repeat
  // it.
  SetControlButton(1, RepeatRhythmChoosable());
  std::string text;
  const int score = ClapRhythm->EvaluateClaps(text);
  const bool right = score >= ExKernel().PassThreshold();
  SetInfoText(text);
  const bool lessonEnded = GradeAnswer(score, right);
  RepaintStaff();
  ScrollStaff(0);
  // The staff and score still update when the lesson has ended; only the follow-up is skipped.
  if (lessonEnded) return;
  // The automatic next question runs only after a right answer, unless the setting allows it after
  // wrong ones too.
  SetAutoNewTimer(AutoNewQuestionOn && (right || !AutoNewOnlyIfCorrect));
  SetControlButton(0, true);
  if (!ClapPadHasFocus()) {
    // A right answer focuses button 0, a new rhythm; a wrong one focuses button 1, or button 0
    // when it cannot.
    if (right || !FocusControlButton(1)) FocusControlButton(0);
  }
  RepaintMetronome();
}

void TRhythmReading::AnswerTimeUp() {
  // With the clicks while clapping the answer starts in the waiting bars,
  // which go on until the first clap.
  const bool waitingBars = ClapMetronome() && Recording && !ClapRhythm->FirstClapSeen;
  // Either way, true means grade now and false means the grading waits for ccClapAnswerHeard.
  if (waitingBars ? TimeUpInTheWaitingBars() : AnswerOver()) EvaluateAnswer();
}

void TRhythmReading::PlayBack(bool Answer) {
  SetAutoNewTimer(false);
  // ClapFlag1 makes StopPlaying enable buttons 2 and 3 again when playback ends.
  ClapFlag1 = true;
  ClapFlag2 = Answer;
  SetControlButton(0, false);
  SetControlButton(1, false);
  if (!Answer) {
    SetControlButton(2, false);
    SetControlButton(3, false);
  }
  ExSound().Stop();
  SyncPlayOptions();
  const bool leadIn = LeadIn();
  if (leadIn)
    SetInfoText(ExKernel().LanguageText(txLeadIn), true);
  else
    HandleMessage(ccClapRhythmStarts);
  if (Answer)
    ClapRhythm->QueueClaps(ExNo);
  else
    ClapRhythm->QueueRhythm(ExNo, 0, leadIn);
  SetControlButton(4, true);
  if (Answer) {
    SetControlButton(2, false);
    SetControlButton(3, false);
  }
  // Focus goes to button 4, which stays on while the playback runs.
  FocusControlButton(4);
  SetInfoIcon(iiNothing, true);
}

void TRhythmReading::PlayAnswer() { PlayBack(true); }
void TRhythmReading::CheckAnswer() { PlayBack(false); }

void TRhythmReading::StopPlaying(bool, bool AllowAutoNext) {
  PageScroll(false);
  BarCounter = -1;
  ExSound().Stop();
  RefreshInfo();
  // Before an answer the info line goes back to the read-the-rhythm prompt.
  if (!Answered) SetInfoText(ExKernel().LanguageText(txReadRhythm));
  Recording = false;
  GradingWaits = false;
  const bool tutor = ExKernel().TutorMode();
  SetControlButton(0, Answered || !tutor);
  SetControlButton(1, !Answered || RepeatRhythmChoosable());
  SetControlButton(4, false);
  if (ClapFlag1) {
    ClapFlag1 = false;
    SetControlButton(3, true);
    SetControlButton(2, true);
  } else if (!FocusControlButton(1)) {
    FocusControlButton(0);
  }
  ScrollStaff(0);
  RepaintMetronome();
  RepaintStaff();
  // Only a stop that allows it, after an answer, restarts the automatic next question, and only
  // after a right answer unless the setting allows wrong ones.
  SetAutoNewTimer(AllowAutoNext && Answered && AutoNewQuestionOn && (LastCorrect || !AutoNewOnlyIfCorrect));
}

void TRhythmReading::MidiInput(int32_t Message) {
  if (!ClapFromMidi(Message)) return;
  // A pressed sustain pedal stops whatever plays while button 4 is on, and otherwise asks for a
  // new question.
  if (ControlEnabled(4))
    StopPlaying(false, true);
  else
    AutoNewQuestion();
}

void TRhythmReading::ResetExercise(bool ClearResults) {
  TExerciseBaseClass::ResetExercise(ClearResults);
  ResetControlButtons(4, false, txRhythmReset);
  // LastIndex[0] 0 empties the rhythm, so FirstRestTicks and CountInBeforeFirstClap see no event.
  ClapRhythm->LastIndex[0] = 0;
  ClapRhythm->AnswerCount = 0;
  ClapIsDown = false;
  LastScore = 100;
  LastCorrect = false;
  Answered = false;
  Recording = false;
  GradingWaits = false;
  RepaintStaff();
}
