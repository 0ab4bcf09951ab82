// SPDX-License-Identifier: GPL-3.0-or-later
// TProgramSettings: the modal dialog in which the current user edits the
// program-wide settings: interface language, font, rhythm notation, the
// rhythm repeat threshold, the transposing instrument, intro music, sound
// effects, the auto insert of held tones, MIDI devices and volumes, MIDI-in
// transposition, the MIDI sounds of the four play roles and the MIDI remote
// control. Made once by the windows and kept; the kernel drives it through
// IProgramSettingsDialog (fill, show, store, devices). It edits a copy of
// the settings record through its controls and touches no file itself.
// Devices and volumes act at once while it is open; everything else only
// through the kernel after OK.
//
// Pages: 0 Environment, 1 sound and microphone (TabSheet1), 2 Devices,
// 3 Instruments, 4 remote control (TabSheet3).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/DataAxs_Records.h"
#include "kernel/KernelWindows.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class IKernelDevices;

// What the dialog needs of the sound and MIDI layer; the program's acts on
// the real devices, tests give a recording one.
class ISettingsDevices {
 public:
  virtual ~ISettingsDevices() = default;
  // The MIDI input table in order: name and whether it is the none entry.
  virtual std::vector<std::pair<std::string, bool>> MidiInDevices() const = 0;
  virtual std::vector<std::string> MidiOutDevices() const = 0;
  virtual bool ChangeMidiIn(const std::string& name) = 0;
  virtual bool ChangeMidiOut(const std::string& name) = 0;
  // The output's current volume (0..65535) and setting it on the device.
  virtual uint16_t MidiOutVolume() const = 0;
  virtual void SetMidiOutVolume(uint16_t volume) = 0;
  // The MIDI module's flag: the program controls the output volume.
  virtual bool MidiVolumeActive() const = 0;
  virtual void SetMidiVolumeActive(bool on) = 0;
  virtual void PlayTestChord() = 0;
  // One preview note: stops what plays, then plays at once. Program 128 =
  // no program change.
  virtual void QueueNote(int channel, int note, int velocity, int program, int durationMs) = 0;
  // A file of the Media folder; cached (the correct sound) or one-shot.
  virtual void PlaySound(const std::string& file, bool cached) = 0;
  virtual int WaveVolume() const = 0;  // percent
  virtual void SetWaveVolume(int percent) = 0;
};

// The program's devices: the kernel's device object and the MIDI module.
std::unique_ptr<ISettingsDevices> CreateSettingsDevices(IKernelDevices& kernelDevices);

// The value edit of an up-down pair: the value is changed by the arrows and
// keys only, and shown through Text when it is set.
class TUpDownEdit : public QSpinBox {
 public:
  explicit TUpDownEdit(QWidget* parent = nullptr);
  // The shown text of a value (a number by default).
  std::function<QString(int)> Text;
  // The value a typed text stands for: a shown text (any case) or a number,
  // within the range; false for anything else.
  bool ValueOfText(const QString& text, int& value) const;
  // Changed by the arrows only: nothing can be typed.
  void SetArrowsOnly() { lineEdit()->setReadOnly(true); }
  bool ArrowsOnly() const { return lineEdit()->isReadOnly(); }

 protected:
  QString textFromValue(int value) const override;
  // A value can be typed; what stands for no value in the range is not
  // taken (the field goes back to its value when it loses the focus).
  QValidator::State validate(QString& text, int&) const override;
  int valueFromText(const QString& text) const override;
};

// The tables of the Instruments page.
const std::array<const char*, 128>& InstrumentNames();
// Empty where General MIDI names no percussion sound.
const char* DrumName(int note);

class TProgramSettings final : public QDialog, public IProgramSettingsDialog {
 public:
  explicit TProgramSettings(ISettingsDevices& devices, QWidget* parent = nullptr);
  ~TProgramSettings() override;

  // --- IProgramSettingsDialog
  void Prepare() override;
  void SetTranspositionEntries(const std::vector<std::string>& entries) override;
  void SetKeepVolumeOnDeviceChange(bool keep) override { KeepVolumeOnDeviceChange = keep; }
  void SetPage(int page) override;
  void LoadFromSettings(const TFileSettingsV5& settings) override;
  int ShowModal() override;
  void StoreToSettings(TFileSettingsV5& settings) override;
  bool ApplyDevices(std::string& midiIn, std::string& midiOut) override;
  void FontSample(std::string& name, int& size, uint8_t& style, int& charset) const override;

  // MIDI input while the dialog is open (status in bits 0-7, data 1 in
  // 8-15, data 2 in 16-23): learns the instrument or tone of the list last
  // entered, and fills the remote-control row being edited.
  void TakeMidiInput(int32_t message);
  // The dialog's font and the row captions of the Instruments page (name,
  // style and character set, not the size).
  void ApplyFont(const QFont& font);
  // The remote-control row being edited (1..7), 0 when none.
  int EditedRemoteRow() const;

  // Hooks: the common module's remote action takes the box's state; the
  // font dialog (empty: Qt's); the modal run (empty: exec()).
  std::function<void(bool on)> RemoteActionChanged;
  std::function<bool(QFont& font)> ChooseFont;
  std::function<int(TProgramSettings&)> Runner;

