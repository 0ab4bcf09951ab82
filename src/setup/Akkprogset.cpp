// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/Akkprogset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

#include "audio/Midi.h"
#include "data/DialogLayout.h"
#include "setup/ExSetupPages.h"
#include "setup/TutorWindows.h"
#include "theory/ChordUtils.h"
#include "theory/NoteUtils.h"

namespace {

// The help topic that the host opens when Help is clicked.
constexpr int kHelpContext = 10020;
// The number of chord rows; it is also the slider's top position.
constexpr int kRows = 8;

bool BlackStep(int pitch) { return IsBlackKey(pitch); }

}  // namespace

TAkkProgEdit::TAkkProgEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AkkProgEdit"));
  setWindowTitle(TutorText(315, "Edit"));

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(12, 10, 12, 10);

  // The number of chords: position 1 means none.
  Label3 = new QLabel(TutorText(396, "Steps") + QLatin1Char(':'), this);
  Label3->setObjectName(QStringLiteral("Label3"));
  page->addWidget(Label3);
  TrackBar1 = new QSlider(Qt::Horizontal, this);
  TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
  // Slider position p enables rows 1..p, and position 1 enables none, which is why its tick reads
  // "0".
  TrackBar1->setRange(1, kRows);
  TrackBar1->setPageStep(1);
  TrackBar1->setTickPosition(QSlider::TicksAbove);
  TrackBar1->setTickInterval(1);
  // This is set before the handler is connected, so no change is run here.
  TrackBar1->setValue(2);
  Label3->setBuddy(TrackBar1);
  page->addWidget(TrackBar1);
  auto* ticks = new QHBoxLayout;
  ticks->setContentsMargins(2, 0, 2, 0);
  const char* const kTickNames[kRows] = {"Label11", "Label1", "Label12", "Label13", "Label14", "Label18", "Label19", "Label20"};
  const char* const kTickTexts[kRows] = {"0", "2", "3", "4", "5", "6", "7", "8"};
  for (int i = 0; i < kRows; ++i) {
    auto* l = new QLabel(QLatin1String(kTickTexts[i]), this);
    l->setObjectName(QLatin1String(kTickNames[i]));
    l->setAlignment(i == 0 ? Qt::AlignLeft : i == kRows - 1 ? Qt::AlignRight : Qt::AlignHCenter);
    ticks->addWidget(l, 1);
  }
  page->addLayout(ticks);
  // loading_ keeps LoadSteps' filling of combos and slider from reading half-filled rows back into
  // Steps.
  connect(TrackBar1, &QSlider::valueChanged, this, [this] {
    if (!loading_) TrackBar1Change();
  });

  // Play and the progression as text.
  auto* play = new QHBoxLayout;
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(TutorText(137, "Play"));
  SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  SpeedButton1->setIcon(ExSetupHost().ActionIcon(QStringLiteral("Action_Chord_Play")));
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setReadOnly(true);
  Edit1->setFocusPolicy(Qt::NoFocus);
  QPalette face = Edit1->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Button));
  Edit1->setPalette(face);
  play->addWidget(SpeedButton1);
  play->addWidget(Edit1, 1);
  page->addLayout(play);

  // Eight rows of step and chord type.
  auto* grid = new QGridLayout;
  Label9 = new QLabel(TutorText(397, "Root"), this);
  Label9->setObjectName(QStringLiteral("Label9"));
  Label10 = new QLabel(TutorText(398, "Chord type"), this);
  Label10->setObjectName(QStringLiteral("Label10"));
  grid->addWidget(Label9, 0, 1);
  grid->addWidget(Label10, 0, 2);
  for (int r = 1; r <= kRows; ++r) {
    auto* label = new QLabel(QStringLiteral("%1:").arg(r), this);
    auto* step = new QComboBox(this);
    step->setObjectName(QStringLiteral("ComboBox_%1Step").arg(r));
    step->setMaxVisibleItems(9);
    auto* alteration = new QComboBox(this);
    alteration->setObjectName(QStringLiteral("ComboBox_%1Alteration").arg(r));
    alteration->setMaxVisibleItems(9);
    label->setBuddy(step);
    // StepRows and Steps are indexed by row number 1..kRows.
    StepRows[size_t(r)] = {step, alteration};
    grid->addWidget(label, r, 0);
    grid->addWidget(step, r, 1);
    grid->addWidget(alteration, r, 2);
    // Both combos of a row share one handler, which rereads every row and rebuilds the text.
    for (QComboBox* c : {step, alteration})
      connect(c, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_) ComboBox_1StepChange();
      });
  }
  grid->setColumnStretch(2, 1);
  page->addLayout(grid);
  page->addStretch(1);

  Button_Help = NamedControl<QPushButton>("Button_Help", TutorText(80, "Help"), this);
  Button_Ok = NamedControl<QPushButton>("Button_Ok", TutorText(90, "OK"), this);
  Button_Cancel = NamedControl<QPushButton>("Button_Cancel", TutorText(93, "Cancel"), this);
  AddHelpCancelOkRow(this, page, Button_Help, Button_Cancel, Button_Ok);
  connect(Button_Help, &QPushButton::clicked, this, [this] { Button_HelpClick(); });

  // After creation every row reads step I with the first chord type.
  for (int r = 1; r <= kRows; ++r) Steps[size_t(r)].Note.Tone = 60;
  resize(358, 433);
}

