// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise protocol: every exercise is one object of a class derived
// from TExerciseBaseClass. The kernel creates the twelve objects once and
// drives the current one through the virtual operations; the base keeps the
// exercise's screen state while it is off screen, lends it the shared
// exercise screen between AttachScreen and DetachScreen, times the answers,
// grades them into four verdicts with the feedback sounds and writes the
// score line. tInstrumentExercise and tClapExercise carry what the exercises
// answered on instruments and by clapping share.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "data/HmTypes.h"
#include "data/DataAxs_Records.h"
#include "data/NonCopyable.h"

class IExerciseScreen;
class tClapRhythm;
class QPainter;

// ---------------------------------------------------------------------------
// Screen state of an exercise

enum tExerciseState : uint8_t { esNotActive = 0, esSelectedNotActive = 1, esActive = 2 };

enum tInfoIconState : uint8_t {
  iiNothing = 0, iiCorrect, iiAlmostCorrect, iiNotSoCorrect, iiWrong, iiInfo, iiQuestion
};

enum tFrameState : uint8_t { fsWrong = 0, fsCorrect, fsPlay, fsHide };

enum tVisibleElement : uint8_t {
  ewClapControl = 0, ewInfoText2, ewTipButton, ewABbuttons, ewButtonFrameA, ewButtonFrameB,
  ewBarLights, ewStaff1, ewStaff1Caption, ewStaff2, ewStaff2Caption, ewChordQuality, ewGuitar,
  ewPiano, ewMultChoice, ewButtonFrameCorrect, ewButtonFrameWrong
};
// Set of tVisibleElement, bit n = element n.
using tVisibleElements = uint32_t;
constexpr tVisibleElements ElementBit(tVisibleElement e) { return tVisibleElements(1) << e; }

// Pictures of the control buttons (index into the common module's list).
enum : int {
  ciNewQuestion = 0, ciStop, ciEvaluate, ciPlayQuestion, ciPlayYourAnswer, ciPlayA, ciPlayB,
  ciBeginClap, ciRepeatClap, ciPlayOriginal, ciPlayChanged
};

struct tControlButtonEntry {
  bool Enabled = false;
  int32_t ImageIndex = 0;  // 0..10
  std::string Caption;
};
// Button 0 is always new question, button 4 always stop.
using tControlButtonSettings = std::array<tControlButtonEntry, 5>;

struct tExWinState {
  tControlButtonSettings ControlButtons;
  int32_t SelectedButton = -1;
  tInfoIconState InfoIcon = iiNothing;
  std::string InfoText, InfoText2, InfoText3, InfoText4;
  tVisibleElements VisibleElements = 0;
  int32_t AnswerButtonsShown = 0;
  int32_t FocusedAnswerButton = 0;
  int32_t AnswerButtonWidth = 75;
  int32_t RightFrameButton = 0;
  int32_t WrongFrameButton = 0;
};

// ---------------------------------------------------------------------------
// Call codes of the sequencer's call events (Param of a call event whose
// Value is the exercise number), by exercise family.

enum : int32_t {
  // tone identification and interval comparison
  ccToneTonicIntro = 1,      // interval comparison: A ended, B starts
  ccToneTonicIntroOver = 2,  // interval comparison: B ended
  ccToneCountInOver = 4,
  ccTonePlaybackEnded = 5,   // StopPlaying(false, true)
  ccArmTimers = 7,           // also rhythm correction and dictation
  // rhythm imitation and reading
  ccClapRhythmStarts = 1,
  ccClapBarEnded = 2,
  ccClapRecordingBegins = 3,
  ccClapLeadInOver = 4,
  ccClapAnswerBarEnded = 6,
  ccClapWaitingBarEnded = 7,
  ccClapAnswerOver = 8,
  ccClapMiddleOfWaitingBar = 9,
  ccClapAnswerHeard = 10,  // the microphone's claps of the answer are all in
  // rhythm correction and dictation
  ccRhythmPlaybackStarts = 1,
  ccRhythmBarEnded = 2,
};

// Clef of the staff sheet, numbered as the sheet numbers them.
enum : int { kClefDoubleAny = 0, kClefDoubleG, kClefDoubleF, kClefSingleG, kClefSingleF, kClefSingleC };

// ---------------------------------------------------------------------------
// Permission masks by exercise number (index 1..12)

tControlledSettings ForcedOnSettings(int ExNo);
tControlledSettings UnavailableSettings(int ExNo);
// Rewrites the melodic dictation's unavailable settings from its option
// record (byte 0 the number of tones, byte 3 the scale); other exercise
// numbers change nothing.
void AdjustMelodyPermissions(int ExNo, std::span<const uint8_t> MelodyRecord);
// Restores the constant table (start-up, tests).
void ResetUnavailableSettings();

