// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up window in set-up mode: runs on copies, pages moved in and out,
// controls by exercise, captions and the stored window layout. Modal runs
// are scripted.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>

#include <cstring>
#include <functional>
#include <memory>

#include "data/DataAxs.h"
#include "setup/ExSetupParent.h"
#include "setup/ExSetupParentCommon.h"
#include "setup/ExSetupRhythms.h"
#include "setup/TutorWindows.h"

namespace {

// An item page that adds a custom item to the library when saved, and
// offers New for the exercises with custom items.
class TLibraryPage final : public TNullExSetupPage {
 public:
  // window_ is declared before panel_, so it is built first and can parent the panel, which Qt
  // then deletes along with it.
  TLibraryPage() : panel_(new QWidget(&window_)) {}
  QWidget* HostPanel() override { return panel_; }
  QWidget* PageWindow() override { return &window_; }
  // Keeps the window's New action so LoadPage can enable it for exercises 1, 7, 8 and 10 only.
  void BindWindowActions(const tExSetupWindowActions& actions) override { new_ = actions.New; }
  void LoadPage(int exercise, const tExerciseSetupV5&, const TToneDataV5&, int) override {
    Loaded = exercise;
    if (new_) new_->setEnabled(exercise == 1 || exercise == 7 || exercise == 8 || exercise == 10);
  }
  bool SavePage(int, tExerciseSetupV5&, TToneDataV5& library) override {
    if (!ChangeLibrary) return false;
    // Flipping byte 1000 gives the caller a visible library change, and returning true reports it.
    reinterpret_cast<uint8_t*>(&library)[1000] ^= 0xFF;
    return true;
  }
  QWidget* FirstControl() override { return nullptr; }
  bool ChangeLibrary = false;
  int Loaded = 0;

 private:
  QWidget window_;
  QWidget* panel_;
  QAction* new_ = nullptr;
};

class SetupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramSettingsRec = DefaultSettings();
    // Both pages are registered before LinkFormEvents connects the form's signals.
    controller.SetPage(pkRhythm, &rhythm);
    controller.SetPage(pkItems, &items);
    controller.LinkFormEvents();
    setup = DefaultExerciseSetup();
    library = DefaultItemLibrary();
  }
  void TearDown() override { SetTutorWindowRunner(nullptr); }
  // The window's run does what script does, then closes with result.
  void Script(std::function<void()> script, int result) {
    // The script runs inside the modal run. Its result decides Execute's return: 1 gives true and
    // 2 gives false in the tests below.
    SetTutorWindowRunner([script, result](QDialog&) {
      script();
      return result;
    });
  }

  TRytmeOps rhythm;
  TLibraryPage items;
  // formOwner and form are declared before controller, so the controller is constructed with a
  // live form pointer.
  std::unique_ptr<TExSetupParentForm> formOwner = std::make_unique<TExSetupParentForm>();
  TExSetupParentForm* form = formOwner.get();
  TExSetupParentObject controller{form};
  tExerciseSetupV5 setup{};
  TToneDataV5 library{};
};

// Exercise 0 falls back to exercise 1: its action is checked and the item page is loaded for it.
TEST_F(SetupWindow, ExerciseZeroOpensExerciseOne) {
  int shown = -1;
  bool checked = false;
  Script([&] {
    shown = controller.CurrentExercise;
    checked = form->ExerciseActions[1]->isChecked();
  }, 2);
  EXPECT_FALSE(controller.Execute(0, library, "x", setup));
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(checked);
  EXPECT_EQ(items.Loaded, 1);
}

