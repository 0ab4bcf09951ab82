// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MicWizard.h"

#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>

#include "data/DataAxs.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/NonCopyable.h"
#include "kernel/HmtKernel_unit.h"
#include "kernel/LanguageBinding.h"
#include "theory/NoteUtils.h"
#include "audio/AudioAnalysis_Mic.h"
#include "ui/MicControl.h"

namespace {

// The wizard that is constructed and not yet destroyed, set by the constructor; the MicWizard*
// functions at the end send the analysis' tones, claps and levels to it, and do nothing while it
// is nullptr.
TMicrophoneWizard* g_openWizard = nullptr;

// The hourglass while the wizard is made and prepared.
struct TWaitCursor : private TNonCopyable {
  // Sets the wait cursor on construction and restores it on destruction, so leaving the scope in
  // ShowMicrophoneWizard by any path removes the hourglass.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};
// Builds the wizard in ShowMicrophoneWizard; while it is empty, a plain TMicrophoneWizard is
// constructed instead (SetMicWizardMaker replaces it).
TMicWizardMaker g_maker;

// Background colours of the clap lamps: one lamp lit, the others unlit.
const QColor kLampLit(117, 234, 104);
const QColor kLampUnlit(0xB0, 0xB0, 0xB0);

// Instruments that sound Transposition semitones from their written note.
QString InstrumentName(int transposition) {
  // Only these offsets get a name. Every other offset in the list from +12 to -26 shows just its
  // sign and note, because the empty text is trimmed away.
  switch (transposition) {
    case 12: return "Piccolo, glockenspiel, xylophone";
    case 3: return "Clarinet in Eb";
    case 2: return "Trumpet in D";
    case 0: return "Piano, voice, flute, violin (concert pitch)";
    case -2: return "Clarinet, trumpet, soprano saxophone in Bb";
    case -3: return "Clarinet in A";
    case -5: return "Cor anglais, horn in F";
    case -7: return "Alto flute in G";
    case -9: return "Alto saxophone in Eb";
    case -12: return "Guitar, bass guitar, double bass, tenor voice";
    case -14: return "Tenor saxophone, bass clarinet in Bb";
    case -21: return "Baritone saxophone in Eb";
    case -24: return "Contrabass guitar (two octaves down)";
    case -26: return "Contrabass clarinet in Bb";
    default: return QString();
  }
}

QLabel* TextLabel(QWidget* page, const QString& text) {
  auto* l = new QLabel(text, page);
  l->setWordWrap(true);
  return l;
}

// Page step 1 makes a click beside the handle move the slider by one position, the same as an
// arrow key.
QSlider* Slider(QWidget* parent, const char* name, int lo, int hi, int pos) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(lo, hi);
  s->setValue(pos);
  s->setTickPosition(QSlider::TicksBelow);
  s->setPageStep(1);
  return s;
}

}  // namespace

// Builds the 39 entries for offsets +12 down to -26, so entry index = 12 - offset. The ComboBox2
// handler and Prepare depend on this order. Example: offset -2 is index 14.
QStringList TransposingInstrumentEntries() {
  QStringList out;
  for (int i = 12; i >= -26; --i) {
    // Positive offsets get an explicit "+"; zero and negatives print as numbers, for example "+3",
    // "0", "-9".
    const QString sign = i > 0 ? QString("+%1").arg(i) : QString::number(i);
    // Adding 36 keeps every pitch positive (offset -26 gives 10). The extra +12 in the next line
    // still keeps the pitch class within 0..11 for any value.
    const int pitch = i + 36;
    const int pc = ((pitch % 12) + 12) % 12;
    // Black keys as the flat a transposing instrument is named by.
    static const int kSpelling[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};  // +1: a flat
    QString name;
    // A note name that fails to convert shows "?" instead of ending the list.
    try {
      name = ToneNameOf(pitch, kSpelling[pc]);
    } catch (const std::exception&) {
      name = "?";
    }
    // Example: offset -2 gives pitch 34, class 10, flat spelling. The entry is the sign, the note
    // in brackets and the instrument names, trimmed when there is no name.
    out << (sign + " (" + name + ") " + InstrumentName(i)).trimmed();
  }
  return out;
}

