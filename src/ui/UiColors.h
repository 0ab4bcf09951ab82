// SPDX-License-Identifier: GPL-3.0-or-later
// Colours as the stored window tables and skins give them: 32-bit values in
// blue-green-red order ($0000FF is red), with the special values clNone and
// clDefault. Every control converts through ColorFromBgr, nowhere else.
#pragma once
#include <QColor>
#include <cstdint>

namespace HmColor {

constexpr uint32_t clBlack = 0x000000;
constexpr uint32_t clWhite = 0xFFFFFF;
constexpr uint32_t clRed = 0x0000FF;
constexpr uint32_t clBlue = 0xFF0000;
constexpr uint32_t clGray = 0x808080;
constexpr uint32_t clFuchsia = 0xFF00FF;
constexpr uint32_t clNone = 0x1FFFFFFF;
constexpr uint32_t clDefault = 0x20000000;

// The colour for a blue-green-red value; clNone, clDefault and system colour
// values give an invalid QColor (the caller keeps its own default then).
QColor ColorFromBgr(uint32_t bgr);

// The blue-green-red value of an opaque colour (an invalid colour gives clNone).
uint32_t BgrFromColor(const QColor& color);

}  // namespace HmColor
