// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the skin that the windows of this folder draw (start dialog
// panes, meter, progress bar, tutor faces, hint lamp, splash background).
// Each is taken from the picture registry under its name; while a name is
// not registered, a plain drawn stand-in of the documented size is used, so
// a window never draws nothing where its picture belongs.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace SkinFallback {

// The named picture, or the stand-in of that name at the given size (the
// size is used only by the stand-in).
QImage Get(const QString& name, QSize size);

// Item Index of an image list of ItemSize items (registry first, then a
// numbered stand-in tile).
QImage ListItem(const QString& name, int index, QSize itemSize);

}  // namespace SkinFallback
