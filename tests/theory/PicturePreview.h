// SPDX-License-Identifier: GPL-3.0-or-later
// Where tests write the pictures a person looks at (drawn scales, chords,
// the picture sheet): $HM_PICTURE_DIR when set, else a folder below the
// test's temporary root.
#pragma once
#include <QImage>
#include <QString>

QString PreviewPath(const QString& fileName);
// Saves Img (scaled by Zoom) and returns the path written.
QString SavePreview(const QImage& img, const QString& fileName, int zoom = 1);
// Saves the part Area of Img, enlarged Zoom times.
QString SaveCrop(const QImage& img, const QRect& area, const QString& fileName, int zoom = 4);
