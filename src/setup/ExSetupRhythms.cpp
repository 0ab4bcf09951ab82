// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/ExSetupRhythms.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "data/DialogLayout.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "exercises/Rytme.h"
#include "setup/TutorWindows.h"
#include "theory/PictureRegistry.h"

namespace {

// Picture names of note-value buttons 1..23, in the table's order.
constexpr int kNoteButtonNumbers[24] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 25,
                                        26, 27, 28, 29, 30, 36, 31, 35, 32, 33, 34, 37};
// Indexes into NoteButtons (eighth, quarter, sixteenth) and TimeSigButtons (4/4), all counted from
// 1 as the button arrays are.
constexpr int kEighth = 4, kQuarter = 3, kSixteenth = 5;
constexpr int kFourFour = 4;
// Time signatures swing keeps: 3/4, 4/4, 5/4.
constexpr bool SwingKeepsMeter(int i) { return i == 3 || i == 4 || i == 12; }
// Values swing locks: thirty-seconds, dotted sixteenth, patterns 6 and 7.
constexpr bool SwingLocksValue(int i) { return i == 6 || i == 15 || i == 21 || i == 22; }
// Values a short bar never locks (the same four).
constexpr bool BarNeverLocks(int i) { return SwingLocksValue(i); }
// The dotted values 11..15 and patterns 17 and 19: when the clicked note button is one of these,
// FilterRhythmNoteValues gets false as its last argument; any other click, or none, gives true.
constexpr bool DottedButton(int i) { return (i >= 11 && i <= 15) || i == 17 || i == 19; }

// Makes a checkable tool button whose Tag property holds a length. Time-signature buttons get
// BarLength32 and note buttons get SetupValueLength32, and SpeedButton13Click compares the two as
// one unit. A picture missing from the registry leaves the button showing its picture number as
// text.
QToolButton* MakeButton(QWidget* parent, int pictureNumber, int tag, QSize size) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("SpeedButton%1").arg(pictureNumber));
  b->setCheckable(true);
  b->setAutoRaise(true);
  b->setProperty("Tag", tag);
  b->setFocusPolicy(Qt::StrongFocus);
  const QString picture = QStringLiteral("RytmeOps.SpeedButton%1").arg(pictureNumber);
  if (Pictures::Exists(picture)) {
    const QImage image = Pictures::Get(picture);
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(image.size());
  } else {
    b->setText(QString::number(pictureNumber));
  }
  b->setFixedSize(size);
  return b;
}

// The tempo note: the quarter-note glyph at half size.
class TTempoNote final : public QWidget {
 public:
  // Fixed 28 x 22 so that it fills only its grid cell beside the tempo label.
  explicit TTempoNote(QWidget* parent) : QWidget(parent) { setFixedSize(28, 22); }

 protected:
  // Draws the NoteImageName(3) picture scaled to two thirds and shifted 8 px right; a 30 x 33
  // image is drawn 20 x 22, which is the box height. A missing picture leaves the box blank.
  void paintEvent(QPaintEvent*) override {
    const QString name = QString::fromStdString(NoteImageName(3));
    if (!Pictures::Exists(name)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage image = Pictures::Get(name);
    p.drawImage(QRect(8, 0, image.width() * 2 / 3, image.height() * 2 / 3), image);
  }
};

}  // namespace

