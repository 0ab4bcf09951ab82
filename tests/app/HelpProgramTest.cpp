// SPDX-License-Identifier: GPL-3.0-or-later
// Help in the running program: every help command opens the page it
// names in the user's browser (a recording launcher here); when the browser
// cannot be started our own help window shows it; with no help pages
// installed a message names the missing folder. No help command shows the
// "not available" notice or does nothing.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <gtest/gtest.h>

#include "ClickOn.h"
#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataFolders.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/ExSetupPages.h"
#include "setup/TutorIntroLesson.h"
#include "ui/HarmonautMain.h"
#include "ui/HelpWindow.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/Menudlg.h"
#include "ui/ReadableKeys.h"
#include "support/ProgramTestSupport.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

using hmtest::TRecordingLauncher;

class HelpProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.Start());
    ProgramSettingsRec.TutorModeOn = 0;
    QMainWindow* main = program.MainWindow();
    main->show();
    QApplication::setActiveWindow(main);
    Pump();
  }
  void TearDown() override { program.Shutdown(); }

  QAction* Item(const char* name) {
    for (QAction* a : program.MainWindow()->findChildren<QAction*>(name)) return a;
    return program.Windows()->Common()->Action(name);
  }
  // Triggers the item as a click does and gives the page it opened.
  QString Open(const char* item) {
    QAction* a = Item(item);
    EXPECT_NE(a, nullptr) << item;
    if (!a) return {};
    launcher.Urls.clear();
    a->trigger();
    Pump();
    EXPECT_EQ(launcher.Urls.size(), 1) << item;
    return launcher.LastPage();
  }
  QString PressF1() {
    launcher.Urls.clear();
    QApplication::setActiveWindow(program.MainWindow());
    QTest::keyClick(program.MainWindow(), Qt::Key_F1);
    Pump();
    EXPECT_EQ(launcher.Urls.size(), 1);
    return launcher.LastPage();
  }

  hmtest::TProgramEnvironment env_{"help-program-", hmtest::TProgramEnvironment::kBuiltProgramFolder};
  TRecordingLauncher launcher;
  TScriptedMessageBoxes boxes;
  hmtest::TModalAnswerer modals_;  // an unexpected window fails instead of blocking
  THarmonautProgram program;
};

TEST_F(HelpProgramTest, TheHelpFolderIsTheEnglishOneOfTheProgramFolder) {
  EXPECT_EQ(QString::fromStdString(HelpFolder),
            QFileInfo(hmtest::BuiltProgramDir() + "/Language/English").absoluteFilePath() + "/");
}

TEST_F(HelpProgramTest, EachHelpMenuItemOpensItsPage) {
  const std::pair<const char*, const char*> items[] = {
      {"Menub_HelpContents", "index.html"},
      {"Menub_HelpKbShortcuts", "KeyboardShortcuts.html"},
      {"Menub_HelpTheoryIntervals", "Intervals.html"},
      {"Menub_HelpTheoryIntervalsID", "IdentifyingIntervals.html"},
      {"Menub_HelpTheoryScales", "ScalesAndModes.html"},
      {"Menub_HelpTheoryChords", "Chords.html"},
      {"Menub_HelpTheoryChordProg", "ChordProgressions1.html"},
      {"Action_HelpContext", "GettingStarted.html"},
  };
  for (const auto& [item, page] : items) EXPECT_EQ(Open(item), page) << item;
  EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown[0].Message.toStdString();
}

// A theory item whose Tag is not one of the six opens the contents.
TEST_F(HelpProgramTest, ATheoryItemWithAnotherTagOpensTheContents) {
  QAction* a = Item("Menub_HelpTheoryChords");
  ASSERT_NE(a, nullptr);
  a->setData(9);
  EXPECT_EQ(Open("Menub_HelpTheoryChords"), "index.html");
}

