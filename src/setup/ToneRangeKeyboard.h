// SPDX-License-Identifier: GPL-3.0-or-later
// The tone-range picker of the keys and roots dialog: the lowest and the
// highest root tone of an exercise, picked with the mouse on a small picture
// that follows the answer-input kind (1 a four-octave keyboard from F 41 to
// E 88, 2 a small fretboard, any other value a grand staff).
//
// The picker has no object of its own: its state lives for the whole run in
// the variables below and it draws on the dialog's paint box. The limits are
// always kept at least MinRangeSpan semitones apart and within the picture's
// tones (41..88 on the keyboard and the staff, the fretboard's own range).
#pragma once

#include <array>
#include <cstdint>

#include "data/HmTypes.h"

class QPainter;
class QWidget;
class tMicroGuitar;

// [0] the lowest, [1] the highest root tone. Used: the pitch, the spelling
// offset, the fretboard string, and on the staff X and Y of the drawn head.
extern std::array<tNoteEx, 2> RangeMarks;
// Least distance in semitones between the limits: 5 for melodic dictation,
// 11 otherwise.
extern int MinRangeSpan;
// 0 no drag, 1 the lowest, 2 the highest limit is being dragged.
extern uint16_t RangeDragMark;
// The sideways gesture on the staff: where it started and the accidental it
// gives (-1, 0, +1).
extern int RangeDragOriginX;
extern int RangeDragAccidental;
// The paint box the picker repaints (the dialog's PaintBox1; may be null).
extern QWidget* RangePaintBox;
// The small fretboard (made by the dialog, freed with it).
extern tMicroGuitar* RangeMicroGuitar;

// Size of the keyboard and staff pictures.
inline constexpr int kRangePianoWidth = 308, kRangePianoHeight = 35;
inline constexpr int kRangeStaffWidth = 160, kRangeStaffHeight = 123;
// Tones of the keyboard and the staff.
inline constexpr int kRangeLowest = 41, kRangeHighest = 88;

// Lowest and highest tone the picture of Kind offers.
void RangeBounds(int Kind, int& Low, int& High);

void SetToneRange(int Low, int High, int Kind);
void ClampToneRange(int Kind);

// The pointer shape a position asks for while nothing is dragged.
enum tRangePointer { rpDefault, rpHorizontal, rpFourWay, rpVertical, rpHidden };

// Mouse events of the picture; Button: 0 left, 1 right, 2 middle. Move
// returns the pointer shape to show (rpHidden while a staff drag is on).
void RangeMouseDown(int Button, int X, int Y, int Kind);
tRangePointer RangeMouseMove(int X, int Y, int Kind);
// True when a drag was on (the pointer is to be shown again).
bool RangeMouseUp(int Button);

// Hit tests. The keyboard: always a tone. The staff: with MarksOnly only a
// limit's drawn head (else a tone with pitch 0), without it the tone at that
// height, moved by the sideways gesture. The fretboard: false off the
// playable positions.
void RangeKeyAtPoint(int X, int Y, tNoteEx& Note);
void RangeStaffNoteAt(int X, int Y, bool MarksOnly, tNoteEx& Note);
bool RangeFretNoteAt(int X, int Y, tNoteEx& Note);

// Painting onto the picture's canvas (its top-left corner at 0, 0).
void PaintRangePiano(QPainter& Canvas, int Width);
void PaintRangeStaff(QPainter& Canvas);
void PaintRangeGuitar(QPainter& Canvas);
// Registers the dialog's compiled-in pictures (Image29, Image31, KeySig_n).
void InitSetupPictures();
// Mark point of a limit on the keyboard picture.
void RangePianoMarkPoint(int Pitch, int& X, int& Y);
