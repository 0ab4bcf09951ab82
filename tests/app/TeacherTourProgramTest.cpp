// SPDX-License-Identifier: GPL-3.0-or-later
// A teacher's round through the set-up side in the running program: custom
// chord, scale and progression made in their editors and chosen, the set-up
// saved through the chooser (refused names and a folder that takes no file
// on the way), the settings dialog with typed values, and the set-up opened
// on a second data root, as on a student's computer, where the custom items
// are missing and the program says which. With HARMONAUT_TEST_SHOTS set the
// windows are kept as pictures at 1280 x 900 and at the sizes of an
// 800 x 600 screen.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataFolders.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/HmtKernel_unit.h"
#include "setup/Akkprogset.h"
#include "setup/Chrdedit.h"
#include "setup/ExSetupChords.h"
#include "setup/ExSetupParent.h"
#include "setup/FileChList.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "ui/ProgSett.h"
#include "support/ProgramTestSupport.h"
#include "SetupProgramFixture.h"

namespace {

using hmtest::Pump;

class TeacherTour : public TSetupProgramFixture {
 protected:
  TeacherTour() : TSetupProgramFixture("tour-") {
    const QString language = env_.Root + "/program/Language";
    QDir().mkpath(language);
    QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", language + "/English.lan");
    // The environment puts the variable back at the end.
    qputenv("HARMONAUT_PROGRAM_DIR", (env_.Root + "/program").toLocal8Bit());
    shots_ = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
    if (!shots_.isEmpty()) QDir().mkpath(shots_);
  }
  int RunDialog(QDialog& d) override {
    auto it = On.find(d.objectName());
    return it != On.end() && it->second ? it->second(d) : 2;
  }
  void Shot(QWidget& w, QSize size, const QString& name) {
    if (shots_.isEmpty()) return;
    if (size.isValid()) w.resize(size);
    w.show();
    Pump();
    w.grab().save(shots_ + "/tour-" + name + ".png");
  }
  // Keys of the editor's piano, then a name.
  // Tones played into the editor on a MIDI keyboard.
  static void Play(TChordEdit& e, std::initializer_list<int> pitches) {
    for (int pitch : pitches) {
      e.MidiInNote(0x90 | pitch << 8 | 100 << 16);
      e.MidiInNote(0x80 | pitch << 8);
    }
  }
  QAction* Common(const char* name) { return program.Windows()->Common()->Action(name); }

