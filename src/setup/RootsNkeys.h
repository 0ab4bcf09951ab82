// SPDX-License-Identifier: GPL-3.0-or-later
// The keys, roots and tone range dialog: which keys (each a major key with
// its relative minor) or which root tones the questions of an item exercise
// or of melodic dictation start from, in which order they follow each other,
// where in the key a chord's root may lie, and the lowest and highest root
// tone, picked on the tone-range picture (ToneRangeKeyboard.h).
//
// The dialog edits a copy: EditRootsNKeys changes the caller's settings only
// when it was closed with OK. It is made on its first use and kept.
#pragma once

#include <QDialog>

#include <array>

#include "data/DataAxs_Records.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class TPaintBox;

class TRootsNkeysForm final : public QDialog {
 public:
  explicit TRootsNkeysForm(QWidget* parent = nullptr);
  ~TRootsNkeysForm() override;

  // Steps of a run, public for the tests: fill the dialog from Settings
  // (the limits pass through the picker), and write it back after OK.
  void Prepare(const tRootsNkeySettings& Settings, int PreviewKind, int ExNo, bool KeysAllowed, bool RootsAllowed,
               bool PositionAllowed);
  void Store(tRootsNkeySettings& Settings) const;

  // Handlers.
  void SpeedButton15Click();  // a key button: at least one stays down
  void SpeedButton1Click();   // a root button: the same
  void RadioButton_ChooseKeyClick();
  void Button_HelpClick();

  // Controls (object names = the stored form's control names).
  QWidget* HostPanel = nullptr;
  QGroupBox* GroupBox_Key = nullptr;
  QRadioButton* RadioButton_ChooseKey = nullptr;
  QRadioButton* RadioButton_ChooseTone = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox_KeySelection = nullptr;
  QGroupBox* GroupBox_ChordRoot = nullptr;
  QLabel* Label_PosInKey = nullptr;
  QComboBox* ComboBox4 = nullptr;
  QLabel* Label_UpLowLimit = nullptr;
  TPaintBox* PaintBox1 = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Help = nullptr;

  // Fields.
  int PreviewKind = 1;  // 1 piano, 2 fretboard, other values staff
  int ExNo = 0;
  bool PositionAllowed = true;
  // Index k + 6 for k = -6..5 fifths.
  std::array<QToolButton*, 12> KeyButtons{};
  std::array<QToolButton*, 12> RootButtons{};

 private:
  void SizePicture();
};

// Shows the dialog on Settings; true when it was closed with OK, and only
// then is Settings changed. A failure to make the dialog is shown in an
// error box and returns false.
bool EditRootsNKeys(tRootsNkeySettings& Settings, int PreviewKind, int ExNo, bool KeysAllowed, bool RootsAllowed,
                    bool PositionAllowed);

// The single instance once made (nullptr before the first use), and its
// release at shutdown.
TRootsNkeysForm* RootsNkeysForm();
void FreeRootsNkeysForm();
