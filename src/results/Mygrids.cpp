// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Mygrids.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

// Holds only the body size, in model rows, which is one fewer than RowCount(). It returns no data
// or header text, because every cell is painted through the owner's DrawCell.
class TMyDrawGrid::tModel final : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : cols; }
  QVariant data(const QModelIndex&, int) const override { return {}; }
  QVariant headerData(int, Qt::Orientation, int) const override { return {}; }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }
  // Columns change before rows, and each change is wrapped in the begin/end calls the view needs
  // to add or drop its sections. For example, going from 2 to 4 columns inserts columns 2..3, and
  // going from 5 rows to 3 removes rows 3..4.
  void SetSize(int newRows, int newCols) {
    if (newRows == rows && newCols == cols) return;
    if (newCols != cols) {
      if (newCols > cols) {
        beginInsertColumns(QModelIndex(), cols, newCols - 1);
        cols = newCols;
        endInsertColumns();
      } else {
        beginRemoveColumns(QModelIndex(), newCols, cols - 1);
        cols = newCols;
        endRemoveColumns();
      }
    }
    if (newRows > rows) {
      beginInsertRows(QModelIndex(), rows, newRows - 1);
      rows = newRows;
      endInsertRows();
    } else if (newRows < rows) {
      beginRemoveRows(QModelIndex(), newRows, rows - 1);
      rows = newRows;
      endRemoveRows();
    }
  }
  int rows = 0;
  int cols = 0;
};

// Body cells: painted by the owner, no focus rectangle, no default look.
class TMyDrawGrid::tDelegate final : public QStyledItemDelegate {
 public:
  explicit tDelegate(TMyDrawGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}
  // The model row is shifted by one, so model row 0 is drawn as grid row 1, because grid row 0 is
  // the header. The clip keeps the owner's painting inside the cell.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    painter->save();
    painter->setClipRect(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    grid_.DrawCell(*painter, index.column(), index.row() + 1, option.rect, selected);
    painter->restore();
  }

 private:
  TMyDrawGrid& grid_;
};

// The fixed row: the column header, painted by the owner as row 0.
class TMyDrawGrid::tHeader final : public QHeaderView {
 public:
  // Section clicks stay off until SetHeaderClickable turns them on. Sections are resized with the
  // mouse, down to 8 pixels.
  explicit tHeader(TMyDrawGrid& grid) : QHeaderView(Qt::Horizontal, &grid), grid_(grid) {
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setMinimumSectionSize(8);
  }

 protected:
  // Header sections go through the same DrawCell as body cells, as row 0, and are never drawn
  // selected.
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    painter->save();
    painter->setClipRect(rect);
    grid_.DrawCell(*painter, logicalIndex, 0, rect, false);
    painter->restore();
  }
  // The base handler runs first, so a finished resize drag or click is already applied when
  // OnMouseUp runs.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QHeaderView::mouseReleaseEvent(event);
    if (grid_.OnMouseUp) grid_.OnMouseUp();
  }

 private:
  TMyDrawGrid& grid_;
};

// The model is owned by model_, while the header and the delegate are parented to the grid. The
// setup leaves one body row (SetRowCount(2)), with the header and the rows 21 pixels high.
TMyDrawGrid::TMyDrawGrid(QWidget* parent) : QTableView(parent), model_(std::make_unique<tModel>()) {
  header_ = new tHeader(*this);
  setHorizontalHeader(header_);
  connect(header_, &QHeaderView::sectionClicked, this, [this](int col) {
    if (OnHeaderClick) OnHeaderClick(col);
  });
  setModel(model_.get());
  setItemDelegate(new tDelegate(*this));
  // The row header is hidden and its sections are fixed, so every body row keeps DefaultRowHeight
  // and the user cannot resize rows.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setShowGrid(true);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  SetDefaultRowHeight(21);
  SetRowCount(2);
}

TMyDrawGrid::~TMyDrawGrid() {
  // The view lets go of the model before the model goes.
  setModel(nullptr);
}

void TMyDrawGrid::SetHeaderClickable(bool clickable) { header_->setSectionsClickable(clickable); }

int TMyDrawGrid::ColCount() const { return model_->cols; }

// A negative count becomes 0. Only the columns added here get defaultColWidth_; the widths of
// existing columns stay as they are.
void TMyDrawGrid::SetColCount(int count) {
  count = std::max(0, count);
  const int old = model_->cols;
  model_->SetSize(model_->rows, count);
  for (int c = old; c < count; ++c) header_->resizeSection(c, defaultColWidth_);
}

// Adds the fixed header row to the model's body rows, so an empty grid reports 1.
int TMyDrawGrid::RowCount() const { return model_->rows + 1; }

// For example, SetRowCount(5) gives 4 body rows, and a count of 1 or less gives none.
void TMyDrawGrid::SetRowCount(int count) { model_->SetSize(std::max(0, count - 1), model_->cols); }

// A column outside 0..ColCount()-1 has width 0.
int TMyDrawGrid::ColWidth(int col) const { return col >= 0 && col < ColCount() ? header_->sectionSize(col) : 0; }

void TMyDrawGrid::SetColWidth(int col, int width) {
  if (col >= 0 && col < ColCount()) header_->resizeSection(col, std::max(0, width));
}

int TMyDrawGrid::DefaultRowHeight() const { return verticalHeader()->defaultSectionSize(); }

// The minimum section size is capped at the height, so a height below 8 is not raised. The header
// gets the same fixed height, so row 0 matches the body rows.
void TMyDrawGrid::SetDefaultRowHeight(int height) {
  verticalHeader()->setMinimumSectionSize(std::min(height, 8));
  verticalHeader()->setDefaultSectionSize(height);
  header_->setFixedHeight(height);
}

// Converts the current model row to a grid row; with no current index the result is 0, which is
// the header row and never a body row.
int TMyDrawGrid::Row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void TMyDrawGrid::SetRow(int row) {
  // Only body rows are accepted, and only while there is a column, because index(row, 0) needs
  // column 0 to exist.
  if (row < 1 || row >= RowCount() || ColCount() == 0) return;
  setCurrentIndex(model_->index(row - 1, 0));
  selectRow(row - 1);
}

// rowAt(0) gives the model row at the top edge of the viewport, plus one for the header. When no
// row is there, the result is 1 if body rows exist and 0 otherwise.
int TMyDrawGrid::TopRow() const {
  const int r = rowAt(0);
  return r < 0 ? (model_->rows > 0 ? 1 : 0) : r + 1;
}

// With ScrollPerItem the scroll bar value counts body rows, so grid row 3 is scroll value 2.
void TMyDrawGrid::SetTopRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  verticalScrollBar()->setValue(row - 1);  // the rows scroll one by one
}

// The header paints in its own viewport, so both viewports must be updated for row 0 to be
// repainted.
void TMyDrawGrid::Redraw() {
  header_->viewport()->update();
  viewport()->update();
}

void TMyDrawGrid::DrawCell(QPainter& painter, int col, int row, const QRect& rect, bool selected) const {
  if (OnDrawCell) OnDrawCell(painter, col, row, rect, selected);
}

// The base handler runs before OnMouseUp, so the selection change made by the click is visible to
// the callback.
void TMyDrawGrid::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (OnMouseUp) OnMouseUp();
}
