// SPDX-License-Identifier: GPL-3.0-or-later
// The Instruments and remote-control pages of the program settings dialog:
// the MIDI sound of the four play roles with previews and learning from the
// MIDI keyboard, and the seven remote-control commands.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

#include "audio/Midi.h"
#include "data/LanguageTexts.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"
#include "ui/ProgSett.h"

namespace {

// Tags of the seven sound lists (what a MIDI message teaches them).
enum : int { kTagPiano = 3, kTagRhythm = 4, kTagMetronome = 5, kTagRhythmTone = 6, kTagMetronomeTone = 7,
             kTagFirstBeatTone = 8, kTagGuitar = 9 };
// Index of the drum entry in the rhythm and metronome lists, right after the 128 instrument names
// at indices 0..127. ClampedSound keeps a program of 128, and Preview passes it to QueueNote,
// where program 128 means no program change.
constexpr int kDrumEntry = 128;
// A channel as shown in the 1..16 channel edits, not as stored. Record channel 9 is shown as 9 + 1
// = 10 and switches a role to drums.
constexpr int kDrumChannel = 10;
// Each remote row is this tall through the delegate's sizeHint. BuildRemotePage sizes the list for
// 8 rows (the header and 7 commands): 8 * 24 + 8 = 200 pixels, in a group box of 8 * 24 + 48 =
// 240.
constexpr int kRemoteRowHeight = 24;
// Columns of a remote row, from the row's left edge after the check mark.
constexpr int kCheckRoom = 22, kColChannel = 180, kColType = 240, kColValue = 350, kColEnd = 470;

// Blocks the list's signals only for this call, so the preview and learn handlers on
// currentIndexChanged do not run while the dialog fills its controls.
void SetIndexQuietly(QComboBox* list, int index) {
  const QSignalBlocker block(list);
  list->setCurrentIndex(index);
}

// The spin-box counterpart: valueChanged is not emitted, so DrumChannelRule and the previews are
// not triggered by a fill.
void SetValueQuietly(QSpinBox* box, int value) {
  const QSignalBlocker block(box);
  box->setValue(value);
}

// Builds "number - name", for example 0 gives "0 - Piano 1". The table is indexed without a check,
// so n must be in 0..127; each caller here keeps to that.
QString InstrumentEntry(int n) {
  return QString("%1 - %2").arg(n).arg(QString::fromLatin1(InstrumentNames()[size_t(n)]));
}

// The message types of a remote code: 0 note, 1 controller, 2 program. The texts come from the
// language table, with the English words as fallback.
QString TypeName(int type) {
  switch (type) {
    case 0: return LanguageTextOr(4709, "Note");
    case 1: return LanguageTextOr(4710, "Controller");
    case 2: return LanguageTextOr(4711, "Program");
    default: return QStringLiteral("Invalid type");
  }
}

}  // namespace

// A function-local static table, built once and returned by reference. An instrument list's index
// is the program number shown in its entry.
const std::array<const char*, 128>& InstrumentNames() {
  static const std::array<const char*, 128> names = {
      "Piano 1", "Piano 2", "Piano 3", "Honky-tonk", "E.Piano 1", "E.Piano 2", "Harpsichord", "Clav.",
      "Celesta", "Glockenspiel", "Music Box", "Vibraphone", "Marimba", "Xylophone", "Tubular-bell", "Dulcimer",
      "Organ 1", "Organ 2", "Organ 3", "Church Org. 1", "Reed Organ", "Accordion Fr", "Harmonica", "Bandoneon",
      "Nylon-str.Gt.", "Steel-str.Gt.", "Jazz Gt.", "Clean Gt.", "Muted Gt.", "Overdrive Gt.", "Distortion Gt.",
      "Gt.Harmonics", "Acoustic Bs.", "Fingered Bs.", "Picked Bs.", "Fretless Bs.", "Slap Bass 1", "Slap Bass 2",
      "Synth Bass 1", "Synth Bass 2", "Violin", "Viola", "Cello", "Contrabass", "Tremolo Str", "PizzicatoStr",
      "Harp", "Timpani", "Strings", "Slow Strings", "Syn.Strings1", "Syn.Strings2", "Choir Aahs", "Voice Oohs",
      "SynVox", "OrchestraHit", "Trumpet", "Trombone", "Tuba", "MutedTrumpet", "French Horn", "Brass 1",
      "Synth Brass1", "Synth Brass2", "Soprano Sax", "Alto Sax", "Tenor Sax", "Baritone Sax", "Oboe",
      "English Horn", "Bassoon", "Clarinet", "Piccolo", "Flute", "Recorder", "Pan Flute", "Bottle Blow",
      "Shakuhachi", "Whistle", "Ocarina", "Square Wave", "Saw Wave", "Syn. Calliope", "Chiffer Lead", "Charang",
      "Solo Vox", "5th Saw Wave", "Bass&Lead", "Fantasia", "Warm Pad", "Polysynth", "Space Voice", "Bowed Glass",
      "Metal Pad", "Halo Pad", "Sweep Pad", "Ice Rain", "Soundtrack", "Crystal", "Atmosphere", "Brightness",
      "Goblin", "Echo Drops", "Star Theme", "Sitar", "Banjo", "Shamisen", "Koto", "Kalimba", "Bag Pipe", "Fiddle",
      "Shanai", "Tinkle Bell", "Agogo", "Steel Drums", "Woodblock", "Taiko", "Melo Tom 1", "Synth Drum",
      "Reverse Cym.", "Gt. FretNoise", "Breath Noise", "Seashore", "Bird", "Telephone 1", "Helicopter", "Applause",
      "Gun Shot"};
  return names;
}

