// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_Class.h"

#include <algorithm>
#include <cstring>

#include "data/DataAxs_Users.h"

std::unique_ptr<TClassEntries> ClassList;
uint8_t StoredItemCounts[5][kLibraryItems] = {};

namespace {
constexpr size_t kClassSize = sizeof(tFileClassV5);

std::string ClassWriteContext() { return DataLanguageText(5031, "Could not write the data file"); }

template <typename F>
void ForEachClassRecord(const std::vector<uint8_t>& bytes, F&& visit) {
  ForEachStoredRecord<tFileClassV5>(bytes, std::forward<F>(visit));
}

bool ReadClassFile(std::vector<uint8_t>& bytes) {
  TDataFile file;
  return file.OpenForReading(ClassFilePath()) && file.ReadAll(bytes);
}

// Writes Rec over the record with its id, or appends it.
bool WriteClassRecord(const tFileClassV5& rec) {
  TDataFile file;
  if (!file.OpenForWriting(ClassFilePath(), ClassWriteContext())) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  int64_t at = int64_t(bytes.size() - bytes.size() % kClassSize);
  ForEachClassRecord(bytes, [&](const tFileClassV5& r, size_t pos) {
    if (r.ClassId != rec.ClassId) return true;
    at = int64_t(pos);
    return false;
  });
  return file.WriteAt(at, &rec, kClassSize);
}
}  // namespace

std::string ClassFilePath() { return DataFolderPath() + "Class.da5"; }
std::string CustomItemsFilePath() { return DataFolderPath() + "Chord.da5"; }

void ClassRecordToUtf8(tFileClassV5& rec) { TextToUtf8(rec.ClassName); }
void ClassRecordToLegacy(tFileClassV5& rec) { TextToLegacy(rec.ClassName); }
void CustomItemToUtf8(tFileChordV5& rec) { TextToUtf8(rec.Name); }
void CustomItemToLegacy(tFileChordV5& rec) { TextToLegacy(rec.Name); }

void LoadClassList() {
  if (!ClassList) ClassList = std::make_unique<TClassEntries>();
  std::vector<uint8_t> bytes;
  if (!ReadClassFile(bytes)) return;
  // A record cut short at the end (a write that did not end) is left out;
  // the next class saved goes over it.
  if (bytes.size() % kClassSize)
    ReportDamagedFileOnce(ClassFilePath(), FormatDataText(DataLanguageText(5948, "The class file %s was damaged"), ClassFilePath()),
                          DataLanguageText(5949, "Its incomplete last record was left out. Every whole class is kept."));
  std::vector<std::shared_ptr<TClassInfo>> spare;
  for (auto& e : *ClassList) spare.push_back(e.Object);
  TClassEntries loaded;
  const bool convert = !DataTextsAreUtf8();
  ForEachClassRecord(bytes, [&](tFileClassV5& rec, size_t) {
    if (rec.ClassId == 0) return true;
    if (convert) ClassRecordToUtf8(rec);
    auto it = std::find_if(spare.begin(), spare.end(), [&](const auto& o) { return o && o->Class.ClassId == rec.ClassId; });
    std::shared_ptr<TClassInfo> obj;
    if (it != spare.end()) {
      obj = *it;
      spare.erase(it);
    } else {
      obj = std::make_shared<TClassInfo>();
    }
    obj->Class = rec;
    loaded.push_back({rec.ClassName.Str(), obj});
    return true;
  });
  std::stable_sort(loaded.begin(), loaded.end(), [](const TClassEntry& a, const TClassEntry& b) {
    return QString::compare(QString::fromStdString(a.Text), QString::fromStdString(b.Text), Qt::CaseInsensitive) < 0;
  });
  *ClassList = std::move(loaded);
}

std::string ClassName(int classId) {
  if (!ClassList) LoadClassList();
  if (classId == 0 || !ClassList) return std::string();
  for (const auto& e : *ClassList)
    if (e.Object->Class.ClassId == classId) return e.Text;
  return std::string();
}

