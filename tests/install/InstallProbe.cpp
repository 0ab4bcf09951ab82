// SPDX-License-Identifier: GPL-3.0-or-later
// Placed beside the installed program by InstallCheck.cmake: finds the
// program folder and the help pages the way the program does at start-up,
// with no variable set, and prints what it found.
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

#include "data/DataFolders.h"
#include "data/MacPlatform_Services.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  InitDataPaths();
  const std::string help = FindHelpFolder(QStringLiteral("English"));
  std::printf("program folder: %s\nhelp folder: %s\n", ProgramFolder.c_str(), help.c_str());
  return !help.empty() && QFileInfo(QString::fromStdString(help + "index.html")).isFile() ? 0 : 1;
}
