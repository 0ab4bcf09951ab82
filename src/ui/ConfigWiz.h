// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration wizard shown once at start-up when the user still lacks
// a sound output or an answer instrument: up to two pages shown one at a
// time, the sound page (MIDI output device, a test chord, the MIDI volume)
// and the instrument page (piano, strings with a tuning and the left-handed
// option, or other).
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "data/DataAxs_Records.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;
class QWidget;

class TConfigWizard;

extern TConfigWizard* ConfigWizard;
extern bool ConfigWizardCreated;
extern bool NeedSoundPage;
extern bool NeedInstrumentPage;

// The answer inputs offered with the chosen instrument on a screen of the
// given height: {choice}, plus multiple choice above 500 pixels, plus the
// staff above 650 pixels (bit n = tAnswerInstrument n).
tAnswerInstruments WizardAnswerSet(tAnswerInstrument choice, int screenHeight);

class TConfigWizard : public QDialog {
 public:
  explicit TConfigWizard(QWidget* parent = nullptr);

  // --- seams (default: the program's MIDI output and the primary screen)
  std::function<std::vector<std::string>()> DeviceNames;
  std::function<bool(const std::string&)> ChangeDeviceByName;
  std::function<int()> ScreenHeight;
  std::function<void()> ApplyGuitarSettings;

  void FormShow();
  void ShowWizardPage();
  void Button_NextClick();
  void Button_PreviousClick();
  void ComboBox_MidiOutDeviceChange();
  void SpeedButton4Click();
  void TrackBar_MidiVolumeChange();
  void SpeedButton2Click();
  // Stores the choices; runs only for an OK close.
  void FormCloseQuery();

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet_MidiOut = nullptr;
  QWidget* TabSheet_Instrument = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox_MidiOutDevice = nullptr;
  QPushButton* Button_Play = nullptr;
  QSlider* TrackBar_MidiVolume = nullptr;
  QLabel* Label24 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;  // piano
  QToolButton* SpeedButton2 = nullptr;  // strings
  QToolButton* SpeedButton3 = nullptr;  // other
  QComboBox* ComboBox_StringTunings = nullptr;
  QLabel* Label7 = nullptr;
  QCheckBox* CheckBox_Lefthanded = nullptr;
  QPushButton* Button_Previous = nullptr;
  QPushButton* Button_Next = nullptr;
  QPushButton* Button_Cancel = nullptr;

  std::array<QWidget*, 3> WizardPages{};
  int WizardPageCount = 0;
  int WizardCurrentPage = 0;

 public:
  // OK (Accepted) stores the choices first.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void PressInstrument(QToolButton* button);
};

// Decides which pages are needed and prepares the wizard (creating it when
// a page is needed); the kernel shows it modally afterwards when it exists.
void RunConfigWizardAtStart();
void SetupWizardPages(TConfigWizard& wizard);
// Frees the wizard after it was shown.
void FreeConfigWizard();

// Shows the wizard modally and returns its result. Tests put a scripted
// runner in place of QDialog::exec; without one, a platform without a screen
// (offscreen, minimal) shows nothing and returns Rejected: nobody could
// answer.
extern std::function<int(TConfigWizard&)> ConfigWizardRunner;
int RunConfigWizardModal(TConfigWizard& wizard);
