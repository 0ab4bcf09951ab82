// SPDX-License-Identifier: GPL-3.0-or-later
// Framed staff areas: a paint box for the staff, four narrow boxes around it
// that draw the frame from the staff-edge pictures, and optionally a scroll
// box the staff lies in. tBasicStaff lays the boxes out, paints frame and
// paper and shows or hides them together. The boxes belong to the owner
// (the common module or an editor window); the area only refers to them.
#pragma once

#include <cstdint>

class QPainter;
class QScrollArea;
class TPaintBox;

// Common base name of the screen instruments; it has no members.
class tScreenInstrument {};

class tBasicStaff {
 public:
  virtual ~tBasicStaff() = default;

  TPaintBox* PaintBox = nullptr;
  TPaintBox* TopEdge = nullptr;
  TPaintBox* LeftEdge = nullptr;
  TPaintBox* RightEdge = nullptr;
  TPaintBox* BottomEdge = nullptr;
  QScrollArea* ScrollBox = nullptr;  // when set, PaintBox lies inside it
  int32_t AreaTop = 0;     // y of the area in the parent
  int32_t AreaHeight = 0;  // whole area, frame included
  int32_t AreaWidth = 0;   // width of the area minus 5
  bool Visible = false;

  // Binds the four edge boxes' paint handlers to this area's edge painters.
  void AssignEdgePainters();
  // Places the five boxes (and the scroll box) from the geometry fields.
  virtual void LayoutEdges();
  // Paints the paper background of PaintBox onto Canvas.
  void PaintBackground(QPainter& canvas);
  void SetVisible(bool value);

  void PaintTopEdge(QPainter& canvas, int width);
  void PaintBottomEdge(QPainter& canvas, int width);
  void PaintLeftEdge(QPainter& canvas, int height);
  void PaintRightEdge(QPainter& canvas, int height);
};