// Builds the whole page on HostPanel_: time signatures, note values, then options beside include
// and evaluation. The buttons are stored by index from 1, so slot 0 of each array stays empty.
TRytmeOps::TRytmeOps(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("RytmeOps"));
  HostPanel_ = NamedControl<QWidget>("HostPanel", this);
  auto* page = new QVBoxLayout(HostPanel_);
  page->setContentsMargins(6, 4, 6, 4);
  page->setSpacing(6);

  // Time signatures: one row of fourteen.
  GroupBox_TimeSignatures = new QGroupBox(TutorText(910, "Time Signatures"), HostPanel_);
  GroupBox_TimeSignatures->setObjectName(QStringLiteral("GroupBox_TimeSignatures"));
  auto* sigs = new QHBoxLayout(GroupBox_TimeSignatures);
  sigs->setContentsMargins(6, 4, 6, 4);
  sigs->setSpacing(2);
  for (int i = 1; i <= kTimeSigCount; ++i) {
    // Button i shows picture 10 + i and carries the bar length of signature i as its Tag.
    QToolButton* b = MakeButton(GroupBox_TimeSignatures, 10 + i, BarLength32(i), QSize(34, 56));
    TimeSigButtons[size_t(i)] = b;
    sigs->addWidget(b);
    // Any signature click re-checks which note values still fit in a bar.
    connect(b, &QToolButton::clicked, this, [this, b] { SpeedButton13Click(b); });
  }
  sigs->addStretch(1);
  page->addWidget(GroupBox_TimeSignatures);

  // Note values: plain, triplets and dotted in the first row, the special
  // patterns in the second.
  GroupBox_NoteValues = new QGroupBox(TutorText(905, "Note Values"), HostPanel_);
  GroupBox_NoteValues->setObjectName(QStringLiteral("GroupBox_NoteValues"));
  auto* values = new QGridLayout(GroupBox_NoteValues);
  values->setContentsMargins(6, 4, 6, 4);
  values->setHorizontalSpacing(2);
  auto* row1 = new QHBoxLayout;
  row1->setSpacing(2);
  // Row one holds plain values 1..6, triplets 7..10 and dotted values 11..15. The 8 px gaps before
  // 7 and 11 part the three groups, and the triplet buttons are wider.
  for (int i = 1; i <= 15; ++i) {
    if (i == 7 || i == 11) row1->addSpacing(8);
    const QSize size = i >= 7 && i <= 10 ? QSize(42, 46) : QSize(28, 46);
    QToolButton* b = MakeButton(GroupBox_NoteValues, kNoteButtonNumbers[i], SetupValueLength32(i), size);
    NoteButtons[size_t(i)] = b;
    row1->addWidget(b);
  }
  row1->addStretch(1);
  values->addLayout(row1, 0, 0, 1, 2);
  Label2 = new QLabel(TutorText(907, "Special patterns"), GroupBox_NoteValues);
  Label2->setObjectName(QStringLiteral("Label2"));
  values->addWidget(Label2, 1, 0);
  auto* row2 = new QHBoxLayout;
  row2->setSpacing(2);
  for (int i = 16; i <= 23; ++i) {
    QToolButton* b = MakeButton(GroupBox_NoteValues, kNoteButtonNumbers[i], SetupValueLength32(i), QSize(46, 38));
    NoteButtons[size_t(i)] = b;
    row2->addWidget(b);
  }
  row2->addStretch(1);
  values->addLayout(row2, 1, 1);
  // Connected only after both rows exist, so every click on a value goes to SpeedButton1Click with
  // its own button.
  for (int i = 1; i <= 23; ++i) {
    QToolButton* b = NoteButtons[size_t(i)];
    connect(b, &QToolButton::clicked, this, [this, b] { SpeedButton1Click(b); });
  }
  page->addWidget(GroupBox_NoteValues);

  // Options, include and evaluation side by side.
  auto* lower = new QHBoxLayout;
  lower->setSpacing(8);
  GroupBox_Options = new QGroupBox(TutorText(912, "Options"), HostPanel_);
  GroupBox_Options->setObjectName(QStringLiteral("GroupBox_Options"));
  auto* options = new QGridLayout(GroupBox_Options);
  // A labelled spin box of step 1 in row Row of the options.
  auto spinRow = [&](QLabel*& label, const char* labelName, const QString& text, const char* spinName, int low,
                     int high, int row) {
    label = new QLabel(text + ':', GroupBox_Options);
    label->setObjectName(QLatin1String(labelName));
    QSpinBox* spin = NamedSpinBox(spinName, GroupBox_Options, low, high, 1, 64);
    label->setBuddy(spin);
    options->addWidget(label, row, 0);
    options->addWidget(spin, row, 3);
    return spin;
  };
  // The range 1..8 is provisional: LoadPage sets the maximum to 12 or 6 for each exercise.
  Edit_Bars = spinRow(Label_Bars, "Label_Bars", TutorText(935, "Bars"), "Edit_Bars", 1, 8, 0);
  Label_Tempo = new QLabel(TutorText(936, "Tempo") + ':', GroupBox_Options);
  Label_Tempo->setObjectName(QStringLiteral("Label_Tempo"));
  PaintBox_TempoNote = new TTempoNote(GroupBox_Options);
  PaintBox_TempoNote->setObjectName(QStringLiteral("PaintBox_TempoNote"));
  Label1 = new QLabel(QStringLiteral("="), GroupBox_Options);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Tempo moves in steps of 2 between 30 and 300 and starts at 120 until a record is loaded.
  Edit_Tempo = NamedSpinBox("Edit_Tempo", GroupBox_Options, 30, 300, 2, 64);
  Edit_Tempo->setValue(120);
  Label_Tempo->setBuddy(Edit_Tempo);
  options->addWidget(Label_Tempo, 1, 0);
  options->addWidget(PaintBox_TempoNote, 1, 1);
  options->addWidget(Label1, 1, 2);
  options->addWidget(Edit_Tempo, 1, 3);
  Edit_Corrections =
      spinRow(Label_Corrections, "Label_Corrections", TutorText(1340, "Changes"), "Edit_Corrections", 1, 5, 2);
  CheckBox_Swing8 = new QCheckBox(TutorText(930, "Swing eighths"), GroupBox_Options);
  CheckBox_Swing8->setObjectName(QStringLiteral("CheckBox_Swing8"));
  CheckBox_Swing16 = new QCheckBox(TutorText(931, "Swing sixteenths"), GroupBox_Options);
  CheckBox_Swing16->setObjectName(QStringLiteral("CheckBox_Swing16"));
  options->addWidget(CheckBox_Swing8, 3, 0, 1, 4);
  options->addWidget(CheckBox_Swing16, 4, 0, 1, 4);
  options->setColumnStretch(4, 1);
  options->setRowStretch(5, 1);
  connect(CheckBox_Swing8, &QCheckBox::clicked, this, [this] { CheckBox_Swing8Click(); });
  // Both swing boxes share one handler, since either one sets the same locks.
  connect(CheckBox_Swing16, &QCheckBox::clicked, this, [this] { CheckBox_Swing8Click(); });
  lower->addWidget(GroupBox_Options, 3);

  auto* right = new QVBoxLayout;
  GroupBox_Include = new QGroupBox(TutorText(915, "Include"), HostPanel_);
  GroupBox_Include->setObjectName(QStringLiteral("GroupBox_Include"));
  auto* include = new QVBoxLayout(GroupBox_Include);
  Checkbox_Rests = new QCheckBox(TutorText(920, "Rests"), GroupBox_Include);
  Checkbox_Rests->setObjectName(QStringLiteral("Checkbox_Rests"));
  CheckBox_Ties = new QCheckBox(TutorText(925, "Ties"), GroupBox_Include);
  CheckBox_Ties->setObjectName(QStringLiteral("CheckBox_Ties"));
  include->addWidget(Checkbox_Rests);
  include->addWidget(CheckBox_Ties);
  right->addWidget(GroupBox_Include);
  RadioGroup_Evaluation = new QGroupBox(TutorText(950, "Evaluation"), HostPanel_);
  RadioGroup_Evaluation->setObjectName(QStringLiteral("RadioGroup_Evaluation"));
  auto* eval = new QVBoxLayout(RadioGroup_Evaluation);
  const char* const kEval[3] = {"Lenient", "Normal", "Strict"};
  auto* evalGroup = new QButtonGroup(RadioGroup_Evaluation);
  for (int k = 0; k < 3; ++k) {
    EvaluationButtons[size_t(k)] = new QRadioButton(TutorText(952 + 2 * k, kEval[k]), RadioGroup_Evaluation);
    EvaluationButtons[size_t(k)]->setObjectName(QStringLiteral("RadioGroup_Evaluation_%1").arg(k));
    evalGroup->addButton(EvaluationButtons[size_t(k)], k);
    eval->addWidget(EvaluationButtons[size_t(k)]);
  }
  // "Normal" is checked by default, so SavePage always finds one checked radio button to store.
  EvaluationButtons[1]->setChecked(true);
  right->addWidget(RadioGroup_Evaluation);
  right->addStretch(1);
  lower->addLayout(right, 2);
  page->addLayout(lower);

  // The button stays hidden; WorkPermissions passes from LoadPage to SavePage unchanged.
  Button_Permissions = new QPushButton(HostPanel_);
  Button_Permissions->setObjectName(QStringLiteral("Button_Permissions"));
  Button_Permissions->hide();

  HostPanel_->adjustSize();
  // Width is kept between 560 and 596 and height at most 1000; a hint of 500 x 400 gives 560 x
  // 400.
  HostPanel_->setFixedSize(HostPanel_->sizeHint().expandedTo(QSize(560, 0)).boundedTo(QSize(596, 1000)));
  resize(HostPanel_->size());
}

