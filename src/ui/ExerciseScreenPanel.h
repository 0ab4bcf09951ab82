// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise screen (Panel1 of the common module): info line with icon,
// A and B buttons, rhythm bar lights, two framed staffs, the chord-quality
// row, fretboard, piano, up to 120 answer buttons with their right and wrong
// frames, the clap pad and the five exercise-control buttons. The common
// module owns one panel and lends it to the current exercise, which sees it
// as its IExerciseScreen between AttachScreen and DetachScreen.
//
// Which controls show follows the attached exercise's visible elements; where
// they go is worked out in resizeEvent and LayoutAnswerArea from
// ScreenLayout. Mouse presses on the piano, fretboard and staff go through
// the instruments' own hit tests to the attached tone exercise, and the
// instruments are drawn from its answer tones.
//
// What belongs to the main window (score line, undo action, the exercise
// timers, tips) goes to an IExerciseScreenHost; without one the null host
// answers and the panel keeps those values itself.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exercises/ExerciseBase_Buttons.h"
#include "exercises/ExerciseScreen.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenPiano.h"
#include "theory/ScreenStaff.h"
#include "ui/ExerciseScreenLayout.h"
#include "ui/hlSkinButton.h"

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class TPaintBox;
class tClapControl;
class tExTonesID;

// What the panel hands to the main window and its common module, in two
// roles; TNullExerciseScreenHost is the host where there is none.

// The main window's side of the screen: the score line and progress, the
// undo and play-style actions, its width, the metronome display and tips.
class IExerciseHostWindow {
 public:
  virtual ~IExerciseHostWindow() = default;
  virtual void SetScoreLabel(const std::string& Text) = 0;
  virtual bool ScoreLabelVisible() const = 0;
  virtual void SetCorrectTotalLabel(const std::string& Text) = 0;
  virtual void SetProgressValue(int Percent) = 0;
  virtual void SetUndoEnabled(bool Enabled) = 0;
  virtual bool UndoActionEnabled() const = 0;
  // Client width of the main window; negative: the panel's own width.
  virtual int MainClientWidth() const = 0;
  virtual void UpdateExerciseTime() = 0;
  // Harmonic, upwards, downwards: enabled, and the index ticked (-1 keeps it).
  virtual void SetPlayStyleActions(bool Enabled, int Checked) = 0;
  virtual void RepaintMetronome() = 0;
  // Shows tip Number; false when the user wants it no more.
  virtual bool ShowTip(int Number) = 0;
};

// Both roles: what the panel is given (SetHost).
// The common module's exercise timers are the exercise screen's own timer role.
class IExerciseScreenHost : public IExerciseHostWindow, public IExerciseScreenTimers {};

// The host where there is no main window (a panel on its own, tests): shows
// nothing and starts no timer; the score line reads as visible, the undo
// action as disabled, the panel's own width counts, no time limit runs and
// every tip stays wanted.
class TNullExerciseScreenHost : public TNullExerciseScreenTimers<IExerciseScreenHost> {
 public:
  void SetScoreLabel(const std::string&) override {}
  bool ScoreLabelVisible() const override { return true; }
  void SetCorrectTotalLabel(const std::string&) override {}
  void SetProgressValue(int) override {}
  void SetUndoEnabled(bool) override {}
  bool UndoActionEnabled() const override { return false; }
  int MainClientWidth() const override { return -1; }
  void UpdateExerciseTime() override {}
  void SetPlayStyleActions(bool, int) override {}
  void RepaintMetronome() override {}
  bool ShowTip(int) override { return true; }
};

// A round-rectangle frame with a fill colour and a grey pen (ShapeA, ShapeB,
// Shape_correct, Shape_wrong). Tag = the framed button's number.
class TScreenShape : public QWidget {
 public:
  TScreenShape(QWidget* parent, uint32_t fillBgr);
  int Tag = 0;
  uint32_t FillBgr;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// One of the five exercise-control buttons: a skinned button that moves the
// keyboard focus between the control buttons and into the answer area.
class TExerciseControlButton : public ThlSkinButton {
 public:
  TExerciseControlButton(QWidget* parent, int tag);
  int Tag;
  IControlButtonFocusScreen* FocusScreen = nullptr;
  std::function<void(int Tag)> OnFocused;