  std::map<QString, std::function<int(QDialog&)>> On;
  TScriptedMessageBoxes boxes;
  QString shots_;
};

TEST_F(TeacherTour, CustomItemsSavedAndOpenedOnAnotherDataRoot) {
  ASSERT_NO_FATAL_FAILURE(Start());
  program.MainWindow()->resize(1280, 900);
  Pump();
  int chord = 0, scale = 0, progression = 0;
  const QSize wide(1280, 900), low(770, 564);

  // The set-up window's run is scripted here; the editors' runs by name.
  auto editSetup = [&](QDialog& d) {
    auto& form = static_cast<TExSetupParentForm&>(d);
    TChordOps& page = *ChordOps();
    // A new item on exercise n's page (made in the editor scripted before),
    // ticked and pictured wide and low; its number.
    const auto newItem = [&](int n, const QString& picture) {
      form.ExerciseActions[size_t(n)]->trigger();
      form.ChordItemActions[0]->trigger();
      const int item = page.SelectedItem();
      page.SetRowChecked(item, true);
      Shot(form, wide, picture + "-1280");
      Shot(form, low, picture + "-770");
      return item;
    };
    // A chord type of our own: C E G D, "add9".
    On["ChordEdit"] = [&](QDialog& e) {
      auto& editor = static_cast<TChordEdit&>(e);
      Shot(editor, QSize(), "chord-editor-unnamed");
      EXPECT_FALSE(editor.Button_Ok->isEnabled()) << "no name yet";
      Play(editor, {60, 64, 67, 74});
      EXPECT_EQ(editor.ToneCount, 4);
      editor.Edit1->setText("add9");
      Shot(editor, QSize(), "chord-editor-add9");
      editor.hide();
      return int(QDialog::Accepted);
    };
    chord = newItem(1, "setup-chords");
    // A scale: Hungarian minor on C.
    On["ChordEdit"] = [&](QDialog& e) {
      auto& editor = static_cast<TChordEdit&>(e);
      Play(editor, {60, 62, 63, 66, 67, 68, 71, 72});
      editor.Edit1->setText("Hungarian minor");
      Shot(editor, QSize(), "scale-editor");
      editor.hide();
      return int(QDialog::Accepted);
    };
    scale = newItem(8, "setup-scales");
    // A progression of four chords.
    On["AkkProgEdit"] = [&](QDialog& e) {
      auto& editor = static_cast<TAkkProgEdit&>(e);
      editor.TrackBar1->setValue(4);
      Shot(editor, QSize(), "progression-editor");
      editor.hide();
      return int(QDialog::Accepted);
    };
    progression = newItem(10, "setup-progressions");
    // The other three kinds of page.
    for (int n : {2, 9, 4}) {
      form.ExerciseActions[size_t(n)]->trigger();
      Shot(form, wide, QStringLiteral("setup-ex%1-1280").arg(n));
      Shot(form, low, QStringLiteral("setup-ex%1-770").arg(n));
      Shot(form, form.minimumSize(), QStringLiteral("setup-ex%1-min").arg(n));
    }
    form.hide();
    return 1;
  };
  On["ExSetupParentForm"] = editSetup;
  program.Kernel()->SelectExercise(1);
  Pump();
  Common(ControlName(tControlId::Action_ExSetup))->trigger();
  Pump();
  ASSERT_GE(chord, 28);
  ASSERT_GE(scale, 32);
  ASSERT_GE(progression, 36);
  tHmtKernel& k = *program.Kernel();
  // The new items are on disk as soon as the window closes, before any quit
  // (a program ended by a logout or a kill keeps them).
  {
    TToneDataV5 stored = DefaultItemLibrary();
    ASSERT_TRUE(LoadCustomItems(stored));
    EXPECT_EQ(stored.ChordTypes.Names[chord - 1].Str(), "add9");
    EXPECT_EQ(stored.Scales.Names[scale - 1].Str(), "Hungarian minor");
    EXPECT_GT(stored.Counts(lpProgressions)[progression - 1], 0);
    EXPECT_FALSE(k.CustomItemsModified);
  }
  EXPECT_EQ(k.ExerciseSetup.Ex1.Items[chord - 1], 1) << chord << " " << scale << " " << progression << " "
                                                      << int(k.ExerciseSetup.Ex8.Items[scale - 1]) << " "
                                                      << int(k.ExerciseSetup.Ex10.Items[progression - 1]);

  // Save as: refused names say why, a folder that takes no file too; then
  // the personal folder.
  const QString personal = QString::fromStdString(DocumentsFolder);
  QFile blocker(personal + "not-a-folder");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString badNameHint, longNameHint;
  bool stayedOpen = false;
  On["HNfileChooser"] = [&](QDialog& d) {
    auto& c = static_cast<THNfileChooser&>(d);
    c.Edit_Filename->setText("../evil");
    badNameHint = c.Label_NameProblem->text();
    Shot(c, QSize(), "chooser-bad-name");
    c.Edit_Filename->setText(QString(300, 'n'));
    longNameHint = c.Label_NameProblem->text();
    Shot(c, QSize(), "chooser-long-name");
    const QString folder = c.Folder();
    c.SetFolder(personal + "not-a-folder");
    c.Edit_Filename->setText("class");
    c.Button_OkClick();
    stayedOpen = c.result() == 0;
    c.SetFolder(folder);
    c.Edit_Filename->setText("class");
    c.Button_OkClick();
    d.hide();
    return c.result() == 0 ? 2 : c.result();
  };
  Common(ControlName(tControlId::Action_SaveAsExSetup))->trigger();
  Pump();
  EXPECT_FALSE(badNameHint.isEmpty());
  EXPECT_FALSE(longNameHint.isEmpty());
  EXPECT_NE(badNameHint, longNameHint);
  EXPECT_TRUE(stayedOpen);
  const std::string saved = k.SetupFileName;
  ASSERT_TRUE(QFile::exists(QString::fromStdString(saved))) << saved;
  EXPECT_EQ(QFileInfo(QString::fromStdString(saved)).permissions() & QFileDevice::WriteOther, 0)
      << "the user's own file is not world-writable";

  // The settings dialog with typed values.
  hmtest::TModalAnswerer modals;
  int velocity = 0;
  modals.On("ProgramSettings", [&](QDialog& d) {
    auto& s = static_cast<TProgramSettings&>(d);
    if (auto* line = s.Edit_PianoAttack->findChild<QLineEdit*>()) line->setText("127");
    s.Edit_PianoAttack->interpretText();
    velocity = s.Edit_PianoAttack->value();
    Shot(s, QSize(), "settings-typed");
    for (int page = 0; page < 5; ++page) {
      s.SetPage(page);
      Shot(s, QSize(), QStringLiteral("settings-page%1").arg(page));
    }
    d.reject();
  });
  if (QAction* settings = program.MainWindow()->findChild<QAction*>(ControlName(tControlId::Menub_Programsettings))) {
    settings->setEnabled(true);
    settings->trigger();
    Pump();
  }
  EXPECT_EQ(velocity, 127);

  // The student's computer: another data root and home, the file copied over.
  ASSERT_TRUE(program.MainWindow()->close());
  program.Shutdown();
  hmtest::TProgramEnvironment student("tour-student-");
  const QByteArray teacherHome = qgetenv("HOME");
  QDir().mkpath(student.Root + "/home");
  qputenv("HOME", (student.Root + "/home").toLocal8Bit());
  struct tRestoreHome {
    QByteArray Home;
    ~tRestoreHome() { qputenv("HOME", Home); }
  } restoreHome{teacherHome};
  ASSERT_NO_FATAL_FAILURE(Start());
  program.MainWindow()->resize(800, 600);
  const QString copy = QString::fromStdString(DocumentsFolder) + "class.hmt";
  ASSERT_NE(copy.toStdString(), saved);
  ASSERT_TRUE(QFile::copy(QString::fromStdString(saved), copy)) << saved << " -> " << copy.toStdString();
  boxes.Shown.clear();
  EXPECT_TRUE(program.Kernel()->LoadExerciseSetup(copy.toStdString(), false));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  const QString list = boxes.Shown[0].Message;
  for (int item : {chord, scale, progression}) EXPECT_TRUE(list.contains(QString::number(item))) << item;
  EXPECT_TRUE(list.contains("Chord Identification")) << list.toStdString();
  if (!shots_.isEmpty()) {
    QFile f(shots_ + "/tour-student-message.txt");
    if (f.open(QIODevice::WriteOnly)) f.write((boxes.Shown[0].Caption + "\n" + list).toUtf8());
  }
  Shot(*program.MainWindow(), QSize(800, 600), "student-800");
}

}  // namespace

