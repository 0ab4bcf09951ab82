// SPDX-License-Identifier: GPL-3.0-or-later
// The staff sheet: one or two systems of a grand staff or of a single G, F
// or C staff with clefs, key signature and key name, the notes of a tNoteEx
// list, and the pending input tone. It also turns mouse positions into
// spelled tones.
//
// The owner fills the tBasicStaff fields (paint box, edges, scroll box,
// area), sets the public fields below and calls Draw; Draw paints the whole
// sheet into the shared off-screen buffer and hands the finished picture to
// the paint box, whose paint pass shows it. Draw writes back into every drawn
// entry where it was drawn (X, Y, SystemRow and, in chord layout,
// AccidentalColumn); the input side and the exercises' hit tests use them.
//
// Geometry in short (s = LineSpacing, g = StaffGap, T = the system's top
// line): the upper staff's lines are at T + k*s, the lower staff's at
// T + 4s + g + k*s; middle C sits at T + 5s on a treble staff.
#pragma once

#include <QImage>
#include <cstdint>

#include "data/HmTypes.h"
#include "theory/ScreenInstrument.h"

class QPainter;

enum tClefType : uint8_t {
  ctDoubleAny = 0,  // grand staff, tones below 60 on the lower staff
  ctDoubleG,        // grand staff, only tones marked LowerStaff below
  ctDoubleF,        // grand staff, every tone on the lower staff
  ctSingleG,
  ctSingleF,
  ctSingleC,
};

// The accidental tool shared by the staff sheet and every input instrument:
// 0 none (the key signature decides), -2 double flat, -1 flat, 1 sharp,
// 2 double sharp, 10 natural. Set by the note-input actions.
extern int32_t NoteInputAccidental;
// The program setting "mouse accidentals": dragging sideways after a press on
// the sheet changes the accidental of the tone being entered. The settings
// owner keeps it in step with the user's settings.
extern bool NoteInputMouseAccidentals;

// The off-screen picture all sheets draw into before it reaches the screen.
QImage& StaffBuffer();

// Glyphs of ImageList_Staff (17 x 38 each).
enum : int {
  sgDoubleSharp = 0, sgSharp, sgNatural, sgFlat, sgWhole, sgHalf, sgStemmed, sgSmallWhole,
  sgEighthFlag, sgSixteenthFlag
};
inline constexpr int kStaffGlyphWidth = 17, kStaffGlyphHeight = 38;

class TSheet : public tBasicStaff {
 public:
  TSheet();

  bool ShowKeySignature = false;
  bool ChordLayout = false;  // tones of a chord share one x; chords between bar lines
  bool ShowKeyName = false;
  // The exercise keeps the key name back for now (it would tell the answer).
  bool KeyNameHeldBack = false;
  int32_t KeyFifths = 0;  // -6..6 for drawing
  tClefType Clef = ctDoubleG;
  tClefType ActiveStaff = ctDoubleG;  // staff under the mouse
  bool LockActiveStaff = false;
  int32_t SystemHeight = 8 * 10 + 2 * 43;
  uint8_t KeyMode = 0;
  int32_t CursorX = 0;  // insertion point and pending tone
  int32_t AnchorX = 0;  // anchor of the mouse-accidental gesture
  int32_t MouseAccidental = 0;
  int32_t FirstNoteX = 0;
  int32_t NoteSpacing = 46;
  int32_t InsertIndex = -1;
  int32_t TopMargin = 45;
  int32_t StaffTop = 45;
  int32_t LineSpacing = 10;
  int32_t StaffGap = 43;
  int32_t LowestPitch = 36;
  int32_t HighestPitch = 95;
  bool TwoSystems = false;
  // Pixels kept free at the foot of the sheet for texts written under the
  // staff (the exercises' answer labels and step names): FitPitchRange fits
  // the staff into the height above this strip. 0 uses the whole height.
  int32_t RoomUnder = 0;
  // Rows of the paint box the last Draw put the staves and the note heads
  // in, from the top line of the first system (or the highest head) to the
  // bottom line of the last (or the lowest head); -1 before a Draw.
  int32_t DrawnTop = -1, DrawnBottom = -1;

  // Key-signature accidental offsets from the top line of a G staff, for
  // k = 1..6 (index 0 unused); recomputed for the line spacing in use.
  int32_t KeySigFlatOffsets[7] = {};
  int32_t KeySigSharpOffsets[7] = {};

