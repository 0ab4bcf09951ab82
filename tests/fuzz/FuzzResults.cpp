// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target of the user-data package: the zip read in memory, its members
// checked, the packed results taken apart for a merge.
#include "FuzzTargets.h"
#include "FuzzSupport.h"

#include <QDir>

#include <memory>
#include <string>

#include "audio/AudioAnalysis_Zip.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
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
  if (ReadExportPackage(path, package) == TPackageRead::Ok) {
    PackedResultsFor(package.Results, 7);
    // Imported into user 7 of the scratch store, as the import window does.
    static const bool made = [] {
      TFileUserV5 u = DefaultUserRecord();
      u.UserId = 7;
      u.UserName.Assign("pupil");
      u.FullName.Assign("Pupil Seven");
      return SaveUser(u, true);
    }();
    (void)made;
    auto target = std::make_shared<TUserInfo>();
    target->User = DefaultUserRecord();
    target->User.UserId = 7;
    ReloadUser(target->User);
    RemoveDataFile(DataFolderPath() + ResultFileNameOf(7));
    QDir(QString::fromStdString(CommonFolderPath())).removeRecursively();
    QDir().mkpath(QString::fromStdString(CommonFolderPath()));
    ImportUserFiles(package, *target, kPartAssignments | kPartResults);
    LoadResults(7);
  }
  PackedResultsFor(image, 7);
}

}  // namespace hmfuzz