// Notes 35..81 are looked up by offset, so 38 gives k35to81[3], "Snare Drum". A few other notes
// come from the switch. Every other note, 84 for example, gives an empty name, and FillToneList
// then shows only "84 - ".
const char* DrumName(int note) {
  static const char* const k35to81[] = {
      "Bass Drum", "Bass Drum 1", "Side Stick", "Snare Drum", "Hand Clap", "Electric Snare", "Low Floor Tom",
      "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat", "Low Tom", "Open Hi-Hat", "Low-Mid Tom", "Hi-Mid Tom",
      "Crash Cymbal 1", "High Tom", "Ride Cymbal 1", "Chines Cymbal", "Ride Bell", "Tambourine", "Splash Cymbal",
      "Cowbell", "Crash Cymbal 2", "Vibra-slap", "Ride Cymbal 2", "High Bongo", "Low Bongo", "Mute Hi Conga",
      "Open Hi Conga", "Low Conga", "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa", "Maracas",
      "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro", "Claves", "Hi Wood Block", "Lo Wood Block",
      "Mute Cuica", "Open Cuica", "Mute Triangle", "Open Triangle"};
  if (note >= 35 && note <= 81) return k35to81[note - 35];
  switch (note) {
    case 27: return "High Q";
    case 28: return "Slap";
    case 29: return "Scratch Push";
    case 30: return "Scratch Pull";
    case 31: return "Sticks";
    case 32: return "Square Click";
    case 33: return "Metronome Click";
    case 34: return "Metronome Bell";
    case 82: return "Shaker";
    case 83: return "Jingle Bell";
    case 85: return "Castanets";
    case 86: return "Mute Surdo";
    case 87: return "Open Surdo";
    default: return "";
  }
}

// Works on a copy. A program of 200 becomes 0, while 128 (the drum entry) is kept. A channel of 16
// becomes 0, a velocity of 300 becomes 127, and a tone above 127 becomes 127.
tInstrumentSound ClampedSound(const tInstrumentSound& sound) {
  tInstrumentSound s = sound;
  if (s.Program > kDrumEntry) s.Program = 0;
  if (s.Channel > 15) s.Channel = 0;
  if (s.Velocity > 127) s.Velocity = 127;
  if (s.Tone > 127) s.Tone = 127;
  return s;
}

// Type 0 shows the note name, type 1 the controller number, with 64 named as the sustain pedal
// ("64 - sustain pedal"), and type 2 the instrument entry when the value is 0..127. Any other type
// shows the plain number.
QString RemoteValueText(int messageType, int value) {
  switch (messageType) {
    case 0: return MidiToneName(value, true);
    case 1: return value == 64 ? QStringLiteral("64 - ") + LanguageTextOr(3864, "sustain pedal") : QString::number(value);
    case 2: return value >= 0 && value < 128 ? InstrumentEntry(value) : QString::number(value);
    default: return QString::number(value);
  }
}

// ---------------------------------------------------------------------------
// The remote list's rows

class TProgramSettings::TRemoteDelegate final : public QStyledItemDelegate {
 public:
  // The dialog is the Qt parent, so the delegate is deleted with it. The reference is kept to read
  // RemoteCodes and CheckListBox1 while painting.
  explicit TRemoteDelegate(TProgramSettings& dialog) : QStyledItemDelegate(&dialog), d_(dialog) {}
  // Only the height is fixed, so all eight rows fit the list, whose height is set for exactly that
  // many.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), kRemoteRowHeight};
  }
  // Paints the whole row itself. Row 0 is a header of column captions. Rows 1..7 show the check
  // mark, the command text and their code RemoteCodes[row - 1], decoded into channel, type and
  // value.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row();
    const QRect r = option.rect;
    // The header row is never drawn highlighted, even if it becomes current.
    const bool selected = (option.state & QStyle::State_Selected) && row > 0;
    p->save();
    p->fillRect(r, selected ? option.palette.highlight() : option.palette.base());
    p->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
    // Every column position is measured from here, past the room kept for the check mark.
    const int x = r.left() + kCheckRoom;
    // Only the top and height of this rect are used; each column gives its own left and right
    // through draw.
    const QRect text(0, r.top(), 0, r.height());
    auto draw = [&](int left, int right, const QString& s) {
      p->drawText(QRect(left, text.top(), right - left, text.height()), Qt::AlignVCenter | Qt::AlignLeft, s);
    };
    if (row == 0) {
      QFont bold = p->font();
      bold.setBold(true);
      p->setFont(bold);
      draw(x + kColChannel, x + kColType, LanguageTextOr(4705, "Channel"));
      draw(x + kColType, x + kColValue, LanguageTextOr(4706, "Type"));
      draw(x + kColValue, x + kColEnd, LanguageTextOr(4707, "Value"));
    } else {
      // The check mark, then the command and its message.
      QStyleOptionViewItem check(option);
      // A 16 by 16 check box, 3 pixels in from the row's left edge and centred vertically.
      check.rect = QRect(r.left() + 3, r.top() + (r.height() - 16) / 2, 16, 16);
      // Takes the enabled state from the row and on or off from the item's check state. The view's
      // style draws the indicator, because this delegate paints the row instead of the default
      // delegate.
      check.state = (option.state & QStyle::State_Enabled) |
                    (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
      QWidget* view = d_.CheckListBox1;
      view->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, p, view);
      int channel = 0, type = 0, value = 0;
      bool on = false;
      // Row r shows code r - 1, since row 0 is the header.
      DecodeRemoteCode(d_.RemoteCodes[size_t(row - 1)], channel, type, value, on);
      draw(x + 2, x + kColChannel, index.data().toString());
      // A channel above 15 is shown as "*" (any channel); others are shown 1-based, so 0 shows as
      // "1".
      draw(x + kColChannel, x + kColType, channel > 15 ? QStringLiteral("*") : QString::number(channel + 1));
      draw(x + kColType, x + kColValue, TypeName(type));
      // The value column stays empty for a type outside 0..2.
      draw(x + kColValue, x + kColEnd, type >= 0 && type <= 2 ? RemoteValueText(type, value) : QString());
    }
    // Undoes the bold font and the pen, so the next row starts from the view's state.
    p->restore();
  }

 private:
  TProgramSettings& d_;
};

