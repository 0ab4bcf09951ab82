// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel needs of the windows above it: the main window, its hidden
// common module (actions, menus, timers, the exercise screen panel) and the
// dialogs that take input while they are open. The kernel reaches controls
// by their typed ids (ControlIds.h); the main window implements this by
// looking up its actions, menu items, labels, tool windows and timers by the
// ids' object names and hands it to the kernel at start-up
// (tHmtKernel::SetWindows). Until then a silent default answers, so the
// kernel runs without a screen.
//
// The sound and MIDI layer is reached through IKernelDevices in the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/ControlIds.h"

class IExerciseScreen;
struct TFileSettingsV5;

// The program settings dialog as the kernel drives it (created once, kept).
class IProgramSettingsDialog {
 public:
  virtual ~IProgramSettingsDialog() = default;
  // Buttons adjusted, first page shown, image lists built.
  virtual void Prepare() {}
  // The transposing-instrument list, entries for +12 down to -26.
  virtual void SetTranspositionEntries(const std::vector<std::string>& entries) {}
  virtual void SetKeepVolumeOnDeviceChange(bool keep) {}
  virtual void SetPage(int page) {}
  virtual void LoadFromSettings(const TFileSettingsV5& settings) {}
  // Shows the dialog modally; 1 = closed with OK.
  virtual int ShowModal() = 0;
  virtual void StoreToSettings(TFileSettingsV5& settings) {}
  // Opens the devices chosen in the dialog; true when they differ from the
  // names given, which it then updates.
  virtual bool ApplyDevices(std::string& midiIn, std::string& midiOut) { return false; }
  // The font of the dialog's font sample.
  virtual void FontSample(std::string& name, int& size, uint8_t& style, int& charset) const {}
};

// Setters of the common module for the options an exercise set-up controls.
enum class tCommonSetter {
  PlayToneOnClick, ShowFirstTone, AutoAnswer, ShowKeySignature, ShowKeyName, EvaluateNoteLength,
  ToneNaming, PlayQuestionLimit, AutoNewQuestion, AutoNewQuestionDelay, AutoReplayQuestion,
  AutoReplayDelay, AnswerTimeLimit, AnswerInputMode
};

class IKernelWindows {
 public:
  virtual ~IKernelWindows() = default;

  // Controls (actions, menu items, labels, tool windows) by id.
  // A miss (an id whose control does not exist, or in a stand-in one whose
  // state was never set) reads as off: Checked, Enabled and TimerRunning are
  // false, Caption is empty, TimerTag is 0; setting it and executing it do
  // nothing. The real windows also log a warning, once per id.
  virtual void SetEnabled(tControlId id, bool on) {}
  virtual void SetVisible(tControlId id, bool on) {}
  virtual void SetChecked(tControlId id, bool on) {}
  virtual bool Checked(tControlId id) const { return false; }
  virtual bool Enabled(tControlId id) const { return false; }
  // Triggers an action (its handler runs).
  virtual void Execute(tControlId id) {}
  virtual void SetCaption(tControlId id, const std::string& text) {}
  virtual void SetHint(tControlId id, const std::string& text) {}
  virtual std::string Caption(tControlId id) const { return {}; }

  // Timers of the common module by id.
  virtual void StartTimer(tControlId id) {}
  virtual void StopTimer(tControlId id) {}
  virtual bool TimerRunning(tControlId id) const { return false; }
  // A timer's counter (its Tag): the answer-time-limit timer counts the
  // seconds left.
  virtual int TimerTag(tControlId id) const { return 0; }

  // The main window's caption as a whole.
  virtual void SetMainCaption(const std::string& text) {}

