// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QTextDocument>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

#include "data/DataAxs.h"
#include "data/DataAxs_StoreValues.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "support/TestEnv.h"
#include "theory/ScreenGuitar.h"
#include "ui/ConfigWiz.h"
#include "ui/MainKeyCommands.h"
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include "ui/Tips.h"

namespace {

// Records requests instead of acting on them. OpenUrl notes the URL and reports success, and
// StartDetached notes the program and reports failure, so tests can check what would open and that
// nothing was started.
class RecordingLauncher : public IDesktopLauncher {
 public:
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString());
    return true;
  }
  bool StartDetached(const QString& program, const QStringList&) override {
    Started.push_back(program);
    return false;
  }
  std::vector<QString> Opened, Started;
};

// Installs the recording launcher for its lifetime and resets it to nullptr afterwards, so later
// code never reaches a destroyed launcher.
struct LauncherScope {
  RecordingLauncher launcher;
  LauncherScope() { SetDesktopLauncher(&launcher); }
  ~LauncherScope() { SetDesktopLauncher(nullptr); }
};

// Grabs the widget as an image and saves it under the temp root, and also in HM_SCREENSHOT_DIR
// when that variable is set.
void Save(QWidget& w, const char* name) {
  const QImage shot = w.grab().toImage();
  shot.save(hmtest::TempRoot() + "/" + name);
  const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR");
  if (!keep.isEmpty()) shot.save(keep + "/" + name);
}

// --- splash and about

TEST(Splash, SupportLinkWithoutSchemeAndBuildLabel) {
  struct Case {
    const char* address;
    const char* shown;
  } cases[] = {{"http://a.example/faq", "a.example/faq"},
               {"https://b.example/", "b.example/"},
               {"support.example/help", "support.example/help"}};
  for (auto c : cases) EXPECT_EQ(TSplashForm::ShortAddress(c.address), c.shown);
  // Only an http or https support address of the language file is shown.
  SetLanguageText(5099, "file:///etc/passwd");
  {
    // With a file: address as language text 5099 the label shows only the plain "FAQ & Support:
    // Help" and has no tooltip.
    TSplashForm plain;
    ShowSplash(plain);
    EXPECT_EQ(plain.Label_Support->text(), "FAQ & Support: Help");
    EXPECT_TRUE(plain.Label_Support->toolTip().isEmpty());
  }
  // With an https address the label shows it without its scheme, the tooltip holds SupportAddress,
  // and a click opens exactly the text given.
  SetLanguageText(5099, "https://help.example/faq");
  TSplashForm splash;
  ShowSplash(splash);
  EXPECT_EQ(BuildNumber, 627);
  EXPECT_EQ(MajorVersion, 5);
  EXPECT_TRUE(splash.Label_Build->text().startsWith("(build 627 "));
  EXPECT_FALSE(splash.Label_Support->text().contains("://"));
  EXPECT_EQ(splash.Label_Support->toolTip(), SupportAddress);
  Save(splash, "splash.png");
  // Panel1Click hides the splash, and ShowAbout shows the same form again as the about box.
  splash.Panel1Click();
  EXPECT_FALSE(splash.isVisible());
  ShowAbout(splash);
  EXPECT_TRUE(splash.isVisible());
  // The launcher is installed only here, so the click below is the only open it records.
  LauncherScope scope;
  splash.Label_SupportClick();
  ASSERT_EQ(scope.launcher.Opened.size(), 1u);
  EXPECT_EQ(scope.launcher.Opened[0], "https://help.example/faq");
  // Clears text 5099 so that later tests see no support address.
  SetLanguageText(5099, QString());
}

// The notice fits its label whole: no line of it is cut off.
TEST(Splash, TheNoticeFitsItsLabel) {
  TSplashForm splash;
  ShowSplash(splash);
  // If heightForWidth at the label's width is no more than its height, every line of the notice is
  // shown.
  EXPECT_LE(splash.Label1->heightForWidth(splash.Label1->width()), splash.Label1->height())
      << splash.Label1->text().toStdString();
  EXPECT_TRUE(splash.Label1->text().contains("GPL-3.0-or-later"));
  splash.Panel1Click();
}

