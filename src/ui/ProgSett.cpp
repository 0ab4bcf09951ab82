// SPDX-License-Identifier: GPL-3.0-or-later
// The program settings dialog as a whole and its pages Environment, sound
// and microphone, and Devices. The Instruments and remote-control pages
// are in ProgSett_Instruments.cpp.
#include "ui/ProgSett.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

#include "audio/AUUtils.h"
#include "audio/Midi.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataFolders.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"

namespace {

// The help context that the Help button passes to ShowHelpContext.
constexpr int kSettingsHelp = 10021;

// The label is created as a child of the page, so Qt deletes it with the page; the object name
// lets later lookups by name find it. It is returned so callers can keep it as a field or adjust
// it further.
QLabel* AddLabel(QWidget* page, const char* name, const QString& text, QRect r) {
  auto* l = new QLabel(text, page);
  l->setObjectName(name);
  l->setGeometry(r);
  return l;
}

// Range and step go straight to the spin box. For example, Edit19 is built with 600..4000 and a
// step of 200, so one arrow press from 600 gives 800.
TUpDownEdit* AddUpDown(QWidget* page, const char* name, int lo, int hi, int step, QRect r) {
  auto* e = new TUpDownEdit(page);
  e->setObjectName(name);
  e->setRange(lo, hi);
  e->setSingleStep(step);
  e->setGeometry(r);
  return e;
}

QSlider* AddSlider(QWidget* page, const char* name, Qt::Orientation o, int lo, int hi, QRect r) {
  auto* s = new QSlider(o, page);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setGeometry(r);
  return s;
}

// Builds the small preview button placed next to each sound list; its tooltip is the language text
// for "Play".
QToolButton* AddPlayButton(QWidget* page, const char* name, QRect r) {
  auto* b = new QToolButton(page);
  b->setObjectName(name);
  b->setText(QString::fromUtf8("\u25B6"));
  b->setToolTip(LanguageTextOr(137, "Play"));
  b->setGeometry(r);
  return b;
}

// The program's devices: the kernel's object for changes that it keeps
// track of, the MIDI module for the tables and the output's volume.
class TProgramSettingsDevices final : public ISettingsDevices {
 public:
  // Keeps only a reference, so the kernel's object must outlive this adapter.
  explicit TProgramSettingsDevices(IKernelDevices& d) : d_(d) {}
  // MIDI input devices are numbered from 1 to Count. Each name is paired with its IsNoneEntry
  // flag, which FillDeviceLists uses to find the entry that stands for no device. Without a MIDI
  // input module the list is empty.
  std::vector<std::pair<std::string, bool>> MidiInDevices() const override {
    std::vector<std::pair<std::string, bool>> list;
    if (MidiIn())
      for (int i = 1; i <= MidiIn()->Count(); ++i) list.emplace_back(MidiIn()->Device(i).Name, MidiIn()->Device(i).IsNoneEntry);
    return list;
  }
  // Uses the same one-based numbering as the input list; it is empty when there is no MIDI output
  // module.
  std::vector<std::string> MidiOutDevices() const override {
    std::vector<std::string> list;
    if (MidiOut())
      for (int i = 1; i <= MidiOut()->Count(); ++i) list.push_back(MidiOut()->Device(i).Name);
    return list;
  }
  bool ChangeMidiIn(const std::string& name) override { return d_.ChangeMidiInDevice(name); }
  bool ChangeMidiOut(const std::string& name) override { return d_.ChangeMidiOutDevice(name); }
  // Reads the open output's own volume, and falls back to the kernel's remembered value when no
  // output is open.
  uint16_t MidiOutVolume() const override { return MidiOut() ? MidiOut()->Volume() : d_.MidiVolume(); }
  void SetMidiOutVolume(uint16_t volume) override { d_.SetMidiVolume(volume); }
  bool MidiVolumeActive() const override { return d_.MidiVolumeActive(); }
  // Acts only when switching on while the volume is not yet active: it stores the output's current
  // volume with the kernel. A request to switch off changes nothing here.
  void SetMidiVolumeActive(bool on) override {
    if (on && !d_.MidiVolumeActive()) d_.StoreMidiVolume(MidiOutVolume());
  }
  void PlayTestChord() override {
    if (MidiOut()) ::PlayTestChord(*MidiOut());
  }
  // Channel and note are masked into MIDI range, not clamped. For example, channel 17 becomes 17 &
  // 0x0F = 1, and note 130 becomes 130 & 0x7F = 2.
  void QueueNote(int channel, int note, int velocity, int program, int durationMs) override {
    if (MidiOut()) MidiOut()->QueueNote(uint8_t(channel & 0x0F), uint8_t(note & 0x7F), velocity, program, durationMs, true, true);
  }
  // The correct-answer preview plays through the cached path and the wrong-answer preview as a
  // one-shot sound.
  void PlaySound(const std::string& file, bool cached) override {
    if (cached) ::PlayCachedSound(file);
    else ::PlayOneShotSound(file);
  }
  int WaveVolume() const override { return d_.WaveVolume(); }
  // Percentages outside 0..100 are clamped, so 150 becomes 100 and -5 becomes 0.
  void SetWaveVolume(int percent) override { d_.SetWaveVolume(uint16_t(std::clamp(percent, 0, 100))); }

