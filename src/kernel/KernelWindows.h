// SPDX-License-Identifier: GPL-3.0-or-later
// What the kernel needs of the windows above it: the main window, its hidden
// common module (actions, menus, timers, the exercise screen panel) and the
// dialogs that take input while they are open. The kernel reaches controls
// by their typed ids (ControlIds.h). The view is split by role (controls,
// main view, input windows, view settings, start-up, prompts), each a few
// pure methods; IKernelWindows gathers them. The main window implements it
// by looking up its actions, menu items, labels, tool windows and timers by
// the ids' object names and hands it to the kernel at start-up
// (tHmtKernel::SetWindows). Until then the null windows answer
// (NullKernelWindows.h), so the kernel runs without a screen.
//
// The sound and MIDI layer is reached through IKernelDevices in the same way
// (its roles and null devices are below and in NullKernelDevices.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/ControlIds.h"

class IExerciseScreen;
struct TFileSettingsV5;

// The program settings dialog as the kernel drives it (created once, kept).
// TNullProgramSettingsDialog (NullKernelWindows.h) is the silent one.
class IProgramSettingsDialog {
 public:
  virtual ~IProgramSettingsDialog() = default;
  // Buttons adjusted, first page shown, image lists built.
  virtual void Prepare() = 0;
  // The transposing-instrument list, entries for +12 down to -26.
  virtual void SetTranspositionEntries(const std::vector<std::string>& entries) = 0;
  virtual void SetKeepVolumeOnDeviceChange(bool keep) = 0;
  virtual void SetPage(int page) = 0;
  virtual void LoadFromSettings(const TFileSettingsV5& settings) = 0;
  // Shows the dialog modally; 1 = closed with OK.
  virtual int ShowModal() = 0;
  virtual void StoreToSettings(TFileSettingsV5& settings) = 0;
  // Opens the devices chosen in the dialog; true when they differ from the
  // names given, which it then updates.
  virtual bool ApplyDevices(std::string& midiIn, std::string& midiOut) = 0;
  // The font of the dialog's font sample.
  virtual void FontSample(std::string& name, int& size, uint8_t& style, int& charset) const = 0;
};

// Setters of the common module for the options an exercise set-up controls.
enum class tCommonSetter {
  PlayToneOnClick, ShowFirstTone, AutoAnswer, ShowKeySignature, ShowKeyName, EvaluateNoteLength,
  ToneNaming, PlayQuestionLimit, AutoNewQuestion, AutoNewQuestionDelay, AutoReplayQuestion,
  AutoReplayDelay, AnswerTimeLimit, AnswerInputMode
};

// The windows' controls and the common module's timers, by id.
// A miss (an id whose control does not exist, or in a stand-in one whose
// state was never set) reads as off: Checked, Enabled and TimerRunning are
// false, Caption is empty, TimerTag is 0; setting it, executing it and
// ticking an item of it do nothing. The real windows also log a warning,
// once per id.
class IKernelControls {
 public:
  virtual ~IKernelControls() = default;
  virtual void SetEnabled(tControlId id, bool on) = 0;
  virtual void SetVisible(tControlId id, bool on) = 0;
  virtual void SetChecked(tControlId id, bool on) = 0;
  virtual bool Checked(tControlId id) const = 0;
  virtual bool Enabled(tControlId id) const = 0;
  // Triggers an action (its handler runs).
  virtual void Execute(tControlId id) = 0;
  virtual void SetCaption(tControlId id, const std::string& text) = 0;
  virtual void SetHint(tControlId id, const std::string& text) = 0;
  virtual std::string Caption(tControlId id) const = 0;
  // Ticks item index of a menu (the radio items of the guitar tunings).
  virtual void CheckMenuItem(tControlId menu, int index) = 0;

  virtual void StartTimer(tControlId id) = 0;
  virtual void StopTimer(tControlId id) = 0;
  virtual bool TimerRunning(tControlId id) const = 0;
  // A timer's counter (its Tag): the answer-time-limit timer counts the
  // seconds left.
  virtual int TimerTag(tControlId id) const = 0;
};

