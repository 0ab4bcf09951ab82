// SPDX-License-Identifier: GPL-3.0-or-later
// Layout routines the windows' creation handlers use to give their stored
// layouts the platform's look (and the named-control makers they build with: a control under its name, at its
// place, a spin box; rows of buttons): buttons in the platform's order,
// single-line edit boxes of the platform's height, a page control with one page shown as a plain panel. The button
// routines change only left edges.
#pragma once

#include <QRect>
#include <QString>

#include <initializer_list>
#include <utility>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// A new control of type T made from Args (its text, its parent, ...) with
// its object name, the name the language loader finds it by.
template <typename T, typename... Args>
T* NamedControl(const char* name, Args&&... args) {
  T* c = new T(std::forward<Args>(args)...);
  c->setObjectName(QLatin1String(name));
  return c;
}

// NamedControl at its place in its parent.
template <typename T, typename... Args>
T* PlacedControl(const char* name, const QRect& place, Args&&... args) {
  T* c = NamedControl<T>(name, std::forward<Args>(args)...);
  c->setGeometry(place);
  return c;
}

// A spin box of low..high, stepping by step, width pixels wide.
QSpinBox* NamedSpinBox(const char* name, QWidget* parent, int low, int high, int step, int width);

// B takes A's left edge; A moves so that its right edge is where B's was.
void SwapButtonPositions(QWidget* a, QWidget* b);
// A's right edge goes where C's right edge was; B (may be null) goes to A's
// left with the gap it had to A's right before; C moves to left edge x.
void ArrangeDialogButtons(QWidget* a, QWidget* b, QWidget* c, int x);
// A's right edge goes where C's was; C moves to x; B to x + C's width + 7.
void ArrangeThreeButtons(QWidget* b, QWidget* a, QWidget* c, int x);
// ArrangeThreeButtons(P, A, C, x), then Q to P's left + P's width + 7.
void ArrangeFourButtons(QWidget* p, QWidget* q, QWidget* a, QWidget* c, int x);
// A new panel in the page control's place showing its active page's
// controls (each 4 pixels further right); the page control is hidden.
QWidget* PageControlToPanel(QTabWidget* pageControl);
// Every single-line edit box inside the container, at any depth: height
// font size + 5 (17 for the default font), centred on its old height,
// 8 pixels narrower and 4 further right.
void FitEditControls(QWidget* container);

// A row added under outer's others: the left widgets, a stretch, the right
// ones.
QHBoxLayout* AddButtonRow(QBoxLayout* outer, std::initializer_list<QWidget*> left,
                          std::initializer_list<QWidget*> right);
// The row of a dialog with Help on the left, Cancel and OK on the right: OK
// is the default button and accepts the dialog, Cancel rejects it.
void AddHelpCancelOkRow(QDialog* dialog, QBoxLayout* outer, QPushButton* help, QPushButton* cancel, QPushButton* ok);
