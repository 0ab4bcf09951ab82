// SPDX-License-Identifier: GPL-3.0-or-later
// The microphone wizard and the guitar tuner against a recording microphone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QStackedWidget>
#include <QProgressBar>
#include <QSpinBox>
#include <cmath>
#include <new>
#include <vector>

#include "audio/AudioAnalysis_Mic.h"
#include "audio/platform/MicStream.h"
#include "data/DataAxs.h"
#include "data/MessageBox.h"
#include "theory/NoteUtils.h"
#include "ui/GuitarTunerUnit.h"
#include "ui/MicControl.h"
#include "ui/MicWizard.h"

namespace {

struct TRecordingMic final : TNullMicControl {
  int mode = 0;
  std::vector<int> modes;  // every StartMicInput
  // Counters let a test check how often the wizard stopped, closed, opened the input or asked for
  // the device report, without any real stream.
  int stops = 0, closes = 0, opens = 0, reports = 0;
  // -1 marks a value the code under test never set, so a test can tell an applied level of 0 apart
  // from no call at all.
  int clapLevel = -1, pitchLevel = -1, harmonics = -1;
  bool StartMicInput(int m) override {
    mode = m;
    modes.push_back(m);
    return true;
  }
  void StopMicInput() override {
    mode = 0;
    ++stops;
  }
  int MicInputMode() const override { return mode; }
  bool InitWave() override {
    ++opens;
    return true;
  }
  void CloseWave() override { ++closes; }
  // The third argument, the harmonics flag, is ignored; only the two levels are recorded.
  void SetMicSensitivity(int c, int p, bool) override {
    clapLevel = c;
    pitchLevel = p;
  }
  void SetHarmonicsConfig(int c) override { harmonics = c; }
  void SetConcertPitch(double) override {}
  void ShowDeviceReport() override { ++reports; }
  // Defaults to one device; a test sets it to 0 to make the wizard's first page report that no
  // input exists.
  int inputDevices = 1;
  int InputDeviceCount() const override { return inputDevices; }
  // What the analysis would have measured.
  double salience = 0.0;
  // Returned as is by ClapMeasure; a test fills it in before the call to MeasureNext that ends the
  // clap phase.
  TClapMeasure claps;
  // Counts ResetClapMeasure, so a test can check that the clap phase starts from a fresh measure.
  int clapResets = 0;
  double PitchSalience() const override { return salience; }
  void ResetClapMeasure() override { ++clapResets; }
  TClapMeasure ClapMeasure() const override { return claps; }
};

// The boxes shown, as "caption|message" (the title only for the PortAudio ones).
struct TShownBoxes final : IMessageBoxes {
  // One entry per box, in the order the boxes were shown.
  std::vector<std::string> shown;
  int MessageBox(const QString& title, const QString& caption, const QString& message, uint32_t) override {
    // Every box answers IDOK at once, so nothing blocks. Only the title "PortAudio" reaches the
    // record. For example, that title with an empty caption and the message "x" gives
    // "PortAudio||x", while any other title with caption "C" and an empty message gives "C|".
    shown.push_back((title == "PortAudio" ? "PortAudio|" : "") + caption.toStdString() + "|" + message.toStdString());
    return IDOK;
  }
};

// Each test gets a fresh fake microphone and box recorder. `saved` copies the program settings
// when the fixture is built, and TearDown copies them back, so one test's changes never reach the
// next.
struct WizardFixture : ::testing::Test {
  TRecordingMic mic;
  TShownBoxes boxes;
  TFileSettingsV5 saved = ProgramSettingsRec;
  // Routes every message box into `boxes`, so the wizard never waits on a real dialog.
  void SetUp() override { SetMessageBoxes(&boxes); }
  void TearDown() override {
    SetMessageBoxes(nullptr);
    // Clears any maker a test installed, so later tests build the wizard the normal way.
    SetMicWizardMaker(nullptr);
    ProgramSettingsRec = saved;
  }
  // Runs the wizard as the program does; `inside` acts on the open window
  // (it must close it).
  bool RunWizard(IMicControl& m, std::function<void(TMicrophoneWizard&)> inside) {
    // Stays false if the queued call never ran while ShowMicrophoneWizard was waiting.
    bool ran = false;
    // The queued call runs only once ShowMicrophoneWizard's modal loop processes events, which is
    // why the window is open and can be driven from inside.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          TMicrophoneWizard* w = OpenMicrophoneWizard();
          ran = true;
          if (!w) return;
          inside(*w);
          // If `inside` left the window open, rejecting it here lets the modal call return instead
          // of waiting forever.
          if (w->isVisible()) w->reject();
        },
        Qt::QueuedConnection);
    // Its return value is what the tests read as "the wizard was finished" rather than cancelled
    // or closed.
    const bool finished = ShowMicrophoneWizard(m, nullptr);
    EXPECT_TRUE(ran) << "the wizard ran modally";
    EXPECT_EQ(OpenMicrophoneWizard(), nullptr) << "the window is gone";
    return finished;
  }
};

