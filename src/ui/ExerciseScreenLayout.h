// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the exercise screen's layout, apart from any widget: the
// answer-button grid, the sharing of the height between staffs, piano and
// fretboard, the chord-quality row, the octave shift that brings an
// instrument's range over a question's tones, the frame around an answer
// button and the keyboard movement inside the answer grid. The panel
// (ExerciseScreenPanel) places its controls from these results.
#pragma once

#include <QRect>
#include <functional>
#include <vector>

namespace ScreenLayout {

// Never more answer buttons than this on the screen.
inline constexpr int kMaxAnswerButtons = 120;

inline constexpr int kAnswerButtonHeight = 21;
inline constexpr int kAnswerButtonGap = 11;   // between columns
inline constexpr int kAnswerRowPitch = 31;    // top to top of two rows

struct tAnswerGrid {
  int Count = 0;        // buttons laid out (0..kMaxAnswerButtons)
  int Cols = 0;
  int Rows = 0;
  int Height = 0;       // whole grid with its margins; 0 without buttons
  int ButtonWidth = 0;  // set by PlaceGrid
};

// Columns, rows and height of a grid of Count buttons of the preferred
// width in a client of ClientWidth (Count is held to 0..kMaxAnswerButtons).
tAnswerGrid AnswerGrid(int clientWidth, int preferredWidth, int count);
// Width of every button once the grid is placed.
int GridButtonWidth(const tAnswerGrid& grid, int clientWidth);
// Button Number (1..Count) of a grid whose top is Top.
QRect AnswerButtonRect(const tAnswerGrid& grid, int clientWidth, int top, int number);

// The bounds of a frame around a button: widened to the left, up and below.
QRect FrameAround(const QRect& button);

// The least heights of the staff, the piano and the fretboard (per string,
// with 16 for its edges) where the window is too low for their usual ones.
// The staff keeps its usual least, and more where its staves need it.
inline constexpr int kCompactStaff = 90;
inline constexpr int kCompactPiano = 96;
inline constexpr int kCompactStringGap = 10;

struct tHeightRequest {
  int Rest = 0;            // pixels left for staffs and instruments
  bool Staff1 = false, Staff2 = false, DoubleStaff = false;
  bool Piano = false, Guitar = false;
  int Strings = 6;         // of the current tuning
  int GuitarBottomEdge = 10;
  // The height of the first staff's whole view: its share where the
  // window cannot show everything anyway (never below 90).
  int StaffMinimum = 90;
  // The first staff's share that shows its staves and the question's tones
  // (its box scrolled to them): it goes first where the window is low, the
  // instruments go down towards their compact heights for it. 0: none.
  int StaffLines = 0;
};
struct tHeightShares {
  int Staff1 = 0, Staff2 = 0, Piano = 0, Guitar = 0;  // shares before the 4-pixel gap
  // The usual heights did not fit: the answer inputs above give up height
  // where they can.
  bool Low = false;
};
tHeightShares DistributeInstrumentHeights(const tHeightRequest& r);

// Semitones (whole octaves) that move an instrument showing Lowest..Highest
// so that its highest pitch reaches High, or else its lowest reaches Low.
int RangeShift(int highest, int lowest, int high, int low);

struct tQualityRow {
  int PanelWidth = 0;
  bool LabelShown = false;
  std::vector<int> Left, Width;  // of the visible buttons in Tag order
};
// Layout of the chord-quality row with Visible buttons beside a label whose
// caption is LabelWidth pixels wide.
tQualityRow LayoutChordQualityRow(int clientWidth, int visible, int labelWidth);

// Keyboard movement in the answer grid: the button the focus goes to from
// button Current (1..Count) for an arrow key, skipping buttons that cannot
// take the focus; 0 when the key leaves the grid upward (Up from the top
// row) and Current itself when there is nowhere to go.
enum class tGridKey { Left, Right, Up, Down, Home, End };
int AnswerGridMove(int current, tGridKey key, int cols, int count, const std::function<bool(int)>& canFocus);

}  // namespace ScreenLayout
