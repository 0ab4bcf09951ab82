// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-capacity length-prefixed texts as they lie in the data files: one
// length byte, then up to N bytes of characters, the unused tail zero.
// In memory the program works with UTF-8 std::string; the conversion to and
// from a legacy code page happens at the file boundary (MacPlatform_CodePages.h).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Longest prefix of `text` that fits in `maxBytes` bytes without splitting a
// UTF-8 character. Bytes that are no valid UTF-8 lead are treated as single
// characters, so legacy text passes through byte by byte.
inline std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const std::size_t cut = maxBytes;
  if (cut == 0 || (at(cut) & 0xC0) != 0x80) return cut;  // the next byte starts a character
  // Step back to the lead byte of the character that straddles the limit.
  std::size_t lead = cut - 1;
  while (lead > 0 && (at(lead) & 0xC0) == 0x80 && cut - lead < 4) --lead;
  const unsigned char c = at(lead);
  std::size_t len = 1;
  if (c >= 0xF0 && c <= 0xF4) len = 4;
  else if (c >= 0xE0 && c < 0xF0) len = 3;
  else if (c >= 0xC2 && c < 0xE0) len = 2;
  return (len > 1 && lead + len > cut) ? lead : cut;
}

inline std::string Utf8Cut(std::string_view text, std::size_t maxBytes) {
  return std::string(text.substr(0, Utf8CutLength(text, maxBytes)));
}

#pragma pack(push, 1)
template <std::size_t N>
struct tShortString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t Capacity = N;

  uint8_t Len = 0;
  char Chars[N] = {};

  // The stored bytes; a damaged length above the capacity is read as the capacity.
  std::string_view View() const { return std::string_view(Chars, std::min<std::size_t>(Len, N)); }
  std::string Str() const { return std::string(View()); }
  bool Empty() const { return Len == 0; }

  // Store a UTF-8 text, cut to the capacity at a character boundary.
  void Assign(std::string_view utf8) { AssignBytes(utf8.substr(0, Utf8CutLength(utf8, N))); }
  // Store bytes as they are (legacy code page), cut to the capacity.
  void AssignBytes(std::string_view bytes) {
    const std::size_t n = std::min(bytes.size(), N);
    std::memset(Chars, 0, N);
    if (n) std::memcpy(Chars, bytes.data(), n);
    Len = static_cast<uint8_t>(n);
  }
  tShortString& operator=(std::string_view utf8) {
    Assign(utf8);
    return *this;
  }
  // Whole length-prefixed string compared (the tail after the length is not).
  friend bool operator==(const tShortString& a, const tShortString& b) { return a.View() == b.View(); }
  friend bool operator==(const tShortString& a, std::string_view b) { return a.View() == b; }
};
#pragma pack(pop)

using tString15 = tShortString<15>;
using tString19 = tShortString<19>;
using tString31 = tShortString<31>;
using tString39 = tShortString<39>;
using tString50 = tShortString<50>;
using tString51 = tShortString<51>;
using tString63 = tShortString<63>;
using tString77 = tShortString<77>;
using tString127 = tShortString<127>;
using tString255 = tShortString<255>;
static_assert(sizeof(tString31) == 32 && sizeof(tString51) == 52 && sizeof(tString255) == 256);
