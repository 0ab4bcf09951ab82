#include "app/Program.h"

#include <exception>

#include "app/TutorActions.h"
#include "data/MessageBox.h"
#include "data/platform/QtMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/ProgramStart.h"
#include "setup/KernelTutorAdapter.h"
#include "ui/HarmonautMain.h"
#include "ui/HarmonautMain_App.h"
#include "ui/KernelMicControl.h"
#include "ui/MainWindows.h"

THarmonautProgram::THarmonautProgram() = default;
THarmonautProgram::~THarmonautProgram() { Shutdown(); }

tHmtKernel* THarmonautProgram::Kernel() const { return objects_ ? objects_->Kernel.get() : nullptr; }

THarmonautMain* THarmonautProgram::MainWindow() const { return windows_ ? windows_->MainWindow() : nullptr; }

bool THarmonautProgram::Start(const std::vector<std::string>& files) {
  if (objects_) return started_;
  InitProgram();
  objects_ = std::make_unique<TProgramObjects>();
  // The main window receives the messages of the sound and MIDI threads.
  CreateKernel(*objects_, nullptr, nullptr, false);
  tHmtKernel& kernel = *objects_->Kernel;
  if (OnKernelCreated) OnKernelCreated(kernel);
  tutor_ = std::make_unique<TKernelTutorAdapter>(kernel);
  kernel.SetTutor(tutor_.get());
  try {
    windows_ = CreateMainWindows(kernel);
  } catch (const std::exception& e) {
    ShowErrorBox("The main window could not be created", e.what());
    return false;
  }
  ConnectMicWindows(*windows_, kernel);
  kernel.SetWindows(windows_->Windows());
  ConnectTutorActions(*windows_, kernel);
  if (!StartKernel(*objects_)) return false;
  windows_->MainWindow()->show();
  OpenDocumentFiles(kernel, files);
  started_ = true;
  return true;
}

void THarmonautProgram::Shutdown() {
  if (!objects_) return;
  if (tHmtKernel* kernel = objects_->Kernel.get()) {
    kernel->SetTutor(nullptr);
    kernel->SetWindows(nullptr);
  }
  windows_.reset();
  tutor_.reset();
  ShutdownProgram(*objects_);
  objects_.reset();
  started_ = false;
}

int RunHarmonaut(int argc, char** argv) {
  THarmonautApplication app(argc, argv);
  QApplication::setApplicationName("Harmonaut");
  // The windows' captions carry the title "Harmonaut Studio" themselves; a
  // display name would be appended to every one of them a second time.
  const QString platform = QGuiApplication::platformName();
  if (platform != "offscreen" && platform != "minimal") InstallQtMessageBoxes();

  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) files.emplace_back(argv[i]);

  THarmonautProgram program;
  int exitCode = 1;
  if (program.Start(files)) exitCode = app.exec();
  program.Shutdown();
  return exitCode;
}
