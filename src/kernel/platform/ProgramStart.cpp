// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/platform/ProgramStart.h"

#include <exception>

#include "audio/AudioModule.h"
#include "audio/WindowMessages.h"
#include "audio/platform/MicStream.h"
#include "audio/platform/MidiPorts.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Convert.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataFolders.h"
#include "data/LocaleDates.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"
#include "data/SharedRegistry.h"
#include "exercises/ExerciseServices.h"
#include "kernel/ExerciseClasses.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/KernelEvents.h"
#include "kernel/platform/MicEventRing.h"

TProgramObjects::TProgramObjects() = default;
TProgramObjects::~TProgramObjects() { ShutdownProgram(*this); }

void InitProgram() {
  FillLocaleNames();
  CreateSharedRegistry();
  InitDataPaths();
  InitDocumentsFolder();
  // A user without stored settings gets window places that fit the screen
  // and the main window's tool windows switched on (the last byte of each
  // entry of the tool-bar layout is its stored visible flag).
  SetDefaultWindowFitter([](TFileSettingsV5& defaults) {
    FitDefaultWindowsToScreen(defaults);
    for (auto& entry : defaults.ToolBars) entry[21] = 1;
  });
}

void CreateKernel(TProgramObjects& p, IKernelWindows* windows, IKernelTutor* tutor, bool receiveMessages) {
  // The audio layer runs again where an earlier program of this process
  // stopped it; its services are made at their first use.
  AudioModule().Init();
  RegisterBuiltInExerciseClasses();
  p.Kernel = std::make_unique<tHmtKernel>();
  tHmtKernel& k = *p.Kernel;
  k.SetWindows(windows);
  k.SetTutor(tutor);
  SetExerciseKernel(&k);
  try {
    k.firstStart = k.firstStartWizard = ReadFirstTimeFlag();
  } catch (const std::exception& e) {
    ShowErrorBox("Error reading from registry", e.what());
  }

  p.Devices = std::make_unique<TAudioDevices>();
  k.SetDevices(p.Devices.get());
  SetExerciseSound(&p.Devices->Sound());
  ConnectMicEvents(p.Devices->MicEvents(), k);
  if (receiveMessages) {
    p.Receiver = std::make_unique<TKernelMessageReceiver>(k);
    MainWindowPoster().SetReceiver(p.Receiver.get());
  }
  std::string output, input;
  uint16_t delay = 0;
  try {
    ReadMidiValues(output, input, delay);
  } catch (const std::exception& e) {
    ShowErrorBox("Error reading from registry", e.what());
  }
  OutputDeviceName = output;
  InputDeviceName = input;
  p.Devices->OpenStoredDevices(output, input);
}

bool StartKernel(TProgramObjects& p) {
  if (!p.Kernel || !p.Kernel->InitKernel()) return false;
  p.Devices->ApplySettings(ProgramSettingsRec);
  return true;
}

void OpenDocumentFiles(tHmtKernel& kernel, const std::vector<std::string>& files) {
  for (const std::string& f : files) kernel.OpenDocumentFile(f);
}

void ShutdownProgram(TProgramObjects& p) {
  if (!p.Kernel) return;
  const bool firstStart = p.Kernel->FirstStart();
  p.Kernel->ShutdownKernel();
  MainWindowPoster().SetReceiver(nullptr);
  p.Receiver.reset();
  SetExerciseSound(nullptr);
  p.Kernel->SetDevices(nullptr);
  p.Devices.reset();
  SetExerciseKernel(nullptr);
  p.Kernel.reset();
  // The audio layer's threads end with the program, in the module's order
  // (sounds, timer thread, synthesizer loader, output), once nothing that
  // uses them is left.
  AudioModule().Deinit();
  // After a first start every user of the computer may change the store.
  if (firstStart && !SettingsStoreFolder.empty()) MacSetFilePermissions(SettingsStoreFolder + "reg.ini");
}
