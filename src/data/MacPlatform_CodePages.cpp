// SPDX-License-Identifier: GPL-3.0-or-later
// Stored-text code pages: single-byte Windows pages through tables built once
// from glibc's converters, the East-Asian pages through iconv per call.
#include "data/MacPlatform_CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "data/DataAxs.h"
#include "data/StoredString.h"

namespace {

// Each byte is cast to unsigned char before std::tolower, since passing a negative char value to
// it is undefined.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only 128, 129, 134 and 136 (the East-Asian pages) go through iconv on each call; every other
// charset number uses a cached single-byte table.
bool IsSingleBytePage(int charset) {
  return charset != 128 && charset != 129 && charset != 134 && charset != 136;
}

// Length of the valid UTF-8 sequence starting at s[i], 0 when there is none.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t* cp = nullptr) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  std::size_t len;
  char32_t v;
  char32_t min;
  // Lead bytes C0, C1 and F5 to FF never start a sequence. C0 and C1 could only give overlong
  // two-byte forms, and F5 and above lie past U+10FFFF.
  if (c >= 0xC2 && c <= 0xDF) { len = 2; v = c & 0x1F; min = 0x80; }
  else if (c >= 0xE0 && c <= 0xEF) { len = 3; v = c & 0x0F; min = 0x800; }
  else if (c >= 0xF0 && c <= 0xF4) { len = 4; v = c & 0x07; min = 0x10000; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((at(i + k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (at(i + k) & 0x3F);
  }
  // This rejects overlong forms (E0 80 80 yields 0, below the minimum 0x800), values above
  // U+10FFFF and UTF-16 surrogates.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  if (cp) *cp = v;
  return len;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// ---------------------------------------------------------------------------
// Single-byte pages

struct SingleBytePage {
  // ToUnicode is indexed by byte and holds kUnassigned where the page has no character;
  // FromUnicode is its inverse, from a character back to its byte.
  std::array<char32_t, 256> ToUnicode{};
  std::unordered_map<char32_t, uint8_t> FromUnicode;
};

constexpr char32_t kUnassigned = 0xFFFFFFFF;

// The table of a Windows page: bytes below 0x80 are ASCII, every other byte
// the character glibc's converter assigns to it. A byte the page leaves
// unassigned is copied unchanged, like an invalid byte of the multi-byte
// pages, so it survives a round trip.
SingleBytePage BuildPage(const char* name) {
  SingleBytePage p;
  // If the converter cannot be opened, every byte from 0x80 up stays unassigned, so such bytes
  // pass through unchanged in both directions.
  iconv_t cd = iconv_open("UTF-32LE", name);
  for (int b = 0; b < 256; ++b) {
    char32_t cp = b < 0x80 ? char32_t(b) : kUnassigned;
    if (b >= 0x80 && cd != iconv_t(-1)) {
      char in = char(b);
      uint8_t outBuf[8] = {};
      char* inPtr = &in;
      std::size_t inLeft = 1;
      char* outPtr = reinterpret_cast<char*>(outBuf);
      std::size_t outLeft = sizeof outBuf;
      // The state is reset before each byte, so nothing held back from one byte leaks into the
      // next.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      // Some pages hold a letter back until they see whether a combining
      // mark follows: the flush call releases it.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != std::size_t(-1) &&
          iconv(cd, nullptr, nullptr, &outPtr, &outLeft) != std::size_t(-1) && outLeft == 4)
        cp = char32_t(outBuf[0]) | char32_t(outBuf[1]) << 8 | char32_t(outBuf[2]) << 16 |
             char32_t(outBuf[3]) << 24;
    }
    p.ToUnicode[b] = cp;
  }
  if (cd != iconv_t(-1)) iconv_close(cd);
  // Walking down from 255 means the lowest byte wins when two bytes map to the same character,
  // because each later assignment overwrites.
  for (int b = 255; b >= 0; --b)
    if (p.ToUnicode[b] != kUnassigned) p.FromUnicode[p.ToUnicode[b]] = uint8_t(b);
  return p;
}

const SingleBytePage& PageFor(int charset) {
  // Each page is built once under the mutex. The returned reference stays valid after later
  // insertions, because unordered_map rehashing does not move its elements.
  static std::mutex m;
  static std::unordered_map<std::string, SingleBytePage> pages;
  const std::lock_guard<std::mutex> lock(m);
  const std::string name = LegacyCodePageName(charset);
  auto it = pages.find(name);
  if (it == pages.end()) it = pages.emplace(name, BuildPage(name.c_str())).first;
  return it->second;
}

std::string SingleByteToUtf8(std::string_view in, const SingleBytePage& page) {
  std::string out;
  out.reserve(in.size() * 2);
  for (unsigned char c : in) {
    if (page.ToUnicode[c] == kUnassigned) out += char(c);
    else AppendUtf8(out, page.ToUnicode[c]);
  }
  return out;
}

std::string Utf8ToSingleByte(std::string_view in, const SingleBytePage& page) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    char32_t cp = 0;
    const std::size_t len = Utf8SequenceLength(in, i, &cp);
    if (len == 0) {  // no UTF-8: the byte as it is
      out += in[i++];
      continue;
    }
    const auto it = page.FromUnicode.find(cp);
    if (it != page.FromUnicode.end()) out += char(it->second);  // else left out
    i += len;
  }
  return out;
}

// ---------------------------------------------------------------------------
// iconv pages

// Converts with a descriptor opened for the call. Invalid input bytes are
// copied unchanged; with skipUnmappable, a valid UTF-8 character the target
// lacks is left out instead. No descriptor: the text comes back unchanged.
std::string IconvConvert(std::string_view in, const char* to, const char* from, bool skipUnmappable) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return std::string(in);
  std::string out;
  // The buffer is four times the input plus 16 bytes. If iconv still runs out of room (E2BIG), the
  // loop appends what was written and continues from the new input position.
  std::string buf(in.size() * 4 + 16, '\0');
  std::size_t pos = 0;
  while (pos < in.size()) {
    char* inPtr = const_cast<char*>(in.data()) + pos;
    std::size_t inLeft = in.size() - pos;
    char* outPtr = buf.data();
    std::size_t outLeft = buf.size();
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out.append(buf.data(), buf.size() - outLeft);
    pos = in.size() - inLeft;
    // A successful return means all the remaining input was converted.
    if (r != std::size_t(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL at pos.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // With skipUnmappable, a valid UTF-8 character that iconv refused is dropped whole. Otherwise,
    // and for invalid or cut-off sequences, one byte is copied and conversion resumes after it.
    std::size_t len = skipUnmappable ? Utf8SequenceLength(in, pos) : 0;
    if (len > 0) {
      pos += len;  // a character the target page lacks
    } else {
      out += in[pos];
      ++pos;
    }
  }
  // Flush any shift state.
  char* outPtr = buf.data();
  std::size_t outLeft = buf.size();
  // The flush writes any closing shift sequence the target needs before the descriptor is closed.
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buf.data(), buf.size() - outLeft);
  iconv_close(cd);
  return out;
}

// Replace every occurrence of `what` (ASCII, letters compared without case).
std::string ReplaceAllNoCase(std::string_view s, std::string_view what, std::string_view with) {
  std::string out;
  out.reserve(s.size());
  const std::string lowerWhat = Lower(what);
  std::size_t i = 0;
  while (i < s.size()) {
    // The scan resumes after each replacement, so the replaced text is never matched again.
    if (i + what.size() <= s.size() && Lower(s.substr(i, what.size())) == lowerWhat) {
      out += with;
      i += what.size();
    } else {
      out += s[i++];
    }
  }
  return out;
}

std::string ConvertToUtf8(std::string_view legacy, int charset) {
  if (IsSingleBytePage(charset)) return SingleByteToUtf8(legacy, PageFor(charset));
  return IconvConvert(legacy, "UTF-8", LegacyCodePageName(charset), false);
}

}  // namespace