  // The shared exercise screen (Panel1 of the common module); nullptr until
  // the common module exists.
  virtual IExerciseScreen* ExerciseScreen() { return nullptr; }
  // Moves the exercise screen into the main window (true) or back into the
  // common module (false).
  virtual void ShowExerciseScreen(bool inMainWindow) {}
  // Moves the start dialog's panel into the main window (true) or back (false).
  virtual void ShowStartPanel(bool inMainWindow) {}
  virtual void StopIntroMusic() {}
  virtual void RefreshTrainingModes() {}
  virtual void SelectTrainingMode() {}

  // Setters of the common module (show the value in the menus and hand it to
  // the current exercise).
  virtual void CommonSetter(tCommonSetter which, int value) {}
  virtual void UpdateExerciseTime() {}
  virtual void UpdateResultsWindow() {}
  virtual void SetTempoSpin(int tempo) {}

  // Displays fed by the dispatch.
  virtual void SetMetronomeBeat(int beat, int beatsInBar) {}
  virtual void SetPitchMeterReading(int cents, int tone) {}
  virtual void SetWavePeak(int level) {}
  // Lights the MIDI-in lamp and restarts its off timer.
  virtual void LightMidiInLed() {}

  // Dialogs that take input while open.
  virtual void SettingsTakeMidiInput(int32_t message) {}
  virtual void SettingsPreviewBeat(int32_t value) {}
  virtual bool ChordEditorOpen() const { return false; }
  virtual void ChordEditorMidiIn(int32_t message) {}
  virtual void WizardShowClap() {}
  virtual void WizardShowPitch(int tone, int cents, double frequency) {}
  virtual void WizardSetLevel(int level) {}
  virtual void TunerReading(int tone, int cents, double frequency) {}

  // Shows tip number (the tips window); returns its "don't show again" state.
  virtual bool ShowTip(int number, bool cancelButton, bool defaultValue) { return defaultValue; }

  // An input box (caption, prompt, default in text); false on Cancel.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) { return false; }

  // --- applying and saving the program settings
  virtual void ScreenSize(int& width, int& height) const {
    width = 1920;
    height = 1080;
  }
  // The main window: state 0 normal, 1 minimized, 2 maximized; its bounds.
  virtual int MainWindowState() const { return 0; }
  virtual bool MainWindowBounds(int& left, int& top, int& width, int& height) const { return false; }
  virtual void ApplyViewSettings() {}
  // Colour of every form except dialogs and forms with Tag 1 (LCL BGR value).
  virtual void SetFormsColor(uint32_t color) {}
  // The theme's system font; false when there is none.
  virtual bool SystemFont(std::string& name, int& size) const { return false; }
  // The main window's font and the common module's program font.
  virtual void ApplyProgramFont(const std::string& name, int size, uint8_t style, int charset) {}
  // The stored metronome-sound and metronome-visible states, without toggling.
  virtual void ApplyMetronomeStates() {}
  virtual void ApplyClapTipState() {}
  virtual void RunConfigWizardAtStart() {}
  // Ticks item index of a menu (the radio items of the guitar tunings).
  virtual void CheckMenuItem(tControlId menu, int index) {}
  // The mouse cursor over the first staff: a registered cursor number, 0 the arrow.
  virtual void SetStaffCursor(int number) {}
  // Repaints the keyboard picture (when asked) and both staffs.
  virtual void RepaintInstruments(bool keyboard) {}
  virtual void SetBusyCursor(bool busy) {}
  // The settings dialog, created on first use; nullptr when it cannot be made.
  virtual IProgramSettingsDialog* ProgramSettingsDialog() { return nullptr; }

