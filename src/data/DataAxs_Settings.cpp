// SPDX-License-Identifier: GPL-3.0-or-later
// Program settings file "Data/Setting.da5" and common file "Data/Common.da5".
#include "data/DataAxs.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_TextConv.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"

TFileSettingsV5 ProgramSettingsRec = DefaultSettings();
TFileCommonV5 CommonData = DefaultCommonData();
bool LanguageDetected = false;

namespace {

constexpr int32_t kSettingsSize = int32_t(sizeof(TFileSettingsV5));
constexpr int32_t kCommonSize = int32_t(sizeof(TFileCommonV5));

// Stored record sizes of the other data files, for the id scan.
constexpr std::size_t kUserRecordSize = 1256;   // user id: Word at 0
constexpr std::size_t kClassRecordSize = 44;    // class id: Word at 40
constexpr std::size_t kClassIdOffset = 40;

TSystemLanguageFn gSystemLanguage = nullptr;
TWindowFitFn gWindowFitter = nullptr;

// "Español" in the legacy page the Spanish language uses (1252).
const std::string kEspanolLegacy = "Espa\xF1ol";

uint16_t RoundToWord(double v) {
  v = std::nearbyint(v);  // round half to even
  if (v < 0) return 0;
  if (v > 65535) return 65535;
  return uint16_t(v);
}

// The stored (Windows) form of a record -> this system's form.
void FromStoredForm(TFileSettingsV5& rec) {
  if (rec.Language.View() == kEspanolLegacy) rec.Language.AssignBytes("Espanol");
  SettingsRecordToUtf8(rec);
  rec.FontName.Assign("Lucida Grande");
  rec.FontSize += 1;
  rec.Wave.WaveVolume = RoundToWord(rec.Wave.WaveVolume / 65535.0 * 100.0);
}

// This system's form -> the stored (Windows) form.
void ToStoredForm(TFileSettingsV5& rec) {
  if (rec.FontName.View() == "Lucida Grande") {
    rec.FontName.Assign("Tahoma");
    rec.FontSize -= 1;
  }
  rec.Wave.WaveVolume = RoundToWord(rec.Wave.WaveVolume * 65535.0 / 100.0);
  SettingsRecordToLegacy(rec);
  if (rec.Language.View() == "Espanol") rec.Language.AssignBytes(kEspanolLegacy);
}

bool ReadRecordAt(const TDataFile& file, int64_t offset, void* rec, int32_t size) {
  return file.ReadAt(offset, rec, size_t(size));
}

// Writes a record in place (journaled: a kill leaves the old record or the
// new, never a mix) or appends it, and flushes it either way.
bool WriteRecordAt(TDataFile& file, int64_t offset, const void* rec, int32_t size) {
  return file.WriteRecord(offset, rec, size_t(size));
}

// Offset of the user's settings record in an open file, or -1. With
// appendAt, the place for a new record: after the last whole record (a
// damaged partial record at the end is overwritten).
int64_t FindSettingsRecord(const TDataFile& file, uint16_t userId, int64_t* appendAt = nullptr) {
  const int64_t size = std::max<int64_t>(0, file.Size());
  const int64_t whole = size / kSettingsSize;
  uint16_t id = 0;
  for (int64_t i = 0; i < whole; ++i) {
    if (!ReadRecordAt(file, i * kSettingsSize, &id, 2)) break;
    if (id == userId) return i * kSettingsSize;
  }
  if (appendAt) *appendAt = whole * kSettingsSize;
  return -1;
}

bool AppendDefaultRecord(const TFileSettingsV5& rec) {
  TDataFile file;
  if (!file.OpenForWriting(SettingsFilePath(), "Need to write to settings file")) return false;
  int64_t at = 0;
  FindSettingsRecord(file, 0xFFFF, &at);
  TFileSettingsV5 copy = rec;
  if (StoredTextsNeedConversion()) ToStoredForm(copy);
  return WriteRecordAt(file, at, &copy, kSettingsSize);
}

// All bytes of a file, read without following a link; empty when unreadable.
std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return bytes;
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  return bytes;
}

uint16_t MaxWordInRecords(const std::vector<uint8_t>& bytes, std::size_t recordSize, std::size_t offset) {
  uint16_t best = 0;
  for (std::size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    const uint16_t v = uint16_t(bytes[at + offset] | bytes[at + offset + 1] << 8);
    best = std::max(best, v);
  }
  return best;
}