QWidget* TRytmeOps::FirstControl() { return Edit_Bars; }

// ---------------------------------------------------------------------------
// Loading and saving

void TRytmeOps::NameNoteButtons() {
  static const char* const kValues[6] = {"Whole Note", "Half Note", "Quarter Note", "Eighth Note", "Sixteenth Note",
                                         "Thirty-second Note"};
  static const char* const kPatterns[8] = {"Two eighths", "Three eighths (triplet)", "Two sixteenths",
                                           "Three sixteenths (triplet)", "Four sixteenths", "Two thirty-seconds",
                                           "Four thirty-seconds", "Eighth, quarter, eighth (syncope)"};
  // Values 0..5 use text numbers 3451..3456 with the English names as fallback.
  auto value = [](int v) { return TutorText(3451 + v, kValues[v]); };
  for (int i = 1; i <= 6; ++i) NoteButtons[size_t(i)]->setToolTip(value(i - 1));
  // Triplets of halves to sixteenths, dotted wholes to sixteenths.
  for (int i = 7; i <= 10; ++i)
    NoteButtons[size_t(i)]->setToolTip(TutorText(3462, "Triplet") + QStringLiteral(": ") + value(i - 6));
  for (int i = 11; i <= 15; ++i)
    NoteButtons[size_t(i)]->setToolTip(TutorText(3461, "Dotted Note") + QStringLiteral(": ") + value(i - 11));
  // The patterns use text numbers 5888..5895, in button order 16..23.
  for (int i = 16; i <= 23; ++i) NoteButtons[size_t(i)]->setToolTip(TutorText(5888 + i - 16, kPatterns[i - 16]));
}

