// SPDX-License-Identifier: GPL-3.0-or-later
#include "theory/PictureRegistry.h"

#include <gtest/gtest.h>

namespace {

// A picture name and the width and height the test expects of it.
struct TSized {
  const char* Name;
  int W, H;
};

// The sizes the staff drawing places these pictures by.
const TSized kStaffPictures[] = {
    {"Image22", 12, 124},         {"Image12", 25, 70},          {"Image13", 27, 32},
    {"Image1", 27, 41},           {"Image2", 19, 32},           {"Image21", 43, 20},
    {"ImageList_Staff", 170, 38}, {"StaffedgeNW", 32, 32},      {"StaffedgeN", 32, 32},
    {"StaffedgeNE", 32, 32},      {"StaffedgeNsmall", 32, 32},  {"StaffedgeWN", 32, 32},
    {"StaffedgeW", 32, 32},       {"StaffedgeWS", 32, 32},      {"StaffedgeEN", 32, 32},
    {"StaffedgeE", 32, 32},       {"StaffedgeES", 32, 32},      {"StaffedgeEsmall", 32, 32},
    {"StaffedgeSW", 32, 32},      {"StaffedgeS", 32, 32},       {"StaffedgeSE", 32, 32},
    {"StaffedgeSsmall", 32, 32},
};

// Scans the pixels and stops at the first with nonzero alpha. A null or wholly transparent picture
// yields false, so a blank decode is caught.
bool HasInk(const QImage& img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) return true;
  return false;
}

}  // namespace

TEST(PictureRegistry, StaffPicturesHaveTheirSizesAndInk) {
  for (const TSized& p : kStaffPictures) {
    SCOPED_TRACE(p.Name);
    // ASSERT ends the test at the first unknown name, because Get on it would throw
    // EPictureMissing.
    ASSERT_TRUE(Pictures::Exists(p.Name));
    const QImage img = Pictures::Get(p.Name);
    EXPECT_EQ(img.width(), p.W);
    EXPECT_EQ(img.height(), p.H);
    EXPECT_TRUE(HasInk(img));
    EXPECT_TRUE(Pictures::Names().contains(p.Name));
  }
  // Image_StaffPaper has no size entry in the table. Only its opacity is checked, sampling every
  // seventh pixel in each direction.
  const QImage paper = Pictures::Get("Image_StaffPaper");
  ASSERT_FALSE(paper.isNull());
  // The paper is opaque everywhere: the staff relies on a covered background.
  for (int y = 0; y < paper.height(); y += 7)
    for (int x = 0; x < paper.width(); x += 7) ASSERT_EQ(qAlpha(paper.pixel(x, y)), 255);
}

TEST(PictureRegistry, MissingNameFailsLoudly) {
  EXPECT_FALSE(Pictures::Exists("NoSuchPicture"));
  // A try/catch is used instead of EXPECT_THROW so the exception's Name and message can be
  // inspected.
  try {
    Pictures::Get("NoSuchPicture");
    FAIL() << "no exception";
  } catch (const EPictureMissing& e) {
    EXPECT_EQ(e.Name, "NoSuchPicture");
    EXPECT_NE(std::string(e.what()).find("NoSuchPicture"), std::string::npos);
  }
  // An unknown image list is reported with the same exception type as an unknown picture.
  EXPECT_THROW(Pictures::ListItem("NoSuchList", 0, QSize(17, 38)), EPictureMissing);
}