// The program's microphone over a stream that can't open.
struct TInputMic final : TNullMicControl {
  // Forwards to the program's real microphone input, so a stream that fails to open goes through
  // the same error path the program uses.
  TMicInput& in;
  explicit TInputMic(TMicInput& i) : in(i) {}
  bool StartMicInput(int m) override { return in.StartMicInput(m); }
  void StopMicInput() override { in.StopMicInput(); }
  int MicInputMode() const override { return in.MicInputMode(); }
  // Always reports success here, so any failure comes only from the stream when the input starts.
  bool InitWave() override { return true; }
  void CloseWave() override { in.CloseMicInput(); }
  void SetMicSensitivity(int c, int p, bool h) override { in.SetMicSensitivity(c, p, h); }
  void SetHarmonicsConfig(int c) override { in.SetHarmonicsConfig(c); }
  void SetConcertPitch(double hz) override { in.SetConcertPitch(hz); }
  // Fixed at one device, so the wizard does not take the no-input path.
  int InputDeviceCount() const override { return 1; }
};

// Discards every event from TMicInput; these tests look only at modes, settings and boxes.
struct TNoMicEvents final : IMicEvents {
  void WaveBuffer(int) override {}
  void Clap(int32_t) override {}
  void PeakLevel(int, int32_t) override {}
  void AnalysisError(const char*, const char*) override {}
};

}  // namespace

// Sliders read the inverse of the stored levels: pitch 4 shows as 6 - 4 = 2 on TrackBar2, and clap
// 7 as 9 - 7 = 2 on TrackBar3. Moving TrackBar3 to 0 stores 9 - 0 = 9, and TrackBar2 at 6 stores 6
// - 6 = 0.
TEST_F(WizardFixture, StoredLevelsSetTheSlidersAndSlidersStoreLevels) {
  ProgramSettingsRec.Wave.PitchLevel = 4;
  ProgramSettingsRec.Wave.ClapLevel = 7;
  TMicrophoneWizard w(mic);
  w.Prepare();
  EXPECT_EQ(w.TrackBar2->value(), 2);
  EXPECT_EQ(w.TrackBar3->value(), 2);
  EXPECT_EQ(mic.mode, 20) << "the wizard starts in tone mode";
  w.TrackBar3->setValue(0);
  EXPECT_EQ(ProgramSettingsRec.Wave.ClapLevel, 9);
  EXPECT_EQ(mic.clapLevel, 9) << "the analysis reads level 9 as its highest";
  w.TrackBar2->setValue(6);
  EXPECT_EQ(ProgramSettingsRec.Wave.PitchLevel, 0);
}

// Pages count from 0. Four Next calls reach page 4, still in tone mode. The fifth reaches page 5,
// the last one, where clap mode runs and the next button reads "Finish".
TEST_F(WizardFixture, ClapPageSwitchesModesAndFinishMarksTheMicrophoneSetUp) {
  ProgramSettingsRec.Wave.MicrophoneSetUp = 0;
  TMicrophoneWizard w(mic);
  w.Prepare();
  // Back is off on the first page.
  EXPECT_FALSE(w.Button_Back->isEnabled());
  for (int i = 0; i < 4; ++i) w.Next();
  EXPECT_EQ(mic.mode, 20);
  w.Next();  // onto the sixth page
  EXPECT_EQ(w.Page(), 5);
  EXPECT_EQ(mic.mode, 21);
  EXPECT_EQ(w.Button_next->text(), "Finish");
  EXPECT_EQ(w.Label19->text(), "Step 6 of 6");
  w.Back();
  EXPECT_EQ(mic.mode, 20);
  w.Next();
  w.Next();  // Finish
  // Conclude turns the dialog's result into the stored mark; Next on the last page gave an
  // accepted result, so the microphone counts as set up.
  w.Conclude(w.result());
  EXPECT_EQ(ProgramSettingsRec.Wave.MicrophoneSetUp, 1);
}

