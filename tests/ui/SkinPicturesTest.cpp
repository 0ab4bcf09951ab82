// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "theory/PictureRegistry.h"
#include "ui/SkinPictures.h"

// Each table entry's picture must have the size the table gives. A set insert reports false on a
// repeat, so a component or resource named twice fails. 11 entries are bitmaps and 74 are not, 85
// in all.
TEST(SkinPictures, EveryNamedPictureLoadsWithItsSize) {
  ASSERT_NO_THROW(LoadSkinPictures());
  std::set<std::string> components, resources;
  int bitmaps = 0;
  for (const tSkinPicture& s : SkinPictures) {
    const QImage img = Pictures::Get(QString::fromLatin1(s.Component));
    EXPECT_EQ(img.size(), QSize(s.Width, s.Height)) << s.Component;
    EXPECT_TRUE(components.insert(s.Component).second) << "twice: " << s.Component;
    EXPECT_TRUE(resources.insert(s.Resource).second) << "twice: " << s.Resource;
    bitmaps += s.Bitmap;
  }
  EXPECT_EQ(bitmaps, 11);
  EXPECT_EQ(SkinPictures.size() - size_t(bitmaps), 74u);
}

// Each bitmap face is four equal cells side by side, so its width divides by 4. It must be fully
// opaque at the sampled corner and middle points, and the middles of the four cells on row 10 must
// be four different colours.
TEST(SkinPictures, ControlFacesAreOpaqueStripsOfFourCells) {
  LoadSkinPictures();
  for (const tSkinPicture& s : SkinPictures) {
    if (!s.Bitmap) continue;
    const QImage img = Pictures::Get(QString::fromLatin1(s.Component));
    EXPECT_EQ(img.width() % 4, 0) << s.Component;
    for (int x : {0, img.width() / 4, img.width() - 1})
      for (int y : {0, img.height() / 2, img.height() - 1})
        EXPECT_EQ(qAlpha(img.pixel(x, y)), 255) << s.Component << " at " << x << "," << y;
    // The four looks differ (up, down, over, disabled).
    const int cell = img.width() / 4;
    std::set<QRgb> middles;
    for (int k = 0; k < 4; ++k) middles.insert(img.pixel(k * cell + cell / 2, 10));
    EXPECT_EQ(middles.size(), 4u) << s.Component;
  }
}

// A made-up entry between two real ones makes loading throw EPictureMissing. The error carries the
// resource name, not the component name, and the message text quotes that name.
TEST(SkinPictures, AMissingPictureStopsLoadingWithItsName) {
  const tSkinPicture table[] = {SkinPictures[0], {"Button_Gone", "Image_NoSuchFace", 600, 40, true},
                                SkinPictures[1]};
  try {
    LoadSkinPictures(table);
    FAIL() << "no error";
  } catch (const EPictureMissing& e) {
    EXPECT_EQ(e.Name, "Image_NoSuchFace");
    EXPECT_TRUE(SkinPictureMissingText(e.Name).contains("\"Image_NoSuchFace\" is missing"));
  }
}
