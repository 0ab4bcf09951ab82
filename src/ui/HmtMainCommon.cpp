// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/HmtMainCommon.h"
#include "data/ExerciseTraits.h"
#include "ui/SkinPictures.h"

#include <QAction>
#include <QActionGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "audio/Midi.h"
#include "data/DataAxs.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_Users.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/SetupFileDialog.h"
#include "data/TextRoutines.h"
#include "exercises/ExerciseBase.h"
#include "exercises/ExerciseScreen.h"
#include "exercises/ExerciseServices.h"
#include "kernel/ExerciseFactory.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/ScreenClapControl.h"
#include "theory/ScreenStaff.h"
#include "ui/Cursors.h"
#include "ui/ExerciseScreenPanel.h"
#include "ui/ExerciseTimers.h"
#include "ui/HarmonautMain.h"
#include "ui/MainWindows.h"
#include "ui/ResultDisplays.h"
#include "ui/Tips.h"
#include "ui/ToolColumns.h"

namespace {

// Set by the constructor, cleared by the destructor if it still points here, and returned by
// HmtMainCommon().
tHmtMainCommon* g_common = nullptr;

// fCheckable makes an action checkable and fAutoCheck lets a click change its tick; without it,
// the triggered handler turns the tick back. fChecked starts it ticked, and fDisabled starts it
// disabled.
enum : uint16_t { fCheckable = 1, fAutoCheck = 2, fChecked = 4, fDisabled = 8 };

// Each helper yields the int form of a key combination, stored in Key1 and Key2 and turned back by
// QKeyCombination::fromCombined in CreateActions.
constexpr int Key(Qt::Key k) { return int(k); }
constexpr int Ctrl(Qt::Key k) { return (Qt::CTRL | k).toCombined(); }
constexpr int CtrlAlt(Qt::Key k) { return (Qt::CTRL | Qt::ALT | k).toCombined(); }
constexpr int CtrlShift(Qt::Key k) { return (Qt::CTRL | Qt::SHIFT | k).toCombined(); }
constexpr int Alt(Qt::Key k) { return (Qt::ALT | k).toCombined(); }
constexpr int Num(Qt::Key k) { return (Qt::KeypadModifier | k).toCombined(); }

using MainCommon = tHmtMainCommon;

// One row per action; CreateActions turns each row into a QAction named Name.
struct tActionDef {
  const char* Name;
  int Text;             // language text number of the caption (0 none)
  const char* English;  // the caption until the language is bound
  int Key1, Key2;       // shortcuts (0 none)
  // Stored as the action's data() and read back by handlers through TagOf.
  int Tag;
  // For main actions it indexes the three groups; for note tools only 1 counts, meaning the
  // note-value group.
  int Group;            // 0 none; 1 exercises, 2 clefs, 3 play styles
  uint16_t Flags;
  int HelpContext;
  // The member RunHandler calls unless SetActionHandler installed an override.
  MainCommon::tHandler Handler;
};

// Actions of one kind: the same group, flags, help context and handler;
// Tag i from Tags (or i when none are given), shortcut i from Keys (none
// when none are given), the Checked-th one ticked.
struct tActionKind {
  int Group;
  uint16_t Flags;
  int HelpContext;
  MainCommon::tHandler Handler;
  // -1 ticks none.
  int Checked = -1;
};

// Rows are added in the order of names. Texts and english are indexed for every name, so each
// needs at least as many entries; tags and keys may be shorter. Missing tags fall back to the
// position and missing keys to none. Key2 is always 0 here. Example: the view family's tags {0, 4,
// 5, 6} give the results tool bar Tag 4.
void AddFamily(std::vector<tActionDef>& out, const tActionKind& kind, std::initializer_list<const char*> names,
               std::initializer_list<int> texts, std::initializer_list<const char*> english,
               std::initializer_list<int> tags = {}, std::initializer_list<int> keys = {}) {
  for (size_t i = 0; i < names.size(); ++i) {
    const uint16_t flags = kind.Flags | (int(i) == kind.Checked ? fChecked : 0);
    out.push_back({names.begin()[i], texts.begin()[i], english.begin()[i], i < keys.size() ? keys.begin()[i] : 0, 0,
                   i < tags.size() ? tags.begin()[i] : int(i), kind.Group, flags, kind.HelpContext, kind.Handler});
  }
}

// ActionList1. Keys: the Command key is Ctrl and Option is Alt; F3 goes to
// New question, so the set-up action has Ctrl+E of its own.
std::vector<tActionDef> ActionList1Defs() {
  // Fields in order: name, text number, English caption, two keys, tag, group, flags, help
  // context, handler.
  std::vector<tActionDef> d = {
      {"Action_LoadExSetup", 10, "Open exercise set-up...", Ctrl(Qt::Key_O), 0, 0, 0, 0, 0,
       &MainCommon::Menub_LoadExSetupClick},
      {"Action_SaveExSetup", 15, "Save exercise set-up", Ctrl(Qt::Key_S), 0, 0, 0, 0, 0,
       &MainCommon::Action_SaveExSetupExecute},
      {"Action_SaveAsExSetup", 14, "Save exercise set-up as...", 0, 0, 0, 0, 0, 0,
       &MainCommon::Action_SaveAsExSetupExecute},
      {"Action_Tutor", 16, "Tutor mode", Ctrl(Qt::Key_T), 0, 4352, 0, fCheckable | fAutoCheck | fDisabled, 0,
       &MainCommon::Action_TutorExecute},
      {"Action_Tutor_Open", 4374, "Open tutor...", CtrlAlt(Qt::Key_O), 0, 0, 0, 0, 0,
       &MainCommon::Action_Tutor_OpenExecute},
      {"Action_Tutor_LessonInfo", 6, "Lesson information...", 0, 0, 0, 0, fDisabled, 0,
       &MainCommon::Action_Tutor_LessonInfoExecute},
      {"Action_LoginUserInfo", 18, "User information...", 0, 0, 0, 0, 0, 191, &MainCommon::Menub_UserinfoClick},
      {"Action_ResetResults", 20, "Reset results", Ctrl(Qt::Key_Delete), 0, 0, 0, fDisabled, 0,
       &MainCommon::Menub_ResetResultsClick},
      {"Action_Print", 22, "Print results report...", Ctrl(Qt::Key_P), 0, 0, 0, 0, 0, &MainCommon::Menub_PrintClick}};

  // Overview (Tag 0) and the twelve exercises (Tag n), each with its help page.
  static const int kTexts[13] = {31, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800, 2000, 1100, 450};
  static const int kHelp[13] = {10019, 10003, 10003, 10002, 10007, 10007, 10009,
                                10003, 10003, 10006, 10005, 10008, 10004};
  static const char* const kEnglish[13] = {
      "Overview",          "Chord Identification", "Interval Identification", "Interval Comparison",
      "Rhythm Imitation",  "Rhythm Reading",       "Rhythm Correction",       "Chord Inversions",
      "Scale Identification", "Melodic Dictation", "Chord Progressions",      "Rhythm Dictation",
      "Interval Singing"};
  // Overview plus twelve exercises, each with Tag n in group 1; only the overview (n = 0) starts
  // ticked. Speed1Click selects the exercise by that tag, e.g. index 3, "Interval Comparison",
  // selects exercise 3.
  for (int n = 0; n <= 12; ++n)
    d.push_back({ControlName(kExerciseActionIds[n]), kTexts[n], kEnglish[n], 0, 0, n, 1,
                 uint16_t(fCheckable | (n ? 0 : fChecked)), kHelp[n], &MainCommon::Speed1Click});

  d.insert(d.end(), {{"Action_ExSetup", 44, "Exercise set-up...", Ctrl(Qt::Key_E), 0, 512, 0, fDisabled, 0,
                      &MainCommon::Action_ExSetupExecute},
                     {"Action_Results", 21, "Results...", Ctrl(Qt::Key_R), 0, 768, 0, fDisabled, 0,
                      &MainCommon::Action_ResultsExecute},
                     {"Action_UsersStatistics", 47, "User statistics...", Ctrl(Qt::Key_U), 0, 1024, 0, 0, 0,
                      &MainCommon::NotAvailableExecute},
                     {"Action_TutorEdit", 17, "Tutor editor", 0, 0, 8704, 0, fCheckable | fAutoCheck, 230,
                      &MainCommon::DoesNothing},
                     {"Action_HelpContext", 0, "Help", Key(Qt::Key_F1), 0, 0, 0, 0, 0, &MainCommon::SpeedButton4Click},
                     {"Action_MIDIremote", 5153, "MIDI remote control", CtrlAlt(Qt::Key_F11), 0, 2, 0,
                      fCheckable | fDisabled, 171, &MainCommon::Menub_AnswerMIDIinClick}});
  // The view actions: Tag = the tool window's entry of the table.
  AddFamily(
      d, {0, fCheckable | fChecked, 0, &MainCommon::Menub_ViewToolStandardClick},
      {"Action_ViewToolb_Standard", "Action_ViewToolb_Result", "Action_ViewToolb_Speed", "Action_ViewToolb_Extra"},
      {60, 61, 62, 245}, {"Standard tool bar", "Results tool bar", "Tempo tool bar", "Answer input tool bar"},
      {0, 4, 5, 6});
  d.insert(
      d.end(),
      {{"Action_ViewToolb_Notes", 3439, "Note input tool bar", 0, 0, 7, 0, fCheckable, 0,
        &MainCommon::Menub_ViewToolStandardClick},
       {"Action_View_LockToolb", 65, "Lock tool bars", 0, 0, 0, 0, fCheckable | fAutoCheck, 0,
        &MainCommon::Action_View_LockToolbExecute},
       {"Action_MetronomeVisible", 5156, "Show metronome", 0, 0, 0, 0, fCheckable, 0, &MainCommon::SpeedButton12Click},
       {"Action_MetronomeSound", 5157, "Metronome sound", 0, 0, 0, 0, fCheckable, 0, &MainCommon::MetroClick}});
  // The four answer inputs share one handler, which rebuilds the mode bits from all four ticks.
  // They are in no group, so several can be on at once.
  AddFamily(d, {0, fCheckable | fAutoCheck, 161, &MainCommon::Action_AnswerInput_StaffExecute},
            {"Action_AnswerInput_Staff", "Action_AnswerInput_Buttons", "Action_AnswerInput_Piano",
             "Action_AnswerInput_Guitar"},
            {3780, 3782, 3784, 0}, {"Staff", "Answer buttons", "Piano", "Fretboard"}, {0, 0, 0, 0});
  d.insert(d.end(), {{"Action_AnswerInput_Microphone", 32, "Microphone", Ctrl(Qt::Key_F12), 0, 0, 0,
                      fCheckable | fAutoCheck, 8, &MainCommon::Action_AnswerInput_MicrophoneExecute},
                     {"Action_AnswerInput_MidiIn", 34, "MIDI input", Ctrl(Qt::Key_F11), 0, 1, 0, fCheckable, 163,
                      &MainCommon::Menub_AnswerMIDIinClick},
                     {"Action_MicrophoneTuneWiz", 5600, "Microphone set-up...", 0, 0, 0, 0, 0, 0,
                      &MainCommon::Action_MicrophoneTuneWizExecute}});
  // The exercise controls on F3 .. F7 in Tag order, then Undo.
  AddFamily(d, {0, 0, 0, &MainCommon::Action_ExCtrl_NewQuestionExecute},
            {"Action_ExCtrl_NewQuestion", "Action_ExCtrl_RepeatQuestion", "Action_ExCtrl_Button3",
             "Action_ExCtrl_Button4", "Action_ExCtrl_Stop", "Action_ExCtrl_Undo"},
            {0, 0, 0, 0, 0, 208}, {"New question", "Play again", "Play answer", "Check answer", "Stop", "Undo"}, {},
            {Key(Qt::Key_F3), Key(Qt::Key_F4), Key(Qt::Key_F5), Key(Qt::Key_F6), Key(Qt::Key_F7), Ctrl(Qt::Key_Z)});
  // Alt+N, Alt+P and Alt+S as second keys of New question, Play again and Stop.
  for (auto [i, second] : {std::pair{0, Alt(Qt::Key_N)}, std::pair{1, Alt(Qt::Key_P)}, std::pair{4, Alt(Qt::Key_S)}})
    d[d.size() - 6 + size_t(i)].Key2 = second;
  // Group 2 is exclusive and Double clef starts ticked. Tags 1 to 6 are the cases of
  // Action_Clef_DoubleExecute; Tag 6, note names only, leaves the staff as it is.
  AddFamily(d, {2, fCheckable | fAutoCheck | fDisabled, 0, &MainCommon::Action_Clef_DoubleExecute, 0},
            {"Action_Clef_Double", "Action_Clef_Single", "Action_Clef_G", "Action_Clef_F", "Action_Clef_C",
             "Action_Clef_Text"},
            {5173, 5174, 5175, 5176, 5177, 5178},
            {"Double clef", "Single clef", "G clef", "F clef", "C clef", "Note names only"}, {1, 2, 3, 4, 5, 6});
  // Checked 2 ticks Harmonic, the third in this list. SetPlayStyleActions orders the three
  // differently, with Harmonic first.
  AddFamily(d, {3, fCheckable | fAutoCheck | fDisabled, 0, &MainCommon::Action_Playstyle_HarmExecute, 2},
            {"Action_Playstyle_Up", "Action_Playstyle_Down", "Action_Playstyle_Harm"}, {350, 355, 345},
            {"Melodic, upwards", "Melodic, downwards", "Harmonic"}, {0, 0, 0});
  d.insert(d.end(), {{"Action_Highscore", 4600, "High scores...", CtrlShift(Qt::Key_H), 0, 0, 0, 0, 0,
                      &MainCommon::Action_HighscoreExecute},
                     {"Action_TempoChange", 0, "Tempo", 0, 0, 0, 0, 0, 0, &MainCommon::DoesNothing}});
  return d;
}

// ActionList_NoteTools: all tick themselves. The keypad keys match with
// NumLock on; with it off the keypad sends cursor keys and the tools are
// reached through the menu and the note tool bar only.
std::vector<tActionDef> NoteToolDefs() {
  std::vector<tActionDef> d;
  // The eraser and the note values (Tag = the value), one group; the whole note is chosen.
  AddFamily(
      d, {1, fCheckable | fAutoCheck, 0, &MainCommon::Action_Note_RubberExecute, 1},
      {"Action_Note_Rubber", "Action_Note_whole", "Action_Note_half", "Action_Note_quarter", "Action_Note_eighth",
       "Action_Note_Sixteenth", "Action_Note_32th"},
      {3450, 3451, 3452, 3453, 3454, 3455, 3456},
      {"Eraser", "Whole note", "Half note", "Quarter note", "Eighth note", "Sixteenth note", "Thirty-second note"}, {},
      {Num(Qt::Key_Minus), Num(Qt::Key_6), Num(Qt::Key_5), Num(Qt::Key_4), Num(Qt::Key_3), Num(Qt::Key_2),
       Num(Qt::Key_1)});
  // No group: the three toggle on their own, and Action_Note_RestToggleExecute keeps dotted and
  // triplet apart.
  AddFamily(d, {0, fCheckable | fAutoCheck, 0, &MainCommon::Action_Note_RestToggleExecute},
            {"Action_Note_RestToggle", "Action_Note_DotToggle", "Action_Note_TripletToggle"}, {3460, 3461, 3462},
            {"Rest", "Dotted", "Triplet"}, {0, 0, 0}, {Num(Qt::Key_0), Num(Qt::Key_Period), Num(Qt::Key_Asterisk)});
  d.push_back({"Action_Note_Tied", 3464, "Tie", Num(Qt::Key_Slash), 0, 0, 0, fCheckable | fAutoCheck, 0,
               &MainCommon::Action_Note_TiedExecute});
  // The accidentals: Tag = the alteration (10 natural).
  AddFamily(d, {0, fCheckable | fAutoCheck, 0, &MainCommon::Action_Note_SharpExecute},
            {"Action_Note_Doubleflat", "Action_Note_Flat", "Action_Note_Natural", "Action_Note_Sharp",
             "Action_Note_Doublesharp"},
            {3440, 3441, 3442, 3443, 3444}, {"Double flat", "Flat", "Natural", "Sharp", "Double sharp"},
            {-2, -1, 10, 1, 2}, {0, Num(Qt::Key_7), Num(Qt::Key_8), Num(Qt::Key_9), 0});
  d.push_back({"Action_Note_MouseAccidentals", 3445, "Accidentals with the mouse", 0, 0, 11, 0, fCheckable | fAutoCheck,
               0, &MainCommon::Action_Note_MouseAccidentalsExecute});
  return d;
}

// The five accidental actions Action_Note_SharpExecute unticks together.
const char* const kAccidentalActions[] = {"Action_Note_Doubleflat", "Action_Note_Flat", "Action_Note_Natural",
                                          "Action_Note_Sharp", "Action_Note_Doublesharp"};

// A null action reads as Tag 0, e.g. the overview for Speed1Click and the new-question command for
// the control handler.
int TagOf(const QAction* a) { return a ? a->data().toInt() : 0; }

}  // namespace

