// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ConfigWiz.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DialogLayout.h"
#include "data/LanguageTexts.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScreenGuitar.h"

// The one wizard instance; FreeConfigWizard deletes it and sets it back to null.
// ConfigWizardCreated is set together with it, so RunConfigWizardAtStart builds the dialog only
// once and reuses it on later calls.
TConfigWizard* ConfigWizard = nullptr;
bool ConfigWizardCreated = false;
// Set by RunConfigWizardAtStart. SetupWizardPages reads both flags to choose the pages, and
// FormCloseQuery stores the instrument choice only when NeedInstrumentPage is set.
bool NeedSoundPage = false;
bool NeedInstrumentPage = false;
// When set, RunConfigWizardModal calls this instead of QDialog::exec and returns its result.
std::function<int(TConfigWizard&)> ConfigWizardRunner;

namespace {

// A page of the wizard; the tab bar stays hidden, so the title only names it.
QWidget* AddPage(QTabWidget* pages, const char* name, const QString& title) {
  auto* page = new QWidget;
  page->setObjectName(name);
  // addTab reparents the page into the tab widget, which then owns it. The title never shows,
  // because the tab bar is hidden.
  pages->addTab(page, title);
  return page;
}

// The wrapped text across the top of a page, `height` pixels high.
QLabel* PageIntro(QWidget* page, const char* name, const QString& text, int height) {
  auto* label = new QLabel(text, page);
  label->setObjectName(name);
  label->setWordWrap(true);
  // The label has a fixed 440-pixel width, so long translations wrap within the given height
  // rather than widen the page.
  label->setGeometry(8, 8, 440, height);
  return label;
}

// Small drawn pictures of the three instrument choices.
QIcon InstrumentIcon(int which) {
  // The picture is drawn at 64 x 48, the icon size the instrument buttons set. Which 0 is a
  // keyboard, 1 is a fretboard, and any other value is a staff with two notes.
  QImage img(64, 48, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 70), 1));
  if (which == 0) {
    p.setBrush(Qt::white);
    for (int k = 0; k < 7; ++k) p.drawRect(QRectF(4 + k * 8, 6, 8, 36));
    p.setBrush(QColor(30, 30, 35));
    // Black keys go over white-key gaps 0, 1, 3, 4 and 5, skipping 2 and 6, which gives the
    // keyboard's groups of two and three.
    for (int k : {0, 1, 3, 4, 5}) p.drawRect(QRectF(9 + k * 8, 6, 5, 22));
  } else if (which == 1) {
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(QRectF(2, 8, 60, 32));
    p.setPen(QPen(QColor(230, 230, 230), 1));
    for (int f = 1; f < 5; ++f) p.drawLine(QPointF(2 + f * 12, 8), QPointF(2 + f * 12, 40));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int s = 0; s < 6; ++s) p.drawLine(QPointF(2, 11 + s * 5.2), QPointF(62, 11 + s * 5.2));
  } else {
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int l = 0; l < 5; ++l) p.drawLine(QPointF(2, 12 + l * 6), QPointF(62, 12 + l * 6));
    p.setBrush(QColor(40, 40, 40));
    p.drawEllipse(QRectF(18, 27, 9, 7));
    p.drawLine(QPointF(27, 30), QPointF(27, 8));
    p.drawEllipse(QRectF(38, 21, 9, 7));
    p.drawLine(QPointF(47, 24), QPointF(47, 3));
  }
  p.end();
  return QIcon(QPixmap::fromImage(img));
}

}  // namespace

tAnswerInstruments WizardAnswerSet(tAnswerInstrument choice, int screenHeight) {
  // Starts with only the chosen instrument's bit, then adds inputs by screen height. At 768 pixels
  // the set is {choice, multiple choice, staff}, at 600 it is {choice, multiple choice}, and at
  // exactly 500 it is only {choice}, because both tests are strict.
  tAnswerInstruments set = tAnswerInstruments(1u << choice);
  if (screenHeight > 500) set |= 1u << aiMultipleChoice;
  if (screenHeight > 650) set |= 1u << aiStaff;
  return set;
}

