// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows as the start-up wires them: the hidden common module
// and the main window, created together for one kernel. The result hands
// the kernel its view of the windows (IKernelWindows, for
// tHmtKernel::SetWindows) and lets the other window modules plug in what
// only they know (the start dialog's panel, the option setters, ...).
//
// Start-up order: CreateMainWindows(kernel); kernel.SetWindows(w->Windows());
// ... InitKernel shows w->MainWindow(). Shutdown: kernel.SetWindows(nullptr)
// before the TMainWindows object is destroyed (the main window goes first,
// so no exercise timer runs while it is being destroyed).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "kernel/KernelWindows.h"

class QObject;
class QString;
class QWidget;
class THarmonautMain;
class TMenuDialog;
class TSplashForm;
class tMainControls;
class tHmtKernel;
class tHmtMainCommon;

// What other modules supply; an empty function does nothing.
struct tMainWindowHooks {
  // The option setters of the common module (option menus); when empty the
  // two delay setters still set their timers and menus.
  std::function<void(tCommonSetter which, int value)> CommonSetter;
  // The start dialog: its panel is moved in by ShowStartPanel.
  QWidget* StartPanel = nullptr;
  std::function<void()> StopIntroMusic, RefreshTrainingModes, SelectTrainingMode;
  // Result displays and tool windows.
  std::function<void()> UpdateResultsWindow;
  std::function<void(int beat, int beatsInBar)> MetronomeBeat;
  std::function<void(int cents, int tone)> PitchMeterReading;
  // Dialogs that take input while open.
  std::function<void(int32_t)> SettingsTakeMidiInput, SettingsPreviewBeat, ChordEditorMidiIn;
  std::function<bool()> ChordEditorOpen;
  std::function<void()> WizardShowClap;
  std::function<void(int tone, int cents, double frequency)> WizardShowPitch, TunerReading;
  std::function<void(int level)> WizardSetLevel;
};

class TMainWindows {
 public:
  virtual ~TMainWindows() = default;
  virtual IKernelWindows* Windows() = 0;
  virtual THarmonautMain* MainWindow() = 0;
  virtual tHmtMainCommon* Common() = 0;
  virtual tMainWindowHooks& Hooks() = 0;
  // The object of a control the kernel drives, by id or by any name the
  // kernel's lookup knows (actions also under their menu items' names,
  // timers also under their older names); nullptr when there is none. Does
  // not report a miss.
  virtual QObject* Control(tControlId id) const = 0;
  virtual QObject* Control(const QString& name) const = 0;
  // The option menus, key commands and result displays of the windows.
  virtual tMainControls* Controls() { return nullptr; }
  // The start dialog, whose panel the main window shows while exercise 0 is
  // current (created with the windows; the program supplies its tutor
  // headers).
  virtual TMenuDialog* StartDialog() { return nullptr; }
  // The splash window that the about command shows again (the program's).
  virtual void SetSplash(TSplashForm* splash) {}
  // True once the kernel's settings step has decided about the
  // configuration wizard (RunConfigWizardAtStart ran).
  virtual bool ConfigWizardChecked() const { return false; }
  // Shows the wizard prepared at start-up modally once the main window is
  // visible and frees it. True when it was shown and closed with OK.
  virtual bool RunPreparedConfigWizard() { return false; }
};

// Creates the common module, then the main window (its message receiver is
// installed for the sound and MIDI threads). Nothing is shown yet.
std::unique_ptr<TMainWindows> CreateMainWindows(tHmtKernel& kernel);
