// SPDX-License-Identifier: GPL-3.0-or-later
// String instruments of the exercise screen: the table of string tunings, the
// current tuning shared by every fretboard, the fretboard geometry and hit
// test (tGuitarBase), the large board (tGuitar) and the small chord picture
// (tMicroGuitar), and the choice of strings for the tones of a chord.
#pragma once

#include "data/HmTypes.h"
#include "theory/NoteUtils.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QPainter;
class QImage;
class TPaintBox;

// Open pitches (or weights) of strings 1..8; index 0 carries the string count
// where a tuning is stored, else 0.
using tStringTones = std::array<uint8_t, 9>;

// Set of frets 1..24 as a 32-bit mask (bit n = fret n; the dot sets use bit 0
// for frets 12 and 24).
using tFretSet = uint32_t;
constexpr tFretSet FretBit(int n) { return n >= 0 && n < 32 ? (tFretSet(1) << n) : 0; }
constexpr bool InFretSet(tFretSet s, int n) { return (s & FretBit(n)) != 0; }
inline constexpr tFretSet AllFrets = 0x1FFFFFEu;  // {1..24}
inline constexpr tFretSet FretlessFrets = FretBit(2) | FretBit(4) | FretBit(5) | FretBit(7);
inline constexpr std::array<tFretSet, 3> FretDotSets = {
    0, FretBit(0) | FretBit(3) | FretBit(5) | FretBit(7) | FretBit(9),
    FretBit(0) | FretBit(3) | FretBit(5) | FretBit(7) | FretBit(10)};

inline constexpr int MaxStrings = 8;
inline constexpr int MaxFrets = 24;
inline constexpr int StringTuningRows = 13;
inline constexpr int CustomTuningRow = 12;
// Range of a custom string's written pitch: the editor's 24..84, an octave
// higher when the tuning is written an octave up.
inline constexpr int CustomStringLowest = 24;
inline constexpr int CustomStringHighest = 96;
inline constexpr int CustomStringsMin = 3;
inline constexpr int CustomStringsMax = 8;

struct tStringTuning {
  uint8_t Kind = 0;      // index into StringKindNames
  uint8_t DotKind = 0;   // index into FretDotSets
  uint8_t Count = 0;     // strings 1..8
  tStringTones Pitches{};  // written open pitch of string s (1 = highest)
  tStringTones Weights{};  // drawing weight 1..4 of string s
  bool OctaveTransposing = false;  // sounds an octave below the written pitches
  bool ShowStringCount = false;    // the caption names the string count
  QString Name;
};

// Language-replaceable texts (filled by the language loader).
extern std::array<QString, 6> StringKindNames;  // "xStrings", "xGuitar", ...
extern QString StringCountText;                 // "x%d string"
extern std::array<tStringTuning, StringTuningRows> StringTunings;

// The current tuning, shared by every fretboard and the tuner.
struct tCurrentStringTuning {
  int StringCount = 6;
  tStringTones StringPitches{0, 76, 71, 67, 62, 57, 52, 47, 0};
  tStringTones StringWeights{0, 1, 1, 1, 2, 2, 3, 3, 4};
  bool LeftHanded = false;
  bool ShowFretDots = true;
  bool Fretless = false;
  tFretSet DrawnFrets = AllFrets;
  int DotKind = 1;  // dot set of the selected row
};
extern tCurrentStringTuning CurrentStringTuning;

// Restores the built-in table and the initial current tuning (start-up, tests).
void ResetStringTunings();

// Copies row Index into the current tuning; other indexes change nothing.
void SelectStringTuning(int Index);

// Menu caption of row Index ("" for an index outside the table).
QString StringTuningCaption(int Index);

// A stored custom tuning (index 0 = count, 1..8 pitches) is usable when the
// count is 3..8 and every used string's pitch lies in the custom range.
bool IsValidCustomTuning(const tStringTones& Tones);
// Copies a stored custom tuning into row 12. A damaged one (see above) leaves
// the built-in custom row (six strings E A D G B E) and returns false.
bool LoadCustomStringTuning(const tStringTones& Tones);

// String choice for single tones, from the current tuning.
void AssignString(tBasicNote& Note, int Transposition);
void AssignLowString(tBasicNote& Note);

// Geometry and hit test shared by both boards.
class tGuitarBase {
 public:
  tGuitarBase();
  virtual ~tGuitarBase() = default;

  int Height = 0, Width = 0, TopMargin = 0, FretsShown = 12;
  std::array<int, MaxFrets + 1> FretX{};
  std::array<int, MaxStrings + 1> StringY{};  // index 1..8
  int Lowest = 0, Highest = 0;
  int Transposition = 0;

  // Note under (X, Y): pitch before Transposition, Spelling 0, its string.
  bool NoteAtPoint(tBasicNote& Note, int X, int Y) const;
  // Strings for a chord ordered low to high (index 0 the lowest).
  void AssignChordStrings(tBasicNote* Notes, int Count) const;

 protected:
  // Fret positions for usable width W and nut offset; mirror when left-handed.
  void ComputeFrets(int W, int Offset);
  void ComputeRange();
  // Moves tone i to the next lower string when it clashes (shared pass).
  template <class GetNote>
  void ResolveClashes(int Count, GetNote get) const;
};

class tGuitar : public tGuitarBase {
 public:
  tGuitar();

  TPaintBox* PaintBox = nullptr;
  TPaintBox* LeftBox = nullptr;
  TPaintBox* RightBox = nullptr;
  TPaintBox* BottomBox = nullptr;
  int FretsSetting = 0;  // 0 = by width
  int AreaTop = 0, AreaWidth = 0, AreaHeight = 0, TotalHeight = 0;

  void Layout();
  // Re-checks the strings of tones that already carry one.
  void AssignStrings(tNoteEx* Notes, int Count) const;

  // Frame painters and their binding to the frame boxes' paint events.
  void AssignEdgePainters();
  static void PaintLeftEdge(QPainter& p, int w, int h);
  static void PaintRightEdge(QPainter& p, int w, int h);
  static void PaintBottomEdge(QPainter& p, int w, int h);

  struct DrawArgs : tInstrumentLabels {
    tNoteEx* Notes = nullptr;  // the drawn tones; their duplicate count is written
    int Count = 0;
    tBasicNote DragNote{};
  };
  // Draws the board into the shared off-screen buffer (Width x Height) and
  // hands it to the paint box.
  void Draw(const DrawArgs& a);
  static const QImage& Buffer();
  // x moved Offset pixels toward the nut.
  int TowardNut(int X, int Offset) const;
};

class tMicroGuitar : public tGuitarBase {
 public:
  tMicroGuitar();
  bool Small = true;

  void Layout(int Height, int Width, int Frets);
  // Draws the small board with its top-left corner at (OriginX, OriginY).
  void Draw(QPainter& Canvas, tBasicNote* Notes, int Count, int OriginY, int OriginX);
};

// Pascal Round: nearest integer, halves to the even one.
int PascalRound(double v);