 protected:
  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  // A caption longer than its area is drawn in a smaller size of the font.
  void paintEvent(QPaintEvent* e) override;
};

class TExerciseScreenPanel : public QWidget, public IExerciseScreen, public IControlButtonFocusScreen {
 public:
  explicit TExerciseScreenPanel(QWidget* parent);
  ~TExerciseScreenPanel() override;

  // ---- controls (objectName = the name below)
  QWidget* Info_Panel = nullptr;
  TPaintBox* Info_PaintBox = nullptr;
  TPaintBox* Paintbox_InfoIcon = nullptr;
  QLabel* Label_Info = nullptr;
  QLabel* Label_info2 = nullptr;
  QToolButton* SpeedButton_tip = nullptr;
  QPushButton* ButtonA = nullptr;
  QPushButton* ButtonB = nullptr;
  TScreenShape* ShapeA = nullptr;
  TScreenShape* ShapeB = nullptr;
  TPaintBox* PaintBox_Bars = nullptr;
  QScrollArea* ScrollBox_Staff = nullptr;
  TPaintBox* PaintBox_Staff = nullptr;
  TPaintBox *PaintBox_StaffLeft = nullptr, *PaintBox_StaffTop = nullptr, *PaintBox_StaffRight = nullptr,
            *PaintBox_StaffBottom = nullptr;
  QScrollArea* ScrollBox_Staff2 = nullptr;
  TPaintBox* PaintBox_Staff2 = nullptr;
  TPaintBox *PaintBox_Staff2Left = nullptr, *PaintBox_Staff2Top = nullptr, *PaintBox_Staff2Right = nullptr,
            *PaintBox_Staff2Bottom = nullptr;
  QFrame* Panel_ChordQuality = nullptr;
  QLabel* Label_ChordQuality = nullptr;
  QToolButton* SpeedButton_NoAlteration = nullptr;
  TPaintBox* Paintbox_Guitar = nullptr;
  TPaintBox *tmpPaintBox_GuitarLeft = nullptr, *tmpPaintBox_GuitarRight = nullptr,
            *tmpPaintBox_GuitarBottom = nullptr;
  TPaintBox* PaintBox_Piano = nullptr;
  TPaintBox *tmpPaintBox_PianoLeft = nullptr, *tmpPaintBox_PianoRight = nullptr, *tmpPaintBox_PianoTop = nullptr,
            *tmpPaintBox_PianoBottom = nullptr;
  TScreenShape* Shape_correct = nullptr;
  TScreenShape* Shape_wrong = nullptr;

  // Made at run time.
  tClapControl* ClapPad = nullptr;
  std::array<TExerciseControlButton*, 5> ControlButtons{};
  std::array<QAction*, 5> ExCtrlActions{};
  std::vector<tMyButton*> AnswerButtons;  // [0] unused; 1..AnswerButtonCount()
  std::vector<QToolButton*> AlterationButtons;

  // The instruments drawn on the screen.
  TSheet Sheet1, Sheet2;
  tPiano PianoKeyboard;
  tGuitar GuitarBoard;

  // ---- state of the last layout
  tVisibleElements LastScreenElements = 0;
  bool ScreenTooSmall = false;
  // A window too short for the exercise's screen grows, as far as its screen
  // allows; true when the screen then fits.
  bool GrowWindowToFit();
  bool GuitarOnlyInput = false;
  int DisplayRangeLow = 21, DisplayRangeHigh = 108;
  ScreenLayout::tAnswerGrid LastGrid;

