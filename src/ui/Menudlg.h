// SPDX-License-Identifier: GPL-3.0-or-later
// The start dialog (exercise 0): the user chooses a training mode (standard
// tutor, jazz tutor, another tutor, a customised exercise or the last loaded
// set-up) and an exercise area and presses Begin. An info board scrolls the
// welcome text slowly upward and shows the description of the mode or
// exercise under the mouse.
//
// The form itself is never shown: the kernel moves its panel Panel1 into the
// main window while exercise 0 is current (IKernelWindows::ShowStartPanel,
// implemented by the main window).
#pragma once

#include <QFont>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "data/DataAxs_HighScore.h"
#include "kernel/ControlIds.h"

class IKernelControls;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TAMCbRbHost;
class TAMRadioButton;
class TPaintBox;

// What the start dialog knows of a tutor file.
struct TStartTutorHeader {
  std::string Title;                  // empty: no tutor found
  tFirstLessonIndexes FirstLessons{};  // [n] - [n - 1] = lessons of exercise n
};

// The training modes in radio-button order (Tag - 100).
enum TTrainingMode : int {
  tmNone = -1, tmStandardTutor = 0, tmJazzTutor = 1, tmOtherTutor = 2, tmCustomExSetup = 3, tmLoadExSetup = 4
};

class TMenuDialog : public QWidget {
  // Arrows, Space and Enter on an exercise button.
  bool ExerciseGridKey(QToolButton* from, int key);

 public:
  explicit TMenuDialog(QWidget* parent = nullptr);
  ~TMenuDialog() override;

  // Size of the background box; the rest is placed relative to it.
  static constexpr int kBoxWidth = 674, kBoxHeight = 476;
  static constexpr int kBoardWidth = 606, kBoardHeight = 180;  // the well of the box picture
  // In a low window (800x600 and less) the board gives up to this much of
  // its height, and the box with it, so that Begin stays in sight: its
  // description still shows three lines, and the welcome text scrolls.
  static constexpr int kBoardGive = 72;
  // The row of the box picture from which that height is taken (inside the well).
  static constexpr int kBoxGiveRow = 300;

  // --- called from outside
  void BuildInfoBoardText();
  void ShowAtStart();
  void RefreshTrainingModes();
  void SelectTrainingMode();
  void FormResize();
  void StopIntroMusic();
  void EnableExercisesForMode(int mode);
  void ApplyFont(const QFont& font);
  void FormDeactivate();


  // --- hooks (set by the program's wiring; tests script them)
  // Reads the header of the standard (0), jazz (1) or the user's own tutor
  // (2, CustomFile already expanded). False when there is none.
  std::function<bool(int kind, const std::string& customFile, TStartTutorHeader& header)> ReadTutorHeader;
  // Begin: the exercise chosen and whether the customised mode is ticked.
  // Default: the kernel selects the exercise and, in customised mode, the
  // set-up action runs.
  std::function<void(int exercise, bool customised)> OnBegin;
  // The windows' controls that the dialog names, enables and runs (the
  // exercise actions, the tutor and set-up actions, the editions item); the
  // windows that create the dialog set themselves. nullptr: none (the
  // exercises' names come from the language texts, nothing runs).
  IKernelControls* Controls = nullptr;
  // Whether a file exists (default: the file system).
  std::function<bool(const std::string& path)> FileExists;

  // --- handlers
  void SpeedButton5MouseMove(int item);
  void RadioButton_StandardTutorClick(int tag);  // tag -1: no sender
  void Speed1Click(QToolButton* sender);
  void Button_BeginClick();
  void Timer_PageScrollerTimer();
  void PaintBox_InfoBoardPaint(QPainter& canvas);
  void PaintBox_BackgroundboxPaint(QPainter& canvas);
  // Draws a picture of the box's full height with the rows the box gave up
  // left out (see kBoardGive).
  void DrawLowered(QPainter& canvas, const QImage& picture) const;
  void LabelProductSuiteMouseEnter();
  void LabelProductSuiteMouseLeave();

  // Word wrap into Lines within the board width - 40 in the board's font.
  void WrapTextToLines(const QString& text, QStringList& lines, bool clearFirst) const;

  // --- controls (object names as in the window table)
  QWidget* Panel1 = nullptr;
  TPaintBox* PaintBox_Backgroundbox = nullptr;
  TPaintBox* PaintBox_RigthShaddow = nullptr;
  TPaintBox* PaintBox_BottomShaddow = nullptr;
  QLabel* Label_TrainingMode = nullptr;
  QLabel* Label_ExerciseArea = nullptr;
  QWidget* Panel_TrainingMode = nullptr;
  QWidget* Panel_ExerciseArea = nullptr;
  TAMRadioButton* RadioButton_StandardTutor = nullptr;
  TAMRadioButton* RadioButton_JazzTutor = nullptr;
  TAMRadioButton* RadioButton_OtherTutor = nullptr;
  TAMRadioButton* RadioButton_CustomExSetup = nullptr;
  TAMRadioButton* RadioButton_LoadExSetup = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  TPaintBox* PaintBox_InfoBoard = nullptr;
  QLabel* Label_WhatExerciseToChoose = nullptr;
  QLabel* LabelProductSuite = nullptr;
  QPushButton* Button_Begin = nullptr;
  QTimer* Timer_PageScroller = nullptr;
  TAMCbRbHost* AMCbRbHost1 = nullptr;

  // --- fields
  QImage InfoBoardBitmap;
  QStringList InfoLines;
  // The welcome text drawn once, line i at i * InfoLineHeight: a scroll step
  // only moves it (rebuilt when the lines, their height or the fonts change).
  QImage InfoTextLayer;
  QStringList InfoTextLayerLines;
  int InfoTextLayerLineHeight = 0;
  QString InfoTextLayerFont;
  const QImage& InfoText();
  QStringList HoverLines;
  int InfoTopLine = 0;
  int InfoScrollY = 0;
  int InfoLineHeight = 10;
  int InfoStopLine = 0;
  int HoverItem = 0;
  std::array<QToolButton*, 13> ExerciseButtons{};  // [1..12]
  std::array<TAMRadioButton*, 5> TrainingModeButtons{};
  int TrainingMode = tmNone;
  std::array<TStartTutorHeader, 3> TutorHeaders;
  int TrainingModeHeadingWidth = 0, ExerciseAreaHeadingWidth = 0;
  // Whether the page scroller was started by ShowAtStart (its Tag).
  int PageScrollerTag = 0;
  bool IntroPlayed = false;

  // The pressed exercise button's exercise (0 none).
  int PressedExercise() const;
  // Presses the button of exercise n (0 releases all).
  void PressExercise(int n);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Execute(tControlId id);
  bool Exists(const std::string& path) const;
  bool TutorFound(int kind) const { return !TutorHeaders[size_t(kind)].Title.empty(); }
  QFont BoardFont(bool bold) const;
  void UpdateHeadingWidths();
  QFont boardFont_;
  // The exercise button resting after a click (nullptr: none).
  QToolButton* Resting_ = nullptr;
  // The exercise the user clicked last since the dialog came up (0 none).
  int ClickedExercise_ = 0;
};

// The single instance (created by the program's start-up, nullptr before).
extern TMenuDialog* MenuDialog;

// Global welcome texts 0..10 (language texts 5210..5220).
extern std::array<QString, 11> InfoBoardTexts;