// While another window has the focus (the desktop's sound settings, say)
// the wizard's input pauses: the stream stops, the input stays open. Back
// in the wizard, the mode of the page shown runs again: tones on the first
// pages, claps on the last.
TEST_F(WizardFixture, FocusElsewherePausesTheInputAndFocusBackRestartsThePagesMode) {
  TMicrophoneWizard w(mic);
  w.Prepare();
  QWidget other;
  other.resize(100, 100);
  // Shows and activates a window, then pumps events up to 50 times until it is active. The result
  // lets the test skip where the window system ignores focus requests.
  auto focus = [](QWidget& on) {
    on.show();
    on.activateWindow();
    for (int i = 0; i < 50 && !on.isActiveWindow(); ++i) QApplication::processEvents();
    return on.isActiveWindow();
  };
  if (!focus(w)) GTEST_SKIP() << "this platform does not move the focus between windows";
  struct TCase {
    int page, mode;
  };
  // One case per mode: page 1 runs tones (20), and the last page, kPages - 1, runs claps (21).
  for (const TCase c : {TCase{1, 20}, TCase{TMicrophoneWizard::kPages - 1, 21}}) {
    SCOPED_TRACE(c.page);
    while (w.Page() < c.page) w.Next();
    ASSERT_EQ(mic.mode, c.mode);
    // Snapshots the stop count and empties the mode log, so the checks after the focus moves see
    // only this pause and this restart.
    const int stops = mic.stops;
    mic.modes.clear();
    ASSERT_TRUE(focus(other));
    EXPECT_EQ(mic.mode, 0) << "paused";
    EXPECT_EQ(mic.stops, stops + 1);
    EXPECT_EQ(mic.closes, 0) << "pausing never closes the input";
    ASSERT_TRUE(focus(w));
    // Exactly one restart, with the mode of the page shown; not a restart of whatever ran before
    // the pause.
    EXPECT_EQ(mic.modes, std::vector<int>{c.mode});
  }
  w.reject();
}

TEST_F(WizardFixture, ClosingOtherwiseDoesNotMarkTheMicrophone) {
  ProgramSettingsRec.Wave.MicrophoneSetUp = 0;
  TMicrophoneWizard w(mic);
  w.Prepare();
  // Rejecting without Cancel also leaves the mark at 0.
  w.reject();
  w.Conclude(w.result());
  EXPECT_EQ(ProgramSettingsRec.Wave.MicrophoneSetUp, 0);
}

// Cancel closes without marking the microphone and puts back every setting
// the wizard changed, in the settings and in the analysis.
TEST_F(WizardFixture, CancelPutsBackWhatTheWizardChanged) {
  TWaveV5& wave = ProgramSettingsRec.Wave;
  wave.MicrophoneSetUp = 0;
  wave.PitchLevel = 4;
  wave.ClapLevel = 7;
  wave.HarmonicsModel = 1;
  wave.MicTranspose = 0;
  ProgramSettingsRec.InstrumentTranspose = 0;
  // Known values go in first. Each widget change below then overwrites one of them, and the
  // ASSERTs confirm the changes took effect before Cancel is pressed.
  TMicrophoneWizard w(mic);
  w.Prepare();
  w.TrackBar2->setValue(6);
  w.TrackBar3->setValue(0);
  w.ComboBox1->setCurrentIndex(2);
  // Index 14 of the instrument list is the transposition -2, as the transposition test below
  // checks.
  w.ComboBox2->setCurrentIndex(14);
  w.Edit20->setValue(-12);
  ASSERT_EQ(wave.ClapLevel, 9);
  ASSERT_EQ(ProgramSettingsRec.InstrumentTranspose, -2);
  ASSERT_NE(w.Button_Cancel, nullptr);
  w.Button_Cancel->click();
  EXPECT_EQ(w.result(), QDialog::Rejected);
  w.Conclude(w.result());
  // The unary + promotes the small integer fields to int, so a failure prints a number rather than
  // a character.
  EXPECT_EQ(+wave.MicrophoneSetUp, 0);
  EXPECT_EQ(+wave.PitchLevel, 4);
  EXPECT_EQ(+wave.ClapLevel, 7);
  EXPECT_EQ(+wave.HarmonicsModel, 1);
  EXPECT_EQ(+wave.MicTranspose, 0);
  EXPECT_EQ(+ProgramSettingsRec.InstrumentTranspose, 0);
  // The old levels and model are applied to the analysis again, not only written back to the
  // settings.
  EXPECT_EQ(mic.clapLevel, 7) << "the analysis listens as before";
  EXPECT_EQ(mic.pitchLevel, 4);
  EXPECT_EQ(mic.harmonics, 1);
}

