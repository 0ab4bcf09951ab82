// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/Chrdedit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "data/DataAxs.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "exercises/ExerciseServices.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/ExSetupPages.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/TutorWindows.h"
#include "theory/NoteUtils.h"
#include "theory/PaintBox.h"

// The one chord editor the program uses. CreateItemEditors sets it, and FreeItemEditors and the
// destructor clear it. The MIDI and timer entry points at the end reach the dialog only through
// this pointer.
TChordEdit* ChordEdit = nullptr;
// Guards CreateItemEditors, so repeated calls build only one editor until FreeItemEditors resets
// it.
bool ItemEditorsCreated = false;

namespace {

// Help context that Button_HelpClick passes to the host.
constexpr int kChordEditHelp = 10020;
// AddTone and MIDI input accept only pitches 52..91, both ends included, and at most 12 tones,
// which is the size of Tones that Finish copies back.
constexpr int kLowestTone = 52, kHighestTone = 91, kMaxTones = 12;
// One drawing area shared by the piano, the fretboard and the staff, along with the four frame
// boxes placed at its top-left corner.
constexpr int kAreaTop = 89, kAreaHeight = 172, kAreaWidth = 520, kAreaLeft = 9;
// Cursor numbers passed to the host's NoteCursor for the note tool and the rubber on the staff.
constexpr int kCursorNote = 5, kCursorRubber = 12;
// Finish keeps only this many characters of the name.
constexpr int kMaxNameLength = 50;

// True only while Execute runs the modal dialog. ChordEditIsOpen reads it, so MIDI notes and timer
// ticks reach the editor only then.
bool g_open = false;

// Names of the shared accidental actions, ordered from double flat to double sharp. Index i here
// matches kAccidentalTags[i] and kAccidentalTexts[i].
const char* const kAccidentalActionNames[4] = {"Action_Note_Doubleflat", "Action_Note_Flat", "Action_Note_Sharp",
                                               "Action_Note_Doublesharp"};
constexpr int kAccidentalTags[4] = {-2, -1, 1, 2};
const char* const kAccidentalTexts[4] = {"bb", "b", "#", "##"};

// Localized text for the number, falling back to the English given.
QString Text(int number, const char* english) { return LanguageTextOr(number, english); }

// Only the low four bits of the channel are kept, so a stored 0x13 plays on channel 3.
tSoundVoice VoiceOf(const tInstrumentSound& s) {
  return tSoundVoice{int(s.Channel & 0x0F), int(s.Program), int(s.Velocity), int(s.Tone)};
}

// Clears the chosen note-input accidental and lets the tool buttons pop up:
// through the kernel when there is one (it unticks the common module's
// actions), else here.
void ClearAccidentals(const std::array<QAction*, 4>& local) {
  if (tHmtKernel* k = Kernel())
    k->ClearAccidentalActions();
  else
    NoteInputAccidental = 0;
  // The local fallback actions are unticked in both branches. Their slots stay null when the
  // common module supplied the actions.
  for (QAction* a : local)
    if (a) a->setChecked(false);
}

}  // namespace

