// SPDX-License-Identifier: GPL-3.0-or-later
// The custom chord and scale editor: the modal dialog in which the user
// defines one custom item of the item library, a chord type (exercise 1), a
// chord inversion (exercise 7) or a scale (exercise 8, and 9 through the
// melody page). The tones are built in C by clicking the piano, the
// fretboard or the staff, or by playing a MIDI keyboard (MIDI input goes to
// target 16 while the dialog is open); an inversion is chosen as one of the
// library's chord types plus an inversion number, and records that recipe in
// its tones (the chord-type byte of tone 1 holds the base chord type, of tone
// 2 the inversion).
//
// Execute works on copies: the caller's definition, tone count and name
// change only on OK. The dialog is made once (CreateItemEditors) and reused.
#pragma once

#include <QDialog>

#include <array>
#include <vector>

#include "data/DataAxs_Records.h"
#include "data/HmTypes.h"
#include "theory/ScreenGuitar.h"
#include "theory/ScreenPiano.h"
#include "theory/ScreenStaff.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class TPaintBox;

class TChordEdit final : public QDialog {
 public:
  explicit TChordEdit(QWidget* parent = nullptr);
  ~TChordEdit() override;

  // Runs the dialog; true when it was closed with OK, and only then are
  // Definition, Count and Name replaced (the name cut to 50 characters).
  // PreviewKind: 1 piano, 2 fretboard, other values staff. The caller stops
  // the MIDI routing afterwards.
  bool Execute(tBasicChord& Definition, uint8_t& Count, QString& Name, int ExerciseNo, int PreviewKind,
               bool PlayMelodic);
  // A MIDI message (status | data1 << 8 | data2 << 16), already transposed,
  // while MIDI input is routed to the editor.
  void MidiInNote(int32_t Message);

  // The steps of a run, public for the tests: Prepare is Execute up to the
  // modal run, Finish its end (OK or not).
  void Prepare(const tBasicChord& Definition, uint8_t Count, const QString& Name, int ExerciseNo, int PreviewKind,
               bool PlayMelodic);
  bool Finish(bool Ok, tBasicChord& Definition, uint8_t& Count, QString& Name);
  // Whether the item has a name (an inversion is named by its choice); OK
  // is enabled only then.
  bool HasName() const;
  void UpdateOk();

  // Tones. Add refuses a pitch already present, a thirteenth tone and pitches
  // outside 52..91; Position -1 inserts in pitch order. Remove takes the tone
  // at Position, or else the last tone with Pitch.
  bool AddTone(tBasicNote Note, int Position = -1);
  void RemoveTone(int Position, int Pitch);

  // The mouse on the drawing area (Button: Qt's button of the event).
  void PaintBoxMouseDown(Qt::MouseButton Button, int X, int Y);
  void PaintBoxMouseMove(int X, int Y);
  void PaintBoxMouseUp(Qt::MouseButton Button, int X, int Y);

  // Exercise 7: a chord type or an inversion was chosen. ComboChanged: the
  // list itself changed (the inversion buttons are rebuilt).
  void ComboBox1Change(bool ComboChanged);
  void SpeedButton1Click();        // Play
  void old_SpeedButton3Click();    // the note tool
  void old_SpeedButton6Click();    // the eraser
  void Button_HelpClick();
  void Redraw();

  // Whether an inversion chord of this chord type offers inversions (false
  // for the symmetric chords: the augmented triad, the diminished seventh).
  static bool IsSymmetricChord(const tBasicChord& Tones, int Count);

  // Controls (object names = the stored form's control names).
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox1 = nullptr;
  QGroupBox* RadioGroup_Inversion = nullptr;
  std::vector<QRadioButton*> InversionButtons;
  TPaintBox* PaintBox1 = nullptr;
  TPaintBox* tmpPaintBox_StaffTop = nullptr;
  TPaintBox* tmpPaintBox_StaffLeft = nullptr;
  TPaintBox* tmpPaintBox_StaffRight = nullptr;
  TPaintBox* tmpPaintBox_StaffBottom = nullptr;
  QToolBar* TBXToolBar1 = nullptr;
  QToolButton* TBXItem_Rubber = nullptr;
  QToolButton* TBXItem_WholeNote = nullptr;
  // Double flat, flat, sharp, double sharp: the common module's note actions.
  QToolButton* TBXItem5 = nullptr;
  QToolButton* TBXItem4 = nullptr;
  QToolButton* TBXItem3 = nullptr;
  QToolButton* TBXItem2 = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* Button_Ok = nullptr;
  QPushButton* Button_Cancel = nullptr;
  QPushButton* Button_Help = nullptr;

  // Fields.
  TSheet Staff;
  tPiano Piano;
  tGuitar Guitar;
  int ToneCount = 0;
  std::array<tNoteEx, 12> Tones{};
  bool PlayMelodic = false;
  int HeldKeys = 0;
  int PreviewKind = 1;
  tBasicNote PendingTone{};
  int Key = 0;
  std::array<int, kLibraryItems> ChordTypeList{};
  int ChordTypeCount = 0;
  std::array<int, kLibraryItems> ChordTypeIndex{};
  int ExNo = 0;
  bool FreeEdit = true;

 private:
  const TToneDataPartV5& ChordTypes() const;
  bool ShowsChord() const { return ExTraits(ExNo).LibraryPart != lpScales; }
  void SoundPending(bool Guitar);
  void SilencePending();
  void ReleaseTool();
  void UpdateCursor();
  void LayoutInstrument();
  void PlaceInversionButtons(int Count);
  QAction* AccidentalAction(int Index);

  bool NoteTool_ = true;             // the staff's tool: note (true) or eraser
  Qt::MouseButton PendingButton_ = Qt::NoButton;
  bool StaffDrag_ = false;
  int SoundingChannel_ = -1, SoundingPitch_ = -1;
  std::array<int8_t, 128> MidiSounding_{};  // channel + 1 of a sounding MIDI key
  std::array<QAction*, 4> LocalAccidentals_{};
  QAction* RubberPlace_ = nullptr;
  QAction* NotePlace_ = nullptr;
};

// The single chord editor (nullptr until CreateItemEditors) and whether it
// was made; while it runs modally, ChordEditIsOpen is true and MIDI input of
// target 16 reaches ChordEditMidiIn.
extern TChordEdit* ChordEdit;
extern bool ItemEditorsCreated;
void CreateItemEditors();
void FreeItemEditors();
bool ChordEditIsOpen();
void ChordEditMidiIn(int32_t Message);
// The key-light timer's tick while the editor is open (the piano's sound
// buttons); false when the editor is not open.
bool ChordEditTimerTick();