TEST(Splash, EscapeClosesTheAboutBox) {
  TSplashForm splash;
  ShowAbout(splash);
  ASSERT_TRUE(splash.isVisible());
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&splash, &escape);
  EXPECT_FALSE(splash.isVisible());
}

// The splash stays above the other windows: a message box or dialog shown
// while it is up (a report at start-up, the about box open) takes its place,
// never under it. Other windows and clicks elsewhere leave it alone.
TEST(Splash, GoesWhenAMessageBoxOrDialogShows) {
  // A click in another window leaves the splash up. Showing a message box, or a dialog while the
  // about box is up, hides it.
  TSplashForm splash;
  ShowSplash(splash);
  ASSERT_TRUE(splash.isVisible());
  QWidget other;
  other.show();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&other, &press);
  EXPECT_TRUE(splash.isVisible());

  QMessageBox box;
  box.setText("The users file was cut short and has been repaired");
  box.show();
  EXPECT_FALSE(splash.isVisible());
  box.hide();

  ShowAbout(splash);
  ASSERT_TRUE(splash.isVisible());
  QInputDialog input;
  input.show();
  EXPECT_FALSE(splash.isVisible());
}

// A Ctrl-click at x 14 enters custom mode, while one at x 15 and a plain click at 3 do not. Hiding
// the form keeps the mode, and it is reset for later tests.
TEST(Splash, CtrlClickOnTheEditionEdgeEntersCustomMode) {
  TScriptedMessageBoxes boxes;
  CustomMode = false;
  TSplashForm splash;
  splash.Image_StudioMouseDown(Qt::ControlModifier, 15);
  splash.Image_StudioMouseDown(Qt::NoModifier, 3);
  EXPECT_FALSE(CustomMode);
  splash.Image_StudioMouseDown(Qt::ControlModifier, 14);
  EXPECT_TRUE(CustomMode);
  splash.hide();
  EXPECT_TRUE(CustomMode);
  CustomMode = false;
}

// --- tips

class TipsTest : public ::testing::Test {
 protected:
  // Every tip gets a text except tip 5. The runner replaces the modal dialog: it counts showings,
  // sets the hide box to `tick` and returns 1 for OK or 2 otherwise. TearDown removes it.
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    for (auto& t : TipTexts) t = "A tip with <b>bold</b> text.";
    TipTexts[5].clear();
    TipDialogRunner = [this](TTipform& f) {
      ++shown;
      f.CheckBox_HideTip->setChecked(tick);
      return pressOk ? 1 : 2;
    };
  }
  void TearDown() override { TipDialogRunner = nullptr; }
  int shown = 0;
  bool tick = false, pressOk = true;
};

// ShowTip shows the dialog only when the context's bit is set and its text exists. Context 13, an
// empty text or a cleared bit return the default given as the third argument, and no dialog is
// counted.
TEST_F(TipsTest, ShownOnlyWhileTheBitIsSetAndTheTextExists) {
  ProgramSettingsRec.TipFlags = 0xFFFFFFFF;
  EXPECT_TRUE(ShowTip(3, true, false));
  EXPECT_EQ(shown, 1);
  // Context above 12 and an empty text give the default without a window.
  EXPECT_TRUE(ShowTip(13, true, true));
  EXPECT_FALSE(ShowTip(5, true, false));
  EXPECT_EQ(shown, 1);
  // A cleared bit: the default.
  ProgramSettingsRec.TipFlags &= ~(1u << 7);
  EXPECT_TRUE(ShowTip(7, false, true));
  EXPECT_EQ(shown, 1);
}