// Builds every control at fixed coordinates and wires the handlers. Each use must still go through
// Prepare, which loads the tones and chooses free editing or inversion mode.
TChordEdit::TChordEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ChordEdit"));
  setWindowTitle(Text(315, "Edit") + "...");
  setFixedSize(562, 326);

  Label1 = PlacedControl<QLabel>("Label1", {kAreaLeft, 12, 62, 20}, Text(310, "Name") + ":", this);
  Edit1 = PlacedControl<QLineEdit>("Edit1", {75, 9, 300, 24}, this);
  Label1->setBuddy(Edit1);
  Edit1->setPlaceholderText(Text(5887, "Give the item a name"));
  // OK is enabled only while HasName holds, so it follows every edit of the name.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
  // Sits where Edit1 sits. Prepare shows one of the two, never both.
  ComboBox1 = PlacedControl<QComboBox>("ComboBox1", {75, 9, 180, 24}, this);
  ComboBox1->hide();
  // activated fires only on a user choice, so setCurrentIndex in Prepare does not rebuild the
  // inversion buttons here. Only a user choice passes true.
  connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(true); });
  RadioGroup_Inversion =
      PlacedControl<QGroupBox>("RadioGroup_Inversion", {262, 0, 294, 86}, Text(1502, "Inversion"), this);
  RadioGroup_Inversion->hide();
  Label2 = PlacedControl<QLabel>("Label2", {kAreaLeft, 40, 120, 20}, Text(320, "Structure in C") + ":", this);
  Label3 = PlacedControl<QLabel>("Label3", {130, 40, 230, 20}, this);

  // The tool bar: eraser, note tool, then the four accidentals.
  TBXToolBar1 = PlacedControl<QToolBar>("TBXToolBar1", {kAreaLeft, 60, 240, 28}, this);
  TBXToolBar1->setIconSize(QSize(18, 18));
  TBXToolBar1->setMovable(false);
  // Returns the new button. It also hands back the tool bar's action for it, because a widget on a
  // tool bar is shown and hidden through that action, which is how LayoutInstrument uses it.
  auto toolButton = [this](const char* name, QAction** place = nullptr) {
    auto* b = new QToolButton(TBXToolBar1);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    QAction* a = TBXToolBar1->addWidget(b);
    if (place) *place = a;
    return b;
  };
  TBXItem_Rubber = toolButton("TBXItem_Rubber", &RubberPlace_);
  TBXItem_WholeNote = toolButton("TBXItem_WholeNote", &NotePlace_);
  // Auto-exclusive, so checking one of the rubber and the note tool unchecks the other.
  for (QToolButton* b : {TBXItem_Rubber, TBXItem_WholeNote}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  TBXItem_WholeNote->setChecked(true);
  const IExSetupHost& host = ExSetupHost();
  TBXItem_Rubber->setIcon(host.ActionIcon(QStringLiteral("Action_Note_Rubber")));
  TBXItem_WholeNote->setIcon(host.ActionIcon(QStringLiteral("Action_Note_whole")));
  // Letters stand in when the host has no icon, so the buttons are never blank.
  if (TBXItem_Rubber->icon().isNull()) TBXItem_Rubber->setText(QStringLiteral("x"));
  if (TBXItem_WholeNote->icon().isNull()) TBXItem_WholeNote->setText(QStringLiteral("o"));
  connect(TBXItem_Rubber, &QToolButton::clicked, this, [this] { old_SpeedButton6Click(); });
  connect(TBXItem_WholeNote, &QToolButton::clicked, this, [this] { old_SpeedButton3Click(); });
  TBXToolBar1->addSeparator();
  // Button order TBXItem5..TBXItem2 pairs with accidental index 0..3, from double flat to double
  // sharp.
  QToolButton** accidentals[4] = {&TBXItem5, &TBXItem4, &TBXItem3, &TBXItem2};
  const char* const names[4] = {"TBXItem5", "TBXItem4", "TBXItem3", "TBXItem2"};
  for (int i = 0; i < 4; ++i) {
    QToolButton* b = toolButton(names[i]);
    b->setDefaultAction(AccidentalAction(i));
    *accidentals[i] = b;
  }

  // Frame boxes start at the area's corner. Each instrument's layout later sizes them and paints
  // on them.
  auto frame = [this](const char* name) {
    auto* b = new TPaintBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->move(kAreaLeft, kAreaTop);
    return b;
  };
  tmpPaintBox_StaffTop = frame("tmpPaintBox_StaffTop");
  tmpPaintBox_StaffLeft = frame("tmpPaintBox_StaffLeft");
  tmpPaintBox_StaffRight = frame("tmpPaintBox_StaffRight");
  tmpPaintBox_StaffBottom = frame("tmpPaintBox_StaffBottom");
  // Mouse tracking delivers moves with no button held. PaintBoxMouseMove ignores them unless a
  // tone is pending.
  PaintBox1 = PlacedControl<TPaintBox>("PaintBox1", {kAreaLeft, kAreaTop, 486, 172}, this);
  PaintBox1->setAttribute(Qt::WA_OpaquePaintEvent, true);
  PaintBox1->setMouseTracking(true);
  // Each handler forwards only the button and integer coordinates, so the mouse methods can be
  // driven without Qt events.
  PaintBox1->OnMouseDown = [this](TPaintBox&, QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    PaintBoxMouseDown(e.button(), at.x(), at.y());
  };
  PaintBox1->OnMouseMove = [this](TPaintBox&, QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    PaintBoxMouseMove(at.x(), at.y());
  };
  PaintBox1->OnMouseUp = [this](TPaintBox&, QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    PaintBoxMouseUp(e.button(), at.x(), at.y());
  };

  SpeedButton1 = new QPushButton(Text(137, "Play"), this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setAutoDefault(false);
  SpeedButton1->setGeometry(kAreaLeft, 286, 90, 28);
  connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  Button_Help = new QPushButton(Text(80, "Help"), this);
  Button_Help->setObjectName(QStringLiteral("Button_Help"));
  Button_Help->setAutoDefault(false);
  Button_Help->setGeometry(108, 286, 90, 28);
  connect(Button_Help, &QPushButton::clicked, this, [this] { Button_HelpClick(); });
  Button_Cancel = new QPushButton(Text(93, "Cancel"), this);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Cancel->setAutoDefault(false);
  // Right-aligned: Cancel at 562-20-180-8 = 354 and OK at 562-20-90 = 452, each 90 px wide.
  Button_Cancel->setGeometry(562 - 20 - 2 * 90 - 8, 286, 90, 28);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  Button_Ok = new QPushButton(Text(90, "OK"), this);
  Button_Ok->setObjectName(QStringLiteral("Button_Ok"));
  // Enter triggers OK, but only while UpdateOk keeps it enabled.
  Button_Ok->setDefault(true);
  Button_Ok->setGeometry(562 - 20 - 90, 286, 90, 28);
  connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);

  // The three instruments share the drawing area and its frame.
  Piano.PaintBox = PaintBox1;
  Piano.TopBox = tmpPaintBox_StaffTop;
  Piano.LeftBox = tmpPaintBox_StaffLeft;
  Piano.RightBox = tmpPaintBox_StaffRight;
  Piano.BottomBox = tmpPaintBox_StaffBottom;
  Piano.TopLetter = ltE;  // E3 .. E6 on the 22 keys the area holds
  Guitar.PaintBox = PaintBox1;
  Guitar.LeftBox = tmpPaintBox_StaffLeft;
  Guitar.RightBox = tmpPaintBox_StaffRight;
  Guitar.BottomBox = tmpPaintBox_StaffBottom;
  Staff.PaintBox = PaintBox1;
  Staff.TopEdge = tmpPaintBox_StaffTop;
  Staff.LeftEdge = tmpPaintBox_StaffLeft;
  Staff.RightEdge = tmpPaintBox_StaffRight;
  Staff.BottomEdge = tmpPaintBox_StaffBottom;
  Staff.Clef = ctSingleG;
  // All three instruments share the area's top and height. The staff is 5 px narrower than the
  // other two.
  Piano.AreaTop = Guitar.AreaTop = Staff.AreaTop = kAreaTop;
  Piano.AreaHeight = Guitar.AreaHeight = Staff.AreaHeight = kAreaHeight;
  Piano.AreaWidth = Guitar.AreaWidth = kAreaWidth;
  Staff.AreaWidth = kAreaWidth - 5;
  // The fretboard shows the tones of the item page's small fretboard.
  tMicroGuitar small;
  small.Layout(0, 209, 12);
  Guitar.Transposition = small.Transposition;
  // -1 marks a library chord type that is not listed in ComboBox1.
  ChordTypeIndex.fill(-1);
}

