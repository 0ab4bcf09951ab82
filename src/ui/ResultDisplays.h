// SPDX-License-Identifier: GPL-3.0-or-later
// The result displays and tool windows of the main window: the metronome
// lamps, the pitch meter, the progress bar, the results tool window's
// layout and the visibility of the tool windows with the re-layout of the
// docks.
//
// Each painted display keeps what it shows in the Tag of its paint box
// (TPaintBox::Tag, or a dynamic "Tag" property on another widget), so any
// part of the program can set a value and ask for a repaint. The common
// module owns the widgets; TResultDisplays finds them by object name below
// a root widget and does the work its methods of the same names describe.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "data/NonCopyable.h"

class QImage;
class QPainter;
class QWidget;

namespace ResultDisplays {

// --- stored values of the paint boxes
int MetronomeTag(int beat, int beatsInBar, int phase);
int MetronomeBeat(int tag);
int MetronomeBeats(int tag);
int MetronomePhase(int tag);
int PitchMeterTag(int deviation, int tone);
int PitchMeterDeviation(int tag);
int PitchMeterTone(int tag);

// --- geometry
// Right end of the filled part of a progress bar of Width at Value percent.
int ProgressFillX(int width, int value);
// End of the pitch-meter needle (from (36, 50), 45 pixels) at Deviation percent.
QPoint NeedleEnd(int deviation);
// The beat boxes of the metronome for N beats on a box of Width x Height,
// with their fill colours while beat B sounds (0 none).
struct TBeatBox {
  QRect Rect;
  QColor Fill;
};
std::vector<TBeatBox> MetronomeBoxes(int width, int height, int beats, int beat);

// --- painting (onto a canvas of the box's size)
// Lamps: images 0 and 1 lit phases, 2 off. Returns the Tag to store after
// the paint (the beat fields are cleared once a lit lamp was shown).
int PaintMetronome(QPainter& canvas, QSize size, int tag, bool stopPressed, const QImage lamps[3]);
void PaintPitchMeter(QPainter& canvas, int tag);
void PaintProgress(QPainter& canvas, QSize size, int tag);

// --- results tool window
struct TResultsLayoutInput {
  int Width = 0;              // of ToolWin_Results
  bool TutorHead = false;     // tutor-training flag
  bool ExerciseCurrent = false;
  bool TutorMode = false;
  bool LimitGroup = false;    // an answer time limit or a play limit to show
  int CorrectWidth = 0;       // C
  int ScoreWidth = 0;         // S
  int LimitWidth = 0;         // T
};
struct TResultsGroup {
  bool Shown = false;
  int X = 0;
  int Width = 0;
};
struct TResultsLayout {
  TResultsGroup Lesson, Correct, Score, Limits;
  // Separators Bevel1..Bevel3 (shown and their x), Bevel4 (score), Bevel8 (limits).
  std::array<TResultsGroup, 3> Separators;
  int ScoreLabelTop = 0;  // 0, or the window's height - 2 when its group is hidden
};
TResultsLayout LayoutResults(const TResultsLayoutInput& in, int windowHeight);

}  // namespace ResultDisplays

// The common module's displays and tool windows, found by object name below
// Root (the main window).
class TResultDisplays : private TNonCopyable {
 public:
  explicit TResultDisplays(QWidget* root) : root_(root) {}
  ~TResultDisplays();

  // The tool-window table (index 0..15), set by the kernel's wiring; empty
  // names are holes.
  std::array<QString, 16> ToolWindowTable{"ToolWin_Main",   "ToolWin_Metronome",   "ToolWin_Pitchtuner",
                                          "",               "ToolWin_Results",     "ToolWin_Speed",
                                          "ToolWin_AnswerInput", "Toolwin_Noteinput"};
  // The stored visible flags (ToolVisibles); reads and writes entry i.
  std::function<bool(int index)> StoredVisible;
  // Where the view actions live (the common module); the root when unset.
  QObject* ActionRoot = nullptr;
  std::function<void(int index, bool visible)> StoreVisible;
  // The last exercise-control action was Stop (the metronome shows no beat).
  bool StopPressed = false;

  void SetToolWindowVisible(int index, bool show);
  void LayoutDocks();
  // Enables and checks the tool-bar view actions (opening the submenu).
  void Menub_ViewSpeedbarsClick();

  void SetMetronomeBeat(int beat, int beatsInBar);
  void SetPitchMeterReading(int deviation, int tone);
  void SetProgressValue(int value);
  void PaintMetronome(QPainter& canvas);
  void PaintPitchMeter(QPainter& canvas);
  void PaintProgress(QPainter& canvas);
  void UpdateResultsWindow();

  // Tag of a display (TPaintBox::Tag or the "Tag" property).
  static int BoxTag(QWidget* box);
  static void SetBoxTag(QWidget* box, int tag);

 private:
  QWidget* Find(const QString& name) const;
  bool Shown(const QString& name) const;
  void SetShown(const QString& name, bool on);
  QWidget* root_;
  // Lays the results window out again when its width changes (set up by
  // the first UpdateResultsWindow; it lives in that window).
  QObject* widthWatcher_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
