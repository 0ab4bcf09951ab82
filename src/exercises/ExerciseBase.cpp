// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/ExerciseBase.h"

#include <algorithm>
#include <stdexcept>

#include "data/ExerciseTraits.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseServices.h"
#include "exercises/Rytme.h"
#include "theory/PaintBox.h"
#include "theory/ScreenInstrument.h"

namespace {

// Builds a settings mask by ORing the bit of each listed setting, so an empty list gives 0 and
// Bits({lsStaff}) is just SettingBit(lsStaff).
constexpr tControlledSettings Bits(std::initializer_list<tControlledSetting> list) {
  tControlledSettings s = 0;
  for (auto v : list) s |= SettingBit(v);
  return s;
}

// Settings an exercise turns on regardless of the user's choice, indexed by exercise number 1..12;
// entry 0 is never read because ValidExercise rejects 0.
const std::array<tControlledSettings, 13> kForcedOn = {
    0, 0, 0, 0,
    Bits({lsAutoReplayQuestion}),  // 4
    Bits({lsStaff}),               // 5
    Bits({lsStaff}),               // 6
    0, 0,
    Bits({lsStaff}),  // 9
    Bits({lsStaff}),  // 10
    Bits({lsStaff}),  // 11
    0};

// Settings an exercise cannot use, with the same indexing; it is only the constant source that
// g_unavailable is copied from.
const std::array<tControlledSettings, 13> kUnavailable = {
    0, 0, 0,
    Bits({lsMultChoice, lsMidiIn, lsWave, lsPlayToneOnClick, lsShowFirstTone, lsShowKeySignature, lsRepeatRhythm,
          lsEvaluateLength, lsNoteID, lsAutoAnswer, lsShowKeyName}),  // 3
    Bits({lsMultChoice, lsPiano, lsGuitar, lsStaff, lsAutoAnswer}),  // 4
    Bits({lsMultChoice, lsPiano, lsGuitar, lsStaff, lsAutoReplayQuestion, lsAutoAnswer, lsMaxPlayQuestion}),  // 5
    Bits({lsMultChoice, lsPiano, lsGuitar, lsStaff, lsMidiIn, lsWave, lsRepeatRhythm, lsEvaluateLength,
          lsAutoAnswer}),                            // 6
    Bits({lsShowKeySignature, lsShowKeyName}),       // 7
    Bits({lsShowKeyName}),                           // 8
    Bits({lsMultChoice}),                            // 9
    Bits({lsWave, lsShowFirstTone, lsNoteID}),       // 10
    Bits({lsMultChoice, lsPiano, lsGuitar, lsMidiIn, lsWave, lsRepeatRhythm, lsAutoAnswer}),  // 11
    Bits({lsMultChoice})};                           // 12

// Program-wide working copy of the unavailable masks: AdjustMelodyPermissions edits the melodic
// dictation entry in place, and ResetUnavailableSettings copies the constants back.
std::array<tControlledSettings, 13> g_unavailable = kUnavailable;

// Any other number, 0 included, makes the two lookups below return an empty mask.
bool ValidExercise(int ex) { return ex >= 1 && ex <= 12; }

bool Has(tVisibleElements set, tVisibleElement e) { return (set & ElementBit(e)) != 0; }

}  // namespace

int CurrentNoteValue = nvQuarter;

tControlledSettings ForcedOnSettings(int ExNo) { return ValidExercise(ExNo) ? kForcedOn[ExNo] : 0; }

tControlledSettings UnavailableSettings(int ExNo) { return ValidExercise(ExNo) ? g_unavailable[ExNo] : 0; }

// A record shorter than four bytes changes nothing, because byte 3 is read. Each of the three bits
// is either set or cleared, so an earlier record leaves no trace. Example: scale byte 9 makes the
// key signature unavailable and the key name available, since 9 is not in 1..4 and is not 6.
void AdjustMelodyPermissions(int ExNo, std::span<const uint8_t> MelodyRecord) {
  if (ExNo != ex9MeloDict || MelodyRecord.size() < 4) return;
  tControlledSettings& u = g_unavailable[ex9MeloDict];
  const uint8_t scale = MelodyRecord[3];
  // u refers to the table entry itself, so the lambda updates g_unavailable directly.
  auto setBit = [&u](tControlledSetting s, bool on) { u = on ? (u | SettingBit(s)) : (u & ~SettingBit(s)); };
  setBit(lsShowKeySignature, scale == 9 || scale == 10);
  setBit(lsShowKeyName, (scale >= 1 && scale <= 4) || scale == 6);
  setBit(lsShowFirstTone, MelodyRecord[0] == 1);
}