TConfigWizard::TConfigWizard(QWidget* parent) : QDialog(parent) {
  setObjectName("ConfigWizard");
  setWindowTitle(LanguageTextOr(5120, "Set-up wizard"));
  setFixedSize(480, 330);

  PageControl1 = PlacedControl<QTabWidget>("PageControl1", {12, 12, 456, 260}, this);
  // The hidden tab bar means pages change only through ShowWizardPage, driven by Back and Next.
  PageControl1->tabBar()->hide();
  PageControl1->setDocumentMode(true);

  // Sound page.
  TabSheet_MidiOut = AddPage(PageControl1, "TabSheet_MidiOut", "MIDI");
  Label2 = PageIntro(TabSheet_MidiOut, "Label2",
                     LanguageTextOr(5132, "Choose the sound output and press Play. If you hear nothing, choose another output."),
                     40);
  ComboBox_MidiOutDevice = PlacedControl<QComboBox>("ComboBox_MidiOutDevice", {8, 60, 330, 26}, TabSheet_MidiOut);
  Button_Play =
      PlacedControl<QPushButton>("Button_Play", {348, 60, 90, 26}, LanguageTextOr(137, "Play"), TabSheet_MidiOut);
  Label24 = PlacedControl<QLabel>("Label24", {8, 104, 200, 20}, LanguageTextOr(146, "MIDI volume"), TabSheet_MidiOut);
  TrackBar_MidiVolume = new QSlider(Qt::Horizontal, TabSheet_MidiOut);
  TrackBar_MidiVolume->setObjectName("TrackBar_MidiVolume");
  // A slider step of 1 is 256 volume units: TrackBar_MidiVolumeChange multiplies by 256 and
  // FormShow divides by 256. At the top, 255 gives 65280, which still fits the uint16_t. 0xF0
  // stays in place until FormShow reads a ready device.
  TrackBar_MidiVolume->setRange(0, 255);
  TrackBar_MidiVolume->setSingleStep(4);
  TrackBar_MidiVolume->setPageStep(16);
  TrackBar_MidiVolume->setValue(0xF0);
  TrackBar_MidiVolume->setGeometry(8, 126, 330, 24);
  // Created on the sound page, but SetupWizardPages moves it onto whichever page comes first and
  // shows it only when there is more than one page.
  Label6 = PlacedControl<QLabel>("Label6", {8, 220, 440, 20}, LanguageTextOr(5124, "Click Next to continue."),
                                 TabSheet_MidiOut);

  // Instrument page.
  TabSheet_Instrument = AddPage(PageControl1, "TabSheet_Instrument", "Instrument");
  Label1 = PageIntro(TabSheet_Instrument, "Label1", LanguageTextOr(5126, "Which instrument do you want to enter notes with?"), 36);
  const char* names[3] = {"SpeedButton1", "SpeedButton2", "SpeedButton3"};
  const int texts[3] = {5127, 5128, 5129};
  const char* fallback[3] = {"Piano", "Strings", "Other"};
  QToolButton* buttons[3];
  // The three buttons sit 100 pixels apart and are checkable. Each click goes through
  // PressInstrument, which keeps at most one of them checked.
  for (int i = 0; i < 3; ++i) {
    auto* b = new QToolButton(TabSheet_Instrument);
    b->setObjectName(names[i]);
    b->setCheckable(true);
    b->setText(LanguageTextOr(texts[i], fallback[i]));
    b->setIcon(InstrumentIcon(i));
    b->setIconSize(QSize(64, 48));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setGeometry(8 + i * 100, 50, 92, 80);
    connect(b, &QToolButton::clicked, this, [this, b] { PressInstrument(b); });
    buttons[i] = b;
  }
  SpeedButton1 = buttons[0];
  SpeedButton2 = buttons[1];
  SpeedButton3 = buttons[2];
  Label7 =
      PlacedControl<QLabel>("Label7", {8, 148, 126, 24}, LanguageTextOr(3728, "Tuning") + ":", TabSheet_Instrument);
  ComboBox_StringTunings = PlacedControl<QComboBox>("ComboBox_StringTunings", {138, 148, 310, 24}, TabSheet_Instrument);
  CheckBox_Lefthanded = PlacedControl<QCheckBox>("CheckBox_Lefthanded", {138, 180, 310, 22},
                                                 LanguageTextOr(3750, "Left-handed"), TabSheet_Instrument);

  // Navigation in the platform's order.
  Button_Previous = new QPushButton(LanguageTextOr(5113, "< &Back"), this);  // kept decorated, as 5112
  Button_Previous->setObjectName("Button_Previous");
  Button_Previous->setGeometry(190, 288, 90, 28);
  Button_Next = PlacedControl<QPushButton>("Button_Next", {380, 288, 90, 28}, this);
  // Enter presses Next. ShowWizardPage gives it its text, either Next or Finish.
  Button_Next->setDefault(true);
  Button_Cancel = PlacedControl<QPushButton>("Button_Cancel", {284, 288, 90, 28}, LanguageTextOr(93, "Cancel"), this);
  connect(Button_Next, &QPushButton::clicked, this, [this] { Button_NextClick(); });
  connect(Button_Previous, &QPushButton::clicked, this, [this] { Button_PreviousClick(); });
  // reject() closes with Rejected, so done() skips FormCloseQuery and none of the choices are
  // stored.
  connect(Button_Cancel, &QPushButton::clicked, this, [this] { reject(); });
  // Fires on every text change. SetupWizardPages blocks it while it fills the list, so the device
  // is switched at most once per fill.
  connect(ComboBox_MidiOutDevice, &QComboBox::currentTextChanged, this, [this] { ComboBox_MidiOutDeviceChange(); });
  connect(Button_Play, &QPushButton::clicked, this, [this] { SpeedButton4Click(); });
  connect(TrackBar_MidiVolume, &QSlider::valueChanged, this, [this] { TrackBar_MidiVolumeChange(); });

  // Default seams use the program's MIDI output. Devices are numbered from 1 to Count, and with no
  // output the list is empty.
  DeviceNames = [] {
    std::vector<std::string> names;
    if (MidiOut())
      for (int i = 1; i <= MidiOut()->Count(); ++i) names.push_back(MidiOut()->Device(i).Name);
    return names;
  };
  // Returns false when there is no MIDI output. In that case ComboBox_MidiOutDeviceChange keeps
  // the stored device name.
  ChangeDeviceByName = [](const std::string& name) { return MidiOut() && MidiOut()->ChangeDeviceByName(name); };
  ScreenHeight = [] {
    QScreen* s = QGuiApplication::primaryScreen();
    // 768 stands in for the height when there is no primary screen. FormCloseQuery uses the same
    // value when ScreenHeight is unset.
    return s ? s->geometry().height() : 768;
  };
  // Pushes the stored tuning and the left-handed option bit into the current string tuning.
  // FormCloseQuery calls it only after storing both.
  ApplyGuitarSettings = [] {
    SelectStringTuning(ProgramSettingsRec.GuitarTuning);
    CurrentStringTuning.LeftHanded = ProgramSettingsRec.GuitarOptions & GuitarOptionBit(goLeftHanded);
  };
}