// ---------------------------------------------------------------------------

// The clap pad's taps go to the current exercise when it takes claps.
class TClapPadTarget final : public IClapInput {
 public:
  // Holds the kernel only and asks it for the current exercise on every tap.
  explicit TClapPadTarget(tHmtKernel& kernel) : kernel_(kernel) {}
  // Null when no exercise is current or it takes no claps.
  tClapExercise* Exercise() const { return dynamic_cast<tClapExercise*>(kernel_.CurrentExerciseObject()); }
  void ClapDown(bool Silent, int64_t Time, int Velocity) override {
    // The time is narrowed to 32 bits and the velocity clamped to 0..127, so 200 arrives as 127.
    if (tClapExercise* c = Exercise()) c->ClapDown(Silent, int32_t(Time), uint8_t(std::clamp(Velocity, 0, 127)));
  }
  void ClapUp(bool Silent, int64_t Time) override {
    if (tClapExercise* c = Exercise()) c->ClapUp(Silent, int32_t(Time));
  }

 private:
  tHmtKernel& kernel_;
};

// Per-action state, keyed by action pointer or by name. Only groups 1 to 3 are created; slot 0
// stays null because Group 0 means no group.
struct tHmtMainCommon::tImpl {
  std::unique_ptr<TClapPadTarget> clapTarget;
  std::unordered_map<const QAction*, MainCommon::tHandler> defaults;
  // Installed by SetActionHandler; RunHandler tries these before the defaults.
  std::unordered_map<const QAction*, std::function<void(QAction*, tCallKind)>> overrides;
  QHash<QString, QAction*> byName;
  // Handlers of the window's own items, keyed by item name.
  QHash<QString, std::function<void(QObject*)>> clicks;
  QActionGroup* groups[4] = {};
  QActionGroup* noteValues = nullptr;
};

