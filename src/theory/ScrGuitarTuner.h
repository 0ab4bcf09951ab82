// SPDX-License-Identifier: GPL-3.0-or-later
// The custom string tuning editor: a small modal window in which the user
// sets the number of strings (3..8), the pitch of every string and whether
// the instrument is written an octave higher than it sounds. It works on a
// copy of the caller's tuning and hands it back only on OK.
#pragma once

#include "theory/ScreenGuitar.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

inline constexpr int TunerLowestPitch = 24;
inline constexpr int TunerHighestPitch = 84;

class TGuitarCustomTuner : public QDialog {
 public:
  explicit TGuitarCustomTuner(QWidget* parent = nullptr);

  // Controls (object names as the language loader knows them).
  QSpinBox* UpDown_Strings = nullptr;
  QLabel* Label1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  struct StringColumn {
    QToolButton* Label = nullptr;  // the pitch name; a click plays the string
    QSpinBox* UpDown = nullptr;
    QFrame* Bevel = nullptr;
  };
  std::array<StringColumn, 9> StringControls;  // columns 1..8

  // Index 1..8: the pitch of string 1..8 (string 1 the highest).
  tStringTones EditTones{};

  // Loads a tuning as ShowCustomTuningEditor does before showing.
  void Load(const tStringTones& Tones, bool OctaveUp);
  // The result as OK hands it back.
  void Result(tStringTones& Tones, bool& OctaveUp) const;

  int StringCount() const;
  // The captions, the strings label, the octave box and the play button's
  // hint from the language texts loaded now.
  void ApplyLanguageTexts();

  // Handlers (public so the owner and tests can drive them).
  void UpDown_StringsClick();
  void UpDown1Click(int Column, bool Play);
  // The order check of a proposed pitch for column k.
  bool UpDown1ChangingEx(int Column, int NewValue) const;
  void SpeedButton1Click();
  void Label2Click(int Column);

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void ApplyColumnLimits();
  bool Refreshing_ = false;
};

// Runs the editor on the caller's custom tuning (index 0 = count, 1..8
// pitches) and octave flag; both change only when the user presses OK, and
// then the result is true.
bool ShowCustomTuningEditor(tStringTones& Tones, bool& OctaveUp);

// Tests replace the modal run: the hook gets the loaded window and returns
// QDialog::Accepted or QDialog::Rejected. An empty hook restores exec().
void SetCustomTunerRunHook(std::function<int(TGuitarCustomTuner&)> Hook);
// The window, once created (nullptr before the first call).
TGuitarCustomTuner* CustomTunerForm();