void TConfigWizard::PressInstrument(QToolButton* button) {
  // Leaves only the clicked button checked, and only if this click left it checked. Clicking an
  // already checked button therefore unchecks all three, which FormCloseQuery reads as the same
  // answer as Other.
  for (QToolButton* b : {SpeedButton1, SpeedButton2, SpeedButton3}) b->setChecked(b == button && button->isChecked());
  SpeedButton2Click();
}

void TConfigWizard::ShowWizardPage() {
  // With no pages, nothing is selected. The index is safe to use otherwise, because Next and Back
  // keep WizardCurrentPage within the WizardPageCount filled slots.
  if (WizardPageCount > 0) PageControl1->setCurrentWidget(WizardPages[size_t(WizardCurrentPage)]);
  PageControl1->tabBar()->hide();
  Button_Previous->setEnabled(WizardCurrentPage > 0);
  // The language loader keeps 5112 as the button reads it ("&Next >").
  Button_Next->setText(WizardCurrentPage >= WizardPageCount - 1 ? LanguageTextOr(5115, "Finish") : LanguageTextOr(5112, "&Next >"));
}

void TConfigWizard::FormShow() {
  // Runs on every show. It syncs the tuning controls with the current strings button, then refills
  // the tuning list with StringTuningRows - 1 captions, starting at the first.
  SpeedButton2Click();
  ComboBox_StringTunings->clear();
  for (int row = 0; row < StringTuningRows - 1; ++row) ComboBox_StringTunings->addItem(StringTuningCaption(row));
  ComboBox_StringTunings->setCurrentIndex(0);
  // Reads the device volume back into the slider, for example 61440 / 256 = 240. Setting the value
  // fires valueChanged, which writes 240 * 256 back to the device.
  if (MidiOut() && MidiOut()->Ready()) TrackBar_MidiVolume->setValue(MidiOut()->Volume() / 256);
  ShowWizardPage();
}