// The screen as the current exercise sees it: the control actions, the
// undo action and the timers are this module's; the rest is Panel1's (the
// null screen while there is no Panel1).
class tLentScreen final : public IExerciseScreen {
 public:
  explicit tLentScreen(tHmtMainCommon& c) : c_(c) {}
  // Without a panel, calls go to a null screen instead of a null pointer.
  IExerciseScreen& P() const { return c_.panelScreen_ ? *c_.panelScreen_ : none_; }
  // What the main window and this module show of the screen: the panel's host.
  IExerciseScreenHost& H() const { return *c_.panelHost_; }
  // Indices 0 to 4 are the five controls in tag order; any other index, Undo's 5 included, gives
  // null.
  QAction* Ctl(int i) const {
    static const char* const names[5] = {"Action_ExCtrl_NewQuestion", "Action_ExCtrl_RepeatQuestion",
                                         "Action_ExCtrl_Button3", "Action_ExCtrl_Button4", "Action_ExCtrl_Stop"};
    return i >= 0 && i < 5 ? c_.Action(names[i]) : nullptr;
  }

  // The action is updated here and the panel is told too, so menu items and panel buttons stay
  // alike.
  void SetControlAction(int i, bool on, const std::string& caption) override {
    if (QAction* a = Ctl(i)) {
      a->setEnabled(on);
      a->setText(QString::fromStdString(caption));
    }
    P().SetControlAction(i, on, caption);
  }
  void SetControlActionEnabled(int i, bool on) override {
    if (QAction* a = Ctl(i)) a->setEnabled(on);
    P().SetControlActionEnabled(i, on);
  }
  // Read from the action alone, not from the panel.
  bool ControlActionEnabled(int i) const override {
    QAction* a = Ctl(i);
    return a && a->isEnabled();
  }
  // Goes through Execute, which skips a disabled action.
  void ExecuteControlAction(int i) override {
    if (QAction* a = Ctl(i)) c_.Execute(a);
  }
  void SetControlButtonPicture(int i, int image, const tScreenRect& area) override {
    P().SetControlButtonPicture(i, image, area);
  }
  int ControlButtonLeft(int i) const override { return P().ControlButtonLeft(i); }
  int ControlButtonWidth(int i) const override { return P().ControlButtonWidth(i); }
  void SetControlButtonLeft(int i, int left) override { P().SetControlButtonLeft(i, left); }
  void FocusControlButton(int i) override { P().FocusControlButton(i); }
  int MainClientWidth() const override {
    if (c_.panelScreen_) return c_.panelScreen_->MainClientWidth();
    // Falls back to the main window's client width, and to 811 when neither panel nor main window
    // exists.
    return c_.main_ ? c_.main_->ClientArea()->width() : 811;
  }
  void SetUndoEnabled(bool on) override {
    H().SetUndoEnabled(on);
    P().SetUndoEnabled(on);
  }
  bool UndoActionEnabled() const override { return H().UndoActionEnabled(); }
  void SetPlayStyleActions(bool enabled, int checked) override { P().SetPlayStyleActions(enabled, checked); }
  void LayoutAnswerArea() override { P().LayoutAnswerArea(); }

  void SetScoreLabel(const std::string& text) override {
    H().SetScoreLabel(text);
    P().SetScoreLabel(text);
  }
  bool ScoreLabelVisible() const override {
    if (c_.panelScreen_) return c_.panelScreen_->ScoreLabelVisible();
    QLabel* l = c_.main_ ? c_.main_->Label("Label_Score") : nullptr;
    return l && !l->isHidden();
  }
  void SetCorrectTotalLabel(const std::string& text) override {
    H().SetCorrectTotalLabel(text);
    P().SetCorrectTotalLabel(text);
  }
  void SetProgressValue(int percent) override {
    // Kept so ProgressValue can answer without a panel.
    progress_ = percent;
    H().SetProgressValue(percent);
    P().SetProgressValue(percent);
  }
  int ProgressValue() const override { return c_.panelScreen_ ? c_.panelScreen_->ProgressValue() : progress_; }
  void UpdateExerciseTime() override { c_.UpdateExerciseTime(); }
  void ShowInfoIcon(tInfoIconState s) override { P().ShowInfoIcon(s); }
  void PlaceInfoLabel(bool clap) override { P().PlaceInfoLabel(clap); }
  void SetInfoLabel(const std::string& t) override { P().SetInfoLabel(t); }
  void SetInfoLabel2(const std::string& t) override { P().SetInfoLabel2(t); }
  void SetInfoLabel2Visible(bool v) override { P().SetInfoLabel2Visible(v); }

  // Points Timer_AutoRepeatQuestion at the exercise before the panel binds it.
  void BindAutoRepeatQuestion(TExerciseBaseClass* ex) override {
    c_.AttachScreenExercise(ex);
    P().BindAutoRepeatQuestion(ex);
  }
  bool QuestionTimeLimitRunning() const override { return H().QuestionTimeLimitRunning(); }
  void StartQuestionTimeLimit(int seconds) override { H().StartQuestionTimeLimit(seconds); }
  void EnableAutoRepeatTimer() override { H().EnableAutoRepeatTimer(); }
  void StopClapAnimationTimer() override {
    H().StopClapAnimationTimer();
    P().StopClapAnimationTimer();
  }
  // The other timers are Panel1's (which hands them to the panel host).
  void StopQuestionTimeLimit() override { P().StopQuestionTimeLimit(); }
  void StopAutoRepeatTimer() override { P().StopAutoRepeatTimer(); }
  void SetAutoRepeatInterval(int ms) override { P().SetAutoRepeatInterval(ms); }
  void SetAutoNewQuestionTimer(bool on) override { P().SetAutoNewQuestionTimer(on); }
  void SetPageScrollTimer(bool on) override { P().SetPageScrollTimer(on); }
  void StartButtonFlash(int tag) override { P().StartButtonFlash(tag); }
  void StopButtonFlash() override { P().StopButtonFlash(); }

  tBasicStaff* Staff(int w) const override { return P().Staff(w); }
  void SetStaffVisible(int w, bool v) override { P().SetStaffVisible(w, v); }
  void SetStaffClef(int clef) override { P().SetStaffClef(clef); }
  void SetStaffKey(bool chord, int mode, int key, bool nameShown) override {
    P().SetStaffKey(chord, mode, key, nameShown);
  }
  void ScrollStaff(int pos) override { P().ScrollStaff(pos); }
  void RepaintStaff(int which) override { P().RepaintStaff(which); }
  void MarkRhythmBar(int which, int bar) override { P().MarkRhythmBar(which, bar); }
  void HookRhythmStaff(IRhythmStaffTarget* target) override { P().HookRhythmStaff(target); }
  tPiano* Piano() const override { return P().Piano(); }
  tGuitar* Fretboard() const override { return P().Fretboard(); }
  int FretboardLowestPitch() const override { return P().FretboardLowestPitch(); }
  void KeepPianoRangeAround(int high, int low) override { P().KeepPianoRangeAround(high, low); }
  void ShowInstrumentTones(std::span<const tNoteEx> tones, int highest, int lowest) override {
    P().ShowInstrumentTones(tones, highest, lowest);
  }

  // Clap-animation ticks go to the exercise; a null exercise clears the handler, so a later tick
  // does nothing.
  void HookClapArea(tClapExercise* ex) override {
    tHmTimer* t = c_.Timers().Timer_ClapAni;
    if (ex)
      t->OnTimer = [ex] { ex->ClapAnimationTimer(); };
    else
      t->OnTimer = nullptr;
    P().HookClapArea(ex);
  }
  void SetClapPadActive(bool on) override { P().SetClapPadActive(on); }
  void FocusClapPad() override { P().FocusClapPad(); }
  bool ClapPadHasFocus() const override { return P().ClapPadHasFocus(); }
  void SetBarLights(const std::vector<std::string>& captions, int lit, const QImage& timeSignature) override {
    P().SetBarLights(captions, lit, timeSignature);
  }
  void SetBarDisplayVisible(bool on) override { P().SetBarDisplayVisible(on); }
  void RepaintMetronome() override { P().RepaintMetronome(); }
  void ProcessMessages() override { P().ProcessMessages(); }

  void SetABButtons(const std::string& a, const std::string& b, int pointSize) override {
    P().SetABButtons(a, b, pointSize);
  }
  void SetABFrame(bool isA, tFrameState state) override { P().SetABFrame(isA, state); }
  void HookABButtons(IABButtonsTarget* target) override { P().HookABButtons(target); }

 private:
  tHmtMainCommon& c_;
  mutable TNullExerciseScreen none_;
  int progress_ = 0;
};