TMicrophoneWizard::TMicrophoneWizard(IMicControl& mic, QWidget* parent) : QDialog(parent), mic_(mic) {
  setObjectName("MicrophoneWizard");
  setWindowTitle("Microphone set-up");
  BuildPages();
  // Registered only after BuildPages, so the forwarding functions never reach a half-built wizard.
  g_openWizard = this;
}

TMicrophoneWizard::~TMicrophoneWizard() {
  // Clears the registration only if it is still this wizard, so a wizard constructed later stays
  // registered.
  if (g_openWizard == this) g_openWizard = nullptr;
}

// Pages go into the stack in the order they are built, so the stack index is the step. The
// vertical ProgressBar1 beside the stack is the input level meter, shared by every page and fed by
// SetLevel.
void TMicrophoneWizard::BuildPages() {
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  Pages = new QStackedWidget(this);
  Pages->setObjectName("PageControl1");
  body->addWidget(Pages, 1);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setOrientation(Qt::Vertical);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setToolTip("Input level");
  body->addWidget(ProgressBar1);
  outer->addLayout(body, 1);

  // A page with its bold heading and its explanation on top.
  auto page = [&](const char* name, const char* heading, const char* explanation) {
    auto* w = new QWidget(Pages);
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setAlignment(Qt::AlignTop);
    Pages->addWidget(w);
    l->addWidget(TextLabel(w, QStringLiteral("<b>%1</b>").arg(QLatin1String(heading))));
    l->addWidget(TextLabel(w, explanation));
    return std::make_pair(w, l);
  };
  // A sensitivity slider with its two end captions under it.
  auto sensitivity = [](QWidget* w, QVBoxLayout* l, const char* name, int most) {
    QSlider* slider = Slider(w, name, 0, most, 2);
    l->addWidget(slider);
    auto* ends = new QHBoxLayout;
    ends->addWidget(new QLabel("Less sensitive", w));
    ends->addStretch();
    ends->addWidget(new QLabel("More sensitive", w));
    l->addLayout(ends);
    return slider;
  };

  {
    auto [w, l] = page("Tab_welcome", "Set up your microphone",
                       "This assistant prepares the microphone for sung answers and clapped rhythms. "
                       "Connect a microphone and press Next.");
    // Hidden here; Prepare shows it only when the microphone reports no input device.
    Label_NoInput = TextLabel(w, LanguageTextOr(5900, "No microphone or other sound input device was found. Connect "
                                                      "one, or turn it on in the system's sound settings, and open "
                                                      "this set-up again."));
    Label_NoInput->setObjectName("Label_NoInput");
    QFont bold = Label_NoInput->font();
    bold.setBold(true);
    Label_NoInput->setFont(bold);
    Label_NoInput->hide();
    l->addWidget(Label_NoInput);
  }
  {
    auto [w, l] = page("Tab_Winmix", "Input level",
                       "Speak or sing: the level meter on the right should move. If it stays still, choose "
                       "the microphone and raise its input level in the system's sound settings.");
    Button1 = new QPushButton("Sound settings...", w);
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, [this] { mic_.OpenSoundSettings(); });
    // For a meter that never moves: which inputs the sound system has, and whether they open.
    Button_DeviceReport = new QPushButton("Input devices...", w);
    Button_DeviceReport->setObjectName("Button_DeviceReport");
    connect(Button_DeviceReport, &QPushButton::clicked, this, [this] { mic_.ShowDeviceReport(); });
    AddButtonRow(l, {Button1, Button_DeviceReport}, {});
    // Measuring sets both sensitivities for this microphone and room.
    l->addWidget(TextLabel(w,
                           "Then let the assistant measure your room, your tone and your claps; it sets the "
                           "sensitivities from what it hears."));
    // Measuring runs as a chain of timed phases: StartMeasure begins it and each single-shot
    // timeout calls MeasureNext, which restarts the timer for the next phase.
    Button_Measure = new QPushButton("&Measure", w);
    Button_Measure->setObjectName("Button_Measure");
    connect(Button_Measure, &QPushButton::clicked, this, [this] { StartMeasure(); });
    AddButtonRow(l, {Button_Measure}, {});
    Label_Measure = TextLabel(w, "");
    Label_Measure->setObjectName("Label_Measure");
    // Keeps room for the three result lines that FinishMeasure writes, so the page does not jump
    // when they appear.
    Label_Measure->setMinimumHeight(QFontMetrics(Label_Measure->font()).lineSpacing() * 3);
    l->addWidget(Label_Measure);
    measureTimer_ = new QTimer(this);
    measureTimer_->setSingleShot(true);
    connect(measureTimer_, &QTimer::timeout, this, [this] { MeasureNext(); });
  }
  {
    auto [w, l] = page("Tab_sound", "Pitch sensitivity",
                       "Sing or play a steady tone. Move the slider until the tone's name shows steadily "
                       "while you sound it, and \"-\" shows while you are silent.");
    // Range 0..6 with "More sensitive" on the right. SensitivityChanged stores 6 - position, so a
    // higher stored PitchLevel means less sensitive.
    TrackBar2 = sensitivity(w, l, "TrackBar2", 6);
    Label6 = new QLabel("-", w);
    Label6->setObjectName("Label6");
    QFont big = Label6->font();
    big.setPointSize(big.pointSize() * 2);
    Label6->setFont(big);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setMinimumSize(160, QFontMetrics(big).height() + 8);
    l->addWidget(Label6, 0, Qt::AlignHCenter);
    connect(TrackBar2, &QSlider::valueChanged, this, [this] { SensitivityChanged(); });
  }
  {
    auto [w, l] = page("Tab_soundharmonics", "Your sound",
                       "Choose the kind of sound you will use. If the name shown jumps by an octave while "
                       "you hold a tone, try another choice.");
    ComboBox1 = new QComboBox(w);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"Voice and most instruments (odd and even harmonics)",
                         "Clarinet and closed pipes (odd harmonics)", "Even harmonics (plucked strings, low notes)"});
    l->addWidget(ComboBox1);
    Label10 = new QLabel("-", w);
    Label10->setObjectName("Label10");
    Label7 = new QLabel("", w);
    Label7->setObjectName("Label7");
    l->addWidget(Label10, 0, Qt::AlignHCenter);
    l->addWidget(Label7, 0, Qt::AlignHCenter);
    auto* group = new QGroupBox("Concert pitch", w);
    group->setObjectName("GroupBox6");
    auto* gl = new QVBoxLayout(group);
    // Tenths of a hertz, 430.0 to 450.0 Hz. The group is hidden, so this slider is set only by
    // Prepare and never by the user.
    TrackBar1 = Slider(group, "TrackBar1", 4300, 4500, 4400);
    gl->addWidget(TrackBar1);
    group->setVisible(false);  // concert pitch stays at the stored value
    l->addWidget(group);
    // Each choice is stored and given to the analysis at once. Cancel undoes both from the
    // snapshot taken in Prepare.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index < 0) return;
      ProgramSettingsRec.Wave.HarmonicsModel = uint16_t(index);
      mic_.SetHarmonicsConfig(index);
    });
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int tenths) {
      ProgramSettingsRec.Wave.ConcertPitchTenths = uint16_t(tenths);
      mic_.SetConcertPitch(tenths / 10.0);
    });
  }
  {
    auto [w, l] = page("TabSheet1", "Transposing instruments",
                       "If you play a transposing instrument, choose it, so that notes are named as they "
                       "are written for it.");
    ComboBox2 = new QComboBox(w);
    ComboBox2->setObjectName("ComboBox2");
    l->addWidget(ComboBox2);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Microphone transposition (semitones):", w));
    Edit20 = new QSpinBox(w);
    Edit20->setObjectName("Edit20");
    Edit20->setRange(-36, 36);
    Edit20->setValue(0);
    row->addWidget(Edit20);
    row->addStretch();
    l->addLayout(row);
    Label14 = new QLabel("-", w);
    Label14->setObjectName("Label14");
    l->addWidget(Label14, 0, Qt::AlignHCenter);
    // Reverses the entry order: index 0 is +12, index 38 is -26.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this](int index) {
      if (index < 0) return;
      ProgramSettingsRec.InstrumentTranspose = int8_t(12 - index);
    });
    // Written straight into the settings, unclamped; the spin box range of ±36 is the only limit.
    connect(Edit20, &QSpinBox::valueChanged, this,
            [](int v) { ProgramSettingsRec.Wave.MicTranspose = int16_t(v); });
  }
  {
    auto [w, l] = page("Tab_rhythm", "Clapping",
                       "Clap a few times. Each clap should light the next lamp, and nothing else should. "
                       "Move the slider until it does.");
    auto* lamps = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
      auto* lamp = new QLabel(w);
      lamp->setObjectName(QString("Shape%1").arg(i + 1));
      lamp->setFixedSize(28, 18);
      lamp->setAutoFillBackground(true);
      Lamps[size_t(i)] = lamp;
      lamps->addWidget(lamp);
    }
    lamps->addStretch();
    l->addLayout(lamps);
    // Range 0..9, inverted in the same way as TrackBar2 when stored as ClapLevel.
    TrackBar3 = sensitivity(w, l, "TrackBar3", 9);
    connect(TrackBar3, &QSlider::valueChanged, this, [this] { SensitivityChanged(); });
  }
  // Starts with only the first lamp lit; ShowClap then moves the light one lamp per clap.
  for (int i = 0; i < 8; ++i) LightLamp(i, i == 0);

  Label19 = new QLabel(this);
  Label19->setObjectName("Label19");
  Button_Back = new QPushButton("< Back", this);
  Button_Back->setObjectName("Button_Back");
  Button_next = new QPushButton("Next >", this);
  Button_next->setObjectName("Button_next");
  Button_next->setDefault(true);
  Button_Cancel = new QPushButton(LanguageTextOr(93, "Cancel"), this);
  Button_Cancel->setObjectName("Button_Cancel");
  AddButtonRow(outer, {Label19}, {Button_Back, Button_next, Button_Cancel});
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  connect(Button_next, &QPushButton::clicked, this, [this] { Next(); });
  connect(Button_Back, &QPushButton::clicked, this, [this] { Back(); });
  resize(560, 330);
}