void TConfigWizard::Button_NextClick() {
  if (WizardCurrentPage < WizardPageCount - 1) {
    ++WizardCurrentPage;
    ShowWizardPage();
  } else {
    // Accepting goes through done(), which stores the choices before the dialog closes.
    accept();
  }
}

void TConfigWizard::Button_PreviousClick() {
  if (WizardCurrentPage > 0) {
    --WizardCurrentPage;
    ShowWizardPage();
  }
}

void TConfigWizard::ComboBox_MidiOutDeviceChange() {
  const std::string text = ComboBox_MidiOutDevice->currentText().toStdString();
  // Skips an empty list and a reselection of the current device. The new name is remembered only
  // when the switch succeeds, so after a failure the combo box shows a name that MidiOutDeviceName
  // does not hold.
  if (text.empty() || text == MidiOutDeviceName) return;
  if (ChangeDeviceByName && ChangeDeviceByName(text)) MidiOutDeviceName = text;
}

void TConfigWizard::SpeedButton4Click() {
  // The Play button's handler. Without a MIDI output it does nothing.
  if (MidiOut()) PlayTestChord(*MidiOut());
}

void TConfigWizard::TrackBar_MidiVolumeChange() {
  // Ignored while the output is missing or not ready, so the slider can move without reaching the
  // device.
  if (MidiOut() && MidiOut()->Ready()) MidiOut()->SetVolume(uint16_t(TrackBar_MidiVolume->value() * 256));
}

void TConfigWizard::SpeedButton2Click() {
  // Only the strings choice uses a tuning. The combo box is disabled, the left-handed box hidden
  // and the tuning label greyed for the other choices.
  const bool strings = SpeedButton2->isChecked();
  ComboBox_StringTunings->setEnabled(strings);
  CheckBox_Lefthanded->setVisible(strings);
  Label7->setStyleSheet(strings ? "color: black;" : "color: #808080;");
}

void TConfigWizard::FormCloseQuery() {
  if (NeedInstrumentPage) {
    // Piano maps to aiPiano and strings to aiGuitar. Other, and no button checked at all, both map
    // to aiStaff.
    const tAnswerInstrument choice = SpeedButton1->isChecked()   ? aiPiano
                                     : SpeedButton2->isChecked() ? aiGuitar
                                                                 : aiStaff;
    const tAnswerInstruments set = WizardAnswerSet(choice, ScreenHeight ? ScreenHeight() : 768);
    ProgramSettingsRec.AnswerInstrument = choice;
    // Exercise n's answer inputs are slot n - 1.
    for (int n = 1; n <= 12; ++n) ProgramSettingsRec.AnswerModes[n - 1] = set;
    if (choice == aiGuitar) {
      // An empty tuning list reports index -1, which is clamped to 0 before the narrowing to
      // uint8_t.
      ProgramSettingsRec.GuitarTuning = uint8_t(std::max(0, ComboBox_StringTunings->currentIndex()));
      const uint8_t bit = GuitarOptionBit(goLeftHanded);
      // Sets or clears only the left-handed bit, keeping the other guitar option bits as they
      // were.
      ProgramSettingsRec.GuitarOptions = CheckBox_Lefthanded->isChecked() ? (ProgramSettingsRec.GuitarOptions | bit)
                                                                          : (ProgramSettingsRec.GuitarOptions & ~bit);
      if (ApplyGuitarSettings) ApplyGuitarSettings();
    }
  }
}

