// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

#include "data/DataAxs_RecordIO.h"
#include "data/DataFolders.h"
#include "data/MessageBox.h"

namespace hmfuzz {
namespace {
// Boxes are answered with their defaults, silently.
class TSilentBoxes final : public IMessageBoxes {
 public:
  int MessageBox(const QString&, const QString&, const QString&, uint32_t flags) override {
    return DefaultMessageBoxAnswer(flags);
  }
};
}  // namespace

const std::string& Root() {
  static const std::string root = [] {
    static TSilentBoxes boxes;
    SetMessageBoxes(&boxes);
    // A fresh folder each run, removed at exit: a folder left by an earlier run
    // (or one of another user with the same pid) would feed its files to this one.
    static QTemporaryDir dir(QDir::tempPath() + "/hm-fuzz-XXXXXX");
    if (!dir.isValid()) std::abort();
    const QString base = dir.path();
    QDir().mkpath(base + "/home");
    qputenv("HARMONAUT_SHARED", base.toLocal8Bit());
    qputenv("HOME", (base + "/home").toLocal8Bit());
    InitDataPaths();
    QDir().mkpath(QString::fromStdString(DataFolderPath() + "Results"));
    QDir().mkpath(QString::fromStdString(CommonFolderPath()));
    return base.toStdString();
  }();
  return root;
}

void Put(const std::string& path, const uint8_t* data, size_t size) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(reinterpret_cast<const char*>(data), qint64(size));
}
}  // namespace hmfuzz
