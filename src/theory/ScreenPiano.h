// SPDX-License-Identifier: GPL-3.0-or-later
// The on-screen piano keyboard: layout of the keys in a framed paint box, the
// hit test of a mouse press, drawing with marks, labels, numerals and a lit
// key, and the two sound-program buttons of its header strip.
#pragma once

#include "data/HmTypes.h"
#include "theory/NoteUtils.h"

#include <QString>
#include <array>

class QPainter;
class QImage;
class TPaintBox;

// What the keyboard's sound-program strip needs of the rest of the program:
// the piano sound's program number in the settings, the MIDI output and the
// common module's display timer. The owner hands one in at start-up.
class IPianoSoundHost {
 public:
  virtual ~IPianoSoundHost() = default;
  virtual int PianoProgram() = 0;                 // 0..127
  virtual void SetPianoProgram(int Program) = 0;  // store in the settings record
  virtual void SendProgramChange(int Program) = 0;  // on the piano sound's channel
  virtual void SetDisplayTimer(bool On) = 0;      // the 150 ms display timer
  virtual QString ProgramName(int Program) = 0;   // "0 - Piano 1" style entry
};
void SetPianoSoundHost(IPianoSoundHost* Host);  // nullptr: no strip actions
// The strip's text: the program's name from the second character after its
// first "-" on ("0 - Piano 1" shows "Piano 1"); empty without a host.
QString PianoStripCaption();

// Module-wide state of the sound-program strip, shared by every keyboard.
extern int PianoPressedButton;     // 0 none, 1 down, 2 up
extern bool PianoStripHover;
extern int PianoButtonTicks;
extern bool PianoButtonReleased;

inline constexpr std::array<int, 12> PianoKeyCentre = {10, 19, 32, 45, 54, 76, 84, 98, 109, 120, 134, 142};
inline constexpr std::array<std::array<int, 2>, 12> PianoWhiteTopBounds = {{{2, 11}, {0, 0}, {29, 37}, {0, 0},
    {55, 64}, {68, 76}, {0, 0}, {94, 101}, {0, 0}, {119, 126}, {0, 0}, {144, 152}}};
inline constexpr std::array<int, 7> PianoBlackKeyOffset = {11, 15, 0, 10, 13, 16, 0};
inline constexpr std::array<int, 7> BlackKeyPitch = {1, 3, 0, 6, 8, 10, 0};

class tPiano {
 public:
  tPiano();
  ~tPiano();

  int WhiteKeyCount = 0;
  int KeyboardLeft = 0;
  int LowestLetter = 0;
  int Transposition = 0;
  int BlackMarkBottom = 125;
  int BlackKeyBottom = 132;
  int WhiteMarkBottom = 186;
  int TopLetter = 0;
  TPaintBox* PaintBox = nullptr;
  TPaintBox* TopBox = nullptr;
  TPaintBox* LeftBox = nullptr;
  TPaintBox* RightBox = nullptr;
  TPaintBox* BottomBox = nullptr;
  int MiddleCX = 0;
  int ButtonStripX = 0;
  int AreaTop = 0, AreaHeight = 0, AreaWidth = 0;
  int Lowest = 41, Highest = 95;

  // Size of the paint box as Layout left it (also without a paint box).
  int BoxWidth = 0, BoxHeight = 0;

  void Layout();
  void AssignEdgePainters();

  struct DrawArgs : tInstrumentLabels {
    tNoteEx* Notes = nullptr;  // drawn tones; their duplicate count is written
    int First = 0;
    int Last = -1;
    tBasicNote LitKey{};
  };
  // Draws the keyboard into the shared off-screen buffer (sized as the
  // paint box) and hands it to the paint box.
  void Draw(const DrawArgs& a);
  // The off-screen buffer as the last Draw left it.
  static const QImage& Buffer();

  // Hit test of a press: true with Note.Tone = key pitch + Transposition.
  bool MouseDown(tBasicNote& Note, int X, int Y);
  bool MouseMove(int X, int Y);
  void MouseUp();
  void ButtonTimerTick();
  bool ButtonHit(int X, int Y, int& Button) const;
  void ButtonAction();

  // Key pitch (before Transposition) under a point, without the strip test.
  bool KeyAtPoint(int X, int Y, int& Pitch) const;
  // Left x of the mark of key pitch q (before Transposition) and whether
  // it is a black key.
  int KeyMarkX(int q, bool& Black) const;

  static void PaintTopEdge(QPainter& p, int w, int h);
  static void PaintLeftEdge(QPainter& p, int w, int h);
  static void PaintRightEdge(QPainter& p, int w, int h);
  static void PaintBottomEdge(QPainter& p, int w, int h);

 private:
  void Repaint();
};
