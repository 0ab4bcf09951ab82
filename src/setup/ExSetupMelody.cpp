// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupMelody.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "audio/Midi.h"
#include "data/DialogLayout.h"
#include "setup/Chrdedit.h"
#include "setup/ExSetupKeysTonic.h"
#include "setup/RootsNkeys.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"
#include "theory/PictureRegistry.h"

namespace {

// The interval items the two interval lists name: second .. octave.
constexpr int kIntervalItems[7] = {3, 5, 6, 8, 10, 12, 13};
// Text numbers for the seven interval names, in the same order as kIntervalItems and
// kIntervalEnglish; the constructor fills both lists with these texts, and LoadPage replaces them
// with the library's own names where those are not empty.
constexpr int kIntervalTexts[7] = {3104, 3108, 3110, 3114, 3118, 3122, 3124};
const char* const kIntervalEnglish[7] = {"Major 2nd", "Major 3rd", "Perfect 4th", "Perfect 5th",
                                          "Major 6th", "Major 7th", "Octave"};
// The progressions a melody can follow, values 50..55.
constexpr int kMelodyProgressions[6] = {8, 9, 11, 33, 34, 35};
// Scale entries carry values 0..49 (scale number - 1), so the progressions start right after them:
// entry k of kMelodyProgressions gets value 50 + k, e.g. progression 33 (k = 3) gets 53.
constexpr int kFirstProgressionValue = 50;
// Whole-tone and chromatic scales have no tonic.
bool WithoutTonic(int value) { return value == 9 || value == 10; }

// Note-value buttons 1..7: their names, the rhythm page's pictures, tags.
struct tValueButton {
  const char* Name;
  const char* Picture;
  int Tag;
};
// Entry 0 is unused so that a button's number is also its index here and in NoteValueButtons.
constexpr tValueButton kValueButtons[8] = {{"", "", 0},
                                           {"SpeedButton1", "RytmeOps.SpeedButton1", 32},
                                           {"SpeedButton2", "RytmeOps.SpeedButton2", 16},
                                           {"SpeedButton3", "RytmeOps.SpeedButton3", 8},
                                           {"SpeedButton4", "RytmeOps.SpeedButton4", 4},
                                           {"SpeedButton5", "RytmeOps.SpeedButton5", 2},
                                           {"SpeedButton31", "RytmeOps.SpeedButton31", 0},
                                           // Pattern 8: the rhythm page shows it on its SpeedButton37.
                                           {"SpeedButton6", "RytmeOps.SpeedButton37", 0}};

}  // namespace