void ResetUnavailableSettings() { g_unavailable = kUnavailable; }

// ---------------------------------------------------------------------------

TExerciseBaseClass::TExerciseBaseClass() {
  // Permissions are reset to their defaults before the replay delay is set; button 4 gets the stop
  // picture because slot 4 is always the stop button.
  Permissions = tExPermissions{};
  Permissions.AutoReplayDelay = 10;
  WinState.ControlButtons[4].ImageIndex = ciStop;
}

TExerciseBaseClass::~TExerciseBaseClass() = default;

void TExerciseBaseClass::ListenAgain() {
  if (Answered) return;
  // MaxPlayQuestion 0 means unlimited replays; otherwise, with a maximum of 3, a PlayCount of 3
  // refuses the replay.
  if (Permissions.MaxPlayQuestion == 0 || Permissions.MaxPlayQuestion > PlayCount) PlayQuestion();
}

// A forced setting is taken out of the user's own settings and added to ForcedOn; an unavailable
// one is removed from both, so when a setting appears in both tables, unavailable wins.
void TExerciseBaseClass::LoadSettings() {
  const tControlledSettings forced = ForcedOnSettings(ExNo);
  const tControlledSettings unavailable = UnavailableSettings(ExNo);
  Permissions.UserSettings = Permissions.UserSettings & ~forced & ~unavailable;
  Permissions.ForcedOn = (Permissions.ForcedOn | forced) & ~unavailable;
}

void TExerciseBaseClass::ResetExercise(bool ClearResults) {
  // Captured before the clear, because clearing zeroes AnswerStart and would hide that timing was
  // running.
  const bool timing = AnswerStart > 0;
  if (ClearResults) {
    AnswerStart = 0;
    FirstStartTime = 0;
    AnswerTime = 0;
    QuestionTime = 0;
    AwayTime = 0;
    AwayStart = 0;
    Questions = 0;
    ScoreSum = 0;
  }
  if (OnScreen()) {
    // Slot 4 is the stop button, so whatever is playing stops before the score is shown again.
    if (Screen_->ControlActionEnabled(4)) Screen_->ExecuteControlAction(4);
    ShowScore();
    // With a clear, the counters are already zero, so StartAnswerTiming also restamps
    // FirstStartTime and a new practice period begins.
    if (timing) {
      // Without a clear the running span is kept before timing restarts.
      if (!ClearResults) StopAnswerTiming();
      StartAnswerTiming();
    }
  }
  SetInfoIcon(iiNothing);
}

// QuestionStart is stamped last; ShowAnswerResult later measures the question time from it.
void TExerciseBaseClass::NewQuestion() {
  SetInfoIcon(iiQuestion);
  IExerciseKernel& kernel = ExKernel();
  if (kernel.TutorMode()) kernel.ShowLessonInfo();
  kernel.UpdateLimitLabels();
  QuestionStart = ExerciseNow();
}

void TExerciseBaseClass::Undo() {}

void TExerciseBaseClass::ShowScore() {
  if (!OnScreen()) return;
  IExerciseDisplays& s = *Screen_;
  const IExerciseKernel& kernel = ExKernel();
  // Here ScoreSum counts correct answers, and the progress is their rounded percentage; for
  // example 2 of 3 gives (200 + 1) / 3 = 67. The 64-bit product keeps a large ScoreSum from
  // overflowing.
  if (ExTraits(ExNo).ScoresCorrectAnswers) {
    s.SetCorrectTotalLabel(FormatText(kernel.LanguageText(220), {ScoreSum, Questions}));
    const int progress =
        Questions > 0 ? static_cast<int>((int64_t(ScoreSum) * 100 + Questions / 2) / Questions) : 0;
    s.SetProgressValue(progress);
    // The label reads the value back from the screen, so it shows what the progress bar actually
    // holds.
    s.SetScoreLabel(FormatText(kernel.LanguageText(241), {s.ProgressValue()}));
    return;
  }
  int progress = 0;
  if (Questions > 0) {
    // Here ScoreSum adds up percents, so progress is their truncated average; for example 250 over
    // 3 questions gives 83.
    progress = ScoreSum / Questions;
    s.SetScoreLabel(FormatText(kernel.LanguageText(243), {Questions, LastScore}));
  } else {
    s.SetScoreLabel(std::string());
  }
  s.SetProgressValue(progress);
  // A visible score label keeps the count and last score, and the other label gets the average;
  // otherwise that text moves to the correct/total label and the score label is emptied.
  if (s.ScoreLabelVisible()) {
    s.SetCorrectTotalLabel(FormatText(kernel.LanguageText(242), {progress}));
  } else {
    s.SetCorrectTotalLabel(FormatText(kernel.LanguageText(244), {Questions, LastScore}));
    s.SetScoreLabel(std::string());
  }
}

