// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-order routines for stored numbers. Stored files are little-endian;
// on a little-endian computer (every platform this program builds for
// today) records need no swapping, and these are the building blocks for
// a record routine where one ever does.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t SwapWord(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline void SwapWordInPlace(uint16_t& v) { v = SwapWord(v); }
inline int16_t SwapSmallInt(int16_t v) {
  return static_cast<int16_t>(SwapWord(static_cast<uint16_t>(v)));
}

inline uint32_t SwapLong(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}
inline void SwapLongInPlace(uint32_t& v) { v = SwapLong(v); }
inline int32_t SwapLongInt(int32_t v) {
  return static_cast<int32_t>(SwapLong(static_cast<uint32_t>(v)));
}

// An 8-byte value (a date and time) reversed in place.
inline void SwapDoubleInPlace(double& v) {
  unsigned char b[8];
  std::memcpy(b, &v, 8);
  for (int i = 0; i < 4; ++i) {
    const unsigned char t = b[i];
    b[i] = b[7 - i];
    b[7 - i] = t;
  }
  std::memcpy(&v, b, 8);
}

// A 32-bit set: its four bytes reversed, then the order of its 32 bits.
inline uint32_t SwapSet32(uint32_t v) {
  uint32_t bytes = SwapLong(v), r = 0;
  for (int i = 0; i < 32; ++i)
    if (bytes & (1u << i)) r |= 1u << (31 - i);
  return r;
}

// True on a computer that stores numbers little-endian, as the files do.
inline bool HostIsLittleEndian() {
  const uint16_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}