void TAkkProgEdit::LoadSteps() {
  // Without a chord-type table of its own, the dialog uses the default item library's.
  const TToneDataPartV5& types = ChordTypes ? *ChordTypes : DefaultItemLibrary().ChordTypes;
  loading_ = true;
  for (int r = 1; r <= kRows; ++r) {
    const tStepRow& row = StepRows[size_t(r)];
    row.Alteration->clear();
    // The lists are rebuilt on each load: the first two entries come from the library's names, the
    // rest from ChordSymbols.
    for (int j = 0; j < int(SuffixChordType.size()); ++j)
      row.Alteration->addItem(j <= 1 ? QString::fromStdString(types.Names[j].Str()) : ChordSymbols(j));
    row.Step->clear();
    for (const char* numeral : StepNumerals) row.Step->addItem(QLatin1String(numeral));
    const tBasicNote& note = Steps[size_t(r)].Note;
    // By pitch class: a step written below the tonic octave keeps its numeral.
    loadedStep_[size_t(r)] = FloorMod(note.Tone - 60, 12);
    row.Step->setCurrentIndex(loadedStep_[size_t(r)]);
    row.Alteration->setCurrentIndex(ChordSuffixIndex(note.ChordType));
  }
  // A StepCount of 0 (no chords) shows as position 1 and one above 8 as 8; loading_ still blocks
  // the change handler.
  TrackBar1->setValue(std::clamp(StepCount, TrackBar1->minimum(), TrackBar1->maximum()));
  loading_ = false;
}

void TAkkProgEdit::ReadSteps() {
  for (int r = 1; r <= kRows; ++r) {
    const tStepRow& row = StepRows[size_t(r)];
    tBasicNote& note = Steps[size_t(r)].Note;
    const int i = row.Step->currentIndex();
    // A step is rewritten only when its numeral differs from the one loaded, so a stored Tone of
    // 55 keeps its octave until another numeral is picked. Updating loadedStep_ stops later reads
    // from resetting it.
    if (i >= 0 && i != loadedStep_[size_t(r)]) {
      note.Tone = int8_t(60 + i);
      // Spelling is 1 on black-key pitches and 0 otherwise.
      note.Spelling = BlackStep(note.Tone) ? 1 : 0;
      loadedStep_[size_t(r)] = i;
    }
    const int j = row.Alteration->currentIndex();
    // The range check skips an empty combo, whose index is -1.
    if (j >= 0 && j < int(SuffixChordType.size())) note.ChordType = uint8_t(SuffixChordType[size_t(j)]);
  }
}