// Order matters here. The buttons are set from the record first, then the swing lock and the bar
// and value checks run, so a record that breaks the rules is shown already corrected.
void TRytmeOps::LoadPage(int exercise, const TRhythmExSetupV5& r) {
  ExNo = exercise;
  // Named when shown, in the language loaded by then.
  NameNoteButtons();
  for (int i = 1; i <= kTimeSigCount; ++i) TimeSigButtons[size_t(i)]->setChecked(r.TimeSignatures[i - 1] != 0);
  for (int i = 1; i <= 6; ++i) NoteButtons[size_t(i)]->setChecked(r.NoteValues[i - 1] != 0);
  // Only slots 1..4 of NoteValues2 have buttons; SavePage clears slots 0 and 5.
  for (int i = 7; i <= 10; ++i) NoteButtons[size_t(i)]->setChecked(r.NoteValues2[i - 6] != 0);
  for (int i = 11; i <= 15; ++i) NoteButtons[size_t(i)]->setChecked(r.DottedValues[i - 11] != 0);
  for (int i = 16; i <= 23; ++i) NoteButtons[size_t(i)]->setChecked(r.Patterns[i - 16] != 0);
  Edit_Tempo->setValue(r.Tempo);
  Checkbox_Rests->setChecked(r.Rests != 0);
  CheckBox_Swing8->setChecked((r.Swing & 1) != 0);
  CheckBox_Swing16->setChecked((r.Swing & 2) != 0);
  WorkPermissions = r.Permissions;

  const bool longBars = ExTraits(exercise).LongRhythms;
  // The maximum is set before the value, so QSpinBox clamps the value: a stored 8 bars shows as 6
  // on an exercise without LongRhythms.
  Edit_Bars->setMaximum(longBars ? 12 : 6);
  Edit_Bars->setValue(r.NumBars);
  // Only ex6RhythmCorr shows the changes count, and it has no ties: the box is disabled and
  // unchecked.
  const bool corrections = exercise == ex6RhythmCorr;
  Label_Corrections->setVisible(corrections);
  Edit_Corrections->setVisible(corrections);
  if (corrections) Edit_Corrections->setValue(r.Corrections);
  CheckBox_Ties->setEnabled(!corrections);
  CheckBox_Ties->setChecked(!corrections && r.Ties != 0);
  // Hidden for 6 and 11, the evaluation still shows the record's, so that
  // saving writes back what was there.
  RadioGroup_Evaluation->setVisible(ExTraits(exercise).ClapsAnswer);
  // Strictness above 2 shows as Strict; a stored 5, for example, checks button 2.
  EvaluationButtons[size_t(std::min<int>(r.Strictness, 2))]->setChecked(true);

  // A stored swing locks its buttons at once, as ticking it does.
  ApplySwingLock();
  // With no sender, senderIndex stays 0, so the filter gets true. If no value is checked, the
  // eighth is pressed.
  SpeedButton13Click(nullptr);
}