void TMicrophoneWizard::LightLamp(int index, bool lit) {
  QLabel* lamp = Lamps[size_t(index)];
  QPalette p = lamp->palette();
  p.setColor(QPalette::Window, lit ? kLampLit : kLampUnlit);
  lamp->setPalette(p);
}

// Must run before exec. It takes the snapshot that Cancel restores, loads the controls from the
// settings without side effects, returns to the first step and starts tone listening (mode 20).
void TMicrophoneWizard::Prepare() {
  TWaveV5& w = ProgramSettingsRec.Wave;
  before_ = {w.PitchLevel,         w.ClapLevel,    w.HarmonicsModel,
             w.ConcertPitchTenths, w.MicTranspose, ProgramSettingsRec.InstrumentTranspose};
  Label_NoInput->setVisible(mic_.InputDeviceCount() == 0);
  // Cleared while the sliders are set, so SensitivityChanged neither writes the clamped levels
  // back nor sends them to the analysis. Example: stored PitchLevel 2 puts the slider at 4.
  ready_ = false;
  TrackBar2->setValue(6 - std::clamp<int>(w.PitchLevel, 0, 6));
  TrackBar3->setValue(9 - std::clamp<int>(w.ClapLevel, 0, 9));
  ready_ = true;
  {
    // Any model the list doesn't have is the first one, as the analysis reads it.
    const QSignalBlocker b(ComboBox1);
    ComboBox1->setCurrentIndex(w.HarmonicsModel <= 2 ? int(w.HarmonicsModel) : 0);
  }
  // The analysis listens with the model the list shows.
  mic_.SetHarmonicsConfig(ComboBox1->currentIndex());
  {
    const QSignalBlocker b(TrackBar1);
    TrackBar1->setValue(std::clamp<int>(w.ConcertPitchTenths, 4300, 4500));
  }
  {
    const QSignalBlocker b(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(TransposingInstrumentEntries());
    // Inverse of the entry order: stored transpose -2 selects index 14. Clamping maps an
    // out-of-range stored value to the nearest end of the list.
    ComboBox2->setCurrentIndex(std::clamp(12 - ProgramSettingsRec.InstrumentTranspose, 0, 38));
  }
  {
    const QSignalBlocker b(Edit20);
    Edit20->setValue(std::clamp<int>(w.MicTranspose, -36, 36));
  }
  // The tone and frequency read "-" and nothing until a tone is heard: the
  // language file's captions for these labels belong to other pages.
  for (QLabel* l : {Label6, Label10, Label14}) l->setText("-");
  Label7->clear();
  Pages->setCurrentIndex(0);
  ShowStep();
  inactive_ = false;
  mic_.StartMicInput(20);
}

void TMicrophoneWizard::Conclude(int result) {
  // Only Finish marks the microphone as set up. Other values the wizard stored stay in place; only
  // Cancel rolls them back.
  if (result == QDialog::Accepted) ProgramSettingsRec.Wave.MicrophoneSetUp = 1;
}

int TMicrophoneWizard::Page() const { return Pages->currentIndex(); }

void TMicrophoneWizard::ShowStep() {
  const int page = Page();
  Button_Back->setEnabled(page > 0);
  // The last step, kPages - 1, turns Next into Finish.
  Button_next->setText(page == kPages - 1 ? "Finish" : "Next >");
  Label19->setText(QString("Step %1 of %2").arg(page + 1).arg(kPages));
}

void TMicrophoneWizard::Next() {
  // Ignored while measuring, so the page, and with it the microphone mode, cannot change under a
  // running measurement.
  if (measurePhase_ != mpIdle) return;  // the measuring finishes first
  if (Page() == kPages - 1) {
    accept();
    return;
  }
  // A wizard that lost its input (focus went elsewhere) takes it back first.
  if (inactive_) {
    inactive_ = false;
    // InitWave reopens the input first; if it fails, listening stays off, but the page still
    // advances.
    if (mic_.InitWave()) mic_.StartMicInput(20);
  }
  Pages->setCurrentIndex(Page() + 1);
  // Entering the last page switches the analysis to clap detection (mode 21), which the lamps
  // need.
  if (Page() == kPages - 1) {
    mic_.StopMicInput();
    mic_.StartMicInput(21);
  }
  ShowStep();
}

void TMicrophoneWizard::Back() {
  if (measurePhase_ != mpIdle) return;
  // Leaving the last page goes back to tone detection (mode 20) for the earlier pages.
  if (Page() == kPages - 1) {
    mic_.StopMicInput();
    mic_.StartMicInput(20);
  }
  if (Page() > 0) Pages->setCurrentIndex(Page() - 1);
  ShowStep();
}

void TMicrophoneWizard::Cancel() {
  // Stops any running measurement first, so a timeout cannot write levels after the snapshot has
  // been restored.
  measureTimer_->stop();
  measurePhase_ = mpIdle;
  TWaveV5& w = ProgramSettingsRec.Wave;
  w.PitchLevel = before_.PitchLevel;
  w.ClapLevel = before_.ClapLevel;
  w.HarmonicsModel = before_.HarmonicsModel;
  w.ConcertPitchTenths = before_.ConcertPitchTenths;
  w.MicTranspose = before_.MicTranspose;
  ProgramSettingsRec.InstrumentTranspose = before_.InstrumentTranspose;
  // The analysis listens as before the wizard again.
  mic_.SetMicSensitivity(w.ClapLevel, w.PitchLevel, w.HighResolution != 0);
  // Models above 2 are sent as 0, matching how Prepare and the list read them. Concert pitch is
  // clamped to the 430 to 450 Hz slider range.
  mic_.SetHarmonicsConfig(w.HarmonicsModel <= 2 ? int(w.HarmonicsModel) : 0);
  mic_.SetConcertPitch(std::clamp<int>(w.ConcertPitchTenths, 4300, 4500) / 10.0);
  reject();
}

void TMicrophoneWizard::SensitivityChanged() {
  // False only while Prepare sets the sliders.
  if (!ready_) return;
  TWaveV5& w = ProgramSettingsRec.Wave;
  // Converts slider positions back to stored levels. Example: TrackBar3 at 7 of 9 stores ClapLevel
  // 2.
  w.PitchLevel = uint8_t(TrackBar2->maximum() - TrackBar2->value());
  w.ClapLevel = uint8_t(TrackBar3->maximum() - TrackBar3->value());
  mic_.SetMicSensitivity(w.ClapLevel, w.PitchLevel, w.HighResolution != 0);
}

void TMicrophoneWizard::ShowTone(int tone, int cents, double frequency) {
  (void)cents;
  // During the quiet and tone phases, each reported frame adds its salience to that phase's
  // samples. FinishMeasure compares the two sets.
  if (measurePhase_ == mpQuiet) quietSaliences_.push_back(mic_.PitchSalience());
  if (measurePhase_ == mpTone) toneSaliences_.push_back(mic_.PitchSalience());
  try {
    if (tone > 0) {
      // A tone above 0 is shown with its name and frequency to one decimal; 0 or less means
      // silence and shows "-".
      Label6->setText(MidiToneName(tone, true));
      Label7->setText(QString("%1 Hz").arg(frequency, 0, 'f', 1));
    } else {
      Label6->setText("-");
      Label7->clear();
    }
  } catch (const std::exception&) {
    // A tone that cannot be named shows "error" instead of stopping the wizard.
    Label6->setText("error");
    Label7->setText("error");
  }
  // The harmonics and transposition pages repeat the same reading, so every page shows the current
  // tone.
  Label10->setText(Label6->text());
  Label14->setText(Label6->text());
}

void TMicrophoneWizard::StartMeasure() {
  quietSaliences_.clear();
  toneSaliences_.clear();
  // Navigation stays disabled until FinishMeasure; ShowStep then enables Back again for every step
  // but the first.
  Button_Measure->setEnabled(false);
  Button_next->setEnabled(false);
  Button_Back->setEnabled(false);
  // The quiet and tone phases read pitch salience, so tone listening must be running whatever page
  // started the measurement.
  if (mic_.MicInputMode() != 20) {
    mic_.StopMicInput();
    mic_.StartMicInput(20);
  }
  measurePhase_ = mpQuiet;
  Label_Measure->setText("Please keep quiet for a moment: measuring the room...");
  measureTimer_->start(kQuietMs);
}

// Advances quiet, then tone, then claps, then finish. Each call comes from one timeout; in the
// idle phase it does nothing.
void TMicrophoneWizard::MeasureNext() {
  measureTimer_->stop();
  switch (measurePhase_) {
    case mpQuiet:
      measurePhase_ = mpTone;
      Label_Measure->setText("Now sing or play a steady tone, at the loudness you will use, until this text "
                             "changes...");
      measureTimer_->start(kToneMs);
      break;
    case mpTone:
      measurePhase_ = mpClaps;
      mic_.StopMicInput();
      mic_.StartMicInput(21);
      // Reset after switching to clap mode, so only claps from this phase are counted.
      mic_.ResetClapMeasure();
      Label_Measure->setText("Now clap four times, about once a second...");
      measureTimer_->start(kClapsMs);
      break;
    case mpClaps: FinishMeasure(); break;
    case mpIdle: break;
  }
}

void TMicrophoneWizard::FinishMeasure() {
  TMicLevelMeasure m;
  m.noiseSaliences = quietSaliences_;
  m.toneSaliences = toneSaliences_;
  const TClapMeasure claps = mic_.ClapMeasure();
  m.weakestClap = claps.weakest;
  m.strongestOther = claps.strongestOther;
  m.claps = claps.claps;
  measurePhase_ = mpIdle;
  mic_.StopMicInput();
  // Restores the mode the current page needs: claps on the last page, tones on the others.
  mic_.StartMicInput(Page() == kPages - 1 ? 21 : 20);
  TWaveV5& w = ProgramSettingsRec.Wave;
  // Levels outside the slider ranges are clamped first, so the measured result starts from a level
  // the sliders can show.
  const int pitchBefore = std::clamp<int>(w.PitchLevel, 0, 6), clapBefore = std::clamp<int>(w.ClapLevel, 0, 9);
  const int pitch = m.PitchLevel(pitchBefore), clap = m.ClapLevel(clapBefore);
  // Setting the sliders does not store anything by itself when a value is unchanged, so the next
  // call stores and sends both levels explicitly.
  TrackBar2->setValue(TrackBar2->maximum() - pitch);
  TrackBar3->setValue(TrackBar3->maximum() - clap);
  SensitivityChanged();
  // Sensitivity as the sliders show it: 0 is the least sensitive.
  QStringList lines;
  if (!m.ToneHeard())
    lines << QString("No steady tone was heard: the pitch sensitivity stays at %1 of 6.").arg(TrackBar2->value());
  else
    lines << QString("Your tone stood %1 dB out of the room: pitch sensitivity set to %2 of 6.")
                 .arg(int(std::lround(20.0 * std::log10(std::max(m.ToneFigure(), 1.0)))))
                 .arg(TrackBar2->value());
  if (m.claps < 2)
    lines << QString("Fewer than two claps were heard: the clap sensitivity stays at %1 of 9.").arg(TrackBar3->value());
  else
    lines << QString("%1 claps were heard: clap sensitivity set to %2 of 9.").arg(m.claps).arg(TrackBar3->value());
  lines << "You can still move both sliders on the next pages.";
  Label_Measure->setText(lines.join("\n"));
  Button_Measure->setEnabled(true);
  Button_next->setEnabled(true);
  ShowStep();
}

void TMicrophoneWizard::ShowClap() {
  // Example: with lamp 7 lit, the modulo wraps the light back to lamp 0.
  LightLamp(LampIndex, false);
  LampIndex = (LampIndex + 1) % 8;
  LightLamp(LampIndex, true);
}

// Clamped to the meter's 0..100 range.
void TMicrophoneWizard::SetLevel(int level) { ProgressBar1->setValue(std::clamp(level, 0, 100)); }

void TMicrophoneWizard::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  // Resumes only after a pause made by this handler or by closeEvent. The mode depends on the page
  // shown: claps on the last, tones on the others.
  if (isActiveWindow()) {
    // Back from elsewhere: the mode of the page shown runs again.
    if (inactive_) {
      inactive_ = false;
      mic_.StartMicInput(Page() == kPages - 1 ? 21 : 20);
    }
  } else if (!inactive_ && isVisible()) {
    // Another window has the focus (the sound settings, say): the input
    // pauses rather than closing, so it comes back at once.
    inactive_ = true;
    mic_.StopMicInput();
    ProgressBar1->setValue(0);
  }
}

