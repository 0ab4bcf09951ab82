// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataAxs_Class.h"

#include <algorithm>
#include <cstring>

#include <QByteArray>
#include <QString>

#include "data/DataAxs_Users.h"
#include "data/DataModule.h"
#include "data/MacPlatform.h"

std::unique_ptr<TClassEntries> ClassList;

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
  // A record cut short at the end (a write that did not end) is left out
  // and cut off, its bytes kept aside: the file is named once.
  std::string torn;
  tRecordRepair repair = tRecordRepair::Whole;
  if (bytes.size() % kClassSize) repair = RepairIncompleteRecord(ClassFilePath(), kClassSize, ClassWriteContext(), bytes, torn);
  if (repair != tRecordRepair::Whole) {
    const bool repaired = repair == tRecordRepair::Repaired;
    ReportDamagedFileOnce(ClassFilePath(), FormatDataText(DataLanguageText(5948, "The class file %s was damaged"), ClassFilePath()),
                          DataLanguageText(5949, "Its incomplete last record was left out. Every whole class is kept.") +
                              (repaired ? "\r\n" + DataLanguageText(5996, "The incomplete bytes are kept in this file:") +
                                              "\r\n" + torn
                                        : std::string()));
  }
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

using TCustomPart = tCustomItemKind;
constexpr const auto& kCustomParts = kCustomItemKinds;

const TCustomPart* PartOfKind(int kind) { return CustomItemKindOf(kind); }

tFileChordV5 ItemRecord(const TCustomPart& part, TToneDataV5& lib, int index) {
  return LibraryItemRecord(lib, part.Part, index);
}

}  // namespace

std::string CustomItemLabel(tLibraryPart part, int index, const std::string& name) {
  std::string label;
  const std::string number = std::to_string(index);
  switch (part) {
    case lpChordTypes: label = FormatDataText(DataLanguageText(6086, "chord type %s"), number); break;
    case lpIntervals: label = FormatDataText(DataLanguageText(6087, "interval %s"), number); break;
    case lpInversions: label = FormatDataText(DataLanguageText(6088, "chord inversion %s"), number); break;
    case lpScales: label = FormatDataText(DataLanguageText(6089, "scale %s"), number); break;
    default: label = FormatDataText(DataLanguageText(6090, "chord progression %s"), number); break;
  }
  if (!name.empty()) label += " \u201C" + name + "\u201D";
  return label;
}

const tCustomItemKind* CustomItemKindOf(int kind) {
  for (const auto& p : kCustomItemKinds)
    if (p.Kind == kind) return &p;
  return nullptr;
}

const tCustomItemKind& CustomItemKindOfPart(tLibraryPart part) {
  for (const auto& p : kCustomItemKinds)
    if (p.Part == part) return p;
  return kCustomItemKinds[0];
}

tFileChordV5 LibraryItemRecord(const TToneDataV5& library, tLibraryPart part, int index) {
  auto& lib = const_cast<TToneDataV5&>(library);
  const int i = index - 1;
  tFileChordV5 rec;
  rec.Kind = CustomItemKindOfPart(part).Kind;
  rec.ToneCount = lib.Counts(part)[i];
  rec.Index = uint16_t(index);
  rec.Definition = lib.Defs(part)[i];
  if (const tString51* names = lib.Names(part)) rec.Name = names[i];
  return rec;
}