TEST_F(WizardFixture, WithoutAnInputDeviceTheFirstPageSaysSo) {
  // With 0 devices the label shows; with 2 it stays hidden. Its text names the missing microphone
  // in both cases, and only its visibility changes.
  for (const int devices : {0, 2}) {
    SCOPED_TRACE(devices);
    mic.inputDevices = devices;
    TMicrophoneWizard w(mic);
    w.Prepare();
    ASSERT_NE(w.Label_NoInput, nullptr);
    EXPECT_EQ(w.Label_NoInput->isVisibleTo(&w), devices == 0);
    EXPECT_TRUE(w.Label_NoInput->text().contains("No microphone")) << w.Label_NoInput->text().toStdString();
  }
}

TEST_F(WizardFixture, EightClapsLightTheLampsInTurn) {
  TMicrophoneWizard w(mic);
  w.Prepare();
  // A lamp counts as lit when its window colour is the lit green.
  auto lit = [&](int i) { return w.Lamps[size_t(i)]->palette().color(QPalette::Window) == QColor(117, 234, 104); };
  EXPECT_TRUE(lit(0));
  for (int clap = 1; clap <= 9; ++clap) {
    w.ShowClap();
    // Lamp 0 is lit before any clap, and clap n lights lamp n % 8, so the ninth clap wraps round
    // to lamp 1. Exactly one lamp is lit at a time.
    const int on = clap % 8;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(lit(i), i == on) << "clap " << clap << " lamp " << i;
  }
}

TEST_F(WizardFixture, ToneLabelsShowNoCaptionBeforeATone) {
  TMicrophoneWizard w(mic);
  // What the language file writes on these labels while the wizard is prepared.
  w.Label7->setText("Clap test");
  w.Label10->setText("Your instrument:");
  w.Prepare();
  EXPECT_EQ(w.Label10->text(), "-");
  EXPECT_EQ(w.Label7->text(), "");
  EXPECT_EQ(w.Label14->text(), "-");
}

TEST_F(WizardFixture, TransposingInstrumentAndToneDisplay) {
  TMicrophoneWizard w(mic);
  w.Prepare();
  // Thirty-nine transpositions are offered.
  ASSERT_EQ(w.ComboBox2->count(), 39);
  // Index 14 is a transposition of -2: the instruments in B flat.
  EXPECT_TRUE(w.ComboBox2->itemText(14).startsWith("-2 (" + ToneNameOf(34, 1) + ") ")) << w.ComboBox2->itemText(14).toStdString();
  w.ComboBox2->setCurrentIndex(14);
  EXPECT_EQ(ProgramSettingsRec.InstrumentTranspose, -2);
  // The frequency shows with one decimal and " Hz". With the -2 transposition chosen, Label10 and
  // Label14 show the same text as Label6.
  w.ShowTone(69, 3, 441.2);
  EXPECT_EQ(w.Label7->text(), "441.2 Hz");
  EXPECT_EQ(w.Label10->text(), w.Label6->text());
  EXPECT_EQ(w.Label14->text(), w.Label6->text());
  // A zero tone clears the display back to "-" and an empty frequency.
  w.ShowTone(0, 0, 0);
  EXPECT_EQ(w.Label6->text(), "-");
  EXPECT_TRUE(w.Label7->text().isEmpty());
}

