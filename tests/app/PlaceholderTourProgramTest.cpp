// SPDX-License-Identifier: GPL-3.0-or-later
// With the delivered English texts no window of the program shows a text of
// its stored form description that the language file should have replaced:
// such texts begin with an "x" glued to a capital letter ("xStrings"). The
// tour opens the start panel, every exercise screen, every command of the
// menus and, inside the windows these open, the commands and the buttons
// that open further windows; it reads every text a user can meet there.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Program.h"
#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "exercises/ExerciseBase.h"
#include "kernel/HmtKernel_unit.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MailComposer.h"
#include "ui/MainWindows.h"
#include "ui/hlSkinButton.h"
#include "support/ProgramTestSupport.h"
#include "NoDesktop.h"

namespace {

using hmtest::Pump;

bool IsPlaceholder(const QString& text) {
  static const QRegularExpression placeholder("^&?x[A-Z]");
  return placeholder.match(text.trimmed()).hasMatch();
}

// The texts a user reads in a window: its title, and of every control that
// shows (also on the pages of a tabbed or stacked control that are not in
// front) its caption, hint, entries, headings and menus.
class TTextSweep {
 public:
  std::set<std::string> Faults;

  void Check(const QString& where, const QString& text) {
    if (IsPlaceholder(text)) Faults.insert(where.toStdString() + ": \"" + text.toStdString() + "\"");
  }

  void Window(QWidget* top) {
    const QString name = Name(top);
    Check(name + " title", top->windowTitle());
    Widget(name, top);
    // Pop-up menus and tool bars hang off the window's actions and children.
    for (QMenuBar* bar : top->findChildren<QMenuBar*>())
      for (QAction* a : bar->actions()) Action(name, a);
  }

  void Action(const QString& window, QAction* a) {
    if (!a || a->isSeparator() || !a->isVisible()) return;
    const QString where = window + "/" + Name(a);
    Check(where + " text", a->text());
    Check(where + " hint", a->toolTip());
    if (QMenu* m = a->menu()) {
      Check(where + " menu", m->title());
      for (QAction* sub : m->actions()) Action(window, sub);
    }
  }

 private:
  static QString Name(const QObject* o) {
    const QString n = o->objectName();
    return n.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : n;
  }

  static QString Plain(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
  }

  void Model(const QString& where, const QAbstractItemModel* model, const QModelIndex& parent, int depth) {
    if (!model || depth > 3) return;
    const int rows = std::min(model->rowCount(parent), 400), cols = std::min(model->columnCount(parent), 40);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const QModelIndex i = model->index(r, c, parent);
        Check(where + QString(" entry %1,%2").arg(r).arg(c), model->data(i, Qt::DisplayRole).toString());
        Check(where + QString(" entry hint %1,%2").arg(r).arg(c), model->data(i, Qt::ToolTipRole).toString());
        if (c == 0 && model->hasChildren(i)) Model(where, model, i, depth + 1);
      }
    if (depth == 0) {
      for (int c = 0; c < cols; ++c)
        Check(where + QString(" heading %1").arg(c), model->headerData(c, Qt::Horizontal).toString());
    }
  }

  void Widget(const QString& window, QWidget* w) {
    const QString where = window + "/" + Name(w);
    Check(where + " hint", w->toolTip());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(where, b->text());
    if (auto* b = dynamic_cast<ThlSkinButton*>(w)) Check(where, b->Caption());
    if (auto* l = qobject_cast<QLabel*>(w)) Check(where, Plain(l->text()));
    if (auto* g = qobject_cast<QGroupBox*>(w)) Check(where, g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      Check(where, e->text());
      Check(where + " placeholder", e->placeholderText());
    }
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) Check(where + QString(" entry %1").arg(i), c->itemText(i));
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) {
        Check(where + QString(" tab %1").arg(i), t->tabText(i));
        Check(where + QString(" tab hint %1").arg(i), t->tabToolTip(i));
      }
    if (auto* v = qobject_cast<QAbstractItemView*>(w)) Model(where, v->model(), QModelIndex(), 0);
    if (auto* bar = qobject_cast<QToolBar*>(w))
      for (QAction* a : bar->actions()) Action(window, a);
    if (auto* tb = qobject_cast<QToolButton*>(w)) {
      if (tb->defaultAction()) Action(window, tb->defaultAction());
      if (tb->menu())
        for (QAction* a : tb->menu()->actions()) Action(window, a);
    }
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (child->isWindow()) continue;  // menus and other windows are met on their own
      // A page behind the front one of a tabbed or stacked control is
      // hidden only until the user picks it.
      if (child->isHidden() && !qobject_cast<QStackedWidget*>(w)) continue;
      Widget(window, child);
    }
  }
};

// Walks the program's windows: each modal window that opens is read and,
// up to a depth, the commands in it that open further windows are run;
// then it is closed. Windows that open without holding the program are
// read and closed after each command.
class TWindowTour {
 public:
  TTextSweep Sweep;
  QStringList Opened;
  static constexpr int kMaxDepth = 2;

