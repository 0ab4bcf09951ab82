// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ShortenedLabel.h"

#include <QPainter>
#include <QStyle>

#include "data/TextRoutines.h"

QString TShortenedLabel::ShownText() const {
  const QString t = text();
  const int width = contentsRect().width();
  const QFontMetrics metrics(font());
  const bool quoted = t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"'));
  if (!quoted) return FitTextToWidth(t, metrics, width + 1, false);
  const QString open = QStringLiteral("\"");
  return open + FitTextToWidth(t.mid(1, t.size() - 2), metrics, width + 1 - metrics.horizontalAdvance(open), true);
}

QSize TShortenedLabel::sizeHint() const { return {0, QLabel::sizeHint().height()}; }

void TShortenedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), ShownText(),
                        foregroundRole());
}
