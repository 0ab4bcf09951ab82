// Fuzz targets of the data layer's readers.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <QString>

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
#include "data/SharedRegistry.h"

namespace hmfuzz {

void DataFiles(const uint8_t* data, size_t size) {
  Root();
  if (size == 0) return;
  const uint8_t which = data[0] % 6;
  ++data, --size;
  switch (which) {
    case 0:
      Put(DataFolderPath() + ResultFileNameOf(1), data, size);
      LoadResults(1);
      FilterResults(1, true, false, -1);
      break;
    case 1:
      Put(DataFolderPath() + "Users.da5", data, size);
      LoadUserList();
      break;
    case 2:
      Put(SettingsFilePath(), data, size);
      LoadSettings(1);
      break;
    case 3:
      Put(CommonFilePath(), data, size);
      OpenCommonData();
      break;
    case 4:
      Put(ClassFilePath(), data, size);
      LoadClassList();
      break;
    default: {
      const std::string his = CommonFolderPath() + "Fuzz.HiS";
      Put(his, data, size);
      std::string title;
      LoadHighscoreList(his, title);
      break;
    }
  }
}

void SetupFile(const uint8_t* data, size_t size) {
  const std::string path = Root() + "/fuzz.hmt";
  Put(path, data, size);
  auto setup = std::make_unique<tExerciseSetupV5>();
  LoadExerciseFile(path, *setup, true);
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