 private:
  IKernelDevices& d_;
};

// Packs the style into the low four bits: bold 1, italic 2, underline 4, strike-out 8. A bold
// underlined font gives 1 | 4 = 5.
uint8_t StyleByte(const QFont& f) {
  return uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
}

// The inverse of StyleByte, and it sets all four attributes. Style 5 turns bold and underline on
// and italic and strike-out off; bits above 8 are ignored.
void SetStyle(QFont& f, uint8_t style) {
  f.setBold(style & 1);
  f.setItalic(style & 2);
  f.setUnderline(style & 4);
  f.setStrikeOut(style & 8);
}

}  // namespace

// The caller owns the returned adapter, and kernelDevices must stay alive as long as it does.
std::unique_ptr<ISettingsDevices> CreateSettingsDevices(IKernelDevices& kernelDevices) {
  return std::make_unique<TProgramSettingsDevices>(kernelDevices);
}

// Accelerated stepping makes a held arrow key or button change the value faster the longer it is
// held.
TUpDownEdit::TUpDownEdit(QWidget* parent) : QSpinBox(parent) { setAccelerated(true); }

// When a Text callback is set, every value is shown as that callback's text instead of as a
// number.
QString TUpDownEdit::textFromValue(int value) const { return Text ? Text(value) : QSpinBox::textFromValue(value); }

// Resolves typed text in two passes. First it looks for a case-insensitive match among the Text of
// every value in the range, which means one call per value. Then it tries a plain number inside
// the range. Empty or blank input always fails.
bool TUpDownEdit::ValueOfText(const QString& text, int& value) const {
  const QString typed = text.trimmed();
  if (typed.isEmpty()) return false;
  if (Text)
    for (int v = minimum(); v <= maximum(); ++v)
      if (Text(v).compare(typed, Qt::CaseInsensitive) == 0) {
        value = v;
        return true;
      }
  bool number = false;
  const int n = typed.toInt(&number);
  // A field that shows its values as texts of its own takes a number only
  // where that number is shown for itself.
  if (!number || n < minimum() || n > maximum() || (Text && Text(n) != QString::number(n))) return false;
  value = n;
  return true;
}

// With ArrowsOnly, any typed text counts as acceptable. Otherwise text that does not resolve is
// Intermediate, not Invalid, so the user can keep typing partial text.
QValidator::State TUpDownEdit::validate(QString& text, int&) const {
  if (ArrowsOnly()) return QValidator::Acceptable;
  int v = 0;
  return ValueOfText(text, v) ? QValidator::Acceptable : QValidator::Intermediate;
}

// Text that does not resolve yields the current value, so the spin box keeps its value instead of
// jumping.
int TUpDownEdit::valueFromText(const QString& text) const {
  int v = value();
  return ValueOfText(text, v) ? v : value();
}

// ---------------------------------------------------------------------------
// Creation

TProgramSettings::TProgramSettings(ISettingsDevices& devices, QWidget* parent) : QDialog(parent), devices_(devices) {
  setObjectName("ProgramSettings");
  // The dialog has a fixed size because every child is placed with absolute geometry.
  setFixedSize(640, 470);
  PageControl1 = PlacedControl<QTabWidget>("PageControl1", {8, 8, 624, 416}, this);
  // The build order fixes the tab indices at 0 to 4. SetPage and the first[] table in showEvent
  // depend on this order.
  BuildEnvironmentPage();
  BuildSoundPage();
  BuildDevicesPage();
  BuildInstrumentsPage();
  BuildRemotePage();

  Button_Help = PlacedControl<QPushButton>("Button_Help", {8, 434, 90, 26}, LanguageTextOr(80, "Help"), this);
  Button_Cancel = PlacedControl<QPushButton>("Button_Cancel", {444, 434, 90, 26}, LanguageTextOr(93, "Cancel"), this);
  Button_Ok = PlacedControl<QPushButton>("Button_Ok", {542, 434, 90, 26}, LanguageTextOr(90, "OK"), this);
  // As the default button, OK is pressed by Enter. Through accept it makes exec return Accepted,
  // which ShowModal turns into 1.
  Button_Ok->setDefault(true);
  connect(Button_Ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button_Help, &QPushButton::clicked, this, [] { ShowHelpContext(kSettingsHelp); });

  // FormCreate.
  DrumText = QStringLiteral("Drum");
  // Must come after BuildDevicesPage, because it fills the device lists and uses Label_NoMidiIn
  // created there.
  FillDeviceLists();
  // Both instrument lists get 128 items numbered 0 to 127, so an item's index equals its program
  // number.
  for (QComboBox* list : {ComboBox_PianoInst, ComboBox_GuitarInst})
    for (int n = 0; n < 128; ++n) list->addItem(QString("%1 - %2").arg(n).arg(QString::fromLatin1(InstrumentNames()[size_t(n)])));
  // The caption of the menu item that opens it.
  QString title = LanguageTextOr(46, "Program Settings").remove(QLatin1Char('&')).trimmed();
  while (title.endsWith(QLatin1Char('.')) || title.endsWith(QChar(0x2026))) title.chop(1);
  // The title comes from the menu caption with the accelerator ampersands and trailing dots or
  // ellipsis removed. For example, "&Program Settings..." loses the "&" and then its three dots
  // one by one.
  setWindowTitle(title);
}