// Builds the panel inside HostPanel_ rather than on the page itself, because the set-up window
// takes the panel away while the page stays hidden.
TMelodyOps::TMelodyOps(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("MelodyOps"));
  HostPanel_ = NamedControl<QWidget>("HostPanel", this);
  auto* page = new QHBoxLayout(HostPanel_);
  page->setContentsMargins(8, 6, 8, 6);
  page->setSpacing(10);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  page->addLayout(left, 3);
  page->addLayout(right, 2);

  // Tones or bars, scale, largest interval and range.
  auto* melody = new QGridLayout;
  Label_Numtones = NamedControl<QLabel>("Label_Numtones", TutorText(1902, "Tones") + QLatin1Char(':'), HostPanel_);
  Edit_Numtones = NamedSpinBox("Edit_Numtones", HostPanel_, 1, 11, 1, 64);
  Label_Numtones->setBuddy(Edit_Numtones);
  Label_Numbars = NamedControl<QLabel>("Label_Numbars", TutorText(1903, "Bars") + QLatin1Char(':'), HostPanel_);
  Edit_Numbars = NamedSpinBox("Edit_Numbars", HostPanel_, 1, 4, 1, 64);
  Label_Numbars->setBuddy(Edit_Numbars);
  melody->addWidget(Label_Numtones, 0, 0);
  melody->addWidget(Edit_Numtones, 0, 1, Qt::AlignLeft);
  // Bars share the tones' grid cell; CheckBox5Click shows exactly one of the two pairs, depending
  // on the rhythm box.
  melody->addWidget(Label_Numbars, 0, 0);
  melody->addWidget(Edit_Numbars, 0, 1, Qt::AlignLeft);
  Label3 = NamedControl<QLabel>("Label3", TutorText(1921, "Scale") + QLatin1Char(':'), HostPanel_);
  ComboBox_Scale = NamedControl<QComboBox>("ComboBox_Scale", HostPanel_);
  ComboBox_Scale->setMaxVisibleItems(16);
  ComboBox_Scale->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboBox_Scale->setMinimumContentsLength(18);
  Label3->setBuddy(ComboBox_Scale);
  Button_AddCustomScale =
      new QPushButton(TutorText(1923, "Add Custom Scale") + QStringLiteral("..."), HostPanel_);
  Button_AddCustomScale->setObjectName(QStringLiteral("Button_AddCustomScale"));
  melody->addWidget(Label3, 1, 0);
  melody->addWidget(ComboBox_Scale, 1, 1);
  melody->addWidget(Button_AddCustomScale, 2, 1, Qt::AlignLeft);
  Label2 = NamedControl<QLabel>("Label2", TutorText(1905, "Largest interval") + QLatin1Char(':'), HostPanel_);
  ComboBox_MaxInterval = NamedControl<QComboBox>("ComboBox_MaxInterval", HostPanel_);
  Label2->setBuddy(ComboBox_MaxInterval);
  Label4 = NamedControl<QLabel>("Label4", TutorText(1910, "Range") + QLatin1Char(':'), HostPanel_);
  ComboBox_MaxAmbit = NamedControl<QComboBox>("ComboBox_MaxAmbit", HostPanel_);
  Label4->setBuddy(ComboBox_MaxAmbit);
  melody->addWidget(Label2, 3, 0);
  melody->addWidget(ComboBox_MaxInterval, 3, 1);
  melody->addWidget(Label4, 4, 0);
  melody->addWidget(ComboBox_MaxAmbit, 4, 1);
  melody->setColumnStretch(1, 1);
  left->addLayout(melody);
  // A scale change can switch the tonic box off or on, since whole-tone and chromatic have no
  // tonic.
  connect(ComboBox_Scale, &QComboBox::currentIndexChanged, this, [this] { RadioGroup1Click(); });
  connect(Button_AddCustomScale, &QPushButton::clicked, this, [this] { Button_AddCustomScaleClick(); });

  // Rhythms.
  CheckBox_Rhythms = new QCheckBox(TutorText(1912, "Use rhythms"), HostPanel_);
  CheckBox_Rhythms->setObjectName(QStringLiteral("CheckBox_Rhythms"));
  left->addWidget(CheckBox_Rhythms);
  connect(CheckBox_Rhythms, &QCheckBox::clicked, this, [this] { CheckBox5Click(); });
  GroupBox_Rhythms = new QGroupBox(TutorText(1913, "Rhythm"), HostPanel_);
  GroupBox_Rhythms->setObjectName(QStringLiteral("GroupBox_Rhythms"));
  auto* rhythms = new QVBoxLayout(GroupBox_Rhythms);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(2);
  // Buttons 1..5 are note values and 6..7 rhythm patterns; each keeps its tag as the "Tag"
  // property.
  for (int i = 1; i <= 7; ++i) {
    const tValueButton& v = kValueButtons[i];
    auto* b = new QToolButton(GroupBox_Rhythms);
    b->setObjectName(QLatin1String(v.Name));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setProperty("Tag", v.Tag);
    const QString picture = QLatin1String(v.Picture);
    // Without a registered picture, the button shows its number instead.
    if (Pictures::Exists(picture)) {
      const QImage image = Pictures::Get(picture);
      b->setIcon(QIcon(QPixmap::fromImage(image)));
      b->setIconSize(image.size());
    } else {
      b->setText(QString::number(i));
    }
    b->setFixedSize(i <= 5 ? QSize(28, 46) : QSize(46, 46));
    // A gap separates the two pattern buttons from the note values.
    if (i == 6) buttons->addSpacing(8);
    buttons->addWidget(b);
    NoteValueButtons[size_t(i)] = b;
  }
  buttons->addStretch(1);
  rhythms->addLayout(buttons);
  Checkbox_Swing8 = new QCheckBox(TutorText(930, "Swing eighths"), GroupBox_Rhythms);
  Checkbox_Swing8->setObjectName(QStringLiteral("Checkbox_Swing8"));
  Checkbox_Swing16 = new QCheckBox(TutorText(931, "Swing sixteenths"), GroupBox_Rhythms);
  Checkbox_Swing16->setObjectName(QStringLiteral("Checkbox_Swing16"));
  rhythms->addWidget(Checkbox_Swing8);
  rhythms->addWidget(Checkbox_Swing16);
  left->addWidget(GroupBox_Rhythms);
  left->addStretch(1);

  // Keys and root movement.
  Keys = MakeKeyMovementGroup(HostPanel_);
  // A click on either movement re-runs RadioButton_AdvancedRootClick to update the range and Edit;
  // Edit opens the keys-and-roots dialog.
  Keys.Connect(
      this, [this] { RadioButton_AdvancedRootClick(); }, [this] { Button_AdvancedEditClick(); });
  right->addWidget(Keys.Group);

  // The tonic.
  GroupBox_Options = new QGroupBox(TutorText(63, "Options"), HostPanel_);
  GroupBox_Options->setObjectName(QStringLiteral("GroupBox_Options"));
  auto* options = new QVBoxLayout(GroupBox_Options);
  Tonic = MakeTonicControls(GroupBox_Options, "CheckBox_Playtonic");
  for (QWidget* w : std::initializer_list<QWidget*>{Tonic.Play, Tonic.RootTones, Tonic.RootChord, Tonic.Cadence})
    options->addWidget(w);
  connect(Tonic.Play, &QCheckBox::clicked, this, [this] { CheckBox_PlaytonicClick(); });
  right->addWidget(GroupBox_Options);
  right->addStretch(1);

  // Created and hidden only, with no handler attached.
  Button_Permissions = new QPushButton(HostPanel_);
  Button_Permissions->setObjectName(QStringLiteral("Button_Permissions"));
  Button_Permissions->hide();

  // Both lists get the same seven entries, so a list index i always means item i + 1 in the stored
  // record.
  for (int i = 0; i < 7; ++i) {
    const QString text = TutorText(kIntervalTexts[i], kIntervalEnglish[i]);
    ComboBox_MaxInterval->addItem(text);
    ComboBox_MaxAmbit->addItem(text);
  }
  // FillsHost is false for this page, so the host centres the panel at exactly this size.
  HostPanel_->setFixedSize(668, 474);
  resize(668, 474);
  // Brings the visibility and enabled states in line with the unticked rhythm box before any load.
  CheckBox5Click();
  RadioButton_AdvancedRootClick();
}

