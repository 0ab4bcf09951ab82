// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainControls.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>

#include "data/DataAxs.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "theory/ScrGuitarTuner.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/MainKeyCommands.h"
#include "ui/MainWindows.h"
#include "ui/OptionMenus.h"
#include "ui/ResultDisplays.h"
#include "ui/SkinFallback.h"

// What the option setters change on the exercise screen: the staff sheets
// and instruments of Panel1 and the displays of the main window.
class tMainControls::tOptionScreen final : public IOptionScreen {
 public:
  // Holds references to the main window and the common object. Both are the same ones
  // tMainControls holds, which owns this screen.
  tOptionScreen(THarmonautMain& main, tHmtMainCommon& common) : main_(main), common_(common) {}
  // Set by the tMainControls constructor right after the displays are made; while it is null,
  // UpdateResultsWindow does nothing.
  TResultDisplays* Displays = nullptr;

  // Both staff sheets get the same value; without an exercise panel nothing changes.
  void SetSheetShowKeySignature(bool on) override {
    if (TExerciseScreenPanel* p = Panel()) p->Sheet1.ShowKeySignature = p->Sheet2.ShowKeySignature = on;
  }
  void SetSheetShowKeyName(bool on) override {
    if (TExerciseScreenPanel* p = Panel()) p->Sheet1.ShowKeyName = p->Sheet2.ShowKeyName = on;
  }
  // RepaintStaff and RefreshFretboard both redraw the whole exercise view through Refresh.
  void RepaintStaff() override { Refresh(); }
  // The meter is looked up by object name on each call; if it is missing, nothing happens.
  void RepaintPitchMeter() override {
    if (QWidget* box = main_.findChild<QWidget*>("PaintBox_PitchMeter")) box->update();
  }
  void RefreshFretboard() override { Refresh(); }
  // Goes through LayoutAnswerArea, which lays out the answer area and then refreshes the view.
  void RelayoutFretboard() override { LayoutAnswerArea(); }
  void LayoutAnswerArea() override {
    if (TExerciseScreenPanel* p = Panel()) {
      p->LayoutAnswerArea();
      p->RefreshExerciseView();
    }
  }
  void UpdateResultsWindow() override {
    if (Displays) Displays->UpdateResultsWindow();
  }
  bool EditCustomTuning(tStringTones& tones, bool& octaveUp) override { return ShowCustomTuningEditor(tones, octaveUp); }

 private:
  // Panel1 may be null or another widget type. dynamic_cast then gives null, and every setter
  // above does nothing.
  TExerciseScreenPanel* Panel() const { return dynamic_cast<TExerciseScreenPanel*>(common_.Panel1()); }
  void Refresh() {
    if (TExerciseScreenPanel* p = Panel()) p->RefreshExerciseView();
  }
  THarmonautMain& main_;
  tHmtMainCommon& common_;
};

// Mouse presses on the clap areas of the exercise screen, the clicks on the
// labels of the results tool window and the window-size label, and the mouse
// over the working-time label.
class tMainControls::tClapAreaFilter final : public QObject {
 public:
  tClapAreaFilter(TMainKeyCommands& keys, tHmtMainCommon& common) : keys_(keys), common_(common) {}

 protected:
  // The role comes from the "ClickRole" property set by SetRole. The filter always returns false,
  // so the watched widgets still get every event.
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type t = e->type();
    // The working time's hint is brought up to date before it shows.
    if ((t == QEvent::MouseMove || t == QEvent::ToolTip) && watched->property("ClickRole").toString() == "ExerciseTime") {
      tHmtMainCommon::Guarded([&] { common_.Label_ExerciseTimeMouseMove(); });
      return false;
    }
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
      return false;
    // A double click counts as a press, so on a clap area it calls ClapAreaMouseDown again.
    const bool down = t != QEvent::MouseButtonRelease;
    const QString name = watched->property("ClickRole").toString();
    tHmtMainCommon::Guarded([&] {
      // Clap areas react to both press and release. The other roles act only on release, so one
      // click runs their command once.
      if (name == "Clap") {
        if (down) keys_.ClapAreaMouseDown();
        else keys_.ClapAreaMouseUp();
      } else if (!down && name == "Results") {
        ExecuteEnabled("Action_Results");
      } else if (!down && name == "LessonInfo") {
        ExecuteEnabled("Action_Tutor_LessonInfo");
      } else if (!down && name == "WindowSize") {
        keys_.CycleWindowSizeClick();
      }
    });
    return false;
  }

 private:
  // A missing or disabled action is ignored, so a label click can't run a command its menu item
  // doesn't allow at that moment.
  void ExecuteEnabled(const char* name) {
    if (QAction* a = common_.Action(name); a && a->isEnabled()) common_.Execute(a);
  }
  TMainKeyCommands& keys_;
  tHmtMainCommon& common_;
};