  // Runs `command` with a watch on the modal windows it opens.
  void Run(const std::function<void()>& command) {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [this] { Answer(0); });
    watch.start(10);
    command();
    Pump();
    watch.stop();
    Modeless();
  }

  // Every top-level window on the screen now that is not the main window.
  void Modeless() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || qobject_cast<QMainWindow*>(w) || qobject_cast<QMenu*>(w)) continue;
      if (w->inherits("QTipLabel")) continue;
      Opened << w->objectName();
      Sweep.Window(w);
      w->close();
    }
    Pump();
  }

 private:
  std::vector<QPointer<QWidget>> handling_;

  bool Handling(QWidget* w) const {
    for (const auto& p : handling_)
      if (p == w) return true;
    return false;
  }

  void Answer(int depth) {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || Handling(modal) || !modal->isVisible()) return;
    handling_.emplace_back(modal);
    Opened << modal->objectName();
    Sweep.Window(modal);
    if (depth < kMaxDepth) {
      // A watch of its own for the windows this one opens.
      QTimer inner;
      QObject::connect(&inner, &QTimer::timeout, [this, depth] { Answer(depth + 1); });
      inner.start(10);
      OpenFrom(modal);
      inner.stop();
    }
    if (auto* d = qobject_cast<QDialog*>(modal))
      d->reject();
    else
      modal->close();
    handling_.pop_back();
  }

  // The commands of a window that open further windows: its menu and tool
  // bar commands and the buttons whose caption ends in an ellipsis.
  void OpenFrom(QWidget* window) {
    QList<QPointer<QAction>> actions;
    std::function<void(QAction*)> collect = [&](QAction* a) {
      if (!a || a->isSeparator() || !a->isVisible()) return;
      if (a->menu()) {
        for (QAction* sub : a->menu()->actions()) collect(sub);
        return;
      }
      if (a->text().endsWith("...") || a->text().endsWith(QChar(0x2026))) actions << a;
    };
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
      for (QAction* a : bar->actions()) collect(a);
    for (QToolBar* bar : window->findChildren<QToolBar*>())
      for (QAction* a : bar->actions()) collect(a);
    for (const QPointer<QAction>& a : actions) {
      if (!a || !window->isVisible() || !a->isEnabled()) continue;
      a->trigger();
      Pump();
    }
    QList<QPointer<QAbstractButton>> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
      if (b->text().endsWith("...") || b->text().endsWith(QChar(0x2026))) buttons << b;
    for (const QPointer<QAbstractButton>& b : buttons) {
      if (!b || !window->isVisible() || !b->isEnabled() || !b->isVisibleTo(window)) continue;
      b->click();
      Pump();
    }
  }
};

std::string Listed(const std::set<std::string>& faults) {
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  return all;
}

TEST(PlaceholderTour, NoWindowOfTheProgramShowsAFormPlaceholder) {
  hmtest::TProgramEnvironment env("placeholders-", hmtest::TProgramEnvironment::kBuiltProgramFolder);
  TScriptedMessageBoxes boxes;
  TNoBrowser noBrowser;
  TNoMail noMail;
  THarmonautProgram program;
  TWindowTour tour;
  tour.Run([&] { ASSERT_TRUE(program.Start()); });
  QMainWindow& main = *program.MainWindow();
  main.resize(1280, 900);
  main.show();
  Pump();
  // The start panel, then every exercise screen with a question asked and
  // checked.
  tour.Sweep.Window(&main);
  ProgramSettingsRec.TutorModeOn = 0;
  for (int n = 1; n <= 12; ++n) {
    tour.Run([&] {
      program.Kernel()->SelectExercise(n);
      Pump();
      if (TExerciseBaseClass* ex = program.Kernel()->CurrentExerciseObject()) {
        ex->NewQuestion();
        Pump();
        ex->CheckAnswer();
        Pump();
      }
    });
    tour.Sweep.Window(&main);
    // The set-up window follows the exercise: its pages differ.
    if (QAction* setup = program.Windows()->Common()->Action(ControlName(tControlId::Action_ExSetup)))
      tour.Run([&] { setup->trigger(); });
  }

  // Every command of the menus, the window commands last (quitting not at all).
  program.Kernel()->SelectExercise(2);
  Pump();
  QList<QPointer<QAction>> commands;
  std::function<void(QAction*)> collect = [&](QAction* a) {
    if (!a || a->isSeparator()) return;
    if (a->menu()) {
      for (QAction* sub : a->menu()->actions()) collect(sub);
      return;
    }
    if (a->objectName() != "Menub_ExitHarmonaut") commands << a;
  };
  for (QAction* top : main.menuBar()->actions()) collect(top);
  for (QToolBar* bar : main.findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) collect(a);
  for (const QPointer<QAction>& a : commands) {
    if (!a || !a->isEnabled()) continue;
    SCOPED_TRACE(a->objectName().toStdString());
    tour.Run([&] { a->trigger(); });
    tour.Sweep.Window(&main);
  }
  // The guitar tuner's item is hidden; its handler opens the tuner all the same.
  if (QAction* tuner = main.findChild<QAction*>("Menub_ShowGuitarTuner"))
    tour.Run([&] { program.Windows()->Common()->RunBoundClick("Menub_ShowGuitarTuner", tuner); });
  // Its title is the language file's, not a text of its own.
  const QWidget* tuner = main.findChild<QWidget*>("GuitarTuner");
  ASSERT_NE(tuner, nullptr);
  EXPECT_EQ(tuner->windowTitle().toStdString(), LanguageText(38).toStdString());
  // Every window the program and its windows created, shown or not: what
  // they hold is what they show when they open.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMenu*>(w) || w->inherits("QTipLabel")) continue;
    tour.Sweep.Window(w);
  }
  for (const TShownMessageBox& b : boxes.Shown) {
    tour.Sweep.Check("message box title", b.Title);
    tour.Sweep.Check("message box caption", b.Caption);
    tour.Sweep.Check("message box", b.Message);
  }
  // The tour met the windows of the set-up, the tuning and the results.
  for (const char* window : {"ExSetupParentForm", "GuitarCustomTuner", "ProgramSettings", "GuitarTuner"})
    EXPECT_TRUE(tour.Opened.contains(window)) << window << " not opened; opened: " << tour.Opened.join(", ").toStdString();
  EXPECT_TRUE(tour.Sweep.Faults.empty()) << Listed(tour.Sweep.Faults);
  program.Shutdown();
}

}  // namespace