TMelodyOps::~TMelodyOps() {
  // The panel may still sit in the set-up window; it goes with the page.
  if (HostPanel_ && HostPanel_->parentWidget() != this) delete HostPanel_;
}

// Focus goes to whichever spin box CheckBox5Click left visible.
QWidget* TMelodyOps::FirstControl() { return CheckBox_Rhythms->isChecked() ? Edit_Numbars : Edit_Numtones; }

// ---------------------------------------------------------------------------
// Loading and saving

void TMelodyOps::RebuildScaleList() {
  // Signals are blocked so that clearing and refilling the list does not run RadioGroup1Click once
  // per change.
  ComboBox_Scale->blockSignals(true);
  ComboBox_Scale->clear();
  // Only scales 1..50 with at least one tone are listed; scale 3 with tones gets value 2.
  for (int n = 1; n <= 50; ++n)
    if (WorkScales.Count[n - 1] > 0) ComboBox_Scale->addItem(QString::fromStdString(WorkScales.Names[n - 1].Str()), n - 1);
  for (int k = 0; k < 6; ++k) ComboBox_Scale->addItem(ProgressionTexts[size_t(k)], kFirstProgressionValue + k);
  ComboBox_Scale->blockSignals(false);
}

// Takes a working copy of the library's scales and rebuilds the list for every exercise, but fills
// the controls only for melodic dictation; the enabled states are refreshed at the end in either
// case.
void TMelodyOps::LoadPage(int exercise, int previewKind, const TMelodyExSetupV5& r, const TToneDataV5& library) {
  WorkScales = library.Scales;
  for (int k = 0; k < 6; ++k) {
    const int p = kMelodyProgressions[k];
    ProgressionTexts[size_t(k)] = ProgressionText(library.Progressions.Defs[p - 1], library.Progressions.Count[p - 1]);
  }
  // The interval lists read the library's names (the user's language).
  for (int i = 0; i < 7; ++i) {
    const QString name = QString::fromStdString(library.Intervals.Names[kIntervalItems[i] - 1].Str());
    const QString text = name.isEmpty() ? TutorText(kIntervalTexts[i], kIntervalEnglish[i]) : name;
    ComboBox_MaxInterval->setItemText(i, text);
    ComboBox_MaxAmbit->setItemText(i, text);
  }
  LibraryChanged = false;
  PreviewKind = uint8_t(previewKind);
  RebuildScaleList();

  if (exercise == ex9MeloDict) {
    Edit_Numtones->setValue(r.NumTones);
    Edit_Numbars->setValue(r.NumBars);
    // A stored 1..7 selects index 0..6 (4 selects index 3); anything else leaves no selection,
    // which SavePage turns into 3.
    ComboBox_MaxInterval->setCurrentIndex(r.MaxInterval >= 1 && r.MaxInterval <= 7 ? r.MaxInterval - 1 : -1);
    ComboBox_MaxAmbit->setCurrentIndex(r.MaxAmbit >= 1 && r.MaxAmbit <= 7 ? r.MaxAmbit - 1 : -1);
    // The entry is found by its value, not its position, since empty scales are left out; an
    // unknown number selects the first entry.
    const int entry = ComboBox_Scale->findData(int(r.ScaleNo));
    // RadioGroup1Click is held back until the end of LoadPage, when the tonic state has been
    // loaded.
    ComboBox_Scale->blockSignals(true);
    ComboBox_Scale->setCurrentIndex(entry >= 0 ? entry : 0);
    ComboBox_Scale->blockSignals(false);
    Checkbox_Swing8->setChecked((r.Swing & 1) != 0);
    Checkbox_Swing16->setChecked((r.Swing & 2) != 0);
    Tonic.Load(r.TonicOptions);
    WorkPermissions = r.Permissions;
    WorkRootsNKeys = r.RootsNkeys;
    Keys.Load(r.RangeAndRoot);
    // Buttons 1..5 map to NoteValues[0..4], button 6 to Patterns[2] and button 7 to Patterns[7];
    // SavePage writes them back the same way.
    for (int i = 1; i <= 5; ++i) NoteValueButtons[size_t(i)]->setChecked(r.NoteValues[i - 1] != 0);
    NoteValueButtons[6]->setChecked(r.Patterns[2] != 0);
    NoteValueButtons[7]->setChecked(r.Patterns[7] != 0);
    CheckBox_Rhythms->setChecked(r.Rhythms != 0);
    CheckBox5Click();
  }
  // RadioGroup1Click runs last, so a whole-tone or chromatic scale unticks the tonic that
  // Tonic.Load may have set.
  RadioButton_AdvancedRootClick();
  CheckBox_PlaytonicClick();
  RadioGroup1Click();
}