namespace {

// Five-chord progressions playing in the usual window: the screen keeps
// still (no scroll bar comes, the answer buttons stay where they are).
TEST_F(TeacherTour, AFiveChordProgressionPlayingLeavesTheScreenStill) {
  ASSERT_NO_FATAL_FAILURE(Start());
  QWidget* main = program.MainWindow();
  main->resize(1280, 900);
  main->show();
  tHmtKernel& k = *program.Kernel();
  On["ExSetupParentForm"] = [&](QDialog& d) {
    auto& form = static_cast<TExSetupParentForm&>(d);
    form.ExerciseActions[10]->trigger();
    form.Action_Chord_DeselectAll->trigger();
    for (int r : {33, 34, 35}) ChordOps()->SetRowChecked(r, true);
    return 1;
  };
  k.SelectExercise(10);
  Pump();
  Common(ControlName(tControlId::Action_ExSetup))->trigger();
  Pump();
  auto* client = main->findChild<QScrollArea*>("ScrollBox_Client");
  ASSERT_NE(client, nullptr);
  for (const char* input : {ControlName(tControlId::Action_AnswerInput_Buttons)}) {
    QAction* a = Common(input);
    if (a && !a->isChecked()) a->trigger();
  }
  Pump();
  auto state = [&] {
    return std::to_string(client->verticalScrollBar()->isVisible()) + " " +
           std::to_string(client->widget()->minimumSizeHint().height()) + " " +
           std::to_string(client->viewport()->height());
  };
  const std::string before = state();
  for (int q = 0; q < 2; ++q) {
    k.Exercise(10)->NewQuestion();
    for (int i = 0; i < 8; ++i) {
      QTest::qWait(150);
      const std::string now = state();
      if (!shots_.isEmpty()) main->grab().save(shots_ + QString("/prog-%1-%2.png").arg(q).arg(i));
      EXPECT_EQ(now, before) << q << " " << i;
    }
  }
}

}  // namespace
