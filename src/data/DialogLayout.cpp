// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DialogLayout.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>

namespace {
// Moves the widget only sideways; its top edge stays where it was.
void SetLeft(QWidget* w, int left) { w->move(left, w->y()); }
int Right(const QWidget* w) { return w->x() + w->width(); }

void FitEdit(QLineEdit* e) {
  // A font the control does not set itself counts as the platform default.
  const int size = e->testAttribute(Qt::WA_SetFont) ? e->font().pointSize() : 0;
  // Example: a 10-point font gives height 15; a box 25 pixels high then gets down = (25 - 15) / 2
  // = 5.
  const int h = size > 0 ? size + 5 : 17;
  const int down = (e->height() - h) / 2;
  // A box shorter than the new height gets a negative down and so moves up.
  e->setGeometry(e->x() + 4, e->y() + down, e->width() - 8, h);
}
}  // namespace

QSpinBox* NamedSpinBox(const char* name, QWidget* parent, int low, int high, int step, int width) {
  auto* s = NamedControl<QSpinBox>(name, parent);
  s->setRange(low, high);
  s->setSingleStep(step);
  s->setFixedWidth(width);
  return s;
}

void SwapButtonPositions(QWidget* a, QWidget* b) {
  // Read before B moves, because A's new place is measured from B's old right edge.
  const int bRight = Right(b);
  SetLeft(b, a->x());
  SetLeft(a, bRight - a->width());
}

void ArrangeDialogButtons(QWidget* a, QWidget* b, QWidget* c, int x) {
  // The gap is taken before A moves; without B it stays 0 and is not used.
  const int gap = b ? b->x() - Right(a) : 0;
  // A is placed from C's right edge before C itself moves, so this step must come first.
  SetLeft(a, Right(c) - a->width());
  if (b) SetLeft(b, a->x() - gap - b->width());
  SetLeft(c, x);
}

// B comes first in the parameter list, unlike ArrangeDialogButtons.
void ArrangeThreeButtons(QWidget* b, QWidget* a, QWidget* c, int x) {
  SetLeft(a, Right(c) - a->width());
  SetLeft(c, x);
  // B follows C with a 7-pixel gap, measured from C's new place.
  SetLeft(b, x + c->width() + 7);
}

void ArrangeFourButtons(QWidget* p, QWidget* q, QWidget* a, QWidget* c, int x) {
  ArrangeThreeButtons(p, a, c, x);
  // Q follows P with the same 7-pixel gap.
  SetLeft(q, p->x() + p->width() + 7);
}

QWidget* PageControlToPanel(QTabWidget* pageControl) {
  auto* panel = new QFrame(pageControl->parentWidget());
  panel->setObjectName(pageControl->objectName() + QStringLiteral("Panel"));
  panel->setGeometry(pageControl->geometry());
  if (pageControl->testAttribute(Qt::WA_SetFont)) panel->setFont(pageControl->font());
  if (QWidget* page = pageControl->currentWidget()) {
    // Only the page's direct children move; their own children come along with them.
    const auto controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* c : controls) {
      // Read before setParent, which leaves a reparented widget hidden until shown again.
      const bool hidden = c->isHidden();
      const QPoint at = c->pos();
      c->setParent(panel);
      c->move(at.x() + 4, at.y());
      c->setHidden(hidden);
    }
  }
  // The panel takes the page control's visibility; the page control stays in place, hidden.
  const bool shown = !pageControl->isHidden();
  pageControl->hide();
  panel->setVisible(shown);
  return panel;
}

void FitEditControls(QWidget* container) {
  const auto children = container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (QWidget* c : children) {
    if (auto* edit = qobject_cast<QLineEdit*>(c)) {
      FitEdit(edit);
    } else if (auto* scroll = qobject_cast<QScrollArea*>(c)) {
      // The scroll area's content widget is not its direct child, so it is reached through
      // widget().
      if (scroll->widget()) FitEditControls(scroll->widget());
    } else if (!qobject_cast<QAbstractScrollArea*>(c) && !qobject_cast<QAbstractSpinBox*>(c) &&
               !qobject_cast<QComboBox*>(c)) {
      // Plain containers; composite controls keep their inner edit boxes.
      FitEditControls(c);
    }
  }
}

QHBoxLayout* AddButtonRow(QBoxLayout* outer, std::initializer_list<QWidget*> left,
                          std::initializer_list<QWidget*> right) {
  // The row has no parent until addLayout hands it to outer.
  auto* row = new QHBoxLayout;
  for (QWidget* w : left) row->addWidget(w);
  row->addStretch(1);
  for (QWidget* w : right) row->addWidget(w);
  outer->addLayout(row);
  return row;
}

void AddHelpCancelOkRow(QDialog* dialog, QBoxLayout* outer, QPushButton* help, QPushButton* cancel, QPushButton* ok) {
  // As the default button, OK is pressed by Enter.
  ok->setDefault(true);
  AddButtonRow(outer, {help}, {cancel, ok});
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}
