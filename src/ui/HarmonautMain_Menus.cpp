// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu of THarmonautMain and the tool-bar pop-up, built from one
// row list per menu: items that carry a common-module action, items of the
// window's own (their clicks run the handlers bound by name), check items,
// hidden items, separators; the radio groups and the delay items of the
// option menus.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include "theory/ScreenGuitar.h"
#include "ui/HarmonautMain.h"
#include "ui/HmtMainCommon.h"
#include "ui/ReadableKeys.h"

// The row kinds AddRows knows: a common-module action, a plain item whose click goes to a handler
// bound under its name, a checkable item, an item created invisible, and a separator that may
// carry a name.
enum tMenuRowKind : uint8_t { rkAction, rkItem, rkCheck, rkHidden, rkSeparator };

// One entry of a menu: its kind, its name and, for an action item, the
// action's name, else the English caption (the language replaces it).
struct tMenuRow {
  // Decides how AddRows builds the row.
  tMenuRowKind Kind;
  // The object name of the item; for an action row it becomes one more alias of the action, and
  // for a separator it may be null.
  const char* Name;
  // Null only for separators.
  const char* Value;
  // Stored as the item's data(); only I() sets it, every other helper leaves 0.
  int Tag;
};

namespace {

// Value is the common module's action name; the item name only becomes an alias of that action.
constexpr tMenuRow A(const char* item, const char* action) { return {rkAction, item, action, 0}; }
// The tag defaults to 0 and ends up in data(), where a bound handler can read it back.
constexpr tMenuRow I(const char* name, const char* text, int tag = 0) { return {rkItem, name, text, tag}; }
constexpr tMenuRow C(const char* name, const char* text) { return {rkCheck, name, text, 0}; }
// The caption defaults to an empty string; the item exists and can be found by name but starts
// hidden.
constexpr tMenuRow H(const char* name, const char* text = "") { return {rkHidden, name, text, 0}; }
// A null name leaves the separator unnamed; a name lets other code find it, as with
// TBXSeparatorItem36.
constexpr tMenuRow Sep(const char* name = nullptr) { return {rkSeparator, name, nullptr, 0}; }

// The delay items' seconds; the replay delays leave out 0.
constexpr int kDelaySeconds[] = {0, 1, 2, 3, 5, 7, 9, 12, 15, 20, 30};

}  // namespace

// Creates a plain item owned by the window, with the tag in data(). Its click is routed through
// RunBoundClick under its object name, so it does nothing until a handler is bound under that
// name. The returned action is never null, which AddRows relies on for check and hidden rows.
QAction* THarmonautMain::Item(QMenu* menu, const char* name, const QString& text, int tag) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  a->setData(tag);
  menu->addAction(a);
  // The name is copied into a QString now because callers pass buffers that die right after the
  // call, such as the QByteArray names built in the delay and tuning loops.
  const QString n = QString::fromLatin1(name);
  // RunBoundClick returns false when nothing is bound, and that result is dropped here, so the
  // click of an unbound item is silently ignored.
  connect(a, &QAction::triggered, this, [this, a, n] { common_.RunBoundClick(n, a); });
  return a;
}

// A menu item that carries a common-module action: the item is the action
// itself; its own name is kept as the action's alias.
QAction* THarmonautMain::Bound(QMenu* menu, const char* itemName, const char* actionName) {
  // Returns null when the common module has no action of that name; AddRows then adds nothing for
  // that row.
  QAction* a = common_.Action(actionName);
  if (!a) return nullptr;
  menu->addAction(a);
  // One action can sit in several menus (the tool-bar actions appear both in Options > Toolbars
  // and in the pop-up), so each item name is appended to "ItemNames" rather than replacing it.
  QStringList aliases = a->property("ItemNames").toStringList();
  aliases << QString::fromLatin1(itemName);
  a->setProperty("ItemNames", aliases);
  return a;
}

// Placement depends on the parent: a QMenu gets the new menu as a submenu, and any other widget
// (the menu bar is passed) puts it on the menu bar.
QMenu* THarmonautMain::SubMenu(QWidget* parentMenu, const char* name, const QString& title) {
  auto* m = new QMenu(title, parentMenu);
  m->setObjectName(name);
  // The menu's own entry gets the name plus "_Item", so the entry in the parent can be found apart
  // from the menu itself.
  m->menuAction()->setObjectName(QString(name) + "_Item");
  GiveReadableKeys(m);
  if (auto* pm = qobject_cast<QMenu*>(parentMenu)) pm->addMenu(m);
  else menuBar()->addMenu(m);
  return m;
}