// Counters that lie past every id in use and never below the first ids.
void RaiseCounters(TFileCommonV5& rec, const tUsedIds& used) {
  if (used.MaxUserId == 0xFFFF) rec.NextUserId = 0xFFFF;
  rec.NextUserId = std::max<uint16_t>({rec.NextUserId, uint16_t(used.MaxUserId + (used.MaxUserId < 0xFFFF)), 1});
  rec.NextOtherId =
      std::max<uint16_t>({rec.NextOtherId, uint16_t(used.MaxOtherId + (used.MaxOtherId < 0xFFFF)), 2});
}

void KeepCountersAhead(TFileCommonV5& rec, const TFileCommonV5& other) {
  // Copies, not references: the record is packed.
  rec.NextUserId = std::max<uint16_t>(uint16_t(rec.NextUserId), uint16_t(other.NextUserId));
  rec.NextOtherId = std::max<uint16_t>(uint16_t(rec.NextOtherId), uint16_t(other.NextOtherId));
}

bool CountersValid(const TFileCommonV5& rec) { return rec.NextUserId != 0 && rec.NextOtherId != 0; }

}  // namespace

void SetSystemLanguageSource(TSystemLanguageFn source) { gSystemLanguage = source; }
void SetDefaultWindowFitter(TWindowFitFn fitter) { gWindowFitter = fitter; }

std::string SettingsFilePath() { return DataFolder() + kSettingFileName; }
std::string CommonFilePath() { return DataFolder() + kCommonFileName; }

// ---------------------------------------------------------------------------
// Settings

bool LoadSettings(uint16_t userId) {
  bool found = false;
  TFileSettingsV5 rec{};
  TDataFile file;
  const bool readable = file.OpenForReading(SettingsFilePath());
  if (readable) {
    // A record cut short at the end is left out: whoever it belonged to
    // starts from the defaults. It is cut off, its bytes kept aside, so that
    // the next start (of any account) finds the file whole: said once.
    if (file.Size() % kSettingsSize) {
      file.Close();
      std::vector<uint8_t> bytes, torn;
      std::string tornCopy;
      const tRecordRepair repair =
          RepairIncompleteRecord(SettingsFilePath(), kSettingsSize,
                                 LanguageTextOr(5039, "Could not save the program settings").toStdString(), bytes,
                                 tornCopy, &torn);
      if (repair != tRecordRepair::Whole) {
        std::string said = DataLanguageText(5951, "Its incomplete last record was left out: the settings it held are "
                                                  "lost, and the user they belonged to starts from the usual "
                                                  "settings. Every whole record is kept.");
        // Whose they were, where the record got as far as its user number.
        TFileUserV5 owner;
        const int ownerId = torn.size() >= 2 ? torn[0] | torn[1] << 8 : 0;
        if (ownerId != 0 && FindUser(ownerId, std::string(), false, &owner))
          said = FormatDataText(DataLanguageText(5961, "Its incomplete last record, left out, held the settings of %s: "
                                                       "they are lost, and that user starts from the usual settings. "
                                                       "Every whole record is kept."),
                                QString::fromStdString(UserDisplayName(owner.FullName.Str())).trimmed().toStdString());
        if (repair == tRecordRepair::Repaired)
          said += "\r\n" + DataLanguageText(5996, "The incomplete bytes are kept in this file:") + "\r\n" + tornCopy;
        ReportDamagedFileOnce(SettingsFilePath(),
                              FormatDataText(DataLanguageText(5950, "The settings file %s was damaged"), SettingsFilePath()),
                              said);
      }
      file.OpenForReading(SettingsFilePath());
    }
    int64_t at = FindSettingsRecord(file, userId);
    if (at < 0 && userId != 1) at = FindSettingsRecord(file, 1);
    found = at >= 0 && ReadRecordAt(file, at, &rec, kSettingsSize);
    if (at >= 0 && !found)
      ShowErrorBox("Error loading program settings", FileErrorMessage(LastFileError).toStdString());
    file.Close();
  }

  if (found) {
    if (StoredTextsNeedConversion()) FromStoredForm(rec);
    ProgramSettingsRec = rec;
  } else {
    TFileSettingsV5 defaults = DefaultSettings();
    if (gWindowFitter) gWindowFitter(defaults);
    ProgramSettingsRec = defaults;
    // Only a readable file gets the defaults appended as user 1's record.
    if (readable) AppendDefaultRecord(defaults);
  }

  LanguageDetected = !ProgramSettingsRec.Language.Empty();
  if (!LanguageDetected) {
    std::string system;
    if (gSystemLanguage) {
      system = gSystemLanguage();
    } else {
      QString language;
      std::string helpFolder;
      DetectLanguage(language, helpFolder);
      system = language.toStdString();
    }
    ProgramSettingsRec.Language.Assign(system);
    ProgramSettingsRec.Charset = LanguageCharset(ProgramSettingsRec.Language.View());
  }
  return found;
}

