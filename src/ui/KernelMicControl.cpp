// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/KernelMicControl.h"

#include <QAction>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

#include "audio/AudioAnalysis_Mic.h"
#include "audio/WaveInput.h"
#include "audio/platform/AudioDeviceList.h"
#include "data/MessageBox.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/platform/AudioDevices.h"
#include "ui/GuitarTunerUnit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/MicWizard.h"
#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The program's own microphone input, when the kernel runs on it.
TMicInput* OwnMicInput(tHmtKernel& kernel) {
  auto* devices = dynamic_cast<TAudioDevices*>(&kernel.Devices());
  return devices ? &devices->Mic() : nullptr;
}

}  // namespace

bool TKernelMicControl::StartMicInput(int mode) { return kernel_.Devices().StartMicInput(mode); }
void TKernelMicControl::StopMicInput() { kernel_.Devices().StopMicInput(); }
int TKernelMicControl::MicInputMode() const { return kernel_.Devices().MicInputMode(); }

// The input opens by itself at its next start; pausing never closes it.
bool TKernelMicControl::InitWave() { return true; }
void TKernelMicControl::CloseWave() { kernel_.Devices().CloseMicInput(); }

void TKernelMicControl::SetMicSensitivity(int clapLevel, int pitchLevel, bool highResolution) {
  kernel_.Devices().SetMicSensitivity(clapLevel, pitchLevel, highResolution);
}

void TKernelMicControl::SetHarmonicsConfig(int config) {
  if (TMicInput* mic = OwnMicInput(kernel_)) mic->SetHarmonicsConfig(config);
}

double TKernelMicControl::PitchSalience() const {
  TMicInput* mic = OwnMicInput(kernel_);
  return mic ? mic->Pitch().LastSalience() : 0.0;
}

void TKernelMicControl::ResetClapMeasure() {
  if (TMicInput* mic = OwnMicInput(kernel_)) mic->Claps().ResetMeasure();
}

TClapMeasure TKernelMicControl::ClapMeasure() const {
  TMicInput* mic = OwnMicInput(kernel_);
  if (!mic) return {};
  return {mic->Claps().WeakestClap(), mic->Claps().StrongestNonClap(), mic->Claps().MeasuredClaps()};
}

void TKernelMicControl::SetConcertPitch(double hertz) {
  if (TMicInput* mic = OwnMicInput(kernel_)) mic->SetConcertPitch(hertz);
}

void TKernelMicControl::OpenSoundSettings() {
  // The desktop's mixer for the sound server, when it is installed; the
  // command is fixed, nothing of the user's goes into it.
  const QString mixer = QStandardPaths::findExecutable("pavucontrol");
  if (!mixer.isEmpty() && QProcess::startDetached(mixer, {"--tab=4"})) return;
  ShowMessageBox("Microphone", "",
                 "Open the sound settings of your desktop, choose the microphone as the input and raise its level.",
                 0);
}

void TKernelMicControl::ShowDeviceReport() { ShowAudioDeviceReport(); }

int TKernelMicControl::InputDeviceCount() const {
#ifdef __SANITIZE_ADDRESS__
  // ALSA loads its plugins to list the devices and unloads them again; what
  // their initialisers allocate stays behind in an unloaded module, which a
  // leak suppression can't name.
  __lsan::ScopedDisabler alsaPlugins;
#endif
  const std::unique_ptr<IAudioDeviceList> list = MakePortAudioDeviceList();
  std::string error;
  const std::vector<TAudioHostApiEntry> apis = list->HostApis(error);
  int count = 0;
  for (size_t api = 0; api < apis.size(); ++api)
    for (const TAudioDeviceEntry& d : list->Devices(int(api)))
      if (d.MaxInputChannels > 0) ++count;
  return count;
}

void ConnectMicWindows(TMainWindows& windows, tHmtKernel& kernel) {
  THarmonautMain* main = windows.MainWindow();
  tHmtMainCommon* common = windows.Common();
  if (!main || !common) return;
  auto mic = std::make_shared<TKernelMicControl>(kernel);

  // The wizard: its action is on the Options menu and a tool button, and the
  // microphone answer input runs it when the microphone was never set up.
  if (QAction* wizard = common->Action("Action_MicrophoneTuneWiz")) {
    wizard->setVisible(true);
    wizard->setEnabled(true);
  }
  common->SetActionHandler("Action_MicrophoneTuneWiz",
                           [mic, main](QAction*, tCallKind) { ShowMicrophoneWizard(*mic, main); });

  // The tuner's menu item stays hidden as the main window made it; its
  // handler is the microphone's tuner.
  if (QAction* tuner = main->findChild<QAction*>("Menub_ShowGuitarTuner")) tuner->setEnabled(true);
  common->BindClick("Menub_ShowGuitarTuner", [mic, main](QObject*) {
    const int before = mic->MicInputMode();
    ShowGuitarTuner(*mic, main);
    if (before > 0) mic->StartMicInput(before);
  });

  tMainWindowHooks& hooks = windows.Hooks();
  hooks.WizardShowPitch = [](int tone, int cents, double frequency) { MicWizardShowTone(tone, cents, frequency); };
  hooks.WizardShowClap = [] { MicWizardShowClap(); };
  hooks.WizardSetLevel = [](int level) { MicWizardSetLevel(level); };
  hooks.TunerReading = [](int tone, int cents, double frequency) {
    if (OpenGuitarTuner()) SetTunerReading(tone, cents, frequency);
  };
}
