// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorAxs.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "data/DataAxs.h"
#include "data/DataAxs_Convert.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_TextConv.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/MacPlatform.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MessageBox.h"

// LoadTutorLessons fills only indexes 1 to 10 for a version-4 tutor and 1 to 12 for a version-5
// tutor. Each entry owns its lesson, so clearing a list frees the lessons.
std::array<TTutorLessonList, 13> TutorLessons;
tTutorHeaderV5 TutorHeader;
std::string CurrentTutorFile;
TToneDataV5 TutorToneData;
TToneDataV5 SavedToneData;
// LoadTutorLessons sets this the first time a tutor installs its own library. ClearTutorLessons
// then copies SavedToneData back while it is true, but leaves the flag set.
bool TutorToneDataActive = false;

namespace {

// A tutor file larger than this is not one of ours.
constexpr int64_t kMaxTutorFileSize = 64 * 1024 * 1024;

// Stays null until SetTutorWorkingLibrary is called. Working() then falls back to a static default
// library.
TToneDataV5* g_working = nullptr;
// Both callbacks may be empty, and an empty one is simply not called.
std::function<void(const TToneDataV5&)> g_installed;
std::function<void()> g_cleared;
// Version-4 option records go through the set-up conversion of the data
// layer unless a caller installs another converter.
void ConvertWithSetupConversion(int exercise, const uint8_t* setupV4, tExerciseSetupV5& setupV5) {
  // The version-4 set-up is copied whole into the record. The data layer's converter takes the
  // exercise counted from 0, while callers here pass it counted from 1.
  tExerciseSetupV4 v4{};
  std::memcpy(v4.Bytes, setupV4, kExerciseSetupV4Size);
  ConvertLessonSetupV4(exercise - 1, v4, setupV5);
}
// Starts as the data layer's conversion. SetLessonSetupV4Converter puts it back whenever it is
// given an empty function.
TLessonSetupV4Converter g_convertV4 = ConvertWithSetupConversion;

// Entries are keyed by the file name exactly as the caller passed it, with the common-folder mark
// not expanded.
struct tTitleEntry {
  std::string FileName;
  std::string Title;
};
std::vector<tTitleEntry> g_titleCache;
// Only the first 20 distinct names are kept and nothing is ever evicted. Names after that are read
// from their file on every call.
constexpr size_t kTitleCacheSize = 20;

// Uses the installed library once there is one. Otherwise a default library is built once, and
// changes made to it persist between calls.
TToneDataV5& Working() {
  if (!g_working) {
    static TToneDataV5 fallback = DefaultItemLibrary();
    g_working = &fallback;
  }
  return *g_working;
}

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The same word read as signed, so 0xFFFF gives -1.
int16_t SmallInt(const uint8_t* p) { return int16_t(Word(p)); }

// A length-prefixed field of the given capacity, its length held to the capacity.
std::string FieldBytes(const uint8_t* p, size_t capacity) {
  // The first byte states the length. With capacity 51 and a stated 200, only 51 bytes are taken,
  // so the caller must be able to read capacity + 1 bytes. The bytes are not converted to UTF-8
  // here.
  const size_t n = std::min<size_t>(p[0], capacity);
  return std::string(reinterpret_cast<const char*>(p + 1), n);
}

// Splits at '/' only: "a/b/c.tut" gives "c.tut", and a name without a slash comes back whole.
std::string FileNameOnly(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Thrown while lessons are read; the message is shown to the user.
struct tTutorError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads from the file's bytes and refuses to pass their end.
class tReader {
 public:
  // Holds a reference, so the byte vector must outlive the reader.
  tReader(const std::vector<uint8_t>& bytes, size_t pos) : bytes_(bytes), pos_(pos) {}
  const uint8_t* Take(size_t count, const std::string& what) {
    // The count is compared with what is left, so pos_ + count is never formed and cannot
    // overflow. For example, 100 bytes at position 90 asked for 20 gives 20 > 10, which throws
    // with the position unchanged.
    if (count > bytes_.size() - pos_)
      throw tTutorError("The tutor file ends inside " + what + " (offset " + std::to_string(pos_) +
                        ", " + std::to_string(count) + " bytes wanted, " +
                        std::to_string(bytes_.size() - pos_) + " left).");
    const uint8_t* p = bytes_.data() + pos_;
    pos_ += count;
    return p;
  }
  size_t Left() const { return bytes_.size() - pos_; }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_;
};

// The characters before the first zero byte, at most the buffer and the
// stated length, CR LF pairs reduced to LF.
std::string LessonTextBytes(const uint8_t* p, size_t statedLength) {
  // With a stated length of 10 and bytes "Hi\r\nYo\0", the text stops at the zero (n = 6) and
  // comes back as "Hi\nYo". A lone CR, or a CR as the last character, is kept. The caller has
  // already advanced past the full stated length.
  const size_t limit = std::min<size_t>(statedLength, kLessonTextBuffer);
  size_t n = 0;
  while (n < limit && p[n] != 0) ++n;
  std::string text;
  text.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\r' && i + 1 < n && p[i + 1] == '\n') continue;
    text.push_back(char(p[i]));
  }
  return text;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  // A fork number below 1 means the open failed, and the message is taken from LastFileError.
  const int32_t fork = MacFileOpen(path, fmOpenRead);
  if (fork < 1) {
    ShowErrorBox(FileErrorMessage(LastFileError), QString());
    return false;
  }
  const int64_t size = MacForkSize(fork);
  // A negative size means the size could not be read. Anything above 64 MiB is refused before any
  // memory is reserved for it.
  if (size < 0 || size > kMaxTutorFileSize) {
    MacFileClose(fork);
    ShowErrorBox("error loading tutorlessons",
                 size < 0 ? "The size of the tutor file cannot be read."
                          : "The file is too large to be a tutor file.");
    return false;
  }
  bytes.resize(size_t(size));
  // An empty file skips the read and counts as read. ReadTutorHeader then refuses it because it is
  // shorter than 2 bytes.
  const bool ok = size == 0 || MacFileRead(fork, bytes.data(), int32_t(size)) == int32_t(size);
  MacFileClose(fork);
  if (!ok) ShowErrorBox(FileErrorMessage(LastFileError), QString());
  return ok;
}

// Built-in items carry the interface language's names of the working library.
void TakeBuiltInNames(TToneDataV5& lib) {
  // Only the first 37, 27, 26 and 31 names of the four parts are overwritten. Later entries keep
  // the names the tutor file gave them. The const_cast exists only because Names is a non-const
  // member, and the source is only read.
  const TToneDataV5& work = Working();
  const struct { tLibraryPart Part; int Count; } parts[] = {
      {lpIntervals, 37}, {lpChordTypes, 27}, {lpInversions, 26}, {lpScales, 31}};
  for (const auto& p : parts) {
    tString51* to = lib.Names(p.Part);
    const tString51* from = const_cast<TToneDataV5&>(work).Names(p.Part);
    for (int i = 0; i < p.Count; ++i) to[i] = from[i];
  }
}

// Works on the raw version-4 bytes: 60 entries of up to 12 four-byte notes starting at 24000, with
// their counts at 26880 held to 12. A note whose pitch class is 1, 3, 6, 8 or 10 and whose second
// byte is 0 gets second byte 1; a nonzero second byte is left alone. The double modulo handles
// negative first bytes: -30 gives (-6 % 12) = -6, then +12 = 6, then % 12 = 6.
void SpellFlatProgressionStepsV4(uint8_t* libraryV4) {
  uint8_t* defs = libraryV4 + 24000;
  const uint8_t* counts = libraryV4 + 26880;
  for (int k = 0; k < 60; ++k) {
    const int used = std::min<int>(counts[k], 12);
    for (int j = 0; j < used; ++j) {
      uint8_t* note = defs + (k * 12 + j) * 4;
      const int pc = (((int8_t(note[0]) + 24) % 12) + 12) % 12;
      const bool flatSpelled = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
      if (note[1] == 0 && flatSpelled) note[1] = 1;
    }
  }
}

// Number of lessons of exercise i (1-based) by the first-lesson indexes.
int LessonCountOf(const tFirstLessonIndexes& first, int i) {
  // For example, first = {0, 3, 3, 7} gives exercise 1 three lessons, exercise 2 none and exercise
  // 3 four. A falling entry counts as 0.
  const int d = int(first[size_t(i)]) - int(first[size_t(i - 1)]);
  return d > 0 ? d : 0;
}

// A fixed 236-byte record: title at 0, bytes 52 to 55, the question count at 56, the 168-byte
// option record at 58 copied raw, and the text length at 234. The text follows the record, and the
// reader moves past all of it even when the text stops early at a zero byte.
TTutorItemV5 ReadLessonV5(tReader& in, const std::string& where) {
  const uint8_t* r = in.Take(kTutorItemV5Size, where);
  TTutorItemV5 item;
  item.Title = LegacyToUtf8(FieldBytes(r, 51));
  item.Exercise = r[52];
  item.Reserved = r[53];
  item.PassMark = r[54];
  item.LowerMark = r[55];
  item.Questions = SmallInt(r + 56);
  std::memcpy(item.Options.data(), r + 58, kOptionRecordSize);
  const uint16_t length = Word(r + 234);
  if (length > 0) {
    const uint8_t* t = in.Take(length, "the text of " + where);
    item.Text = LegacyToUtf8(LessonTextBytes(t, length));
  }
  return item;
}

// Custom items are detected on the version-4 option bytes at 316, before conversion. The text is
// the 255-byte field at 52 followed by a continuation whose length is at 446. The options go into
// an empty version-4 set-up, are converted onto the default version-5 set-up, and the exercise's
// version-5 slot is then copied back into the lesson.
TTutorItemV5 ReadLessonV4(tReader& in, int exercise, const std::string& where, bool& customItems) {
  const uint8_t* r = in.Take(kTutorItemV4Size, where);
  customItems = LessonUsesCustomItems(exercise, r + 316, false);
  TTutorItemV5 item;
  item.Title = FieldBytes(r, 51);
  std::string text = FieldBytes(r + 52, 255);
  item.PassMark = r[308];
  item.LowerMark = r[309];
  item.Questions = SmallInt(r + 310);
  const uint16_t rest = Word(r + 446);
  if (rest > 0) text += LessonTextBytes(in.Take(rest, "the text of " + where), rest);
  item.Text = std::move(text);
  item.Exercise = uint8_t(exercise);
  item.Reserved = kDefaultLessonPoints;
  uint8_t setupV4[kExerciseSetupV4Size] = {};
  PutLessonSetupV4(exercise, r + 316, setupV4);
  tExerciseSetupV5 setupV5 = DefaultExerciseSetup();
  // Without a converter, the lesson keeps the exercise's default option record.
  if (g_convertV4) g_convertV4(exercise, setupV4, setupV5);
  GetLessonSetup(exercise, setupV5, item.Options.data());
  return item;
}

}  // namespace