// Program-wide note-value tool of the note-input actions (0 = erase tool).
extern int CurrentNoteValue;

// ---------------------------------------------------------------------------

class TExerciseBaseClass : private TNonCopyable {
 public:
  // Create: counters and flags cleared, no button enabled.
  TExerciseBaseClass();
  virtual ~TExerciseBaseClass();

  // Virtual operations, in slot order.
  virtual void AutoNewQuestion() = 0;
  virtual void ListenAgain();
  virtual void LoadSettings();
  virtual void ResetExercise(bool ClearResults);
  virtual void MidiInput(int32_t Message) = 0;
  virtual void HandleMessage(int32_t Code) = 0;
  virtual void NewQuestion();
  virtual void PlayQuestion() = 0;
  virtual void PlayAnswer() = 0;
  virtual void CheckAnswer() = 0;
  // The answer time limit ran out with the question open: most exercises
  // grade what was answered (CheckAnswer); those whose CheckAnswer plays or
  // shows something instead grade the answer as it stands.
  virtual void AnswerTimeUp() { CheckAnswer(); }
  virtual void StopPlaying(bool UserStop, bool AllowAutoNext) = 0;
  virtual void Undo();
  virtual void ShowScore();
  // Puts the exercise on the shared screen, which it then uses until
  // DetachScreen. Derived classes set their instruments, then call the base.
  virtual void AttachScreen(IExerciseScreen& Screen);
  // Lines the control buttons up from the first one, 14 pixels apart on a
  // main window wider than 840 pixels, else 6; again whenever the window's
  // width changes.
  void PlaceControlButtons();
  virtual void DetachScreen();

  // Answer timing.
  void StartAnswerTiming();
  void StopAnswerTiming();

  // Grading of the answer whose percent is in LastScore: icon, feedback
  // sound, question time.
  void ShowAnswerResult(bool Right);
  // The common grading step of every check: Answered, Questions, ScoreSum
  // (1 for a correct item answer, else the percent), LastScore, LastCorrect,
  // ShowAnswerResult, ShowScore, and in a lesson the kernel's lesson check.
  // True when the lesson ended (nothing more is to be done for the answer).
  bool GradeAnswer(int Percent, bool Right);
  // Call code 7: arm the answer time limit and the automatic replay.
  void ArmAnswerTimers();

  void SetInfoIcon(tInfoIconState State, bool ShowOnly = false);
  void SetInfoText(const std::string& Text, bool ShowOnly = false);
  void SetInfoText2(const std::string& Text);
  void ShowInfoText2(bool Show);
  void RefreshInfo();
  void SetControlButton(int Index, bool Enabled);
  bool FocusControlButton(int Index);
  // The control buttons after a reset: New on and buttons 1 to LastButton
  // off, New focused when FocusNew; then the info line shows the language
  // text InfoText.
  void ResetControlButtons(int LastButton, bool FocusNew, int InfoText);
  void ShowStaff(int Which, bool Show);
  void ScrollStaff(int32_t Position);
  void NextNoteValueTool();
  // The screen's automatic-new-question timer started or stopped.
  void SetAutoNewTimer(bool On);
  bool AutoNewTimerOn() const { return AutoNewTimerOn_; }

  // The length of the practice period: from its first start to now, or to
  // when the exercise left the screen, without the time spent elsewhere.
  double PracticeLength() const;

  bool OnScreen() const { return Screen_ != nullptr && ExState != esNotActive; }
  IExerciseScreen* Screen() const { return Screen_; }

  // Where the options come from: the kernel's set-up (nullptr = built-in).
  const tExerciseSetupV5* SetupSource = nullptr;
  const tExerciseSetupV5& CurrentSetup() const { return SetupSource ? *SetupSource : DefaultExerciseSetup(); }

  uint8_t ExNo = 0;
  tExerciseState ExState = esNotActive;
  tExWinState WinState;
  bool UndoEnabled = false;
  double FirstStartTime = 0;  // days
  double AnswerTime = 0;
  double AnswerStart = 0;
  double QuestionTime = 0;
  double QuestionStart = 0;
  // Time of this practice period spent off screen (other exercises, the
  // overview), and when the exercise last left the screen (0 = on screen).
  double AwayTime = 0;
  double AwayStart = 0;
  int32_t Questions = 0;
  int32_t ScoreSum = 0;
  bool Answered = false;
  bool LastCorrect = false;
  int32_t LastScore = 0;
  int32_t PlayCount = 0;
  int32_t LessonQuestions = 0;
  tExPermissions Permissions{};
  int32_t NoteTools = 0;
  int32_t EnabledNoteTools = 0;
  bool HeldClapSound = false;
  uint8_t PlayLimit = 0;
  bool AutoNewQuestionOn = false;
  bool AutoNewOnlyIfCorrect = false;
  bool AutoReplay = false;
  bool AutoReplayStopped = false;
  bool TimeLimitOn = false;

