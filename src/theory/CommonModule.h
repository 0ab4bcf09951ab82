// SPDX-License-Identifier: GPL-3.0-or-later
// What the music-theory layer shares with the main window's hidden common
// module (tHmtMainCommon, in the user-interface layer): the painting of an
// info-panel background, which the staff areas use as well. Nothing else of
// the common module is reached from below it.
//
// The pictures of the common module are reached through PictureRegistry;
// the shared note-input accidental is in NoteInput.h.
#pragma once

class QImage;
class QPainter;
class QWidget;

// Paints Bitmap over the whole client area of Box onto Canvas, tiled from
// the window's origin (white without a bitmap). The staff areas rely on
// being covered completely.
void PaintInfoPanel(QWidget* box, QPainter& canvas, const QImage& bitmap);
