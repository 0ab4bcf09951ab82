// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone wizard: six pages that check the input level, set the pitch
// sensitivity while the user sings, the harmonics model of the instrument,
// its transposition, and the clap sensitivity while the user claps. Every
// change goes at once into the user's settings and the analysis. While it is
// open the microphone runs in the wizard's modes (20 tones, 21 claps) and
// the kernel hands the analysis results to it (MicWizardShow...).
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IMicControl;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QTimer;
class QWidget;

class TMicrophoneWizard : public QDialog {
 public:
  TMicrophoneWizard(IMicControl& mic, QWidget* parent = nullptr);
  ~TMicrophoneWizard() override;

  // Takes the stored settings into the controls, shows the first page and
  // starts the microphone in tone mode.
  void Prepare();
  // After the dialog closed: marks the microphone as set up when it was
  // finished on the last page.
  void Conclude(int result);

  void ShowTone(int tone, int cents, double frequency);
  void ShowClap();
  void SetLevel(int level);  // 0..100
  void ShowStep();

  void Next();
  void Back();
  // Closes without marking the microphone set up and puts back what the
  // wizard changed since it was prepared.
  void Cancel();

  // The input-level page measures the room, the user's tone and claps and
  // sets both sensitivities from them: quiet, tone, claps, each for a while
  // (a timer moves on; MeasureNext moves on at once), then the result.
  enum TMeasurePhase { mpIdle, mpQuiet, mpTone, mpClaps };
  void StartMeasure();
  void MeasureNext();
  TMeasurePhase MeasurePhase() const { return measurePhase_; }
  static constexpr int kQuietMs = 2000, kToneMs = 3000, kClapsMs = 5000;
  int Page() const;
  static constexpr int kPages = 6;

  QStackedWidget* Pages = nullptr;
  QLabel* Label19 = nullptr;
  QPushButton* Button_Back = nullptr;
  QPushButton* Button_next = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QLabel* Label_NoInput = nullptr;  // shown when the sound system has no input device
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button_DeviceReport = nullptr;
  QPushButton* Button_Measure = nullptr;
  QLabel* Label_Measure = nullptr;
  QSlider* TrackBar2 = nullptr;
  QLabel* Label6 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label7 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QSpinBox* Edit20 = nullptr;
  QLabel* Label14 = nullptr;
  std::array<QLabel*, 8> Lamps{};
  QSlider* TrackBar3 = nullptr;
  int LampIndex = 0;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildPages();
  void LightLamp(int index, bool lit);
  void SensitivityChanged();
  IMicControl& mic_;
  void FinishMeasure();
  bool ready_ = false;
  bool inactive_ = false;
  TMeasurePhase measurePhase_ = mpIdle;
  QTimer* measureTimer_ = nullptr;
  std::vector<double> quietSaliences_, toneSaliences_;
  // The settings the wizard changes, as they were when it was prepared.
  struct TBefore {
    uint8_t PitchLevel = 0, ClapLevel = 0;
    uint16_t HarmonicsModel = 0, ConcertPitchTenths = 0;
    int16_t MicTranspose = 0;
    int8_t InstrumentTranspose = 0;
  } before_;
};

// Runs the wizard modally over Parent; restores the microphone use of
// before. True when the user finished it.
bool ShowMicrophoneWizard(IMicControl& mic, QWidget* parent);

// How ShowMicrophoneWizard makes its window; nullptr restores the default.
// A maker that throws or returns nothing means the window can't be made.
using TMicWizardMaker = std::function<std::unique_ptr<TMicrophoneWizard>(IMicControl&, QWidget*)>;
void SetMicWizardMaker(TMicWizardMaker maker);

// The open wizard, or nullptr. The kernel's microphone handlers feed it.
TMicrophoneWizard* OpenMicrophoneWizard();
void MicWizardShowTone(int tone, int cents, double frequency);
void MicWizardShowClap();
void MicWizardSetLevel(int level);

// "+12 (C) Piccolo" ... "-26 (Bb) ...": the transposing-instrument list,
// index 0 = transposition 12 down to index 38 = -26.
QStringList TransposingInstrumentEntries();
