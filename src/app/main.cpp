// Harmonaut: ear training for music students, teachers and schools.
// Until the main window exists the program prepares the shared data folders
// and data files and says where they are.
#include "data/DataFolders.h"
#include "data/LocaleDates.h"
#include "data/SharedRegistry.h"
#include "data/platform/QtMessageBoxes.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  const QString platform = QGuiApplication::platformName();
  if (platform != "offscreen" && platform != "minimal") InstallQtMessageBoxes();

  FillLocaleNames();
  CreateSharedRegistry();
  InitDataPaths();
  InitDocumentsFolder();
  EnsureDataFiles();

  QTextStream out(stdout);
  out << "Harmonaut 5.0\n";
  std::string root = DataRoot;
  out << "Shared data:     " << QString::fromStdString(DataRoot)
      << (DataFilesExist(root) ? "" : "  (could not be prepared)") << "\n";
  out << "Tutors:          " << QString::fromStdString(CommonFolder) << "\n";
  out << "Exercise files:  " << QString::fromStdString(DocumentsFolder) << "\n";
  out << "Settings store:  " << QString::fromStdString(SettingsStoreFolder) << "reg.ini\n";
  out << "Program files:   " << QString::fromStdString(ProgramFolder) << "\n";
  return 0;
}
