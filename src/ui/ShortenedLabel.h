// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line label that keeps its whole text but shows as much of it as its
// width allows, ending in "..."; a text in double quotes keeps its closing
// quote. It asks its layout for no width of its own: whoever places it
// gives it its width.
#pragma once

#include <QLabel>

class TShortenedLabel final : public QLabel {
 public:
  explicit TShortenedLabel(QWidget* parent = nullptr) : QLabel(parent) {}
  // The text as drawn at the label's present width.
  QString ShownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
};
