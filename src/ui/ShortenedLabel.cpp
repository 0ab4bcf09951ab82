// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShortenedLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "data/TextRoutines.h"

// A text counts as quoted only when it starts and ends with a double quote. The inner text is then
// fitted in the width left after the opening quote's advance, with true as the last argument; an
// unquoted text gets false. Both paths pass one pixel more than the contents width.
QString TShortenedLabel::ShownText() const {
  const QString t = text();
  const int width = contentsRect().width();
  const QFontMetrics metrics(font());
  // The size check stops a lone quote character from counting as both the opening and the closing
  // quote, so "\"" is fitted as plain text, while "\"\"" yields an empty inner text.
  const bool quoted = t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'));
  if (!quoted) return FitTextToWidth(t, metrics, width + 1, false);
  const QString open = QStringLiteral("\"");
  return open + FitTextToWidth(t.mid(1, t.size() - 2), metrics, width + 1 - metrics.horizontalAdvance(open), true);
}

// A width of zero lets the layout give the label no width of its own; only the height follows
// QLabel.
QSize TShortenedLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void TShortenedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

TFitLabel::TFitLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
}

QSize TFitLabel::minimumSizeHint() const {
  // Room for the longest word at the smallest size: the text can then be
  // written whole on lines.
  QFont smallest = font();
  // Fonts already at 7 points or smaller keep their size; larger ones are measured at 7.
  if (smallest.pointSize() > 7) smallest.setPointSize(7);
  const QFontMetrics metrics(smallest);
  int widest = 0;
  for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    widest = std::max(widest, metrics.horizontalAdvance(word) + 1);
  const QMargins m = contentsMargins();
  // The minimum width is never below 40 pixels and never above the full size hint. For example, a
  // widest word of 30 pixels with 2-pixel side margins gives max(40, 34) = 40.
  return {std::min(sizeHint().width(), std::max(40, widest + m.left() + m.right())), QLabel::minimumSizeHint().height()};
}

TFitLabel::tFit TFitLabel::Fitted() const {
  const QRect room = contentsRect();
  const QString t = text();
  auto fits = [&](const QFont& f, int flags) {
    const QRect need = QFontMetrics(f).boundingRect(room, flags, t);
    return need.width() <= room.width() && need.height() <= room.height();
  };
  const int align = int(alignment()) & Qt::AlignHorizontal_Mask;
  const int oneLine = align | Qt::AlignVCenter | Qt::TextSingleLine;
  const int wrapped = align | Qt::AlignVCenter | Qt::TextWordWrap;
  // One line first, then the words on lines, each from the label's own
  // size down; where nothing fits, one line at the smallest size.
  for (const int flags : {oneLine, wrapped}) {
    QFont f = font();
    // Each pass tries one size, then steps down by one point until 7 points is reached. A font set
    // in pixels reports a point size of -1, so it is tried once only, at its own size.
    for (;;) {
      if (fits(f, flags)) return {f, flags, true};
      if (f.pointSize() <= 7) break;
      f.setPointSize(f.pointSize() - 1);
    }
  }
  QFont smallest = font();
  smallest.setPointSize(std::min(smallest.pointSize(), 7));
  // No fit at any size gives a single line at 7 points or less, which may be clipped by the
  // contents rectangle.
  return {smallest, oneLine, false};
}

void TFitLabel::paintEvent(QPaintEvent*) {
  // Only the font and flags are used for painting; Whole is not read here.
  const tFit fit = Fitted();
  QPainter p(this);
  p.setFont(fit.Font);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(contentsRect(), fit.Flags, text());
}