bool ClassExists(int classId) {
  if (classId == 0) return false;
  std::vector<uint8_t> bytes;
  if (!ReadClassFile(bytes)) return false;
  bool found = false;
  ForEachClassRecord(bytes, [&](const tFileClassV5& r, size_t) {
    found = r.ClassId == classId;
    return !found;
  });
  return found;
}

bool SaveClass(const tFileClassV5& rec) {
  if (rec.ClassId == 0) return false;
  tFileClassV5 stored = rec;
  if (!DataTextsAreUtf8()) ClassRecordToLegacy(stored);
  return WriteClassRecord(stored);
}

bool DeleteClass(int classId) {
  if (classId == 0) return false;
  if (!RemoveClassFromUsers(classId)) return false;
  TDataFile file;
  if (!file.OpenForWriting(ClassFilePath(), ClassWriteContext())) return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  bool written = false;
  ForEachClassRecord(bytes, [&](tFileClassV5& r, size_t pos) {
    if (r.ClassId != classId) return true;
    r.ClassId = 0;
    written = file.WriteAt(int64_t(pos), &r, kClassSize);
    return false;
  });
  if (written && ClassList) {
    auto& list = *ClassList;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const TClassEntry& e) { return e.Object->Class.ClassId == classId; }),
               list.end());
  }
  return written;
}

// ---------------------------------------------------------------------------
// Custom items

namespace {
constexpr size_t kItemRecordSize = sizeof(tFileChordV5);

struct TCustomPart {
  uint8_t Kind;
  tLibraryPart Part;
  int FirstIndex;   // first custom item
  int StoredSlot;   // row of StoredItemCounts
  bool Saved;       // written by SaveCustomItems
  bool LoadsName;   // the name goes into the library on loading
};

// In the order SaveCustomItems writes them; intervals are read only.
constexpr TCustomPart kCustomParts[] = {
    {1, lpChordTypes, 28, 0, true, true},    {7, lpInversions, 27, 2, true, false},
    {8, lpScales, 32, 3, true, true},        {10, lpProgressions, 1, 4, true, false},
    {2, lpIntervals, 38, 1, false, true},
};

const TCustomPart* PartOfKind(int kind) {
  for (const auto& p : kCustomParts)
    if (p.Kind == kind) return &p;
  return nullptr;
}

// Item Index of a part as its record is written (texts in UTF-8).
tFileChordV5 ItemRecord(const TCustomPart& part, TToneDataV5& lib, int index) {
  const int i = index - 1;
  tFileChordV5 rec;
  rec.Kind = part.Kind;
  rec.ToneCount = lib.Counts(part.Part)[i];
  rec.Index = uint16_t(index);
  rec.Definition = lib.Defs(part.Part)[i];
  if (const tString51* names = lib.Names(part.Part)) rec.Name = names[i];
  return rec;
}

// Each custom item as this program last loaded or saved it: a save writes
// only the items the program changed since, so that it never puts its old
// copy of an item over what another program has saved meanwhile.
tFileChordV5 g_storedItems[5][kLibraryItems];

void RememberItems(const TToneDataV5& library) {
  auto& lib = const_cast<TToneDataV5&>(library);
  for (const auto& p : kCustomParts) {
    std::memcpy(StoredItemCounts[p.StoredSlot], lib.Counts(p.Part), kLibraryItems);
    for (int index = p.FirstIndex; index <= kLibraryItems; ++index)
      g_storedItems[p.StoredSlot][index - 1] = ItemRecord(p, lib, index);
  }
}
}  // namespace