// The child widgets belong to the dialog through Qt's parent chain and are deleted with it.
TProgramSettings::~TProgramSettings() = default;

void TProgramSettings::BuildEnvironmentPage() {
  // The page is created without a parent; addTab reparents it into the tab widget as tab 0.
  Environment = new QWidget;
  Environment->setObjectName("Environment");
  PageControl1->addTab(Environment, LanguageTextOr(160, "General"));
  QWidget* p = Environment;
  AddLabel(p, "Label_Language", LanguageTextOr(74, "Interface language") + ":", QRect(16, 16, 200, 22));
  // Holds the interface languages, filled by FillLanguages.
  ComboBox10 = PlacedControl<QComboBox>("ComboBox10", {220, 14, 200, 26}, p);
  AddLabel(p, "Label_Font", LanguageTextOr(76, "Program font") + ":", QRect(16, 52, 200, 22));
  // Shows the sample font in its own face, together with its family and point size.
  Label12 = AddLabel(p, "Label12", QString(), QRect(220, 50, 250, 26));
  Label12->setFrameShape(QFrame::StyledPanel);
  Button3 = PlacedControl<QPushButton>("Button3", {480, 50, 120, 26}, LanguageTextOr(92, "Change..."), p);
  connect(Button3, &QPushButton::clicked, this, [this] { BitBtn4Click(); });

  AddLabel(p, "Label_Transpose", LanguageTextOr(5630, "Transposing instrument") + ":", QRect(16, 90, 200, 22));
  // Filled by SetTranspositionEntries. Its index maps to the stored transposition as 12 minus the
  // index, both when loading and when storing.
  ComboBox13 = PlacedControl<QComboBox>("ComboBox13", {220, 88, 250, 26}, p);

  auto* notation = new QGroupBox(LanguageTextOr(163, "Notation"), p);
  notation->setObjectName("GroupBox_Notation");
  notation->setGeometry(16, 128, 280, 170);
  AddLabel(notation, "Label_RhythmNotation", LanguageTextOr(151, "Rhythm notation") + ":", QRect(12, 24, 250, 20));
  // Vertical: the top (the slider's maximum) is time-proportional notation.
  TrackBar1 = AddSlider(notation, "TrackBar1", Qt::Vertical, 0, 3, QRect(20, 50, 30, 110));
  // A page step of 1 makes a click in the groove move the slider by exactly one notch.
  TrackBar1->setTickPosition(QSlider::TicksRight);
  TrackBar1->setPageStep(1);
  Label13 = AddLabel(notation, "Label13", LanguageTextOr(164, "Proportional"), QRect(60, 50, 200, 20));
  Label14 = AddLabel(notation, "Label14", LanguageTextOr(165, "Fixed spacing"), QRect(60, 140, 200, 20));

  auto* rhythm = new QGroupBox(LanguageTextOr(168, "Rhythm exercises"), p);
  rhythm->setObjectName("GroupBox_Rhythm");
  rhythm->setGeometry(306, 128, 300, 100);
  auto* l42 = AddLabel(rhythm, "Label42", LanguageTextOr(171, "Repeat a rhythm question when the score is below") + ":",
                       QRect(12, 22, 280, 40));
  l42->setWordWrap(true);
  // Holds the pass threshold in percent. The 80 set here is shown only until LoadFromSettings sets
  // the stored value.
  Edit14 = AddUpDown(rhythm, "Edit14", 1, 100, 1, QRect(12, 64, 70, 26));
  Edit14->setValue(80);
  AddLabel(rhythm, "Label43", LanguageTextOr(167, "%"), QRect(88, 66, 40, 22));

  Button_ResetTips = PlacedControl<QPushButton>("Button_ResetTips", {306, 240, 300, 28},
                                                LanguageTextOr(161, "Show All Tips Again"), p);
  // Only sets a flag. The tips are reset in StoreToSettings, so Cancel leaves them untouched.
  connect(Button_ResetTips, &QPushButton::clicked, this, [this] { TipsReset = true; });
  CheckBox_IntroMusic = PlacedControl<QCheckBox>("CheckBox_IntroMusic", {16, 312, 400, 24},
                                                 LanguageTextOr(179, "Play music at start-up"), p);
}