// The name is compared without case, and any unlisted language gives 1, which LegacyCodePageName
// turns into CP1252.
int LanguageCharset(std::string_view languageName) {
  const std::string n = Lower(languageName);
  if (n == "russian") return 204;
  if (n == "chinese" || n == "chinese_trad") return 136;
  if (n == "chinese_simp") return 134;
  if (n == "japanese") return 128;
  if (n == "korean") return 129;
  if (n == "hebrew") return 177;
  if (n == "greek") return 161;
  if (n == "turkish") return 162;
  if (n == "magyar" || n == "slovak" || n == "srpski" || n == "polski" || n == "czech") return 238;
  return 1;
}

// Charset 1 and every other unlisted number fall through to CP1252.
const char* LegacyCodePageName(int charset) {
  switch (charset) {
    case 128: return "SHIFT_JIS";
    case 129: return "EUC-KR";
    case 134: return "GB2312";
    case 136: return "BIG5-HKSCS";
    case 161: return "CP1253";
    case 177: return "CP1255";
    case 204: return "CP1251";
    case 238: return "CP1250";
    default: return "CP1252";
  }
}

int CurrentLegacyCharset() { return LanguageCharset(ProgramSettingsRec.Language.View()); }

std::string LegacyToUtf8(std::string_view legacy, int charset) {
  // Both kinds of line break become "<br>" before conversion and "\r\n" afterwards, so "a\nb"
  // comes out as "a\r\nb". A "<br>" already in the text, in any letter case, also becomes "\r\n".
  std::string s = ReplaceAllNoCase(legacy, "\r\n", "<br>");
  s = ReplaceAllNoCase(s, "\n", "<br>");
  s = ConvertToUtf8(s, charset);
  return ReplaceAllNoCase(s, "<br>", "\r\n");
}

