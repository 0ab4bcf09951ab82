// SPDX-License-Identifier: GPL-3.0-or-later
// The custom progression editor (TAkkProgEdit, instance AkkProgEdit): the
// modal dialog in which one custom item of the chord progressions exercise
// is built, two to eight chords, each a chromatic step above the tonic
// (a roman numeral) with a chord type. The item page fills Steps and
// StepCount, calls LoadSteps and TrackBar1Change, runs the dialog and on OK
// reads the steps back with ReadSteps; the dialog never touches the library.
//
//   editor.StepCount = count;          // 0 or 2..8
//   editor.Steps[k].Note = step k;     // k = 1..count
//   editor.LoadSteps(); editor.TrackBar1Change();
//   if (RunTutorWindow(editor) == QDialog::Accepted) { editor.ReadSteps(); ... }
//
// A plain OK gives back what was loaded: a row keeps its pitch (and
// spelling) unless its step was changed, so steps written below the tonic
// octave (pitches 53..59) stay where they are. A chord type the list does
// not offer shows the first entry and comes back as chord type 0.
#pragma once

#include <QDialog>

#include <array>

#include "data/DataAxs_Records.h"
#include "data/HmTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

class TAkkProgEdit final : public QDialog {
 public:
  explicit TAkkProgEdit(QWidget* parent = nullptr);

  // Fills the eight rows from Steps and the slider from StepCount.
  void LoadSteps();
  // Writes the rows' choices into Steps.
  void ReadSteps();
  // Handlers.
  void TrackBar1Change();
  void ComboBox_1StepChange();
  void SpeedButton1Click();
  void Button_HelpClick();

  // The chord types the alteration list names and Play voices (the
  // program's working library; the built-in one when not set).
  const TToneDataPartV5* ChordTypes = nullptr;
  // Play sounds the guitar's instrument settings (else the piano's).
  bool GuitarSound = false;

  struct tStepRow {
    QComboBox* Step = nullptr;
    QComboBox* Alteration = nullptr;
  };
  std::array<tStepRow, 9> StepRows{};  // [1..8]
  std::array<tNoteEx, 13> Steps{};     // [1..12], only 1..8 used; kept between uses
  int StepCount = 0;                    // 0 or 2..8

  QLabel* Label3 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label10 = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Help = nullptr;

 private:
  // The pitch class each row was loaded with (its step list's index), so
  // that ReadSteps keeps a row's pitch unless the step changed.
  std::array<int, 9> loadedStep_{};
  bool loading_ = false;
};