// The default passed is the opposite of the expected result, so a case passes only if the result
// comes from the dialog. A ticked box clears the tip's bit whatever the button. Without Cancel the
// result is true when unticked and false when ticked.
TEST_F(TipsTest, ResultsAndTheHideBox) {
  struct Case {
    bool withCancel, tick, ok;
    bool result, bitKept;
  } cases[] = {
      {true, true, true, true, false},    // ticked and OK: True, bit cleared
      {true, true, false, false, false},  // Cancel: False, still cleared
      {true, false, false, false, true},
      {false, false, false, true, true},  // no Cancel: shown again?
      {false, true, false, false, false},
  };
  for (const Case& c : cases) {
    ProgramSettingsRec.TipFlags = 1u << 2;
    tick = c.tick;
    pressOk = c.ok;
    EXPECT_EQ(ShowTip(2, c.withCancel, !c.result), c.result);
    EXPECT_EQ((ProgramSettingsRec.TipFlags >> 2) & 1, c.bitKept ? 1u : 0u);
  }
  // Buttons: with Cancel both show; without, Cancel takes OK's place.
  ProgramSettingsRec.TipFlags = 1u << 2;
  // With a Cancel button, OK stays visible.
  TipDialogRunner = [](TTipform& f) {
    EXPECT_FALSE(f.Button_Ok->isHidden());
    return 1;
  };
  ShowTip(2, true, false);
  // Without Cancel, OK is hidden and Cancel moves to OK's place.
  TipDialogRunner = [](TTipform& f) {
    EXPECT_TRUE(f.Button_Ok->isHidden());
    EXPECT_EQ(f.Button_Cancel->x(), f.Button_Ok->x());
    Save(f, "tip.png");
    return 2;
  };
  ShowTip(2, false, false);
}

TEST(TipLinks, OnlyWebAndMailAddressesOpen) {
  LauncherScope scope;
  struct Case {
    const char* link;
    const char* opened;  // nullptr: refused
  } cases[] = {{"https://a.example/x", "https://a.example/x"},
               {"http://a.example", "http://a.example"},
               {"mailto:help@a.example", "mailto:help@a.example"},
               {"help@a.example", "mailto:help@a.example"},
               {"www.a.example", "https://www.a.example"},
               {"file:///etc/passwd", nullptr},
               {"/usr/bin/xterm", nullptr},
               {"javascript:alert(1)", nullptr},
               {"x-terminal:run", nullptr},
               {"", nullptr}};
  for (auto c : cases) {
    scope.launcher.Opened.clear();
    const bool ok = TTipform::JvLinkLabel1LinkClick(c.link);
    EXPECT_EQ(ok, c.opened != nullptr) << c.link;
    if (c.opened) {
      ASSERT_EQ(scope.launcher.Opened.size(), 1u) << c.link;
      EXPECT_EQ(scope.launcher.Opened[0], c.opened);
    } else {
      EXPECT_TRUE(scope.launcher.Opened.empty()) << c.link;
    }
  }
  EXPECT_TRUE(scope.launcher.Started.empty());
}

// Only b and br survive, and link becomes an anchor whose text is the address itself. Every other
// tag and each & are escaped.
TEST(TipLinks, MarkupKeepsOnlyItsOwnTags) {
  EXPECT_EQ(TTipform::MarkupToHtml("a <b>b</b><br>c"), "a <b>b</b><br>c");
  EXPECT_EQ(TTipform::MarkupToHtml("<link>https://a.example</link>"),
            "<a href=\"https://a.example\">https://a.example</a>");
  EXPECT_EQ(TTipform::MarkupToHtml("<img src=x> & <script>"), "&lt;img src=x&gt; &amp; &lt;script&gt;");
}

// A tutor's description as the file chooser hands it over: its paragraph
// and bold tags work, its escaped text reads as typed.
TEST(TipLinks, ATextForTheTipWindowIsShownAsItsCallerBuiltIt) {
  // PrepareText takes ready-made HTML as it is: its p and b tags take effect and its entities read
  // as the characters typed, so no literal "<p>" or "&lt;" reaches the plain text.
  const QString html = "Two lines<br>of &lt;text&gt;<p><b>Author:</b>Bob &amp; co";
  Tipform()->PrepareText(html);
  QTextDocument shown;
  shown.setHtml(Tipform()->JvLinkLabel1->text());
  const QString plain = shown.toPlainText();
  EXPECT_TRUE(plain.contains("of <text>")) << plain.toStdString();
  EXPECT_TRUE(plain.contains("Bob & co")) << plain.toStdString();
  EXPECT_FALSE(plain.contains("<p>")) << plain.toStdString();
  EXPECT_FALSE(plain.contains("&lt;")) << plain.toStdString();
}