TEST_F(HelpProgramTest, F1OpensThePageOfTheOverviewAndOfEachExercise) {
  EXPECT_EQ(PressF1(), "GettingStarted.html");
  // Free practice: no lesson introduction comes first.
  hmtest::ClickOn(program.MainWindow()->findChild<QWidget*>("RadioButton_CustomExSetup"));
  const std::map<int, const char*> pages = {
      {1, "IdentificationOfIntervalsChordsAndScales.html"}, {2, "IdentificationOfIntervalsChordsAndScales.html"},
      {3, "IntervalComparison.html"},        {4, "RhythmReadingAndImitation.html"},
      {5, "RhythmReadingAndImitation.html"}, {6, "RhythmCorrection.html"},
      {7, "IdentificationOfIntervalsChordsAndScales.html"}, {8, "IdentificationOfIntervalsChordsAndScales.html"},
      {9, "MelodicDictation.html"},          {10, "ChordProgressions.html"},
      {11, "RhythmDictation.html"},          {12, "IntervalSinging.html"}};
  for (const auto& [n, page] : pages) {
    program.Kernel()->SelectExercise(n);
    Pump();
    ASSERT_EQ(program.Kernel()->CurrentExercise(), n);
    EXPECT_EQ(PressF1(), page) << "exercise " << n;
  }
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_TRUE(modals_.Seen.empty()) << modals_.Seen[0].toStdString();
}

TEST_F(HelpProgramTest, TheStartDialogsHelpLinkOpensGettingStarted) {
  auto* link = program.MainWindow()->findChild<QLabel*>("Label_WhatExerciseToChoose");
  ASSERT_NE(link, nullptr);
  link->show();  // shown once the welcome text has scrolled by
  launcher.Urls.clear();
  hmtest::ClickOn(link);
  ASSERT_EQ(launcher.Urls.size(), 1);
  EXPECT_EQ(launcher.LastPage(), "GettingStarted.html");
}

TEST_F(HelpProgramTest, TheLessonIntroductionsHelpOpensTheLessonPage) {
  QString opened;
  modals_.On("TutorLessonIntro", [&](QDialog& d) {
    launcher.Urls.clear();
    static_cast<TTutorLessonIntro&>(d).Button_Help->click();
    opened = launcher.LastPage();
    static_cast<TTutorLessonIntro&>(d).Button_Ok->click();
  });
  ProgramSettingsRec.TutorModeOn = 1;
  program.Windows()->Windows()->Execute(kExerciseActionIds[2]);
  ASSERT_TRUE(hmtest::PumpUntil([&] { return !opened.isEmpty(); }, 5000));
  EXPECT_EQ(opened, "TutorLesson.html");
}

// The set-up window's Help (installed by the program) opens the page of its page kind.
TEST_F(HelpProgramTest, TheSetupWindowsHelpOpensItsPage) {
  for (const auto& [context, page] : {std::pair{10014, "CustomizeRhythm.html"}, std::pair{10023, "Results.html"}}) {
    launcher.Urls.clear();
    ExSetupHost().ShowHelpContext(context);
    EXPECT_EQ(launcher.LastPage(), page);
  }
  EXPECT_TRUE(boxes.Shown.empty());
}

// F1 in the program's dialogs opens the page their Help button opens (Delete
// Results, without a Help button, the results page).
TEST_F(HelpProgramTest, F1InEachDialogOpensItsPage) {
  const struct {
    const char* Item;
    const char* Window;
    const char* Page;
  } dialogs[] = {
      {"Action_Highscore", "Highscore", "HighScore.html"},
      {ControlName(tControlId::Action_LoginUserInfo), "UserProperties", "UserProperties1.html"},
      {"Menub_ImportUser", "ExportImport", "Import.html"},
      {"Menub_ExportAdvanced", "ExportImport", "ExportResults.html"},
      {"Menub_ExportResults", "ExportResultsForm", "ExportResultDatabase.html"},
      {"Action_Print", "Reports", "Print.html"},
      {"Menub_Deleteresults", "DeleteDialog", "Results.html"},
  };
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.Item);
    QString page;
    bool seen = false;
    modals_.On(d.Window, [&](QDialog& w) {
      seen = true;
      launcher.Urls.clear();
      QWidget* focus = w.focusWidget() ? w.focusWidget() : &w;
      QTest::keyClick(focus, Qt::Key_F1);
      page = launcher.LastPage();
      w.reject();
    });
    QAction* a = Item(d.Item);
    ASSERT_NE(a, nullptr);
    a->trigger();
    ASSERT_TRUE(hmtest::PumpUntil([&] { return seen; }, 5000));
    EXPECT_EQ(page, d.Page);
  }
}