// What Panel1 hands to the main window and this module: the score line,
// the undo action and the exercise timers.
class tPanelHost final : public IExerciseScreenHost {
 public:
  explicit tPanelHost(tHmtMainCommon& c) : c_(c) {}
  void SetScoreLabel(const std::string& text) override { SetLabel("Label_Score", text); }
  bool ScoreLabelVisible() const override {
    QLabel* l = c_.MainWindow() ? c_.MainWindow()->Label("Label_Score") : nullptr;
    // Without a main window or label this counts as visible, whereas the lent screen reports false
    // in that case.
    return !l || !l->isHidden();
  }
  void SetCorrectTotalLabel(const std::string& text) override { SetLabel("Label_CorrectTotal", text); }
  void SetProgressValue(int percent) override { c_.SetProgressValue(percent); }
  void SetUndoEnabled(bool on) override {
    if (QAction* a = c_.Action("Action_ExCtrl_Undo")) a->setEnabled(on);
  }
  bool UndoActionEnabled() const override {
    QAction* a = c_.Action("Action_ExCtrl_Undo");
    return a && a->isEnabled();
  }
  // -1 when there is no main window.
  int MainClientWidth() const override { return c_.MainWindow() ? c_.MainWindow()->ClientArea()->width() : -1; }
  void UpdateExerciseTime() override { c_.UpdateExerciseTime(); }
  bool QuestionTimeLimitRunning() const override { return c_.Timers().QuestionTimeLimitTimer->isActive(); }
  // The seconds are kept in the timer's Tag, and the timer is enabled only for a positive limit.
  void StartQuestionTimeLimit(int seconds) override {
    tHmTimer* t = c_.Timers().QuestionTimeLimitTimer;
    t->Tag = seconds;
    t->SetEnabled(seconds > 0);
  }
  // The lent screen binds Timer_AutoRepeatQuestion itself (AttachScreenExercise).
  void BindAutoRepeatQuestion(TExerciseBaseClass*) override {}
  void EnableAutoRepeatTimer() override { c_.Timers().AutoRepeatQuestionTimer->SetEnabled(true); }
  void StopClapAnimationTimer() override { c_.Timers().Timer_ClapAni->stop(); }
  // The tips window answers whether the tip is still wanted.
  bool ShowTip(int number) override { return c_.ShowTipWindow(number, false, true); }
  void SetAutoNewQuestionTimer(bool on) override { c_.Timers().AutoNewQuestTimer->SetEnabled(on); }
  void StopAutoRepeatTimer() override {
    c_.Timers().AutoRepeatQuestionTimer->stop();
    c_.Timers().Timer_AutoRepeatQuestion->stop();
  }
  // Never below 1 ms: 0 or a negative value becomes 1.
  void SetAutoRepeatInterval(int ms) override { c_.Timers().Timer_AutoRepeatQuestion->setInterval(std::max(ms, 1)); }
  void StopQuestionTimeLimit() override { c_.Timers().QuestionTimeLimitTimer->stop(); }
  void SetPageScrollTimer(bool on) override { c_.Timers().Timer_PageScroller->SetEnabled(on); }
  void RepaintMetronome() override {
    if (c_.MainWindow())
      if (QWidget* box = c_.MainWindow()->findChild<QWidget*>("PaintBox_Metronome")) box->update();
  }
  // The answer frame blinks Tag times.
  void StartButtonFlash(int tag) override {
    tHmTimer* t = c_.Timers().Timer_ButtonFlash;
    t->Tag = tag;
    t->SetEnabled(tag > 0);
  }
  void StopButtonFlash() override { c_.Timers().Timer_ButtonFlash->stop(); }
  // Harmonic, upwards, downwards: Checked is the index ticked (-1 keeps it).
  void SetPlayStyleActions(bool enabled, int checked) override {
    static const char* const names[3] = {"Action_Playstyle_Harm", "Action_Playstyle_Up", "Action_Playstyle_Down"};
    // Any checked index outside 0 to 2 ticks nothing, e.g. -1.
    for (int i = 0; i < 3; ++i)
      if (QAction* a = c_.Action(names[i])) {
        a->setEnabled(enabled);
        if (i == checked) a->setChecked(true);
      }
  }

 private:
  void SetLabel(const char* name, const std::string& text) {
    // Without a main window the text is dropped.
    if (!c_.MainWindow()) return;
    if (QLabel* l = c_.MainWindow()->Label(name)) l->setText(QString::fromStdString(text));
  }
  tHmtMainCommon& c_;
};

// ---------------------------------------------------------------------------

tHmtMainCommon* HmtMainCommon() { return g_common; }

// Order matters: the image lists are filled before the actions take icons from them, the actions
// exist before the timers and before the panel receives the five controls, panelHost_ comes before
// the lent screen, and g_common is set last.
tHmtMainCommon::tHmtMainCommon(tHmtKernel& kernel, QObject* parent)
    : QObject(parent), kernel_(kernel), impl_(std::make_unique<tImpl>()) {
  setObjectName("HmtMainCommon");
  il24_ = std::make_unique<tImageList>(24, 24);
  il18_ = std::make_unique<tImageList>(18, 18);
  il16_ = std::make_unique<tImageList>(16, 16);
  il18Disabled_ = std::make_unique<tImageList>(18, 18);
  FillImageLists(*il24_, *il18_, *il16_, *il18Disabled_);
  CreateActions();
  timers_ = std::make_unique<tExerciseTimers>(*this);
  // The skin the exercise screen draws from; a missing picture stops here.
  LoadSkinPictures();
  // Panel1: the exercise screen, kept here while no exercise is active.
  panelHost_ = std::make_unique<tPanelHost>(*this);
  // Created without a parent, so the destructor deletes it explicitly.
  auto* panel = new TExerciseScreenPanel(nullptr);
  panel->SetHost(panelHost_.get());
  panel->SetControlActions({Action("Action_ExCtrl_NewQuestion"), Action("Action_ExCtrl_RepeatQuestion"),
                            Action("Action_ExCtrl_Button3"), Action("Action_ExCtrl_Button4"),
                            Action("Action_ExCtrl_Stop")});
  panel1_ = panel;
  panelScreen_ = panel;
  // Forwards ticks to the panel's piano, and does nothing while it has none.
  PianoTimerTick = [panel] {
    if (tPiano* piano = panel->Piano()) piano->ButtonTimerTick();
  };
  lentScreen_ = std::make_unique<tLentScreen>(*this);
  ResultsWindowFlag = true;
  impl_->clapTarget = std::make_unique<TClapPadTarget>(kernel_);
  // The clap input gets the pad target only while the current exercise takes claps, otherwise
  // null.
  SetClapTarget([t = impl_->clapTarget.get()]() -> IClapInput* { return t->Exercise() ? t : nullptr; });
  g_common = this;
}

tHmtMainCommon::~tHmtMainCommon() {
  // Set first so UpdateExerciseTime and similar calls return at once; the timers are stopped so no
  // tick reaches a half-destroyed object.
  destroying_ = true;
  if (timers_)
    for (tHmTimer* t : timers_->All()) t->stop();
  SetClapTarget(nullptr);
  if (g_common == this) g_common = nullptr;
  // Panel1 may sit in the main window; it is ours in any case.
  delete panel1_;
}

void tHmtMainCommon::CreateActions() {
  // Exercises (1) may all be unticked, while clefs (2) and play styles (3) always keep one ticked.
  for (int g = 1; g <= 3; ++g) {
    impl_->groups[g] = new QActionGroup(this);
    impl_->groups[g]->setObjectName(QString("ActionGroup%1").arg(g));
    impl_->groups[g]->setExclusionPolicy(g == 1 ? QActionGroup::ExclusionPolicy::ExclusiveOptional
                                                : QActionGroup::ExclusionPolicy::Exclusive);
  }
  impl_->noteValues = new QActionGroup(this);
  impl_->noteValues->setObjectName("NoteValueGroup");

  auto make = [&](const tActionDef& d, bool noteTool) {
    auto* a = new QAction(this);
    a->setObjectName(d.Name);
    a->setText(d.English);
    a->setData(d.Tag);
    a->setProperty("TextNumber", d.Text);
    a->setProperty("HelpContext", d.HelpContext);
    a->setProperty("AutoCheck", bool(d.Flags & fAutoCheck));
    QList<QKeySequence> keys;
    // Each non-zero key becomes a shortcut, Key1 first so it is the primary one.
    if (d.Key1) keys << QKeySequence(QKeyCombination::fromCombined(d.Key1));
    if (d.Key2) keys << QKeySequence(QKeyCombination::fromCombined(d.Key2));
    a->setShortcuts(keys);  // active while the main window is the active window
    a->setCheckable(d.Flags & fCheckable);
    a->setChecked(d.Flags & fChecked);
    a->setEnabled(!(d.Flags & fDisabled));
    // A negative index means no icon. Note tools take theirs from the 18-pixel list, all other
    // actions from the 24-pixel one.
    const int image = noteTool ? NoteToolImageIndex(d.Name) : ActionImageIndex(d.Name);
    if (image >= 0) {
      const tImageList& il = noteTool ? *il18_ : *il24_;
      a->setIcon(QIcon(QPixmap::fromImage(il.Item(image))));
      a->setProperty("ImageIndex", image);
    }
    // Group 1 means the note-value group for note tools and the exercise group for main actions.
    if (noteTool && d.Group == 1) impl_->noteValues->addAction(a);
    else if (!noteTool && d.Group > 0) impl_->groups[d.Group]->addAction(a);
    impl_->defaults[a] = d.Handler;
    impl_->byName.insert(d.Name, a);
    connect(a, &QAction::triggered, this, [this, a](bool checked) {
      // An action that does not tick itself keeps its state on a click.
      if (a->isCheckable() && !a->property("AutoCheck").toBool()) a->setChecked(!checked);
      // Every click ends in RunHandler as a Click, after the tick was settled.
      RunHandler(a, tCallKind::Click);
    });
    return a;
  };
  // Both lists keep definition order.
  for (const tActionDef& d : ActionList1Defs()) actionList1_.push_back(make(d, false));
  for (const tActionDef& d : NoteToolDefs()) noteTools_.push_back(make(d, true));
}

// An unknown name gives null.
QAction* tHmtMainCommon::Action(const QString& name) const { return impl_->byName.value(name, nullptr); }

// A null or disabled action is skipped. Unlike a click, this changes no tick.
void tHmtMainCommon::Execute(QAction* action) {
  if (action && action->isEnabled()) RunHandler(action, tCallKind::Execute);
}

void tHmtMainCommon::SetActionHandler(const QString& name, std::function<void(QAction*, tCallKind)> handler) {
  // An unknown name stores nothing. A later call replaces the earlier override, and an empty
  // function falls back to the default handler.
  if (QAction* a = Action(name)) impl_->overrides[a] = std::move(handler);
}