// Rows are added in list order, so a list's order is the order on screen. Check and hidden rows
// are ordinary items changed after creation and keep their tag.
void THarmonautMain::AddRows(QMenu* menu, std::initializer_list<tMenuRow> rows) {
  for (const tMenuRow& r : rows) {
    switch (r.Kind) {
      case rkAction: Bound(menu, r.Name, r.Value); break;
      case rkItem: Item(menu, r.Name, r.Value, r.Tag); break;
      case rkCheck: Item(menu, r.Name, r.Value, r.Tag)->setCheckable(true); break;
      case rkHidden: Item(menu, r.Name, r.Value, r.Tag)->setVisible(false); break;
      case rkSeparator:
        // The separator is added in the if-initializer before the name is tested, so an unnamed
        // Sep() still adds one.
        if (QAction* s = menu->addSeparator(); r.Name) s->setObjectName(r.Name);
        break;
    }
  }
}

// Radio items Tag 0, 1, ... in one group; the first is checked.
QActionGroup* THarmonautMain::AddRadioItems(QMenu* menu, const char* groupName,
                                            std::initializer_list<std::pair<const char*, const char*>> items) {
  // The group is owned by the menu and goes with it. A QActionGroup is exclusive by default, so
  // ticking one item unticks the others.
  auto* g = new QActionGroup(menu);
  g->setObjectName(groupName);
  int tag = 0;
  for (const auto& [name, text] : items) {
    QAction* a = Item(menu, name, text, tag);
    a->setCheckable(true);
    // `tag++ == 0` ticks only the first item and advances the tag, so each tag is the item's
    // position: "Twice" in the play-limit list gets Tag 2.
    a->setChecked(tag++ == 0);
    g->addAction(a);
  }
  return g;
}

// The hidden heading, then the delay items (their group follows the
// heading's enabled state): Prefix2, Prefix4, ... Prefix20, Prefix30.
void THarmonautMain::AddDelayItems(QMenu* menu, const char* heading, bool withZero, void (THarmonautMain::*click)(QAction*)) {
  // The heading is a hidden, non-checkable item named exactly `heading`. The delay setters skip it
  // because they only tick checkable items.
  Item(menu, heading, "Delay")->setVisible(false);
  auto* g = new QActionGroup(menu);
  // The group name is the heading plus "_Items", e.g. MenubSpin_AutoNewDelay_Items.
  g->setObjectName(QString(heading) + "_Items");
  int i = 0;
  for (int seconds : kDelaySeconds) {
    if (seconds == 0 && !withZero) continue;
    // Names count by position, not by seconds: position i gives 2*(i+1) for the first ten, then
    // 30. With zero, 0 s is Prefix2 and 30 s is Prefix30. Without it, 1 s is Prefix2 and 30 s, at
    // position 9, is Prefix20, so no Prefix30 item exists.
    const QByteArray name = QString("%1%2").arg(heading).arg(i < 10 ? 2 * (i + 1) : 30).toLatin1();
    // The tag is the delay in seconds. SetAutoNewQuestionDelay and SetAutoReplayDelay compare it
    // with their value to tick the matching item.
    QAction* a = Item(menu, name.constData(), QString("After %1 seconds").arg(seconds), seconds);
    a->setCheckable(true);
    g->addAction(a);
    // Each delay item thus runs two things on a click: the bound-click route set up by Item and
    // the given member function, which receives the item.
    connect(a, &QAction::triggered, this, [this, a, click] { (this->*click)(a); });
    ++i;
  }
}

