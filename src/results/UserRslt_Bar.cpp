// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/UserRslt_Bar.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "data/DataAxs_Results.h"

// A pair with nothing asked returns 100 before any division. Otherwise percent mode goes through
// RoundedPercent and the other mode takes the first count as is, and both are clamped. For
// example, first 130 in the other mode gives 100, and first -4 gives 0.
int ResultBarPercent(int64_t first, int64_t second, bool percentMode) {
  if (second == 0) return 100;
  const int64_t percent = percentMode ? RoundedPercent(first, second) : first;
  return int(std::clamp<int64_t>(percent, 0, 100));
}

void DrawResultBar(QPainter& painter, int64_t first, int64_t second, const QRect& rect, bool percentMode,
                   bool withText, const QColor& background) {
  const QFontMetrics fm(painter.font());
  const int percent = ResultBarPercent(first, second, percentMode);
  QString counts;
  // Only the second count starts 31 pixels in. In percent mode the start moves left by the width
  // of "first/", so a 20-pixel lead starts the counts 11 pixels in.
  int offset = 31;
  if (percentMode) {
    const QString lead = QString::number(first) + QLatin1Char('/');
    counts = lead + QString::number(second);
    offset = 31 - fm.horizontalAdvance(lead);  // the "/" ends 31 pixels in
  } else {
    counts = QString::number(second);
  }

  int barLeft = rect.left() + 3;
  if (withText) {
    // This centres the capital height in the cell: a top of 0, a height of 20 and a cap height of
    // 10 give baseline 15.
    const int baseline = rect.top() + (rect.height() + fm.capHeight()) / 2;
    // Counts too long for their place start at the cell's edge instead of
    // left of it, and the bar moves right to leave them whole.
    const int textLeft = std::max(rect.left() + offset, rect.left() + 2);
    painter.drawText(textLeft, baseline, counts);
    // For example, counts drawn from left+11 and 45 pixels wide end at 56, so the bar starts at
    // left+62 instead of left+60.
    barLeft = std::max(rect.left() + 60, textLeft + fm.horizontalAdvance(counts) + 6);
  }
  // The bar needs more than 30 pixels up to the right edge; with less, only the counts (if any)
  // are drawn.
  if (barLeft + 30 > rect.right()) return;

  const QRect frame(QPoint(barLeft, rect.top() + 2), QPoint(rect.right() - 3, rect.bottom() - 2));
  // The background goes one pixel inside the frame and the fill one more, so neither covers the
  // rounded outline.
  const QRect inner = frame.adjusted(1, 1, -1, -1);
  painter.fillRect(inner, background);
  if (second == 0) return;

  const QRect area = inner.adjusted(1, 1, -1, -1);
  // An area 100 wide at 37 % fills 37 pixels in orange, because only values above 50 are green.
  const int filled = area.width() * percent / 100;
  const QColor colour = percent > 50 ? kResultBarGreen : kResultBarOrange;
  painter.fillRect(QRect(area.left(), area.top(), filled, area.height()), colour);
  const QString text = QString::number(percent) + QLatin1Char('%');
  painter.setPen(Qt::white);
  // The text is first drawn white across the whole bar, then redrawn clipped to the unfilled part,
  // so each letter matches what lies under it.
  painter.drawText(inner, Qt::AlignCenter, text);
  if (filled < area.width()) {
    // Beside the bar the text takes the bar's colour.
    painter.save();
    painter.setClipRect(QRect(area.left() + filled, area.top(), area.width() - filled, area.height() + 4),
                        Qt::IntersectClip);
    painter.setPen(colour);
    painter.drawText(inner, Qt::AlignCenter, text);
    painter.restore();
  }
  // The brush is kept only to be put back; the pen ends black whatever it was before.
  const QBrush brush = painter.brush();
  painter.setPen(kResultBarFrame);
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(frame.adjusted(0, 0, -1, -1), 3, 3);
  painter.setPen(Qt::black);
  painter.setBrush(brush);
}
