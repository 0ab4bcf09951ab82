// SPDX-License-Identifier: GPL-3.0-or-later
// Stored-text code pages. Data stores written by earlier versions hold their
// texts in the legacy code page of the interface language: a Windows
// single-byte page or one of four East-Asian multi-byte pages. These routines
// convert whole texts in both directions (glibc iconv underneath).
//
// Unconvertible input never fails a conversion:
//  - legacy to UTF-8: a byte that starts no valid sequence of the legacy page
//    is copied unchanged (so it survives a round trip);
//  - UTF-8 to legacy: a character the page lacks is left out; a byte that is
//    no valid UTF-8 is copied unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Charset number of an interface language name (compared in lower case):
// russian 204; chinese, chinese_trad 136; chinese_simp 134; japanese 128;
// korean 129; hebrew 177; greek 161; turkish 162; magyar, slovak, srpski,
// polski, czech 238; anything else 1.
int LanguageCharset(std::string_view languageName);

// The iconv name of the legacy page of a charset number: SHIFT_JIS, EUC-KR,
// GB2312, BIG5-HKSCS, CP1253, CP1255, CP1251, CP1250, else CP1252.
const char* LegacyCodePageName(int charset);

// The charset of the language in the current program settings
// (ProgramSettingsRec.Language), read afresh at every call.
int CurrentLegacyCharset();

// Stored text in the legacy page -> UTF-8. Every CR LF and lone LF comes
// back as CR LF, and a literal "<br>" (any letter case) becomes CR LF.
std::string LegacyToUtf8(std::string_view legacy);
std::string LegacyToUtf8(std::string_view legacy, int charset);

// UTF-8 -> the legacy page; line breaks are passed as they are.
std::string Utf8ToLegacy(std::string_view utf8);
std::string Utf8ToLegacy(std::string_view utf8, int charset);

// UTF-8 -> the legacy page, cut to at most maxBytes bytes without splitting
// a character of either encoding (whole characters are dropped from the end).
std::string Utf8ToLegacyFit(std::string_view utf8, int charset, std::size_t maxBytes);

// Byte length of the text once converted to the current legacy page.
std::size_t LegacyTextLength(std::string_view utf8);

// One stored length-prefixed field (length byte + capacity bytes) converted
// in place; the result is cut to the capacity at a character boundary and
// the unused tail is zeroed. The current settings' language picks the page.
void LegacyFieldToUtf8(void* field, std::size_t capacity);
void Utf8FieldToLegacy(void* field, std::size_t capacity);
void LegacyFieldToUtf8(void* field, std::size_t capacity, int charset);
void Utf8FieldToLegacy(void* field, std::size_t capacity, int charset);