void TRytmeOps::SavePage(int exercise, TRhythmExSetupV5& r) const {
  for (int i = 1; i <= kTimeSigCount; ++i) r.TimeSignatures[i - 1] = TimeSigButtons[size_t(i)]->isChecked();
  for (int i = 1; i <= 6; ++i) r.NoteValues[i - 1] = NoteButtons[size_t(i)]->isChecked();
  // Slots without a button are written as 0 so that no stale flag survives in the record.
  r.NoteValues2[0] = r.NoteValues2[5] = 0;
  for (int i = 7; i <= 10; ++i) r.NoteValues2[i - 6] = NoteButtons[size_t(i)]->isChecked();
  for (int i = 11; i <= 15; ++i) r.DottedValues[i - 11] = NoteButtons[size_t(i)]->isChecked();
  r.DottedValues[5] = 0;
  for (int i = 16; i <= 23; ++i) r.Patterns[i - 16] = NoteButtons[size_t(i)]->isChecked();
  r.NumBars = uint8_t(Edit_Bars->value());
  r.Tempo = int16_t(Edit_Tempo->value());
  r.Rests = Checkbox_Rests->isChecked();
  r.Swing = 0;
  if (CheckBox_Swing8->isChecked()) r.Swing |= 1;
  // The sixteenth-swing bit is stored only while the sixteenth note is checked; otherwise bit 1 is
  // dropped though the box is ticked.
  if (CheckBox_Swing16->isChecked() && NoteButtons[kSixteenth]->isChecked()) r.Swing |= 2;
  // The radio group is exclusive, so one k is written; if none were checked, Strictness would keep
  // its old value.
  for (int k = 0; k < 3; ++k)
    if (EvaluationButtons[size_t(k)]->isChecked()) r.Strictness = uint8_t(k);
  r.Permissions = WorkPermissions;
  // Exercises without StoresTies keep the record's Ties untouched; the corrections exercise then
  // forces it to 0.
  if (ExTraits(exercise).StoresTies) r.Ties = CheckBox_Ties->isChecked();
  if (exercise == ex6RhythmCorr) {
    r.Corrections = uint8_t(Edit_Corrections->value());
    r.Ties = 0;
  }
}

void TRytmeOps::LoadPage(int exercise, const tExerciseSetupV5& setup, const TToneDataV5&, int) {
  // An exercise for which RhythmSetup yields null leaves the page as it was.
  if (const TRhythmExSetupV5* r = setup.RhythmSetup(exercise)) LoadPage(exercise, *r);
}

bool TRytmeOps::SavePage(int exercise, tExerciseSetupV5& setup, TToneDataV5&) {
  if (TRhythmExSetupV5* r = setup.RhythmSetup(exercise)) SavePage(exercise, *r);
  return false;  // the rhythm page never changes the library
}

// ---------------------------------------------------------------------------
// Keeping the choice consistent