int LessonPointValue(const TTutorItemV5& lesson) {
  return lesson.Reserved ? lesson.Reserved : kDefaultLessonPoints;
}

void SetTutorWorkingLibrary(TToneDataV5* workingLibrary) { g_working = workingLibrary; }
void SetTutorLibraryInstalled(std::function<void(const TToneDataV5&)> installed) {
  g_installed = std::move(installed);
}
void SetTutorLessonsCleared(std::function<void()> cleared) { g_cleared = std::move(cleared); }
void SetLessonSetupV4Converter(TLessonSetupV4Converter converter) {
  g_convertV4 = converter ? std::move(converter) : TLessonSetupV4Converter(ConvertWithSetupConversion);
}

// Only entries 0 to 12 are checked. For example, {0, 3, 2, ...} fails at entry 2. Whether the
// counts fit the file is checked by LoadTutorLessons.
bool LessonTableSound(const tFirstLessonIndexes& first) {
  // Lessons counted from 0, the first lesson of each exercise slot at or
  // after that of the slot before; slot 13 is the count of all lessons.
  if (first[0] != 0) return false;
  for (size_t i = 1; i <= 12; ++i)
    if (first[i] < first[i - 1]) return false;
  return true;
}

void InstallTutorHeaderReader() {
  // Tables that do not hold together are refused here too, so the high scores never see a broken
  // lesson layout.
  SetTutorHeaderReader([](const std::string& file, std::string& title, tFirstLessonIndexes& first) {
    tTutorHeaderV5 h;
    if (!ReadTutorFileHeader(file, h) || !LessonTableSound(h.FirstLessons)) return false;
    title = h.Title;
    first = h.FirstLessons;
    return true;
  });
}