void TExerciseBaseClass::PlaceControlButtons() {
  if (!Screen_) return;
  IExerciseControls& s = *Screen_;
  const int gap = s.MainClientWidth() > 840 ? 14 : 6;
  // Runs left to right so each button follows the previous button's new right edge plus the gap;
  // button 0 stays where it is.
  for (int i = 1; i <= 4; ++i) s.SetControlButtonLeft(i, s.ControlButtonLeft(i - 1) + s.ControlButtonWidth(i - 1) + gap);
}

void TExerciseBaseClass::AttachScreen(IExerciseScreen& Screen) {
  Screen_ = &Screen;
  // AwayStart was stamped by DetachScreen. Times are in days, so only an absence longer than zero
  // and shorter than a day is added to AwayTime. Zeroing AwayStart marks the exercise as on
  // screen.
  if (AwayStart > 0) {
    const double d = ExerciseNow() - AwayStart;
    if (d > 0 && d < 1) AwayTime += d;
    AwayStart = 0;
  }
  // Any state other than esNotActive makes OnScreen true once Screen_ is set.
  if (ExState == esNotActive) ExState = esSelectedNotActive;
  IExerciseScreen& s = Screen;
  for (int i = 0; i < 5; ++i) {
    const tControlButtonEntry& e = WinState.ControlButtons[i];
    s.SetControlAction(i, e.Enabled, e.Caption);
  }
  for (int i = 1; i <= 3; ++i) {
    const int w = s.ControlButtonWidth(i);
    // The picture sits at the right end of buttons 1..3; a 200-pixel-wide button gets the
    // rectangle from 84 to 199.
    s.SetControlButtonPicture(i, WinState.ControlButtons[i].ImageIndex, tScreenRect{w - 116, 6, w - 1, 31});
  }
  PlaceControlButtons();
  s.SetUndoEnabled(UndoEnabled);
  ShowScore();
  s.ShowInfoIcon(WinState.InfoIcon);
  s.PlaceInfoLabel(Has(WinState.VisibleElements, ewClapControl));
  s.SetInfoLabel(WinState.InfoText);
  s.SetInfoLabel2(WinState.InfoText2);
  s.SetInfoLabel2Visible(Has(WinState.VisibleElements, ewInfoText2));
  // This restores the stored buttons, icon, texts and visible elements onto the shared screen, so
  // it works for a screen last used by another exercise.
  s.BindAutoRepeatQuestion(this);
}

void TExerciseBaseClass::DetachScreen() {
  // The running answer span is banked first. The away stamp is set only once practice has begun
  // and no absence is already open.
  StopAnswerTiming();
  if (FirstStartTime >= 1.0 && AwayStart <= 0) AwayStart = ExerciseNow();
  ExState = esNotActive;
  if (Screen_) {
    // The screen's current enabled states are copied back, so the next AttachScreen restores the
    // buttons exactly as they were left.
    for (int i = 0; i < 5; ++i) WinState.ControlButtons[i].Enabled = Screen_->ControlActionEnabled(i);
    UndoEnabled = Screen_->UndoActionEnabled();
  }
  Screen_ = nullptr;
}

// Example: first start at day 100.0, left at 100.5, with 0.1 day away before that, gives 0.4 days;
// a negative result is clamped to 0.
double TExerciseBaseClass::PracticeLength() const {
  if (FirstStartTime < 1.0) return 0;
  const double end = AwayStart > 0 ? AwayStart : ExerciseNow();
  return std::max(0.0, end - FirstStartTime - AwayTime);
}