// Reads the English language file straight from the source tree. Each tip text number must start a
// line as "N=".
TEST(TipTextsFile, EveryTipContextHasAnEnglishText) {
  ClearLanguageTexts();
  QFile f(hmtest::SourceDir() + "/resources/Language/English.lan");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString all = QString::fromUtf8(f.readAll());
  for (int n : {5024, 5311, 5312, 5313, 5314, 5315, 5316, 5317, 5318, 5319, 5320, 5321, 5322})
    EXPECT_TRUE(all.contains(QString("\n%1=").arg(n))) << n;
}

// --- configuration wizard

class WizardTest : public ::testing::Test {
 protected:
  // The wizard's device list comes from `devices`, a device change is recorded and succeeds, the
  // screen height comes from `height`, and applying guitar settings is counted. Setup chooses the
  // pages and then runs FormShow.
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    MidiOutDeviceName.clear();
    ResetStringTunings();
    wizard.DeviceNames = [this] { return devices; };
    wizard.ChangeDeviceByName = [this](const std::string& n) {
      changes.push_back(n);
      return true;
    };
    wizard.ScreenHeight = [this] { return height; };
    wizard.ApplyGuitarSettings = [this] { ++guitarApplied; };
  }
  void TearDown() override { MidiOutDeviceName.clear(); }
  void Setup(bool sound, bool instrument) {
    NeedSoundPage = sound;
    NeedInstrumentPage = instrument;
    SetupWizardPages(wizard);
    wizard.FormShow();
  }
  std::vector<std::string> devices{"Built-in synthesizer (FluidSynth)", "USB MIDI Interface"};
  std::vector<std::string> changes;
  int height = 768, guitarApplied = 0;
  TConfigWizard wizard;
};

// Piano gets 0b0010 up to a height of 500 and gains bit 0 at 501. Guitar gets 0b0101 up to 650 and
// gains bit 3 at 651. Staff at 768 gets 0b1001.
TEST_F(WizardTest, AnswerSetByScreenHeight) {
  struct Case {
    tAnswerInstrument choice;
    int height;
    tAnswerInstruments set;
  } cases[] = {{aiPiano, 480, 0b0010}, {aiPiano, 500, 0b0010}, {aiPiano, 501, 0b0011},
               {aiGuitar, 650, 0b0101}, {aiGuitar, 651, 0b1101}, {aiStaff, 768, 0b1001}};
  for (auto c : cases) EXPECT_EQ(WizardAnswerSet(c.choice, c.height), c.set) << int(c.choice) << " " << c.height;
}

// With only the sound page, the stored device is selected at index 1 and no change is made, since
// it is already in use. Next reads Finish, Label6 is hidden and Previous is disabled.
TEST_F(WizardTest, SoundPageOnlyFinishesAtOnce) {
  MidiOutDeviceName = "USB MIDI Interface";
  Setup(true, false);
  EXPECT_EQ(wizard.WizardPageCount, 1);
  EXPECT_EQ(wizard.PageControl1->currentWidget(), wizard.TabSheet_MidiOut);
  EXPECT_EQ(wizard.ComboBox_MidiOutDevice->currentIndex(), 1);
  EXPECT_TRUE(changes.empty());  // already the chosen device
  EXPECT_EQ(wizard.Button_Next->text(), "Finish");
  EXPECT_TRUE(wizard.Label6->isHidden());
  EXPECT_FALSE(wizard.Button_Previous->isEnabled());
}

// The sound page comes first. With no stored device, entry 0 is selected and changed to at once,
// which sets MidiOutDeviceName. Next then moves to the instrument page and Previous moves back.
TEST_F(WizardTest, BothPagesSoundFirst) {
  Setup(true, true);
  ASSERT_EQ(wizard.WizardPageCount, 2);
  EXPECT_EQ(wizard.PageControl1->currentWidget(), wizard.TabSheet_MidiOut);
  EXPECT_FALSE(wizard.Button_Previous->isEnabled());
  EXPECT_EQ(wizard.Button_Next->text(), "&Next >");
  EXPECT_FALSE(wizard.Label6->isHidden());
  EXPECT_EQ(wizard.Label6->parentWidget(), wizard.TabSheet_MidiOut);
  // No stored device: entry 0 is chosen and takes effect at once.
  EXPECT_EQ(wizard.ComboBox_MidiOutDevice->currentIndex(), 0);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(MidiOutDeviceName, devices[0]);
  Save(wizard, "wizard-sound.png");
  wizard.Button_NextClick();
  EXPECT_EQ(wizard.PageControl1->currentWidget(), wizard.TabSheet_Instrument);
  EXPECT_TRUE(wizard.Button_Previous->isEnabled());
  EXPECT_EQ(wizard.Button_Next->text(), "Finish");
  wizard.SpeedButton2->click();
  Save(wizard, "wizard-instrument.png");
  wizard.Button_PreviousClick();
  EXPECT_EQ(wizard.PageControl1->currentWidget(), wizard.TabSheet_MidiOut);
}