namespace {

// Maps the kernel's setter id and value onto the option menus. The on/off setters treat any
// nonzero value as on.
void ApplyCommonSetter(TOptionMenus& m, tCommonSetter which, int value) {
  switch (which) {
    case tCommonSetter::PlayToneOnClick: m.SetPlayToneOnClick(value != 0); break;
    case tCommonSetter::ShowFirstTone: m.SetShowFirstTone(value != 0); break;
    case tCommonSetter::AutoAnswer: m.SetAutoAnswer(value); break;
    case tCommonSetter::ShowKeySignature: m.SetShowKeySignature(value != 0); break;
    case tCommonSetter::ShowKeyName: m.SetShowKeyName(value != 0); break;
    case tCommonSetter::EvaluateNoteLength: m.SetEvaluateNoteLength(value != 0); break;
    case tCommonSetter::ToneNaming: m.SetToneNaming(value); break;
    case tCommonSetter::PlayQuestionLimit: m.SetPlayQuestionLimit(value); break;
    // 0 off, 1 only after a right answer, 2 always.
    case tCommonSetter::AutoNewQuestion: m.SetAutoNewQuestion(value != 0, value == 1); break;
    case tCommonSetter::AutoNewQuestionDelay: m.SetAutoNewQuestionDelay(value); break;
    case tCommonSetter::AutoReplayQuestion: m.SetAutoReplayQuestion(value != 0); break;
    case tCommonSetter::AutoReplayDelay: m.SetAutoReplayDelay(value); break;
    case tCommonSetter::AnswerTimeLimit: m.SetAnswerTimeLimit(value); break;
    case tCommonSetter::AnswerInputMode: break;  // the exercise screen takes it
  }
}

// A null object is skipped. The property is what both the filter and the destructor look for.
void SetRole(QObject* o, const char* role) {
  if (o) o->setProperty("ClickRole", QString::fromLatin1(role));
}

}  // namespace