// Outside free editing this always holds, so inversion mode never blocks OK, even after the "(not
// an inversion)" entry has cleared the name.
bool TChordEdit::HasName() const { return !FreeEdit || !Edit1->text().trimmed().isEmpty(); }

void TChordEdit::UpdateOk() { Button_Ok->setEnabled(HasName()); }

TChordEdit::~TChordEdit() {
  // Clears the global only when it points at this dialog, so deleting some other instance leaves
  // it alone.
  if (ChordEdit == this) ChordEdit = nullptr;
}

// Prefers the common module's shared action. The fallback action, when checked, unchecks the other
// local ones and sets NoteInputAccidental to its tag; unchecking sets 0. For example, index 1
// checked gives -1.
QAction* TChordEdit::AccidentalAction(int i) {
  if (QAction* a = ExSetupHost().CommonAction(QString::fromLatin1(kAccidentalActionNames[i]))) return a;
  // Without the common module (tests): actions of our own that set the
  // note-input accidental the same way, one at a time.
  auto* a = new QAction(QString::fromLatin1(kAccidentalTexts[i]), this);
  a->setObjectName(QString::fromLatin1(kAccidentalActionNames[i]));
  a->setCheckable(true);
  const int tag = kAccidentalTags[i];
  connect(a, &QAction::triggered, this, [this, a, tag](bool on) {
    for (QAction* other : LocalAccidentals_)
      if (other && other != a) other->setChecked(false);
    NoteInputAccidental = on ? tag : 0;
  });
  LocalAccidentals_[size_t(i)] = a;
  return a;
}

// Looks up three sources in order: the set-up window's working library, then the kernel's library,
// then the built-in default.
const TToneDataPartV5& TChordEdit::ChordTypes() const {
  // The set-up window's working library: a chord type just edited there is
  // the one the inversion is built from.
  if (TExSetupParentObject* c = ExSetupParentObject()) return c->WorkToneData.ChordTypes;
  if (tHmtKernel* k = Kernel()) return k->ToneData.ChordTypes;
  return DefaultItemLibrary().ChordTypes;
}

// ---------------------------------------------------------------------------
// Tones

bool TChordEdit::AddTone(tBasicNote Note, int Position) {
  // Rejects pitches outside 52..91, a full list and a pitch already present, returning false. A
  // Position of -1 or one past the end inserts in ascending order: with 60,64,67, adding 62 lands
  // at index 1.
  const int pitch = Note.Tone;
  if (pitch < kLowestTone || pitch > kHighestTone || ToneCount >= kMaxTones) return false;
  for (int i = 0; i < ToneCount; ++i)
    if (Tones[size_t(i)].Note.Tone == pitch) return false;
  int at = Position;
  if (at < 0 || at > ToneCount) {
    at = 0;
    while (at < ToneCount && Tones[size_t(at)].Note.Tone < pitch) ++at;
  }
  // Moves the tail up one slot. The ToneCount < 12 check above keeps index ToneCount inside the
  // array.
  for (int i = ToneCount; i > at; --i) Tones[size_t(i)] = Tones[size_t(i - 1)];
  tNoteEx t{};
  t.Note = Note;
  t.Mark = qrCorrect;
  // Same mark and weight that Prepare gives loaded tones.
  t.Weight = 3;
  Tones[size_t(at)] = t;
  ++ToneCount;
  if (ShowsChord()) Guitar.AssignStrings(Tones.data(), ToneCount);
  Redraw();
  return true;
}

