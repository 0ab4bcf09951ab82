// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ToolColumns.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <climits>

namespace {
constexpr int kSeparatorHeight = 8;  // a separator's room between two groups
constexpr int kCompactSeparatorHeight = 6;
}  // namespace

TToolColumns::TToolColumns(QToolBar* bar, QToolBar* dock) : QWidget(bar), bar_(bar), dock_(dock ? dock : bar) {
  setObjectName(bar->objectName() + "_Columns");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  bar->addWidget(this);
  dock_->installEventFilter(this);
  groups_.emplace_back();
  Place();
}

QToolButton* TToolColumns::AddAction(QAction* action, const QString& name) {
  auto* b = new QToolButton(this);
  b->setObjectName(name);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setIconSize(bar_->iconSize());
  b->setDefaultAction(action);
  b->show();
  groups_.back().push_back(b);
  Place();
  return b;
}

void TToolColumns::AddSeparator() {
  if (!groups_.back().empty()) groups_.emplace_back();
}

void TToolColumns::Clear() {
  for (auto& g : groups_)
    for (QToolButton* b : g) delete b;
  groups_.assign(1, {});
  Place();
}

void TToolColumns::FitHeight(int height) {
  if (height == height_) return;
  height_ = height;
  Place();
}

int TToolColumns::RoomInDock() const {
  // The margins of the dock and of the bar inside it, and the dock's handle
  // (counted also while the tool bars are locked).
  const QStyle* s = style();
  const int margin = s->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, bar_) +
                     s->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, bar_);
  const int handle = s->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, dock_);
  const int layers = dock_ == bar_ ? 1 : 2;
  return dock_->height() - layers * 2 * margin - handle - 2;
}

bool TToolColumns::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dock_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) FitHeight(RoomInDock());
  return QWidget::eventFilter(watched, event);
}

void TToolColumns::Place() {
  QSize button(0, 0);
  for (const auto& g : groups_)
    for (QToolButton* b : g) button = button.expandedTo(b->sizeHint());
  separators_.clear();
  if (button.isEmpty()) {
    size_ = QSize(1, 1);
    columns_ = 1;
    setFixedSize(size_);
    updateGeometry();
    return;
  }
  struct tSpot {
    QWidget* button;  // nullptr: a separator
    int column, y;
  };
  struct tPacking {
    std::vector<tSpot> spots;
    int columns = 1, tallest = 0;
  };
  // Top to bottom, a new column where the next group (or, in a group
  // taller than the room, the next button) would reach past the room.
  const int room = height_ > 0 ? std::max(height_, button.height()) : INT_MAX;
  const auto pack = [&](int buttonHeight, int separatorHeight) {
    tPacking p;
    int column = 0, y = 0;
    bool columnEmpty = true;
    for (const auto& g : groups_) {
      if (g.empty()) continue;
      const int groupHeight = int(g.size()) * buttonHeight;
      if (!columnEmpty && y + separatorHeight + groupHeight > room) {
        ++column;
        y = 0;
        columnEmpty = true;
      }
      if (!columnEmpty) {
        p.spots.push_back({nullptr, column, y});
        y += separatorHeight;
      }
      for (QToolButton* b : g) {
        if (!columnEmpty && y + buttonHeight > room) {
          ++column;
          y = 0;
        }
        p.spots.push_back({b, column, y});
        y += buttonHeight;
        columnEmpty = false;
        p.tallest = std::max(p.tallest, y);
      }
    }
    p.columns = column + 1;
    return p;
  };
  // The usual buttons in one column; else lower ones (a pixel above and
  // below the picture), still in one column where they fit; else columns
  // side by side of buttons as narrow as their pictures allow.
  const QSize compact = bar_->iconSize() + QSize(4, 2);
  int buttonHeight = button.height(), separatorHeight = kSeparatorHeight, width = button.width();
  tPacking p = pack(buttonHeight, separatorHeight);
  if (p.columns > 1) {
    buttonHeight = std::min(button.height(), compact.height());
    separatorHeight = kCompactSeparatorHeight;
    p = pack(buttonHeight, separatorHeight);
    if (p.columns > 1) width = std::min(button.width(), compact.width());
  }
  columns_ = p.columns;
  for (const tSpot& spot : p.spots) {
    const QRect r(spot.column * width, spot.y, width, spot.button ? buttonHeight : separatorHeight);
    if (spot.button)
      spot.button->setGeometry(r);
    else
      separators_.push_back(r);
  }
  const QSize size(columns_ * width, p.tallest);
  if (size != size_) {
    size_ = size;
    setFixedSize(size_);
    updateGeometry();
  }
  update();
}

void TToolColumns::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (const QRect& r : separators_) {
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = r;
    opt.state &= ~QStyle::State_Horizontal;  // the line of a vertical bar
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &opt, &p, this);
  }
}