  // --- controls, by their names
  QTabWidget* PageControl1 = nullptr;
  QWidget *Environment = nullptr, *TabSheet1 = nullptr, *Devices = nullptr, *Instruments = nullptr,
          *TabSheet3 = nullptr;
  QPushButton *Button_Ok = nullptr, *Button_Cancel = nullptr, *Button_Help = nullptr;
  // Environment
  QComboBox* ComboBox10 = nullptr;  // languages
  QLabel* Label12 = nullptr;        // font sample
  QPushButton* Button3 = nullptr;   // change font
  QSlider* TrackBar1 = nullptr;     // rhythm notation
  QLabel *Label13 = nullptr, *Label14 = nullptr;
  TUpDownEdit* Edit14 = nullptr;    // repeat threshold
  QComboBox* ComboBox13 = nullptr;  // transposing instrument
  QPushButton* Button_ResetTips = nullptr;
  QCheckBox* CheckBox_IntroMusic = nullptr;
  // Sound and microphone
  QCheckBox* Checkbox_Soundeffects = nullptr;
  QComboBox *ComboBox_Correct = nullptr, *ComboBox_Wrong = nullptr;
  QToolButton *SpeedButton6 = nullptr, *SpeedButton7 = nullptr;
  QSlider* TrackBar_WaveVolume = nullptr;
  TUpDownEdit* Edit19 = nullptr;    // auto insert delay
  // Devices
  QComboBox *ComboBox_MidiInDevice = nullptr, *ComboBox_MidiOutDevice = nullptr;
  TUpDownEdit* Edit_MidiInTranspose = nullptr;
  QCheckBox* CheckBox_OneByOneInput = nullptr;
  QLabel* Label_NoMidiIn = nullptr;
  QSlider* TrackBar_MidiVolume = nullptr;
  QToolButton* SpeedButton8 = nullptr;
  // Instruments
  QComboBox *ComboBox_PianoInst = nullptr, *ComboBox_GuitarInst = nullptr, *ComboBox_RhythmInst = nullptr,
            *ComboBox_MetronomeInst = nullptr, *ComboBox_RhythmTone = nullptr, *ComboBox_Metronome2Tone = nullptr,
            *ComboBox_Metronome1Tone = nullptr;
  TUpDownEdit *Edit_PianoChannel = nullptr, *Edit_GuitarChannel = nullptr, *Edit_RhythmChannel = nullptr,
              *Edit_MetronomeChannel = nullptr;
  TUpDownEdit *Edit_PianoAttack = nullptr, *Edit_GuitarAttack = nullptr, *Edit_RhythmAttack = nullptr,
              *Edit_Metronome2Attack = nullptr, *Edit_Metronome1Attack = nullptr;
  QToolButton *SpeedButton1 = nullptr, *SpeedButton5 = nullptr, *SpeedButton2 = nullptr, *SpeedButton3 = nullptr,
              *SpeedButton4 = nullptr;
  QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
  QCheckBox* CheckBox_SendProgramChange = nullptr;
  QCheckBox* CheckBox6 = nullptr;  // hidden: on while the guitar is not an octave down
  // Remote control
  QCheckBox* CheckBox_RemoteControl = nullptr;
  QGroupBox* GroupBox_RemoteControl = nullptr;
  QListWidget* CheckListBox1 = nullptr;
  TUpDownEdit *UpDown_RemoteChannel = nullptr, *UpDown_RemoteMsgType = nullptr, *UpDown_RemoteValue = nullptr;

  // --- state
  bool Loading = false;
  bool FontChanged = false;
  bool TipsReset = false;
  bool KeepVolumeOnDeviceChange = false;
  int DefaultMidiInIndex = -1;
  std::array<uint32_t, 10> RemoteCodes{};
  bool PreviewEnabled = false;
  int LearnRow = 0;
  bool RhythmIsDrum = false, MetronomeIsDrum = false;
  int RhythmProgram = 0, MetronomeProgram = 0;
  QString DrumText;

  // --- handlers
  void BitBtn4Click();
  void SoundeffectsClick();
  void SpeedButton6Click();
  void SpeedButton7Click();
  void TrackBar_WaveVolumeChange();
  void TrackBar_MidiVolumeChange();
  void ComboBox_MidiInDeviceChange();
  void ComboBox_MidiOutDeviceChange();
  void CheckBox_SendProgramChangeClick();
  void CheckBox_RemoteControlClick();
  void Edit_RhythmChannelChange();
  void Edit_MetronomeChannelChange();
  void PreviewPiano();
  void PreviewGuitar();
  void PreviewRhythm();
  void PreviewMetronome();
  void PreviewFirstBeat();
  void FillToneList(QComboBox* list, bool isDrum);
  // The three editors of the remote list at the selected row (or hidden).
  void ShowRemoteEditors(bool show);
  void RemoteEditorChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildEnvironmentPage();
  void BuildSoundPage();
  void BuildDevicesPage();
  void BuildInstrumentsPage();
  void BuildRemotePage();
  void FillInstruments(const TFileSettingsV5& s);
  void StoreInstruments(TFileSettingsV5& s) const;
  void FillDeviceLists();
  void FillSoundLists(const TFileSettingsV5& s);
  void FillLanguages(const TFileSettingsV5& s);
  void FillRemote(const TFileSettingsV5& s);
  void DrumChannelRule(bool rhythm);
  void EnterSoundList(QComboBox* list);
  void Preview(TUpDownEdit* channel, QComboBox* instrument, TUpDownEdit* velocity, int note);

  ISettingsDevices& devices_;
  TFileSettingsV5 settings_{};
  QFont sampleFont_;
  bool updatingRemote_ = false;
  class TRemoteDelegate;
  friend class TRemoteDelegate;
};

// Fill and store helpers, shared with the tests.
// A record value clamped into what the dialog can show: a damaged program
// (above 128) becomes 0, a channel above 15 becomes 0.
tInstrumentSound ClampedSound(const tInstrumentSound& sound);
// The text of a remote code's value column.
QString RemoteValueText(int messageType, int value);
