// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/KernelModule.h"

#include <exception>

#include "audio/AudioModule.h"
#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"
#include "data/SharedRegistry.h"
#include "exercises/ExerciseServices.h"
#include "kernel/ExerciseClasses.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "kernel/NullKernelDevices.h"
#include "kernel/NullKernelTutor.h"
#include "kernel/NullKernelWindows.h"
#include "kernel/platform/AudioDevices.h"
#include "kernel/platform/KernelEvents.h"

// The silent objects live as long as the module. Kernel, Devices and Receiver are freed one by one
// in Deinit.
struct TKernelModule::TImpl {
  TNullKernelWindows SilentWindows;
  TNullKernelDevices SilentDevices;
  TNullKernelTutor SilentTutor;
  TLanguageBinder LanguageBinder;
  // Freed in the stop order, never by the destructor's member order alone.
  std::unique_ptr<tHmtKernel> Kernel;
  std::unique_ptr<TAudioDevices> Devices;
  std::unique_ptr<TKernelMessageReceiver> Receiver;
};

TKernelModule::TKernelModule() : impl_(std::make_unique<TImpl>()) {}
// The module returned by KernelModule() is never deleted, so this destructor runs only for modules
// made elsewhere.
TKernelModule::~TKernelModule() { Deinit(); }

TKernelModule& KernelModule() {
  // Allocated once and never deleted.
  static auto* module = new TKernelModule;  // kernels made outside the program may outlive statics
  return *module;
}

IKernelWindows& TKernelModule::SilentWindows() { return impl_->SilentWindows; }
IKernelDevices& TKernelModule::SilentDevices() { return impl_->SilentDevices; }
IKernelTutor& TKernelModule::SilentTutor() { return impl_->SilentTutor; }
TLanguageBinder& TKernelModule::LanguageBinder() { return impl_->LanguageBinder; }

tHmtKernel* TKernelModule::ProgramKernel() const { return impl_->Kernel.get(); }
TAudioDevices* TKernelModule::Devices() const { return impl_->Devices.get(); }

// Uses default-made device parts.
tHmtKernel& TKernelModule::Init(IKernelWindows* windows, IKernelTutor* tutor, bool receiveMessages) {
  return Init(windows, tutor, receiveMessages, TAudioDeviceParts{});
}

tHmtKernel& TKernelModule::Init(IKernelWindows* windows, IKernelTutor* tutor, bool receiveMessages,
                                TAudioDeviceParts parts) {
  // A second call returns the existing kernel and ignores its new arguments.
  if (impl_->Kernel) return *impl_->Kernel;
  RegisterBuiltInExerciseClasses();
  impl_->Kernel = std::make_unique<tHmtKernel>();
  tHmtKernel& k = *impl_->Kernel;
  k.SetWindows(windows);
  k.SetTutor(tutor);
  SetExerciseKernel(&k);
  try {
    // If the flag cannot be read, an error box is shown and both flags keep the values the kernel
    // was made with.
    k.firstStart = k.firstStartWizard = ReadFirstTimeFlag();
  } catch (const std::exception& e) {
    ShowErrorBox(RegistryErrorTitle(e), e.what());
  }

  impl_->Devices = std::make_unique<TAudioDevices>(std::move(parts));
  TAudioDevices& devices = *impl_->Devices;
  k.SetDevices(&devices);
  SetExerciseSound(&devices.Sound());
  ConnectMicEvents(devices.MicEvents(), k);
  if (receiveMessages) {
    // The receiver exists only when receiveMessages is true, and the poster is pointed at it right
    // away.
    impl_->Receiver = std::make_unique<TKernelMessageReceiver>(k);
    MainWindowPoster().SetReceiver(impl_->Receiver.get());
  }
  std::string output, input;
  uint16_t delay = 0;
  try {
    // If reading fails, an error box is shown and the empty device names are passed on.
    ReadMidiValues(output, input, delay);
  } catch (const std::exception& e) {
    ShowErrorBox(RegistryErrorTitle(e), e.what());
  }
  OutputDeviceName = output;
  InputDeviceName = input;
  devices.OpenStoredDevices(output, input);
  return k;
}

bool TKernelModule::Start() {
  // Returns false without an earlier Init. Devices exists whenever Kernel does, because Init makes
  // both.
  if (!impl_->Kernel || !impl_->Kernel->InitKernel()) return false;
  impl_->Devices->ApplySettings(ProgramSettingsRec);
  return true;
}

void TKernelModule::Deinit() {
  // After the first run Kernel is null, so any further call returns here.
  if (!impl_->Kernel) return;
  tHmtKernel& k = *impl_->Kernel;
  // Read before the kernel is freed in step 5.
  const bool firstStart = k.FirstStart();
  // 1. No MIDI packet reaches the kernel from here on.
  AudioModule().CloseMidiIn();
  // 2. The kernel's own shutdown.
  k.ShutdownKernel();
  // 3. Posted messages find no receiver.
  MainWindowPoster().SetReceiver(nullptr);
  impl_->Receiver.reset();
  // 4. The devices.
  SetExerciseSound(nullptr);
  // The kernel's device pointer is cleared before the devices are freed, so it never points at
  // freed devices.
  k.SetDevices(nullptr);
  impl_->Devices.reset();
  // 5. The kernel.
  SetExerciseKernel(nullptr);
  impl_->Kernel.reset();
  // 6. After a first start every user of the computer may change the store.
  if (firstStart && !SettingsStoreFolder.empty()) MacSetFilePermissions(SettingsStoreFolder + "reg.ini");
}