 private:
  IExerciseScreen* Screen_ = nullptr;
  bool AutoNewTimerOn_ = false;
};

// ---------------------------------------------------------------------------

class tInstrumentExercise : public TExerciseBaseClass {
 public:
  void AttachScreen(IExerciseScreen& Screen) override;
  // Sets the staff's clef for the current question and returns it.
  int ChooseClef();
  // Semitones (a multiple of 12 unless the fretboard moves it) that bring
  // Item, built on LowestRoot - Root, into the playable range.
  int32_t RangeShift(const tBasicChord& Item, int ToneCount, int32_t Root);
  // Whether RangeShift puts the lowest tone on the fretboard's lowest pitch
  // (the fretboard shown with the simple range or a standard lesson), and
  // that pitch: -1 when the range stays as set.
  int RangeOnFretboard() const;
  // Draws the answer state on the screen's staff, piano and fretboard. The
  // exercise calls it after every change; the screen after a new layout.
  virtual void DrawInstruments() {}

  // Where the items come from: the kernel's library (nullptr = built-in).
  const TToneDataV5* LibrarySource = nullptr;
  const TToneDataV5& Library() const { return LibrarySource ? *LibrarySource : DefaultItemLibrary(); }

  uint8_t LowestRoot = 0;
  uint8_t RootRange = 0;
  uint8_t ItemCount = 0;
  bool RootToGuitar = false;
  int32_t HighestTone = 0;
  int32_t LowestTone = 0;
  int32_t AnswerInstruments = 0;  // bit 0 multiple choice, 1 piano, 2 fretboard, 3 staff
  uint8_t ChordMode = 0;
  uint8_t StaffMode = 0;
  int32_t StaffKey = 0;
  // The key the staff shows now: the signature StaffKey and its name,
  // unless the exercise keeps them back while they would tell the answer.
  virtual int32_t ShownStaffKey() const { return StaffKey; }
  virtual bool KeyNameShown() const { return true; }
  // Hands the key as shown now to the screen's staff.
  void ShowStaffKey();
};

class tClapExercise : public TExerciseBaseClass {
 public:
  tClapExercise();
  ~tClapExercise() override;
  void AttachScreen(IExerciseScreen& Screen) override;
  // One clap or tap begins (Time on the millisecond clock, 0 = now;
  // Velocity 0 = the configured one; Silent = no clap sound).
  virtual void ClapDown(bool Silent, int32_t Time, uint8_t Velocity) = 0;
  // The held clap ends.
  void ClapUp(bool Silent, int32_t Time);

  // Handlers the attach hooks to the staff paint box and the clap timer.
  void StaffMouseDown();
  void StaffMouseUp();
  void ClapAnimationTimer();
  // Paints the rhythm on the staff paint box: voice 1 at the box's width,
  // the clap marks while recording and after the answer, the verdicts after
  // the answer, and the bar cursor.
  virtual void PaintStaff(QPainter& Painter);

  bool ClapIsDown = false;
  bool Recording = false;
  bool ClapFlag1 = false;
  bool ClapFlag2 = false;
  int32_t BarCounter = -1;
  std::unique_ptr<tClapRhythm> ClapRhythm;
};

// ---------------------------------------------------------------------------
// Keyboard navigation of the control buttons

// What a control button's key handler needs to know of the screen.
class IControlButtonFocus {
 public:
  virtual ~IControlButtonFocus() = default;
  virtual bool ControlButtonCanFocus(int Index) const = 0;
  virtual int AnswerButtonCount() const = 0;
  virtual bool AnswerButtonCanFocus(int Number) const = 0;  // shown and focusable
  virtual bool ClapPadCanFocus() const = 0;
};

enum class tFocusTargetKind { None, ControlButton, AnswerButton, ClapPad, NextInTabOrder, PreviousInTabOrder };
struct tFocusTarget {
  tFocusTargetKind Kind = tFocusTargetKind::None;
  int Index = 0;
  friend bool operator==(const tFocusTarget&, const tFocusTarget&) = default;
};

enum tNavKey { nkTab, nkDown, nkUp, nkLeft, nkRight, nkOther };

// Where the focus goes when Key is pressed on control button Index while
// exercise Exercise (nullptr = none) is current.
tFocusTarget ControlButtonKeyTarget(int Index, tNavKey Key, bool Shift, const TExerciseBaseClass* Exercise,
                                    const IControlButtonFocus& Focus);
