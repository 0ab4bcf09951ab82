// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing helpers shared by the piano, the fretboards and the clap pad:
// their named pictures (compiled in from resources/pictures/instruments.qrc
// and looked up through the picture registry), colours given as TColor values
// (blue-green-red byte order) and text placed by its top-left corner.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>

#include "data/HmTypes.h"

class QPainter;

namespace InstrumentPictures {
// Makes sure the instrument pictures are registered (idempotent).
void Init();
// The picture called Name; throws EPictureMissing when it does not exist.
QImage Get(const QString& name);
// Item Index of an image list strip of items of ItemSize.
QImage ListItem(const QString& name, int index, QSize itemSize);
}  // namespace InstrumentPictures

// $BBGGRR -> QColor.
QColor TColor(uint32_t bgr);
// The instruments' font at a pixel size ("Geneva" and "Times New Roman" on the
// original screens: a sans and a serif face here).
QFont InstrumentFont(int pixelSize, bool serif = false);
// Text with its top-left corner at (X, Y), like a canvas text-out.
void TextOut(QPainter& p, int x, int y, const QString& text);
// Text centred in the box (X, Y, W, H).
void TextCentred(QPainter& p, int x, int y, int w, int h, const QString& text);
// The picture of a note mark (chosen, right, wrong, marked in advance) on the
// piano and the fretboards.
const char* NoteMarkPicture(tNoteMark mark);
