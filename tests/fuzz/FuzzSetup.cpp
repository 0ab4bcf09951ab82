// Fuzz targets of the tutor files and the language files.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <QByteArray>

#include <string>

#include "kernel/LanguageFile.h"
#include "setup/TutorAxs.h"

namespace hmfuzz {

void TutorFile(const uint8_t* data, size_t size) {
  const std::string path = Root() + "/fuzz.tut";
  tTutorHeaderV5 header;
  ReadTutorHeader(data, size, header);
  Put(path, data, size);
  LoadTutorLessons(path);
  ClearTutorLessons();
}

void LanguageFile(const uint8_t* data, size_t size) {
  ParseLanguageFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
}

}  // namespace hmfuzz