// Builds the menu bar from left to right, since menus appear in the order SubMenu is called. Item
// names are the keys that bound clicks and lookups use, so renaming an item unbinds it.
void THarmonautMain::CreateMenus() {
  // The menu bar is named so that other code can find it by name.
  menuBar()->setObjectName("TBXToolbar2");

  QMenu* file = SubMenu(menuBar(), "Menu_File", "File");
  AddRows(file, {A("Menub_LoadExSetup", "Action_LoadExSetup"), A("Menub_SaveExSetup", "Action_SaveExSetup"),
                 A("TBXItem25", "Action_SaveAsExSetup"), A("Menub_Print", "Action_Print"), Sep(),
                 A("Menub_Tutor", "Action_Tutor"), A("TBXItem14", "Action_Tutor_Open"),
                 A("TBXItem27", "Action_Tutor_LessonInfo"), Sep(), A("Menub_Userinfo", "Action_LoginUserInfo")});
  // The export items carry tags 7, 6 and 14 in data() for their bound handlers; the e-mail tutor
  // item starts hidden.
  AddRows(SubMenu(file, "Menu_Export", "Export"),
          {H("Menub_EmailTutor", "E-mail tutor..."), I("Menub_ExportEmail", "Export by e-mail...", 7),
           I("Menub_ExportDisk", "Export to disk...", 6), I("Menub_ExportAdvanced", "Advanced export...", 14), Sep(),
           I("Menub_ExportResults", "Export results...")});
  AddRows(SubMenu(file, "Menu_Import", "Import"), {I("Menub_ImportUser", "Import user...")});
  AddRows(file, {Sep(), I("Menub_ShowGuitarTuner", "Guitar tuner..."), Sep()});
  // Quitting is an ordinary, visible item here.
  QAction* quit = Item(file, "Menub_ExitHarmonaut", "Quit");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  // With QuitRole, Qt moves the item into the application menu on macOS.
  quit->setMenuRole(QAction::QuitRole);
  // Quit has two routes. Item's own connection runs a handler bound under "Menub_ExitHarmonaut".
  // This one closes the window only when no such handler is bound, so a bound handler takes over
  // quitting.
  connect(quit, &QAction::triggered, this, [this] {
    if (!common_.HasBoundClick("Menub_ExitHarmonaut")) close();
  });

  // The exercises in display order.
  AddRows(SubMenu(menuBar(), "Menu_Exercises", "Exercises"),
          {A("Menu_Ex3", "Action_Ex3_IntvComp"), A("Menu_Ex2", "Action_Ex2_IntvID"),
           A("TBXItem71", "Action_Ex12_IntvSing"), A("Menu_Ex1", "Action_Ex1_ChordID"),
           A("Menu_Ex7", "Action_Ex7_ChordINV"), A("Menu_Ex10", "Action_Ex10_ChordProg"),
           A("Menu_Ex8", "Action_Ex8_Scales"), A("Menu_Ex5", "Action_Ex5_RhythmRead"),
           A("Menu_Ex4", "Action_Ex4_RhythmImit"), A("TBXItem22", "Action_Ex11_RhythmNotate"),
           A("Menu_Ex6", "Action_Ex6_RhythmCorr"), A("Menu_Ex9", "Action_Ex9_MelodyDict"), Sep(),
           A("Menub_Overview", "Action_Overview")});

  // Called here so that Settings sits between Exercises and Answer input on the bar.
  CreateSettingsMenu();

  QMenu* input = SubMenu(menuBar(), "Menu_AnswerInput", "Answer input");
  AddRows(input, {A("Menub_AnswerStaff", "Action_AnswerInput_Staff"), A("Menub_AnswerGuitar", "Action_AnswerInput_Guitar"),
                  A("Menub_AnswerPiano", "Action_AnswerInput_Piano"), A("Menub_AnswerName", "Action_AnswerInput_Buttons"),
                  Sep(), A("Menub_AnswerMIDIin", "Action_AnswerInput_MidiIn"),
                  A("Menub_AnswerMic", "Action_AnswerInput_Microphone"), Sep()});
  // The thirteen tunings (captions from the language), then the two switches.
  QMenu* tunings = SubMenu(input, "Menub_GuitarTunings", "Fretboard tuning");
  // The group is exclusive by default, and no tuning is ticked here.
  auto* tuningGroup = new QActionGroup(tunings);
  tuningGroup->setObjectName("Menub_GuitarTunings_Items");
  for (int row = 0; row < StringTuningRows; ++row) {
    // Names run from Menub_GuitarTuning0 upwards, and each tag is the row.
    const QByteArray name = QString("Menub_GuitarTuning%1").arg(row).toLatin1();
    QAction* a = Item(tunings, name.constData(), StringTuningCaption(row), row);
    a->setCheckable(true);
    tuningGroup->addAction(a);
  }
  // The two switches come after the group but are not in it, so they toggle on their own.
  AddRows(tunings, {Sep(), C("Menub_Guitar_Lefthanded", "Left-handed"), C("Menub_Guitar_ShowDots", "Show fret dots")});

  AddRows(SubMenu(menuBar(), "Menu_Control", "Control"),
          {A("Menub_Newquestion", "Action_ExCtrl_NewQuestion"), A("Menub_Playquestion", "Action_ExCtrl_RepeatQuestion"),
           A("Menub_Playselected", "Action_ExCtrl_Button3"), A("Menub_Answer", "Action_ExCtrl_Button4"),
           A("Menub_Stop", "Action_ExCtrl_Stop"), Sep(), A("Menu_Undo", "Action_ExCtrl_Undo"),
           I("Menu_PlayTonic", "Play the tonic")});

  QMenu* notation = SubMenu(menuBar(), "Menu_Notation", "Notation");
  // Only the Notation menu's entry on the bar starts disabled; its items are still created and
  // bound.
  notation->menuAction()->setEnabled(false);
  AddRows(notation, {A("TBXItem42", "Action_Note_Rubber"), A("TBXItem41", "Action_Note_whole"),
                     A("TBXItem40", "Action_Note_half"), A("TBXItem39", "Action_Note_quarter"),
                     A("TBXItem38", "Action_Note_eighth"), A("TBXItem46", "Action_Note_Sixteenth"),
                     A("TBXItem45", "Action_Note_32th"), Sep(), A("TBXItem50", "Action_Note_RestToggle"),
                     A("TBXItem49", "Action_Note_DotToggle"), A("TBXItem4", "Action_Note_TripletToggle"), Sep(),
                     A("TBXItem30", "Action_Note_Tied"), Sep()});
  QMenu* addInterval = SubMenu(notation, "Menu_AddInterval", "Add interval");
  {
    // Indexed by 8 - tag for the upward items, so the tag counts steps: Tag 1 is "Second", Tag 7
    // "Octave", Tag 8 "Ninth".
    static const char* const kIntervals[] = {"Ninth", "Octave", "Seventh", "Sixth", "Fifth",
                                             "Fourth", "Third", "Second"};
    for (int tag = 8; tag >= 1; --tag) {
      const QByteArray name = QString("Menub_AddInterval_Up%1").arg(tag).toLatin1();
      // Upward items are created in the order Tag 8 down to 1, named Menub_AddInterval_Up8 to Up1.
      Item(addInterval, name.constData(), QString("%1 above").arg(kIntervals[8 - tag]), tag);
    }
    // Prime has Tag 0 and sits between the upward and downward halves.
    Item(addInterval, "TBXItem61", "Prime", 0);
    addInterval->addSeparator();
    for (int tag = -1; tag >= -8; --tag) {
      const QByteArray name = QString("Menub_AddInterval_Down%1").arg(-tag).toLatin1();
      // Downward items use 8 + tag: Tag -3 gives index 5, "Fourth below", named
      // Menub_AddInterval_Down3. Their tags are negative, while their names carry the positive
      // count.
      Item(addInterval, name.constData(), QString("%1 below").arg(kIntervals[8 + tag]), tag);
    }
  }
  AddRows(notation, {Sep(), A("TBXItem37", "Action_Note_Doubleflat"), A("TBXItem36", "Action_Note_Flat"),
                     A("TBXItem32", "Action_Note_Natural"), A("TBXItem34", "Action_Note_Sharp"),
                     A("TBXItem33", "Action_Note_Doublesharp"), Sep(), A("TBXItem31", "Action_Note_MouseAccidentals")});

  AddRows(SubMenu(menuBar(), "Menu_Results", "Results"),
          {A("TBXItem85", "Action_Results"), A("TBXItem76", "Action_Highscore"), A("TBXItem88", "Action_UsersStatistics"),
           Sep(), A("Menub_ResetResults", "Action_ResetResults"), I("Menub_Deleteresults", "Delete old results...")});

  QMenu* options = SubMenu(menuBar(), "Menu_Options", "Options");
  AddRows(options, {I("Menub_Programsettings", "Program settings..."), I("Menub_MidiDevices", "MIDI devices..."),
                    A("TBXItem24", "Action_MicrophoneTuneWiz"), Sep()});
  AddRows(SubMenu(options, "Menub_ViewSpeedbars", "Toolbars"),
          {A("Menub_ViewToolStandard", "Action_ViewToolb_Standard"), A("Menub_ViewToolResult", "Action_ViewToolb_Result"),
           A("Menub_ViewToolSpeed", "Action_ViewToolb_Speed"), A("Menub_ViewToolExtra", "Action_ViewToolb_Extra"),
           A("Menub_ViewToolNotes", "Action_ViewToolb_Notes")});
  // The separator of the user-maintenance items shows and hides with them.
  AddRows(options, {Sep("TBXSeparatorItem36"), H("Menub_UserMaintenance", "User maintenance..."),
                    H("Menub_Classmaintenance", "Class maintenance..."), H("Menub_Administration", "Administration..."),
                    Sep(), I("Menub_MIDIallnotesoff", "All MIDI notes off"),
                    I("Menub_ResetMIDIctrl", "Reset MIDI controllers"), A("Menub_MIDIremote", "Action_MIDIremote")});

  QMenu* help = SubMenu(menuBar(), "Menu_Help", "Help");
  // TBXItem79 is a hidden item with an empty caption.
  AddRows(help, {I("Menub_HelpContents", "Contents"), A("Menub_Contexthelp", "Action_HelpContext"), H("TBXItem79")});
  // The theory tags 1 to 5 lie within the range HelpTheoryClick maps to pages (0 to 5).
  AddRows(SubMenu(help, "Menub_Theoryhelp", "Music theory"),
          {I("Menub_HelpTheoryIntervals", "Interval theory", 1), I("Menub_HelpTheoryIntervalsID", "Identifying intervals", 2),
           I("Menub_HelpTheoryScales", "Scale theory", 5), I("Menub_HelpTheoryChords", "Chord theory", 3),
           I("Menub_HelpTheoryChordProg", "Chord progression theory", 4)});
  // Menub_DebugInfo is created hidden, with an empty caption.
  AddRows(help, {I("Menub_HelpKbShortcuts", "Keyboard shortcuts"), Sep(), I("Menub_HarmonautProductSuite", "Editions..."),
                 Sep(), I("Menub_CheckForUpdate", "Check for updates..."), I("Menub_HarmonautWeb", "Harmonaut on the web"),
                 I("Menub_BugsAndSuggestions", "Bugs and suggestions..."), Sep(), I("Menub_About", "About Harmonaut..."),
                 H("Menub_DebugInfo")});

  // The tool-bar pop-up menu.
  auto* popup = new QMenu(this);
  popup->setObjectName("TBXPopupMenu1");
  GiveReadableKeys(popup);
  // It carries the same view actions as Options > Toolbars, so both menus show one shared check
  // state per tool bar.
  AddRows(popup, {A("TBXItem20", "Action_ViewToolb_Standard"), A("TBXItem19", "Action_ViewToolb_Result"),
                  A("TBXItem18", "Action_ViewToolb_Speed"), A("TBXItem17", "Action_ViewToolb_Extra"),
                  A("TBXItem75", "Action_ViewToolb_Notes"), Sep(), A("TBXItem15", "Action_View_LockToolb")});
}