// The override comes first, the default second; both run inside Guarded, so an exception ends in
// an error box.
void tHmtMainCommon::RunHandler(QAction* action, tCallKind how) {
  Guarded([&] {
    auto o = impl_->overrides.find(action);
    if (o != impl_->overrides.end() && o->second) return o->second(action, how);
    auto d = impl_->defaults.find(action);
    if (d != impl_->defaults.end() && d->second) (this->*(d->second))(action, how);
  });
}

void tHmtMainCommon::BindClick(const QString& name, std::function<void(QObject*)> handler) {
  // QHash::insert replaces a handler bound earlier under the same name.
  impl_->clicks.insert(name, std::move(handler));
}

bool tHmtMainCommon::HasBoundClick(const QString& name) const {
  auto it = impl_->clicks.find(name);
  // An empty function counts as unbound.
  return it != impl_->clicks.end() && *it;
}

bool tHmtMainCommon::RunBoundClick(const QString& name, QObject* sender) {
  auto it = impl_->clicks.find(name);
  if (it == impl_->clicks.end() || !*it) return false;
  // The copy keeps the function alive even if it rebinds its own name while running.
  auto fn = *it;  // the handler may rebind
  Guarded([&] { fn(sender); });
  return true;
}

// Shows the same box as the application's event delivery.
void tHmtMainCommon::Guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    ShowErrorBox(QStringLiteral("Custom Exception"), QString::fromUtf8(e.what()));
  } catch (...) {
    ShowErrorBox(QStringLiteral("Custom Exception"), QStringLiteral("Unknown error"));
  }
}

QTimer* tHmtMainCommon::Timer(const QString& name) const { return timers_->ByName(name); }

void tHmtMainCommon::SetDestroying() {
  destroying_ = true;
  for (tHmTimer* t : timers_->All()) t->stop();
}

tImageList& tHmtMainCommon::ImageList24x24() const { return *il24_; }
tImageList& tHmtMainCommon::ImageList18x18() const { return *il18_; }
tImageList& tHmtMainCommon::ImageList16x16() const { return *il16_; }
tImageList& tHmtMainCommon::ImageList18x18Disabled() const { return *il18Disabled_; }

IExerciseScreen* tHmtMainCommon::ExerciseScreen() const { return lentScreen_.get(); }

// Each setter is matched on its own, and the hooks receive every call at the end.
void tHmtMainCommon::CommonSetter(tCommonSetter which, int value) {
  if (which == tCommonSetter::AutoNewQuestionDelay) SetAutoNewQuestionDelay(value);
  if (which == tCommonSetter::AutoReplayDelay) SetAutoReplayDelay(value);
  // The answer inputs chosen for the exercise decide what its screen shows.
  if (which == tCommonSetter::AnswerInputMode)
    if (auto* panel = dynamic_cast<TExerciseScreenPanel*>(panel1_)) panel->SetAnswerInputMode(value);
  if (hooks_ && hooks_->CommonSetter) hooks_->CommonSetter(which, value);
}

bool tHmtMainCommon::ShowTipWindow(int number, bool cancelButton, bool defaultValue) {
  const QString platform = QGuiApplication::platformName();
  // On a headless platform without TipDialogRunner nothing is shown and defaultValue is returned.
  if (!TipDialogRunner && (platform == "offscreen" || platform == "minimal")) return defaultValue;
  QWidget* owner = main_;
  // The tip window follows the main window as owner and keeps its flags, plus Qt::Dialog.
  if (Tipform()->parentWidget() != owner) Tipform()->setParent(owner, Tipform()->windowFlags() | Qt::Dialog);
  return ::ShowTip(number, cancelButton, defaultValue);
}

// With an exercise, ticks call its ListenAgain; with null, the timers' own handler returns.
void tHmtMainCommon::AttachScreenExercise(TExerciseBaseClass* ex) {
  attached_ = ex;
  tHmTimer* t = timers_->Timer_AutoRepeatQuestion;
  if (ex)
    t->OnTimer = [ex] { ex->ListenAgain(); };
  else
    t->OnTimer = [this] { timers_->Timer_AutoRepeatQuestionTimer(); };
}

int tHmtMainCommon::NoteInputValue() const { return CurrentNoteValue; }
int tHmtMainCommon::NoteInputModifier() const { return int(NoteInputType); }

// ---------------------------------------------------------------------------
// Displays

void tHmtMainCommon::UpdateExerciseTime() {
  // The time is the accumulated AnswerTime plus the time since AnswerStart while a question is
  // open. With AnswerTime 12 and a start 3 s ago, 15 s is shown. The overview (exercise 0) shows
  // nothing.
  if (destroying_ || !main_) return;
  TExerciseBaseClass* ex = kernel_.CurrentExerciseObject();
  if (!ex || kernel_.CurrentExercise() < 1) return;
  double span = ex->AnswerTime;
  if (ex->AnswerStart > 0) span += ExerciseNow() - ex->AnswerStart;
  if (QLabel* l = main_->Label("Label_ExerciseTime")) l->setText(FormatDuration(false, true, span));
}

void tHmtMainCommon::Label_ExerciseTimeMouseMove() {
  if (destroying_ || !main_) return;
  TExerciseBaseClass* ex = kernel_.CurrentExerciseObject();
  QLabel* l = main_->Label("Label_ExerciseTime");
  if (!ex || !l || kernel_.CurrentExercise() < 1) return;
  // Before the first start, the tooltip shows a zero duration without the "Time:" prefix.
  if (ex->FirstStartTime <= 0) return l->setToolTip(FormatDuration(true, false, 0));
  double span = ex->AnswerTime;
  if (ex->AnswerStart > 0) span += ExerciseNow() - ex->AnswerStart;
  l->setToolTip(LanguageTextOr(4502, "Time") + QStringLiteral(": ") + FormatDuration(true, false, span));
}

void tHmtMainCommon::QuestionTimeOut() { QuestionTimeOut(kernel_.CurrentExercise()); }

void tHmtMainCommon::QuestionTimeOut(int n) {
  TExerciseBaseClass* ex = kernel_.Exercise(n);
  // Also returns for an unknown exercise number.
  if (!ex || ex->Answered) return;  // no open question: a late tick grades nothing
  ex->AnswerTimeUp();
}

// Without wired displays (a main window under test) the boxes still keep
// their values.
void tHmtMainCommon::SetMetronomeBeat(uint8_t a, uint8_t b) {
  if (!main_) return;
  // With wired displays the call goes there; otherwise a temporary TResultDisplays writes straight
  // into the main window.
  if (Displays) return Displays->SetMetronomeBeat(a, b);
  TResultDisplays(main_).SetMetronomeBeat(a, b);
}

void tHmtMainCommon::SetPitchMeterReading(int cents, int tone) {
  if (!main_) return;
  if (Displays) return Displays->SetPitchMeterReading(cents, tone);
  TResultDisplays(main_).SetPitchMeterReading(cents, tone);
}

void tHmtMainCommon::SetProgressValue(int percent) {
  if (!main_) return;
  if (Displays) return Displays->SetProgressValue(percent);
  TResultDisplays(main_).SetProgressValue(percent);
}

void tHmtMainCommon::SetAutoNewQuestionDelay(int seconds) {
  timers_->AutoNewQuestTimer->setInterval(tExerciseTimers::DelayInterval(seconds));
  // Ticks the item whose tag equals the seconds; a value not in the list unticks them all. The
  // hidden heading has the prefix as its name but is skipped, because it is not checkable.
  if (main_)
    for (QAction* a : main_->findChildren<QAction*>())
      if (a->objectName().startsWith("MenubSpin_AutoNewDelay") && a->isCheckable())
        a->setChecked(a->data().toInt() == seconds);
}

void tHmtMainCommon::SetAutoReplayDelay(int seconds) {
  // A replay delay of 0 would replay without pause: at least one second.
  timers_->AutoRepeatQuestionTimer->setInterval(tExerciseTimers::DelayInterval(std::max(1, seconds)));
  if (main_)
    for (QAction* a : main_->findChildren<QAction*>())
      if (a->objectName().startsWith("MenubSpin_AutoReplayDelay") && a->isCheckable())
        a->setChecked(a->data().toInt() == seconds);
}

// ---------------------------------------------------------------------------
// Action handlers

void tHmtMainCommon::DoesNothing(QAction*, tCallKind) {}

void tHmtMainCommon::Speed1Click(QAction* s, tCallKind) {
  // Ignored while the kernel is switching exercises.
  if (kernel_.Switching) return;
  kernel_.SelectExercise(TagOf(s));
}

// Commands 0 to 5 are the control actions' tags; any other number does nothing.
void RunExerciseControl(TExerciseBaseClass& ex, int command) {
  switch (command) {
    case 0: ex.NewQuestion(); break;
    case 1: ex.PlayQuestion(); break;
    case 2: ex.PlayAnswer(); break;
    case 3: ex.CheckAnswer(); break;
    case 4: ex.StopPlaying(true, true); break;
    case 5: ex.Undo(); break;
    default: break;
  }
}

// Pauses on construction and resumes on destruction, so every return path resumes the exercise.
tPausedExercise::tPausedExercise(tHmtKernel& k) : k_(k) { k_.PauseExercise(true); }
tPausedExercise::~tPausedExercise() { k_.PauseExercise(false); }

void tHmtMainCommon::Action_ExCtrl_NewQuestionExecute(QAction* s, tCallKind) {
  const int n = kernel_.CurrentExercise();
  TExerciseBaseClass* ex = kernel_.Exercise(n);
  // Only exercises 1 to 12 take controls.
  if (n < 1 || n > 12 || !ex) return;
  const int tag = TagOf(s);
  // True only for Stop; every other control, Undo included, clears it.
  StopPressed = tag == 4;
  RunExerciseControl(*ex, tag);
  // What the exercise changed (frames, elements, answer buttons) shows at once.
  if (auto* panel = dynamic_cast<TExerciseScreenPanel*>(panel1_)) panel->RefreshExerciseView();
}

