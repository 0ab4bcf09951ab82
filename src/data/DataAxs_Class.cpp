#include "data/DataAxs_Class.h"

#include <algorithm>
#include <cstring>

#include "data/DataAxs_Users.h"

std::unique_ptr<TClassEntries> ClassList;

namespace {
constexpr size_t kClassSize = sizeof(tFileClassV5);

std::string ClassWriteContext() { return DataLanguageText(5031, "Could not write the data file"); }

template <typename F>
void ForEachClassRecord(const std::vector<uint8_t>& bytes, F&& visit) {
  tFileClassV5 rec;
  for (size_t pos = 0; pos + kClassSize <= bytes.size(); pos += kClassSize) {
    std::memcpy(&rec, bytes.data() + pos, kClassSize);
    if (!visit(rec, pos)) return;
  }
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
    loaded.push_back({rec.ClassName.Get(), obj});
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