std::string LegacyToUtf8(std::string_view legacy) { return LegacyToUtf8(legacy, CurrentLegacyCharset()); }

std::string Utf8ToLegacy(std::string_view utf8, int charset) {
  if (IsSingleBytePage(charset)) return Utf8ToSingleByte(utf8, PageFor(charset));
  return IconvConvert(utf8, LegacyCodePageName(charset), "UTF-8", true);
}

std::string Utf8ToLegacy(std::string_view utf8) { return Utf8ToLegacy(utf8, CurrentLegacyCharset()); }

std::string Utf8ToLegacyFit(std::string_view utf8, int charset, std::size_t maxBytes) {
  std::string out = Utf8ToLegacy(utf8, charset);
  // If the whole conversion fits, it is returned without the character search below.
  if (out.size() <= maxBytes) return out;
  // Keep the longest run of whole characters whose conversion fits (a stray
  // byte that is no UTF-8 counts as one character).
  std::vector<std::size_t> ends;
  // After the loop, ends[k] is the byte offset just after character k+1 of the UTF-8 text.
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t len = Utf8SequenceLength(utf8, i);
    i += len ? len : 1;
    ends.push_back(i);
  }
  std::size_t fits = 0, tooLong = ends.size();
  // A binary search over the character count keeps this invariant: the first fits characters
  // convert within maxBytes, and the first tooLong characters do not. With 10 characters, the
  // first try is mid 5.
  while (tooLong - fits > 1) {
    const std::size_t mid = (fits + tooLong) / 2;
    if (Utf8ToLegacy(utf8.substr(0, ends[mid - 1]), charset).size() <= maxBytes) fits = mid;
    else tooLong = mid;
  }
  // fits is 0 when even the first character converts to more than maxBytes, and then the field is
  // left empty.
  return fits ? Utf8ToLegacy(utf8.substr(0, ends[fits - 1]), charset) : std::string();
}

std::size_t LegacyTextLength(std::string_view utf8) {
  // An empty text returns 0 without reading the language setting.
  if (utf8.empty()) return 0;
  return Utf8ToLegacy(utf8).size();
}

void LegacyFieldToUtf8(void* field, std::size_t capacity, int charset) {
  auto* f = static_cast<uint8_t*>(field);
  // The field is a length byte followed by capacity bytes of text; a length byte above capacity is
  // clamped to capacity.
  const std::size_t len = std::min<std::size_t>(f[0], capacity);
  const std::string text = LegacyToUtf8(std::string_view(reinterpret_cast<char*>(f + 1), len), charset);
  const std::size_t n = Utf8CutLength(text, capacity);
  // The whole text area is zeroed before the copy, so no bytes of the old text remain after the
  // new one.
  std::memset(f + 1, 0, capacity);
  std::memcpy(f + 1, text.data(), n);
  f[0] = uint8_t(n);
}

void Utf8FieldToLegacy(void* field, std::size_t capacity, int charset) {
  auto* f = static_cast<uint8_t*>(field);
  const std::size_t len = std::min<std::size_t>(f[0], capacity);
  const std::string text =
      Utf8ToLegacyFit(std::string_view(reinterpret_cast<char*>(f + 1), len), charset, capacity);
  std::memset(f + 1, 0, capacity);
  // Utf8ToLegacyFit returns at most capacity bytes, so this copy stays inside the field.
  std::memcpy(f + 1, text.data(), text.size());
  f[0] = uint8_t(text.size());
}

void LegacyFieldToUtf8(void* field, std::size_t capacity) {
  LegacyFieldToUtf8(field, capacity, CurrentLegacyCharset());
}

void Utf8FieldToLegacy(void* field, std::size_t capacity) {
  Utf8FieldToLegacy(field, capacity, CurrentLegacyCharset());
}