  // ---- layout
  bool IsGrandStaff() const { return Clef <= ctDoubleF; }
  bool HasRoom() const;
  // y of the head of a tone whose natural pitch is N, on system System, on
  // the lower staff of a grand staff when Lower.
  int NoteY(int naturalPitch, int system, bool lower) const;
  // Brace, clefs, lines, key signature and key name of one system whose top
  // line is at Y0; returns the x where note slots begin.
  int DrawStaves(QPainter& canvas, int y0, int right);
  // Whether the notes need two systems; true exactly when this call
  // switched TwoSystems on (the caller then lays the screen out again).
  bool NotesWidth(const tNoteEx* notes, int firstCount, int secondCount);
  // Fits spacing, gap, margin, paint-box height and the enterable range to
  // the pitches High..Low.
  void FitPitchRange(int high, int low, bool roomBelow);
  // The smallest visible height (of the scroll box less 18) in which
  // FitPitchRange draws the whole staff for High..Low without scrolling
  // (lines, clefs and the tones, at spacing 8). The sheet's fields are left
  // as they are.
  int WholeStaffViewHeight(int high, int low, bool roomBelow);
  // The least visible height that holds the staves (both of a grand staff,
  // each system), their clefs and the tones High..Low at spacing 8, with
  // the view scrolled to them; the texts above and under the staff left out.
  int StavesViewHeight(int high, int low, bool roomBelow);
  // Room the G clef needs above the top line at spacing S (it reaches 44
  // pixels above the third line); 0 for a staff without a G clef.
  int ClefRoomAbove(int spacing) const;
  void ApplySpacing(int spacing);
  void UpdatePitchLimits();

  // ---- drawing
  void Draw(tNoteEx* notes, int count, int extraSlots, tBasicNote pendingTone, int pendingValue,
            bool showAccidentalHint, bool useKey);
  // Whether a tone of this natural pitch is drawn on the lower staff of a
  // grand staff (markedLower: the tone's LowerStaff mark).
  bool OnLowerStaff(int natural, bool markedLower) const;
  void LedgerLinesFor(const tBasicNote& note, bool onLowerStaff, int& count, int& kind) const;
  void DrawLedgerLines(QPainter& canvas, int x, int top, int count, int kind);
  void DrawBeams(QPainter& canvas, const tNoteEx* notes, int count);
  // A scroll box lower than the sheet shows the rows the last Draw put the
  // staves and notes in: scrolled the least that brings them into view (or
  // to their top where they are higher than the view), with the sheet's
  // top (the clefs) where the view has the room.
  void ScrollToDrawn();
  // Where ScrollToDrawn puts a bar now at value: the rows drawnTop..drawnBottom
  // of the paper in a view of view rows, with 4 rows' margin round them
  // where the view has the room for it (what is drawn comes before its margin).
  static int ScrollValueFor(int value, int drawnTop, int drawnBottom, int view);
  void DrawPendingTone(QPainter& canvas, int value, bool showAccidentalHint, const tBasicNote& note,
                       bool useKey);

  // ---- input
  void PitchAtY(int y, tBasicNote& note);
  void SpellPitch(int pitch, tBasicNote& note, bool mouse) const;
  int FixAccidental(int pitch, int accidental) const;
  tBasicNote BeginMouseAccidental(int x, int y, const tNoteEx* notes, int count, bool inserting);
  bool MouseAccidentalMove(int x, int y, tBasicNote& note);
  bool PointInKeyArea(int x, int y) const;

 private:
  struct TSpace {
    int NeedAbove, NeedBelow, AvailAbove, AvailBelow, MaxAbove, StaffHeight;
  };
  TSpace ComputeSpace(int spacing, int high, int low, int minHigh, int minLow, bool roomBelow, int height);
  // High and Low as FitPitchRange widens them, and the clef's own range.
  void FitRange(int& high, int& low, int& minHigh, int& minLow) const;
  bool Fits(const TSpace& space, int spacing) const;
  int PaintBoxHeight() const;
  int PaintBoxWidth() const;
  int ViewHeight() const;
  void SetPaintBoxHeight(int height);
  int LetterOf(int naturalPitch) const;

  // Per-drawing glyph pictures (normal and selected drawing style).
  QImage Glyphs_[2];
  bool Selected_ = false;
  void DrawGlyph(QPainter& canvas, int index, int x, int y);
  void DrawAccidental(QPainter& canvas, int acc, bool showNatural, int x, int y, int o);
};

// Step sizes (½, 1, 1½, 2) between neighbouring notes of one or two runs,
// written onto the sheet's shown picture after Draw.
void DrawFractionText(TSheet& sheet, const tNoteEx* notes, int firstCount, int secondCount);