// Exercises 4 and 5 share the rhythm page in Panel_Upper, and switching reloads it (7 bars from
// Ex5). Moving to exercise 2 returns the rhythm panel to its own window and puts the item page in
// its place.
TEST_F(SetupWindow, RhythmExercisesShareThePageOthersTakeTheirOwn) {
  QWidget *in4 = nullptr, *in5 = nullptr, *rhythmAfter2 = nullptr, *itemsIn2 = nullptr;
  int bars5 = 0;
  setup.Ex5.NumBars = 7;
  Script([&] {
    in4 = rhythm.HostPanel()->parentWidget();
    form->ExerciseActions[5]->trigger();
    in5 = rhythm.HostPanel()->parentWidget();
    bars5 = rhythm.Edit_Bars->value();
    form->ExerciseActions[2]->trigger();
    rhythmAfter2 = rhythm.HostPanel()->parentWidget();
    itemsIn2 = items.HostPanel()->parentWidget();
  }, 1);
  ASSERT_TRUE(controller.Execute(4, library, "x", setup));
  EXPECT_EQ(in4, form->Panel_Upper);
  EXPECT_EQ(in5, form->Panel_Upper) << "4 to 5 keeps the page in place";
  EXPECT_EQ(bars5, 7) << "and reloads it";
  EXPECT_EQ(rhythmAfter2, &rhythm) << "back into its own window";
  EXPECT_EQ(itemsIn2, form->Panel_Upper);
  EXPECT_EQ(controller.CurrentExercise, 2);
}

// Closing with 2 discards page edits, yet the instrument chosen during the run is already written
// to the program settings.
TEST_F(SetupWindow, CancelKeepsSetupAndLibraryButStoresTheInstrument) {
  ProgramSettingsRec.AnswerInstrument = aiPiano;
  Script([&] {
    rhythm.Edit_Bars->setValue(5);
    form->Action_Instrument_Guitar->trigger();
  }, 2);
  EXPECT_FALSE(controller.Execute(4, library, "x", setup));
  EXPECT_EQ(ProgramSettingsRec.AnswerInstrument, aiGuitar);
  // The next run starts from the caller's set-up again.
  int bars = 0;
  Script([&] { bars = rhythm.Edit_Bars->value(); }, 2);
  controller.Execute(4, library, "x", setup);
  EXPECT_EQ(bars, setup.Ex4.NumBars);
}

TEST_F(SetupWindow, StoreResultCopiesTheLibraryOnlyWhenAPageChangedIt) {
  // Options only: the set-up is copied, the library not.
  Script([&] { rhythm.Edit_Bars->setValue(5); }, 1);
  TToneDataV5 callers = library;
  // Byte 5 makes the caller's library differ from the window's copy, so a copy back would be
  // detected.
  reinterpret_cast<uint8_t*>(&callers)[5] ^= 1;  // differs from the window's copy
  ASSERT_TRUE(controller.Execute(4, library, "x", setup));
  tExerciseSetupV5 out = setup;
  // No page changed the library, so StoreResult returns false and copies only the set-up.
  EXPECT_FALSE(controller.StoreResult(callers, out));
  EXPECT_EQ(out.Ex4.NumBars, 5);
  EXPECT_NE(std::memcmp(&callers, &library, sizeof library), 0) << "the caller's library untouched";

  // A custom item: the library comes back too.
  items.ChangeLibrary = true;
  Script([] {}, 1);
  ASSERT_TRUE(controller.Execute(1, library, "x", setup));
  TToneDataV5 result = library;
  // Here the item page flipped byte 1000 while saving, so the returned library carries that flip.
  EXPECT_TRUE(controller.StoreResult(result, out));
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&result)[1000], uint8_t(reinterpret_cast<uint8_t*>(&library)[1000] ^ 0xFF));
}