// ---------------------------------------------------------------------------
// Headers

bool ReadTutorHeader(const uint8_t* bytes, size_t size, tTutorHeaderV5& header) {
  // Version 5 is recognised by its first word, and its header starts 2 bytes in. Version 4 has its
  // format word at 388, directly after the 20 index words at 348 (348 + 2 × 20 = 388). Both
  // layouts share the title at 0, the description at 52 and the author at 308.
  if (size < 2) return false;
  const uint8_t* h = nullptr;
  uint16_t format = 0;
  if (Word(bytes) == kTutorFormatV5) {
    if (size < 2 + size_t(kTutorHeaderV5Size)) return false;
    h = bytes + 2;
    format = kTutorFormatV5;
  } else {
    if (size < size_t(kTutorHeaderV4Size) || Word(bytes + 388) != kTutorFormatV4) return false;
    h = bytes;
    format = kTutorFormatV4;
  }
  header.FormatWord = format;
  header.Title = LegacyToUtf8(FieldBytes(h, 51));
  header.Description = LegacyToUtf8(FieldBytes(h + 52, 255));
  header.Author = LegacyToUtf8(FieldBytes(h + 308, 39));
  for (size_t i = 0; i < 20; ++i) header.FirstLessons[i] = SmallInt(h + 348 + 2 * i);
  // A table counted from 1 is moved down by one, so {1, 4, 9, ...} becomes {0, 3, 8, ...}.
  if (header.FirstLessons[0] == 1)
    for (auto& v : header.FirstLessons) v = int16_t(v - 1);
  return true;
}

