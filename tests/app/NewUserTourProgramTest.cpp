// SPDX-License-Identifier: GPL-3.0-or-later
// A new user's tour of the running program, for looking at: the start
// dialog, then every exercise before and after an answer, each as a picture
// of the main window. It runs only when HARMONAUT_TEST_SHOTS names a folder;
// HARMONAUT_TOUR_SIZE ("1024x768") gives the window the size of that screen,
// else it takes the whole screen; HARMONAUT_TOUR_INPUTS ("all") switches every
// answer input on (buttons, piano, fretboard and staff) where an exercise has them.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExTonesID.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainWindows.h"
#include "support/ProgramTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmtest::Pump;

TEST(NewUserTour, EveryExerciseBeforeAndAfterAnAnswer) {
  const QByteArray dir = qgetenv("HARMONAUT_TEST_SHOTS");
  if (dir.isEmpty()) GTEST_SKIP() << "HARMONAUT_TEST_SHOTS names no folder";
  hmtest::TProgramEnvironment env("tour-");
  // The delivered English texts, no courses: free practice without lesson windows.
  QDir().mkpath(env.Root + "/program/Language");
  QFile::copy(hmtest::SourceDir() + "/resources/Language/English.lan", env.Root + "/program/Language/English.lan");
  const QByteArray savedProgramDir = qgetenv("HARMONAUT_PROGRAM_DIR");
  qputenv("HARMONAUT_PROGRAM_DIR", (env.Root + "/program").toLocal8Bit());
  TScriptedMessageBoxes boxes;
  THarmonautProgram program;
  ASSERT_TRUE(program.Start());
  ProgramSettingsRec.TutorModeOn = 0;
  QWidget* main = program.MainWindow();
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const QList<QByteArray> wanted = qgetenv("HARMONAUT_TOUR_SIZE").split('x');
  if (wanted.size() == 2) screen = QRect(0, 0, wanted[0].toInt(), wanted[1].toInt());
  main->setMinimumSize(std::min(main->minimumWidth(), screen.width()), std::min(main->minimumHeight(), screen.height()));
  main->setGeometry(screen);
  Pump();
  const QString size = QString("%1x%2").arg(screen.width()).arg(screen.height()) +
                       (qgetenv("HARMONAUT_TOUR_INPUTS") == "all" ? "-all" : "");
  QDir().mkpath(QString::fromLocal8Bit(dir));
  auto shot = [&](const QString& name) {
    Pump();
    main->grab().save(QString::fromLocal8Bit(dir) + "/" + size + "-" + name + ".png");
  };
  shot("start");
  tHmtKernel& k = *program.Kernel();
  for (int n = 1; n <= 12; ++n) {
    k.SelectExercise(n);
    Pump();
    TExerciseBaseClass* ex = k.Exercise(n);
    ASSERT_NE(ex, nullptr);
    if (qgetenv("HARMONAUT_TOUR_INPUTS") == "all")
      for (const char* input :
           {ControlName(tControlId::Action_AnswerInput_Buttons), ControlName(tControlId::Action_AnswerInput_Piano),
            ControlName(tControlId::Action_AnswerInput_Guitar), ControlName(tControlId::Action_AnswerInput_Staff)})
        if (QAction* a = program.Windows()->Common()->Action(input); a && a->isEnabled() && !a->isChecked()) {
          a->trigger();
          Pump();
        }
    shot(QString("ex%1-open").arg(n, 2, 10, QChar('0')));
    ex->NewQuestion();
    shot(QString("ex%1-question").arg(n, 2, 10, QChar('0')));
    auto* tones = dynamic_cast<tExTonesID*>(ex);
    if (tones && n != ex9MeloDict && n != ex12IntvSing)
      tones->AnswerButtonMouseUp(tones->ItemCount > 1 ? 2 : 1, false);
    if (!ex->Answered) ex->CheckAnswer();
    shot(QString("ex%1-answer").arg(n, 2, 10, QChar('0')));
  }
  k.SelectExercise(0);
  shot("start-again");
  program.Shutdown();
  qputenv("HARMONAUT_PROGRAM_DIR", savedProgramDir);
}

}  // namespace
