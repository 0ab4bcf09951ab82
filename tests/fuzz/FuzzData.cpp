// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz targets of the data layer's readers.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>
#include <exception>
#include <memory>
#include <string>

#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataAxs_Users.h"
#include "data/LocaleDates.h"
#include "data/SharedRegistry.h"

namespace hmfuzz {

namespace {
TFileUserV5 FuzzUser(int id, const std::string& name) {
  TFileUserV5 u = DefaultUserRecord();
  u.UserId = uint16_t(id);
  u.UserName.Assign(name);
  u.FullName.Assign(name + " Fuzz");
  return u;
}

TFileResultHeadV5 FuzzResult(int user, double date) {
  TFileResultHeadV5 h;
  h.UserId = uint16_t(user);
  h.ExerciseId = 1;
  h.Date = date;
  h.Counts[0] = {3, 4};
  return h;
}

// The tutor every high-score file here belongs to: 10 lessons.
void InstallFuzzTutor() {
  SetTutorHeaderReader([](const std::string&, std::string& title, tFirstLessonIndexes& first) {
    title = "Fuzz";
    first = {};
    const int16_t f[13] = {0, 4, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10};
    for (int i = 0; i < 13; ++i) first[size_t(i)] = f[i];
    return true;
  });
}
}  // namespace

// Each file is loaded, changed, written back and loaded again, the way the
// program goes on with a file it found.
void DataFiles(const uint8_t* data, size_t size) {
  Root();
  if (size == 0) return;
  const uint8_t which = data[0] % 7;
  ++data, --size;
  UserList.reset();
  ResultList.reset();
  ClassList.reset();
  switch (which) {
    case 0: {
      const std::string path = DataFolderPath() + ResultFileNameOf(1);
      Put(path, data, size);
      if (LoadResults(1)) {
        // Each result's date and time in words, as the results grid, the
        // report and the CSV export show them.
        for (const auto& e : *ResultList) {
          const TFileResultHeadV5& h = e.Object->Head;
          (void)LocaleDateToStr(h.Date);
          (void)LocaleTimeToStr(h.Date);
          (void)LocaleDateTimeToStr(h.Date);
        }
        FilterResults(1, true, false, -1);
        SaveResults(1);
      }
      AppendResult(FuzzResult(1, 45000.5), {});
      int deleted = 0;
      DeleteResultsBefore(1, deleted, 44000);
      ResultsFileToLegacy(path);
      ResultsFileToUtf8(path);
      LoadResults(1);
      break;
    }
    case 1:
      Put(DataFolderPath() + "Users.da5", data, size);
      RemoveDataFile(UsersMirrorPath());
      LoadUserList();
      SaveUser(FuzzUser(40000, "fuzzer"), true);
      DeleteUser(40000);
      LoadUserList();
      break;
    case 2:
      Put(SettingsFilePath(), data, size);
      LoadSettings(1);
      SaveSettings(1);
      DeleteSettingsRecord(2);
      LoadSettings(2);
      break;
    case 3:
      Put(CommonFilePath(), data, size);
      OpenCommonData();
      NewUniqueId(idKindUser);
      WriteCommonData(false);
      OpenCommonData();
      break;
    case 4: {
      Put(ClassFilePath(), data, size);
      LoadClassList();
      tFileClassV5 c;
      c.ClassId = 40000;
      c.ClassName.Assign("Fuzz class");
      SaveClass(c);
      DeleteClass(40000);
      LoadClassList();
      break;
    }
    case 5: {
      InstallFuzzTutor();
      const std::string tutor = CommonFolderPath() + "Fuzz.tut";
      const std::string his = HighscoreFileName(tutor);
      Put(his, data, size);
      RemoveDataFile(his + ".old");
      RemoveDataFile(his + ".torn");
      std::string title;
      LoadHighscoreList(his, title);
      tFirstLessonIndexes first{};
      const int16_t f[13] = {0, 4, 6, 6, 10, 10, 10, 10, 10, 10, 10, 10, 10};
      for (int i = 0; i < 13; ++i) first[size_t(i)] = f[i];
      ReadHighscoreHeader(tutor, first);
      SaveHighscore(tutor, FuzzUser(3, "fuzzer"), 1, 7, 2);
      LoadHighscoreList(his, title);
      SetTutorHeaderReader(nullptr);
      break;
    }
    default: {
      // The users file and its mirror: two bytes give the users file's share.
      if (size < 2) return;
      const size_t split = std::min<size_t>(size_t(data[0] | data[1] << 8), size - 2);
      Put(DataFolderPath() + "Users.da5", data + 2, split);
      Put(UsersMirrorPath(), data + 2 + split, size - 2 - split);
      LoadUserList();
      TFileUserV5 found;
      FindUser(0, "ADA", false, &found);
      FindUser(1, std::string(), false, &found);
      CountAdministrators();
      SaveUser(FuzzUser(40001, "fuzzer2"), true);
      DeleteUser(40001);
      DeleteUser(1);
      LoadUserList();
      break;
    }
  }
}

void SetupFile(const uint8_t* data, size_t size) {
  const std::string path = Root() + "/fuzz.hmt";
  Put(path, data, size);
  auto setup = std::make_unique<tExerciseSetupV5>();
  LoadExerciseFile(path, *setup, true);
  // The same bytes as the custom items beside a sound set-up, their check
  // value made to fit so that the records are read.
  const std::string sound = Root() + "/items.hmt";
  const tExerciseSetupV5 defaults = DefaultExerciseSetup();
  Put(sound, reinterpret_cast<const uint8_t*>(&defaults), sizeof defaults);
  std::string items(reinterpret_cast<const char*>(data), size);
  if (items.size() >= 16) {
    const uint32_t crc = RecordCrc32(&defaults, sizeof defaults);
    std::memcpy(items.data() + 12, &crc, 4);
  }
  // A file's own check value of 0 is made to fit its records too, so that
  // every record of such a file reaches the record check.
  if (items.size() >= 20 && items.compare(0, 8, "HmItems2") == 0 && items.compare(16, 4, std::string(4, '\0')) == 0) {
    uint32_t count = 0;
    std::memcpy(&count, items.data() + 8, 4);
    const size_t records = std::min<size_t>(count, (items.size() - 20) / sizeof(tFileChordV5));
    std::string covered = items.substr(0, 16) + items.substr(20, records * sizeof(tFileChordV5));
    const uint32_t own = RecordCrc32(covered.data(), covered.size());
    std::memcpy(items.data() + 16, &own, 4);
  }
  Put(SetupItemsFileName(sound), reinterpret_cast<const uint8_t*>(items.data()), items.size());
  std::vector<tFileChordV5> read;
  LoadSetupItems(sound, read);
}

void ItemLibrary(const uint8_t* data, size_t size) {
  Root();
  Put(CustomItemsFilePath(), data, size);
  auto library = std::make_unique<TToneDataV5>(DefaultItemLibrary());
  LoadCustomItems(*library);
}

void RegIni(const uint8_t* data, size_t size) {
  const std::string path = Root() + "/reg.ini";
  Put(path, data, size);
  std::string out, in;
  uint16_t delay = 0;
  try {
    SettingsStore = std::make_unique<TIniFile>(path);
    SettingsStore->SectionExists(QString::fromLatin1(kMidiStoreSection));
    ReadMidiValues(out, in, delay);
  } catch (const std::exception&) {
    // A store error is the reader's documented answer.
  }
  SettingsStore.reset();
}

}  // namespace hmfuzz