// The tutor, user, results and report commands open windows of other
// modules; they install their commands with SetActionHandler.
void tHmtMainCommon::Action_Tutor_OpenExecute(QAction*, tCallKind) {}
void tHmtMainCommon::Action_Tutor_LessonInfoExecute(QAction*, tCallKind) {}
// Until their windows exist (the program installs them), the user
// information, the report, the set-up window and the high scores say so.
void tHmtMainCommon::Menub_UserinfoClick(QAction* s, tCallKind how) { NotAvailableExecute(s, how); }
void tHmtMainCommon::Menub_PrintClick(QAction* s, tCallKind how) { NotAvailableExecute(s, how); }
// The set-up window installs its own handler.
void tHmtMainCommon::Action_ExSetupExecute(QAction* s, tCallKind how) { NotAvailableExecute(s, how); }
// F1 in the main window opens the current exercise's help page.
void tHmtMainCommon::SpeedButton4Click(QAction*, tCallKind) { ShowHelpContext(CurrentHelpContext()); }

int tHmtMainCommon::CurrentHelpContext() const {
  const int n = kernel_.CurrentExercise();
  // Numbers outside 1 to 12 use entry 0, the overview; a missing or zero context becomes 10019.
  const QAction* a = Action(QString::fromLatin1(ControlName(kExerciseActionIds[n >= 1 && n <= 12 ? n : 0])));
  const int context = a ? a->property("HelpContext").toInt() : 0;
  return context ? context : 10019;
}

void tHmtMainCommon::Menub_HelpContentsClick() { ShowHelpContext(0); }

void tHmtMainCommon::HelpTheoryClick(const QAction* s) {
  static const int kPages[6] = {10039, 10042, 10043, 10045, 10046, 10044};
  const int tag = TagOf(s);
  // Tags outside 0 to 5 give context 0, the same page as Contents.
  ShowHelpContext(tag >= 0 && tag <= 5 ? kPages[tag] : 0);
}
void tHmtMainCommon::Action_MicrophoneTuneWizExecute(QAction*, tCallKind) {}
void tHmtMainCommon::Action_HighscoreExecute(QAction* s, tCallKind how) { NotAvailableExecute(s, how); }

// A null action gives an empty caption.
void tHmtMainCommon::NotAvailableExecute(QAction* s, tCallKind) { ShowNotAvailable(s ? s->text() : QString()); }

namespace {

bool HeadlessPlatform() {
  const QString p = QGuiApplication::platformName();
  return p == "offscreen" || p == "minimal";
}

}  // namespace

// The caption is cleaned for the message: "&Print results report..." becomes "Print results
// report". The exercise is paused while the box is open.
void tHmtMainCommon::ShowNotAvailable(const QString& itemCaption) {
  QString caption = itemCaption;
  caption.remove('&');
  while (caption.endsWith('.') || caption.endsWith(QChar(0x2026))) caption.chop(1);
  tPausedExercise paused(kernel_);
  ShowMessageBox(LanguageTextOr(5008, "Harmonaut"), caption.trimmed(),
                 QStringLiteral("This window is not available in this version of Harmonaut yet."), MB_OK);
}

const QStringList& tHmtMainCommon::NotAvailableItems() {
  // Always an empty list.
  static const QStringList items;
  return items;
}

bool tHmtMainCommon::RunSetupFileChooser(QString& fileName, bool save, bool& version4) {
  version4 = false;
  // An installed chooser takes over completely, version4 included.
  if (ChooseSetupFile) return ChooseSetupFile(fileName, save, version4);
  if (save) {
    // A folder alone (ending in a separator) proposes no name: the dialog
    // opens in it with the name field empty.
    if (fileName.isEmpty() || fileName.endsWith('/')) {
      const QString folder = fileName;
      fileName.clear();
      return RunSetupFileDialog(folder, fileName, false, version4);
    }
    // Otherwise the dialog opens in the file's folder and proposes its name.
    return RunSetupFileDialog(QFileInfo(fileName).absolutePath(), fileName, false, version4);
  }
  // Open needs a user; on a headless platform it fails.
  if (HeadlessPlatform()) return false;  // nobody could answer
  const QString folder = QString::fromStdString(ProgramSettingsRec.UserFolder.Str());
  const QString chosen = QFileDialog::getOpenFileName(main_, LanguageTextOr(10, "Open exercise set-up"), folder,
                                                      QStringLiteral("Harmonaut 5.0/4.0 (*.hmt)"));
  // An empty result means the dialog was cancelled.
  if (chosen.isEmpty()) return false;
  fileName = chosen;
  return true;
}

void tHmtMainCommon::Menub_LoadExSetupClick(QAction*, tCallKind) {
  QString file;
  bool version4 = false;
  if (kernel_.CurrentExercise() >= 1) {
    tPausedExercise paused(kernel_);
    if (!RunSetupFileChooser(file, false, version4)) return;
    RememberChooserFolder(file);
    // The controlled settings are applied only when loading succeeded.
    if (kernel_.LoadExerciseSetup(file.toStdString(), false)) kernel_.ApplyControlledSettings();
    return;
  }
  // On the start dialog the choice is the set-up of the next free practice.
  if (!RunSetupFileChooser(file, false, version4)) return;
  RememberChooserFolder(file);
  // From the start dialog: tutor mode is switched off, an autosave file clears NamedSetup, and any
  // other file is remembered, cut to 255 characters, as the set-up to open.
  ProgramSettingsRec.TutorModeOn = 0;
  if (CurrentUser) {
    const std::string name = file.toStdString();
    if (IsAutosaveFile(name)) {
      CurrentUser->User.NamedSetup = 0;
    } else {
      CurrentUser->User.LastSetupFile.Assign(name.substr(0, 255));
      CurrentUser->User.NamedSetup = 1;
      kernel_.SetupChosenToOpen = name;
    }
  }
  if (hooks_ && hooks_->RefreshTrainingModes) hooks_->RefreshTrainingModes();
  if (hooks_ && hooks_->SelectTrainingMode) hooks_->SelectTrainingMode();
}

void tHmtMainCommon::RememberChooserFolder(const QString& file) {
  const std::string folder = QFileInfo(file).absolutePath().toStdString() + "/";
  // A folder longer than 255 characters is not stored, and the previous one stays.
  if (folder.size() <= 255) ProgramSettingsRec.UserFolder.Assign(folder);
}

void tHmtMainCommon::Action_SaveExSetupExecute(QAction*, tCallKind) {
  const std::string& file = kernel_.SetupFileName;
  std::error_code ec;
  // Saves directly only into an existing file that is not the autosave file.
  if (!IsAutosaveFile(file) && std::filesystem::is_regular_file(file, ec)) {
    kernel_.SaveExerciseSetup(file, false);
    return;
  }
  // Without a set-up file on disk, Save is Save as.
  QAction* saveAs = Action("Action_SaveAsExSetup");
  // RunHandler rather than Execute, so Save as runs even while its action is disabled.
  if (saveAs) RunHandler(saveAs, tCallKind::Execute);
}

void tHmtMainCommon::Action_SaveAsExSetupExecute(QAction*, tCallKind) {
  tPausedExercise paused(kernel_);
  const std::string current = kernel_.SetupFileName;
  QString folder = QString::fromStdString(ProgramSettingsRec.UserFolder.Str());
  QString name;
  if (!IsAutosaveFile(current)) {
    const QFileInfo info(QString::fromStdString(ExpandCommonPath(current)));
    // A path of "." means a bare name, and the settings folder is kept.
    if (!info.path().isEmpty() && info.path() != ".") folder = info.path();
    name = info.fileName();
  }
  // The trailing '/' keeps folder + name a path; with no name, the chooser sees a folder alone and
  // leaves the name field empty.
  if (!folder.isEmpty() && !folder.endsWith('/')) folder += '/';
  QString file = folder + name;
  bool version4 = false;
  if (!RunSetupFileChooser(file, true, version4)) return;
  kernel_.SaveExerciseSetup(file.toStdString(), version4);
}

// Tutor mode follows the action's check. Executed without a click (the
// kernel leaving tutor mode when no tutor could be chosen), the action
// ticks itself over first, as a self-ticking action does.
void tHmtMainCommon::Action_TutorExecute(QAction* s, tCallKind how) {
  // tutorBusy_ stops re-entry when SetTutorMode executes this action again; tDone clears it on
  // every exit, exceptions included.
  if (tutorBusy_) return;
  if (how == tCallKind::Execute && s && s->isCheckable()) s->setChecked(!s->isChecked());
  tutorBusy_ = true;
  struct tDone {
    bool& f;
    ~tDone() { f = false; }
  } done{tutorBusy_};
  kernel_.SetTutorMode(false);
}

void tHmtMainCommon::Menub_ResetResultsClick(QAction*, tCallKind) {
  TExerciseBaseClass* ex = kernel_.CurrentExerciseObject();
  if (!ex) return;
  // The same least number of answers as when quitting or loading a set-up:
  // a shorter practice is reset without being stored.
  if (ex->Questions >= MinAnswersForResult(kernel_.TutorMode())) {
    // In tutor mode the results are always stored. Otherwise the user chooses: Cancel keeps the
    // practice, and No resets it without storing.
    int answer = IDYES;
    if (!kernel_.TutorMode())
      answer = kernel_.AskToStorePractices(LanguageTextOr(5008, "Harmonaut").toStdString(),
                                           LanguageTextOr(98, "Store the results of this practice?").toStdString(),
                                           std::string(), MB_YESNOCANCEL_QUESTION);
    if (answer == IDCANCEL) return;
    // One bit per exercise: ExNo 3 gives 0x0004.
    if (answer == IDYES) kernel_.StoreResults(uint16_t(1u << (ex->ExNo - 1)), kernel_.TutorMode(), false);
  }
  ex->AnswerStart = 1.0;
  ex->ResetExercise(true);
}

