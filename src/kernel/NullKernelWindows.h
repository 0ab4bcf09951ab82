// SPDX-License-Identifier: GPL-3.0-or-later
// The windows where there is no screen: every role of IKernelWindows
// answered silently. A control reads as off (the interface's rule for a
// miss), nothing is shown, no dialog opens (a tip keeps its default, an
// input box is cancelled, no settings dialog exists), the screen is a
// full-HD one. The kernel uses it until the windows are handed over;
// THeadlessWindows and the tests' windows build on it.
//
// TNullProgramSettingsDialog is the settings dialog answered the same way:
// it loads and stores nothing, closes as cancelled, changes no device and
// names no font; the tests' dialogs build on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/KernelWindows.h"

class TNullKernelWindows : public IKernelWindows {
 public:
  // --- IKernelControls
  void SetEnabled(tControlId, bool) override {}
  void SetVisible(tControlId, bool) override {}
  void SetChecked(tControlId, bool) override {}
  bool Checked(tControlId) const override { return false; }
  bool Enabled(tControlId) const override { return false; }
  void Execute(tControlId) override {}
  void SetCaption(tControlId, const std::string&) override {}
  void SetHint(tControlId, const std::string&) override {}
  std::string Caption(tControlId) const override { return {}; }
  void CheckMenuItem(tControlId, int) override {}
  void StartTimer(tControlId) override {}
  void StopTimer(tControlId) override {}
  bool TimerRunning(tControlId) const override { return false; }
  int TimerTag(tControlId) const override { return 0; }

  // --- IKernelMainView
  void SetMainCaption(const std::string&) override {}
  IExerciseScreen* ExerciseScreen() override { return nullptr; }
  void ShowExerciseScreen(bool) override {}
  void ShowStartPanel(bool) override {}
  void StopIntroMusic() override {}
  void RefreshTrainingModes() override {}
  void SelectTrainingMode() override {}
  void CommonSetter(tCommonSetter, int) override {}
  void UpdateExerciseTime() override {}
  void UpdateResultsWindow() override {}
  void SetTempoSpin(int) override {}
  void SetStaffCursor(int) override {}
  void RepaintInstruments(bool) override {}
  void SetBusyCursor(bool) override {}

  // --- IKernelInputWindows
  void SetMetronomeBeat(int, int) override {}
  void SetPitchMeterReading(int, int) override {}
  void SetWavePeak(int) override {}
  void LightMidiInLed() override {}
  void SettingsTakeMidiInput(int32_t) override {}
  void SettingsPreviewBeat(int32_t) override {}
  bool ChordEditorOpen() const override { return false; }
  void ChordEditorMidiIn(int32_t) override {}
  void WizardShowClap() override {}
  void WizardShowPitch(int, int, double) override {}
  void WizardSetLevel(int) override {}
  void TunerReading(int, int, double) override {}

  // --- IKernelViewSettings
  void ScreenSize(int& width, int& height) const override {
    width = kScreenWidth;
    height = kScreenHeight;
  }
  int MainWindowState() const override { return 0; }
  bool MainWindowBounds(int&, int&, int&, int&) const override { return false; }
  void ApplyViewSettings() override {}
  void SetFormsColor(uint32_t) override {}
  bool SystemFont(std::string&, int&) const override { return false; }
  void ApplyProgramFont(const std::string&, int, uint8_t, int) override {}
  void ApplyMetronomeStates() override {}
  void ApplyClapTipState() override {}
  void RunConfigWizardAtStart() override {}
  IProgramSettingsDialog* ProgramSettingsDialog() override { return nullptr; }

  // --- IKernelStartUpWindows
  void LoadCursorsAndImages() override {}
  void FillToolWindowTable() override {}
  void FillExCtrlActions() override {}
  void SetMainMinimumSize(int, int) override {}
  void AdjustButtonsOfAllForms() override {}
  void AddUserToInfoBoard(const std::string&) override {}
  void ShowMainWindow() override {}
  int ShowPreparedConfigWizard() override { return -1; }
  void OpenUpdateCheck() override {}
  void ShowStartDialogAtStart() override {}

  // --- IKernelPrompts
  bool ShowTip(int, bool, bool defaultValue) override { return defaultValue; }
  bool InputBox(const std::string&, const std::string&, std::string&) override { return false; }

  // The screen assumed where none can be asked.
  static constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
};

class TNullProgramSettingsDialog : public IProgramSettingsDialog {
 public:
  void Prepare() override {}
  void SetTranspositionEntries(const std::vector<std::string>&) override {}
  void SetKeepVolumeOnDeviceChange(bool) override {}
  void SetPage(int) override {}
  void LoadFromSettings(const TFileSettingsV5&) override {}
  int ShowModal() override { return 0; }
  void StoreToSettings(TFileSettingsV5&) override {}
  bool ApplyDevices(std::string&, std::string&) override { return false; }
  void FontSample(std::string&, int&, uint8_t&, int&) const override {}
};