void TProgramSettings::BuildSoundPage() {
  TabSheet1 = new QWidget;
  TabSheet1->setObjectName("TabSheet1");
  PageControl1->addTab(TabSheet1, LanguageTextOr(174, "Sound and Microphone"));
  QWidget* p = TabSheet1;
  Checkbox_Soundeffects = PlacedControl<QCheckBox>("Checkbox_Soundeffects", {16, 16, 400, 24},
                                                   LanguageTextOr(175, "Play sound effects"), p);
  // Toggling enables or disables the sound lists and their preview buttons.
  connect(Checkbox_Soundeffects, &QCheckBox::toggled, this, [this] { SoundeffectsClick(); });
  AddLabel(p, "Label_Correct", LanguageTextOr(176, "Right answer") + ":", QRect(16, 50, 150, 22));
  ComboBox_Correct = PlacedControl<QComboBox>("ComboBox_Correct", {170, 48, 260, 26}, p);
  SpeedButton6 = AddPlayButton(p, "SpeedButton6", QRect(438, 48, 30, 26));
  connect(SpeedButton6, &QToolButton::clicked, this, [this] { SpeedButton6Click(); });
  AddLabel(p, "Label_Wrong", LanguageTextOr(177, "Wrong answer") + ":", QRect(16, 84, 150, 22));
  ComboBox_Wrong = PlacedControl<QComboBox>("ComboBox_Wrong", {170, 82, 260, 26}, p);
  SpeedButton7 = AddPlayButton(p, "SpeedButton7", QRect(438, 82, 30, 26));
  connect(SpeedButton7, &QToolButton::clicked, this, [this] { SpeedButton7Click(); });

  AddLabel(p, "Label_WaveVolume", LanguageTextOr(146, "Volume") + ":", QRect(16, 128, 150, 22));
  TrackBar_WaveVolume = AddSlider(p, "TrackBar_WaveVolume", Qt::Horizontal, 0, 100, QRect(170, 126, 300, 26));
  // The dialog filters this slider's events so that releasing it previews the sound; see
  // eventFilter.
  TrackBar_WaveVolume->installEventFilter(this);
  // Volume changes reach the device while the slider moves, not only when OK is pressed.
  connect(TrackBar_WaveVolume, &QSlider::valueChanged, this, [this] { TrackBar_WaveVolumeChange(); });

  AddLabel(p, "Label9", LanguageTextOr(186, "Insert held tones after") + ":", QRect(16, 176, 250, 22));
  Edit19 = AddUpDown(p, "Edit19", 600, 4000, 200, QRect(270, 174, 90, 26));
  Edit19->setValue(600);
  AddLabel(p, "Label44", LanguageTextOr(187, "ms"), QRect(368, 176, 60, 22));
}

void TProgramSettings::BuildDevicesPage() {
  Devices = new QWidget;
  Devices->setObjectName("Devices");
  PageControl1->addTab(Devices, LanguageTextOr(139, "MIDI Devices"));
  QWidget* p = Devices;
  auto* in = new QGroupBox(LanguageTextOr(140, "MIDI input"), p);
  in->setObjectName("GroupBox_MidiIn");
  in->setGeometry(12, 12, 596, 166);
  ComboBox_MidiInDevice = PlacedControl<QComboBox>("ComboBox_MidiInDevice", {12, 28, 420, 26}, in);
  // QComboBox::activated is emitted only for a choice made by the user. The setCurrentIndex calls
  // in LoadFromSettings therefore never switch devices.
  connect(ComboBox_MidiInDevice, &QComboBox::activated, this, [this] { ComboBox_MidiInDeviceChange(); });
  AddLabel(in, "Label31", LanguageTextOr(141, "Transpose MIDI input (semitones)") + ":", QRect(12, 64, 300, 22));
  Edit_MidiInTranspose = AddUpDown(in, "Edit_MidiInTranspose", -36, 36, 1, QRect(320, 62, 70, 26));
  CheckBox_OneByOneInput = PlacedControl<QCheckBox>("CheckBox_OneByOneInput", {12, 96, 560, 24},
                                                    LanguageTextOr(142, "Enter chord tones one by one"), in);
  // Shown while no MIDI input device is there to choose.
  Label_NoMidiIn = AddLabel(in, "Label_NoMidiIn",
                            LanguageTextOr(5896, "No MIDI input device is connected. Connect one and open this "
                                                 "dialog again."),
                            QRect(12, 122, 570, 36));
  Label_NoMidiIn->setWordWrap(true);
  Label_NoMidiIn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Stays hidden until FillDeviceLists finds no entry other than the one for no device.
  Label_NoMidiIn->hide();

  auto* out = new QGroupBox(LanguageTextOr(145, "MIDI output"), p);
  out->setObjectName("GroupBox_MidiOut");
  out->setGeometry(12, 192, 596, 110);
  ComboBox_MidiOutDevice = PlacedControl<QComboBox>("ComboBox_MidiOutDevice", {12, 28, 420, 26}, out);
  connect(ComboBox_MidiOutDevice, &QComboBox::activated, this, [this] { ComboBox_MidiOutDeviceChange(); });
  SpeedButton8 = new QToolButton(out);
  SpeedButton8->setObjectName("SpeedButton8");
  SpeedButton8->setText(LanguageTextOr(137, "Play"));
  SpeedButton8->setGeometry(440, 28, 80, 26);
  connect(SpeedButton8, &QToolButton::clicked, this, [this] { devices_.PlayTestChord(); });
  AddLabel(out, "Label_MidiVolume", LanguageTextOr(146, "Volume") + ":", QRect(12, 70, 120, 22));
  // The slider holds the high byte of the 16-bit output volume: slider 255 is sent as 255 * 256 =
  // 65280.
  TrackBar_MidiVolume = AddSlider(out, "TrackBar_MidiVolume", Qt::Horizontal, 0, 255, QRect(140, 68, 300, 26));
  TrackBar_MidiVolume->setSingleStep(4);
  TrackBar_MidiVolume->setPageStep(16);
  connect(TrackBar_MidiVolume, &QSlider::valueChanged, this, [this] { TrackBar_MidiVolumeChange(); });
}