// The main window as the current exercise shows in it: its caption, the
// exercise screen or the start dialog's panel, the options of the common
// module, the tempo, the pictures and the cursor.
class IKernelMainView {
 public:
  virtual ~IKernelMainView() = default;
  // The main window's caption as a whole.
  virtual void SetMainCaption(const std::string& text) = 0;
  // The shared exercise screen (Panel1 of the common module); nullptr until
  // the common module exists.
  virtual IExerciseScreen* ExerciseScreen() = 0;
  // Moves the exercise screen into the main window (true) or back into the
  // common module (false).
  virtual void ShowExerciseScreen(bool inMainWindow) = 0;
  // Moves the start dialog's panel into the main window (true) or back (false).
  virtual void ShowStartPanel(bool inMainWindow) = 0;
  virtual void StopIntroMusic() = 0;
  virtual void RefreshTrainingModes() = 0;
  virtual void SelectTrainingMode() = 0;
  // Setters of the common module (show the value in the menus and hand it to
  // the current exercise).
  virtual void CommonSetter(tCommonSetter which, int value) = 0;
  virtual void UpdateExerciseTime() = 0;
  virtual void UpdateResultsWindow() = 0;
  virtual void SetTempoSpin(int tempo) = 0;
  // The mouse cursor over the first staff: a registered cursor number, 0 the arrow.
  virtual void SetStaffCursor(int number) = 0;
  // Repaints the keyboard picture (when asked) and both staffs.
  virtual void RepaintInstruments(bool keyboard) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
};

// The displays and the open dialogs that the dispatch of MIDI, playback and
// microphone events feeds.
class IKernelInputWindows {
 public:
  virtual ~IKernelInputWindows() = default;
  virtual void SetMetronomeBeat(int beat, int beatsInBar) = 0;
  virtual void SetPitchMeterReading(int cents, int tone) = 0;
  virtual void SetWavePeak(int level) = 0;
  // Lights the MIDI-in lamp and restarts its off timer.
  virtual void LightMidiInLed() = 0;
  virtual void SettingsTakeMidiInput(int32_t message) = 0;
  virtual void SettingsPreviewBeat(int32_t value) = 0;
  virtual bool ChordEditorOpen() const = 0;
  virtual void ChordEditorMidiIn(int32_t message) = 0;
  virtual void WizardShowClap() = 0;
  virtual void WizardShowPitch(int tone, int cents, double frequency) = 0;
  virtual void WizardSetLevel(int level) = 0;
  virtual void TunerReading(int tone, int cents, double frequency) = 0;
};

// Applying and saving the program settings: the screen, the main window's
// place, colours and fonts, the settings dialog.
class IKernelViewSettings {
 public:
  virtual ~IKernelViewSettings() = default;
  virtual void ScreenSize(int& width, int& height) const = 0;
  // The main window: state 0 normal, 1 minimized, 2 maximized; its bounds.
  virtual int MainWindowState() const = 0;
  virtual bool MainWindowBounds(int& left, int& top, int& width, int& height) const = 0;
  virtual void ApplyViewSettings() = 0;
  // Colour of every form except dialogs and forms with Tag 1 (LCL BGR value).
  virtual void SetFormsColor(uint32_t color) = 0;
  // The theme's system font; false when there is none.
  virtual bool SystemFont(std::string& name, int& size) const = 0;
  // The main window's font and the common module's program font.
  virtual void ApplyProgramFont(const std::string& name, int size, uint8_t style, int charset) = 0;
  // The stored metronome-sound and metronome-visible states, without toggling.
  virtual void ApplyMetronomeStates() = 0;
  virtual void ApplyClapTipState() = 0;
  virtual void RunConfigWizardAtStart() = 0;
  // The settings dialog, created on first use; nullptr when it cannot be made.
  virtual IProgramSettingsDialog* ProgramSettingsDialog() = 0;
};

// The windows' steps of the start-up, in the order the kernel runs them.
class IKernelStartUpWindows {
 public:
  virtual ~IKernelStartUpWindows() = default;
  // The note-input cursors and the start dialog's glyphs; throws on error.
  virtual void LoadCursorsAndImages() = 0;
  // The main window's table of tool windows (the view actions' Tags).
  virtual void FillToolWindowTable() = 0;
  // The five exercise-control actions (new question .. stop) take the text
  // of their own shortcut as their hint.
  virtual void FillExCtrlActions() = 0;
  // The main window's minimum size.
  virtual void SetMainMinimumSize(int width, int height) = 0;
  // Every push button of the start-up windows gets the one height.
  virtual void AdjustButtonsOfAllForms() = 0;
  // The start dialog's first info-board line gets a blank and the name.
  virtual void AddUserToInfoBoard(const std::string& userName) = 0;
  // Shows the main window at the stored place (window position 0).
  virtual void ShowMainWindow() = 0;
  // Shows the configuration wizard that RunConfigWizardAtStart prepared,
  // modally, and releases it: -1 when none was prepared or it has no page,
  // 1 when it closed with OK, 0 otherwise.
  virtual int ShowPreparedConfigWizard() = 0;
  // The update check of the Help menu.
  virtual void OpenUpdateCheck() = 0;
  // The start dialog's own start (its panel, the intro).
  virtual void ShowStartDialogAtStart() = 0;
};