// At most 448 bytes are read. That covers a version-5 header too, which needs 2 + 446. Any
// exception is turned into false.
bool ReadTutorFileHeader(const std::string& fileName, tTutorHeaderV5& header) {
  try {
    const int32_t fork = MacFileOpen(ExpandCommonFolderMark(fileName), fmOpenRead);
    if (fork < 1) return false;
    uint8_t bytes[kTutorHeaderV4Size] = {};
    const int64_t size = std::min<int64_t>(MacForkSize(fork), kTutorHeaderV4Size);
    const bool read = size > 0 && MacFileRead(fork, bytes, int32_t(size)) == int32_t(size);
    MacFileClose(fork);
    if (!read || !ReadTutorHeader(bytes, size_t(size), header)) return false;
    // Unlike LoadTutorLessons, this fallback keeps the file's extension.
    if (header.Title.empty()) header.Title = FileNameOnly(fileName);
    return true;
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Loading and forgetting

bool ClearTutorLessons() {
  // The callback runs before the lists are emptied. The user's library is restored when a tutor
  // library was installed. FormatWord is not reset, and the result is always true.
  if (g_cleared) g_cleared();
  for (auto& list : TutorLessons) list.clear();
  TutorHeader.Title.clear();
  TutorHeader.Description.clear();
  TutorHeader.Author.clear();
  TutorHeader.FirstLessons.fill(0);
  if (TutorToneDataActive) Working() = SavedToneData;
  CurrentTutorFile.clear();
  return true;
}

// Melodic dictation counts only in version 5, and only when option byte 3 lies in 31..49. For
// other exercises, items are numbered from 1: any nonzero option byte from the exercise's first
// custom item up to item 60 (version 4) or item 120 (version 5) counts.
bool LessonUsesCustomItems(int exercise, const uint8_t* options, bool version5) {
  if (exercise == ex9MeloDict) return version5 && options[3] >= 31 && options[3] <= 49;
  if (!ExTraits(exercise).MakesCustomItems) return false;
  const int firstCustom = ExTraits(exercise).FirstCustomItem;
  const int last = version5 ? 120 : 60;
  for (int i = firstCustom; i <= last; ++i)
    if (options[i - 1]) return true;
  return false;
}

// Order of steps: read the file, the header, the table check, the library, clearing the old tutor,
// the lessons, the high-score header, installing the library, then the file and title. A failure
// before ClearTutorLessons leaves the previous tutor's lessons in place.
bool LoadTutorLessons(const std::string& fileName) {
  const std::string path = ExpandCommonFolderMark(fileName);
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes)) return false;

  tTutorHeaderV5 header;
  if (!ReadTutorHeader(bytes.data(), bytes.size(), header)) return false;
  const bool v5 = header.FormatWord == kTutorFormatV5;
  // Nothing is decided from a lesson table that does not hold together.
  if (!LessonTableSound(header.FirstLessons)) {
    ShowErrorBox("error loading tutorlessons",
                 DataLanguageText(5922, "The lesson table of the tutor file is damaged.") + "\r\n" + path);
    return false;
  }

  try {
    // The library starts at 448 for both versions.
    tReader in(bytes, kTutorLibraryOffset);
    TToneDataV5 library{};
    if (v5) {
      std::memcpy(&library, in.Take(sizeof(TToneDataV5), "the item library"), sizeof(TToneDataV5));
      ItemLibraryNamesToUtf8(library);
    } else {
      const uint8_t* raw = in.Take(kToneDataV4Size, "the item library");
      // The spelling is changed on a copy, before conversion to the version-5 layout.
      std::vector<uint8_t> v4(raw, raw + kToneDataV4Size);
      SpellFlatProgressionStepsV4(v4.data());
      ConvertToneDataV4(v4.data(), library);
    }
    TakeBuiltInNames(library);
    TutorToneData = library;
  } catch (const tTutorError& e) {
    ShowErrorBox("error loading tutorlessons", e.what());
    return false;
  }

  // Clearing first puts the user's library back if an earlier tutor had installed its own.
  // TutorToneDataActive stays set, so SavedToneData keeps the user's library and not the previous
  // tutor's.
  ClearTutorLessons();
  TutorHeader = header;
  bool customItems = false;

  tReader in(bytes, v5 ? kTutorLessonsV5Offset : kTutorLessonsV4Offset);
  const int exercises = v5 ? 12 : 10;
  try {
    // The records must all fit: a hostile count is refused before any is read.
    const size_t recordSize = v5 ? kTutorItemV5Size : kTutorItemV4Size;
    size_t total = 0;
    // For example, 30 version-5 lessons need 30 × 236 = 7080 bytes after the offset. Text lengths
    // are not in this bound, but each Take still checks them.
    for (int i = 1; i <= exercises; ++i) total += size_t(LessonCountOf(header.FirstLessons, i));
    if (total * recordSize > in.Left())
      throw tTutorError("The tutor file announces " + std::to_string(total) +
                        " lessons but holds room for at most " +
                        std::to_string(in.Left() / recordSize) + ".");
    for (int i = 1; i <= exercises; ++i) {
      const int count = LessonCountOf(header.FirstLessons, i);
      for (int k = 0; k < count; ++k) {
        const std::string where = "lesson " + std::to_string(k + 1) + " of exercise " + std::to_string(i);
        bool custom = false;
        // For version 4, the custom flag comes from the raw version-4 options. For version 5, it
        // is taken from the record's options right after reading.
        TTutorItemV5 item = v5 ? ReadLessonV5(in, where) : ReadLessonV4(in, i, where, custom);
        if (v5) custom = LessonUsesCustomItems(i, item.Options.data(), true);
        if (custom) customItems = true;
        // The entry's text stays empty, and the entry owns the lesson.
        TutorLessons[size_t(i)].push_back({std::string(), std::make_unique<TTutorObject>(std::move(item))});
      }
    }
  } catch (const tTutorError& e) {
    ShowErrorBox("error loading tutorlessons", e.what());
    return false;
  }
  // The whole tutor has been read: only now is its high-score file held
  // against its lesson layout.
  ReadHighscoreHeader(fileName, header.FirstLessons);

  // The tutor's library replaces the working one only when some lesson uses custom items.
  // Otherwise the working library stays as ClearTutorLessons left it.
  if (customItems) {
    if (!TutorToneDataActive) {
      SavedToneData = Working();
      TutorToneDataActive = true;
    }
    Working() = TutorToneData;
    if (g_installed) g_installed(Working());
  }
  // The expanded path is stored. The title fallback keeps the file name up to its first dot:
  // "My.course.tut" gives "My".
  CurrentTutorFile = path;
  if (TutorHeader.Title.empty()) {
    std::string t = FileNameOnly(fileName);
    TutorHeader.Title = t.substr(0, t.find('.'));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Tutor kinds and the user's tutor

namespace {

// Returns bare file names, sorted so front() is the alphabetically first. A name must be longer
// than the prefix plus ".tut". Any file-system error gives an empty or shortened list.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& prefix) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string n = it->path().filename().string();
    if (n.size() > prefix.size() + 4 && n.compare(0, prefix.size(), prefix) == 0 &&
        n.compare(n.size() - 4, 4, ".tut") == 0)
      names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool FileThere(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The mark is expanded later by ExpandCommonFolderMark.
std::string InCommon(const std::string& name) { return std::string(kCommonFolderMark) + "/" + name; }

}  // namespace

// Search order: the interface language's file in the common folder, then in the language folder,
// then any matching file in the common folder, then the English file, then any file in the
// language folder. Files found in the language folder are copied to the common folder, and a
// failed copy ends the search with false. On success, fileName holds the name with the
// common-folder mark.
bool FindTutorFile(std::string& fileName, bool jazz) {
  try {
    const std::string prefix = jazz ? "Jzztut_" : "Stdtut_";
    const std::string own = prefix + ProgramSettingsRec.Language.Str() + ".tut";
    const auto copyToCommon = [&](const std::string& name) {
      if (!MacCopyFile(LanguageFolder + name, CommonFolder + name, true)) return false;
      fileName = InCommon(name);
      return true;
    };
    if (FileThere(CommonFolder + own)) {
      fileName = InCommon(own);
      return true;
    }
    if (FileThere(LanguageFolder + own)) return copyToCommon(own);
    if (auto common = MatchingFiles(CommonFolder, prefix); !common.empty()) {
      fileName = InCommon(common.front());
      return true;
    }
    if (FileThere(LanguageFolder + prefix + "English.tut")) return copyToCommon(prefix + "English.tut");
    if (auto lang = MatchingFiles(LanguageFolder, prefix); !lang.empty()) return copyToCommon(lang.front());
    return false;
  } catch (const std::exception& e) {
    ShowErrorBox("Error finding a valid tutor", e.what());
    return false;
  }
}

// Kinds 0 and 1 search for the standard and jazz tutors, kind 2 gives the stored file name, and
// any other kind gives an empty string.
std::string TutorFileOfKind(const tTutorSelection& part) {
  std::string name;
  switch (part.TutorKind) {
    case 0: return FindTutorFile(name, false) ? name : std::string();
    case 1: return FindTutorFile(name, true) ? name : std::string();
    case 2: return part.CustomTutorFile.Str();
    default: return std::string();
  }
}

// Decided by the prefix appearing anywhere in the name. The custom file name is stored only for
// kind 2, and the result is always true.
bool TutorKindOfFile(const std::string& fileName, tTutorSelection& part) {
  if (fileName.empty()) part.TutorKind = -1;
  else if (fileName.find("Stdtut_") != std::string::npos) part.TutorKind = 0;
  else if (fileName.find("Jzztut_") != std::string::npos) part.TutorKind = 1;
  else {
    part.TutorKind = 2;
    part.CustomTutorFile.Assign(fileName);
  }
  return true;
}

// Copies the kind's 20 entries. A kind outside 0..2 leaves progress untouched.
void GetUserTutorProgress(const tTutorSelection& part, int32_t (&progress)[20]) {
  if (part.TutorKind < 0 || part.TutorKind > 2) return;
  std::copy(std::begin(part.Lessons[part.TutorKind]), std::end(part.Lessons[part.TutorKind]), progress);
}

bool SelectUserTutor(TFileUserV5& user, bool fallbackAllowed) {
  std::string name = TutorFileOfKind(user.Tutor);
  bool loaded = !name.empty() && FileThere(ExpandCommonFolderMark(name)) && LoadTutorLessons(name);
  // The fallback is tried only after a failed load. It switches the kind to 0 but leaves any
  // stored custom file name.
  if (!loaded && fallbackAllowed && FindTutorFile(name, false) && LoadTutorLessons(name)) {
    user.Tutor.TutorKind = 0;
    loaded = true;
  }
  bool accepted = false;
  if (loaded && user.Tutor.TutorKind >= 0 && user.Tutor.TutorKind <= 2) {
    const int kind = user.Tutor.TutorKind;
    accepted = true;
    bool any = false;
    for (int i = 1; i <= 12; ++i) {
      const size_t n = TutorLessons[size_t(i)].size();
      if (n > 0) any = true;
      // Each of the 12 lists must hold exactly its table difference. This includes exercises 11
      // and 12 of a version-4 tutor, which stay empty.
      const int d = int(TutorHeader.FirstLessons[size_t(i)]) - int(TutorHeader.FirstLessons[size_t(i - 1)]);
      if (d != int(n)) accepted = false;
    }
    accepted = accepted && any;
    // A lesson number outside the course (a damaged or older users file) is
    // held to the course before anything uses or stores it.
    for (int i = 1; accepted && i <= 12; ++i) {
      const size_t n = TutorLessons[size_t(i)].size();
      if (n == 0) continue;
      const int32_t step = user.Tutor.Lessons[kind][i - 1];
      // For example, with 8 lessons a stored 0 becomes 1 and a stored 12 becomes 8. Exercises
      // without lessons keep their stored value.
      user.Tutor.Lessons[kind][i - 1] = std::clamp<int32_t>(step, 1, int32_t(n));
    }
  }
  if (!accepted) {
    ClearTutorLessons();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Title cache

std::string GetTutorTitle(const std::string& fileName) {
  // A file whose header cannot be read is not cached and gives an empty title.
  for (const auto& e : g_titleCache)
    if (e.FileName == fileName) return e.Title;
  tTutorHeaderV5 h;
  if (!ReadTutorFileHeader(fileName, h)) return std::string();
  if (g_titleCache.size() < kTitleCacheSize) g_titleCache.push_back({fileName, h.Title});
  return h.Title;
}

void ClearTutorTitleCache() { g_titleCache.clear(); }
int TutorTitleCacheCount() { return int(g_titleCache.size()); }

// ---------------------------------------------------------------------------
// Option records

void CopyLessonSetup(int exercise, const uint8_t* options, tExerciseSetupV5& setup) {
  // An exercise whose slot size is 0 copies nothing.
  const tOptionSlot s = OptionRecordSlot(exercise);
  if (s.Size) std::memcpy(reinterpret_cast<uint8_t*>(&setup) + s.Offset, options, s.Size);
}

void GetLessonSetup(int exercise, const tExerciseSetupV5& setup, uint8_t* options) {
  // Record bytes beyond the slot's size stay zero.
  std::memset(options, 0, kOptionRecordSize);
  const tOptionSlot s = OptionRecordSlot(exercise);
  if (s.Size) std::memcpy(options, reinterpret_cast<const uint8_t*>(&setup) + s.Offset, s.Size);
}

tOptionSlot OptionRecordSlotV4(int exercise) {
  // Index 0 is unused. The last slot ends at 587 + 82 = 669, the size of the version-4 set-up.
  static constexpr tOptionSlot kSlots[11] = {{0, 0},    {16, 82},  {180, 82}, {262, 82},
                                             {426, 44}, {470, 44}, {514, 44}, {98, 82},
                                             {344, 82}, {558, 29}, {587, 82}};
  return exercise >= 1 && exercise <= 10 ? kSlots[exercise] : tOptionSlot{0, 0};
}

void PutLessonSetupV4(int exercise, const uint8_t* optionsV4, uint8_t* setupV4) {
  const tOptionSlot s = OptionRecordSlotV4(exercise);
  // An exercise outside 1..10 writes nothing.
  if (s.Size) std::memcpy(setupV4 + s.Offset, optionsV4, s.Size);
}