// ---------------------------------------------------------------------------
// IProgramSettingsDialog

void TProgramSettings::Prepare() { PageControl1->setCurrentIndex(0); }

// Should be called before LoadFromSettings, because LoadFromSettings picks an index in this list.
void TProgramSettings::SetTranspositionEntries(const std::vector<std::string>& entries) {
  ComboBox13->clear();
  for (const std::string& e : entries) ComboBox13->addItem(QString::fromStdString(e));
}

// A page outside the existing tabs is ignored, leaving the current tab as it was.
void TProgramSettings::SetPage(int page) {
  if (page >= 0 && page < PageControl1->count()) PageControl1->setCurrentIndex(page);
}

// A Runner replaces exec. It is framed by showEvent and hideEvent called with no event, so focus
// placement and hiding the remote editors still happen. The result is 1 for accepted and 2 for
// anything else.
int TProgramSettings::ShowModal() {
  if (Runner) {
    showEvent(nullptr);
    const int r = Runner(*this);
    hideEvent(nullptr);
    return r;
  }
  return exec() == QDialog::Accepted ? 1 : 2;
}

// DefaultMidiInIndex ends on the last entry flagged as the no-device entry, or -1 if there is
// none. The notice appears when the list is empty or holds only such entries.
void TProgramSettings::FillDeviceLists() {
  ComboBox_MidiInDevice->clear();
  ComboBox_MidiOutDevice->clear();
  DefaultMidiInIndex = -1;
  const auto inputs = devices_.MidiInDevices();
  bool anyDevice = false;
  for (size_t i = 0; i < inputs.size(); ++i) {
    ComboBox_MidiInDevice->addItem(QString::fromStdString(inputs[i].first));
    if (inputs[i].second) DefaultMidiInIndex = int(i);
    else anyDevice = true;
  }
  Label_NoMidiIn->setVisible(!anyDevice);
  for (const std::string& name : devices_.MidiOutDevices()) ComboBox_MidiOutDevice->addItem(QString::fromStdString(name));
}