// The harmonics list shows the stored model as the analysis reads it (any
// unknown value is the first model), the analysis listens with the model
// shown, and choosing another stores it and applies it at once.
TEST_F(WizardFixture, HarmonicsListShowsAppliesAndStoresTheModel) {
  // The case {7, 0} has a stored value outside the list: index 0 shows and the analysis gets model
  // 0, while the stored 7 stays untouched until the user picks a model.
  for (auto [stored, shown] : {std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 2}, std::pair{7, 0}}) {
    SCOPED_TRACE(stored);
    ProgramSettingsRec.Wave.HarmonicsModel = uint16_t(stored);
    // A fresh recorder per case, so `harmonics` holds only what this wizard applied.
    TRecordingMic m;
    TMicrophoneWizard w(m);
    w.Prepare();
    ASSERT_EQ(w.ComboBox1->count(), 3);
    EXPECT_EQ(w.ComboBox1->currentIndex(), shown);
    EXPECT_EQ(m.harmonics, shown) << "the analysis listens with the model shown";
    EXPECT_EQ(+ProgramSettingsRec.Wave.HarmonicsModel, stored) << "opening the wizard changes no setting";
    // Each other model is picked in turn and must be both stored and applied on the same change.
    for (int i : {0, 1, 2}) {
      if (i == shown) continue;
      w.ComboBox1->setCurrentIndex(i);
      EXPECT_EQ(+ProgramSettingsRec.Wave.HarmonicsModel, i);
      EXPECT_EQ(m.harmonics, i);
    }
  }
  // In the analysis's order: odd and even, odd, even.
  TMicrophoneWizard w(mic);
  EXPECT_TRUE(w.ComboBox1->itemText(0).contains("odd and even"));
  EXPECT_TRUE(w.ComboBox1->itemText(1).contains("odd harmonics"));
  EXPECT_TRUE(w.ComboBox1->itemText(2).startsWith("Even"));
}

// The microphone transposition shows the stored value (within -36..36),
// and every step or typed value is stored at once, kept within the range.
TEST_F(WizardFixture, MicTranspositionShowsAndStoresWithinItsRange) {
  struct TCase {
    int stored, shown;
  };
  // Out-of-range stored values show clamped (50 as 36, -40 as -36) and are left as stored until
  // the user edits them.
  for (const TCase c : {TCase{0, 0}, TCase{-7, -7}, TCase{36, 36}, TCase{50, 36}, TCase{-40, -36}}) {
    SCOPED_TRACE(c.stored);
    ProgramSettingsRec.Wave.MicTranspose = int16_t(c.stored);
    TMicrophoneWizard w(mic);
    w.Prepare();
    EXPECT_EQ(w.Edit20->value(), c.shown);
    EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, +c.stored) << "opening the wizard changes no setting";
  }
  ProgramSettingsRec.Wave.MicTranspose = 5;
  TMicrophoneWizard w(mic);
  w.Prepare();
  // Steps from 5: +1 gives 6, then -13 gives -7. Typing 99 stores 36, a further step stays at 36,
  // and -99 stores -36.
  w.Edit20->stepBy(1);
  EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, 6);
  w.Edit20->stepBy(-13);
  EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, -7);
  w.Edit20->setValue(99);
  EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, 36);
  w.Edit20->stepBy(1);
  EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, 36);
  w.Edit20->setValue(-99);
  EXPECT_EQ(+ProgramSettingsRec.Wave.MicTranspose, -36);
  EXPECT_EQ(ProgramSettingsRec.InstrumentTranspose, saved.InstrumentTranspose)
      << "the instrument's transposition is a setting of its own";
}

// Whatever used the microphone before the wizard (an exercise's tones or
// claps, or nothing) runs again after it, however the wizard closed and
// whichever page it closed on.
TEST_F(WizardFixture, AfterTheWizardTheEarlierMicrophoneUseRunsAgain) {
  // `before` is the mode running when the wizard opens, with 0 for none; the wizard is finished
  // only from the last page.
  struct TCase {
    int before;
    int closePage;  // the page it closes on
    bool finish;
  };
  for (const TCase c : {TCase{0, 0, false}, TCase{5, 0, false}, TCase{5, 5, true}, TCase{12, 5, false},
                        TCase{4, 2, false}, TCase{0, 5, true}}) {
    SCOPED_TRACE(testing::Message() << "before " << c.before << " page " << c.closePage);
    TRecordingMic m;
    // Starts the recorder in an earlier mode, as an exercise would leave it.
    m.mode = c.before;
    ProgramSettingsRec.Wave.MicrophoneSetUp = 0;
    int modeInside = -1;
    const bool finished = RunWizard(m, [&](TMicrophoneWizard& w) {
      while (w.Page() < c.closePage) w.Next();
      modeInside = m.mode;
      // Next on the last page finishes; on any other page the window is left open for RunWizard to
      // reject.
      if (c.finish) w.Next();
    });
    // Inside the wizard, tones run on every page but the last, which runs claps.
    EXPECT_EQ(modeInside, c.closePage == TMicrophoneWizard::kPages - 1 ? 21 : 20);
    EXPECT_EQ(finished, c.finish);
    EXPECT_EQ(ProgramSettingsRec.Wave.MicrophoneSetUp, c.finish ? 1 : 0);
    EXPECT_EQ(m.mode, c.before);
    // The earlier mode must be started again, not just left in `mode`. With no earlier use, the
    // mode simply ends at 0.
    if (c.before > 0) { EXPECT_EQ(m.modes.back(), c.before); }
  }
}

