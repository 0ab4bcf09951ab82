// SPDX-License-Identifier: GPL-3.0-or-later
// The program's named pictures. Every picture the windows and instruments
// draw is looked up here by the system's picture name (StaffedgeNW, Image12,
// ImageList_Staff, ...). The pictures are compiled in from
// resources/pictures/pictures.qrc, where each file's alias is its name; SVG
// sources are rendered at their own width and height (the documented pixel
// size), PNG files are used as they are.
//
// A name that is not there is a programming or packaging fault: the lookup
// throws EPictureMissing with the name instead of handing back an empty
// picture that would silently draw nothing.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <stdexcept>

class EPictureMissing : public std::runtime_error {
 public:
  explicit EPictureMissing(const QString& name);
  QString Name;
};

namespace Pictures {

// The picture called Name at its own size. Throws EPictureMissing.
QImage Get(const QString& name);

// Decodes the named pictures that are not cached yet on a few threads at
// once, so that a window needing many of them at start waits for the
// slowest one, not for all in a row. Names that are missing are left for
// Get to report.
void Preload(const QStringList& names);

// Whether a picture of that name exists (never throws).
bool Exists(const QString& name);

// Item Index of the image list Name: a horizontal strip of items of
// ItemSize each. Throws EPictureMissing for a missing list and
// std::out_of_range for an index past the strip.
QImage ListItem(const QString& name, int index, QSize itemSize);

// Every picture name compiled in, sorted.
QStringList Names();

// Replace a picture by another one (tests use solid pictures; a skin could
// use it too). An empty image removes the replacement.
void SetOverride(const QString& name, const QImage& image);
// Makes a picture count as missing, as if it had not been packaged (tests
// of the start-up's handling of a missing picture). ClearOverrides brings
// it back.
void Withdraw(const QString& name);
void ClearOverrides();

}  // namespace Pictures
