// SPDX-License-Identifier: GPL-3.0-or-later
// Converters of the stored texts of whole records between UTF-8 and the
// legacy code page of the interface language. Callers run them once per read
// (to UTF-8) or write (to legacy), and only while CommonData.Utf8Texts is
// false (see StoredTextsNeedConversion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "data/DataAxs_Records.h"

// True while the data store holds its texts in a legacy code page.
bool StoredTextsNeedConversion();

// One text field of a stored record: offset of its length byte and its
// capacity in bytes.
struct tTextField {
  uint16_t Offset;
  uint8_t Capacity;
};

// Converts the listed fields of a raw record in place; fields that do not lie
// inside recordSize are skipped.
void RecordTextsToUtf8(void* record, std::size_t recordSize, std::initializer_list<tTextField> fields);
void RecordTextsToLegacy(void* record, std::size_t recordSize, std::initializer_list<tTextField> fields);

// The settings record: font name, language, the three sound-file names and
// the two folders (812, 899, 1107, 1139, 1171 as one 63-character text, 1270,
// 1526). The language of the record itself picks the page (the current
// settings' language when the record names none).
void SettingsRecordToUtf8(TFileSettingsV5& rec);
void SettingsRecordToLegacy(TFileSettingsV5& rec);

// The names of items 1..120 of the four named library parts.
void ItemLibraryNamesToUtf8(TToneDataV5& lib);
void ItemLibraryNamesToLegacy(TToneDataV5& lib);

// A lone 15-character text (the set-up version text).
void ShortTextToUtf8(tString15& text);
void ShortTextToLegacy(tString15& text);