void TExerciseBaseClass::StartAnswerTiming() {
  const double now = ExerciseNow();
  // A value below 1.0 means no practice period has started, so only the first start of a period is
  // stamped.
  if (FirstStartTime < 1.0) FirstStartTime = now;
  AnswerStart = now;
  if (OnScreen()) Screen_->UpdateExerciseTime();
}

void TExerciseBaseClass::StopAnswerTiming() {
  const double d = ExerciseNow() - AnswerStart;
  // A span outside the open interval of 0 to 1 day is discarded rather than counted.
  if (d > 0 && d < 1) AnswerTime += d;
  AnswerStart = 0;
}

void TExerciseBaseClass::ShowAnswerResult(bool Right) {
  IExerciseKernel& kernel = ExKernel();
  const int score = LastScore;
  tInfoIconState icon;
  // The verdict comes from LastScore, which the caller must already have set: 100 is correct, a
  // score at or above the kernel's pass threshold is almost correct, above 20 is not so correct,
  // and 20 or less is wrong.
  if (score == 100)
    icon = iiCorrect;
  else if (score >= kernel.PassThreshold())
    icon = iiAlmostCorrect;
  else if (score > 20)
    icon = iiNotSoCorrect;
  else
    icon = iiWrong;
  SetInfoIcon(icon);

  if (kernel.FeedbackSoundsOn()) {
    const std::string name = kernel.FeedbackSoundName(Right);
    // An empty sound name plays nothing; otherwise the file is looked up in the kernel's media
    // folder.
    if (!name.empty()) ExSound().PlayCachedSound(kernel.MediaFolder() + name);
  }

  // Question time is banked with the same one-day window as answer time, and QuestionStart is
  // cleared.
  const double d = ExerciseNow() - QuestionStart;
  if (d > 0 && d < 1) QuestionTime += d;
  QuestionStart = 0;
}

bool TExerciseBaseClass::GradeAnswer(int Percent, bool Right) {
  Answered = true;
  ++Questions;
  // With ScoresCorrectAnswers, a right answer adds 1 whatever its percent; otherwise the percent
  // itself is added.
  ScoreSum += ExTraits(ExNo).ScoresCorrectAnswers ? (Right ? 1 : 0) : Percent;
  // LastScore has to be set before ShowAnswerResult, which reads it for the icon.
  LastScore = Percent;
  LastCorrect = Right;
  ShowAnswerResult(Right);
  ShowScore();
  // The kernel's lesson check runs only when LessonQuestions is nonzero.
  if (LessonQuestions != 0) return ExKernel().CheckTutorLessonEnd();
  return false;
}

void TExerciseBaseClass::ArmAnswerTimers() {
  // A time limit that is already running is left alone, so arming twice does not restart it.
  if (TimeLimitOn && OnScreen() && !Screen_->QuestionTimeLimitRunning())
    Screen_->StartQuestionTimeLimit(ExKernel().AnswerTimeLimitSeconds());
  // PlayLimit 0 replays until AutoReplayStopped; otherwise, with a limit of 2 and PlayCount 1, the
  // repeat timer is enabled.
  if (AutoReplay && ((PlayLimit == 0 && !AutoReplayStopped) || PlayLimit > PlayCount) && OnScreen())
    Screen_->EnableAutoRepeatTimer();
}

void TExerciseBaseClass::SetInfoIcon(tInfoIconState State, bool ShowOnly) {
  // ShowOnly changes only the display, so the stored icon is what AttachScreen and RefreshInfo
  // bring back later.
  if (!ShowOnly) WinState.InfoIcon = State;
  if (OnScreen()) {
    Screen_->ShowInfoIcon(State);
    // The label is placed again after the icon changes; its position depends on whether the clap
    // control is visible.
    Screen_->PlaceInfoLabel(Has(WinState.VisibleElements, ewClapControl));
  }
}

void TExerciseBaseClass::SetAutoNewTimer(bool On) {
  // The flag is kept even while the exercise is off screen.
  AutoNewTimerOn_ = On;
  if (OnScreen()) Screen_->SetAutoNewQuestionTimer(On);
}

void TExerciseBaseClass::SetInfoText(const std::string& Text, bool ShowOnly) {
  if (!ShowOnly) WinState.InfoText = Text;
  if (OnScreen()) Screen_->SetInfoLabel(Text);
}

