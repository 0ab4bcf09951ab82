// SPDX-License-Identifier: GPL-3.0-or-later
// The item set-up page (TChordOps, instance ChordOps) of the set-up window for
// the seven item exercises: 1 chord identification, 2 interval
// identification, 3 interval comparison, 7 chord inversions, 8 scale
// identification, 10 chord progressions and 12 interval singing.
//
// It edits the exercise's tChordExSetupV5 (items asked, play style, tone
// range and key movement, tonic, voicing and the exercise's own options) and
// a copy of the exercise's part of the item library: custom slots are made,
// edited and deleted here (progressions with TAkkProgEdit, the others with
// the chord editor), and SavePage writes the copy back only when it changed.
//
// Rules kept here on purpose:
//  - The permission block goes back as it was loaded: nothing here edits it
//    (Button_Permissions stays hidden).
//  - Saving never leaves an exercise without an item: empty rows are
//    unticked, and with nothing ticked the first non-empty row is ticked.
//  - Only custom slots get names written back, each its own name; built-in
//    names are never rewritten from the list texts.
//  - The previews mark only what their pictures can show (keyboard 53..84,
//    staff up to 84); a lower or higher tone is left out, never indexed.
#pragma once

#include <QAction>
#include <QPointer>
#include <QWidget>

#include <array>
#include <memory>
#include <vector>

#include "data/DataAxs_Records.h"
#include "setup/ExSetupKeysTonic.h"
#include "setup/ExSetupPages.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QScrollArea;
class QLabel;
class QListWidget;
class QMenu;
class QPainter;
class QPushButton;
class QRadioButton;
class tMicroGuitar;
class TAkkProgEdit;

// ---------------------------------------------------------------------------
// Previews as plain functions of their input (tests check them without the page)

// Where the keyboard preview marks tone t (x of the 6 x 6 ellipse's left
// edge, y of its top), or false when the 209 x 20 picture (F 53 .. C 84)
// does not hold it.
bool KeyboardMark(int tone, int& x, int& y);
// The keyboard picture with the marks of the tones.
void PaintKeyboardPreview(QPainter& p, const QImage& keyboard, const tBasicNote* tones, int count);

// One glyph of the staff preview: ImageList_Micro item (0 double sharp,
// 1 sharp, 2 natural, 3 flat, 4 note head) at (X, Y), or a ledger line from
// X to X2 at Y (Glyph = -1).
struct tStaffGlyph {
  int Glyph = 0;
  int X = 0, Y = 0, X2 = 0;
  friend bool operator==(const tStaffGlyph&, const tStaffGlyph&) = default;
};
// The glyphs of one item in C in the rectangle (left, top, right): a scale
// (exercise 8) one tone after another with the memory of alterations, any
// other item stacked as a chord with accidental columns.
std::vector<tStaffGlyph> ItemStaffGlyphs(const tBasicNote* tones, int count, bool scale, int left, int top,
                                         int right);
// Draws the staff picture and the glyphs.
void DrawItemStaff(QPainter& p, const QRect& rect, const tBasicNote* tones, int count, bool scale);

// ---------------------------------------------------------------------------

class TChordOps final : public QWidget, public IExSetupPage {
 public:
  explicit TChordOps(QWidget* parent = nullptr);
  ~TChordOps() override;

  // The page's own operations. library: the whole working library (the page
  // copies the exercise's part and, for progressions, the chord types).
  void LoadPage(int exercise, int previewKind, bool tutorEdit, const tChordExSetupV5& record,
                const TToneDataV5& library);
  // Writes the page into record and, when the copy of the library part was
  // edited, into library; returns whether it was.
  bool SavePage(int exercise, tChordExSetupV5& record, TToneDataV5& library);

