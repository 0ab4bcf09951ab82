// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Program.h"

#include <exception>
#include <set>

#include <QApplication>

#include "app/ItemEditorActions.h"
#include "app/SetupActions.h"
#include "app/ExportActions.h"
#include "app/ResultsActions.h"
#include "app/TutorActions.h"
#include "audio/AudioModule.h"
#include "audio/AudioNotice.h"
#include "data/MessageBox.h"
#include "data/platform/QtMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/KernelModule.h"
#include "kernel/platform/ProgramStart.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "setup/KernelTutorAdapter.h"
#include "setup/TutorServices.h"
#include "setup/TutorAxs.h"
#include "ui/HarmonautMain.h"
#include "ui/HarmonautMain_App.h"
#include "ui/KernelMicControl.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "ui/Progress.h"
#include "ui/SkinPictures.h"
#include "ui/SplashScreen.h"
#include "theory/PictureRegistry.h"

namespace {

// The sound layer's notices (silent output) come from any thread: each is
// shown once a run on the main thread, with the way to another output.
void ConnectAudioReports() {
  AudioModule().ReportNoticesTo([](const std::string& text) {
    QMetaObject::invokeMethod(
        qApp,
        [text] {
          static std::set<std::string> shown;
          if (!shown.insert(text).second) return;
          ShowErrorBox(text, "Harmonaut plays through the computer's default sound output. Connect speakers or "
                             "headphones, or choose a default output in the system's sound settings, and start "
                             "Harmonaut again.");
        },
        Qt::QueuedConnection);
  });
}

// The start dialog reads the headers of the standard and jazz courses found
// in the Language folder and of the user's own tutor file.
void ConnectStartDialog(TMainWindows& windows) {
  TMenuDialog* dialog = windows.StartDialog();
  if (!dialog) return;
  dialog->ReadTutorHeader = [](int kind, const std::string& customFile, TStartTutorHeader& header) {
    std::string file = customFile;
    if (kind <= 1 && !FindTutorFile(file, kind == 1)) return false;
    tTutorHeaderV5 read;
    if (file.empty() || !ReadTutorFileHeader(file, read)) return false;
    header.Title = read.Title;
    header.FirstLessons = read.FirstLessons;
    return true;
  };
}

// The tutor titles of the users' statistics, and the progress window that
// a long run over all users shows.
class TProgramUserServices final : public TTutorUserServices {
 public:
  void ProgressStart(int maximum) override { ::ProgressStart(maximum); }
  void ProgressStep(int position) override { ::ProgressStep(position); }
  void ProgressEnd() override { ::ProgressEnd(); }
};

TProgramUserServices& UserServices() {
  static TProgramUserServices services;
  return services;
}

}  // namespace

THarmonautProgram::THarmonautProgram() = default;
THarmonautProgram::~THarmonautProgram() { Shutdown(); }

tHmtKernel* THarmonautProgram::Kernel() const { return modulesMade_ ? KernelModule().ProgramKernel() : nullptr; }

THarmonautMain* THarmonautProgram::MainWindow() const { return windows_ ? windows_->MainWindow() : nullptr; }

bool THarmonautProgram::Start(const std::vector<std::string>& files) {
  if (modulesMade_) return started_;
  InitProgram();
  splash_ = std::make_unique<TSplashForm>();
  ShowSplash(*splash_);
  // The modules in their order: audio (it runs again where an earlier
  // program of this process stopped it; its services are made at their
  // first use), then the kernel with its devices; the set-up and results
  // modules start with their windows below. The main window receives the
  // messages of the sound and MIDI threads.
  modulesMade_ = true;
  AudioModule().Init();
  tHmtKernel& kernel = KernelModule().Init(nullptr, nullptr, false);
  if (OnKernelCreated) OnKernelCreated(kernel);
  tutor_ = std::make_unique<TKernelTutorAdapter>(kernel);
  kernel.SetTutor(tutor_.get());
  try {
    windows_ = CreateMainWindows(kernel);
  } catch (const EPictureMissing& e) {
    ShowErrorBox(SkinPictureMissingText(e.Name).toStdString(), std::string());
    return false;
  } catch (const std::exception& e) {
    ShowErrorBox("The main window could not be created", e.what());
    return false;
  }
  windows_->SetSplash(splash_.get());
  InstallTutorServices();
  SetUserServices(&UserServices());
  ConnectAudioReports();
  ConnectStartDialog(*windows_);
  ConnectMicWindows(*windows_, kernel);
  kernel.SetWindows(windows_->Windows());
  ConnectTutorActions(*windows_, kernel);
  // The commands of the set-up window (made, with its pages, when first
  // opened), the item editors and the results.
  setup_ = ConnectSetupWindow(*windows_, kernel);
  ConnectItemEditors(*windows_);
  ConnectResultsActions(*windows_, kernel, *setup_);
  ConnectExportActions(*windows_, kernel);
  // The kernel's start-up applies the settings and the language, shows the
  // main window in place of the splash, runs the configuration wizard and
  // opens the start dialog.
  if (!KernelModule().Start()) return false;
  OpenDocumentFiles(kernel, files);
  // The start dialog already shows: it is rebuilt for the opened files, as
  // for files dropped on the window.
  if (!files.empty() && kernel.CurrentExercise() == 0) {
    kernel.currentExercise = -1;
    kernel.SelectExercise(0);
  }
  started_ = true;
  return true;
}

void THarmonautProgram::Shutdown() {
  if (!modulesMade_) return;
  AudioModule().ReportNoticesTo(nullptr);
  if (tHmtKernel* kernel = KernelModule().ProgramKernel()) {
    kernel->SetTutor(nullptr);
    kernel->SetWindows(nullptr);
  }
  if (windows_) {
    windows_->SetSplash(nullptr);
    DisconnectExportActions();
    DisconnectResultsActions(*windows_);
  }
  SetUserServices(nullptr);
  ProgressEnd();
  FreeItemEditorWindows();
  setup_.reset();
  windows_.reset();
  tutor_.reset();
  // The modules in the reverse order: the results and set-up windows are
  // gone above; the kernel (its MIDI input first), then the audio layer's
  // threads, in the audio module's order (MIDI, sounds, timer thread,
  // synthesizer loader, output), once nothing that uses them is left.
  KernelModule().Deinit();
  AudioModule().Deinit();
  modulesMade_ = false;
  splash_.reset();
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