void TExerciseBaseClass::SetInfoText2(const std::string& Text) {
  WinState.InfoText2 = Text;
  if (OnScreen()) Screen_->SetInfoLabel2(Text);
}

void TExerciseBaseClass::ShowInfoText2(bool Show) {
  tVisibleElements& ve = WinState.VisibleElements;
  ve = Show ? (ve | ElementBit(ewInfoText2)) : (ve & ~ElementBit(ewInfoText2));
  if (OnScreen()) {
    // The answer area is laid out again before the text's visibility changes.
    Screen_->LayoutAnswerArea();
    Screen_->SetInfoLabel2Visible(Show);
  }
}

void TExerciseBaseClass::RefreshInfo() {
  // This tests only Screen_, not OnScreen, so it repaints even while ExState is esNotActive.
  if (!Screen_) return;
  Screen_->SetInfoLabel(WinState.InfoText);
  Screen_->ShowInfoIcon(WinState.InfoIcon);
  Screen_->PlaceInfoLabel(Has(WinState.VisibleElements, ewClapControl));
}

void TExerciseBaseClass::SetControlButton(int Index, bool Enabled) {
  // Only the five slots 0..4 exist; any other index throws std::out_of_range.
  if (Index < 0 || Index > 4) throw std::out_of_range("control button index out of range");
  WinState.ControlButtons[Index].Enabled = Enabled;
  if (OnScreen()) Screen_->SetControlActionEnabled(Index, Enabled);
}

bool TExerciseBaseClass::FocusControlButton(int Index) {
  // A button that is out of range or disabled is refused and leaves SelectedButton unchanged;
  // while the exercise is not active, the choice is only remembered.
  if (Index < 0 || Index >= 5 || !WinState.ControlButtons[Index].Enabled) return false;
  WinState.SelectedButton = Index;
  if (ExState == esActive && Screen_) Screen_->FocusControlButton(Index);
  return true;
}

void TExerciseBaseClass::ResetControlButtons(int LastButton, bool FocusNew, int InfoText) {
  SetControlButton(0, true);
  // LastButton must not exceed 4, because SetControlButton throws for a higher index.
  for (int i = 1; i <= LastButton; ++i) SetControlButton(i, false);
  if (FocusNew) FocusControlButton(0);
  SetInfoText(ExKernel().LanguageText(InfoText));
}

void TExerciseBaseClass::ShowStaff(int Which, bool Show) {
  // Only staves 1 and 2 exist; any other value does nothing.
  if (Which != 1 && Which != 2) return;
  const tVisibleElements bit = ElementBit(Which == 1 ? ewStaff1 : ewStaff2);
  tVisibleElements& ve = WinState.VisibleElements;
  ve = Show ? (ve | bit) : (ve & ~bit);
  if (OnScreen()) {
    Screen_->LayoutAnswerArea();
    Screen_->SetStaffVisible(Which, Show);
  }
}

void TExerciseBaseClass::ScrollStaff(int32_t Position) {
  if (OnScreen()) Screen_->ScrollStaff(Position);
}

void TExerciseBaseClass::NextNoteValueTool() {
  int v = CurrentNoteValue;
  // Steps to the next tool whose bit is set in EnabledNoteTools, and 6 wraps to 0. Tool 0 is
  // chosen even when its bit is clear. Example: with bits 0, 2 and 3 set, 0 goes to 2, and 3 runs
  // on to 6, finds bit 6 clear, and falls back to 0.
  if (v >= 6) {
    v = 0;
  } else {
    ++v;
    while (v < 6 && !(EnabledNoteTools & (1 << v))) ++v;
    if (!(EnabledNoteTools & (1 << v))) v = 0;
  }
  CurrentNoteValue = v;
  ExKernel().UpdateNoteInputActions();
  ExKernel().UpdateNoteCursor();
}

// ---------------------------------------------------------------------------

void tInstrumentExercise::AttachScreen(IExerciseScreen& Screen) {
  // The key is handed to the screen directly, because until the base attach below, OnScreen is
  // false and ShowStaffKey would do nothing.
  Screen.SetStaffKey(ChordMode != 0, StaffMode, ShownStaffKey(), KeyNameShown());
  TExerciseBaseClass::AttachScreen(Screen);
}

