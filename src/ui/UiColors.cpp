// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/UiColors.h"

namespace HmColor {

QColor ColorFromBgr(uint32_t bgr) {
  // Values above 0xFFFFFF, such as clNone, clDefault and system colours, have no RGB value and
  // give an invalid colour.
  if (bgr > 0xFFFFFF) return QColor();  // clNone, clDefault, system colours
  return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

uint32_t BgrFromColor(const QColor& color) {
  if (!color.isValid()) return clNone;
  // The alpha channel is dropped, so 0x0000FF comes back for opaque or translucent red alike.
  return uint32_t(color.red()) | (uint32_t(color.green()) << 8) | (uint32_t(color.blue()) << 16);
}

}  // namespace HmColor
