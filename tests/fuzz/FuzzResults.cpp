// Fuzz target of the user-data package: the zip read in memory, its members
// checked, the packed results taken apart for a merge.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <string>

#include "audio/AudioAnalysis_Zip.h"
#include "results/ExpImp_Package.h"

namespace hmfuzz {

void ExportPackage(const uint8_t* data, size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  TZipImage zip;
  if (zip.Open(image))
    for (const std::string& name : zip.Names()) {
      std::string member;
      zip.Extract(name, 1u << 20, member);
    }
  const std::string path = Root() + "/fuzz.zip";
  Put(path, data, size);
  TExportPackage package;
  if (ReadExportPackage(path, package) == TPackageRead::Ok) PackedResultsFor(package.Results, 7);
  PackedResultsFor(image, 7);
}

}  // namespace hmfuzz