void TAkkProgEdit::TrackBar1Change() {
  const int p = TrackBar1->value();
  for (int r = 1; r <= kRows; ++r) {
    // Row 1 needs its own test, since p >= 1 always holds: p = 1 enables no row, and p = 3 enables
    // rows 1..3.
    const bool on = r == 1 ? p > 1 : p >= r;
    StepRows[size_t(r)].Step->setEnabled(on);
    StepRows[size_t(r)].Alteration->setEnabled(on);
  }
  ComboBox_1StepChange();
}

void TAkkProgEdit::ComboBox_1StepChange() {
  ReadSteps();
  const int p = TrackBar1->value();
  // Position 1 stores no chords and clears the text.
  if (p < 2) {
    Edit1->clear();
    StepCount = 0;
    return;
  }
  // The text is built only when the first chord lies in 60..71; a later step outside that range is
  // left out together with its separator.
  auto inRange = [](const tBasicNote& n) { return n.Tone >= 60 && n.Tone <= 71; };
  QString text;
  if (inRange(Steps[1].Note)) {
    text = ChordStepSymbol(Steps[1].Note);
    for (int r = 2; r <= p; ++r)
      if (inRange(Steps[size_t(r)].Note)) text += QStringLiteral(" - ") + ChordStepSymbol(Steps[size_t(r)].Note);
  }
  // StepCount equals the slider position, and seven or eight chords have their text passed through
  // RemoveSpaces.
  StepCount = p;
  if (p > 6) text = RemoveSpaces(text);
  Edit1->setText(text);
}

void TAkkProgEdit::SpeedButton1Click() {
  const int p = TrackBar1->value();
  // Nothing plays below two chords or without a MIDI output.
  if (p < 2 || !MidiOut()) return;
  ReadSteps();
  TToneDataV5 lib{};
  lib.ChordTypes = ChordTypes ? *ChordTypes : DefaultItemLibrary().ChordTypes;
  // steps[j] takes row j + 1, because the rows count from 1.
  std::vector<tNoteEx> steps(static_cast<size_t>(p));
  for (int j = 0; j < p; ++j) {
    tNoteEx& s = steps[size_t(j)];
    s.Note = Steps[size_t(j + 1)].Note;
    // The letter comes from the flat spelling of Tone + Spelling: Tone 61 with Spelling 1 looks up
    // index 2.
    s.Letter = int8_t(FlatSpelling[size_t(FloorMod(s.Note.Tone + s.Note.Spelling, 12))].Letter);
    s.Step = s.Letter;
  }
  // There is room for 12 tones per chord. start holds p + 1 offsets, so chord j uses tones
  // start[j]..start[j + 1] - 1.
  std::vector<tNoteEx> tones(size_t(p * 12));
  std::vector<int32_t> start(size_t(p) + 1);
  try {
    // Every chord in root position; an unknown chord type plays nothing.
    BuildVoicing(steps, p, 0, 0, 0, 0, false, false, ChordTypeTableOf(lib), tones, start);
  } catch (const std::exception&) {
    // When the voicing fails, this returns before Stop, so any playback already running goes on.
    return;
  }
  // Every slot gets weight 3, including slots no chord uses.
  for (tNoteEx& t : tones) t.Weight = 3;
  // Earlier playback is stopped before the new chords are queued.
  MidiOut()->Stop();
  // A chord whose range is empty is not queued.
  for (int j = 0; j < p; ++j)
    if (start[size_t(j + 1)] > start[size_t(j)])
      MidiOut()->QueueTones(tones, start[size_t(j)], start[size_t(j + 1)] - 1, Simul, GuitarSound);
  MidiOut()->Play();
}

void TAkkProgEdit::Button_HelpClick() { ExSetupHost().ShowHelpContext(kHelpContext); }