  // ---- the common module's routines
  // The main window's side (not owned); nullptr: the null host.
  void SetHost(IExerciseScreenHost* host) { Host_ = host ? host : OwnHost_.get(); }
  // Replaces the panel's own five control actions by the common module's
  // (their triggers then run the common module's handler).
  void SetControlActions(const std::array<QAction*, 5>& actions);
  // Adds one answer button (hidden); false once 120 exist.
  bool AddAnswerButton();
  int AnswerButtonCount() const override { return int(AnswerButtons.size()) - 1; }
  // Creates the missing chord-quality buttons (19) with these captions.
  void CreateAlterationButtons(const std::vector<QString>& captions);
  void ApplyScreenFlags(tVisibleElements elements, int count);
  // Answer input choice bits: 1 answer buttons, 2 piano, 4 fretboard, 8 staff.
  void SetAnswerInputMode(int choice);
  void FitInstrumentRanges(int high, int low);
  void FrameAnswerButton(TScreenShape* frame);
  void SetInfoIcon(int state);
  void FitInfoLabelFont();
  bool InfoTextFits(const QString& text) const;
  // Tiles Picture over the control's area (Image5 aligned to the window
  // when no picture is given).
  void PaintInfoPanel(QWidget* control, QPainter& canvas, const QImage* picture) const;
  // The program font: its face and style go to the info lines, the chord
  // quality label (with its size) and the A and B buttons. A font without
  // a family changes nothing.
  void ApplyProgramFont(const QFont& font);
  // The tip button's click: shows its tip; a tip no longer wanted takes the
  // button off the screen for the current exercise.
  void SpeedButton_tipClick();

  // The exercise attached now (nullptr when none).
  TExerciseBaseClass* Exercise() const;
  // Brings buttons, frames and instruments up to date with the attached
  // exercise (run after every input and by the refresh timer).
  void RefreshExerciseView();
  // Client height the last layout needed.
  int LastLayoutBottom() const { return LastBottom_; }

  // Bar lights of the rhythm exercises: cells shown and the lit one (1..).
  std::vector<std::string> BarCaptions;
  QImage BarTimeSignature;
  int BarLit = 0;

  // ---- IExerciseScreen
  void SetControlAction(int Index, bool Enabled, const std::string& Caption) override;
  void SetControlActionEnabled(int Index, bool Enabled) override;
  bool ControlActionEnabled(int Index) const override;
  void ExecuteControlAction(int Index) override;
  void SetControlButtonPicture(int Index, int ImageIndex, const tScreenRect& CaptionArea) override;
  int ControlButtonLeft(int Index) const override;
  int ControlButtonWidth(int Index) const override;
  void SetControlButtonLeft(int Index, int Left) override;
  void FocusControlButton(int Index) override;
  int MainClientWidth() const override;
  void SetUndoEnabled(bool Enabled) override;
  bool UndoActionEnabled() const override;
  void SetScoreLabel(const std::string& Text) override;
  bool ScoreLabelVisible() const override;
  void SetCorrectTotalLabel(const std::string& Text) override;
  void SetProgressValue(int Percent) override;
  int ProgressValue() const override { return Progress_; }
  void ShowInfoIcon(tInfoIconState State) override { SetInfoIcon(State); }
  void PlaceInfoLabel(bool ClapPadShown) override;
  void SetInfoLabel(const std::string& Text) override;
  void SetInfoLabel2(const std::string& Text) override;
  void SetInfoLabel2Visible(bool Visible) override;
  void LayoutAnswerArea() override;
  // The height the window offers the panel (see LayoutAnswerArea).
  int AvailableHeight() const;
  void SetStaffVisible(int Which, bool Visible) override;
  void ScrollStaff(int Position) override;
  void UpdateExerciseTime() override;
  void BindAutoRepeatQuestion(TExerciseBaseClass* Exercise) override;
  bool QuestionTimeLimitRunning() const override;
  void StartQuestionTimeLimit(int Seconds) override;
  void EnableAutoRepeatTimer() override;
  tBasicStaff* Staff(int Which) const override;
  void SetStaffClef(int Clef) override;
  void SetStaffKey(bool ChordLayout, int Mode, int Key, bool NameShown) override;
  int FretboardLowestPitch() const override;
  void KeepPianoRangeAround(int High, int Low) override;
  tPiano* Piano() const override;
  tGuitar* Fretboard() const override;
  void HookClapArea(tClapExercise* Exercise) override;
  void SetClapPadActive(bool Active) override;
  void StopClapAnimationTimer() override;
  void SetAutoNewQuestionTimer(bool On) override { Host_->SetAutoNewQuestionTimer(On); }
  void StopAutoRepeatTimer() override { Host_->StopAutoRepeatTimer(); }
  void SetAutoRepeatInterval(int Ms) override { Host_->SetAutoRepeatInterval(Ms); }
  void StopQuestionTimeLimit() override { Host_->StopQuestionTimeLimit(); }
  void SetPageScrollTimer(bool On) override { Host_->SetPageScrollTimer(On); }
  void RepaintStaff(int Which) override;
  // The panel draws no bar cursor of its own.
  void MarkRhythmBar(int, int) override {}
  void RepaintMetronome() override { Host_->RepaintMetronome(); }
  void SetBarLights(const std::vector<std::string>& Captions, int Lit, const QImage& TimeSignature) override;
  void SetBarDisplayVisible(bool Visible) override;
  void FocusClapPad() override;
  bool ClapPadHasFocus() const override;
  void ProcessMessages() override;
  void SetABButtons(const std::string& CaptionA, const std::string& CaptionB, int PointSize) override;
  void SetABFrame(bool IsA, tFrameState State) override;
  void StartButtonFlash(int Tag) override { Host_->StartButtonFlash(Tag); }
  void StopButtonFlash() override { Host_->StopButtonFlash(); }
  void SetPlayStyleActions(bool Enabled, int Checked) override { Host_->SetPlayStyleActions(Enabled, Checked); }
  void ShowInstrumentTones(std::span<const tNoteEx> Tones, int Highest, int Lowest) override;
  void HookABButtons(IABButtonsTarget* Target) override { ABTarget_ = Target; }
  void HookRhythmStaff(IRhythmStaffTarget* Target) override;