void TConfigWizard::showEvent(QShowEvent* e) {
  // FormShow runs before the base class shows the dialog, so the controls are filled before they
  // appear.
  FormShow();
  QDialog::showEvent(e);
}

void TConfigWizard::done(int result) {
  // Choices are stored only for Accepted, and before QDialog::done ends a running exec.
  if (result == QDialog::Accepted) FormCloseQuery();
  QDialog::done(result);
}

void SetupWizardPages(TConfigWizard& w) {
  w.WizardPageCount = 0;
  w.WizardPages = {};
  // Pages fill the slots in a fixed order, sound then instrument. With both needed, the slots are
  // [sound, instrument] and the count is 2; with only the instrument, they are [instrument, null]
  // and the count is 1.
  if (NeedSoundPage) w.WizardPages[size_t(w.WizardPageCount++)] = w.TabSheet_MidiOut;
  if (NeedInstrumentPage) w.WizardPages[size_t(w.WizardPageCount++)] = w.TabSheet_Instrument;
  // Pages that are not needed leave the page control.
  for (QWidget* page : {w.TabSheet_MidiOut, w.TabSheet_Instrument}) {
    // A page not in slot 0 or 1 is taken out of the tab widget. removeTab does not delete the
    // page, so the pointer stays valid.
    const bool used = page == w.WizardPages[0] || page == w.WizardPages[1];
    const int index = w.PageControl1->indexOf(page);
    if (!used && index >= 0) w.PageControl1->removeTab(index);
  }
  if (NeedSoundPage) {
    // Signals are blocked so that clearing and adding items do not switch the device once per
    // item. The handler is called once at the end for the final selection.
    w.ComboBox_MidiOutDevice->blockSignals(true);
    w.ComboBox_MidiOutDevice->clear();
    int selected = -1;
    const auto names = w.DeviceNames ? w.DeviceNames() : std::vector<std::string>{};
    for (size_t i = 0; i < names.size(); ++i) {
      w.ComboBox_MidiOutDevice->addItem(QString::fromStdString(names[i]));
      if (names[i] == MidiOutDeviceName) selected = int(i);
    }
    // With no match for the stored name, the first device is chosen. With no devices, the index
    // stays -1 and the combo box is empty.
    if (selected < 0 && !names.empty()) selected = 0;
    w.ComboBox_MidiOutDevice->setCurrentIndex(selected);
    w.ComboBox_MidiOutDevice->blockSignals(false);
    // When the stored device was found, this returns at once, because the text equals
    // MidiOutDeviceName.
    w.ComboBox_MidiOutDeviceChange();
  }
  w.WizardCurrentPage = 0;
  w.ShowWizardPage();
  // Moves the continue hint onto the first page shown. It is visible only when there is a second
  // page to go to.
  if (w.WizardPageCount > 0) w.Label6->setParent(w.WizardPages[0]);
  w.Label6->setVisible(w.WizardPageCount > 1);
}

void RunConfigWizardAtStart() {
  // A missing kernel counts as not a first start.
  const bool firstStart = Kernel() && Kernel()->FirstStart();
  // The sound page is needed when no device name is stored or on a first start. The instrument
  // page is needed while no answer instrument is set. With neither needed, no wizard is created.
  NeedSoundPage = MidiOutDeviceName.empty() || firstStart;
  NeedInstrumentPage = ProgramSettingsRec.AnswerInstrument == aiNotSet;
  if (!NeedSoundPage && !NeedInstrumentPage) return;
  if (!ConfigWizardCreated) {
    ConfigWizard = new TConfigWizard;
    ConfigWizardCreated = true;
  }
  SetupWizardPages(*ConfigWizard);
}

void FreeConfigWizard() {
  delete ConfigWizard;
  ConfigWizard = nullptr;
  ConfigWizardCreated = false;
}

int RunConfigWizardModal(TConfigWizard& wizard) {
  if (ConfigWizardRunner) return ConfigWizardRunner(wizard);
  const QString platform = QGuiApplication::platformName();
  // Without a screen nobody can answer, so nothing is shown and Rejected is returned, which stores
  // no choices.
  if (platform == "offscreen" || platform == "minimal") return QDialog::Rejected;
  return wizard.exec();
}