void TRytmeOps::PressFourFourWhenNone() {
  // Guarantees at least one time signature; 4/4 is never locked by swing, so it is the fallback.
  for (int i = 1; i <= kTimeSigCount; ++i)
    if (TimeSigButtons[size_t(i)]->isChecked()) return;
  TimeSigButtons[kFourFour]->setChecked(true);
}

// Finds the shortest checked bar length, then unchecks and disables every note value whose Tag
// exceeds it and re-enables the rest. With a shortest bar Tag of 24, a value Tag of 32 is locked
// and one of 24 stays free.
void TRytmeOps::SpeedButton13Click(QToolButton* sender) {
  PressFourFourWhenNone();
  // After the call above, at least one signature is checked, so 1000 is always replaced.
  int shortest = 1000;
  for (int i = 1; i <= kTimeSigCount; ++i)
    if (TimeSigButtons[size_t(i)]->isChecked()) shortest = std::min(shortest, TimeSigButtons[size_t(i)]->property("Tag").toInt());
  for (int i = 1; i <= 23; ++i) {
    // These four are skipped so that this loop never re-enables the buttons ApplySwingLock
    // disabled.
    if (BarNeverLocks(i)) continue;
    QToolButton* b = NoteButtons[size_t(i)];
    const bool tooLong = b->property("Tag").toInt() > shortest;
    if (tooLong) b->setChecked(false);
    b->setEnabled(!tooLong);
  }
  // The sender is a signature button or null, so senderIndex in SpeedButton1Click stays 0 and the
  // filter gets true.
  SpeedButton1Click(sender);
}

// Collects the checked signatures and values, then passes them through FilterRhythmNoteValues. The
// last argument is false only when the clicked button is a DottedButton.
void TRytmeOps::SpeedButton1Click(QToolButton* sender) {
  tByteSet sigs, values;
  int senderIndex = 0;
  for (int i = 1; i <= kTimeSigCount; ++i)
    if (TimeSigButtons[size_t(i)]->isChecked()) sigs.set(size_t(i));
  for (int i = 1; i <= 23; ++i) {
    if (NoteButtons[size_t(i)]->isChecked()) values.set(size_t(i));
    if (NoteButtons[size_t(i)] == sender) senderIndex = i;
  }
  // An empty choice is refilled: unchecking the eighth itself presses the quarter, and any other
  // case presses the eighth. This keeps the last click from being undone at once.
  if (values.none()) {
    const int press = senderIndex == kEighth ? kQuarter : kEighth;
    NoteButtons[size_t(press)]->setChecked(true);
    values.set(size_t(press));
  }
  FilterRhythmNoteValues(values, sigs, !DottedButton(senderIndex));
  // All 23 buttons are rewritten from the set as the filter leaves it, including those already set
  // above.
  for (int i = 1; i <= 23; ++i) NoteButtons[size_t(i)]->setChecked(values.test(size_t(i)));
}

bool TRytmeOps::SwingOn() const { return CheckBox_Swing8->isChecked() || CheckBox_Swing16->isChecked(); }

// While swing is on, the four SwingLocksValue buttons and every signature except 3/4, 4/4 and 5/4
// are unchecked and disabled; turning swing off re-enables them. 4/4 is then pressed if no
// signature is left.
void TRytmeOps::ApplySwingLock() {
  const bool swing = SwingOn();
  for (int i = 1; i <= 23; ++i) {
    if (!SwingLocksValue(i)) continue;
    if (swing) NoteButtons[size_t(i)]->setChecked(false);
    NoteButtons[size_t(i)]->setEnabled(!swing);
  }
  for (int i = 1; i <= kTimeSigCount; ++i) {
    if (SwingKeepsMeter(i)) continue;
    if (swing) TimeSigButtons[size_t(i)]->setChecked(false);
    TimeSigButtons[size_t(i)]->setEnabled(!swing);
  }
  PressFourFourWhenNone();
}

// Re-enabled values may not fit the remaining bars, so the bar check follows the lock.
void TRytmeOps::CheckBox_Swing8Click() {
  ApplySwingLock();
  // The values follow the time signatures that are left (none left: 4/4,
  // no value left: the eighth).
  SpeedButton13Click(nullptr);
}