bool TMelodyOps::SavePage(int exercise, TMelodyExSetupV5& r, TToneDataV5& library) {
  // Taken before the exercise check: for another exercise the page writes nothing and only reports
  // whether a custom scale was added.
  const bool changed = LibraryChanged;
  if (exercise != ex9MeloDict) return changed;
  // The whole scale part is copied back, including any slot the chord editor filled.
  if (LibraryChanged) library.Scales = WorkScales;
  r.NumTones = uint8_t(Edit_Numtones->value());
  r.NumBars = uint8_t(Edit_Numbars->value());
  r.MaxInterval = uint8_t(ComboBox_MaxInterval->currentIndex() >= 0 ? ComboBox_MaxInterval->currentIndex() + 1 : 3);
  r.MaxAmbit = uint8_t(ComboBox_MaxAmbit->currentIndex() >= 0 ? ComboBox_MaxAmbit->currentIndex() + 1 : 3);
  // With no entry selected, the record keeps its previous scale number.
  if (const int value = SelectedScaleValue(); value >= 0) r.ScaleNo = uint8_t(value);
  r.TonicOptions = Tonic.Stored();
  r.Permissions = WorkPermissions;  // carried as loaded
  r.RangeAndRoot = Keys.Stored();
  r.RootsNkeys = WorkRootsNKeys;
  r.Rhythms = CheckBox_Rhythms->isChecked();
  for (int i = 1; i <= 5; ++i) r.NoteValues[i - 1] = NoteValueButtons[size_t(i)]->isChecked();
  r.Patterns[2] = NoteValueButtons[6]->isChecked();
  r.Patterns[7] = NoteValueButtons[7]->isChecked();
  r.Swing = 0;
  if (Checkbox_Swing8->isChecked()) r.Swing |= 1;
  // Swing sixteenths is stored only when note value 5 (NoteValues[4]) is also ticked; swing
  // eighths needs no such value.
  if (Checkbox_Swing16->isChecked() && r.NoteValues[4]) r.Swing |= 2;
  return changed;
}

void TMelodyOps::LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5& library, int instrument) {
  LoadPage(exercise, instrument, setup.Ex9, library);
}

bool TMelodyOps::SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5& library) {
  return SavePage(exercise, setup.Ex9, library);
}

// ---------------------------------------------------------------------------
// Handlers

int TMelodyOps::SelectedScaleValue() const {
  const int i = ComboBox_Scale->currentIndex();
  // The item data is the stored scale or progression value, not the list position.
  return i >= 0 ? ComboBox_Scale->itemData(i).toInt() : -1;
}