// Loading is true throughout, so the volume handlers do not push values to the devices while the
// controls are being filled. The flags for previews, tips and font changes start cleared for each
// showing.
void TProgramSettings::LoadFromSettings(const TFileSettingsV5& settings) {
  // 1.
  settings_ = settings;
  const TFileSettingsV5& s = settings_;
  Loading = true;
  PreviewEnabled = TipsReset = FontChanged = false;
  LearnRow = 0;
  if (parentWidget()) ApplyFont(parentWidget()->font());
  // 2. Instruments.
  FillInstruments(s);
  // 3-4. Transposition of the input, the device lists.
  Edit_MidiInTranspose->setValue(std::clamp<int>(s.MidiOptions.MidiInTranspose, -36, 36));
  // The lists are rebuilt on every load, so devices connected since the last showing appear.
  FillDeviceLists();
  // If the stored input name is empty or not in the list, the no-device entry is selected; if
  // there is none, nothing is selected.
  const QString in = QString::fromStdString(MidiInDeviceName);
  const int inIndex = in.isEmpty() ? -1 : ComboBox_MidiInDevice->findText(in);
  ComboBox_MidiInDevice->setCurrentIndex(inIndex >= 0 ? inIndex : DefaultMidiInIndex);
  ComboBox_MidiOutDevice->setCurrentIndex(ComboBox_MidiOutDevice->findText(QString::fromStdString(MidiOutDeviceName)));
  // 5.
  CheckBox_OneByOneInput->setChecked(s.MidiOptions.MidiPendingMode != 0);
  // 6. Font.
  QFont f = font();
  // The stored font is used only when a family name is present. A size outside 1..199 keeps the
  // dialog font's size.
  if (!s.FontName.Str().empty()) {
    f.setFamily(QString::fromStdString(s.FontName.Str()));
    if (s.FontSize > 0 && s.FontSize < 200) f.setPointSize(s.FontSize);
    SetStyle(f, s.FontStyle);
  }
  sampleFont_ = f;
  Label12->setFont(f);
  Label12->setText(QString("%1, %2").arg(f.family()).arg(f.pointSize()));
  // 7. Damaged values are brought into range first.
  ComboBox13->setCurrentIndex(12 - std::clamp<int>(s.InstrumentTranspose, -26, 12));
  // The slider runs upside down relative to the stored value: stored 0 puts the slider at 3, the
  // top.
  TrackBar1->setValue(3 - std::clamp<int>(s.RhythmNotation, 0, 3));
  Edit14->setValue(std::clamp<int>(s.PassThreshold, 1, 100));
  Edit19->setValue(std::clamp<int>(s.Wave.AutoInsertDelay, 600, 4000));
  Checkbox_Soundeffects->setChecked(s.Wave.SoundEffects != 0);
  CheckBox_IntroMusic->setChecked(s.IntroMusic != 0);
  // 8. Sound lists.
  FillSoundLists(s);
  // 9-10. Volumes.
  devices_.SetMidiVolumeActive(true);
  // The 16-bit volume is shown by its high byte: 0x8000 gives 128 and 0xFFFF gives 255.
  TrackBar_MidiVolume->setValue(devices_.MidiOutVolume() / 256);
  TrackBar_WaveVolume->setEnabled(true);
  // Loading is still true here, so setting the slider does not write the volume back to the
  // device.
  TrackBar_WaveVolume->setValue(devices_.WaveVolume());
  // 11. Remote control, then the dependent controls.
  FillRemote(s);
  // Called directly because toggled fires only when the check state changes; an unchanged box
  // would leave the dependent controls in their old state.
  CheckBox_RemoteControlClick();
  SoundeffectsClick();
  // 12.
  FillLanguages(s);
  // 13.
  Loading = false;
}

// Lists the .wav files of the media folder, hidden ones included, sorted by name. With no media
// folder the lists hold only the none entry.
void TProgramSettings::FillSoundLists(const TFileSettingsV5& s) {
  QStringList files;
  if (!MediaFolder.empty())
    files = QDir(QString::fromStdString(MediaFolder)).entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden, QDir::Name);
  // Text 102 comes in brackets from the language loader.
  const QString none = LanguageTextOr(102, "(none)");
  // Signals are blocked while the list is rebuilt, so no handler reacts to the clearing. Item 0 is
  // the none entry, and an empty or unknown stored name selects it. Because the test is at > 0, a
  // match at index 0 also counts as none.
  auto fill = [&](QComboBox* list, const std::string& stored) {
    const QSignalBlocker block(list);
    list->clear();
    list->addItem(none);
    list->addItems(files);
    const int at = stored.empty() ? -1 : list->findText(QString::fromStdString(stored));
    list->setCurrentIndex(at > 0 ? at : 0);
  };
  fill(ComboBox_Correct, s.Wave.CorrectSound.Str());
  fill(ComboBox_Wrong, s.Wave.WrongSound.Str());
}

// The name is the file name up to its first dot, so "German.lan" gives "German". Names are
// insertion-sorted by byte order, which puts uppercase before lowercase; duplicates are kept. The
// stored language is selected, else "English", else nothing.
void TProgramSettings::FillLanguages(const TFileSettingsV5& s) {
  ComboBox10->clear();
  std::vector<std::string> names;
  if (!LanguageFolder.empty()) {
    const QStringList files = QDir(QString::fromStdString(LanguageFolder)).entryList({QStringLiteral("*.lan")}, QDir::Files);
    for (const QString& file : files) {
      const std::string name = file.section(QLatin1Char('.'), 0, 0).toStdString();
      // Before the first entry that is greater or equal, byte by byte.
      auto at = std::find_if(names.begin(), names.end(), [&](const std::string& e) { return e >= name; });
      names.insert(at, name);
    }
  }
  for (const std::string& n : names) ComboBox10->addItem(QString::fromStdString(n));
  int at = ComboBox10->findText(QString::fromStdString(s.Language.Str()));
  if (at < 0) at = ComboBox10->findText(QStringLiteral("English"));
  ComboBox10->setCurrentIndex(at);
}

