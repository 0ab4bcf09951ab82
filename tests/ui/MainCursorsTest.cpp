// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCursor>
#include <QPushButton>
#include <QWidget>

#include "ui/Cursors.h"
#include "ui/UiColors.h"

namespace {

// Reads a little-endian 16-bit value at byte offset at. The uchar casts stop bytes above 127 from
// sign-extending; for example, bytes 0x34 then 0x12 give 0x1234.
uint16_t U16(const QByteArray& f, int at) { return uint16_t(uchar(f[at]) | (uchar(f[at + 1]) << 8)); }
// Combines two 16-bit halves, low half first, into a 32-bit value.
uint32_t U32(const QByteArray& f, int at) { return U16(f, at) | (uint32_t(U16(f, at + 2)) << 16); }

}  // namespace

TEST(Cursors, TwentySevenPicturesWithTheirHotSpots) {
  // CursorPictures lists exactly 27 cursors.
  EXPECT_EQ(CursorPictures().size(), 27u);
  struct Case { const char* name; int x, y; };
  for (const Case c : {Case{"whole", 12, 5}, Case{"HALF", 8, 27}, Case{"rubber", 3, 3}, Case{"Note16sml", 3, 24},
                       Case{"rest04sml", 5, 22}, Case{"Rest32sml", 5, 20}, Case{"tiesml", 4, 4},
                       Case{"cursor_2", 24, 18}, Case{"cross", 15, 15}, Case{"CURSOR_7", 0, 0}}) {
    const QByteArray f = CursorFile(c.name);
    // The hot spot sits in the directory entry at offsets 10 and 12, that is 6+4 and 6+6. The
    // names are matched with their mixed case as they stand.
    EXPECT_EQ(U16(f, 10), c.x) << c.name;
    EXPECT_EQ(U16(f, 12), c.y) << c.name;
  }
}

// The cursor file: a 6-byte directory, a 16-byte entry, a 40-byte bitmap
// header, a two-entry palette and two 128-byte masks; 326 bytes.
TEST(Cursors, CursorFileLayout) {
  const QByteArray f = CursorFile("quarter");
  ASSERT_EQ(f.size(), 326);
  EXPECT_EQ(U16(f, 0), 0);
  EXPECT_EQ(U16(f, 2), 2);  // a cursor
  EXPECT_EQ(U16(f, 4), 1);  // one image
  // Bytes 6 and 7 are the entry's width and height, 32 by 32.
  EXPECT_EQ(uchar(f[6]), 32);
  EXPECT_EQ(uchar(f[7]), 32);
  // Offset 14 (6+8) holds the image size: 40+8+128+128 = 304.
  EXPECT_EQ(U32(f, 14), 40u + 8 + 128 + 128);
  // Offset 18 holds where the image starts, 22 = 6+16. With the 304 bytes above this gives the
  // 326-byte total.
  EXPECT_EQ(U32(f, 18), 22u);
  EXPECT_EQ(U32(f, 22), 40u);   // header size
  EXPECT_EQ(U32(f, 26), 32u);   // width
  // The bitmap height is doubled to 64 because it counts both 32-row masks.
  EXPECT_EQ(U32(f, 30), 64u);   // both masks
  EXPECT_EQ(U16(f, 34), 1);     // planes
  EXPECT_EQ(U16(f, 36), 1);     // one bit per pixel
  // The palette starts at 22+40 = 62 with black, then white at 66. The first mask starts at 70 and
  // the second at 70+128 = 198.
  EXPECT_EQ(U32(f, 62), 0x000000u);
  EXPECT_EQ(U32(f, 66), 0xFFFFFFu);
  // The masks give back the picture: rows stored bottom-up.
  const QImage img = CursorImage("quarter");
  int drawn = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // Each mask row is 4 bytes (32 bits), stored bottom-up with the leftmost pixel in the high
      // bit. For example, pixel x=9, y=0 is row 31, byte 31*4+1 = 125, bit 7-1 = 6.
      const int row = 31 - y, byte = row * 4 + x / 8, bit = 7 - x % 8;
      const bool white = (uchar(f[70 + byte]) >> bit) & 1;
      const bool transparent = (uchar(f[198 + byte]) >> bit) & 1;
      const QRgb px = img.pixel(x, y);
      // A set bit in the second mask must mean a fully transparent pixel in CursorImage.
      EXPECT_EQ(transparent, qAlpha(px) == 0) << x << "," << y;
      if (!transparent) {
        // For opaque pixels, the first mask's bit decides white (red above 127) or black.
        EXPECT_EQ(white, qRed(px) > 127) << x << "," << y;
        ++drawn;
      }
    }
  // At least 41 opaque pixels, so a blank cursor fails.
  EXPECT_GT(drawn, 40);
}

