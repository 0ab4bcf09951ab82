// SPDX-License-Identifier: GPL-3.0-or-later
// The skin of the exercise screen and the windows around it: the named
// pictures the common module loads when it is created (control-button faces,
// the frames of staff, piano and fretboard, fretboard backgrounds and marks,
// tutor faces, meters, progress-bar pieces, the start dialog's panes).
// Each is reached by its component name through the picture registry.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <span>

struct tSkinPicture {
  const char* Resource;   // the stored resource name ("Button_New Question")
  const char* Component;  // the name the program draws it by ("Image_NewQuestion")
  int Width, Height;      // its pixel size
  bool Bitmap;            // a control-button face (an opaque strip of four cells)
};

inline constexpr int kSkinPictureCount = 85;
extern const std::array<tSkinPicture, kSkinPictureCount> SkinPictures;

// Loads every skin picture once, in table order. A missing or unreadable
// one throws EPictureMissing with its name (the common module's creation
// then fails and start-up stops with that message).
void LoadSkinPictures(std::span<const tSkinPicture> table = SkinPictures);

// The start-up message for a missing picture.
QString SkinPictureMissingText(const QString& name);