// A window that can't be made is reported, nothing is shown, and the
// microphone keeps its earlier use.
TEST_F(WizardFixture, AWindowThatCannotBeMadeIsReported) {
  // One maker yields no window and the other throws; both must end in the same report.
  const TMicWizardMaker makers[] = {
      [](IMicControl&, QWidget*) { return std::unique_ptr<TMicrophoneWizard>(); },
      [](IMicControl&, QWidget*) -> std::unique_ptr<TMicrophoneWizard> { throw std::bad_alloc(); },
  };
  for (size_t i = 0; i < std::size(makers); ++i) {
    SCOPED_TRACE(i);
    SetMicWizardMaker(makers[i]);
    boxes.shown.clear();
    TRecordingMic m;
    m.mode = 5;
    EXPECT_FALSE(ShowMicrophoneWizard(m, nullptr));
    // Exactly one box: the caption names the tuner window and the message is empty.
    EXPECT_EQ(boxes.shown, std::vector<std::string>{"Could not open Microphone tuner|"});
    EXPECT_EQ(std::count(m.modes.begin(), m.modes.end(), 20), 0) << "the wizard's tone mode never ran";
    EXPECT_EQ(m.mode, 5);
    EXPECT_EQ(OpenMicrophoneWizard(), nullptr);
    // The busy cursor set while the window is made must be removed even when making it throws.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
  }
}

// A microphone that can't open: the sound system's error is shown once, the
// wizard still runs to its end (the level meter stays down), and the
// microphone stays off.
TEST_F(WizardFixture, AMicrophoneThatCannotOpenIsReportedOnceAndTheWizardStillRuns) {
  TTestMicStream stream;
  // The test stream refuses to open, so every start of the input fails inside the real TMicInput.
  stream.failOpen = true;
  TNoMicEvents events;
  TMicInput input(stream, events);
  TInputMic m(input);
  ProgramSettingsRec.Wave.MicrophoneSetUp = 0;
  int levelShown = -1;
  const bool finished = RunWizard(m, [&](TMicrophoneWizard& w) {
    // kPages calls walk from page 0 to the last page and then finish, so each page's mode start is
    // tried against the failing stream.
    for (int page = 0; page < TMicrophoneWizard::kPages; ++page) w.Next();
    levelShown = w.ProgressBar1->value();
  });
  EXPECT_TRUE(finished);
  EXPECT_EQ(levelShown, 0);
  // Several starts fail, but only one PortAudio box is shown.
  EXPECT_EQ(boxes.shown, std::vector<std::string>{"PortAudio||OpenWInDevice OpenDefaultStream: no input device"});
  EXPECT_FALSE(input.MicOpened());
  EXPECT_EQ(m.MicInputMode(), 0);
}

TEST_F(WizardFixture, InputLevelPageOffersTheSoundSettingsAndTheDeviceReport) {
  TMicrophoneWizard w(mic);
  w.Prepare();
  w.Next();
  // The report button is on page 1, the input-level page, and calls ShowDeviceReport once per
  // click.
  ASSERT_TRUE(w.Button_DeviceReport->isVisibleTo(&w));
  w.Button_DeviceReport->click();
  EXPECT_EQ(mic.reports, 1);
}