// The members are made in a fixed order: the screen before the menus, which receive its pointer;
// the menus before the keys, which receive theirs; then the displays, whose pointer the screen
// gets last.
tMainControls::tMainControls(THarmonautMain& main, tHmtMainCommon& common, tMainWindowHooks& hooks)
    : main_(main), common_(common) {
  screen_ = std::make_unique<tOptionScreen>(main, common);
  menus_ = std::make_unique<TOptionMenus>(std::vector<QObject*>{&main, &common}, screen_.get());
  keys_ = std::make_unique<TMainKeyCommands>(&main, menus_.get(), std::vector<QObject*>{&common});
  displays_ = std::make_unique<TResultDisplays>(&main);
  screen_->Displays = displays_.get();

  // Option menus: the items' clicks and the kernel's setters.
  menus_->ConnectMenus();
  // The hook keeps a raw pointer to this object's menus.
  hooks.CommonSetter = [m = menus_.get()](tCommonSetter which, int value) { ApplyCommonSetter(*m, which, value); };
  // The Toolbars submenu and the tool-bar pop-up tick the tool bars shown.
  for (const char* name : {"Menub_ViewSpeedbars", "TBXPopupMenu1"})
    if (QMenu* view = main.findChild<QMenu*>(name))
      QObject::connect(view, &QMenu::aboutToShow, view, [d = displays_.get()] { d->Menub_ViewSpeedbarsClick(); });

  // Keys: the main window previews every key.
  main.OnKeyDown = [k = keys_.get()](QKeyEvent* e) { return k->KeyPress(*e); };
  // Key presses, key releases and the key-claim check all go to the same TMainKeyCommands.
  main.OnKeyUp = [k = keys_.get()](QKeyEvent* e) { return k->KeyRelease(*e); };
  main.OnClaimsKey = [k = keys_.get()](const QKeyEvent* e) { return k->ClaimsKey(*e); };

  // Clap areas of the exercise screen and the clickable labels.
  clapFilter_ = std::make_unique<tClapAreaFilter>(*keys_, common);
  // The panel itself and four of its named children count as clap areas.
  QWidget* panel = common.Panel1();
  std::vector<QObject*> watched;
  if (panel) {
    SetRole(panel, "Clap");
    watched.push_back(panel);
    for (const char* n : {"Info_PaintBox", "Label_Info", "Paintbox_InfoIcon", "PaintBox_Bars"})
      if (QWidget* w = panel->findChild<QWidget*>(n)) {
        SetRole(w, "Clap");
        watched.push_back(w);
      }
  }
  // Each name is paired with the role its clicks run: the results window, the lesson info, or the
  // window-size step.
  const std::pair<const char*, const char*> labels[] = {
      {"Label_CorrectTotal", "Results"},   {"Label_Score", "Results"},          {"Label_LessonInfo1", "LessonInfo"},
      {"Label_LessonInfo2", "LessonInfo"}, {"PaintBox_TutorHead", "LessonInfo"}, {"Label_DebugWindowSize", "WindowSize"}};
  for (const auto& [name, role] : labels)
    if (QWidget* w = main.findChild<QWidget*>(name)) {
      SetRole(w, role);
      watched.push_back(w);
    }
  if (QWidget* time = main.findChild<QWidget*>("Label_ExerciseTime")) {
    SetRole(time, "ExerciseTime");
    time->setMouseTracking(true);
    watched.push_back(time);
  }
  // One filter object serves every collected widget; it is told apart by the role.
  for (QObject* o : watched) o->installEventFilter(clapFilter_.get());

  // Displays: the paint boxes draw what their Tag holds.
  TResultDisplays* d = displays_.get();
  // The destructor clears this pointer only if it still points at these displays.
  common.Displays = d;
  d->ActionRoot = &common;
  // A tool window the user switched off in the View menu stays off when an
  // exercise would show it (the last byte of its tool-bar entry).
  d->StoredVisible = [](int index) {
    // Indexes outside 0 to 17 always count as visible. Otherwise byte 21 of that tool-bar entry
    // decides; for example, index 3 with ToolBars[3][21] == 0 gives false, so that tool window
    // stays hidden.
    return index < 0 || index >= 18 || ProgramSettingsRec.ToolBars[index][21] != 0;
  };
  if (auto* box = main.findChild<TPaintBox*>("PaintBox_Metronome"))
    box->OnPaint = [d, &common](TPaintBox&, QPainter& p) {
      // StopPressed is copied from common before each paint, so the metronome draws the current
      // state.
      d->StopPressed = common.StopPressed;
      d->PaintMetronome(p);
    };
  if (auto* box = main.findChild<TPaintBox*>("PaintBox_PitchMeter"))
    box->OnPaint = [d](TPaintBox&, QPainter& p) { d->PaintPitchMeter(p); };
  if (auto* box = main.findChild<TPaintBox*>("PaintBox_Progress"))
    box->OnPaint = [d](TPaintBox&, QPainter& p) { d->PaintProgress(p); };
  if (auto* box = main.findChild<TPaintBox*>("PaintBox_TutorHead"))
    box->OnPaint = [](TPaintBox&, QPainter& p) { p.drawImage(0, 0, SkinFallback::Get("Tutorface27x29", QSize(27, 29))); };
  // These hooks pass the kernel's metronome, pitch and results updates to the displays.
  hooks.MetronomeBeat = [d](int beat, int beats) { d->SetMetronomeBeat(beat, beats); };
  hooks.PitchMeterReading = [d](int cents, int tone) { d->SetPitchMeterReading(cents, tone); };
  hooks.UpdateResultsWindow = [d] { d->UpdateResultsWindow(); };
}

// The filter is removed from every descendant of the main window that has a ClickRole, and from
// the panel and all of its descendants. The key callbacks are then cleared, so the main window no
// longer calls into the key commands this object owns.
tMainControls::~tMainControls() {
  for (QObject* o : main_.findChildren<QObject*>())
    if (o->property("ClickRole").isValid()) o->removeEventFilter(clapFilter_.get());
  if (QWidget* panel = common_.Panel1()) {
    panel->removeEventFilter(clapFilter_.get());
    for (QObject* o : panel->findChildren<QObject*>()) o->removeEventFilter(clapFilter_.get());
  }
  // Cleared only if it still points at these displays, so a newer setting is left in place.
  if (common_.Displays == displays_.get()) common_.Displays = nullptr;
  main_.OnKeyDown = nullptr;
  main_.OnKeyUp = nullptr;
  main_.OnClaimsKey = nullptr;
}

// The prefix check ignores case, so "toolwin_Results" lays out the docks and returns true; any
// other name returns false and changes nothing.
bool tMainControls::ToolWindowChanged(const QString& name) {
  if (!name.startsWith("ToolWin_", Qt::CaseInsensitive)) return false;
  displays_->LayoutDocks();
  return true;
}