void TChordEdit::RemoveTone(int Position, int Pitch) {
  // A Position that is out of range falls back to searching for the pitch from the highest index
  // down. If the pitch is not found, nothing changes.
  int at = Position;
  if (at < 0 || at >= ToneCount) {
    at = -1;
    for (int i = ToneCount - 1; i >= 0 && at < 0; --i)
      if (Tones[size_t(i)].Note.Tone == Pitch) at = i;
  }
  if (at < 0) return;
  // Shifts the tail down and empties the freed last slot, so slots past ToneCount always hold
  // empty tones.
  for (int i = at; i < ToneCount - 1; ++i) Tones[size_t(i)] = Tones[size_t(i + 1)];
  Tones[size_t(ToneCount - 1)] = tNoteEx{};
  --ToneCount;
  // The gap lets the tones above move back to the higher strings.
  if (ToneCount > 0 && ToneCount <= CurrentStringTuning.StringCount) {
    for (int i = ToneCount - 1; i >= 0; --i) {
      tBasicNote& n = Tones[size_t(i)].Note;
      // Tries string number StringNo-1. A tone on string 1 (s < 1) stays put. The walk runs from
      // the top tone down, so each tone sees where the one above has already moved.
      const int s = n.StringNo - 1;
      if (s < 1) continue;
      const int open = CurrentStringTuning.StringPitches[size_t(s)] - Guitar.Transposition;
      const bool aboveUses = i + 1 < ToneCount && Tones[size_t(i + 1)].Note.StringNo == s;
      if (open <= n.Tone && !aboveUses) n.StringNo = uint8_t(s);
    }
  }
  Redraw();
}

// ---------------------------------------------------------------------------
// Execute

void TChordEdit::Prepare(const tBasicChord& Definition, uint8_t Count, const QString& Name, int ExerciseNo,
                         int Kind, bool Melodic) {
  // Stores the mode values and drops any pending tone before loading, so nothing from the last use
  // carries over.
  ExNo = ExerciseNo;
  PreviewKind = Kind;
  PlayMelodic = Melodic;
  PendingTone = tBasicNote{};
  PendingButton_ = Qt::NoButton;
  Edit1->setText(Name);
  // The caller's tones are taken as they stand: an item from a file keeps
  // tones outside the range the editor enters.
  ToneCount = 0;
  Tones.fill(tNoteEx{});
  // Counts above 12 are cut to the first 12 tones.
  for (int i = 0; i < std::min<int>(Count, kMaxTones); ++i) {
    tNoteEx& t = Tones[size_t(i)];
    t.Note = Definition[size_t(i)];
    t.Mark = qrCorrect;
    t.Weight = 3;
    ++ToneCount;
  }

  // Only exercise ex7ChordInv uses inversion mode. There, tone 0's ChordType holds the library
  // chord type and tone 1's holds the inversion number.
  FreeEdit = ExNo != ex7ChordInv;
  if (!FreeEdit) {
    const TToneDataPartV5& lib = ChordTypes();
    const int base = ToneCount > 0 ? Tones[0].Note.ChordType : 255;
    int inversion = ToneCount > 1 ? Tones[1].Note.ChordType : 0;
    ChordTypeCount = 0;
    ChordTypeIndex.fill(-1);
    ComboBox1->clear();
    ComboBox1->addItem(Text(1520, "(not an inversion)"));
    // Lists only library types with at least 3 tones. ChordTypeList maps a list position to a
    // type, and ChordTypeIndex maps back. The combo entry is the position plus 1 because of the
    // first entry: if types 0 and 2 qualify, base 2 gives entry 2.
    for (int t = 0; t < kLibraryItems; ++t) {
      if (lib.Count[t] < 3) continue;
      ChordTypeIndex[size_t(t)] = ChordTypeCount;
      ChordTypeList[size_t(ChordTypeCount++)] = t;
      ComboBox1->addItem(QString::fromStdString(lib.Names[t].Str()));
    }
    // 255 is "no chord type"; any byte past the list falls back to entry 0.
    int entry = 0;
    if (ToneCount > 0 && base < kLibraryItems && ChordTypeIndex[size_t(base)] >= 0)
      entry = ChordTypeIndex[size_t(base)] + 1;
    // With no listed chord type, the stored inversion is ignored.
    if (entry == 0) inversion = 0;
    ComboBox1->setCurrentIndex(entry);
    // Buttons are built for the chosen type's tone count, or one button for no type.
    PlaceInversionButtons(entry > 0 ? lib.Count[ChordTypeList[size_t(entry - 1)]] : 0);
    if (inversion < 0 || inversion >= int(InversionButtons.size())) inversion = 0;
    if (!InversionButtons.empty()) InversionButtons[size_t(inversion)]->setChecked(true);
    // Rebuilds the tones and the name from the library recipe, keeping the buttons just placed.
    // The loaded tones are replaced, and entry 0 leaves the item empty.
    ComboBox1Change(false);
  }
  // An accidental left over from an earlier use would otherwise spell the first new tone.
  ClearAccidentals(LocalAccidentals_);

  // Free editing shows the name and the tools, and inversion mode shows the list and the buttons.
  Edit1->setVisible(FreeEdit);
  UpdateOk();
  ComboBox1->setVisible(!FreeEdit);
  RadioGroup_Inversion->setVisible(!FreeEdit);
  TBXToolBar1->setVisible(FreeEdit);
  LayoutInstrument();
  Redraw();
}