// The input-level page measures the room (tone mode), the user's tone (tone
// mode) and claps (clap mode), and sets both sliders, the stored levels and
// the analysis from what it heard; the wizard can't move on meanwhile.
TEST_F(WizardFixture, MeasuringSetsBothLevelsFromTheRoomTheToneAndTheClaps) {
  struct TCase {
    const char* what;
    std::vector<double> room, tone;
    TClapMeasure claps;
    // Expected stored levels; the message's "n of 6" and "n of 9" are the slider readings 6 -
    // pitch and 9 - clap. For example, the noisy room's clap level 7 reads 9 - 7 = 2.
    int pitch, clap;  // levels expected (stored before: 3 and 2)
    const char* says;
  } cases[] = {
      {"clear tone, quiet room", {2.0, 2.4, 2.2}, {400, 380, 420, 410}, {9.0, 1.0, 4}, 3, 2, "pitch sensitivity set to 3 of 6"},
      {"noisy room", {7.0, 6.5, 7.5}, {300, 280, 310, 320}, {9.0, 2.0, 4}, 5, 7, "clap sensitivity set to 2 of 9"},
      {"faint tone", {2.0, 2.1}, {14.0, 13.0, 15.0, 16.0}, {1.7, 1.0, 3}, 0, 0, "pitch sensitivity set to 6 of 6"},
      {"nothing sounded", {2.0, 2.1}, {2.2, 2.0, 2.1}, {0.0, 1.0, 0}, 3, 2, "No steady tone was heard"},
  };
  for (const TCase& c : cases) {
    ProgramSettingsRec.Wave.PitchLevel = 3;
    ProgramSettingsRec.Wave.ClapLevel = 2;
    TMicrophoneWizard w(mic);
    w.Prepare();
    w.Next();
    ASSERT_TRUE(w.Button_Measure->isVisibleTo(&w)) << c.what;
    w.Button_Measure->click();
    // Measuring starts with the quiet room, still in tone mode, and Next stays disabled until the
    // whole measurement ends.
    EXPECT_EQ(w.MeasurePhase(), TMicrophoneWizard::mpQuiet) << c.what;
    EXPECT_EQ(mic.mode, 20) << c.what;
    EXPECT_FALSE(w.Button_next->isEnabled()) << c.what;
    for (double v : c.room) {
      // Salience is set before each ShowTone, so each call sees one reading. A zero note stands
      // for the room with no tone.
      mic.salience = v;
      w.ShowTone(0, 0, 0.0);
    }
    w.MeasureNext();
    ASSERT_EQ(w.MeasurePhase(), TMicrophoneWizard::mpTone) << c.what;
    for (double v : c.tone) {
      mic.salience = v;
      w.ShowTone(57, 0, 220.0);
    }
    const int resets = mic.clapResets;
    // The clap phase switches to clap mode and resets the clap measure once.
    w.MeasureNext();
    ASSERT_EQ(w.MeasurePhase(), TMicrophoneWizard::mpClaps) << c.what;
    EXPECT_EQ(mic.mode, 21) << c.what << ": claps are measured in clap mode";
    EXPECT_EQ(mic.clapResets, resets + 1) << c.what;
    mic.claps = c.claps;
    // The last step stores both levels, applies them to the analysis and moves the sliders, then
    // returns to tone mode and enables Next again.
    w.MeasureNext();
    EXPECT_EQ(w.MeasurePhase(), TMicrophoneWizard::mpIdle) << c.what;
    EXPECT_EQ(mic.mode, 20) << c.what << ": back to tone mode on the input-level page";
    EXPECT_TRUE(w.Button_next->isEnabled()) << c.what;
    EXPECT_EQ(ProgramSettingsRec.Wave.PitchLevel, c.pitch) << c.what;
    EXPECT_EQ(ProgramSettingsRec.Wave.ClapLevel, c.clap) << c.what;
    EXPECT_EQ(mic.pitchLevel, c.pitch) << c.what;
    EXPECT_EQ(mic.clapLevel, c.clap) << c.what;
    EXPECT_EQ(w.TrackBar2->value(), 6 - c.pitch) << c.what;
    EXPECT_EQ(w.TrackBar3->value(), 9 - c.clap) << c.what;
    EXPECT_TRUE(w.Label_Measure->text().contains(c.says)) << c.what << ": " << w.Label_Measure->text().toStdString();
  }
}

TEST(GuitarTuner, NeedleAndTexts) {
  // 50 cents is about 45 degrees; -50 cents puts the tip near (14, 64).
  const QPoint left = TGuitarTuner::NeedleTip(-50, 194);
  EXPECT_NEAR(left.x(), 14, 1);
  EXPECT_NEAR(left.y(), 64, 1);
  const QPoint tip = TGuitarTuner::NeedleTip(12, 194);
  // atan2 of the x offset over the height above the pivot gives the angle from vertical. 12 cents
  // at 0.9 degrees per cent (45 / 50) gives 10.8 degrees.
  const double degrees = std::atan2(tip.x() - 144, 194 - tip.y()) * 180 / M_PI;
  EXPECT_NEAR(degrees, 10.8, 0.3);
}

