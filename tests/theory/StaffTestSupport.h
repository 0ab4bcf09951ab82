// SPDX-License-Identifier: GPL-3.0-or-later
// A staff sheet on a paint box of its own, for the staff tests.
#pragma once

#include <QScrollArea>
#include <QWidget>
#include <initializer_list>
#include <vector>

#include "theory/PaintBox.h"
#include "theory/ScreenStaff.h"

struct TStaffFixture {
  QWidget Parent;
  TPaintBox* Box;
  QScrollArea* Scroll = nullptr;
  TSheet Sheet;
  explicit TStaffFixture(int w = 600, int h = 260, bool scroll = false) {
    Parent.resize(w + 40, h + 40);
    Box = new TPaintBox(&Parent);
    if (scroll) {
      Scroll = new QScrollArea(&Parent);
      Scroll->setGeometry(0, 0, w, h + 18);
      Scroll->setWidget(Box);
      Sheet.ScrollBox = Scroll;
    }
    Box->setGeometry(0, 0, w, h);
    Sheet.PaintBox = Box;
  }
  QImage Shown() { return Box->Render(); }
};

// A tone of a list: pitch, spelling, value, end mark.
inline tNoteEx Tone(int pitch, int spelling = 0, int value = 1, int endMark = 0) {
  tNoteEx n;
  n.Note.Tone = int8_t(pitch);
  n.Note.Spelling = int8_t(spelling);
  n.NoteValue = uint8_t(value);
  n.EndMark = uint8_t(endMark);
  n.Mark = qrSelected;
  n.AccidentalColumn = 77;  // anything Draw must overwrite
  return n;
}