void TChordEdit::LayoutInstrument() {
  // PreviewKind 1 is the piano and 2 the fretboard. Anything else draws the staff, which alone
  // offers the note tool and the rubber. The staff always starts with the note tool.
  const bool staff = PreviewKind != 1 && PreviewKind != 2;
  // Buttons on a tool bar show and hide through their places on it.
  RubberPlace_->setVisible(staff);
  NotePlace_->setVisible(staff);
  if (staff) {
    NoteTool_ = true;
    TBXItem_WholeNote->setChecked(true);
  }
  // The fretboard has no top box, so it is hidden in that mode.
  tmpPaintBox_StaffTop->setVisible(PreviewKind != 2);
  for (TPaintBox* b : {tmpPaintBox_StaffLeft, tmpPaintBox_StaffRight, tmpPaintBox_StaffBottom}) b->setVisible(true);
  if (PreviewKind == 1) {
    Piano.AssignEdgePainters();
    Piano.Layout();
  } else if (PreviewKind == 2) {
    Guitar.AssignEdgePainters();
    Guitar.Layout();
  } else {
    Staff.AssignEdgePainters();
    Staff.ChordLayout = ShowsChord();
    Staff.ShowKeySignature = false;
    Staff.KeyFifths = 0;
    Staff.LayoutEdges();
    // The staff spans exactly the pitch range that AddTone accepts.
    Staff.FitPitchRange(kHighestTone, kLowestTone, false);
  }
  UpdateCursor();
}

void TChordEdit::UpdateCursor() {
  // Inversion mode takes no mouse input, the piano and the fretboard use a hand cursor, and the
  // staff shows the current tool.
  if (!FreeEdit) {
    PaintBox1->setCursor(Qt::ArrowCursor);
  } else if (PreviewKind == 1 || PreviewKind == 2) {
    PaintBox1->setCursor(Qt::PointingHandCursor);
  } else {
    PaintBox1->setCursor(ExSetupHost().NoteCursor(NoteTool_ ? kCursorNote : kCursorRubber));
  }
}

bool TChordEdit::Finish(bool Ok, tBasicChord& Definition, uint8_t& Count, QString& Name) {
  // The pending sound, the drag and the accidentals are cleared even on Cancel, so nothing keeps
  // sounding after the dialog closes.
  SilencePending();
  PendingTone = tBasicNote{};
  StaffDrag_ = false;
  ClearAccidentals(LocalAccidentals_);
  // An unnamed item would be a blank row, a blank answer button and a blank
  // name in the verdict: it is never taken.
  if (!Ok || !HasName()) return false;
  // Only an accepted, named item is written back. Definition entries past the new Count are left
  // as they were.
  Name = Edit1->text().left(kMaxNameLength);
  Count = uint8_t(ToneCount);
  for (int i = 0; i < ToneCount; ++i) Definition[size_t(i)] = Tones[size_t(i)].Note;
  return true;
}

bool TChordEdit::Execute(tBasicChord& Definition, uint8_t& Count, QString& Name, int ExerciseNo, int Kind,
                         bool Melodic) {
  // The order is load, then route MIDI input to the editor, then run modally with g_open set, then
  // write back. Returns true only when OK was pressed with a name.
  Prepare(Definition, Count, Name, ExerciseNo, Kind, Melodic);
  if (tHmtKernel* k = Kernel()) k->Devices().StartMidiInput(kTargetChordEditor);
  g_open = true;
  const int result = RunTutorWindow(*this);
  g_open = false;
  return Finish(result == QDialog::Accepted, Definition, Count, Name);
}

// ---------------------------------------------------------------------------
// Sound

void TChordEdit::SoundPending(bool GuitarSound) {
  // Only one preview note sounds at a time. Example: tone 64 with a transpose of 2 on the guitar
  // with octave transposing gives 54. A result outside 0..127 is not played and leaves
  // SoundingPitch_ at -1.
  SilencePending();
  const auto& m = ProgramSettingsRec.MidiOptions;
  const tSoundVoice v = VoiceOf(GuitarSound ? m.GuitarSound : m.PianoSound);
  int p = PendingTone.Tone + ProgramSettingsRec.InstrumentTranspose;
  if (GuitarSound && m.GuitarOctaveTransposing) p -= 12;
  if (p < 0 || p > 127) return;
  ExSound().SendNoteOn(v.Channel, p, v.Velocity);
  SoundingChannel_ = v.Channel;
  SoundingPitch_ = p;
}

void TChordEdit::SilencePending() {
  // -1 means no preview note is sounding.
  if (SoundingPitch_ < 0) return;
  ExSound().SendNoteOff(SoundingChannel_, SoundingPitch_);
  SoundingPitch_ = SoundingChannel_ = -1;
}

// ---------------------------------------------------------------------------
// Mouse