TEST_F(SetupWindow, ToolBarsByExercise) {
  struct Shown {
    bool Instrument, Items, Menu, New;
  };
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    Shown s{};
    Script([&] {
      s = {!form->Toolbar_Instrument->isHidden(), !form->Toolbar_ChordItems->isHidden(),
           form->Menu_ChordItems->menuAction()->isVisible(), form->ChordItemActions[0]->isEnabled()};
    }, 2);
    controller.Execute(n, library, "x", setup);
    // Item exercises are 1, 2, 3, 7, 8, 10 and 12. The instrument bar shows for those except 10,
    // and also for 9.
    const bool item = n == 1 || n == 2 || n == 3 || n == 7 || n == 8 || n == 10 || n == 12;
    EXPECT_EQ(s.Instrument, item ? n != 10 : n == 9);
    EXPECT_EQ(s.Items, item);
    EXPECT_EQ(s.Menu, item);
    EXPECT_EQ(s.New, n == 1 || n == 7 || n == 8 || n == 10);
  }
}

// At the smallest window, the size it gets on an 800 x 600 screen and the
// usual one, every tool-bar button lies inside the window above the page.
TEST_F(SetupWindow, EveryToolBarButtonIsInViewAtEverySize) {
  // Sizes are the minimum, the 800 x 600 screen fit, that screen and a common size, each with
  // exercises 1, 4 and 9.
  for (QSize size : {QSize(600, 564), QSize(770, 564), QSize(800, 600), QSize(1280, 900)}) {
    for (int n : {1, 4, 9}) {
      SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " exercise " << n);
      int buttons = 0;
      Script([&] {
        form->resize(size);
        form->show();
        QApplication::processEvents();
        const QRect window = form->rect();
        const QRect page = form->Panel_Upper->geometry();
        for (QToolBar* t : form->TopDock->findChildren<QToolBar*>()) {
          if (!t->isVisible()) continue;
          for (QAction* a : t->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            QWidget* b = t->widgetForAction(a);
            ASSERT_NE(b, nullptr) << a->objectName().toStdString();
            EXPECT_TRUE(b->isVisible()) << a->objectName().toStdString();
            // The button's rectangle is mapped into form coordinates so it can be compared with
            // the window and page rectangles.
            const QRect r(b->mapTo(form, QPoint(0, 0)), b->size());
            EXPECT_TRUE(window.contains(r)) << a->objectName().toStdString();
            EXPECT_LE(r.bottom(), page.top()) << a->objectName().toStdString() << ": not under the page";
            ++buttons;
          }
        }
        form->hide();
      }, 2);
      controller.Execute(n, library, "x", setup);
      // At least 23 visible buttons are expected for exercise 1 and 13 for the others, so an empty
      // bar cannot pass by checking nothing.
      EXPECT_GE(buttons, n == 1 ? 23 : 13);
    }
  }
}

// The tool button and menu item that hide the tones beside the list say so:
// pressed, the list is compact.
TEST_F(SetupWindow, TheCompactListToggleIsNamedForWhatItsPressedStateDoes) {
  // Flag 1 shows the action unchecked. Triggering it checks the action and stores 0.
  ProgramSettingsRec.SetupWindowFlag = 1;  // tones shown beside the list
  bool checkedWithTones = true, checkedCompact = false;
  Script([&] {
    checkedWithTones = form->Action_Chord_ShowToneDef->isChecked();
    form->Action_Chord_ShowToneDef->trigger();
    checkedCompact = form->Action_Chord_ShowToneDef->isChecked();
  }, 2);
  controller.Execute(1, library, "x", setup);
  EXPECT_FALSE(checkedWithTones);
  EXPECT_TRUE(checkedCompact);
  EXPECT_EQ(ProgramSettingsRec.SetupWindowFlag, 0) << "pressed: no tones beside the list";
  EXPECT_EQ(form->Action_Chord_ShowToneDef->text(), "Compact List");
}