TEST(Cursors, HotSpotLiesOnTheDrawing) {
  // A click lands where the cursor points: every hot spot is within 3 pixels
  // of a drawn pixel.
  for (const tCursorPicture& c : CursorPictures()) {
    const QImage img = CursorImage(c.Name);
    bool near = false;
    // The 7x7 search around the hot spot stops as soon as one opaque pixel is found.
    for (int dy = -3; dy <= 3 && !near; ++dy)
      for (int dx = -3; dx <= 3 && !near; ++dx) {
        const int x = c.HotX + dx, y = c.HotY + dy;
        // The bounds checks come before pixel(), so hot spots near an edge never read outside the
        // 32x32 image.
        near = x >= 0 && y >= 0 && x < 32 && y < 32 && qAlpha(img.pixel(x, y)) != 0;
      }
    EXPECT_TRUE(near) << c.Name;
  }
}

TEST(Cursors, LoadingRegistersByNumberAndRefusesUnknownNames) {
  // LoadNoteCursors registers cursors by number. The listed numbers are loaded, while 10, 11 and
  // 21 stay free.
  LoadNoteCursors();
  for (int n : {5, 9, 12, 14, 20, 22, 28}) EXPECT_TRUE(CursorLoaded(n)) << n;
  for (int n : {10, 11, 21}) EXPECT_FALSE(CursorLoaded(n)) << n;
  // Cursor 6 carries the same hot spot as the HALF picture above, (8, 27).
  EXPECT_EQ(ScreenCursor(6).hotSpot(), QPoint(8, 27));
  // An unknown name throws std::runtime_error and leaves number 40 unregistered.
  EXPECT_THROW(LoadCursorResource(40, "nosuchcursor"), std::runtime_error);
  EXPECT_FALSE(CursorLoaded(40));
}

TEST(Glyphs, DisabledLookGreysOnSixteenBitChannels) {
  struct Case { QRgba64 in; quint16 grey; };
  const Case cases[] = {
      {QRgba64::fromRgba64(65535, 65535, 65535, 65535), 65535},
      {QRgba64::fromRgba64(0, 0, 0, 65535), 32767},
      {QRgba64::fromRgba64(65535, 0, 0, 65535), 43690},
  };
  for (const Case& c : cases) {
    QImage img(1, 1, QImage::Format_RGBA64);
    // The pixel is written through scanLine to keep full 16-bit channels; setPixel takes an 8-bit
    // QRgb.
    reinterpret_cast<QRgba64*>(img.scanLine(0))[0] = c.in;
    // With clNone as transparent colour every pixel is greyed. Red, green and blue each get the
    // same grey, and alpha ends at 65535.
    MakeDisabledBitmap(img, HmColor::clNone);
    const QRgba64 out = reinterpret_cast<const QRgba64*>(img.constScanLine(0))[0];
    EXPECT_EQ(out.red(), c.grey);
    EXPECT_EQ(out.green(), c.grey);
    EXPECT_EQ(out.blue(), c.grey);
    EXPECT_EQ(out.alpha(), 65535);
  }
  QImage none;
  // A null image stays null and needs no pixel handling.
  MakeDisabledBitmap(none, 0xFF00FF);
  EXPECT_TRUE(none.isNull());
}

TEST(Glyphs, TransparentColourKeepsItsColourInBothFrames) {
  QImage img(2, 1, QImage::Format_ARGB32);
  img.setPixel(0, 0, qRgb(0xE9, 0xE9, 0xE9));  // the background
  img.setPixel(1, 0, qRgb(255, 0, 0));
  // The result is twice as wide: the original frame on the left and its disabled look on the
  // right.
  const QImage two = TwoFrameGlyph(img, kGlyphBackground);
  ASSERT_EQ(two.size(), QSize(4, 1));
  // The background colour passed as transparent colour stays unchanged in both frames, at x=0 and
  // x=2.
  EXPECT_EQ(two.pixel(0, 0), qRgb(0xE9, 0xE9, 0xE9));
  EXPECT_EQ(two.pixel(2, 0), qRgb(0xE9, 0xE9, 0xE9));
  EXPECT_EQ(two.pixel(1, 0), qRgb(255, 0, 0));
  EXPECT_EQ(qRed(two.pixel(3, 0)), 170);  // 43690 on 8 bits
  EXPECT_EQ(qGreen(two.pixel(3, 0)), 170);
  // MakeDisabledBitmap leaves the transparent colour alone as well.
  QImage magenta(1, 1, QImage::Format_ARGB32);
  magenta.setPixel(0, 0, qRgb(255, 0, 255));
  // A pixel equal to the transparent colour 0xFF00FF is not greyed.
  MakeDisabledBitmap(magenta, 0xFF00FF);
  EXPECT_EQ(magenta.pixel(0, 0), qRgb(255, 0, 255));
}