void TChordEdit::PaintBoxMouseDown(Qt::MouseButton Button, int X, int Y) {
  // Piano and fretboard clicks take the pointed tone as pending and sound it. A left click with
  // the staff note tool starts a drag. A left click with the rubber deletes the tone under the
  // pointer. Tones are added or removed on mouse up.
  if (!FreeEdit) return;
  if (PreviewKind == 1) {
    tBasicNote n;
    if (!Piano.MouseDown(n, X, Y)) return;
    // The pending tone is spelled with the accidental currently chosen on the tool bar.
    n.Spelling = int8_t(Staff.FixAccidental(n.Tone, NoteInputAccidental));
    n.ChordType = 0;
    n.StringNo = 0;
    PendingTone = n;
    PendingButton_ = Button;
    SoundPending(false);
  } else if (PreviewKind == 2) {
    tBasicNote n;
    if (!Guitar.NoteAtPoint(n, X, Y)) return;
    const int pitch = n.Tone + Guitar.Transposition;
    if (pitch < 1 || pitch > 127) return;
    n.Tone = int8_t(pitch);
    n.Spelling = int8_t(Staff.FixAccidental(pitch, NoteInputAccidental));
    n.ChordType = 0;
    PendingTone = n;
    PendingButton_ = Button;
    SoundPending(true);
  } else if (Button == Qt::LeftButton && NoteTool_) {
    tBasicNote n = Staff.BeginMouseAccidental(X, Y, Tones.data(), ToneCount, false);
    // The staff drag never goes below pitch 41, and the spelling is reset there.
    if (n.Tone < 41) {
      n.Tone = 41;
      n.Spelling = 0;
    }
    PendingTone = n;
    PendingButton_ = Button;
    StaffDrag_ = true;
    PaintBox1->setCursor(Qt::BlankCursor);
    SoundPending(false);
  } else if (Button == Qt::LeftButton) {
    for (int i = 0; i < ToneCount; ++i) {
      const tNoteEx& t = Tones[size_t(i)];
      // A tone counts as hit within 8 px horizontally and 6 px vertically of where the staff last
      // drew it.
      if (std::abs(X - t.X) <= 8 && std::abs(Y - t.Y) <= 6) {
        RemoveTone(i, t.Note.Tone);
        break;
      }
    }
    return;
  } else if (PendingTone.Tone == 0) {
    if (NoteTool_)
      old_SpeedButton6Click();
    else
      old_SpeedButton3Click();
    return;
  }
  Redraw();
}

void TChordEdit::PaintBoxMouseMove(int X, int Y) {
  // Moves matter only while a tone is pending, that is between a press and its release.
  if (!FreeEdit || PendingTone.Tone == 0) return;
  if (PreviewKind == 1 || PreviewKind == 2) {
    tBasicNote n;
    int pitch = 0;
    if (PreviewKind == 1) {
      if (!Piano.KeyAtPoint(X, Y, pitch)) return;
      pitch += Piano.Transposition;
    } else {
      if (!Guitar.NoteAtPoint(n, X, Y)) return;
      pitch = n.Tone + Guitar.Transposition;
    }
    if (pitch < 1 || pitch > 127) return;
    // The same pitch, and on the fretboard the same string too, is ignored so the note is not
    // struck again.
    if (pitch == PendingTone.Tone && (PreviewKind == 1 || n.StringNo == PendingTone.StringNo)) return;
    n.Tone = int8_t(pitch);
    n.Spelling = int8_t(Staff.FixAccidental(pitch, NoteInputAccidental));
    n.ChordType = 0;
    if (PreviewKind == 1) n.StringNo = 0;
    PendingTone = n;
    SoundPending(PreviewKind == 2);
    Redraw();
    return;
  }
  if (!StaffDrag_) return;
  // The pointer is hidden during the drag; the pitch stays within the box.
  Y = std::clamp(Y, 0, PaintBox1->height() - 1);
  tBasicNote n = PendingTone;
  const int before = n.Tone;
  Staff.MouseAccidentalMove(X, Y, n);
  if (n.Tone < 41) {
    n.Tone = 41;
    n.Spelling = 0;
  }
  // Re-sounds and redraws only when the pitch or the spelling changed.
  const bool changed = n.Tone != before || n.Spelling != PendingTone.Spelling;
  PendingTone = n;
  if (changed) {
    SoundPending(false);
    Redraw();
  }
}

void TChordEdit::PaintBoxMouseUp(Qt::MouseButton Button, int, int) {
  // The piano key is released even in inversion mode, where nothing else happens.
  if (PreviewKind == 1) Piano.MouseUp();
  if (!FreeEdit) return;
  if (PendingTone.Tone != 0) {
    const tBasicNote n = PendingTone;
    // A right button at either the press or the release removes the pitch; otherwise it is added.
    // AddTone silently drops duplicates and pitches out of range.
    const bool remove = PendingButton_ == Qt::RightButton || Button == Qt::RightButton;
    PendingTone = tBasicNote{};
    PendingButton_ = Qt::NoButton;
    SilencePending();
    if (remove)
      RemoveTone(-1, n.Tone);
    else
      AddTone(n);
  }
  if (StaffDrag_) {
    // Ending the drag restores the tool cursor that was hidden during it.
    StaffDrag_ = false;
    UpdateCursor();
  }
  // An accidental applies to one tone.
  ReleaseTool();
  Redraw();
}

void TChordEdit::ReleaseTool() { ClearAccidentals(LocalAccidentals_); }

void TChordEdit::old_SpeedButton3Click() {
  // Note tool for the staff. Rubber mode is set by old_SpeedButton6Click.
  NoteTool_ = true;
  TBXItem_WholeNote->setChecked(true);
  UpdateCursor();
}

void TChordEdit::old_SpeedButton6Click() {
  NoteTool_ = false;
  TBXItem_Rubber->setChecked(true);
  UpdateCursor();
}

// ---------------------------------------------------------------------------
// MIDI