// The browser cannot be started: our window shows the page, its links lead
// to other pages, Back returns and Contents shows the contents.
TEST_F(HelpProgramTest, WithAFailingLauncherOurHelpWindowShowsThePage) {
  launcher.Opens = false;
  QTest::keyClick(program.MainWindow(), Qt::Key_F1);
  Pump();
  ASSERT_EQ(launcher.Urls.size(), 1) << "the browser is tried first";
  THelpWindow* w = HelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "GettingStarted.html");
  EXPECT_TRUE(w->Browser()->toPlainText().contains("The first start"));
  EXPECT_TRUE(w->windowTitle().contains("Getting started")) << w->windowTitle().toStdString();
  EXPECT_TRUE(boxes.Shown.empty());

  // A link to another page opens in the window; a web link goes to the browser.
  emit w->Browser()->anchorClicked(QUrl("FAQ.html#soundfont"));
  Pump();
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "FAQ.html");
  auto* back = w->findChild<QPushButton*>("Button_Back");
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->isEnabled());
  back->click();
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "GettingStarted.html");
  w->findChild<QPushButton*>("Button_Contents")->click();
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "index.html");

  // Only pages of the help folder open inside; nothing else is followed.
  emit w->Browser()->anchorClicked(QUrl::fromLocalFile("/etc/passwd"));
  emit w->Browser()->anchorClicked(QUrl("../English.lan"));
  Pump();
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "index.html");

  // The next help command reuses the window.
  Item("Menub_HelpKbShortcuts")->trigger();
  Pump();
  EXPECT_EQ(HelpWindow(), w);
  EXPECT_EQ(QFileInfo(w->CurrentPage().toLocalFile()).fileName(), "KeyboardShortcuts.html");

  // Pictures of the window for a look: the contents, an exercise and a theory page.
  if (const QByteArray shots = qgetenv("HARMONAUT_TEST_SHOTS"); !shots.isEmpty())
    for (const char* page : {"index.html", "IdentificationOfIntervalsChordsAndScales.html", "Chords.html",
                             "KeyboardShortcuts.html", "Results.html"}) {
      ASSERT_TRUE(w->ShowPage(QString::fromStdString(HelpFolder) + page));
      Pump();
      w->grab().save(QString::fromLocal8Bit(shots) + "/help-" + QFileInfo(page).baseName() + ".png");
    }
}

// A broken installation: no help pages. The message names the folder where
// they belong; no browser is started.
TEST_F(HelpProgramTest, WithoutHelpPagesAMessageNamesTheMissingFolder) {
  HelpFolder.clear();
  Item("Menub_HelpContents")->trigger();
  Pump();
  EXPECT_TRUE(launcher.Urls.isEmpty());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(LanguageFolder) + "English/"))
      << boxes.Shown[0].Message.toStdString();
}

// The help page of keyboard shortcuts names every key of the running
// window: the shortcuts of all actions and menu items.
TEST_F(HelpProgramTest, TheKeyboardShortcutsPageNamesEveryShortcutOfTheWindow) {
  QFile f(hmtest::SourceDir() + "/resources/Language/English/KeyboardShortcuts.html");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(f.readAll());
  QSet<QString> named;
  const QRegularExpression kbd("<kbd>([^<]*)</kbd>");
  for (auto it = kbd.globalMatch(html); it.hasNext();) named << it.next().captured(1).replace("&amp;", "&");

  QList<QAction*> actions = program.MainWindow()->findChildren<QAction*>();
  actions += program.Windows()->Common()->findChildren<QAction*>();
  QStringList missing;
  int keys = 0;
  for (QAction* a : actions)
    for (const QKeySequence& key : a->shortcuts()) {
      ++keys;
      const QString text = ReadableKeyText(key);
      if (!named.contains(text) && !missing.contains(text)) missing << text + " (" + a->objectName() + ")";
    }
  EXPECT_GT(keys, 40);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

}  // namespace