// ---------------------------------------------------------------------------
// Creation of the two pages

void TProgramSettings::BuildInstrumentsPage() {
  Instruments = new QWidget;
  Instruments->setObjectName("Instruments");
  PageControl1->addTab(Instruments, LanguageTextOr(101, "Instruments"));
  QWidget* p = Instruments;
  // X positions of the page's columns. Each row below is built from the same lambdas at these
  // columns.
  enum { kCaption = 8, kList = 118, kChannel = 300, kVelocity = 372, kTone = 446, kPlay = 574 };
  auto label = [p](const char* name, const QString& text, int x, int y, int w) {
    auto* l = new QLabel(text, p);
    l->setObjectName(name);
    l->setGeometry(x, y, w, 24);
    return l;
  };
  label("Label1", LanguageTextOr(125, "Instrument") + ":", kList, 10, 170);
  label("Label5", LanguageTextOr(120, "Channel") + ":", kChannel, 10, 70);
  label("Label6", LanguageTextOr(132, "Velocity") + ":", kVelocity, 10, 70);
  label("Label7", LanguageTextOr(135, "Tone") + ":", kTone, 10, 120);
  label("Label27", LanguageTextOr(137, "Play") + ":", kPlay - 12, 10, 50);
  auto list = [this, p](const char* name, int tag, int x, int y, int w) {
    auto* c = new QComboBox(p);
    c->setObjectName(name);
    // The tag names the list in EnterSoundList, which copies it to LearnRow; TakeMidiInput then
    // switches on it to choose the list a MIDI message fills. The dialog's eventFilter watches
    // each list.
    c->setProperty("Tag", tag);
    c->setGeometry(x, y, w, 26);
    c->setMaxVisibleItems(20);
    c->installEventFilter(this);
    return c;
  };
  auto channel = [p](const char* name, int y) {
    auto* e = new TUpDownEdit(p);
    e->setObjectName(name);
    // The shown channel is the record's channel + 1. Wrapping makes 16 step up to 1.
    e->setRange(1, 16);
    e->setWrapping(true);
    // The instruments' channels change by their arrows only.
    e->SetArrowsOnly();
    e->setGeometry(kChannel, y, 64, 26);
    return e;
  };
  auto velocity = [p](const char* name, int y) {
    auto* e = new TUpDownEdit(p);
    e->setObjectName(name);
    e->setRange(0, 127);
    // Velocity moves in steps of 5 and starts at 100 until a fill sets it.
    e->setSingleStep(5);
    e->setValue(100);
    e->setGeometry(kVelocity, y, 66, 26);
    return e;
  };
  auto play = [p](const char* name, int y) {
    auto* b = new QToolButton(p);
    b->setObjectName(name);
    b->setText(QString::fromUtf8("\u25B6"));
    b->setToolTip(LanguageTextOr(137, "Play"));
    b->setGeometry(kPlay, y, 30, 26);
    return b;
  };
  // Rows are 36 apart within the piano and guitar pair and within the metronome and first-beat
  // pair, and 48 apart between groups.
  int y = 40;
  Label2 = label("Label2", LanguageTextOr(105, "Piano") + ":", kCaption, y, 106);
  ComboBox_PianoInst = list("ComboBox_PianoInst", kTagPiano, kList, y, 176);
  Edit_PianoChannel = channel("Edit_PianoChannel", y);
  Edit_PianoAttack = velocity("Edit_PianoAttack", y);
  SpeedButton1 = play("SpeedButton1", y);
  y += 36;
  Label11 = label("Label11", LanguageTextOr(111, "Guitar") + ":", kCaption, y, 106);
  ComboBox_GuitarInst = list("ComboBox_GuitarInst", kTagGuitar, kList, y, 176);
  Edit_GuitarChannel = channel("Edit_GuitarChannel", y);
  Edit_GuitarAttack = velocity("Edit_GuitarAttack", y);
  SpeedButton5 = play("SpeedButton5", y);
  y += 48;
  Label3 = label("Label3", LanguageTextOr(110, "Rhythm") + ":", kCaption, y, 106);
  ComboBox_RhythmInst = list("ComboBox_RhythmInst", kTagRhythm, kList, y, 176);
  Edit_RhythmChannel = channel("Edit_RhythmChannel", y);
  Edit_RhythmAttack = velocity("Edit_RhythmAttack", y);
  ComboBox_RhythmTone = list("ComboBox_RhythmTone", kTagRhythmTone, kTone, y, 122);
  SpeedButton2 = play("SpeedButton2", y);
  y += 48;
  Label4 = label("Label4", LanguageTextOr(115, "Metronome") + ":", kCaption, y, 106);
  ComboBox_MetronomeInst = list("ComboBox_MetronomeInst", kTagMetronome, kList, y, 176);
  Edit_MetronomeChannel = channel("Edit_MetronomeChannel", y);
  Edit_Metronome2Attack = velocity("Edit_Metronome2Attack", y);
  ComboBox_Metronome2Tone = list("ComboBox_Metronome2Tone", kTagMetronomeTone, kTone, y, 122);
  SpeedButton3 = play("SpeedButton3", y);
  y += 36;
  // The first beat has no instrument list or channel edit of its own, because it shares the
  // metronome's. Its caption is therefore moved to span from the caption column to just before the
  // velocity column, aligned right.
  Label10 = label("Label10", LanguageTextOr(117, "First beat") + ":", kList, y, 170);
  Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label10->setGeometry(kCaption, y, kVelocity - kCaption - 8, 24);
  Edit_Metronome1Attack = velocity("Edit_Metronome1Attack", y);
  ComboBox_Metronome1Tone = list("ComboBox_Metronome1Tone", kTagFirstBeatTone, kTone, y, 122);
  SpeedButton4 = play("SpeedButton4", y);

  CheckBox_SendProgramChange = new QCheckBox(LanguageTextOr(126, "Send program changes"), p);
  CheckBox_SendProgramChange->setObjectName("CheckBox_SendProgramChange");
  CheckBox_SendProgramChange->setGeometry(kCaption, y + 52, 500, 24);
  // Kept hidden, but its state still decides the guitar preview's note and the stored
  // GuitarOctaveTransposing flag.
  CheckBox6 = new QCheckBox(LanguageTextOr(108, "Play the guitar one octave lower"), p);
  CheckBox6->setObjectName("CheckBox6");
  CheckBox6->setGeometry(kCaption, y + 82, 500, 24);
  CheckBox6->hide();

  // Handlers.
  auto onList = [this](QComboBox* c, void (TProgramSettings::*fn)()) {
    // The connected lambda drops the new index and calls the handler through the member pointer.
    connect(c, &QComboBox::currentIndexChanged, this, [this, fn] { (this->*fn)(); });
  };
  auto onEdit = [this](QSpinBox* e, void (TProgramSettings::*fn)()) {
    connect(e, &QSpinBox::valueChanged, this, [this, fn] { (this->*fn)(); });
  };
  // A play button allows previews from then on, even if no sound list has been entered yet;
  // Preview does nothing while PreviewEnabled is false.
  auto onPlay = [this](QToolButton* b, void (TProgramSettings::*fn)()) {
    connect(b, &QToolButton::clicked, this, [this, fn] {
      PreviewEnabled = true;
      (this->*fn)();
    });
  };
  // The preview sounds first. Choosing the drum entry (128) then sets the channel to 10, whose
  // valueChanged runs DrumChannelRule and disables the list. Any other index is remembered in
  // RhythmProgram, so it comes back when the channel leaves 10.
  const auto rhythmChange = [this] {
    PreviewRhythm();
    const int index = ComboBox_RhythmInst->currentIndex();
    if (index == kDrumEntry) Edit_RhythmChannel->setValue(kDrumChannel);
    else if (index >= 0) RhythmProgram = index;
  };
  const auto metronomeChange = [this] {
    PreviewMetronome();
    const int index = ComboBox_MetronomeInst->currentIndex();
    if (index == kDrumEntry) Edit_MetronomeChannel->setValue(kDrumChannel);
    else if (index >= 0) MetronomeProgram = index;
  };
  onList(ComboBox_PianoInst, &TProgramSettings::PreviewPiano);
  onEdit(Edit_PianoAttack, &TProgramSettings::PreviewPiano);
  onList(ComboBox_GuitarInst, &TProgramSettings::PreviewGuitar);
  onEdit(Edit_GuitarAttack, &TProgramSettings::PreviewGuitar);
  // Connected to the tone list too, so a new rhythm tone both plays and re-stores the instrument
  // list's current index.
  for (QComboBox* c : {ComboBox_RhythmInst, ComboBox_RhythmTone}) connect(c, &QComboBox::currentIndexChanged, this, rhythmChange);
  connect(Edit_RhythmAttack, &QSpinBox::valueChanged, this, rhythmChange);
  for (QComboBox* c : {ComboBox_MetronomeInst, ComboBox_Metronome2Tone})
    connect(c, &QComboBox::currentIndexChanged, this, metronomeChange);
  connect(Edit_Metronome2Attack, &QSpinBox::valueChanged, this, metronomeChange);
  onList(ComboBox_Metronome1Tone, &TProgramSettings::PreviewFirstBeat);
  onEdit(Edit_Metronome1Attack, &TProgramSettings::PreviewFirstBeat);
  // Any channel change reapplies the drum rule: channel 10 selects the drum entry and refills the
  // tone list with drum names.
  onEdit(Edit_RhythmChannel, &TProgramSettings::Edit_RhythmChannelChange);
  onEdit(Edit_MetronomeChannel, &TProgramSettings::Edit_MetronomeChannelChange);
  onPlay(SpeedButton1, &TProgramSettings::PreviewPiano);
  onPlay(SpeedButton5, &TProgramSettings::PreviewGuitar);
  onPlay(SpeedButton2, &TProgramSettings::PreviewRhythm);
  onPlay(SpeedButton3, &TProgramSettings::PreviewMetronome);
  onPlay(SpeedButton4, &TProgramSettings::PreviewFirstBeat);
  // toggled is emitted only on a real change; FillInstruments therefore calls the handler itself.
  connect(CheckBox_SendProgramChange, &QCheckBox::toggled, this, [this] { CheckBox_SendProgramChangeClick(); });
}

