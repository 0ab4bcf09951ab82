// SPDX-License-Identifier: GPL-3.0-or-later
// Record converters of the stored texts (see DataAxs_TextConv.h).
#include "data/DataAxs_TextConv.h"

#include <cstddef>

#include "data/DataAxs.h"
#include "data/MacPlatform_CodePages.h"

// The stored texts count as legacy exactly while the common data's Utf8Texts flag is zero; any
// non-zero value means they are already UTF-8.
bool StoredTextsNeedConversion() { return CommonData.Utf8Texts == 0; }

namespace {

template <class F>
void ForFields(void* record, std::size_t size, std::initializer_list<tTextField> fields, F convert) {
  auto* base = static_cast<uint8_t*>(record);
  // A field takes its length byte plus Capacity bytes, so it is converted only when Offset + 1 +
  // Capacity fits: {1526, 255} needs 1782 bytes of record, or it is skipped.
  for (const tTextField& f : fields)
    if (std::size_t(f.Offset) + 1 + f.Capacity <= size) convert(base + f.Offset, f.Capacity);
}

constexpr std::initializer_list<tTextField> kSettingsTexts = {
    {812, 77}, {899, 19}, {1107, 31}, {1139, 31}, {1171, 63}, {1270, 255}, {1526, 255}};

// A record naming no language falls back to the interface's current legacy page, so a settings
// record of another language converts with its own page.
int RecordCharset(const TFileSettingsV5& rec) {
  return rec.Language.Empty() ? CurrentLegacyCharset() : LanguageCharset(rec.Language.View());
}

}  // namespace

void RecordTextsToUtf8(void* record, std::size_t size, std::initializer_list<tTextField> fields) {
  // Raw records always use the current interface page, unlike the settings record, which picks its
  // own.
  const int charset = CurrentLegacyCharset();
  ForFields(record, size, fields, [&](uint8_t* f, std::size_t cap) { LegacyFieldToUtf8(f, cap, charset); });
}

void RecordTextsToLegacy(void* record, std::size_t size, std::initializer_list<tTextField> fields) {
  const int charset = CurrentLegacyCharset();
  ForFields(record, size, fields, [&](uint8_t* f, std::size_t cap) { Utf8FieldToLegacy(f, cap, charset); });
}

void SettingsRecordToUtf8(TFileSettingsV5& rec) {
  const int charset = RecordCharset(rec);
  ForFields(&rec, sizeof rec, kSettingsTexts,
            [&](uint8_t* f, std::size_t cap) { LegacyFieldToUtf8(f, cap, charset); });
}

void SettingsRecordToLegacy(TFileSettingsV5& rec) {
  const int charset = RecordCharset(rec);
  ForFields(&rec, sizeof rec, kSettingsTexts,
            [&](uint8_t* f, std::size_t cap) { Utf8FieldToLegacy(f, cap, charset); });
}

void ItemLibraryNamesToUtf8(TToneDataV5& lib) {
  const int charset = CurrentLegacyCharset();
  // Each of the four parts holds kLibraryItems names of 51 bytes, converted one by one in place.
  for (tLibraryPart p : {lpChordTypes, lpInversions, lpIntervals, lpScales})
    for (int i = 0; i < kLibraryItems; ++i) LegacyFieldToUtf8(&lib.Names(p)[i], 51, charset);
}

void ItemLibraryNamesToLegacy(TToneDataV5& lib) {
  const int charset = CurrentLegacyCharset();
  for (tLibraryPart p : {lpChordTypes, lpInversions, lpIntervals, lpScales})
    for (int i = 0; i < kLibraryItems; ++i) Utf8FieldToLegacy(&lib.Names(p)[i], 51, charset);
}

// No page is passed here, unlike the record converters above.
void ShortTextToUtf8(tString15& text) { LegacyFieldToUtf8(&text, 15); }
void ShortTextToLegacy(tString15& text) { Utf8FieldToLegacy(&text, 15); }