namespace {
// A tone the program can sound and write: a pitch of 1 to 127, spelled on a
// natural letter by a spelling of at most two accidentals.
bool SpelledTone(const tBasicNote& note) {
  if (note.Tone < 1 || note.Spelling < -2 || note.Spelling > 2) return false;
  constexpr bool kNatural[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
  return kNatural[(note.Tone + note.Spelling + 24) % 12];
}

// A name as the item editor gives one: within the field, whole UTF-8
// characters, no control characters.
bool AllowedItemName(const tString51& name) {
  if (name.Len > tString51::Capacity) return false;
  const std::string_view text = name.View();
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  const QByteArray bytes(text.data(), qsizetype(text.size()));
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}
}  // namespace

bool IsCustomItemRecord(const tFileChordV5& rec) {
  const tCustomItemKind* part = CustomItemKindOf(rec.Kind);
  if (!part || rec.Index < part->FirstIndex || rec.Index > kLibraryItems || rec.ToneCount < 1 ||
      rec.ToneCount > rec.Definition.size() || !AllowedItemName(rec.Name))
    return false;
  return std::all_of(rec.Definition.begin(), rec.Definition.begin() + rec.ToneCount, SpelledTone);
}

void TCustomItemStore::Remember(const TToneDataV5& library) {
  auto& lib = const_cast<TToneDataV5&>(library);
  for (const auto& p : kCustomParts) {
    std::memcpy(StoredCounts[p.StoredSlot], lib.Counts(p.Part), kLibraryItems);
    for (int index = p.FirstIndex; index <= kLibraryItems; ++index)
      stored_[p.StoredSlot][index - 1] = ItemRecord(p, lib, index);
  }
}

bool LoadCustomItems(TToneDataV5& library) { return DataModule().CustomItems.Load(library); }

bool SaveCustomItems(TToneDataV5& library, std::vector<tMovedCustomItem>* moved) {
  return DataModule().CustomItems.Save(library, moved);
}

bool TakeChangedCustomItems(TToneDataV5& library) { return DataModule().CustomItems.TakeChanges(library); }

TCustomItemStore::TSeen TCustomItemStore::SeenOf(const std::vector<uint8_t>& bytes) {
  return TSeen{true, bytes.size(), RecordCrc32(bytes.data(), bytes.size())};
}

bool TCustomItemStore::Load(TToneDataV5& library) {
  std::vector<uint8_t> bytes;
  TDataFile file;
  const bool ok = file.OpenForReading(CustomItemsFilePath()) && file.ReadAll(bytes);
  file.Close();
  const bool convert = !DataTextsAreUtf8();
  tFileChordV5 rec;
  // Damage (a record with more tones than it holds, an incomplete record
  // at the end) is left out and said once per run of the program; an
  // incomplete record is cut off, its bytes kept aside, so that the next
  // start finds the file whole.
  std::string torn;
  tRecordRepair repair = tRecordRepair::Whole;
  // What is left of an incomplete last record may still tell its item.
  const size_t rest = bytes.size() % kItemRecordSize;
  uint8_t tailKind = 0;
  uint16_t tailIndex = 0;
  const TCustomPart* tailPart = nullptr;
  if (rest >= 4) {
    const size_t at = bytes.size() - rest;
    tailKind = bytes[at];
    tailIndex = uint16_t(bytes[at + 2] | bytes[at + 3] << 8);
    tailPart = PartOfKind(tailKind);
    if (tailPart && (tailIndex < tailPart->FirstIndex || tailIndex > kLibraryItems)) tailPart = nullptr;
  }
  if (rest)
    repair = RepairIncompleteRecord(CustomItemsFilePath(), kItemRecordSize,
                                    DataLanguageText(5031, "Could not write the data file"), bytes, torn);
  const bool cut = repair != tRecordRepair::Whole, repaired = repair == tRecordRepair::Repaired;
  seen_ = ok ? SeenOf(bytes) : TSeen{};
  std::vector<std::string> lost;  // one line per item left out, naming it
  for (size_t pos = 0; pos + kItemRecordSize <= bytes.size(); pos += kItemRecordSize) {
    std::memcpy(&rec, bytes.data() + pos, kItemRecordSize);
    const TCustomPart* part = PartOfKind(rec.Kind);
    if (!part || rec.Index < part->FirstIndex || rec.Index > kLibraryItems) continue;
    if (convert) CustomItemToUtf8(rec);
    if (rec.ToneCount > rec.Definition.size()) {
      lost.push_back(FormatDataText(DataLanguageText(6091, "%s: more tones than an item holds"),
                                    CustomItemLabel(part->Part, rec.Index, rec.Name.Str())));
      continue;
    }
    const int i = rec.Index - 1;
    library.Counts(part->Part)[i] = rec.ToneCount;
    library.Defs(part->Part)[i] = rec.Definition;
    if (part->LoadsName) library.Names(part->Part)[i] = rec.Name;
  }
  Remember(library);
  if (cut)
    lost.push_back(tailPart ? FormatDataText(DataLanguageText(6092, "%s: cut short at the end of the file"),
                                             CustomItemLabel(tailPart->Part, tailIndex, std::string()))
                            : DataLanguageText(6093, "An item cut short at the end of the file (too little of it "
                                                     "is left to tell which)"));
  if (!lost.empty()) {
    // Each item lost named on a line of its own: a teacher knows which to
    // make again.
    std::string what = DataLanguageText(6085, "These items were left out; every whole item is kept:");
    for (const std::string& line : lost) what += "\r\n" + line;
    if (repaired) what += "\r\n" + DataLanguageText(5996, "The incomplete bytes are kept in this file:") + "\r\n" + torn;
    ReportDamagedFileOnce(CustomItemsFilePath(),
                          FormatDataText(DataLanguageText(5946, "The custom items file %s was damaged"), CustomItemsFilePath()),
                          what);
  }
  return ok;
}

namespace {
// The last record of item Index of kind Kind in the file image; -1 when none.
int64_t FindItemRecord(const std::vector<uint8_t>& bytes, int kind, int index) {
  int64_t at = -1;
  for (size_t pos = 0; pos + kItemRecordSize <= bytes.size(); pos += kItemRecordSize)
    if (bytes[pos] == kind && (bytes[pos + 2] | bytes[pos + 3] << 8) == index) at = int64_t(pos);
  return at;
}

// What the file image holds for item Index (texts in UTF-8); an item the
// file does not hold comes back empty.
tFileChordV5 FileItem(const std::vector<uint8_t>& bytes, const TCustomPart& part, int index) {
  tFileChordV5 rec;
  const int64_t at = FindItemRecord(bytes, part.Kind, index);
  if (at < 0) return rec;
  std::memcpy(&rec, bytes.data() + at, kItemRecordSize);
  if (rec.ToneCount > rec.Definition.size()) return tFileChordV5{};
  if (!DataTextsAreUtf8()) CustomItemToUtf8(rec);
  return rec;
}

// Puts a record of the file into the library as loading does.
void TakeFileItem(TToneDataV5& lib, const TCustomPart& part, int index, const tFileChordV5& rec) {
  lib.Counts(part.Part)[index - 1] = rec.ToneCount;
  lib.Defs(part.Part)[index - 1] = rec.Definition;
  if (part.LoadsName) lib.Names(part.Part)[index - 1] = rec.ToneCount ? rec.Name : tString51{};
}

}  // namespace

bool TCustomItemStore::TakeChanges(TToneDataV5& library) {
  if (!seen_.Known) return false;  // never loaded
  std::vector<uint8_t> bytes;
  TDataFile file;
  if (!file.OpenForReading(CustomItemsFilePath()) || !file.ReadAll(bytes)) return false;
  file.Close();
  const TSeen now = SeenOf(bytes);
  if (now == seen_) return false;
  seen_ = now;
  bytes.resize(bytes.size() - bytes.size() % kItemRecordSize);  // an incomplete record at the end is no item
  const bool convert = !DataTextsAreUtf8();
  bool changed = false;
  for (const auto& part : kCustomParts)
    for (int index = part.FirstIndex; index <= kLibraryItems; ++index) {
      const int64_t at = FindItemRecord(bytes, part.Kind, index);
      if (at < 0) continue;
      tFileChordV5 rec;
      std::memcpy(&rec, bytes.data() + at, kItemRecordSize);
      if (rec.ToneCount > rec.Definition.size()) continue;  // damage, as loading leaves it out
      tFileChordV5& was = stored_[part.StoredSlot][index - 1];
      const tFileChordV5 here = ItemRecord(part, library, index);
      if (std::memcmp(&here, &was, kItemRecordSize) != 0) continue;  // changed here
      if (convert) CustomItemToUtf8(rec);
      TakeFileItem(library, part, index, rec);
      const tFileChordV5 taken = ItemRecord(part, library, index);
      if (std::memcmp(&taken, &was, kItemRecordSize) == 0) continue;
      was = taken;
      StoredCounts[part.StoredSlot][index - 1] = taken.ToneCount;
      changed = true;
    }
  return changed;
}

bool TCustomItemStore::Save(TToneDataV5& library, std::vector<tMovedCustomItem>* moved) {
  if (moved) moved->clear();
  auto& lib = library;
  TDataFile file;  // held for writing while the file is updated
  if (!file.OpenForWriting(CustomItemsFilePath(), DataLanguageText(5031, "Could not write the data file")))
    return false;
  std::vector<uint8_t> old;
  if (!file.ReadAll(old)) return false;
  std::vector<uint8_t> bytes = old;
  bytes.resize(bytes.size() - bytes.size() % kItemRecordSize);  // a short record at the end is dropped

  // Only this program's own changes go onto what the file holds now (it
  // is held, so nobody writes in between): an item another program saved
  // since this one loaded stays as that program saved it.
  const bool convert = !DataTextsAreUtf8();
  const auto put = [&](const tFileChordV5& item) {
    tFileChordV5 rec = item;
    if (convert) CustomItemToLegacy(rec);
    const int64_t at = FindItemRecord(bytes, rec.Kind, rec.Index);
    const auto* raw = reinterpret_cast<const uint8_t*>(&rec);
    if (at >= 0) std::memcpy(bytes.data() + at, raw, kItemRecordSize);
    else bytes.insert(bytes.end(), raw, raw + kItemRecordSize);
  };
  std::vector<std::pair<const TCustomPart*, tFileChordV5>> written;
  std::vector<std::string> refused;
  for (const auto& part : kCustomParts) {
    if (!part.Saved) continue;
    // A new item (at a place that was empty when this program last looked)
    // takes its number only if the file has it free still: another
    // program may have made an item there meanwhile. Then it moves to a
    // place that is free in the file and here.
    std::vector<int> displaced;
    for (int index = part.FirstIndex; index <= kLibraryItems; ++index) {
      const tFileChordV5 item = ItemRecord(part, lib, index);
      const tFileChordV5& was = stored_[part.StoredSlot][index - 1];
      if (item.ToneCount == 0 && was.ToneCount == 0) continue;
      if (std::memcmp(&item, &was, kItemRecordSize) == 0) continue;
      if (was.ToneCount == 0 && item.ToneCount > 0) {
        const tFileChordV5 there = FileItem(bytes, part, index);
        if (there.ToneCount > 0 && std::memcmp(&there, &item, kItemRecordSize) != 0) {
          displaced.push_back(index);
          continue;
        }
      }
      written.emplace_back(&part, item);
      put(item);
    }
    for (const int index : displaced) {
      const tFileChordV5 item = ItemRecord(part, lib, index);
      int to = 0;
      for (int j = part.FirstIndex; j <= kLibraryItems && !to; ++j)
        if (lib.Counts(part.Part)[j - 1] == 0 && stored_[part.StoredSlot][j - 1].ToneCount == 0 &&
            FileItem(bytes, part, j).ToneCount == 0)
          to = j;
      // This program now holds the other program's item under that number.
      const tFileChordV5 there = FileItem(bytes, part, index);
      TakeFileItem(lib, part, index, there);
      stored_[part.StoredSlot][index - 1] = ItemRecord(part, lib, index);
      StoredCounts[part.StoredSlot][index - 1] = there.ToneCount;
      if (moved) moved->push_back({part.Part, index, to});
      if (!to) {
        refused.push_back(item.Name.Str().empty() ? std::to_string(index) : item.Name.Str());
        continue;
      }
      TakeFileItem(lib, part, to, item);
      if (!part.LoadsName && lib.Names(part.Part)) lib.Names(part.Part)[to - 1] = item.Name;
      tFileChordV5 placed = ItemRecord(part, lib, to);
      written.emplace_back(&part, placed);
      put(placed);
    }
  }
  bool saved = true;
  // The file as it was when held: where it is what this store last saw,
  // it holds nothing this store has not seen once the save is written.
  const bool seenAll = SeenOf(old) == seen_;
  if (!written.empty()) saved = WriteFileImageInPlace(file, old, bytes);
  if (saved && seenAll) seen_ = SeenOf(written.empty() ? old : bytes);
  if (saved)
    for (const auto& [part, item] : written) {
      stored_[part->StoredSlot][item.Index - 1] = item;
      StoredCounts[part->StoredSlot][item.Index - 1] = item.ToneCount;
    }
  if (!refused.empty()) {
    std::string list;
    for (const auto& name : refused) list += (list.empty() ? "" : ", ") + name;
    ReportDataError(DataLanguageText(5990, "A new custom item could not be saved"),
                    FormatDataText(DataLanguageText(5991, "Another program saved its own item under the same number, "
                                                          "and its part of the item library has no free place left: %s"),
                                   list));
    return false;
  }
  return saved;
}
