// SPDX-License-Identifier: GPL-3.0-or-later
// The English texts on the real main window and common module: every menu,
// item and action the language file names reads English after the load, and
// no "x..." placeholder of the form description is left. Pictures of the
// window and its menus are written for a look by eye.
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include "data/LanguageTexts.h"
#include "kernel/LanguageBinding.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"
#include "ui/MainTestSupport.h"

using namespace maintest;

namespace {

class MainLanguage : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    LanguageBinder().SetWindow(kLangMainWindow, &Main());
    LanguageBinder().SetWindow(kLangCommonModule, &Common());
    ASSERT_TRUE(kernel->LoadLanguageFile(
        (hmtest::SourceDir() + "/resources/Language/English.lan").toStdString(), 0xFF));
    EXPECT_TRUE(boxes.Shown.empty());
  }
  void TearDown() override {
    LanguageBinder().SetWindow(kLangMainWindow, nullptr);
    LanguageBinder().SetWindow(kLangCommonModule, nullptr);
    ClearLanguageTexts();
    ResetNoteLanguageTables();
    ResetStringTunings();
    MainFixture::TearDown();
  }
  QMenu* Menu(const char* name) { return Main().findChild<QMenu*>(name); }
};

TEST_F(MainLanguage, MenusAndActionsReadEnglish) {
  ASSERT_NE(Menu("Menu_File"), nullptr);
  EXPECT_EQ(Menu("Menu_File")->title(), "&File");
  EXPECT_EQ(Menu("Menu_Help")->title(), "&Help");
  EXPECT_EQ(Act(ControlName(tControlId::Action_Results))->text(), "Results...");
  EXPECT_EQ(Act(ControlName(tControlId::Action_Results))->toolTip(), "Results");
  EXPECT_EQ(Act(ControlName(tControlId::Action_Ex1_ChordID))->text(), "Chord Identification");
  EXPECT_EQ(Act("Action_Highscore")->text(), "High Scores...");
  // Composed: the time-limit items from their Tags, the interval menu.
  const auto limits = Menu(ControlName(tControlId::Menub_AnswerTimeLimit))->actions();
  ASSERT_GE(limits.size(), 3);
  EXPECT_EQ(limits[1]->text(), "2 seconds");
  const auto intervals = Menu(ControlName(tControlId::Menu_AddInterval))->actions();
  ASSERT_EQ(intervals.size(), 18);
  EXPECT_EQ(intervals[0]->text(), "9th above");
  EXPECT_EQ(intervals[17]->text(), "9th below");
  EXPECT_EQ(Menu(ControlName(tControlId::Menub_GuitarTunings))->actions()[0]->text(), StringTuningCaption(0));
}

TEST_F(MainLanguage, NoPlaceholderLeftAndPicturesForALook) {
  static const QRegularExpression placeholder("^&?x[A-Z]");
  for (QAction* a : Main().findChildren<QAction*>())
    EXPECT_FALSE(placeholder.match(a->text()).hasMatch()) << a->objectName().toStdString() << " " << a->text().toStdString();
  for (QAction* a : Common().findChildren<QAction*>())
    EXPECT_FALSE(placeholder.match(a->text()).hasMatch()) << a->objectName().toStdString() << " " << a->text().toStdString();
  for (QMenu* m : Main().findChildren<QMenu*>())
    EXPECT_FALSE(placeholder.match(m->title()).hasMatch()) << m->objectName().toStdString();

  const QString folder = QDir::tempPath() + "/harmonaut-language-pictures";
  QDir().mkpath(folder);
  Main().resize(1000, 700);
  EXPECT_TRUE(Main().grab().save(folder + "/main.png"));
  for (QAction* top : Main().menuBar()->actions()) {
    QMenu* m = top->menu();
    if (!m) continue;
    m->adjustSize();
    m->ensurePolished();
    EXPECT_TRUE(m->grab().save(folder + "/" + m->objectName() + ".png"));
  }
}

}  // namespace