// Builds the Settings menu; CreateMenus calls it after the Exercises menu, which fixes its place
// on the bar.
void THarmonautMain::CreateSettingsMenu() {
  QMenu* set = SubMenu(menuBar(), "Menub_ExerciseSettings", "Settings");
  AddRows(set, {A("TBXItem78", "Action_ExSetup"), A("TBXItem77", "Action_TutorEdit"), Sep()});

  QMenu* autoNew = SubMenu(set, "Menub_AutoNewQuestion", "Automatic new question");
  // Tags 0, 1 and 2; "Off" starts ticked.
  AddRadioItems(autoNew, "Menub_AutoNew_Group",
                {{"Menub_AutoNew_Disabled", "Off"}, {"Menub_AutoNew_IfCorrect", "Only after a right answer"},
                 {"Menub_AutoNew_Always", "Always"}});
  autoNew->addSeparator();
  // The new-question delay may be zero, so a new question can follow at once.
  AddDelayItems(autoNew, "MenubSpin_AutoNewDelay", true, &THarmonautMain::MenubSpin_AutoNewDelayClick);

  QMenu* replay = SubMenu(set, "Menub_ReplayQuestion", "Replay question");
  AddRows(replay, {C("Menub_AutoReplayQuestion", "Replay automatically"), Sep()});
  // The replay delays start at one second, which matches SetAutoReplayDelay's lower bound of one
  // second.
  AddDelayItems(replay, "MenubSpin_AutoReplayDelay", false, &THarmonautMain::MenubSpin_AutoReplayDelay2Click);

  AddRadioItems(SubMenu(set, "Menub_ReplayQuestionLimit", "Play question at most"), "Menub_PlayQuestionLimit_Items",
                {{"Menub_PlayQuestionNoLimit", "No limit"}, {"Menub_PlayQuestionOnce", "Once"},
                 {"Menub_PlayQuestion2times", "Twice"}, {"Menub_PlayQuestion3times", "3 times"}});

  QMenu* time = SubMenu(set, "Menub_AnswerTimeLimit", "Answer time limit");
  {
    auto* g = new QActionGroup(time);
    g->setObjectName("Menub_AnswerTimeLimit_Items");
    // Built by hand rather than with AddRadioItems because each tag is the seconds, not the
    // position: Menub_AnswerTimeLimit45 has Tag 45, and only "No limit" (0) starts ticked.
    for (int s : {0, 2, 4, 6, 10, 15, 20, 30, 45, 60}) {
      const QByteArray name = QString("Menub_AnswerTimeLimit%1").arg(s).toLatin1();
      QAction* a = Item(time, name.constData(), s ? QString("%1 seconds").arg(s) : QString("No limit"), s);
      a->setCheckable(true);
      a->setChecked(s == 0);
      g->addAction(a);
    }
  }
  AddRadioItems(SubMenu(set, "Menub_Autoanswer", "Automatic answer"), "Menub_AutoAnswer_Items",
                {{"Menub_AutoAnswer_Disabled", "Off"}, {"Menub_AutoAnswer_ToneCount", "When all tones are entered"},
                 {"Menub_AutoAnswer_CorrectCount", "When the answer is right"}});
  AddRows(set, {C("Menub_AutoShowRhythm", "Show the rhythm after the answer"), Sep(),
                C("Menub_PlayLeadIn", "Play a lead-in bar"),
                C("Menub_PlayRhythmwithmetronome", "Play the rhythm with the metronome"),
                C("Menub_ClapRhythmWithMetronome", "Clap with the metronome"),
                C("Menub_EvaluateNoteLength", "Evaluate note lengths")});
  AddRadioItems(SubMenu(set, "Menub_NoteIdentification", "Note identification"), "Menub_NoteID_Items",
                {{"Menub_NoteIDAbsolute", "Absolute"}, {"Menub_NoteIDAnyoctave", "Any octave"},
                 {"Menub_NoteIDRelative", "Relative"}});
  AddRadioItems(SubMenu(set, "Menub_Tonenaming", "Tone names"), "Menub_Tonenaming_Items",
                {{"Menub_Tonenaming_Standard", "Letter names"}, {"Menub_Tonenaming_FixedDo", "Fixed do"},
                 {"Menub_Tonenaming_MovableDo", "Movable do"}});
  AddRows(SubMenu(set, "Menu_Clef", "Clef"),
          {A("Menu_Clef_Double", "Action_Clef_Double"), A("Menu_Clef_Single", "Action_Clef_Single"),
           A("TBXItem95", "Action_Clef_G"), A("TBXItem94", "Action_Clef_F"), A("Menub_Clef_C", "Action_Clef_C"),
           A("Menu_Clef_Text", "Action_Clef_Text")});
  AddRows(set, {C("Menub_PlayToneOnClick", "Play a tone on click"), C("Menub_ShowKeySignature", "Show the key signature"),
                C("Menub_Showkeyname", "Show the key name"), C("Menub_ShowFirstTone", "Show the first tone"), Sep()});
  QMenu* speed = SubMenu(set, "Menub_Speed", "Tempo");
  // The Tempo submenu's entry is hidden; the menu still holds the tempo action.
  speed->menuAction()->setVisible(false);
  AddRows(speed, {A("Menub_SpinEditSpeed", "Action_TempoChange")});
  AddRows(set, {A("Menub_ShowMetronome", "Action_MetronomeVisible"), A("Menub_Playmetronome", "Action_MetronomeSound"),
                A("TBXItem28", "Action_Playstyle_Harm"), A("TBXItem26", "Action_Playstyle_Up"),
                A("TBXItem21", "Action_Playstyle_Down")});
}
