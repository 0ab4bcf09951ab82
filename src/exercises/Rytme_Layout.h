// SPDX-License-Identifier: GPL-3.0-or-later
// Layout of a drawn rhythm voice, and hit-testing on it.
//
// One layout serves everything that needs to know where a rhythm is on the
// screen: painting, the clap marks under the rhythm, the clicks of the
// correction exercise and the insertion point of rhythm dictation.
//
//   tRhythmLayout L = LayoutRhythmVoice(R, Voice, Width);  // pure: reads R, changes nothing
//   R.ApplyLayout(Voice, Width);   // lays out and stores GlyphX, GlyphY, DisplayRow
//                                  // of every event and BarEndX/BarRow of every bar
//   R.Draw(Voice);                 // ApplyLayout at the staff's width, then paints
//
// Hit tests read the positions stored by ApplyLayout (or Draw, which calls
// it); lay the voice out at the paint box's width before asking. Coordinates
// are paint-box pixels; a row is kRhythmRowHeight (74) pixels high and row r
// starts at y = 74 r.
//
//   int e = RhythmEventAtClick(R, Voice, X, Y);
//       The event a click on the drawn voice points at: on row Y div 74, the
//       last event whose GlyphX - 8 <= X (so a click belongs to the glyph on
//       its left up to the next glyph). 0 when the click lies left of the
//       first glyph - 9, on a row without events, or nothing matches.
//       Events of voice 1 above index 255 are not found (the marks are a
//       set of bytes).
//   int g = RhythmGlyphAt(R, Voice, X, Y);
//       The first event whose glyph lies within 6 pixels across and 8 pixels
//       up or down of the click (erase and tie tools); 0 = none.
//   tRhythmInsertPlace p = RhythmInsertPlace(R, X, Y, NoteInputType, CurrentNoteValue);
//       Where a note written by a click on voice 2 goes: the bar B (the
//       first bar ending on a later row, or on this row at or right of X),
//       the bar's first event BarStart and the index I to insert before
//       (behind the user's own notes of the bar, onto a triplet filler place
//       of the same value when writing triplets). Found = false when the
//       click lies below or right of the last bar.
//
// The layout's drawing lists (staff lines, bar lines, beams, ties, triplet
// marks, dots, glyph pictures) are what Rytme_Draw.cpp paints; tests can
// check them without pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "exercises/Rytme.h"

inline constexpr int32_t kRhythmRowHeight = 74;
// Pictures the drawing places (sizes in pixels).
inline constexpr int kRhythmNoteImageW = 20, kRhythmNoteImageH = 30;  // NoteImages, stem at x 8
inline constexpr int kRhythmRestImageW = 16, kRhythmRestImageH = 30;  // ImageList_Rests items
inline constexpr int kRhythmMicroImageW = 9, kRhythmMicroImageH = 9;  // ImageList_Micro items
inline constexpr int kRhythmVerdictImageW = 12, kRhythmVerdictImageH = 12;  // RythmEvalPNGImages items
inline constexpr int kRhythmTripletMicroImage = 5;
inline constexpr int kRhythmMaxPaintHeight = 1200;

struct tLayoutRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom exclusive
  friend bool operator==(const tLayoutRect&, const tLayoutRect&) = default;
};
struct tLayoutPoint {
  int32_t X = 0, Y = 0;
  friend bool operator==(const tLayoutPoint&, const tLayoutPoint&) = default;
};
struct tLayoutLine {
  int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  friend bool operator==(const tLayoutLine&, const tLayoutLine&) = default;
};

// An arc of an ellipse with bounding box Box, drawn counter-clockwise from
// the point on the box's ray towards From to the one towards To (a tie
// below the note heads).
struct tLayoutArc {
  tLayoutRect Box;
  tLayoutPoint From, To;
  friend bool operator==(const tLayoutArc&, const tLayoutArc&) = default;
};

enum class tGlyphKind : uint8_t { Note, BeamedNote, Rest };

// Where one event goes.
struct tLaidEvent {
  int Index = 0;      // event index in the rhythm
  int32_t PenX = 0;   // x of the event's space (the picture's left edge)
  int32_t GlyphX = 0;
  int32_t GlyphY = 0;
  int32_t Row = 0;
  int32_t Space = 0;  // NoteSpace of its ticks
  tGlyphKind Kind = tGlyphKind::Note;
  int Image = 0;          // note value 1..6 (a beamed note uses the quarter's stem)
  tLayoutPoint ImageAt;   // top left of its picture
  bool Raised = false;    // a rest lifted between 32nds of one beam
  bool Filler = false;    // an automatic rest (drawn lighter)
  bool HasDot = false;
  tLayoutRect Dot;        // ellipse box of the dot
};

struct tLaidTriplet {
  std::array<tLayoutPoint, 4> Bracket;  // three line segments through four points
  tLayoutPoint NumberAt;                // top left of the triplet number picture
};

struct tRhythmLayout {
  int Voice = 0;
  int32_t Width = 0;
  int32_t Height = 0;             // paint-box height the voice needs (at most 1200)
  int Rows = 1;
  bool ShowTimeSig = false;
  tLayoutPoint TimeSigAt{4, 17};
  std::vector<tLaidEvent> Events;
  std::vector<tLayoutLine> StaffLines;
  std::vector<tLayoutLine> BarLines;  // the closing double bar's second line included
  std::vector<tLayoutRect> Beams;     // filled rectangles: beams and hooks
  std::vector<tLayoutArc> Ties;
  std::vector<tLaidTriplet> Triplets;
  // Per bar 1..12: x just after the bar line and the row it is on.
  std::array<int32_t, kMaxRhythmBars + 1> BarEndX{};
  std::array<int32_t, kMaxRhythmBars + 1> BarRow{};
  int BarsLaid = 0;

  // The laid event of rhythm index Index (nullptr when not in this layout).
  const tLaidEvent* Find(int Index) const;
};

// The layout of voice Voice (0 or 1) of R at paint-box width Width, with the
// rhythm's own spacing setting. MinHeight is the least height the paint box
// keeps (the staff's container minus 18). Pure: R is not changed.
tRhythmLayout LayoutRhythmVoice(const tBasicRhythm& R, int Voice, int32_t Width, int32_t MinHeight = 0);

// Hit tests on the positions stored by tBasicRhythm::ApplyLayout / Draw.
int RhythmEventAtClick(const tBasicRhythm& R, int Voice, int32_t X, int32_t Y);
int RhythmGlyphAt(const tBasicRhythm& R, int Voice, int32_t X, int32_t Y);

struct tRhythmInsertPlace {
  bool Found = false;
  int Bar = 0;       // B
  int BarStart = 0;  // the first event of voice 2 with BarNo >= B (LastIndex + 1 when none)
  int Index = 0;     // insert before this event (LastIndex + 1 = append)
};
tRhythmInsertPlace RhythmInsertPlace(const tBasicRhythm& R, int32_t X, int32_t Y, tNoteType InputType,
                                     int InputValue);