TEST_F(SetupWindow, CaptionsNameTheSetupAndTheExercise) {
  QString title, label, cancel, menu, add;
  Script([&] {
    title = form->windowTitle();
    label = form->Label1->text();
    cancel = form->Button2->text();
    form->ExerciseActions[8]->trigger();
    menu = form->Menu_ChordItems->title();
    add = form->ChordItemActions[0]->text();
  }, 2);
  // The file name given to Execute appears in the title; switching to exercise 8 renames the item
  // menu and its New action for scales.
  controller.Execute(4, library, "waltz.hmt", setup);
  EXPECT_EQ(title, "Exercise Set-up - waltz.hmt");
  EXPECT_EQ(label, TutorExerciseName(4));
  EXPECT_EQ(cancel, "Cancel");
  EXPECT_EQ(menu, "Scales");
  EXPECT_EQ(add, "New Custom Scale");
  EXPECT_TRUE(form->Button_Ok->isVisibleTo(form));
  EXPECT_FALSE(form->Toolbar_ResultColumns->isVisibleTo(form)) << "results mode only";
}

TEST_F(SetupWindow, LayoutEntryOneIncludingZeroHeight) {
  tWindowPosition& pos = ProgramSettingsRec.WindowPositions[1];
  // A zero width and height restore the form at its minimum size. The size on closing is stored
  // and used by the next run.
  pos = {40, 30, 0, 0, 0};  // a size never stored
  QSize restored;
  Script([&] {
    restored = form->size();
    form->resize(1024, 768);
  }, 2);
  controller.Execute(4, library, "x", setup);
  EXPECT_EQ(restored, form->minimumSize());
  EXPECT_EQ(+pos.Width, 1024);
  EXPECT_EQ(+pos.Height, 768);
  // The next run comes back at that size.
  Script([&] { restored = form->size(); }, 2);
  controller.Execute(4, library, "x", setup);
  EXPECT_EQ(restored, QSize(1024, 768));

  const struct {
    int Top, Height;
    uint8_t Old, Percent;
  } cases[] = {{50, 0, 60, 60}, {300, 600, 0, 50}, {900, 600, 0, 100}, {-10, 600, 7, 0}, {1, 3, 0, 33}};
  for (const auto& c : cases) EXPECT_EQ(SplitterPercent(c.Top, c.Height, c.Old), c.Percent) << c.Top << "/" << c.Height;
}

TEST_F(SetupWindow, ThePagesFirstControlTakesTheFocus) {
  QWidget* focused = nullptr;
  // The dialog is shown and activated so focus is really assigned before it is read.
  SetTutorWindowRunner([&](QDialog& d) {
    d.show();
    d.activateWindow();
    QApplication::processEvents();
    focused = d.focusWidget();
    d.hide();
    return 2;
  });
  controller.Execute(4, library, "x", setup);
  EXPECT_EQ(focused, rhythm.Edit_Bars);
}

// Pictures of the window for looking at, when HARMONAUT_TEST_SHOTS names a
// folder: rhythm imitation at the minimum size and at 1024 x 768, and an
// exercise whose page is not built yet.
TEST_F(SetupWindow, Pictures) {
  const QString dir = qEnvironmentVariable("HARMONAUT_TEST_SHOTS");
  // Without a folder named, the test is skipped rather than writing files.
  if (dir.isEmpty()) GTEST_SKIP() << "HARMONAUT_TEST_SHOTS not set";
  QDir().mkpath(dir);
  struct Shot {
    int Exercise;
    QSize Size;
    const char* Name;
  } shots[] = {{4, QSize(600, 564), "setup-rhythm-min"}, {6, QSize(1024, 768), "setup-rhythm-1024"},
               {1, QSize(800, 600), "setup-items-empty"}};
  for (const Shot& s : shots) {
    // The runner is replaced on each pass and captures s by reference, so it saves the current
    // shot under its own size and name.
    SetTutorWindowRunner([&](QDialog& d) {
      d.resize(s.Size);
      d.show();
      QApplication::processEvents();
      d.grab().save(dir + "/" + s.Name + ".png");
      d.hide();
      return 2;
    });
    controller.Execute(s.Exercise, library, "waltz.hmt", setup);
  }
}

}  // namespace
