// SPDX-License-Identifier: GPL-3.0-or-later
// The rhythm set-up page (TRytmeOps, instance RytmeOps) of the set-up window
// for the four rhythm exercises: 4 rhythm imitation, 5 rhythm reading, 6
// rhythm correction and 11 rhythm dictation. It edits the exercise's
// TRhythmExSetupV5: time signatures, note values and rhythm patterns, rests
// and ties, bars, corrections (6), evaluation (4 and 5), start tempo and
// swing, and keeps the note values consistent with the time signatures and
// with swing:
//  - a time signature toggled: values longer than the shortest chosen bar
//    are released and disabled (the thirty-second notes, the dotted
//    sixteenth and patterns 6 and 7 excepted), then the values are filtered
//    as a value toggle does; no time signature left presses 4/4;
//  - a value toggled: none left presses the eighth (the quarter when the
//    eighth itself was released), then FilterRhythmNoteValues;
//  - swing on: the thirty-second notes, the dotted sixteenth, patterns 6
//    and 7 and every time signature but 3/4, 4/4 and 5/4 are released and
//    locked, also right after a load; no time signature left presses 4/4.
#pragma once

#include <QWidget>

#include <array>

#include "data/DataAxs_Records.h"
#include "setup/ExSetupPages.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TRytmeOps final : public QWidget, public IExSetupPage {
 public:
  explicit TRytmeOps(QWidget* parent = nullptr);

  // The page's own operations.
  void LoadPage(int exercise, const TRhythmExSetupV5& record);
  // Gives every note-value and pattern button its name as tooltip.
  void NameNoteButtons();
  void SavePage(int exercise, TRhythmExSetupV5& record) const;

  // IExSetupPage
  QWidget* HostPanel() override { return HostPanel_; }
  QWidget* PageWindow() override { return this; }
  void LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) override;
  bool SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) override;
  QWidget* FirstControl() override;
  // The rhythm page is centred at its own size and has no previews and no
  // item list.
  bool FillsHost() const override { return false; }
  void FitToHost(QWidget*) override {}
  void SetPreviewKind(int) override {}
  void SetPreviewMode(bool) override {}
  void CheckAllItems(bool) override {}
  void BindWindowActions(const tExSetupWindowActions&) override {}

  // Handlers (public so that tests call what a click calls; the sender is
  // the toggled button, nullptr after a load).
  void SpeedButton13Click(QToolButton* sender);
  void SpeedButton1Click(QToolButton* sender);
  void CheckBox_Swing8Click();

  // Button i of the tables (1-based), as the page holds them.
  QToolButton* TimeSigButton(int i) const { return TimeSigButtons[size_t(i)]; }
  QToolButton* NoteButton(int i) const { return NoteButtons[size_t(i)]; }

  int ExNo = 0;
  tExPermissions WorkPermissions{};
  std::array<QToolButton*, 15> TimeSigButtons{};  // [1..14]
  std::array<QToolButton*, 24> NoteButtons{};     // [1..23]

  QWidget* HostPanel_ = nullptr;
  QGroupBox* GroupBox_TimeSignatures = nullptr;
  QGroupBox* GroupBox_NoteValues = nullptr;
  QLabel* Label2 = nullptr;
  QGroupBox* GroupBox_Include = nullptr;
  QCheckBox* Checkbox_Rests = nullptr;
  QCheckBox* CheckBox_Ties = nullptr;
  QGroupBox* GroupBox_Options = nullptr;
  QLabel* Label_Bars = nullptr;
  QSpinBox* Edit_Bars = nullptr;
  QLabel* Label_Tempo = nullptr;
  QWidget* PaintBox_TempoNote = nullptr;
  QLabel* Label1 = nullptr;
  QSpinBox* Edit_Tempo = nullptr;
  QLabel* Label_Corrections = nullptr;
  QSpinBox* Edit_Corrections = nullptr;
  QCheckBox* CheckBox_Swing8 = nullptr;
  QCheckBox* CheckBox_Swing16 = nullptr;
  QGroupBox* RadioGroup_Evaluation = nullptr;
  std::array<QRadioButton*, 3> EvaluationButtons{};
  QPushButton* Button_Permissions = nullptr;

 private:
  bool SwingOn() const;
  // Releases and locks what swing does not allow (or unlocks it); presses
  // 4/4 when no time signature is left.
  void ApplySwingLock();
  void PressFourFourWhenNone();
};