TEST(Glyphs, ImageListsHoldTheirPictures) {
  tImageList il24(24, 24), il18(18, 18), il16(16, 16), il18d(18, 18);
  // FillImageLists fills all four lists at once. The 18x18 list holds exactly 17 pictures, and the
  // others must reach past the named indices.
  FillImageLists(il24, il18, il16, il18d);
  EXPECT_GE(il24.Count(), 34);
  EXPECT_EQ(il18.Count(), 17);
  EXPECT_GT(il18d.Count(), kImage18Speed);
  EXPECT_GT(il16.Count(), kImage16Speaker);
  EXPECT_EQ(il24.Item(ActionImageIndex(ControlName(tControlId::Action_Ex1_ChordID))).size(), QSize(24, 24));
  // An unknown action name gives index -1.
  EXPECT_EQ(ActionImageIndex("Action_NoSuch"), -1);
  // Drawn onto the background colour while it is set, transparent otherwise.
  const int help = ActionImageIndex("Action_HelpContext");
  // While BkColor is unset the glyph's corner is transparent. Once kGlyphBackground is set, Item
  // draws onto that colour.
  EXPECT_EQ(qAlpha(il24.Item(help).pixel(0, 0)), 0);
  il24.BkColor = kGlyphBackground;
  EXPECT_EQ(il24.Item(help).pixel(0, 0), qRgb(0xE9, 0xE9, 0xE9));
  // An index past the list gives a null image.
  EXPECT_TRUE(il24.Item(999).isNull());
}

// Every tool picture is its own: no two actions share one drawing (Print once
// showed the picture of Save).
TEST(Glyphs, ToolPicturesDiffer) {
  const char* const actions[] = {ControlName(tControlId::Action_SaveExSetup), "Action_Print",
                                 ControlName(tControlId::Action_LoadExSetup), "Action_Highscore",
                                 ControlName(tControlId::Action_ExSetup),     ControlName(tControlId::Action_Tutor)};
  tImageList il24(24, 24), il18(18, 18), il16(16, 16), il18d(18, 18);
  FillImageLists(il24, il18, il16, il18d);
  const int n = int(std::size(actions));
  // Compares every pair of the six pictures, 15 in all, by QImage equality.
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j)
      EXPECT_NE(il24.Item(ActionImageIndex(actions[i])), il24.Item(ActionImageIndex(actions[j])))
          << actions[i] << " and " << actions[j];
}

TEST(PushButtons, AdjustedToOneHeightUnlessTagged) {
  QWidget form;
  auto* plain = new QPushButton("OK", &form);
  plain->setGeometry(10, 100, 80, 30);
  auto* tagged = new QPushButton("Big", &form);
  tagged->setGeometry(10, 200, 80, 40);
  tagged->setProperty("Tag", 1);
  // Untagged buttons get height 21 and move down 2 pixels, from 100 to 102. A button with a Tag
  // property of 1 keeps its geometry.
  AdjustButtons(&form);
  EXPECT_EQ(plain->geometry(), QRect(10, 102, 80, 21));
  EXPECT_EQ(tagged->geometry(), QRect(10, 200, 80, 40));
  // Each call moves the untagged button down another 2 pixels, to 104.
  AdjustButtons(&form);  // a second run moves it again
  EXPECT_EQ(plain->geometry(), QRect(10, 104, 80, 21));
}

TEST(BitSets, SetClearTest) {
  uint8_t b = 0;
  // Setting bits 0 and 7 gives 0x81; clearing bit 7 leaves 0x01.
  SetBit(b, 0);
  SetBit(b, 7);
  EXPECT_EQ(b, 0x81);
  EXPECT_TRUE(TestBit(b, 7));
  ClearBit(b, 7);
  EXPECT_FALSE(TestBit(b, 7));
  EXPECT_EQ(b, 0x01);
}
