// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ExerciseScreenLayout.h"

#include <algorithm>

namespace ScreenLayout {

tAnswerGrid AnswerGrid(int clientWidth, int preferredWidth, int count) {
  tAnswerGrid g;
  g.Count = std::clamp(count, 0, kMaxAnswerButtons);
  if (g.Count == 0) return g;
  const int pitch = std::max(preferredWidth, 1) + kAnswerButtonGap;
  g.Cols = std::max((clientWidth - 16) / pitch, 1);
  g.Rows = (g.Count - 1) / g.Cols + 1;
  g.Height = g.Rows * kAnswerButtonHeight + 10 + (g.Rows - 1) * 10 + 10;
  g.ButtonWidth = GridButtonWidth(g, clientWidth);
  return g;
}

int GridButtonWidth(const tAnswerGrid& grid, int clientWidth) {
  if (grid.Cols <= 0) return 0;
  return std::max((clientWidth - 16 - (grid.Cols - 1) * kAnswerButtonGap) / grid.Cols, 1);
}

QRect AnswerButtonRect(const tAnswerGrid& grid, int clientWidth, int top, int number) {
  if (number < 1 || number > grid.Count || grid.Cols <= 0) return {};
  const int w = GridButtonWidth(grid, clientWidth);
  const int i = number - 1;
  return QRect((i % grid.Cols) * (w + kAnswerButtonGap) + 8, top + 10 + (i / grid.Cols) * kAnswerRowPitch, w,
               kAnswerButtonHeight);
}

QRect FrameAround(const QRect& b) { return QRect(b.left() - 2, b.top() - 3, b.width() + 6, b.height() + 9); }

tHeightShares DistributeInstrumentHeights(const tHeightRequest& r) {
  tHeightShares out;
  int R = r.Rest;
  const int s1 = r.DoubleStaff ? 300 : 210;
  const int s2 = 210;
  if (r.Staff1) R -= s1;
  if (r.Staff2) R -= s2;

  const int S = std::clamp(r.Strings, 1, 8);
  const int e = r.GuitarBottomEdge;
  int p = 0, g = 0;
  if (r.Piano && !r.Guitar) {
    p = std::clamp((R / 6) * 6, 149, 214);
  } else if (r.Guitar && !r.Piano) {
    g = std::clamp(R, S * 16 + 7 + e, S * 26 + 7 + e);
  } else if (r.Piano && r.Guitar) {
    p = std::clamp(R / 2, 149, 214);
    g = std::clamp(R / 2, S * 18 + 16, S * 26 + 16);
  }
  out.Piano = p;
  out.Guitar = g;

  const int left = R - p - g;
  // The staffs share what the instruments leave, each at least 90 pixels.
  if (r.Staff1 && r.Staff2) {
    out.Staff1 = std::max(left / 2 + s1, 90);
    out.Staff2 = std::max(left / 2 + s2, 90);
  } else if (r.Staff1) {
    out.Staff1 = std::max(s1 + left, 90);
  } else if (r.Staff2) {
    out.Staff2 = std::max(s2 + left, 90);
  }
  // The first staff keeps the height of its whole view (it then scrolls
  // with the client area) only where the window cannot show everything
  // anyway; where the rest fits, the window's height counts first and the
  // staff scrolls inside its own box.
  const bool fits = out.Staff1 + out.Staff2 + p + g <= r.Rest;
  const int staffLines = r.Staff1 ? std::max(r.StaffLines, kCompactStaff) : 0;
  if (fits && out.Staff1 >= staffLines) return out;
  out.Low = true;
  // A low window (800x600 with several instruments shown): the first staff
  // takes the height its staves and tones need first (as far as the others
  // keep their compact heights), the others go down towards their compact
  // heights, all by the same part of what they give up, so that everything
  // shows; the staffs scroll in their boxes.
  struct tShare {
    int* height;
    int least;
  } shares[4] = {{&out.Staff1, r.Staff1 ? kCompactStaff : 0},
                 {&out.Staff2, r.Staff2 ? kCompactStaff : 0},
                 {&out.Piano, r.Piano ? kCompactPiano : 0},
                 {&out.Guitar, r.Guitar ? S * kCompactStringGap + 16 : 0}};
  int others = 0;
  for (int i = 1; i < 4; ++i) others += shares[i].least;
  if (r.Staff1) {
    shares[0].least = std::clamp(r.Rest - others, kCompactStaff, staffLines);
    out.Staff1 = std::max(out.Staff1, shares[0].least);
    // Towards its whole view (the texts above and under the staff) it
    // gives way alike with the others.
    if (r.StaffLines > 0) out.Staff1 = std::max(out.Staff1, std::min(r.StaffMinimum, r.Rest - others));
  }
  int usual = 0, least = 0;
  for (const tShare& t : shares) {
    usual += *t.height;
    least += t.least;
  }
  if (usual <= r.Rest) return out;
  if (least <= r.Rest && usual > least) {
    const int room = r.Rest - least;
    for (const tShare& t : shares)
      if (*t.height > 0) *t.height = t.least + (*t.height - t.least) * room / (usual - least);
    return out;
  }
  // Else the first staff keeps its whole view and the client area scrolls.
  if (r.Staff1) out.Staff1 = std::max(out.Staff1, r.StaffMinimum);
  return out;
}

int RangeShift(int highest, int lowest, int high, int low) {
  if (highest < high) return ((high - highest - 1) / 12) * 12 + 12;
  if (lowest > low) return -(((lowest - low - 1) / 12) * 12 + 12);
  return 0;
}

tQualityRow LayoutChordQualityRow(int clientWidth, int visible, int labelWidth) {
  tQualityRow row;
  row.PanelWidth = clientWidth + 4;
  if (visible <= 0) return row;
  const int v = visible;
  int room = row.PanelWidth - 16;
  const int t = labelWidth;
  int x = 8;
  if ((room - 2 * t) / v > 80) {
    row.LabelShown = true;
    x = t + 13;
    room -= 2 * (t + 5);
  }
  room -= (v - 1) * 5;
  const int w = std::min(120, room / v);
  const int extra = room % v;
  for (int j = 0; j < v; ++j) {
    const int width = j < extra ? w + 1 : w;
    row.Left.push_back(x);
    row.Width.push_back(width);
    x += width + 6;
  }
  return row;
}

int AnswerGridMove(int current, tGridKey key, int cols, int count, const std::function<bool(int)>& canFocus) {
  if (count <= 0) return 0;
  cols = std::max(cols, 1);
  current = std::clamp(current, 1, count);
  auto ok = [&](int n) { return n >= 1 && n <= count && canFocus(n); };
  switch (key) {
    case tGridKey::Right:
      for (int n = current + 1; n <= count; ++n)
        if (ok(n)) return n;
      return current;
    case tGridKey::Left:
      for (int n = current - 1; n >= 1; --n)
        if (ok(n)) return n;
      return current;
    case tGridKey::Up:
      for (int n = current - cols; n >= 1; n -= cols)
        if (ok(n)) return n;
      return 0;
    case tGridKey::Down: {
      for (int n = current + cols; n <= count; n += cols)
        if (ok(n)) return n;
      // Below a short last row: the last button there rather than nothing.
      const int nextRowStart = ((current - 1) / cols + 1) * cols + 1;
      for (int n = count; n >= nextRowStart; --n)
        if (ok(n)) return n;
      return current;
    }
    case tGridKey::Home:
      for (int n = 1; n <= count; ++n)
        if (ok(n)) return n;
      return current;
    case tGridKey::End:
      for (int n = count; n >= 1; --n)
        if (ok(n)) return n;
      return current;
  }
  return current;
}

}  // namespace ScreenLayout