  // --- the windows' steps of the start-up, in the order the kernel runs them
  // The note-input cursors and the start dialog's glyphs; throws on error.
  virtual void LoadCursorsAndImages() {}
  // The main window's table of tool windows (the view actions' Tags).
  virtual void FillToolWindowTable() {}
  // The five exercise-control actions (new question .. stop) take the text
  // of their own shortcut as their hint.
  virtual void FillExCtrlActions() {}
  // The main window's minimum size.
  virtual void SetMainMinimumSize(int width, int height) {}
  // Every push button of the start-up windows gets the one height.
  virtual void AdjustButtonsOfAllForms() {}
  // The start dialog's first info-board line gets a blank and the name.
  virtual void AddUserToInfoBoard(const std::string& userName) {}
  // Shows the main window at the stored place (window position 0).
  virtual void ShowMainWindow() {}
  // Shows the configuration wizard that RunConfigWizardAtStart prepared,
  // modally, and releases it: -1 when none was prepared or it has no page,
  // 1 when it closed with OK, 0 otherwise.
  virtual int ShowPreparedConfigWizard() { return -1; }
  // The update check of the Help menu.
  virtual void OpenUpdateCheck() {}
  // The start dialog's own start (its panel, the intro).
  virtual void ShowStartDialogAtStart() {}
};

// The MIDI, sequencer and microphone services the kernel drives.
class IKernelDevices {
 public:
  virtual ~IKernelDevices() = default;
  // Sequencer and MIDI output.
  virtual void StopPlayback() {}
  virtual void SetMidiVolume(uint16_t volume) {}
  virtual void SetPlayTempo(int tempo) {}
  virtual void SetClapSoundKind(int kind) {}
  // MIDI input routing (0 nobody, 1..12 an exercise, 15 settings, 16 chord editor).
  virtual void StartMidiInput(int target) { midiTarget_ = target; }
  virtual void StopMidiInput() { midiTarget_ = 0; }
  virtual int MidiInTarget() const { return midiTarget_; }
  virtual void AddHeldNote(uint8_t note) {}
  virtual void RemoveHeldNote(uint8_t note) {}
  // One on/off bit per controller: True only on the rising edge.
  virtual bool ControllerSwitchOn(uint8_t controller, uint8_t value);
  // Microphone (mode 0 = off).
  virtual bool StartMicInput(int mode) { micMode_ = mode; return true; }
  virtual void StopMicInput() { micMode_ = 0; }
  virtual int MicInputMode() const { return micMode_; }
  // Pitch of a filled microphone buffer (below 10 = no pitch; 0 = no tone).
  virtual int GetMidiTone(int bufferIndex, int32_t& cents, double& frequency) {
    cents = 0;
    frequency = 0;
    return 0;
  }
  virtual void CloseMicInput() {}

  // --- settings: volumes, devices, sounds
  // The MIDI output volume as stored (nothing is sent).
  virtual void StoreMidiVolume(uint16_t volume) { midiVolume_ = volume, midiVolumeActive_ = true; }
  virtual bool MidiVolumeActive() const { return midiVolumeActive_; }
  virtual uint16_t MidiVolume() const { return midiVolume_; }
  virtual void SetWaveVolume(uint16_t volume) { waveVolume_ = volume; }
  virtual uint16_t WaveVolume() const { return waveVolume_; }
  virtual void AddMidiInNoneEntry() {}
  virtual bool ChangeMidiInDevice(const std::string& name) { return true; }
  virtual bool ChangeMidiOutDevice(const std::string& name) { return true; }
  // program and channel are MIDI data (0..127 and 0..15).
  virtual void SendProgramChange(uint8_t program, uint8_t channel) {}
  virtual void SetMetronomeSound(bool on) {}
  virtual void SetMicSensitivity(int clap, int pitch, bool highResolution) {}
  virtual void LoadClapSound() {}
  // The sounds, transposition and volume of the settings that the MIDI
  // output plays with (after the settings dialog changed them).
  virtual void ApplySoundSettings(const TFileSettingsV5& settings) {}
  virtual void ResetCallDelay(int milliseconds) {}

 protected:
  int midiTarget_ = 0;
  int micMode_ = 0;
  uint16_t midiVolume_ = 0;
  bool midiVolumeActive_ = false;
  uint16_t waveVolume_ = 0;
  uint8_t controllerBits_[16] = {};
};