void TChordEdit::MidiInNote(int32_t Message) {
  // A packed short MIDI message: status in the low byte, key in the next, velocity in the third. A
  // note-on with velocity 0 counts as a note-off.
  const int status = Message & 0xFF, key = (Message >> 8) & 0x7F, velocity = (Message >> 16) & 0x7F;
  const bool on = status >= 0x90 && status <= 0x9F && velocity > 0;
  const bool off = (status >= 0x80 && status <= 0x8F) || (status >= 0x90 && status <= 0x9F && velocity == 0);
  if (off) {
    // MidiSounding_ stores channel+1, so 0 means silent. The note-off uses the same transposed
    // pitch that the note-on sent.
    if (MidiSounding_[size_t(key)] != 0) {
      const int channel = MidiSounding_[size_t(key)] - 1;
      int p = key + ProgramSettingsRec.InstrumentTranspose;
      if (PreviewKind == 2 && ProgramSettingsRec.MidiOptions.GuitarOctaveTransposing) p -= 12;
      if (p >= 0 && p <= 127) ExSound().SendNoteOff(channel, p);
      MidiSounding_[size_t(key)] = 0;
    }
    // The held count never drops below zero, even for releases of keys that never counted.
    HeldKeys = std::max(0, HeldKeys - 1);
    return;
  }
  // Note-ons outside 52..91 are neither sounded nor counted as held.
  if (!on || key < kLowestTone || key > kHighestTone) return;
  tBasicNote n;
  n.Tone = int8_t(key);
  n.Spelling = int8_t(Staff.FixAccidental(key, 0));
  // The first key of a new chord stops whatever is still playing, while later keys join it.
  if (HeldKeys == 0 && ShowsChord()) ExSound().Stop();
  const auto& m = ProgramSettingsRec.MidiOptions;
  const tSoundVoice v = VoiceOf(PreviewKind == 2 ? m.GuitarSound : m.PianoSound);
  int p = key + ProgramSettingsRec.InstrumentTranspose;
  if (PreviewKind == 2 && m.GuitarOctaveTransposing) p -= 12;
  if (p >= 0 && p <= 127) {
    ExSound().SendNoteOn(v.Channel, p, v.Velocity);
    MidiSounding_[size_t(key)] = int8_t(v.Channel + 1);
  }
  ++HeldKeys;
  // An inversion is chosen from the list, never played in: a played tone
  // would overwrite the recipe kept in tones 1 and 2.
  if (FreeEdit) AddTone(n);
}

// ---------------------------------------------------------------------------
// Exercise 7: inversions

bool TChordEdit::IsSymmetricChord(const tBasicChord& T, int Count) {
  // Only counts that divide 12 qualify. Every tone's distance from the first, mod 12, must be a
  // multiple of 12/Count. For example, 60,63,66,69 with step 3 qualifies, while 60,64,67 with step
  // 4 fails on 7.
  if (Count != 1 && Count != 2 && Count != 3 && Count != 4 && Count != 6 && Count != 12) return false;
  const int step = 12 / Count;
  for (int i = 0; i < Count; ++i)
    if (FloorMod(T[size_t(i)].Tone - T[0].Tone, 12) % step != 0) return false;
  return true;
}

void TChordEdit::PlaceInversionButtons(int Count) {
  for (QRadioButton* b : InversionButtons) delete b;
  InversionButtons.clear();
  // One root-position button plus one per further tone, capped at five inversions: Count 3 gives 3
  // buttons, Count 8 gives 6, and 0 gives 1.
  const int n = Count > 0 ? std::min(5, Count - 1) + 1 : 1;
  for (int i = 0; i < n; ++i) {
    static const char* const kEnglish[6] = {"Root position",    "First inversion", "Second inversion",
                                            "Third inversion",  "Fourth inversion", "Fifth inversion"};
    auto* b = new QRadioButton(Text(1510 + i, kEnglish[i]), RadioGroup_Inversion);
    b->setObjectName(QStringLiteral("Inversion%1").arg(i));
    // Two columns 142 px apart, with rows 21 px apart.
    b->setGeometry(8 + (i % 2) * 142, 20 + (i / 2) * 21, 140, 20);
    b->show();
    connect(b, &QRadioButton::clicked, this, [this] { ComboBox1Change(false); });
    InversionButtons.push_back(b);
  }
  // A rebuilt set always starts at root position.
  InversionButtons[0]->setChecked(true);
}

void TChordEdit::ComboBox1Change(bool ComboChanged) {
  int entry = ComboBox1->currentIndex();
  // An index outside the list is forced back to "(not an inversion)".
  if (entry < 0 || entry > ChordTypeCount) {
    entry = 0;
    ComboBox1->setCurrentIndex(0);
  }
  if (entry == 0) {
    // Entry 0 empties the tones and the name. The buttons shrink to one only on a user choice.
    if (ComboChanged) PlaceInversionButtons(0);
    RadioGroup_Inversion->setEnabled(false);
    ToneCount = 0;
    Tones.fill(tNoteEx{});
    Edit1->clear();
    Redraw();
    return;
  }
  const TToneDataPartV5& lib = ChordTypes();
  const int t = ChordTypeList[size_t(entry - 1)];
  // The recipe is cut to 12 tones to match Tones.
  const int n = std::min<int>(lib.Count[t], kMaxTones);
  const tBasicChord& def = lib.Defs[t];
  if (ComboChanged) PlaceInversionButtons(n);
  // For a symmetric chord the buttons are disabled and root position is always used.
  const bool enabled = !IsSymmetricChord(def, n);
  RadioGroup_Inversion->setEnabled(enabled);
  int inversion = 0;
  for (size_t i = 0; i < InversionButtons.size(); ++i)
    if (InversionButtons[i]->isChecked()) inversion = int(i);
  if (inversion >= n || !enabled) inversion = 0;

  ToneCount = 0;
  Tones.fill(tNoteEx{});
  auto append = [this](tBasicNote note) {
    note.ChordType = 0;
    note.StringNo = 0;
    AssignString(note, Guitar.Transposition);
    // Position ToneCount appends, keeping the recipe's order. AddTone still drops tones outside
    // 52..91 and duplicate pitches.
    AddTone(note, ToneCount);
  };
  // Inversion k takes tones k..n-1, then tones 0..k-1 an octave higher, capped at 127. For
  // example, 60,64,67 at inversion 1 becomes 64,67,72.
  for (int i = inversion; i < n; ++i) append(def[size_t(i)]);
  for (int i = 0; i < inversion; ++i) {
    tBasicNote up = def[size_t(i)];
    up.Tone = int8_t(std::min(127, up.Tone + 12));
    append(up);
  }
  // Stores the recipe that Prepare reads back: the chord type on tone 0 and the inversion on tone
  // 1.
  if (ToneCount > 0) Tones[0].Note.ChordType = uint8_t(t);
  if (ToneCount > 1) Tones[1].Note.ChordType = uint8_t(inversion);
  const QString inversionText =
      inversion < int(InversionButtons.size()) ? InversionButtons[size_t(inversion)]->text() : QString();
  // The name comes out as the chord type's name followed by the inversion button's text in
  // parentheses.
  Edit1->setText(QString::fromStdString(lib.Names[t].Str()) + " (" + inversionText + ")");
  Redraw();
}