  // IExSetupPage
  QWidget* HostPanel() override { return HostPanel_; }
  QWidget* PageWindow() override { return this; }
  void LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) override;
  bool SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) override;
  QWidget* FirstControl() override;
  bool FillsHost() const override { return true; }
  void FitToHost(QWidget* host) override;
  void SetPreviewKind(int instrument) override;
  void SetPreviewMode(bool showDefinitions) override;
  void CheckAllItems(bool on) override;
  void BindWindowActions(const tExSetupWindowActions& actions) override;

  // Lays the page out for a host client area of w x h.
  void FitToSize(int w, int h);

  // Handlers (public: tests call what a click calls).
  void CheckListBox_ItemsClick();
  void CheckBox_PlayTonicClick();
  void RadioButton_AdvancedRootClick();
  void Button_AdvancedEditClick();
  void Action_Chord_PlayExecute();
  void Action_Chord_NewExecute();
  void Action_Chord_EditExecute();
  void Action_Chord_DeleteExecute();
  void EditItem(int n);
  void DeleteItem(int n);
  void PlayItem(int n);

  // Row n (1-based) of the list: its text, ticked state, whether its item
  // is empty. SelectRow selects row n (0: none).
  QString RowText(int n) const;
  bool RowChecked(int n) const;
  void SetRowChecked(int n, bool on);
  void SelectRow(int n);
  int SelectedItem() const;  // 1-based, 0 = none
  bool IsCustomSlot(int n) const { return n >= FirstCustomItem && n <= ItemCount; }
  bool IsEmptyItem(int n) const { return n < 1 || n > 120 || WorkNumSel[size_t(n - 1)] == 0; }
  QColor RowTextColour(int n, bool selected) const;
  int ListColumns() const;

  // Whether the chord and scale editor can be opened here (New and Edit of
  // chord types, inversions and scales; progressions have their own editor).
  static bool ChordEditorReady();
  // Whether the keys-and-roots dialog can be opened (Button_AdvancedEdit).
  static bool RootsNKeysDialogReady();

  // --- state (in the order of the stored page)
  QWidget* PreviewPanel = nullptr;
  QWidget* PreviewBox = nullptr;
  int ExNo = 0;
  uint8_t PreviewKind = 1;  // 1 piano, 2 guitar, other staff
  QString NameCaption, StructureCaption, DeepRootCaption10, DeepRootCaption3;
  int FirstCustomItem = 255;
  std::array<tBasicChord, 120> WorkItems{};
  std::array<uint8_t, 120> WorkNumSel{};
  std::array<tString51, 120> WorkNames{};
  int ItemCount = 9;
  tExPermissions WorkPermissions{};
  tRootsNkeySettings WorkRootsNKeys{};
  bool PlayMelodic = false;
  bool LibraryChanged = false;
  bool PreviewInList = false;
  bool TutorEdit = false;
  // The chord types of the working library (progressions are voiced with them).
  TToneDataPartV5 WorkChordTypes{};
  // The interval names (exercise 12 names its rows by them).
  std::array<tString51, 37> IntervalNames{};

  // --- controls
  // The controls the item and the melody page share: GroupBox_KeysNroot
  // with RadioButton_RandomRoot, Label_ToneRange, ComboBox_ToneRange,
  // RadioButton_AdvancedRoot and Button_AdvancedEdit; CheckBox_PlayTonic with
  // RadioButton_Tonic_RootTones, RadioButton_Tonic_RootChord and
  // RadioButton_Tonic_Cadence.
  tKeyMovementControls Keys;
  tTonicControls Tonic;
  QWidget* HostPanel_ = nullptr;
  QGroupBox* GroupBox_Items = nullptr;
  QListWidget* CheckListBox_Items = nullptr;
  // The right-hand column (play style, keys, options) in a scroll box.
  QScrollArea* ScrollBox_Options = nullptr;
  QWidget* Panel_Options = nullptr;
  QGroupBox* GroupBox_Playing = nullptr;
  QCheckBox* Checkbox_Play_Simultan = nullptr;
  QCheckBox* Checkbox_Play_MeloUp = nullptr;
  QCheckBox* Checkbox_Play_MeloDown = nullptr;
  QGroupBox* GroupBox_Options = nullptr;
  QCheckBox* CheckBox_AddDeepRoot = nullptr;
  QCheckBox* CheckBox_Remove5th = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* ComboBox_Inversions = nullptr;
  QPushButton* Button_Permissions = nullptr;
  QAction* Action_Chord_Play = nullptr;
  QAction* Action_Chord_New = nullptr;
  QAction* Action_Chord_Edit = nullptr;
  QAction* Action_Chord_Delete = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // The progression editor, made on the first edit.
  TAkkProgEdit* ProgressionEditor() const { return progEdit_.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RebuildList();
  void UpdateRow(int n);
  void PaintPreview(QPainter& p);
  void PlacePreview();
  void UpdateItemActions();
  void CreateItemEditors();
  // The chord and scale editor (Chrdedit.h) on slot n; true when confirmed.
  bool EditWithChordEditor(int n);
  // The keys-and-roots dialog (RootsNkeys.h) on WorkRootsNKeys.
  void EditRootsNKeys();

  std::unique_ptr<tMicroGuitar> guitar_;
  std::array<QPointer<QAction>, 4> windowActions_{};  // the window's New, Play, Edit, Delete
  std::unique_ptr<TAkkProgEdit> progEdit_;
  bool itemEditorsCreated_ = false;
};
