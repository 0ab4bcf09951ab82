// SPDX-License-Identifier: GPL-3.0-or-later
// The melodic dictation set-up page (TMelodyOps, instance MelodyOps) of the
// set-up window for exercise 9. It edits TMelodyExSetupV5: the number of
// tones (or bars, with rhythms), the largest interval and the range, the
// scale or chord progression the melody is drawn from, note values and two
// rhythm patterns, swing, the tonic and the key and root movement.
//
// The scale list holds the library's non-empty scales 1..50 (value = number
// - 1), then always the six progressions 8, 9, 11, 33, 34, 35 (values
// 50..55). Whole-tone and chromatic (values 9 and 10) play no tonic. The
// permission block goes back as it was loaded (nothing here edits it).
// A custom scale is added in the chord and scale editor (Chrdedit.h), the
// advanced key movement edited in the keys-and-roots dialog (RootsNkeys.h).
#pragma once

#include <QWidget>

#include <array>

#include "data/DataAxs_Records.h"
#include "setup/ExSetupKeysTonic.h"
#include "setup/ExSetupPages.h"

// The check box, combo box, group box, label, push button and radio button
// classes come declared with the shared controls (ExSetupKeysTonic.h).
class QSpinBox;
class QToolButton;

class TMelodyOps final : public QWidget, public IExSetupPage {
 public:
  explicit TMelodyOps(QWidget* parent = nullptr);
  ~TMelodyOps() override;

  // The page's own operations.
  void LoadPage(int exercise, int previewKind, const TMelodyExSetupV5& record, const TToneDataV5& library);
  bool SavePage(int exercise, TMelodyExSetupV5& record, TToneDataV5& library);

  // IExSetupPage
  QWidget* HostPanel() override { return HostPanel_; }
  QWidget* PageWindow() override { return this; }
  void LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) override;
  bool SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) override;
  QWidget* FirstControl() override;
  void SetPreviewKind(int instrument) override { PreviewKind = uint8_t(instrument); }
  // The melody page is centred at its own size and has no item list.
  bool FillsHost() const override { return false; }
  void FitToHost(QWidget*) override {}
  void SetPreviewMode(bool) override {}
  void CheckAllItems(bool) override {}
  void BindWindowActions(const tExSetupWindowActions&) override {}

  // Handlers (public: tests call what a click calls).
  void RadioGroup1Click();
  void CheckBox_PlaytonicClick();
  void CheckBox5Click();
  void RadioButton_AdvancedRootClick();
  void Button_AdvancedEditClick();
  void Button_AddCustomScaleClick();

  // The value of the selected scale entry (-1: none).
  int SelectedScaleValue() const;
  // Whether the custom-scale editor and the keys dialog can be opened.
  static bool ChordEditorReady();
  static bool RootsNKeysDialogReady();

  // --- state
  uint8_t PreviewKind = 1;
  tExPermissions WorkPermissions{};
  tRootsNkeySettings WorkRootsNKeys{};
  std::array<QToolButton*, 8> NoteValueButtons{};  // [1..7]
  TToneDataPartV5 WorkScales{};
  // The texts of the six progressions the list offers, taken at load.
  std::array<QString, 6> ProgressionTexts{};
  bool LibraryChanged = false;

  // --- controls
  // The controls the item and the melody page share: GroupBox_KeysNroot
  // with RadioButton_RandomRoot, Label_ToneRange, ComboBox_ToneRange,
  // RadioButton_AdvancedRoot and Button_AdvancedEdit; CheckBox_Playtonic with
  // RadioButton_Tonic_RootTones, RadioButton_Tonic_RootChord and
  // RadioButton_Tonic_Cadence.
  tKeyMovementControls Keys;
  tTonicControls Tonic;
  QWidget* HostPanel_ = nullptr;
  QLabel* Label_Numtones = nullptr;
  QSpinBox* Edit_Numtones = nullptr;  // with its arrows (UpDown_Numtones)
  QLabel* Label_Numbars = nullptr;
  QSpinBox* Edit_Numbars = nullptr;   // UpDown_Numbars
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox_Scale = nullptr;
  QPushButton* Button_AddCustomScale = nullptr;
  QLabel* Label2 = nullptr;
  QComboBox* ComboBox_MaxInterval = nullptr;
  QLabel* Label4 = nullptr;
  QComboBox* ComboBox_MaxAmbit = nullptr;
  QCheckBox* CheckBox_Rhythms = nullptr;
  QGroupBox* GroupBox_Rhythms = nullptr;
  QCheckBox* Checkbox_Swing8 = nullptr;
  QCheckBox* Checkbox_Swing16 = nullptr;
  QGroupBox* GroupBox_Options = nullptr;
  QPushButton* Button_Permissions = nullptr;

 private:
  void RebuildScaleList();
  // The chord and scale editor on scale slot n; true when confirmed with
  // at least one tone (only then is the copy changed).
  bool EditScaleWithChordEditor(int n);
  // The keys-and-roots dialog on WorkRootsNKeys.
  void EditRootsNKeys(bool keysAllowed);
};
