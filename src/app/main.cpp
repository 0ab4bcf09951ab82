// Harmonaut: ear training for music students, teachers and schools.
//
// The main block: the settings store and folders, the kernel with its
// devices and tutor, the common module and the main window, the kernel's
// start-up, the event loop and the teardown. Files given on the command line
// (set-ups ".hmt", tutors ".tut") are taken as files opened with the program.
#include <QApplication>

#include <memory>
#include <string>
#include <vector>

#include "data/platform/QtMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/ProgramStart.h"
#include "setup/KernelTutorAdapter.h"
#include "ui/HarmonautMain.h"
#include "ui/MainWindows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  QApplication::setApplicationDisplayName("Harmonaut Studio");
  const QString platform = QGuiApplication::platformName();
  if (platform != "offscreen" && platform != "minimal") InstallQtMessageBoxes();

  InitProgram();

  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);

  TProgramObjects program;
  // The main window receives the messages of the sound and MIDI threads.
  CreateKernel(program, nullptr, nullptr, false);
  tHmtKernel& kernel = *program.Kernel;
  TKernelTutorAdapter tutor(kernel);
  kernel.SetTutor(&tutor);
  std::unique_ptr<TMainWindows> windows = CreateMainWindows(kernel);
  kernel.SetWindows(windows->Windows());

  int exitCode = 1;
  if (StartKernel(program)) {
    windows->MainWindow()->show();
    OpenDocumentFiles(kernel, files);
    exitCode = app.exec();
  }

  kernel.SetTutor(nullptr);
  kernel.SetWindows(nullptr);
  windows.reset();
  ShutdownProgram(program);
  return exitCode;
}