// Writes only the fields named here; every other field of s keeps its value. The font is written
// only after the user picked one in this showing.
void TProgramSettings::StoreToSettings(TFileSettingsV5& s) {
  StoreInstruments(s);
  s.MidiOptions.SendProgramChange = CheckBox_SendProgramChange->isChecked();
  if (FontChanged) {
    s.FontName.Assign(sampleFont_.family().toStdString());
    // A font sized in pixels reports a point size of -1, which is stored as 12.
    s.FontSize = sampleFont_.pointSize() > 0 ? sampleFont_.pointSize() : 12;
    s.FontStyle = StyleByte(sampleFont_);
    // The character set stays as stored (the loader sets it for the language).
  }
  s.RhythmNotation = uint8_t(3 - TrackBar1->value());
  // With nothing selected, index -1 is treated as 0, so the stored transposition is 12.
  s.InstrumentTranspose = int8_t(12 - std::max(0, ComboBox13->currentIndex()));
  s.PassThreshold = uint8_t(Edit14->value());
  s.Wave.AutoInsertDelay = uint16_t(Edit19->value());
  s.Wave.SoundEffects = Checkbox_Soundeffects->isChecked();
  // Both the none entry (index 0) and no selection (-1) are stored as an empty name.
  auto sound = [](const QComboBox* list) {
    return list->currentIndex() <= 0 ? std::string() : list->currentText().toStdString();
  };
  s.Wave.CorrectSound.Assign(sound(ComboBox_Correct));
  s.Wave.WrongSound.Assign(sound(ComboBox_Wrong));
  s.MidiOptions.MidiRemoteOn = CheckBox_RemoteControl->isChecked();
  // All ten codes are copied first. The loop below then overwrites the first seven, setting or
  // clearing bit 0x20 from the check marks in rows 1 to 7. For example, 0x45 checked becomes 0x65,
  // and 0x65 unchecked becomes 0x45.
  for (int i = 0; i < 10; ++i) s.MidiOptions.RemoteMessages[i] = RemoteCodes[size_t(i)];
  for (int row = 1; row <= 7; ++row) {
    const uint32_t code = RemoteCodes[size_t(row - 1)];
    const QListWidgetItem* item = CheckListBox1->item(row);
    s.MidiOptions.RemoteMessages[row - 1] = item && item->checkState() == Qt::Checked ? (code | 0x20u) : (code & ~0x20u);
  }
  s.MidiOptions.MidiPendingMode = CheckBox_OneByOneInput->isChecked();
  s.MidiOptions.MidiInTranspose = int16_t(Edit_MidiInTranspose->value());
  s.IntroMusic = CheckBox_IntroMusic->isChecked();
  // The stored sound-card delay is always reset to zero.
  s.SoundCardDelay = 0;  // the delay group is not offered
  // Sets all 24 low bits of the tip flags.
  if (TipsReset) s.TipFlags = 0xFFFFFF;
  s.Language.Assign(ComboBox10->currentIndex() >= 0 ? ComboBox10->currentText().toStdString() : std::string());
}

// A device is switched only when the choice differs from the caller's stored name. That name is
// updated only if the switch succeeds. For the no-device entry, ChangeMidiIn gets the entry's text
// while an empty name is stored. The result is true when at least one device changed.
bool TProgramSettings::ApplyDevices(std::string& midiIn, std::string& midiOut) {
  bool changed = false;
  const std::string in = ComboBox_MidiInDevice->currentText().toStdString();
  // The entry for no device is stored as no name, never as a device's name.
  const bool none = ComboBox_MidiInDevice->currentIndex() == DefaultMidiInIndex && DefaultMidiInIndex >= 0;
  const std::string stored = none ? std::string() : in;
  if (stored != midiIn && devices_.ChangeMidiIn(in)) {
    midiIn = stored;
    changed = true;
  }
  const std::string out = ComboBox_MidiOutDevice->currentText().toStdString();
  if (out != midiOut && devices_.ChangeMidiOut(out)) {
    midiOut = out;
    changed = true;
  }
  return changed;
}

// Reports the current sample font even when the user did not change it. The character set comes
// from the settings copy made in LoadFromSettings.
void TProgramSettings::FontSample(std::string& name, int& size, uint8_t& style, int& charset) const {
  name = sampleFont_.family().toStdString();
  size = sampleFont_.pointSize();
  style = StyleByte(sampleFont_);
  charset = settings_.Charset;
}

// Takes over only the family and the four style bits, never the size. Label2, Label3, Label4 and
// Label11 get the same family and style.
void TProgramSettings::ApplyFont(const QFont& f) {
  QFont dialog = font();
  dialog.setFamily(f.family());
  SetStyle(dialog, StyleByte(f));
  setFont(dialog);
  for (QLabel* l : {Label2, Label3, Label4, Label11}) {
    QFont lf = l->font();
    lf.setFamily(f.family());
    SetStyle(lf, StyleByte(f));
    l->setFont(lf);
  }
}

// ---------------------------------------------------------------------------
// Showing

