// SPDX-License-Identifier: GPL-3.0-or-later
// The program's draw grid: a table whose every cell, the fixed header row
// included, is painted by its owner (OnDrawCell), without a focus rectangle.
// Rows are counted as in a grid with one fixed row: row 0 is the header, rows
// 1 .. RowCount() - 1 the body. Columns are sized with the mouse on the
// header; every mouse release on the grid or its header calls OnMouseUp.
#pragma once

#include <QTableView>

#include <functional>
#include <memory>

class TMyDrawGrid : public QTableView {
 public:
  using tDrawCell = std::function<void(QPainter& painter, int col, int row, const QRect& rect, bool selected)>;

  explicit TMyDrawGrid(QWidget* parent = nullptr);
  ~TMyDrawGrid() override;

  tDrawCell OnDrawCell;
  std::function<void()> OnMouseUp;
  // A click on a header cell (not a drag of its edge); header cells are
  // clickable only while this is set.
  std::function<void(int col)> OnHeaderClick;
  void SetHeaderClickable(bool clickable);

  int ColCount() const;
  // New columns take DefaultColWidth().
  void SetColCount(int count);
  // With the fixed row; at least 1.
  int RowCount() const;
  void SetRowCount(int count);
  int ColWidth(int col) const;
  void SetColWidth(int col, int width);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width) { defaultColWidth_ = width; }
  int DefaultRowHeight() const;
  void SetDefaultRowHeight(int height);

  // The current row and the first body row in view (grid rows, 1 = first
  // body row); 0 when there is none.
  int Row() const;
  void SetRow(int row);
  int TopRow() const;
  void SetTopRow(int row);

  // Everything painted again.
  void Redraw();

  // Paints one cell through OnDrawCell (the header for row 0).
  void DrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected) const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  class tModel;
  class tDelegate;
  class tHeader;
  std::unique_ptr<tModel> model_;
  tHeader* header_ = nullptr;
  int defaultColWidth_ = 100;
};