bool LoadCustomItems(TToneDataV5& library) {
  std::vector<uint8_t> bytes;
  TDataFile file;
  const bool ok = file.OpenForReading(CustomItemsFilePath()) && file.ReadAll(bytes);
  file.Close();
  const bool convert = !DataTextsAreUtf8();
  tFileChordV5 rec;
  // Damage (a record with more tones than it holds, an incomplete record
  // at the end) is left out and said once per run of the program.
  int damaged = bytes.size() % kItemRecordSize ? 1 : 0;
  for (size_t pos = 0; pos + kItemRecordSize <= bytes.size(); pos += kItemRecordSize) {
    std::memcpy(&rec, bytes.data() + pos, kItemRecordSize);
    const TCustomPart* part = PartOfKind(rec.Kind);
    if (!part || rec.Index < part->FirstIndex || rec.Index > kLibraryItems) continue;
    if (rec.ToneCount > rec.Definition.size()) {
      ++damaged;
      continue;
    }
    if (convert) CustomItemToUtf8(rec);
    const int i = rec.Index - 1;
    library.Counts(part->Part)[i] = rec.ToneCount;
    library.Defs(part->Part)[i] = rec.Definition;
    if (part->LoadsName) library.Names(part->Part)[i] = rec.Name;
  }
  RememberItems(library);
  if (damaged > 0)
    ReportDamagedFileOnce(CustomItemsFilePath(), FormatDataText(DataLanguageText(5946, "The custom items file %s was damaged"), CustomItemsFilePath()),
                    FormatDataText(DataLanguageText(5947, "Damaged records left out: %s. Every whole item is kept."),
                                   std::to_string(damaged)));
  return ok;
}

bool SaveCustomItems(const TToneDataV5& library) {
  auto& lib = const_cast<TToneDataV5&>(library);
  TDataFile file;  // held for writing while the file is replaced
  if (!file.OpenForWriting(CustomItemsFilePath(), DataLanguageText(5031, "Could not write the data file")))
    return false;
  std::vector<uint8_t> bytes;
  if (!file.ReadAll(bytes)) return false;
  bytes.resize(bytes.size() - bytes.size() % kItemRecordSize);  // a short record at the end is dropped

  // Each item is written over its last record (the one loading uses), else appended.
  auto findRecord = [&](int kind, int index) -> int64_t {
    int64_t at = -1;
    for (size_t pos = 0; pos + kItemRecordSize <= bytes.size(); pos += kItemRecordSize)
      if (bytes[pos] == kind && (bytes[pos + 2] | bytes[pos + 3] << 8) == index) at = int64_t(pos);
    return at;
  };
  // Only this program's own changes go onto what the file holds now (it
  // is held, so nobody writes in between): an item another program saved
  // since this one loaded stays as that program saved it.
  const bool convert = !DataTextsAreUtf8();
  std::vector<std::pair<const TCustomPart*, tFileChordV5>> written;
  for (const auto& part : kCustomParts) {
    if (!part.Saved) continue;
    for (int index = part.FirstIndex; index <= kLibraryItems; ++index) {
      const tFileChordV5 item = ItemRecord(part, lib, index);
      const tFileChordV5& was = g_storedItems[part.StoredSlot][index - 1];
      if (item.ToneCount == 0 && was.ToneCount == 0) continue;
      if (std::memcmp(&item, &was, kItemRecordSize) == 0) continue;
      written.emplace_back(&part, item);
      tFileChordV5 rec = item;
      if (convert) CustomItemToLegacy(rec);
      const int64_t at = findRecord(part.Kind, index);
      const auto* raw = reinterpret_cast<const uint8_t*>(&rec);
      if (at >= 0) std::memcpy(bytes.data() + at, raw, kItemRecordSize);
      else bytes.insert(bytes.end(), raw, raw + kItemRecordSize);
    }
  }
  if (written.empty()) return true;
  std::string error;
  const std::string path = CustomItemsFilePath();
  bool replaced = false;
  if (!ReplaceFileContents(path, path + ".tmp", bytes, error, &replaced)) {
    if (!replaced) {
      ReportDataError(DataLanguageText(5031, "Could not write the data file"), error);
      return false;
    }
    // In place; only the folder's flush after the rename failed.
    ReportDataError(DataLanguageText(5941, "The change was saved, but the disk did not confirm it"),
                    DataLanguageText(5944, "It may be lost if the computer stops now.") + "\r\n" + error);
  }
  for (const auto& [part, item] : written) {
    g_storedItems[part->StoredSlot][item.Index - 1] = item;
    StoredItemCounts[part->StoredSlot][item.Index - 1] = item.ToneCount;
  }
  return true;
}