void TProgramSettings::BuildRemotePage() {
  TabSheet3 = new QWidget;
  TabSheet3->setObjectName("TabSheet3");
  PageControl1->addTab(TabSheet3, LanguageTextOr(188, "Remote Control"));
  CheckBox_RemoteControl = new QCheckBox(LanguageTextOr(5153, "MIDI Remote Control"), TabSheet3);
  CheckBox_RemoteControl->setObjectName("CheckBox_RemoteControl");
  CheckBox_RemoteControl->setGeometry(12, 12, 500, 24);
  // clicked comes only from the user, not from setChecked in FillRemote.
  connect(CheckBox_RemoteControl, &QCheckBox::clicked, this, [this] { CheckBox_RemoteControlClick(); });
  GroupBox_RemoteControl = new QGroupBox(LanguageTextOr(5154, "Remote Commands"), TabSheet3);
  GroupBox_RemoteControl->setObjectName("GroupBox_RemoteControl");
  GroupBox_RemoteControl->setGeometry(12, 44, 596, 8 * kRemoteRowHeight + 48);
  CheckListBox1 = new QListWidget(GroupBox_RemoteControl);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setGeometry(10, 26, 576, 8 * kRemoteRowHeight + 8);
  CheckListBox1->setFrameShape(QFrame::NoFrame);
  CheckListBox1->setUniformItemSizes(true);
  CheckListBox1->setItemDelegate(new TRemoteDelegate(*this));
  // The eight rows always fit, and the editors placed over a row rely on the rows not scrolling.
  CheckListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row 0 has no text; the delegate draws the column captions there. The numbers are the
  // language-text ids of the command names.
  const char* const commands[8] = {"",     "New Question", "Play the question again", "Play your answer",
                                   "Check the answer", "Stop", "Undo", "Insert the held tone"};
  const int numbers[8] = {0, 205, 191, 192, 193, 805, 208, 195};
  for (int row = 0; row < 8; ++row) {
    auto* item = new QListWidgetItem(row ? LanguageTextOr(numbers[row], commands[row]) : QString(), CheckListBox1);
    if (row == 0) {
      // The header can be neither selected nor checked.
      item->setFlags(Qt::ItemIsEnabled);
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  // The editors of the selected row: channel (16 = any), type, value.
  auto editor = [this](const char* name, int hi) {
    // Children of the viewport, so their geometry uses the same coordinates as visualItemRect,
    // which ShowRemoteEditors uses to place them over a row.
    auto* e = new TUpDownEdit(CheckListBox1->viewport());
    e->setObjectName(name);
    e->setRange(0, hi);
    e->setWrapping(true);
    e->hide();
    // Any change by arrows or keys re-encodes the edited row's code.
    connect(e, &QSpinBox::valueChanged, this, [this] { RemoteEditorChanged(); });
    return e;
  };
  // The range 0..16 maps to the shown channels "1".."16", with 16 shown as "*".
  UpDown_RemoteChannel = editor("UpDown_RemoteChannel", 16);
  UpDown_RemoteChannel->Text = [](int v) { return v > 15 ? QStringLiteral("*") : QString::number(v + 1); };
  UpDown_RemoteMsgType = editor("UpDown_RemoteMsgType", 2);
  UpDown_RemoteMsgType->Text = [](int v) { return TypeName(v); };
  UpDown_RemoteValue = editor("UpDown_RemoteValue", 127);
  // The value does not wrap, unlike the channel and the type.
  UpDown_RemoteValue->setWrapping(false);
  // The text depends on the type editor's current value. This is why RemoteEditorChanged sets the
  // value again after a change.
  UpDown_RemoteValue->Text = [this](int v) { return RemoteValueText(UpDown_RemoteMsgType->value(), v); };
  // Pressing is also caught, because clicking the row that is already current emits no
  // currentRowChanged but must show the editors again once they were hidden.
  connect(CheckListBox1, &QListWidget::currentRowChanged, this, [this] { ShowRemoteEditors(true); });
  connect(CheckListBox1, &QListWidget::itemPressed, this, [this] { ShowRemoteEditors(true); });
}

// ---------------------------------------------------------------------------
// Fill and store

void TProgramSettings::FillInstruments(const TFileSettingsV5& s) {
  // Assumes DrumText is already set: it becomes the drum entry of both lists.
  const TMidiV5& m = s.MidiOptions;
  // 1. The rhythm and metronome lists: the 128 names and the drum entry.
  for (QComboBox* c : {ComboBox_RhythmInst, ComboBox_MetronomeInst}) {
    const QSignalBlocker block(c);
    // Both lists are rebuilt on each fill with 129 entries, so index 128 is always the drum entry.
    c->clear();
    for (int n = 0; n < 128; ++n) c->addItem(InstrumentEntry(n));
    c->addItem(DrumText);
  }
  // 2.
  CheckBox_SendProgramChange->setChecked(m.SendProgramChange != 0);
  // Called directly, since setChecked emits toggled only when the state changes. The rhythm and
  // metronome lists are set again by the drum rule below, once their channels are loaded.
  CheckBox_SendProgramChangeClick();
  // 3. Piano and guitar.
  const tInstrumentSound piano = ClampedSound(m.PianoSound), guitar = ClampedSound(m.GuitarSound);
  SetValueQuietly(Edit_PianoChannel, piano.Channel + 1);
  // The piano and guitar lists have no drum entry, so a kept program of 128 selects entry 0.
  SetIndexQuietly(ComboBox_PianoInst, piano.Program < 128 ? piano.Program : 0);
  SetValueQuietly(Edit_PianoAttack, piano.Velocity);
  SetValueQuietly(Edit_GuitarChannel, guitar.Channel + 1);
  SetIndexQuietly(ComboBox_GuitarInst, guitar.Program < 128 ? guitar.Program : 0);
  SetValueQuietly(Edit_GuitarAttack, guitar.Velocity);
  // A tuning above 12 is treated as row 0. The guitar's caption becomes that string instrument's
  // kind name without its '&' marks, or "Guitar" when there is no name.
  const int row = s.GuitarTuning <= 12 ? s.GuitarTuning : 0;
  const int kind = StringTunings[size_t(row)].Kind;
  QString kindName = kind >= 0 && size_t(kind) < StringKindNames.size() ? StringKindNames[size_t(kind)] : QString();
  kindName.remove(QLatin1Char('&'));
  Label11->setText((kindName.isEmpty() ? LanguageTextOr(111, "Guitar") : kindName) + ":");
  CheckBox6->setChecked(m.GuitarOctaveTransposing == 0);
  // 4. Rhythm, then the metronome and its first beat.
  const tInstrumentSound rhythm = ClampedSound(m.ExtraSounds[0]);
  SetValueQuietly(Edit_RhythmChannel, rhythm.Channel + 1);
  SetValueQuietly(Edit_RhythmAttack, rhythm.Velocity);
  // The program must be set before DrumChannelRule, which selects it unless the channel shows 10.
  // Record channel 9 shows as 10 and gives the drum entry and a drum tone list.
  RhythmProgram = rhythm.Program;
  DrumChannelRule(true);
  // Set after the rule: FillToneList refills the list and restores its old index, so the loaded
  // tone has to come after the refill.
  SetIndexQuietly(ComboBox_RhythmTone, rhythm.Tone);
  const tInstrumentSound metronome = ClampedSound(m.RhythmSound), first = ClampedSound(m.AccentSound);
  SetValueQuietly(Edit_MetronomeChannel, metronome.Channel + 1);
  SetValueQuietly(Edit_Metronome2Attack, metronome.Velocity);
  MetronomeProgram = metronome.Program;
  // Called directly because the channel was set quietly. It also copies the metronome's tone names
  // into the first-beat list before the two tones are selected.
  Edit_MetronomeChannelChange();
  SetIndexQuietly(ComboBox_Metronome2Tone, metronome.Tone);
  SetIndexQuietly(ComboBox_Metronome1Tone, first.Tone);
  SetValueQuietly(Edit_Metronome1Attack, first.Velocity);
}

void TProgramSettings::StoreInstruments(TFileSettingsV5& s) const {
  TMidiV5& m = s.MidiOptions;
  auto role = [](tInstrumentSound& sound, const QSpinBox* channel, int program, const QSpinBox* velocity) {
    // Back to the record's 0-based channel: shown 10 becomes 9.
    sound.Channel = uint16_t(channel->value() - 1);
    // A list with no selection reports -1, which is stored as 0.
    sound.Program = uint16_t(std::max(0, program));
    sound.Velocity = uint16_t(velocity->value());
  };
  role(m.PianoSound, Edit_PianoChannel, ComboBox_PianoInst->currentIndex(), Edit_PianoAttack);
  role(m.GuitarSound, Edit_GuitarChannel, ComboBox_GuitarInst->currentIndex(), Edit_GuitarAttack);
  m.GuitarOctaveTransposing = !CheckBox6->isChecked();
  // Uses the remembered program, not the list index. On the drum channel the list shows entry 128,
  // while RhythmProgram keeps the last instrument chosen.
  role(m.ExtraSounds[0], Edit_RhythmChannel, RhythmProgram, Edit_RhythmAttack);
  m.ExtraSounds[0].Tone = uint16_t(std::max(0, ComboBox_RhythmTone->currentIndex()));
  role(m.RhythmSound, Edit_MetronomeChannel, MetronomeProgram, Edit_Metronome2Attack);
  m.RhythmSound.Tone = uint16_t(std::max(0, ComboBox_Metronome2Tone->currentIndex()));
  // The first beat takes the metronome's channel and program; only its velocity and tone are its
  // own.
  role(m.AccentSound, Edit_MetronomeChannel, MetronomeProgram, Edit_Metronome1Attack);
  m.AccentSound.Tone = uint16_t(std::max(0, ComboBox_Metronome1Tone->currentIndex()));
}

void TProgramSettings::FillRemote(const TFileSettingsV5& s) {
  CheckBox_RemoteControl->setChecked(s.MidiOptions.MidiRemoteOn != 0);
  // All ten codes are kept, although only the first seven have rows.
  for (int i = 0; i < 10; ++i) RemoteCodes[size_t(i)] = s.MidiOptions.RemoteMessages[i];
  for (int row = 1; row <= 7; ++row)
    CheckListBox1->item(row)->setCheckState(RemoteCodes[size_t(row - 1)] & 0x20u ? Qt::Checked : Qt::Unchecked);
  // Rows and codes have changed, so any editor still open is hidden.
  ShowRemoteEditors(false);
}

// ---------------------------------------------------------------------------
// Handlers

void TProgramSettings::CheckBox_SendProgramChangeClick() {
  const bool on = CheckBox_SendProgramChange->isChecked();
  ComboBox_PianoInst->setEnabled(on);
  ComboBox_GuitarInst->setEnabled(on);
  // On channel 10 the rhythm and metronome lists stay disabled whatever the box says.
  ComboBox_RhythmInst->setEnabled(on && Edit_RhythmChannel->value() != kDrumChannel);
  ComboBox_MetronomeInst->setEnabled(on && Edit_MetronomeChannel->value() != kDrumChannel);
}

// The rule for the rhythm role (true) or the metronome role (false). The channel decides the drum
// flag, the list's entry and the kind of tone names.
void TProgramSettings::DrumChannelRule(bool rhythm) {
  QSpinBox* channel = rhythm ? static_cast<QSpinBox*>(Edit_RhythmChannel) : Edit_MetronomeChannel;
  QComboBox* list = rhythm ? ComboBox_RhythmInst : ComboBox_MetronomeInst;
  QComboBox* tones = rhythm ? ComboBox_RhythmTone : ComboBox_Metronome2Tone;
  // TakeMidiInput reads this flag and ignores program changes for a role on drums.
  bool& isDrum = rhythm ? RhythmIsDrum : MetronomeIsDrum;
  const int program = rhythm ? RhythmProgram : MetronomeProgram;
  isDrum = channel->value() == kDrumChannel;
  if (isDrum) {
    list->setEnabled(false);
    SetIndexQuietly(list, kDrumEntry);
  } else {
    list->setEnabled(CheckBox_SendProgramChange->isChecked());
    // Selected quietly, so returning from channel 10 brings back the remembered program without a
    // preview.
    SetIndexQuietly(list, program);
  }
  FillToneList(tones, isDrum);
}

void TProgramSettings::Edit_RhythmChannelChange() { DrumChannelRule(true); }

void TProgramSettings::Edit_MetronomeChannelChange() {
  DrumChannelRule(false);
  // The first beat sounds on the same channel: its list names alike.
  const int keep = ComboBox_Metronome1Tone->currentIndex();
  const QSignalBlocker block(ComboBox_Metronome1Tone);
  ComboBox_Metronome1Tone->clear();
  for (int i = 0; i < ComboBox_Metronome2Tone->count(); ++i) ComboBox_Metronome1Tone->addItem(ComboBox_Metronome2Tone->itemText(i));
  ComboBox_Metronome1Tone->setCurrentIndex(keep);
}

void TProgramSettings::FillToneList(QComboBox* list, bool isDrum) {
  // The index is kept across the refill, so a tone stays selected while its names switch between
  // notes and drums. Note 38, for example, reads "38 - Snare Drum" on drums.
  const int keep = list->currentIndex();
  const QSignalBlocker block(list);
  list->clear();
  for (int n = 0; n < 128; ++n)
    list->addItem(QString::number(n) + QStringLiteral(" - ") +
                  (isDrum ? QString::fromLatin1(DrumName(n)) : MidiToneName(n, true)));
  list->setCurrentIndex(keep);
}

void TProgramSettings::EnterSoundList(QComboBox* list) {
  // Entering a sound list allows previews and makes it the target of MIDI learning.
  PreviewEnabled = true;
  LearnRow = list->property("Tag").toInt();
}

void TProgramSettings::Preview(TUpDownEdit* channel, QComboBox* instrument, TUpDownEdit* velocity, int note) {
  // A list without a selection gives a note of -1 and plays nothing.
  if (!PreviewEnabled || note < 0) return;
  // The channel goes back to 0-based. The list index is the program, and the drum entry (128)
  // sends no program change.
  devices_.QueueNote(channel->value() - 1, note, velocity->value(), std::max(0, instrument->currentIndex()), 500);
}

void TProgramSettings::PreviewPiano() { Preview(Edit_PianoChannel, ComboBox_PianoInst, Edit_PianoAttack, 60); }
void TProgramSettings::PreviewGuitar() {
  // Unchecked means the guitar is an octave down: 48 instead of 60.
  Preview(Edit_GuitarChannel, ComboBox_GuitarInst, Edit_GuitarAttack, CheckBox6->isChecked() ? 60 : 48);
}
void TProgramSettings::PreviewRhythm() {
  Preview(Edit_RhythmChannel, ComboBox_RhythmInst, Edit_RhythmAttack, ComboBox_RhythmTone->currentIndex());
}
void TProgramSettings::PreviewMetronome() {
  Preview(Edit_MetronomeChannel, ComboBox_MetronomeInst, Edit_Metronome2Attack, ComboBox_Metronome2Tone->currentIndex());
}
void TProgramSettings::PreviewFirstBeat() {
  Preview(Edit_MetronomeChannel, ComboBox_MetronomeInst, Edit_Metronome1Attack, ComboBox_Metronome1Tone->currentIndex());
}

void TProgramSettings::TakeMidiInput(int32_t message) {
  // Message 0x00403C90 gives kind 0x90, channel 0, data 1 = 60 and data 2 = 64, a note-on. A
  // note-on with data 2 = 0 is not counted as one.
  const int kind = message & 0xF0;
  const int channel = message & 0x0F;
  const int data1 = (message >> 8) & 0x7F;
  const int data2 = (message >> 16) & 0x7F;
  const bool noteOn = kind == 0x90 && data2 > 0;
  // A message played while a remote row is being edited becomes its code.
  if (const int row = EditedRemoteRow(); row > 0 && (noteOn || kind == 0xB0 || kind == 0xC0)) {
    const int type = noteOn ? 0 : kind == 0xB0 ? 1 : 2;
    {
      // Blocked so RemoteEditorChanged runs once, after all three values are set, and not once per
      // editor.
      const QSignalBlocker b1(UpDown_RemoteChannel), b2(UpDown_RemoteMsgType), b3(UpDown_RemoteValue);
      UpDown_RemoteChannel->setValue(channel);
      UpDown_RemoteMsgType->setValue(type);
      UpDown_RemoteValue->setValue(data1);
    }
    RemoteEditorChanged();
    return;
  }
  // data 1 is the program number of a program change or the note of a note-on; it selects that
  // index in the list.
  auto learn = [this, data1](QComboBox* list, const std::function<void()>& changed) {
    SetIndexQuietly(list, data1);
    changed();
  };
  if (kind == 0xC0) {
    switch (LearnRow) {
      case kTagPiano: learn(ComboBox_PianoInst, [this] { PreviewPiano(); }); break;
      case kTagGuitar: learn(ComboBox_GuitarInst, [this] { PreviewGuitar(); }); break;
      // A role on the drum channel keeps its drum entry, so program changes are ignored for it.
      case kTagRhythm:
        if (!RhythmIsDrum)
          learn(ComboBox_RhythmInst, [this] {
            RhythmProgram = ComboBox_RhythmInst->currentIndex();
            PreviewRhythm();
          });
        break;
      case kTagMetronome:
        if (!MetronomeIsDrum)
          learn(ComboBox_MetronomeInst, [this] {
            MetronomeProgram = ComboBox_MetronomeInst->currentIndex();
            PreviewMetronome();
          });
        break;
      default: break;
    }
  } else if (noteOn) {
    switch (LearnRow) {
      case kTagRhythmTone: learn(ComboBox_RhythmTone, [this] { PreviewRhythm(); }); break;
      case kTagMetronomeTone: learn(ComboBox_Metronome2Tone, [this] { PreviewMetronome(); }); break;
      case kTagFirstBeatTone: learn(ComboBox_Metronome1Tone, [this] { PreviewFirstBeat(); }); break;
      default: break;
    }
  }
}

void TProgramSettings::CheckBox_RemoteControlClick() {
  const bool on = CheckBox_RemoteControl->isChecked();
  if (!on) ShowRemoteEditors(false);
  CheckListBox1->setEnabled(on);
  // Not passed on while the dialog is loading.
  if (!Loading && RemoteActionChanged) RemoteActionChanged(on);
}

int TProgramSettings::EditedRemoteRow() const {
  // The Row property on the channel editor marks the row being edited; ShowRemoteEditors keeps it
  // at 0 while the editors are hidden.
  return UpDown_RemoteChannel->property("Row").toInt();
}

void TProgramSettings::ShowRemoteEditors(bool show) {
  const int row = CheckListBox1->currentRow();
  // Hidden for the header, for an out-of-range row and while remote control is off. Row 0 then
  // stops TakeMidiInput from filling a row.
  if (!show || row < 1 || row > 7 || !CheckBox_RemoteControl->isChecked()) {
    for (QWidget* e : {UpDown_RemoteChannel, UpDown_RemoteMsgType, UpDown_RemoteValue}) e->hide();
    UpDown_RemoteChannel->setProperty("Row", 0);
    return;
  }
  int channel = 0, type = 0, value = 0;
  bool on = false;
  DecodeRemoteCode(RemoteCodes[size_t(row - 1)], channel, type, value, on);
  {
    const QSignalBlocker b1(UpDown_RemoteChannel), b2(UpDown_RemoteMsgType), b3(UpDown_RemoteValue);
    // Decoded values are clamped to the editors' ranges, so a channel of 20 shows as "*".
    UpDown_RemoteChannel->setValue(std::clamp(channel, 0, 16));
    UpDown_RemoteMsgType->setValue(std::clamp(type, 0, 2));
    UpDown_RemoteValue->setValue(std::clamp(value, 0, 127));
  }
  UpDown_RemoteChannel->setProperty("Row", row);
  const QRect r = CheckListBox1->visualItemRect(CheckListBox1->item(row));
  const int x = r.left() + kCheckRoom;
  // Placed over the delegate's columns and 4 pixels to the left of each: the channel editor is 58
  // wide, the type editor 108 and the value editor 470 - 350 + 24 = 144.
  UpDown_RemoteChannel->setGeometry(x + kColChannel - 4, r.top(), kColType - kColChannel - 2, r.height());
  UpDown_RemoteMsgType->setGeometry(x + kColType - 4, r.top(), kColValue - kColType - 2, r.height());
  UpDown_RemoteValue->setGeometry(x + kColValue - 4, r.top(), kColEnd - kColValue + 24, r.height());
  for (QWidget* e : {UpDown_RemoteChannel, UpDown_RemoteMsgType, UpDown_RemoteValue}) e->show();
}

void TProgramSettings::RemoteEditorChanged() {
  const int row = UpDown_RemoteChannel->property("Row").toInt();
  if (row < 1 || row > 7) return;
  uint32_t& code = RemoteCodes[size_t(row - 1)];
  int channel = 0, type = 0, value = 0;
  bool on = false;
  // Decoded only to keep the row's on flag; the channel, type and value come from the editors.
  DecodeRemoteCode(code, channel, type, value, on);
  EncodeRemoteCode(code, UpDown_RemoteChannel->value(), UpDown_RemoteMsgType->value(), UpDown_RemoteValue->value(), on);
  // The value's text depends on the type: shown anew.
  {
    const QSignalBlocker block(UpDown_RemoteValue);
    const int v = UpDown_RemoteValue->value();
    // The value is set to a different value and back (0 goes to 1 and then to 0), which re-runs
    // Text after a type change. The signals are blocked, so this does not run the handler again.
    UpDown_RemoteValue->setValue(v == 0 ? 1 : 0);
    UpDown_RemoteValue->setValue(v);
  }
  // The delegate draws from RemoteCodes, so the rows are repainted to show the new code.
  CheckListBox1->viewport()->update();
}