bool SaveSettings(uint16_t userId) {
  TDataFile file;
  if (!file.OpenForWriting(SettingsFilePath(), LanguageTextOr(5039, "Could not save the program settings").toStdString()))
    return false;
  ProgramSettingsRec.UserId = userId;
  TFileSettingsV5 copy = ProgramSettingsRec;
  if (!LanguageDetected) copy.Language.Assign("");
  if (StoredTextsNeedConversion()) ToStoredForm(copy);
  int64_t appendAt = 0;
  int64_t at = FindSettingsRecord(file, userId, &appendAt);
  if (at < 0) at = appendAt;
  return WriteRecordAt(file, at, &copy, kSettingsSize);
}

bool DeleteSettingsRecord(uint16_t userId) {
  TDataFile file;
  if (!file.OpenForWriting(SettingsFilePath(), LanguageTextOr(5040, "Could not update the data files").toStdString()))
    return false;
  const int64_t at = FindSettingsRecord(file, userId);
  if (at < 0) return true;
  const uint16_t freeId = 0;
  return WriteRecordAt(file, at, &freeId, 2);
}

// ---------------------------------------------------------------------------
// Common record and ids

tUsedIds ScanUsedIds() {
  tUsedIds used;
  const std::string data = DataFolder();
  const std::string results = ResultsFolder();
  for (const std::string& users : {data + kUsersFileName, results + kUsersMirrorFileName})
    used.MaxUserId = std::max(used.MaxUserId, MaxWordInRecords(ReadWholeFile(users), kUserRecordSize, 0));
  used.MaxUserId =
      std::max(used.MaxUserId, MaxWordInRecords(ReadWholeFile(SettingsFilePath()), sizeof(TFileSettingsV5), 0));
  // Results files "Res" + user id + ".da5".
  if (DIR* dir = ::opendir(results.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() < 8 || name.compare(0, 3, "Res") != 0 || name.compare(name.size() - 4, 4, ".da5") != 0)
        continue;
      const std::string digits = name.substr(3, name.size() - 7);
      if (digits.empty() || digits.size() > 5 ||
          !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      const unsigned long id = std::stoul(digits);
      if (id <= 0xFFFF) used.MaxUserId = std::max(used.MaxUserId, uint16_t(id));
    }
    ::closedir(dir);
  }
  used.MaxOtherId =
      MaxWordInRecords(ReadWholeFile(data + kClassFileName), kClassRecordSize, kClassIdOffset);
  return used;
}