// Questions to the user.
class IKernelPrompts {
 public:
  virtual ~IKernelPrompts() = default;
  // Shows tip number (the tips window); returns its "don't show again" state.
  virtual bool ShowTip(int number, bool cancelButton, bool defaultValue) = 0;
  // An input box (caption, prompt, default in text); false on Cancel.
  virtual bool InputBox(const std::string& caption, const std::string& prompt, std::string& text) = 0;
};

// All the roles together: what the windows hand the kernel
// (tHmtKernel::SetWindows). Without a screen, TNullKernelWindows
// (NullKernelWindows.h) answers.
class IKernelWindows : public IKernelControls,
                       public IKernelMainView,
                       public IKernelInputWindows,
                       public IKernelViewSettings,
                       public IKernelStartUpWindows,
                       public IKernelPrompts {};

// The sound and MIDI layer as the kernel drives it, split by role (sound
// output, volumes, MIDI input, microphone, device choice), each a few pure
// methods; IKernelDevices gathers them. The program's devices implement it
// (TAudioDevices); where there are none the null devices answer
// (NullKernelDevices.h).

// The sequencer and the MIDI output's sounds.
class IKernelSoundOutput {
 public:
  virtual ~IKernelSoundOutput() = default;
  virtual void StopPlayback() = 0;
  virtual void SetPlayTempo(int tempo) = 0;
  virtual void SetClapSoundKind(int kind) = 0;
  // program and channel are MIDI data (0..127 and 0..15).
  virtual void SendProgramChange(uint8_t program, uint8_t channel) = 0;
  virtual void SetMetronomeSound(bool on) = 0;
  virtual void LoadClapSound() = 0;
  // The sounds, transposition and volume of the settings that the MIDI
  // output plays with (after the settings dialog changed them).
  virtual void ApplySoundSettings(const TFileSettingsV5& settings) = 0;
  virtual void ResetCallDelay(int milliseconds) = 0;
  // How long after its due time the student hears the program's sound, in
  // ms: where the program's clicks reach the microphone, the delay the clap
  // detector measures there; else the output's latency as the sound system
  // reports it (the built-in synthesizer on a device); 0 where it is not
  // known (a MIDI destination) or nothing sounds (no output device).
  virtual int HeardDelayMs() const = 0;
};

// The MIDI output's and the sound files' volumes.
class IKernelVolumes {
 public:
  virtual ~IKernelVolumes() = default;
  virtual void SetMidiVolume(uint16_t volume) = 0;
  // The MIDI output volume as stored (nothing is sent).
  virtual void StoreMidiVolume(uint16_t volume) = 0;
  virtual bool MidiVolumeActive() const = 0;
  virtual uint16_t MidiVolume() const = 0;
  virtual void SetWaveVolume(uint16_t volume) = 0;
  virtual uint16_t WaveVolume() const = 0;
};

// MIDI input and where it goes.
class IKernelMidiInput {
 public:
  virtual ~IKernelMidiInput() = default;
  // MIDI input routing (0 nobody, 1..12 an exercise, 15 settings, 16 chord editor).
  virtual void StartMidiInput(int target) = 0;
  virtual void StopMidiInput() = 0;
  virtual int MidiInTarget() const = 0;
  virtual void AddHeldNote(uint8_t note) = 0;
  virtual void RemoveHeldNote(uint8_t note) = 0;
  // One on/off bit per controller: True only on the rising edge.
  virtual bool ControllerSwitchOn(uint8_t controller, uint8_t value) = 0;
};

// The microphone (mode 0 = off).
class IKernelMicrophone {
 public:
  virtual ~IKernelMicrophone() = default;
  virtual bool StartMicInput(int mode) = 0;
  virtual void StopMicInput() = 0;
  virtual int MicInputMode() const = 0;
  // Pitch of a filled microphone buffer (below 10 = no pitch; 0 = no tone).
  virtual int GetMidiTone(int bufferIndex, int32_t& cents, double& frequency) = 0;
  virtual void CloseMicInput() = 0;
  virtual void SetMicSensitivity(int clap, int pitch, bool highResolution) = 0;
  // The longest a clap the microphone hears takes to arrive after its onset,
  // in ms: the clap detector's longest wait and the input's buffering.
  virtual int ClapReportDelay() const = 0;
};

// Choosing the MIDI devices by name.
class IKernelDeviceChoice {
 public:
  virtual ~IKernelDeviceChoice() = default;
  virtual void AddMidiInNoneEntry() = 0;
  virtual bool ChangeMidiInDevice(const std::string& name) = 0;
  virtual bool ChangeMidiOutDevice(const std::string& name) = 0;
};

// All the device roles together: what the kernel is given
// (tHmtKernel::SetDevices). Without devices, TNullKernelDevices
// (NullKernelDevices.h) answers.
class IKernelDevices : public IKernelSoundOutput,
                       public IKernelVolumes,
                       public IKernelMidiInput,
                       public IKernelMicrophone,
                       public IKernelDeviceChoice {};