void TProgramSettings::showEvent(QShowEvent* event) {
  // The event is null when ShowModal runs through a Runner; the base handler is then skipped.
  if (event) QDialog::showEvent(event);
  // Without full keyboard access the first field of the page in front takes
  // the focus (with it, the user moves the focus as usual).
  if (FullKeyboardAccess) return;
  // The table is indexed by tab number and follows the build order: Environment, sound, Devices,
  // Instruments, remote. Tab 2, for example, focuses Edit_MidiInTranspose.
  QWidget* first[] = {Edit14, Edit19, Edit_MidiInTranspose, Edit_PianoChannel, CheckListBox1};
  const int page = PageControl1->currentIndex();
  if (page >= 0 && page < 5) first[page]->setFocus(Qt::OtherFocusReason);
}

void TProgramSettings::hideEvent(QHideEvent* event) {
  if (event) QDialog::hideEvent(event);
  // Runs on every hide, whether the dialog was accepted or cancelled.
  ShowRemoteEditors(false);
}

// ---------------------------------------------------------------------------
// Handlers of the first three pages

void TProgramSettings::BitBtn4Click() {
  // The chooser starts from the current sample, and a ChooseFont hook replaces the standard font
  // dialog. Cancelling changes nothing. Confirming sets FontChanged, so StoreToSettings then
  // writes the font.
  QFont f = sampleFont_;
  bool ok = false;
  if (ChooseFont) {
    ok = ChooseFont(f);
  } else {
    f = QFontDialog::getFont(&ok, sampleFont_, this);
  }
  if (!ok) return;
  FontChanged = true;
  sampleFont_ = f;
  Label12->setFont(f);
  Label12->setText(QString("%1, %2").arg(f.family()).arg(f.pointSize()));
}

// The two sound lists and their two preview buttons follow the sound-effects check box.
void TProgramSettings::SoundeffectsClick() {
  const bool on = Checkbox_Soundeffects->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_Correct, ComboBox_Wrong, SpeedButton6, SpeedButton7})
    w->setEnabled(on);
}

// Nothing plays while the none entry is selected. The file name is appended to MediaFolder with no
// separator added.
void TProgramSettings::SpeedButton6Click() {
  if (ComboBox_Correct->currentIndex() > 0)
    devices_.PlaySound(MediaFolder + ComboBox_Correct->currentText().toStdString(), true);
}

void TProgramSettings::SpeedButton7Click() {
  if (ComboBox_Wrong->currentIndex() > 0)
    devices_.PlaySound(MediaFolder + ComboBox_Wrong->currentText().toStdString(), false);
}

// The slider's range already matches the 0..100 clamp in SetWaveVolume.
void TProgramSettings::TrackBar_WaveVolumeChange() {
  if (!Loading) devices_.SetWaveVolume(TrackBar_WaveVolume->value());
}

// No value reaches the device while loading or while the MIDI volume is inactive. Otherwise slider
// 200 is sent as 200 * 256 = 51200.
void TProgramSettings::TrackBar_MidiVolumeChange() {
  if (Loading || !devices_.MidiVolumeActive()) return;
  devices_.SetMidiOutVolume(uint16_t(TrackBar_MidiVolume->value() * 256));
}

// The device switches as soon as the user chooses, and the result is ignored. ApplyDevices later
// compares the chosen name with the stored one.
void TProgramSettings::ComboBox_MidiInDeviceChange() {
  devices_.ChangeMidiIn(ComboBox_MidiInDevice->currentText().toStdString());
}

// After a successful switch, the stored volume is shown on the slider with its signals blocked, so
// TrackBar_MidiVolumeChange does not run. The volume is then sent to the device directly if
// active. A stored 0x6000, for example, puts the slider at 96.
void TProgramSettings::ComboBox_MidiOutDeviceChange() {
  const uint16_t stored = settings_.MidiOptions.MidiVolume;
  // A stored volume of 0 means "never set": the new device keeps its own.
  if (devices_.ChangeMidiOut(ComboBox_MidiOutDevice->currentText().toStdString()) && !KeepVolumeOnDeviceChange &&
      stored != 0) {
    {
      const QSignalBlocker block(TrackBar_MidiVolume);
      TrackBar_MidiVolume->setValue(stored / 256);
    }
    if (devices_.MidiVolumeActive()) devices_.SetMidiOutVolume(stored);
  }
  // The flag is cleared after every device choice, so it affects only one change.
  KeepVolumeOnDeviceChange = false;
}

bool TProgramSettings::eventFilter(QObject* watched, QEvent* event) {
  // Releasing the volume slider plays the correct sound at the new volume.
  if (watched == TrackBar_WaveVolume && event->type() == QEvent::MouseButtonRelease) SpeedButton6Click();
  // Entering a sound list turns the previews on and makes it the one that
  // MIDI input teaches.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)
    if (auto* list = qobject_cast<QComboBox*>(watched); list && list->property("Tag").isValid()) EnterSoundList(list);
  // Events are never swallowed here; every event still goes on to the base class and then to its
  // target.
  return QDialog::eventFilter(watched, event);
}