// An empty device list selects nothing (index -1) and changes no device.
TEST_F(WizardTest, NoDevicesSelectNothing) {
  devices.clear();
  Setup(true, false);
  EXPECT_EQ(wizard.ComboBox_MidiOutDevice->currentIndex(), -1);
  EXPECT_TRUE(changes.empty());
}

// Accepting with no instrument button down stores aiStaff. Slots 0 to 11 get the staff set for
// height 768, slot 12 is left alone, and guitar settings are not applied.
TEST_F(WizardTest, OkStoresTheInstrumentAndAnswerModes) {
  Setup(false, true);
  ProgramSettingsRec.AnswerInstrument = aiNotSet;
  ProgramSettingsRec.AnswerModes[12] = 0x55;
  wizard.done(QDialog::Accepted);  // no button down
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiStaff);
  // Exercises 1..12, slots 0..11; the two spare slots stay as they were.
  for (int n = 1; n <= 12; ++n) EXPECT_EQ(ProgramSettingsRec.AnswerModes[n - 1], 0b1001) << n;
  EXPECT_EQ(ProgramSettingsRec.AnswerModes[12], 0x55);
  EXPECT_EQ(guitarApplied, 0);
}

TEST_F(WizardTest, StringsStoreTuningAndLeftHand) {
  Setup(false, true);
  // The height changes after Setup, so the 0b0101 stored for guitar shows that the answer set is
  // worked out from ScreenHeight when the wizard is accepted.
  height = 600;
  ProgramSettingsRec.GuitarTuning = 0;
  ProgramSettingsRec.GuitarOptions = 0;
  wizard.SpeedButton2->click();
  EXPECT_TRUE(wizard.ComboBox_StringTunings->isEnabled());
  EXPECT_FALSE(wizard.CheckBox_Lefthanded->isHidden());
  EXPECT_EQ(wizard.ComboBox_StringTunings->count(), StringTuningRows - 1);
  wizard.ComboBox_StringTunings->setCurrentIndex(3);
  wizard.CheckBox_Lefthanded->setChecked(true);
  wizard.done(QDialog::Accepted);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiGuitar);
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, 3);
  // The left-handed box is bit 0 of GuitarOptions, and tuning index 3 is stored as it is.
  EXPECT_EQ(ProgramSettingsRec.GuitarOptions & 1, 1);
  EXPECT_EQ(ProgramSettingsRec.AnswerModes[3], 0b0101);  // exercise 4
  EXPECT_EQ(guitarApplied, 1);
}

// The instrument buttons are exclusive. Piano disables the tunings and hides the left-hand box.
// Rejecting stores nothing, and accepting stores aiPiano without touching the guitar tuning or
// options.
TEST_F(WizardTest, PianoLeavesTheGuitarAloneAndCancelStoresNothing) {
  Setup(false, true);
  ProgramSettingsRec.GuitarTuning = 5;
  ProgramSettingsRec.GuitarOptions = 2;
  wizard.SpeedButton2->click();
  wizard.SpeedButton1->click();  // one button of the group down
  EXPECT_FALSE(wizard.SpeedButton2->isChecked());
  EXPECT_FALSE(wizard.ComboBox_StringTunings->isEnabled());
  EXPECT_TRUE(wizard.CheckBox_Lefthanded->isHidden());
  ProgramSettingsRec.AnswerInstrument = aiNotSet;
  wizard.done(QDialog::Rejected);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiNotSet);
  wizard.done(QDialog::Accepted);
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiPiano);
  EXPECT_EQ(ProgramSettingsRec.GuitarTuning, 5);
  EXPECT_EQ(ProgramSettingsRec.GuitarOptions, 2);
}

}  // namespace