  // ---- IControlButtonFocusScreen
  bool ControlButtonCanFocus(int Index) const override;
  bool AnswerButtonCanFocus(int Number) const override;
  bool ClapPadCanFocus() const override;
  void ApplyFocus(const tFocusTarget& Target) override;

  // Score line as last set (for a host-less panel and tests).
  std::string ScoreText, CorrectTotalText;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void CreateControls();
  void CreateControlButtons();
  void FitControlButtons();
  void WireInstruments();
  void RunControlAction(int Index);
  void PlaceInfoPanel();
  void SyncAnswerButtons();
  bool AnswerKey(tMyButton& button, QKeyEvent& key);
  void AnswerButtonReleased(int number, bool rightButton);
  void DrawInstruments();
  tExTonesID* Tones() const;
  void StaffMouseDown(TPaintBox& box, QMouseEvent& e);
  void InstrumentMouseUp(QMouseEvent& e);
  void LayoutChordQualityRow(int clientWidth);
  // The A and B captions at the exercise's point size, smaller where they
  // do not fit their buttons.
  void FitABCaptions();

  // The A and B buttons' height, and in a low window.
  static constexpr int kABButtonHeight = 88, kLowABButtonHeight = 56;
  IABButtonsTarget* ABTarget_ = nullptr;
  int ABPointSize_ = 36;
  std::vector<tNoteEx> ShownTones_;  // tones an exercise without answer tones shows
  static void PlaceOnStrings(const tGuitar& Board, std::vector<tNoteEx>& Tones, int Count);
  IExerciseScreenHost* Host_ = nullptr;
  std::unique_ptr<IExerciseScreenHost> OwnHost_;
  TExerciseBaseClass* Bound_ = nullptr;
  int AnswerInputChoice_ = -1;  // the last answer inputs chosen, for an exercise bound later
  tClapExercise* ClapTarget_ = nullptr;
  // The clap exercise hooked here is attached (to this panel, or through the
  // common module's lending screen); a detached one draws nothing here.
  bool ClapShown() const;
  // The rhythm-staff exercise hooked here while it is the one shown.
  IRhythmStaffTarget* RhythmTarget_ = nullptr;
  IRhythmStaffTarget* RhythmShown() const;
  QTimer* RefreshTimer_ = nullptr;
  int Progress_ = 0;
  bool Undo_ = false;
  int LastBottom_ = 0;
  int InfoIconTag_ = -1;
  bool LayingOut_ = false;
  bool Resizing_ = false;  // laid out again for a resize (the user's, say): no growing
  int StaffShortfall_ = 0;  // the first staff's share lacks this much of its whole view
  std::pair<int, tVisibleElements> GrownFor_{};  // exercise and elements the window last grew for
};