void TMelodyOps::CheckBox5Click() {
  const bool rhythms = CheckBox_Rhythms->isChecked();
  Label_Numtones->setVisible(!rhythms);
  Edit_Numtones->setVisible(!rhythms);
  Label_Numbars->setVisible(rhythms);
  Edit_Numbars->setVisible(rhythms);
  Checkbox_Swing8->setEnabled(rhythms);
  Checkbox_Swing16->setEnabled(rhythms);
  // Rhythm controls are disabled rather than hidden when rhythms are off.
  for (int i = 1; i <= 7; ++i) NoteValueButtons[size_t(i)]->setEnabled(rhythms);
}

void TMelodyOps::RadioGroup1Click() {
  const int value = SelectedScaleValue();
  // Values 9 and 10 untick the tonic box and lock it; any other value, or no selection, unlocks it
  // without ticking it.
  if (value >= 0 && WithoutTonic(value)) {
    Tonic.Play->setChecked(false);
    Tonic.Play->setEnabled(false);
  } else {
    Tonic.Play->setEnabled(true);
  }
  // The three tonic kinds follow the box's new state.
  CheckBox_PlaytonicClick();
}

void TMelodyOps::CheckBox_PlaytonicClick() { Tonic.Update(); }

void TMelodyOps::RadioButton_AdvancedRootClick() {
  Keys.Update(RootsNKeysDialogReady());
  // The custom-scale button is refreshed here too, since this handler also runs from the
  // constructor and from LoadPage.
  Button_AddCustomScale->setEnabled(ChordEditorReady());
}

void TMelodyOps::Button_AdvancedEditClick() {
  // Edit does nothing unless advanced movement is chosen.
  if (!Keys.Advanced->isChecked()) return;
  const int value = SelectedScaleValue();
  // Keys are not allowed for a scale without a tonic (values 9 and 10).
  EditRootsNKeys(!(value >= 0 && WithoutTonic(value)));
}

void TMelodyOps::Button_AddCustomScaleClick() {
  int slot = 0;
  // The first empty slot from 32 upward is taken, e.g. with slots 32 and 33 used, slot 34.
  for (int n = 32; n <= 120; ++n)
    if (WorkScales.Count[n - 1] == 0) {
      slot = n;
      break;
    }
  // No tip is shown in this case.
  if (slot == 0) return;  // every slot is used
  // A slot at or past kMelodyScaleLimit is not edited, but the tip below is still shown.
  if (slot < kMelodyScaleLimit && EditScaleWithChordEditor(slot)) {
    LibraryChanged = true;
    // The new scale goes in just above the six progressions, which always end the list; its value
    // is slot - 1, as RebuildScaleList would give it.
    const int before = ComboBox_Scale->count() - 6;
    ComboBox_Scale->insertItem(before, QString::fromStdString(WorkScales.Names[slot - 1].Str()), slot - 1);
    ComboBox_Scale->setCurrentIndex(before);
  }
  // Shown whether the editor was confirmed or cancelled.
  ExSetupHost().ShowTip(2, false, true);
}

// --- where the chord editor and the keys dialog plug in

bool TMelodyOps::ChordEditorReady() { return true; }
bool TMelodyOps::RootsNKeysDialogReady() { return true; }

bool TMelodyOps::EditScaleWithChordEditor(int n) {
  if (n < 1 || n > kLibraryItems) return false;
  ::CreateItemEditors();
  // With no editor after CreateItemEditors, nothing is edited.
  if (!ChordEdit) return false;
  const size_t i = size_t(n - 1);
  // The editor works on copies; WorkScales changes only on a confirmed edit with tones.
  tBasicChord definition = WorkScales.Defs[i];
  uint8_t count = WorkScales.Count[i];
  QString name = QString::fromStdString(WorkScales.Names[i].Str());
  const bool ok = ChordEdit->Execute(definition, count, name, ex9MeloDict, PreviewKind, true);
  // Runs after every editor use, confirmed or not.
  StopMidiInput();
  // Confirmed without tones the slot stays empty: there is no scale to list or select.
  if (!ok || count == 0) return false;
  WorkScales.Defs[i] = definition;
  WorkScales.Count[i] = count;
  WorkScales.Names[i] = name.toStdString();
  return true;
}

// WorkRootsNKeys is the working copy that SavePage writes back to the record.
void TMelodyOps::EditRootsNKeys(bool keysAllowed) {
  ::EditRootsNKeys(WorkRootsNKeys, PreviewKind, ex9MeloDict, keysAllowed, false, false);
}
