// SPDX-License-Identifier: GPL-3.0-or-later
// Tool buttons standing in columns inside a vertical tool bar: one column
// where the bar is tall enough, one of lower buttons where those fit, else
// as many columns side by side as it takes, so that no tool hides behind
// the bar's overflow arrow (the note tools beside a window of 800x600).
// Groups between separators stay together where they fit in a column.
#pragma once

#include <QSize>
#include <QWidget>

#include <vector>

class QAction;
class QToolBar;
class QToolButton;

class TToolColumns final : public QWidget {
 public:
  // Placed in Bar; Dock is the tool bar whose height the columns have (Bar
  // itself, or the dock that holds Bar).
  TToolColumns(QToolBar* bar, QToolBar* dock);

  // A button for Action, named Name; a separator after the buttons so far.
  QToolButton* AddAction(QAction* action, const QString& name);
  void AddSeparator();
  void Clear();

  // Buttons and columns for a height of Height pixels.
  void FitHeight(int height);
  int Columns() const { return columns_; }

  QSize sizeHint() const override { return size_; }
  QSize minimumSizeHint() const override { return size_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The height the dock leaves for the columns.
  int RoomInDock() const;
  void Place();

  QToolBar* bar_;
  QToolBar* dock_;
  std::vector<std::vector<QToolButton*>> groups_;
  std::vector<QRect> separators_;
  int height_ = 0;  // room given by FitHeight (0: one column)
  int columns_ = 1;
  QSize size_;
};