void tInstrumentExercise::ShowStaffKey() {
  if (OnScreen()) Screen()->SetStaffKey(ChordMode != 0, StaffMode, ShownStaffKey(), KeyNameShown());
}

int tInstrumentExercise::ChooseClef() {
  // The clef setting is kept separately for melodic dictation (group 2), chord progressions (group
  // 3) and everything else (group 1).
  int group = 1;
  if (ExNo == ex9MeloDict) group = 2;
  if (ExNo == ex10ChordProg) group = 3;
  const int choice = ExKernel().ClefChoice(group);
  const int above = HighestTone - 60;
  const int below = 60 - LowestTone;
  int clef;
  switch (choice) {
    case 1:
      // Measured in semitones from 60. Tones 74 and 50 lie 14 above and 10 below, so the double
      // staff with any clef is used. Tones 65 and 48 give 5 and 12, so the double F staff is used.
      // A tie goes to G.
      if (above > 5 && below > 5)
        clef = kClefDoubleAny;
      else
        clef = above >= below ? kClefDoubleG : kClefDoubleF;
      break;
    case 2:
      clef = above >= below ? kClefSingleG : kClefSingleF;
      break;
    case 3: clef = kClefSingleG; break;
    case 4: clef = kClefSingleF; break;
    case 5: clef = kClefSingleC; break;
    default: clef = kClefDoubleAny; break;
  }
  if (OnScreen()) Screen()->SetStaffClef(clef);
  return clef;
}

int32_t tInstrumentExercise::RangeShift(const tBasicChord& Item, int ToneCount, int32_t Root) {
  // Only the first ToneCount tones count, clamped to at least one; Item must not be empty, because
  // Item[0] is read.
  const int count = std::clamp(ToneCount, 1, static_cast<int>(Item.size()));
  int maxTone = Item[0].Tone, minTone = Item[0].Tone;
  for (int i = 1; i < count; ++i) {
    maxTone = std::max<int>(maxTone, Item[i].Tone);
    minTone = std::min<int>(minTone, Item[i].Tone);
  }
  int32_t shift = 0;
  const int32_t high = LowestRoot + RootRange - Root + maxTone;
  // Moves down by whole octaves: a top of 115 gives -12 and ends at 103, while 120 gives -24 and
  // ends at 96.
  if (high > 108) shift = -12 * ((high - 108) / 12) - 12;
  const int32_t low = LowestRoot - Root + minTone;
  // Moves up in the same way: a low of 15 gives +12 and ends at 27. This check runs second, so it
  // overrides a downward shift.
  if (low < 21) shift = 12 * ((21 - low) / 12) + 12;

  // A fretboard pitch overrides both checks. A lowest pitch of 40 against a low of 45 gives -5,
  // which is not a multiple of 12.
  if (const int fretLowest = RangeOnFretboard(); fretLowest >= 0) shift = fretLowest - low;
  return shift;
}

int tInstrumentExercise::RangeOnFretboard() const {
  if (!OnScreen() || !Has(WinState.VisibleElements, ewGuitar) || ExNo == ex10ChordProg) return -1;
  const IExerciseKernel& kernel = ExKernel();
  const bool standardTutor = kernel.TutorMode() && (kernel.CurrentTutorKind() == 0 || kernel.CurrentTutorKind() == 1);
  return RootToGuitar || standardTutor ? Screen()->FretboardLowestPitch() : -1;
}

// ---------------------------------------------------------------------------

tClapExercise::tClapExercise() : ClapRhythm(std::make_unique<tClapRhythm>()) {}

tClapExercise::~tClapExercise() = default;

void tClapExercise::AttachScreen(IExerciseScreen& Screen) {
  IExerciseKernel& kernel = ExKernel();
  if (kernel.SendProgramChangeOn()) {
    for (const tSoundVoice& v : {kernel.RhythmVoice(), kernel.ClapVoice(ClapSoundKind())})
      if (v.Channel != 9) ExSound().SendProgramChange(v.Program, v.Channel);
  }
  // A nonzero sound-card delay means the clap is a wave sound, as ClapUp's branch shows, so it is
  // loaded only once and only in that case.
  if (kernel.SoundCardDelay() != 0 && !ClapSoundPlayer()) {
    try {
      LoadClapSound();
    } catch (const std::exception&) {
      // The wave clap stays silent; the exercise goes on.
    }
  }
  // The rhythm is given staff 1 before the clap area is hooked and before the base restores the
  // screen.
  ClapRhythm->StaffHolders[0] = Screen.Staff(1);
  Screen.HookClapArea(this);
  TExerciseBaseClass::AttachScreen(Screen);
}