// ---------------------------------------------------------------------------
// Play, help, drawing

void TChordEdit::SpeedButton1Click() {
  // Plays all tones with the instrument of the current view. Prepare's Melodic flag sets the
  // playing mode.
  if (ToneCount == 0) return;
  const auto& m = ProgramSettingsRec.MidiOptions;
  const tSoundVoice v = VoiceOf(PreviewKind == 2 ? m.GuitarSound : m.PianoSound);
  ExSound().Stop();
  ExSound().QueueTones(std::span<const tNoteEx>(Tones.data(), size_t(ToneCount)), 0, ToneCount - 1,
                       PlayMelodic ? uint8_t(1) : uint8_t(0), v);
  ExSound().Play();
}

void TChordEdit::Button_HelpClick() { ExSetupHost().ShowHelpContext(kChordEditHelp); }

void TChordEdit::Redraw() {
  if (PreviewKind == 1) {
    tPiano::DrawArgs a;
    a.Notes = Tones.data();
    a.First = 0;
    a.Last = ToneCount - 1;
    a.LitKey = PendingTone;
    Piano.Draw(a);
  } else if (PreviewKind == 2) {
    // Tones that came without a string (from the piano, the staff, MIDI or a
    // file) are shown on the strings the fretboard would choose for them.
    std::array<tNoteEx, 12> shown = Tones;
    // String choices are made on copies for display only; Tones itself keeps StringNo 0.
    std::array<tBasicNote, 12> chord{};
    bool missing = false;
    for (int i = 0; i < ToneCount; ++i) {
      chord[size_t(i)] = shown[size_t(i)].Note;
      missing = missing || chord[size_t(i)].StringNo == 0;
    }
    // The whole chord is fitted at once only when it fits on the strings; otherwise each
    // stringless tone gets its own string.
    if (missing && ShowsChord() && ToneCount <= CurrentStringTuning.StringCount) {
      Guitar.AssignChordStrings(chord.data(), ToneCount);
      for (int i = 0; i < ToneCount; ++i) shown[size_t(i)].Note.StringNo = chord[size_t(i)].StringNo;
    } else if (missing) {
      for (int i = 0; i < ToneCount; ++i)
        if (shown[size_t(i)].Note.StringNo == 0) AssignString(shown[size_t(i)].Note, Guitar.Transposition);
    }
    tGuitar::DrawArgs a;
    a.Notes = shown.data();
    a.Count = ToneCount;
    a.DragNote = PendingTone;
    Guitar.Draw(a);
  } else {
    // The staff reads the program's mouse-accidental setting on every draw.
    NoteInputMouseAccidentals = ProgramSettingsRec.MouseAccidentals != 0;
    Staff.Draw(Tones.data(), ToneCount, 1, PendingTone, 1, true, false);
  }
}

// ---------------------------------------------------------------------------
// The single editor

void CreateItemEditors() {
  // Builds the editor only once, showing a wait cursor while it is constructed.
  if (ItemEditorsCreated) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ChordEdit = new TChordEdit();
  ItemEditorsCreated = true;
  QApplication::restoreOverrideCursor();
}

void FreeItemEditors() {
  // The destructor already clears ChordEdit. Resetting the flag lets CreateItemEditors build a new
  // editor.
  delete ChordEdit;
  ChordEdit = nullptr;
  ItemEditorsCreated = false;
}

// True only during Execute's modal run and while the editor exists.
bool ChordEditIsOpen() { return g_open && ChordEdit; }

void ChordEditMidiIn(int32_t Message) {
  // Notes that arrive while the dialog is closed are dropped.
  if (ChordEditIsOpen()) ChordEdit->MidiInNote(Message);
}

bool ChordEditTimerTick() {
  // Returns true while open. Only the piano view needs the timer tick, for its key buttons.
  if (!ChordEditIsOpen()) return false;
  if (ChordEdit->PreviewKind == 1) ChordEdit->Piano.ButtonTimerTick();
  return true;
}