TEST(GuitarTuner, EmptyMeterUntilAToneAndTheReadingSurvivesARepaint) {
  TGuitarTuner t;
  auto render = [&] {
    // Paints onto black, so any pure red pixel belongs to the needle.
    QImage img(287, 194, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    t.Paint(p);
    return img;
  };
  auto redPixels = [](const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == QColor(255, 0, 0);
    return n;
  };
  const QImage empty = render();
  EXPECT_EQ(redPixels(empty), 0) << "no needle before the first reading";
  // The meter's face is drawn at (144, 20) even with no reading.
  EXPECT_NE(empty.pixelColor(144, 20), QColor(Qt::black)) << "the meter shows while waiting for a reading";
  t.TunerNote = 30;
  t.HasReading = true;
  // A reading below note 36 draws no needle.
  EXPECT_EQ(redPixels(render()), 0) << "no needle below pitch 36";
  t.TunerNote = 45;
  t.TunerCents = 12;
  const QImage first = render();
  EXPECT_GT(redPixels(first), 100);
  // Painting twice with the same reading must give identical pixels; Paint keeps no state that
  // changes the picture.
  EXPECT_EQ(render(), first) << "a repaint without a new reading shows the same";
  if (qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) first.save("/tmp/tuner.png");
}

TEST(GuitarTuner, RunsMoreSensitivelyAndRestoresTheUsersLevel) {
  // Not in the fixture, so the settings are saved and put back by hand.
  const TFileSettingsV5 saved = ProgramSettingsRec;
  for (auto [user, tuner] : {std::pair{2, 0}, std::pair{5, 2}}) {
    ProgramSettingsRec.Wave.PitchLevel = uint8_t(user);
    TRecordingMic mic;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          TGuitarTuner* t = OpenGuitarTuner();
          ASSERT_NE(t, nullptr);
          // While the tuner is open the analysis runs more sensitively: user level 2 becomes 0,
          // and 5 becomes 2, in mode 22.
          EXPECT_EQ(mic.pitchLevel, tuner);
          EXPECT_EQ(mic.mode, 22);
          // Accepting closes the tuner, so ShowGuitarTuner returns.
          t->accept();
        },
        Qt::QueuedConnection);
    ShowGuitarTuner(mic, nullptr);
    // On closing, the user's own level goes back to the analysis and the input stops.
    EXPECT_EQ(mic.pitchLevel, user);
    EXPECT_EQ(mic.mode, 0);
  }
  ProgramSettingsRec = saved;
}

TEST_F(WizardFixture, Pictures) {
  // Writes screenshots of a walk through the wizard, only when the environment variable is set.
  if (!qEnvironmentVariableIsSet("HM_SAVE_PICTURES")) GTEST_SKIP() << "pictures only on request";
  {
    mic.inputDevices = 0;
    // Built with no device for the no-input page; the block ends this window before the main one
    // opens, and the device count goes back to 1.
    TMicrophoneWizard none(mic);
    none.Prepare();
    none.show();
    none.grab().save("/tmp/wizard1-no-input.png");
    mic.inputDevices = 1;
  }
  TMicrophoneWizard w(mic);
  w.Prepare();
  w.show();
  w.grab().save("/tmp/wizard1.png");
  w.Next();
  w.grab().save("/tmp/wizard2.png");
  w.Button_Measure->click();
  w.grab().save("/tmp/wizard2-measuring.png");
  // A quiet room, then four strong tone readings and a clap measure, so the measured page shows a
  // result.
  mic.salience = 2.0;
  w.ShowTone(0, 0, 0.0);
  w.MeasureNext();
  mic.salience = 300.0;
  for (int i = 0; i < 4; ++i) w.ShowTone(57, 0, 220.0);
  w.MeasureNext();
  mic.claps = {9.0, 1.2, 4};
  w.MeasureNext();
  w.grab().save("/tmp/wizard2-measured.png");
  w.Next();
  w.ShowTone(57, 3, 220.4);
  w.grab().save("/tmp/wizard3.png");
  w.Next();
  w.ComboBox1->setCurrentIndex(2);
  w.grab().save("/tmp/wizard4.png");
  w.Next(); w.Next();
  w.ShowClap(); w.ShowClap();
  w.grab().save("/tmp/wizard6.png");
}