// The practice so far is shown as a preview at the end of the list; nothing
// is written. Every exercise without answers (stored or reset since the last
// look, the overview included) forgets its preview, so none shows twice.
void tHmtMainCommon::Action_ResultsExecute(QAction* s, tCallKind how) {
  uint16_t found = 0;
  // 0x0FFF covers exercises 1 to 12, bit n-1 for exercise n.
  kernel_.ExercisesWithAnswers(0x0FFF, 1, found);
  for (int n = 1; n <= 12; ++n)
    if (!((found >> (n - 1)) & 1)) kernel_.CurrentResults[size_t(n)].Head.Counts[0].Asked = 0;
  // Stored as a preview even when no results window exists.
  if (found) kernel_.StoreResults(found, kernel_.TutorMode(), true);
  if (!ShowResults) return NotAvailableExecute(s, how);
  tPausedExercise paused(kernel_);
  ShowResults(kernel_.CurrentExercise(), kernel_.RightUserMaintenance);
}

void tHmtMainCommon::Menub_AnswerMIDIinClick(QAction* s, tCallKind how) {
  QAction* midiIn = Action("Action_AnswerInput_MidiIn");
  QAction* remote = Action("Action_MIDIremote");
  // Tag 1 toggles MIDI answer input and Tag 2 MIDI remote. Any other tag, or a null action, only
  // reapplies the current state. The tick follows the setting, not the click.
  const int tag = s ? TagOf(s) : 0;
  if (tag == 1) {
    uint8_t& f = ProgramSettingsRec.MidiOptions.AnswerMidiIn;
    f = f ? 0 : 1;
    midiIn->setChecked(f != 0);
  } else if (tag == 2) {
    uint8_t& f = ProgramSettingsRec.MidiOptions.MidiRemoteOn;
    f = f ? 0 : 1;
    remote->setChecked(f != 0);
  }
  QWidget* led = main_ ? main_->findChild<QWidget*>("Shape_MidiInLED") : nullptr;
  // Input runs while either switch is on.
  if (midiIn->isChecked() || remote->isChecked()) {
    if (led) led->show();
    kernel_.Devices().StartMidiInput(kernel_.CurrentExercise());
    // Switched on by the user with no port to listen to: said at once, not
    // left to a lamp that never lights.
    if (how == tCallKind::Click && (tag == 1 || tag == 2) && (!MidiIn() || !MidiIn()->Ready())) {
      tPausedExercise paused(kernel_);
      ShowMessageBox(LanguageTextOr(5008, "Harmonaut"), QStringLiteral("No MIDI input port was found."),
                     QStringLiteral("Connect a MIDI keyboard (and start its driver), then switch MIDI input on "
                                    "again."),
                     MB_OK);
    }
  } else {
    kernel_.Devices().StopMidiInput();
    if (led) led->hide();
  }
}

void tHmtMainCommon::Action_AnswerInput_StaffExecute(QAction*, tCallKind) {
  uint8_t modes = 0;
  // Bits: buttons 1, piano 2, fretboard 4, staff 8; staff and piano together give 10. They are
  // stored for exercises 1 to 12 only.
  if (Action("Action_AnswerInput_Buttons")->isChecked()) modes |= 1;
  if (Action("Action_AnswerInput_Piano")->isChecked()) modes |= 2;
  if (Action("Action_AnswerInput_Guitar")->isChecked()) modes |= 4;
  if (Action("Action_AnswerInput_Staff")->isChecked()) modes |= 8;
  const int n = kernel_.CurrentExercise();
  if (n >= 1 && n <= 12) {
    ProgramSettingsRec.AnswerModes[n - 1] = modes;
    CommonSetter(tCommonSetter::AnswerInputMode, modes);
  }
}

void tHmtMainCommon::Action_AnswerInput_MicrophoneExecute(QAction* s, tCallKind how) {
  QAction* mic = Action("Action_AnswerInput_Microphone");
  // Only a click records the user's choice; an Execute, such as the retry after a failed start,
  // does not.
  if (how == tCallKind::Click) kernel_.MicAnswerChosen = mic->isChecked();
  const int n = kernel_.CurrentExercise();
  const bool toneExercise = ExTraits(n).PendingAnswerTone;
  QWidget* tuner = main_ ? main_->findChild<QWidget*>("ToolWin_Pitchtuner") : nullptr;
  if (mic->isChecked()) {
    // The set-up wizard runs first when the microphone was never set up, with the exercise paused
    // meanwhile.
    if (!ProgramSettingsRec.Wave.MicrophoneSetUp) {
      kernel_.PauseExercise(true);
      Execute(Action("Action_MicrophoneTuneWiz"));
      kernel_.PauseExercise(false);
    }
    if (kernel_.Devices().StartMicInput(n)) {
      if (tuner) tuner->setVisible(toneExercise);
    } else {
      mic->setChecked(false);  // starting failed: the action stays unticked
      // With the action now unticked, this handler runs again and takes the switch-off path below.
      Execute(mic);
    }
    return;
  }
  const int mode = kernel_.Devices().MicInputMode();
  // The exercise the microphone served is taken from the device, not from the current exercise.
  if (ExTraits(mode).PendingAnswerTone)
    if (const tExerciseClassEntry* e = ExerciseClassOf(mode))
      if (e->MicrophoneTone)
        if (TExerciseBaseClass* ex = kernel_.Exercise(mode)) e->MicrophoneTone(*ex, 0);  // commits the pending tone
  kernel_.Devices().StopMicInput();
  if (main_)
    if (QWidget* bar = main_->findChild<QWidget*>("ProgressBar_WavePeak")) bar->setProperty("value", 0);
  if (tuner) tuner->hide();
}

void tHmtMainCommon::SpeedButton12Click(QAction*, tCallKind how) {
  QAction* visible = Action("Action_MetronomeVisible");
  QAction* sound = Action("Action_MetronomeSound");
  // A click flips the setting, while Execute only applies it.
  if (how == tCallKind::Click) ProgramSettingsRec.SpeedBarFlag = ProgramSettingsRec.SpeedBarFlag ? 0 : 1;
  visible->setChecked(ProgramSettingsRec.SpeedBarFlag != 0);
  const int n = kernel_.CurrentExercise();
  if (main_)
    if (QWidget* w = main_->findChild<QWidget*>("ToolWin_Metronome"))
      w->setVisible(visible->isChecked() && ExTraits(n).PlaysRhythms);
  // The metronome is never both silent and hidden.
  if (!visible->isChecked() && !sound->isChecked()) {
    ProgramSettingsRec.Metronome = 1;
    // Each of the two handlers turns the other on via Execute, which does not flip. The other side
    // then finds its partner on and stops, so the pair cannot loop.
    MetroClick(sound, tCallKind::Execute);
  }
}

void tHmtMainCommon::MetroClick(QAction*, tCallKind how) {
  QAction* visible = Action("Action_MetronomeVisible");
  QAction* sound = Action("Action_MetronomeSound");
  if (how == tCallKind::Click) ProgramSettingsRec.Metronome = ProgramSettingsRec.Metronome ? 0 : 1;
  sound->setChecked(ProgramSettingsRec.Metronome != 0);
  // The sequencer sounds the metronome track's clicks only while told to
  // (and tells the clap detector of them only then): silent from the
  // program's start until this hands it the setting.
  kernel_.Devices().SetMetronomeSound(ProgramSettingsRec.Metronome != 0);
  if (!visible->isChecked() && !sound->isChecked()) {
    ProgramSettingsRec.SpeedBarFlag = 1;
    SpeedButton12Click(visible, tCallKind::Execute);
  }
}

void tHmtMainCommon::Menub_ViewToolStandardClick(QAction* s, tCallKind) {
  const int tag = TagOf(s);
  // Tags 0 to 17 index the tool-bar rows, with byte 21 as the flag. These actions do not tick
  // themselves, so the tick is set from the flag.
  if (tag < 0 || tag >= 18) return;
  uint8_t& flag = ProgramSettingsRec.ToolBars[tag][21];
  flag = flag ? 0 : 1;
  s->setChecked(flag != 0);
  // Tags at or above kToolWindowCount change only the setting.
  if (main_ && tag < kToolWindowCount) {
    if (Displays) Displays->SetToolWindowVisible(tag, flag != 0);
    else if (QWidget* w = main_->ToolWindowTable[tag]) w->setVisible(flag != 0);
  }
}

void tHmtMainCommon::Action_View_LockToolbExecute(QAction* s, tCallKind) {
  ProgramSettingsRec.LockToolbars = s->isChecked() ? 1 : 0;
  if (main_)
    for (QToolBar* t : main_->findChildren<QToolBar*>()) t->setMovable(!s->isChecked());
}

