// SPDX-License-Identifier: GPL-3.0-or-later
// Labels that give way to their neighbours when room is short.
//
// TShortenedLabel: a one-line label that keeps its whole text but shows as much of it as its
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

// A label that gives way to its neighbours and still shows its whole text:
// where the text is wider than the label, it is written in a smaller size of
// the font (down to 7 points), and where one line is too short even so, its
// words go on to further lines as far as the label's height takes them.
class TFitLabel final : public QLabel {
 public:
  TFitLabel(const QString& text, QWidget* parent);
  QSize minimumSizeHint() const override;
  struct tFit {
    QFont Font;
    int Flags = 0;
    bool Whole = false;  // the whole text lies inside the label
  };
  // How the text is written at the label's present size.
  tFit Fitted() const;

 protected:
  void paintEvent(QPaintEvent*) override;
};
