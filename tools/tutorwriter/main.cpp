// SPDX-License-Identifier: GPL-3.0-or-later
// tutorwriter: builds a version-5 tutor file from a JSON course description.
//   tutorwriter <course.json> <output.tut> [charset]
// The charset (default 1, the Western page) picks the legacy page of the
// stored texts. Any error in the description is named and nothing is written.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>
#include <string>
#include <vector>

#include "setup/TutorWriter.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tutorwriter <course.json> <output.tut> [charset]\n");
    return 2;
  }
  QFile in(QString::fromLocal8Bit(argv[1]));
  if (!in.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "tutorwriter: cannot read %s\n", argv[1]);
    return 1;
  }
  const QByteArray json = in.readAll();
  const int charset = argc == 4 ? std::atoi(argv[3]) : 1;
  std::vector<uint8_t> file;
  std::string error;
  if (!BuildTutorFile(json.toStdString(), charset, file, error)) {
    std::fprintf(stderr, "tutorwriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  QSaveFile out(QString::fromLocal8Bit(argv[2]));
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size())) != qint64(file.size()) ||
      !out.commit()) {
    std::fprintf(stderr, "tutorwriter: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
