// SPDX-License-Identifier: GPL-3.0-or-later
#include "PicturePreview.h"

#include <QDir>

#include "support/TestEnv.h"

// mkpath creates the folder and any missing parents on every call, so a picture can be written at
// once; a folder that already exists is left as it is.
QString PreviewPath(const QString& fileName) {
  QString dir = qEnvironmentVariable("HM_PICTURE_DIR");
  if (dir.isEmpty()) dir = hmtest::TempRoot() + "/pictures";
  QDir().mkpath(dir);
  return dir + "/" + fileName;
}

QString SavePreview(const QImage& img, const QString& fileName, int zoom) {
  const QString path = PreviewPath(fileName);
  // A zoom of 1 or less saves the picture as given. FastTransformation repeats pixels, so zoom 3
  // turns each pixel into a 3x3 block.
  const QImage out = zoom > 1 ? img.scaled(img.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation) : img;
  out.save(path);
  return path;
}

QString SaveCrop(const QImage& img, const QRect& area, const QString& fileName, int zoom) {
  return SavePreview(img.copy(area), fileName, zoom);
}