void tHmtMainCommon::Action_Clef_DoubleExecute(QAction* s, tCallKind) {
  const int n = kernel_.CurrentExercise();
  const int tag = TagOf(s);
  // One clef byte per clef group (1..3) in the settings record.
  if (n >= 1 && n <= 12 && kClefGroup[n] >= 1 && kClefGroup[n] <= 3)
    ProgramSettingsRec.ProgressionDisplay[kClefGroup[n] - 1] = uint8_t(tag);
  // On the instrument exercises the answer staff takes the clef at once.
  if (tag == 6 || !dynamic_cast<tInstrumentExercise*>(kernel_.Exercise(n))) return;
  TSheet* staff = dynamic_cast<TSheet*>(lentScreen_->Staff(1));
  if (!staff) return;
  tClefType clef = staff->Clef;
  switch (tag) {
    // Tag 1 keeps the lower clef, so single F becomes double F and anything else double G. Tag 2
    // does the reverse, so double F becomes single F.
    case 1: clef = staff->Clef == ctSingleF ? ctDoubleF : ctDoubleG; break;
    case 2: clef = staff->Clef == ctDoubleF ? ctSingleF : ctSingleG; break;
    case 3: clef = ctSingleG; break;
    case 4: clef = ctSingleF; break;
    case 5: clef = ctSingleC; break;
    default: break;
  }
  lentScreen_->SetStaffClef(clef);
}

void tHmtMainCommon::Action_Playstyle_HarmExecute(QAction* s, tCallKind) {
  // The exercises read the play mode from the ticked play-style action.
  (void)s;
}

void tHmtMainCommon::Action_Note_RubberExecute(QAction* s, tCallKind) {
  const int tag = TagOf(s);
  // A new value stores its tag; clicking the current value ticks it again if it was unticked.
  if (tag != CurrentNoteValue) {
    CurrentNoteValue = tag;
  } else if (!s->isChecked()) {
    s->setChecked(true);  // a note value stays chosen
  }
  kernel_.UpdateNoteCursor();
}

void tHmtMainCommon::Action_Note_RestToggleExecute(QAction*, tCallKind) {
  QAction* dotted = Action("Action_Note_DotToggle");
  QAction* triplet = Action("Action_Note_TripletToggle");
  NoteInputRest = Action("Action_Note_RestToggle")->isChecked();
  // Dotted and triplet exclude each other: ticking one unticks the other, and NoteInputType
  // follows whichever changed. The rest toggle stays independent.
  if (dotted->isChecked() != (NoteInputType == ntDotted)) {
    NoteInputType = dotted->isChecked() ? ntDotted : ntNormal;
    if (dotted->isChecked()) triplet->setChecked(false);
    kernel_.UpdateNoteInputActions();
  }
  if (triplet->isChecked() != (NoteInputType == ntTriplet)) {
    NoteInputType = triplet->isChecked() ? ntTriplet : ntNormal;
    if (triplet->isChecked()) dotted->setChecked(false);
    kernel_.UpdateNoteInputActions();
  }
  kernel_.UpdateNoteCursor();
}

void tHmtMainCommon::Action_Note_TiedExecute(QAction* s, tCallKind) {
  NoteInputTie = s->isChecked();
  kernel_.UpdateNoteInputActions();
  kernel_.UpdateNoteCursor();
}

void tHmtMainCommon::Action_Note_SharpExecute(QAction* s, tCallKind) {
  const int tag = TagOf(s);
  // Unticks all five and sets the accidental to 0, meaning none.
  auto clearAll = [&] {
    for (const char* n : kAccidentalActions) Action(n)->setChecked(false);
    NoteInputAccidental = 0;
    kernel_.ClearAccidentalActions();
  };
  // A different accidental replaces the current one; clicking the current one again clears them
  // all.
  if (tag != NoteInputAccidental) {
    clearAll();
    NoteInputAccidental = tag;
    s->setChecked(true);
  } else {
    clearAll();
  }
}

void tHmtMainCommon::Action_Note_MouseAccidentalsExecute(QAction* s, tCallKind) {
  ProgramSettingsRec.MouseAccidentals = s->isChecked() ? 1 : 0;
  NoteInputMouseAccidentals = s->isChecked();
  kernel_.ClearAccidentalActions();
  kernel_.UpdateNoteInputActions();
}

// ---------------------------------------------------------------------------
// Binding of the main window's tool bars and buttons

void tHmtMainCommon::BindMainWindowActions(THarmonautMain& main) {
  // Until this runs, main_ is null, and labels, displays and menu ticks are left alone.
  main_ = &main;
  // A missing bar is skipped, a {nullptr, nullptr} pair is a separator, and unknown action names
  // are left out.
  auto addTools = [&](QToolBar* bar, std::initializer_list<std::pair<const char*, const char*>> items) {
    if (!bar) return;
    // A bar whose tools stand in columns holds them there.
    if (auto* columns = dynamic_cast<TToolColumns*>(
            bar->findChild<QWidget*>(bar->objectName() + "_Columns", Qt::FindDirectChildrenOnly))) {
      columns->Clear();
      for (const auto& [tool, action] : items)
        if (!tool)
          columns->AddSeparator();
        else if (QAction* a = Action(action))
          columns->AddAction(a, tool);
      return;
    }
    // Cleared first, so binding again adds no duplicates.
    bar->clear();
    for (const auto& [tool, action] : items) {
      if (!tool) {
        bar->addSeparator();
        continue;
      }
      QAction* a = Action(action);
      if (!a) continue;
      bar->addAction(a);
      // The button gets the tool's name, so it can be found by name.
      if (QWidget* w = bar->widgetForAction(a)) w->setObjectName(tool);
    }
  };
  // The standard tool bar, the exercises in their display order.
  addTools(main.ToolBar("TBXToolbar1"),
           {{"Toolb_load", "Action_LoadExSetup"},
            {"Toolb_tutor", "Action_Tutor"},
            {nullptr, nullptr},
            {"Toolb_overview", "Action_Overview"},
            {nullptr, nullptr},
            {"Toolb_IntvComp", "Action_Ex3_IntvComp"},
            {"Toolb_IntvID", "Action_Ex2_IntvID"},
            {"TBXItem70", "Action_Ex12_IntvSing"},
            {"Toolb_ChordID", "Action_Ex1_ChordID"},
            {"Toolb_ChordInv", "Action_Ex7_ChordINV"},
            {"Toolb_ChordProg", "Action_Ex10_ChordProg"},
            {"Toolb_Scales", "Action_Ex8_Scales"},
            {"Toolb_RhythmRead", "Action_Ex5_RhythmRead"},
            {"Toolb_RhythmImit", "Action_Ex4_RhythmImit"},
            {"TBXItem23", "Action_Ex11_RhythmNotate"},
            {"Toolb_RhythmCorr", "Action_Ex6_RhythmCorr"},
            {"Toolb_MelodicDict", "Action_Ex9_MelodyDict"},
            {nullptr, nullptr},
            {"Toolb_Statistic", "Action_Results"},
            {"Toolb_UserStat", "Action_UsersStatistics"},
            {"Toolb_ExSetup", "Action_ExSetup"},
            {"Toolb_TutorEdit", "Action_TutorEdit"},
            {nullptr, nullptr},
            {"Toolb_Help", "Action_HelpContext"}});
  addTools(main.ToolBar("Toolwin_Noteinput"),
           {{"Toolb_NoteRubber", "Action_Note_Rubber"},
            {"Toolb_NoteWhole", "Action_Note_whole"},
            {"Toolb_NoteHalf", "Action_Note_half"},
            {"Toolb_NoteQuarter", "Action_Note_quarter"},
            {"Toolb_NoteEighth", "Action_Note_eighth"},
            {"Toolb_NoteSixteenth", "Action_Note_Sixteenth"},
            {"Toolb_Note32th", "Action_Note_32th"},
            {nullptr, nullptr},
            {"Toolb_NoteRest", "Action_Note_RestToggle"},
            {"Toolb_NoteDotted", "Action_Note_DotToggle"},
            {"Toolb_NoteTriplet", "Action_Note_TripletToggle"},
            {nullptr, nullptr},
            {"Toolb_NoteTied", "Action_Note_Tied"},
            {nullptr, nullptr},
            {"Toolb_NoteDoubleflat", "Action_Note_Doubleflat"},
            {"Toolb_NoteFlat", "Action_Note_Flat"},
            {"Toolb_NoteNatural", "Action_Note_Natural"},
            {"Toolb_NoteSharp", "Action_Note_Sharp"},
            {"Toolb_NoteDoublesharp", "Action_Note_Doublesharp"}});
  addTools(main.ToolBar("ToolWin_SpeedButtons"),
           {{"Toolb_MetronomeSound", "Action_MetronomeSound"},
            {"Toolb_MetronomeVisible", "Action_MetronomeVisible"},
            {"Toolb_PlayHarmonic", "Action_Playstyle_Harm"},
            {"Toolb_PlayUp", "Action_Playstyle_Up"},
            {"Toolb_PlayDown", "Action_Playstyle_Down"}});
  addTools(main.ToolBar("ToolWin_AnswerInputButtons"),
           {{"Toolb_AnswerStaff", "Action_AnswerInput_Staff"},
            {"Toolb_AnswerGuitar", "Action_AnswerInput_Guitar"},
            {"Toolb_AnswerPiano", "Action_AnswerInput_Piano"},
            {"Toolb_AnswerButtons", "Action_AnswerInput_Buttons"}});
  // Two existing tool buttons take the MIDI and microphone actions as their default actions.
  if (auto* b = main.findChild<QToolButton*>("TBXItem8")) b->setDefaultAction(Action("Action_AnswerInput_MidiIn"));
  if (auto* b = main.findChild<QToolButton*>("TBXItem11")) b->setDefaultAction(Action("Action_AnswerInput_Microphone"));
  // The exercise buttons carry their exercise's help context.
  if (QToolBar* bar = main.ToolBar("TBXToolbar1"))
    for (QAction* a : bar->actions())
      if (QWidget* w = bar->widgetForAction(a)) w->setProperty("HelpContext", a->property("HelpContext"));
}