// Pictures decoded ahead on several threads are the ones Get decodes
// itself; a missing, a withdrawn and an overridden name keep their answers.
TEST(PictureRegistry, PreloadedPicturesAreTheOnesGetWouldDecode) {
  // Only names that start with "Image" are used. At least four are needed because names[0],
  // names[1] and names[2] take the overridden, withdrawn and repeated roles.
  const QStringList all = Pictures::Names();
  QStringList names;
  for (const QString& n : all)
    if (n.startsWith("Image")) names.append(n);
  ASSERT_GE(names.size(), 4);
  QImage red(5, 6, QImage::Format_ARGB32);
  red.fill(Qt::red);
  Pictures::SetOverride(names[0], red);
  Pictures::Withdraw(names[1]);
  // The list holds names[2] twice and a name that does not exist, so Preload must accept both
  // without changing what Get answers afterwards.
  Pictures::Preload(names + QStringList{"NoSuchPicture", names[2]});
  EXPECT_EQ(Pictures::Get(names[0]).size(), QSize(5, 6));
  EXPECT_THROW(Pictures::Get(names[1]), EPictureMissing);
  EXPECT_THROW(Pictures::Get("NoSuchPicture"), EPictureMissing);
  // Clearing the overrides before the loop makes Get(names[0]) return the compiled-in picture
  // again.
  Pictures::ClearOverrides();
  for (const QString& n : names) {
    QImage direct(":/pictures/" + n);
    if (direct.isNull()) continue;  // an SVG source: drawn, not read
    // Get is expected to hand out premultiplied ARGB32, so the direct read is converted before the
    // comparison.
    EXPECT_EQ(Pictures::Get(n), direct.convertToFormat(QImage::Format_ARGB32_Premultiplied)) << n.toStdString();
  }
}

TEST(PictureRegistry, ImageListItemsAndRange) {
  const QSize item(17, 38);
  for (int i = 0; i < 10; ++i) {
    // Items of ImageList_Staff are cut at 17x38. Indices 0 to 9 succeed, so the list yields ten
    // items at this size.
    const QImage img = Pictures::ListItem("ImageList_Staff", i, item);
    EXPECT_EQ(img.size(), item);
    EXPECT_TRUE(HasInk(img)) << "item " << i;
  }
  // Both ends of the range throw std::out_of_range, not EPictureMissing, because the list itself
  // exists.
  EXPECT_THROW(Pictures::ListItem("ImageList_Staff", 10, item), std::out_of_range);
  EXPECT_THROW(Pictures::ListItem("ImageList_Staff", -1, item), std::out_of_range);
}

TEST(PictureRegistry, OverrideReplacesUntilCleared) {
  QImage red(5, 6, QImage::Format_ARGB32);
  red.fill(Qt::red);
  Pictures::SetOverride("Image12", red);
  EXPECT_EQ(Pictures::Get("Image12").size(), QSize(5, 6));
  // A test picture may also stand in for a name that is not compiled in.
  Pictures::SetOverride("TestOnly", red);
  EXPECT_TRUE(Pictures::Exists("TestOnly"));
  // A null QImage removes this name's override, so the compiled-in 25x70 picture returns.
  Pictures::SetOverride("Image12", QImage());
  EXPECT_EQ(Pictures::Get("Image12").size(), QSize(25, 70));
  Pictures::ClearOverrides();
  // ClearOverrides drops every override, so a name that existed only through an override
  // disappears.
  EXPECT_FALSE(Pictures::Exists("TestOnly"));
}

#include <QPainter>

#include "PicturePreview.h"

// All staff pictures side by side on a grey ground, for looking at.
TEST(PictureRegistry, PreviewSheetIsWritten) {
  // The grey ground shows where each white-backed picture ends. At 420x210 the pictures fall into
  // three rows, with row heights 124, 32 and 32, and the last row ends at y 200.
  QImage sheet(420, 210, QImage::Format_ARGB32);
  sheet.fill(qRgb(150, 150, 150));
  QPainter p(&sheet);
  int x = 4, y = 4, rowHeight = 0;
  for (const TSized& s : kStaffPictures) {
    // This wraps before a picture would pass the right edge. In the first row, StaffedgeNW ends at
    // x 387. The next 32-wide picture would reach 423, so it starts a new row at y 4 + 124 + 4 =
    // 132.
    if (x + s.W > sheet.width()) {
      x = 4;
      y += rowHeight + 4;
      rowHeight = 0;
    }
    // White under each picture makes its transparent parts visible against the grey.
    p.fillRect(x, y, s.W, s.H, Qt::white);
    p.drawImage(x, y, Pictures::Get(s.Name));
    x += s.W + 4;
    rowHeight = std::max(rowHeight, s.H);
  }
  p.end();
  // The sheet is saved at three times its size. Reading the file back checks that it was written
  // as a loadable image.
  const QString path = SavePreview(sheet, "staff-pictures.png", 3);
  EXPECT_FALSE(QImage(path).isNull());
}
