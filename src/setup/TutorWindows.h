// SPDX-License-Identifier: GPL-3.0-or-later
// What the two tutor windows share: language texts with English defaults,
// the tutor face drawn in a paint box, and the one place where a window is
// run modally (tests run it with a script instead of an event loop).
#pragma once

#include <QString>

#include <functional>

class QDialog;
class QPainter;
class QWidget;

// Language text `number`, or `english` while the language file has none.
QString TutorText(int number, const char* english);

// The name of exercise 1..12 in the interface language (English default).
QString TutorExerciseName(int exercise);

// A new control of type T in Parent with its object name and place.
template <typename T>
T* MakeChild(QWidget* parent, const char* name, int x, int y, int w, int h) {
  T* c = new T(parent);
  c->setObjectName(QLatin1String(name));
  c->setGeometry(x, y, w, h);
  return c;
}

// Draws the common module's picture `name` at the box's top-left corner;
// while that picture is not compiled in, a plain face of the box's size
// (smiling when `smile`).
void PaintTutorFace(QPainter& painter, const QString& name, int width, int height, bool smile);

// Runs a tutor window modally and returns its result. The default calls
// exec(); tests install a function that works the controls and closes the
// window. nullptr puts the default back.
using tTutorWindowRunner = std::function<int(QDialog&)>;
void SetTutorWindowRunner(tTutorWindowRunner runner);
int RunTutorWindow(QDialog& dialog);
