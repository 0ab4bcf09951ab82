// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own mouse cursors for note input, the image lists from which
// tool bars and speed buttons take their glyphs (with a greyed "disabled"
// look), the one-height rule for push buttons, and small bit-set routines.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

class QCursor;
class QWidget;

// ---------------------------------------------------------------------------
// Cursor pictures

struct tCursorPicture {
  const char* Name;  // lower case; names match without regard to case
  int HotX, HotY;
};
// The 27 registered cursor pictures (32 x 32, one bit per pixel).
const std::vector<tCursorPicture>& CursorPictures();
// The picture of a registered cursor: 32 x 32, black and white on a
// transparent ground. Throws std::runtime_error for an unknown name.
QImage CursorImage(const QString& name);
// The 326-byte Windows cursor file of the picture (one 32 x 32 image:
// bitmap header, two-entry palette, colour mask, transparency mask).
QByteArray CursorFile(const QString& name);

// Cursor Number := the registered picture Name (hot spot from the table).
// Throws std::runtime_error for an unknown name.
void LoadCursorResource(int number, const QString& name);
// The cursor registered under Number; the arrow for a number never loaded.
QCursor ScreenCursor(int number);
bool CursorLoaded(int number);
// The start-up's registrations: numbers 5-9, 12-20, 22-28.
void LoadNoteCursors();

// ---------------------------------------------------------------------------
// Glyphs and image lists

// Colours are blue-green-red values (ui/UiColors.h).
constexpr uint32_t kGlyphBackground = 0xE9E9E9;

// Greys every pixel but those of TransparentColor (when Transparent):
// g := (R + G + B) div 3, then g := g + (65535 - g) div 2 on 16-bit channels.
// Alpha is kept. A null image stays null.
void MakeDisabledBitmap(QImage& bitmap, uint32_t transparentColor, bool transparent = true);
// Left half the picture, right half its disabled look (pixels of the
// transparent colour copied unchanged into both).
QImage TwoFrameGlyph(const QImage& picture, uint32_t transparentColor);

class tImageList {
 public:
  tImageList(int width, int height) : width_(width), height_(height) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return int(items_.size()); }
  int Add(const QImage& image);
  // Item Index drawn onto the list's background colour (clNone: transparent).
  QImage Item(int index) const;
  // Background colour (blue-green-red; clNone = none).
  uint32_t BkColor = 0x1FFFFFFF;

 private:
  int width_, height_;
  std::vector<QImage> items_;
};

// Fills the common module's image lists with our own pictures. Index
// constants of the pictures that other code names:
enum : int {
  kImage16Play = 1,    // ImageList16x16: the start dialog's small play glyph
  kImage16Speaker = 43,  // ImageList16x16: the play buttons of the dialogs
  kImage18Speed = 35,  // ImageList18x18Disabled: the tempo picture
};
void FillImageLists(tImageList& il24, tImageList& il18, tImageList& il16, tImageList& il18Disabled);
// An exercise's picture (1..12) drawn at size pixels, as its tool button
// shows it at 24 (a null image for another number).
QImage ExercisePicture(int exercise, int size);
// The ImageList24x24 index of an action's picture (-1 none).
int ActionImageIndex(const QString& actionName);
int NoteToolImageIndex(const QString& actionName);

// Gives the glyph buttons of the windows that exist their pictures
// (flags 1 start dialog, 2 settings dialog, 4 custom item editors, 8 the
// custom tuning window). The buttons are found by their window's and their
// own objectName; the lists' backgrounds end as "none" even on an error.
void BuildImageLists(int flags);

// ---------------------------------------------------------------------------
// Push buttons

// Every push button of Form whose Tag is 0 becomes 21 pixels high and moves
// 2 pixels down; other buttons keep their size.
void AdjustButtons(QWidget* form);
// AdjustButtons on every top-level window.
void AdjustButtonsOfAllForms();

// ---------------------------------------------------------------------------
// Bytes as bit sets (N 0..7)

inline void SetBit(uint8_t& b, int n) { b = uint8_t(b | (1u << n)); }
inline void ClearBit(uint8_t& b, int n) { b = uint8_t(b & ~(1u << n)); }
inline bool TestBit(uint8_t b, int n) { return (b >> n) & 1u; }