bool OpenCommonData() {
  const std::string path = CommonFilePath();
  FinishInterruptedUpdate(path);
  int32_t fork = MacFileOpen(path, fmOpenRead);
  // A missing file is made empty, as a new store has it. Another program
  // starting at the same moment may be making it too, or may have filled it
  // already: it is never emptied and never waited for here.
  if (fork < 1 && LastFileError == feNotFound && MacFileCreateIfMissing(path)) fork = MacFileOpen(path, fmOpenRead);
  if (fork < 1) {
    ShowErrorBox("Error: could not open Common.dat", "Harmonaut will not work correct");
    return false;
  }
  int64_t size = MacForkSize(fork);
  TFileCommonV5 rec{};
  bool complete = MacFileSeek(fork, 0, 0) == 0 && MacFileRead(fork, &rec, kCommonSize) == kCommonSize;
  MacFileClose(fork);

  // Counters never go back behind an id that is already in use.
  TFileCommonV5 before, repaired;
  bool flagDamaged = false, countersMoved = false, damaged = false;
  const auto judge = [&] {
    before = complete ? rec : DefaultCommonData();
    repaired = before;
    if (complete && !CountersValid(rec)) {
      const TFileCommonV5& d = DefaultCommonData();
      if (!repaired.NextUserId) repaired.NextUserId = d.NextUserId;
      if (!repaired.NextOtherId) repaired.NextOtherId = d.NextOtherId;
    }
    // A Boolean that is neither 0 nor 1 is damage: read as the true it stands for.
    flagDamaged = complete && rec.Utf8Texts > 1;
    if (flagDamaged) repaired.Utf8Texts = 1;
    RaiseCounters(repaired, ScanUsedIds());
    countersMoved = repaired.NextUserId != before.NextUserId || repaired.NextOtherId != before.NextOtherId;
    // A new store starts with an empty file; anything else short is damage.
    damaged = (!complete && size > 0) || (complete && !CountersValid(rec)) || flagDamaged;
  };
  judge();
  if (!complete || damaged || countersMoved) {
    // Another program starting at the same moment may be writing the first
    // record, or may have drawn an id and saved its user between that read
    // and the look at the files: judged once more while holding the file,
    // where nobody draws an id.
    TDataFile file;
    if (file.OpenForWriting(path, LanguageTextOr(5040, "Could not update the data files").toStdString())) {
      size = file.Size();
      complete = ReadRecordAt(file, 0, &rec, kCommonSize);
      judge();
    }
  }
  CommonData = repaired;

  if (damaged || countersMoved) {
    // Said as a teacher knows the file: what it keeps and that nothing went.
    std::string text = DataLanguageText(6095, "It keeps the numbers given to new users and classes. They were worked "
                                              "out again from the users and classes stored, so no number is given "
                                              "twice; no user, class or result was lost.");
    if (flagDamaged)
      text += " " + DataLanguageText(6096, "It also tells how names are stored; that was set again.");
    ShowErrorBox(DataLanguageText(6094, "The shared file Common.da5 was damaged and has been repaired"), text);
  }
  if (!complete || damaged || countersMoved) WriteCommonData(true);
  return true;
}

bool WriteCommonData(bool overwrite) {
  TDataFile file;
  if (!file.OpenForWriting(CommonFilePath(), LanguageTextOr(5040, "Could not update the data files").toStdString()))
    return false;
  TFileCommonV5 stored{};
  const bool complete = ReadRecordAt(file, 0, &stored, kCommonSize);
  TFileCommonV5 rec = CommonData;
  if (complete) {
    if (!overwrite) {
      rec.NextUserId = stored.NextUserId;
      rec.NextOtherId = stored.NextOtherId;
    }
    // Ids handed out meanwhile by another program are never handed out again.
    KeepCountersAhead(rec, stored);
  }
  return WriteRecordAt(file, 0, &rec, kCommonSize);
}

uint16_t NewUniqueId(uint8_t kind) {
  const char* caption = "Error assigning unique ID for user";
  TDataFile file;
  if (!file.OpenForWriting(CommonFilePath(), LanguageTextOr(5031, "Could not assign a unique id").toStdString()))
    return 0;
  TFileCommonV5 rec{};
  const bool read = ReadRecordAt(file, 0, &rec, kCommonSize) && CountersValid(rec);
  if (!read) {
    // Never restart the counters: continue past every id in use.
    ShowErrorBox(caption, DataLanguageText(6097, "The shared file Common.da5 could not be read. The numbers for "
                                                 "new users and classes were worked out again from the users and "
                                                 "classes stored, so no number is given twice."));
    rec = CommonData;
    RaiseCounters(rec, ScanUsedIds());
  }
  // Never behind what this program has already handed out.
  KeepCountersAhead(rec, CommonData);

  uint16_t& counter = kind == idKindUser ? rec.NextUserId : rec.NextOtherId;
  if (counter == 0xFFFF) {
    file.Close();
    ShowErrorBox(caption, "All ids are in use.");
    return 0;
  }
  const uint16_t id = counter;
  ++counter;
  const bool ok = WriteRecordAt(file, 0, &rec, kCommonSize);
  file.Close();
  KeepCountersAhead(CommonData, rec);
  return ok ? id : 0;
}