void TMicrophoneWizard::closeEvent(QCloseEvent* event) {
  // Marks the input as paused, so the deactivation that follows the close skips the pause branch
  // in changeEvent.
  inactive_ = true;
  QDialog::closeEvent(event);
}

void SetMicWizardMaker(TMicWizardMaker maker) { g_maker = std::move(maker); }

bool ShowMicrophoneWizard(IMicControl& mic, QWidget* parent) {
  // The mode in use before the wizard opened, for example an exercise's 1..12, restarted at the
  // end.
  const int saved = mic.MicInputMode();
  bool finished = false;
  std::unique_ptr<TMicrophoneWizard> wizard;
  std::optional<QString> loadError;
  {
    const TWaitCursor busy;
    try {
      // A failure to construct leaves the pointer empty; the error box is shown after the cursor
      // is restored.
      wizard = g_maker ? g_maker(mic, parent) : std::make_unique<TMicrophoneWizard>(mic, parent);
    } catch (const std::exception&) {
      wizard.reset();
    }
    if (wizard) {
      // Its texts come from the language file while it is being prepared;
      // when that fails it runs with its own.
      try {
        tHmtKernel* kernel = Kernel();
        // The language file is loaded only when a kernel exists and its file is on disk; otherwise
        // the built-in English texts stay.
        if (kernel && QFileInfo::exists(QString::fromStdString(kernel->LanguageFileName()))) {
          bool preparing = true;
          LanguageBinder().SetWindow(kLangMicWizard, wizard.get());
          // Reports true only while the file is loading. TDone's destructor clears both the flag
          // and the hook even if loading throws, so the hook never points at this dead local.
          LanguageBinder().MicWizardPreparing = [&preparing] { return preparing; };
          struct TDone {
            bool& p;
            ~TDone() {
              p = false;
              LanguageBinder().MicWizardPreparing = nullptr;
            }
          } done{preparing};
          kernel->LoadLanguageFile(kernel->LanguageFileName(), kLanguageMicWizard);
        }
      } catch (const std::exception& e) {
        loadError = QString::fromUtf8(e.what());
      }
      // Runs after loading, so the "-" captions it sets replace whatever the file gave those
      // labels.
      wizard->Prepare();
    }
  }
  // The boxes come after the hourglass is gone.
  if (!wizard) ShowErrorBox("Could not open Microphone tuner", "");
  if (loadError) ShowErrorBox("Error loading Microphone tuner", *loadError);
  if (wizard) {
    try {
      const int result = wizard->exec();
      wizard->Conclude(result);
      finished = result == QDialog::Accepted;
    } catch (const std::exception& e) {
      ShowErrorBox("Error loading Microphone tuner", e.what());
    }
  }
  // The binder drops the wizard before it is destroyed; destruction then clears g_openWizard.
  LanguageBinder().SetWindow(kLangMicWizard, nullptr);
  wizard.reset();
  // Whatever used the microphone before (an exercise) has it back.
  mic.StopMicInput();
  // Input is stopped in every case, and restarted only when a mode was running before the wizard
  // opened.
  if (saved > 0) mic.StartMicInput(saved);
  return finished;
}

TMicrophoneWizard* OpenMicrophoneWizard() { return g_openWizard; }
// Forwarding entry points for the analysis; they do nothing while no wizard is open.
void MicWizardShowTone(int tone, int cents, double frequency) {
  if (g_openWizard) g_openWizard->ShowTone(tone, cents, frequency);
}
void MicWizardShowClap() {
  if (g_openWizard) g_openWizard->ShowClap();
}
void MicWizardSetLevel(int level) {
  if (g_openWizard) g_openWizard->SetLevel(level);
}