void tClapExercise::ClapUp(bool Silent, int32_t Time) {
  // A release with no clap down does nothing, so a timer release after a mouse-up is harmless. The
  // release is recorded only while recording.
  if (!ClapIsDown) return;
  if (Recording) ClapRhythm->RecordRelease(Time);
  if (!Silent) {
    IExerciseKernel& kernel = ExKernel();
    if (kernel.SoundCardDelay() == 0) {
      const tSoundVoice v = kernel.ClapVoice(ClapSoundKind());
      ExSound().SendNoteOff(v.Channel, v.Note);
    } else {
      ExSound().StopOneShotSounds();
    }
  }
  ClapIsDown = false;
  if (OnScreen()) Screen()->SetClapPadActive(false);
}

void tClapExercise::StaffMouseDown() { ClapDown(false, 0, 0); }

void tClapExercise::StaffMouseUp() { ClapUp(false, 0); }

void tClapExercise::ClapAnimationTimer() {
  // The release is silent, so no note-off is sent and one-shot sounds are not stopped.
  ClapUp(true, 0);
  if (Screen()) Screen()->StopClapAnimationTimer();
}

void tClapExercise::PaintStaff(QPainter& Painter) {
  tClapRhythm& r = *ClapRhythm;
  // Nothing is painted until the rhythm has a time signature.
  if (r.CurTimeSig == 0) return;
  tBasicStaff* staff = r.StaffHolders[0];
  // The width is the paint box's width when the staff has one, otherwise the last laid width if it
  // is positive, otherwise 600.
  const int32_t width = staff && staff->PaintBox ? staff->PaintBox->width() : (r.LaidWidth[0] > 0 ? r.LaidWidth[0] : 600);
  r.Draw(0, Painter, width);
  // Every mark is painted on each pass (the picture under them is redrawn).
  if (Recording || Answered) r.DrawClaps(false, &Painter);
  if (Answered) r.DrawVerdicts(Painter);
  r.PaintPendingCursor(Painter);
}

// ---------------------------------------------------------------------------

tFocusTarget ControlButtonKeyTarget(int Index, tNavKey Key, bool Shift, const TExerciseBaseClass* Exercise,
                                    const IControlButtonFocus& Focus) {
  switch (Key) {
    case nkTab:
    case nkDown: {
      const int ex = Exercise ? Exercise->ExNo : 0;
      const bool answerButtons = ExTraits(ex).FocusesAnswerButtons;
      // For exercises that focus answer buttons, the answer button focused before is chosen if it
      // can still take focus, then the first focusable one from 1 upward; for other exercises, the
      // clap pad is tried. When nothing fits, focus moves on in tab order, backward with Shift.
      if (answerButtons) {
        const int count = Focus.AnswerButtonCount();
        const int focused = Exercise->WinState.FocusedAnswerButton;
        if (focused >= 1 && focused <= count && Focus.AnswerButtonCanFocus(focused))
          return {tFocusTargetKind::AnswerButton, focused};
        for (int n = 1; n <= count; ++n)
          if (Focus.AnswerButtonCanFocus(n)) return {tFocusTargetKind::AnswerButton, n};
      } else if (Focus.ClapPadCanFocus()) {
        return {tFocusTargetKind::ClapPad, 0};
      }
      return {Shift ? tFocusTargetKind::PreviousInTabOrder : tFocusTargetKind::NextInTabOrder, 0};
    }
    case nkLeft:
    case nkUp:
      if (Shift) return {};
      // The nearest focusable button to the left is chosen; when there is none, or Shift is held,
      // the focus stays put.
      for (int i = Index - 1; i >= 0; --i)
        if (Focus.ControlButtonCanFocus(i)) return {tFocusTargetKind::ControlButton, i};
      return {};
    case nkRight:
      if (Shift) return {};
      // The same search runs rightward up to slot 4.
      for (int i = Index + 1; i <= 4; ++i)
        if (Focus.ControlButtonCanFocus(i)) return {tFocusTargetKind::ControlButton, i};
      return {};
    default:
      return {};
  }
}
