// SPDX-License-Identifier: GPL-3.0-or-later
// The result bar: a pair of counts as a framed bar with its percentage, drawn
// in a results-grid cell and in the results status bar.
#pragma once

#include <QColor>
#include <QRect>

#include <cstdint>

class QPainter;

// Bar colours: green above 50 %, orange up to 50 %, grey frame.
inline const QColor kResultBarGreen{0x37, 0xD5, 0x4A};
inline const QColor kResultBarOrange{0xFD, 0x79, 0x0C};
inline const QColor kResultBarFrame{0x80, 0x80, 0x80};

// The percent a pair shows, 0..100. In percent mode first x 100 div second;
// otherwise the first count is the percent itself. Nothing asked is 100 %.
// Counts from a damaged or imported result can claim more than all: they
// stay within 0..100.
int ResultBarPercent(int64_t first, int64_t second, bool percentMode);

// Draws the bar of a pair into rect. With text, the counts ("first/second"
// in percent mode, else the second count) stand before the bar, which then
// starts 60 pixels in; without, 3 pixels in. A cell too narrow for the bar
// gets the text only; a pair with nothing asked gets no bar and no frame.
// The painter's font and pen colour are used for the counts; afterwards the
// pen is black and the brush as it was.
void DrawResultBar(QPainter& painter, int64_t first, int64_t second, const QRect& rect, bool percentMode,
                   bool withText, const QColor& background);
