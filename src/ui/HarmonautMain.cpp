#include "ui/HarmonautMain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "audio/WindowMessages.h"
#include "data/DataAxs.h"
#include "kernel/HmtKernel_unit.h"
#include "theory/PaintBox.h"
#include "ui/Cursors.h"
#include "ui/ExerciseTimers.h"
#include "ui/HmtMainCommon.h"
#include "ui/UiColors.h"

namespace {

// A paint box whose Tag holds what it shows; its paint handler is bound
// when the displays are wired.
TPaintBox* MakePaintBox(const char* name, QWidget* parent, QSize size) {
  auto* b = new TPaintBox(parent);
  b->setObjectName(name);
  b->setFixedSize(size);
  return b;
}

// The MIDI-in lamp: a small round shape filled with its Brush colour.
class TShapeWidget final : public QWidget {
 public:
  TShapeWidget(const char* name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(12, 12);
    setProperty("Brush", HmColor::ColorFromBgr(0x008000));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(property("Brush").value<QColor>());
    p.drawEllipse(QRectF(1.5, 1.5, width() - 3, height() - 3));
  }
};

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

QToolBar* MakeToolBar(const char* name, QWidget* parent) {
  auto* t = new QToolBar(parent);
  t->setObjectName(name);
  t->setIconSize(QSize(24, 24));
  t->setFloatable(false);
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------

THarmonautMain::THarmonautMain(tHmtKernel& kernel, tHmtMainCommon& common, QWidget* parent)
    : QMainWindow(parent), kernel_(kernel), common_(common) {
  setObjectName("HarmonautMain");
  setWindowTitle("Harmonaut Studio");
  setMinimumSize(811, 650);
  setAcceptDrops(true);
  resize(960, 700);
  common_.SetMainWindow(this);

  client_ = new QWidget(this);
  client_->setObjectName("ClientArea");
  auto* clientLayout = new QVBoxLayout(client_);
  clientLayout->setContentsMargins(0, 0, 0, 0);
  setCentralWidget(client_);

  CreateMenus();
  CreateToolBars();

  // FormCreate.
  SetWindowShortcuts();
  disabledToolImages_ = std::make_unique<tImageList>(24, 24);
  const tImageList& il24 = common_.ImageList24x24();
  for (int i = 0; i < il24.Count(); ++i) {
    QImage img = il24.Item(i);
    MakeDisabledBitmap(img, 0xFF00FF);
    disabledToolImages_->Add(img);
  }
  // The tool pictures show their own disabled look.
  for (QAction* a : common_.ActionList1()) {
    const int index = a->property("ImageIndex").isValid() ? a->property("ImageIndex").toInt() : -1;
    if (index < 0 || index >= disabledToolImages_->Count()) continue;
    QIcon icon = a->icon();
    icon.addPixmap(QPixmap::fromImage(disabledToolImages_->Item(index)), QIcon::Disabled);
    a->setIcon(icon);
  }
  const tImageList& il18d = common_.ImageList18x18Disabled();
  for (QAction* a : common_.NoteToolActions()) {
    const int index = a->property("ImageIndex").isValid() ? a->property("ImageIndex").toInt() : -1;
    if (index < 0 || index >= il18d.Count()) continue;
    QIcon icon = a->icon();
    icon.addPixmap(QPixmap::fromImage(il18d.Item(index)), QIcon::Disabled);
    a->setIcon(icon);
  }
  common_.BindMainWindowActions(*this);
  if (auto* pic = findChild<QLabel*>("Toolb_SpinEditSpeedImage"))
    pic->setPixmap(QPixmap::fromImage(common_.ImageList18x18Disabled().Item(kImage18Speed)));
  MainWindowPoster().SetReceiver(this);
  if (QAction* a = findChild<QAction*>("Menub_ShowGuitarTuner")) a->setVisible(false);

  ToolWindowTable[0] = findChild<QWidget*>("ToolWin_Main");
  ToolWindowTable[1] = findChild<QWidget*>("ToolWin_Metronome");
  ToolWindowTable[2] = findChild<QWidget*>("ToolWin_Pitchtuner");
  ToolWindowTable[4] = findChild<QWidget*>("ToolWin_Results");
  ToolWindowTable[5] = findChild<QWidget*>("ToolWin_Speed");
  ToolWindowTable[6] = findChild<QWidget*>("ToolWin_AnswerInput");
  ToolWindowTable[7] = findChild<QWidget*>("Toolwin_Noteinput");

  qApp->installEventFilter(this);
}

THarmonautMain::~THarmonautMain() {
  // Nothing of the exercise timers runs from here on.
  common_.SetDestroying();
  qApp->removeEventFilter(this);
  MainWindowPoster().SetReceiver(nullptr);
  // Panels lent to the client area go back to their owners.
  ShowInClientArea(nullptr);
  if (QWidget* p = common_.Panel1(); p && p->parent() == client_) {
    p->hide();
    p->setParent(nullptr);
  }
  common_.SetMainWindow(nullptr);
}

QMenu* THarmonautMain::Menu(const QString& name) const { return findChild<QMenu*>(name); }
QToolBar* THarmonautMain::ToolBar(const QString& name) const { return findChild<QToolBar*>(name); }
QLabel* THarmonautMain::Label(const QString& name) const { return findChild<QLabel*>(name); }

// ---------------------------------------------------------------------------
// Menus

QAction* THarmonautMain::Item(QMenu* menu, const char* name, const QString& text, int tag) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  a->setData(tag);
  menu->addAction(a);
  const QString n = QString::fromLatin1(name);
  connect(a, &QAction::triggered, this, [this, a, n] { common_.RunBoundClick(n, a); });
  return a;
}

// A menu item that carries a common-module action: the item is the action
// itself; its own name is kept as the action's alias.
QAction* THarmonautMain::Bound(QMenu* menu, const char* itemName, const char* actionName) {
  QAction* a = common_.Action(actionName);
  if (!a) return nullptr;
  menu->addAction(a);
  QStringList aliases = a->property("ItemNames").toStringList();
  aliases << QString::fromLatin1(itemName);
  a->setProperty("ItemNames", aliases);
  return a;
}

void THarmonautMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("TBXToolbar2");
  auto sub = [&](QWidget* parentMenu, const char* name, const QString& title) {
    auto* m = new QMenu(title, parentMenu);
    m->setObjectName(name);
    m->menuAction()->setObjectName(QString(name) + "_Item");
    if (auto* pm = qobject_cast<QMenu*>(parentMenu)) pm->addMenu(m);
    else bar->addMenu(m);
    return m;
  };

  // File
  QMenu* file = sub(bar, "Menu_File", "File");
  Bound(file, "Menub_LoadExSetup", "Action_LoadExSetup");
  Bound(file, "Menub_SaveExSetup", "Action_SaveExSetup");
  Bound(file, "TBXItem25", "Action_SaveAsExSetup");
  Bound(file, "Menub_Print", "Action_Print");
  file->addSeparator();
  Bound(file, "Menub_Tutor", "Action_Tutor");
  Bound(file, "TBXItem14", "Action_Tutor_Open");
  Bound(file, "TBXItem27", "Action_Tutor_LessonInfo");
  file->addSeparator();
  Bound(file, "Menub_Userinfo", "Action_LoginUserInfo");
  QMenu* exp = sub(file, "Menu_Export", "Export");
  Item(exp, "Menub_EmailTutor", "E-mail tutor...")->setVisible(false);
  Item(exp, "Menub_ExportEmail", "Export by e-mail...", 7);
  Item(exp, "Menub_ExportDisk", "Export to disk...", 6);
  Item(exp, "Menub_ExportAdvanced", "Advanced export...", 14);
  exp->addSeparator();
  Item(exp, "Menub_ExportResults", "Export results...");
  QMenu* imp = sub(file, "Menu_Import", "Import");
  Item(imp, "Menub_ImportUser", "Import user...");
  file->addSeparator();
  Item(file, "Menub_ShowGuitarTuner", "Guitar tuner...");
  file->addSeparator();
  // Quitting is an ordinary, visible item here.
  QAction* quit = Item(file, "Menub_ExitHarmonaut", "Quit");
  quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, this, [this] {
    if (!common_.HasBoundClick("Menub_ExitHarmonaut")) close();
  });

  // Exercises, in display order.
  QMenu* exs = sub(bar, "Menu_Exercises", "Exercises");
  static const struct { const char* Item; const char* Action; } kExerciseItems[] = {
      {"Menu_Ex3", "Action_Ex3_IntvComp"},    {"Menu_Ex2", "Action_Ex2_IntvID"},
      {"TBXItem71", "Action_Ex12_IntvSing"},  {"Menu_Ex1", "Action_Ex1_ChordID"},
      {"Menu_Ex7", "Action_Ex7_ChordINV"},    {"Menu_Ex10", "Action_Ex10_ChordProg"},
      {"Menu_Ex8", "Action_Ex8_Scales"},      {"Menu_Ex5", "Action_Ex5_RhythmRead"},
      {"Menu_Ex4", "Action_Ex4_RhythmImit"},  {"TBXItem22", "Action_Ex11_RhythmNotate"},
      {"Menu_Ex6", "Action_Ex6_RhythmCorr"},  {"Menu_Ex9", "Action_Ex9_MelodyDict"}};
  for (const auto& e : kExerciseItems) Bound(exs, e.Item, e.Action);
  exs->addSeparator();
  Bound(exs, "Menub_Overview", "Action_Overview");

  // Exercise settings
  QMenu* set = sub(bar, "Menub_ExerciseSettings", "Settings");
  Bound(set, "TBXItem78", "Action_ExSetup");
  Bound(set, "TBXItem77", "Action_TutorEdit");
  set->addSeparator();
  auto radio = [&](QMenu* m, const char* groupName) {
    auto* g = new QActionGroup(m);
    g->setObjectName(groupName);
    return g;
  };
  auto radioItem = [&](QMenu* m, QActionGroup* g, const char* name, const QString& text, int tag) {
    QAction* a = Item(m, name, text, tag);
    a->setCheckable(true);
    g->addAction(a);
    return a;
  };
  QMenu* autoNew = sub(set, "Menub_AutoNewQuestion", "Automatic new question");
  QActionGroup* gNew = radio(autoNew, "Menub_AutoNew_Group");
  radioItem(autoNew, gNew, "Menub_AutoNew_Disabled", "Off", 0)->setChecked(true);
  radioItem(autoNew, gNew, "Menub_AutoNew_IfCorrect", "Only after a right answer", 1);
  radioItem(autoNew, gNew, "Menub_AutoNew_Always", "Always", 2);
  autoNew->addSeparator();
  {
    // The hidden heading, then the delay items (their group follows the
    // heading's enabled state).
    Item(autoNew, "MenubSpin_AutoNewDelay", "Delay")->setVisible(false);
    QActionGroup* g = radio(autoNew, "MenubSpin_AutoNewDelay_Items");
    static const int kSeconds[] = {0, 1, 2, 3, 5, 7, 9, 12, 15, 20, 30};
    static const char* const kNames[] = {
        "MenubSpin_AutoNewDelay2",  "MenubSpin_AutoNewDelay4",  "MenubSpin_AutoNewDelay6",
        "MenubSpin_AutoNewDelay8",  "MenubSpin_AutoNewDelay10", "MenubSpin_AutoNewDelay12",
        "MenubSpin_AutoNewDelay14", "MenubSpin_AutoNewDelay16", "MenubSpin_AutoNewDelay18",
        "MenubSpin_AutoNewDelay20", "MenubSpin_AutoNewDelay30"};
    for (int i = 0; i < 11; ++i) {
      QAction* a = radioItem(autoNew, g, kNames[i], QString("After %1 seconds").arg(kSeconds[i]), kSeconds[i]);
      connect(a, &QAction::triggered, this, [this, a] { MenubSpin_AutoNewDelayClick(a); });
    }
  }
  QMenu* replay = sub(set, "Menub_ReplayQuestion", "Replay question");
  QAction* autoReplay = Item(replay, "Menub_AutoReplayQuestion", "Replay automatically");
  autoReplay->setCheckable(true);
  replay->addSeparator();
  {
    Item(replay, "MenubSpin_AutoReplayDelay", "Delay")->setVisible(false);
    QActionGroup* g = radio(replay, "MenubSpin_AutoReplayDelay_Items");
    static const int kSeconds[] = {1, 2, 3, 5, 7, 9, 12, 15, 20, 30};
    static const char* const kNames[] = {
        "MenubSpin_AutoReplayDelay2",  "MenubSpin_AutoReplayDelay4",  "MenubSpin_AutoReplayDelay6",
        "MenubSpin_AutoReplayDelay8",  "MenubSpin_AutoReplayDelay10", "MenubSpin_AutoReplayDelay12",
        "MenubSpin_AutoReplayDelay14", "MenubSpin_AutoReplayDelay16", "MenubSpin_AutoReplayDelay18",
        "MenubSpin_AutoReplayDelay20"};
    for (int i = 0; i < 10; ++i) {
      QAction* a = radioItem(replay, g, kNames[i], QString("After %1 seconds").arg(kSeconds[i]), kSeconds[i]);
      connect(a, &QAction::triggered, this, [this, a] { MenubSpin_AutoReplayDelay2Click(a); });
    }
  }
  QMenu* limit = sub(set, "Menub_ReplayQuestionLimit", "Play question at most");
  {
    QActionGroup* g = radio(limit, "Menub_PlayQuestionLimit_Items");
    radioItem(limit, g, "Menub_PlayQuestionNoLimit", "No limit", 0)->setChecked(true);
    radioItem(limit, g, "Menub_PlayQuestionOnce", "Once", 1);
    radioItem(limit, g, "Menub_PlayQuestion2times", "Twice", 2);
    radioItem(limit, g, "Menub_PlayQuestion3times", "3 times", 3);
  }
  QMenu* time = sub(set, "Menub_AnswerTimeLimit", "Answer time limit");
  {
    QActionGroup* g = radio(time, "Menub_AnswerTimeLimit_Items");
    for (int s : {0, 2, 4, 6, 10, 15, 20, 30, 45, 60}) {
      const QByteArray name = QString("Menub_AnswerTimeLimit%1").arg(s).toLatin1();
      QAction* a = radioItem(time, g, name.constData(), s ? QString("%1 seconds").arg(s) : QString("No limit"), s);
      if (s == 0) a->setChecked(true);
    }
  }
  QMenu* autoAnswer = sub(set, "Menub_Autoanswer", "Automatic answer");
  {
    QActionGroup* g = radio(autoAnswer, "Menub_AutoAnswer_Items");
    radioItem(autoAnswer, g, "Menub_AutoAnswer_Disabled", "Off", 0)->setChecked(true);
    radioItem(autoAnswer, g, "Menub_AutoAnswer_ToneCount", "When all tones are entered", 1);
    radioItem(autoAnswer, g, "Menub_AutoAnswer_CorrectCount", "When the answer is right", 2);
  }
  auto check = [&](QMenu* m, const char* name, const QString& text) {
    QAction* a = Item(m, name, text);
    a->setCheckable(true);
    return a;
  };
  check(set, "Menub_AutoShowRhythm", "Show the rhythm after the answer");
  set->addSeparator();
  check(set, "Menub_PlayLeadIn", "Play a lead-in bar");
  check(set, "Menub_PlayRhythmwithmetronome", "Play the rhythm with the metronome");
  check(set, "Menub_ClapRhythmWithMetronome", "Clap with the metronome");
  check(set, "Menub_EvaluateNoteLength", "Evaluate note lengths");
  QMenu* noteId = sub(set, "Menub_NoteIdentification", "Note identification");
  {
    QActionGroup* g = radio(noteId, "Menub_NoteID_Items");
    radioItem(noteId, g, "Menub_NoteIDAbsolute", "Absolute", 0)->setChecked(true);
    radioItem(noteId, g, "Menub_NoteIDAnyoctave", "Any octave", 1);
    radioItem(noteId, g, "Menub_NoteIDRelative", "Relative", 2);
  }
  QMenu* naming = sub(set, "Menub_Tonenaming", "Tone names");
  {
    QActionGroup* g = radio(naming, "Menub_Tonenaming_Items");
    radioItem(naming, g, "Menub_Tonenaming_Standard", "Letter names", 0)->setChecked(true);
    radioItem(naming, g, "Menub_Tonenaming_FixedDo", "Fixed do", 1);
    radioItem(naming, g, "Menub_Tonenaming_MovableDo", "Movable do", 2);
  }
  QMenu* clef = sub(set, "Menu_Clef", "Clef");
  Bound(clef, "Menu_Clef_Double", "Action_Clef_Double");
  Bound(clef, "Menu_Clef_Single", "Action_Clef_Single");
  Bound(clef, "TBXItem95", "Action_Clef_G");
  Bound(clef, "TBXItem94", "Action_Clef_F");
  Bound(clef, "Menub_Clef_C", "Action_Clef_C");
  Bound(clef, "Menu_Clef_Text", "Action_Clef_Text");
  check(set, "Menub_PlayToneOnClick", "Play a tone on click");
  check(set, "Menub_ShowKeySignature", "Show the key signature");
  check(set, "Menub_Showkeyname", "Show the key name");
  check(set, "Menub_ShowFirstTone", "Show the first tone");
  set->addSeparator();
  QMenu* speed = sub(set, "Menub_Speed", "Tempo");
  speed->menuAction()->setVisible(false);
  Bound(speed, "Menub_SpinEditSpeed", "Action_TempoChange");
  Bound(set, "Menub_ShowMetronome", "Action_MetronomeVisible");
  Bound(set, "Menub_Playmetronome", "Action_MetronomeSound");
  Bound(set, "TBXItem28", "Action_Playstyle_Harm");
  Bound(set, "TBXItem26", "Action_Playstyle_Up");
  Bound(set, "TBXItem21", "Action_Playstyle_Down");

  // Answer input
  QMenu* input = sub(bar, "Menu_AnswerInput", "Answer input");
  Bound(input, "Menub_AnswerStaff", "Action_AnswerInput_Staff");
  Bound(input, "Menub_AnswerGuitar", "Action_AnswerInput_Guitar");
  Bound(input, "Menub_AnswerPiano", "Action_AnswerInput_Piano");
  Bound(input, "Menub_AnswerName", "Action_AnswerInput_Buttons");
  input->addSeparator();
  Bound(input, "Menub_AnswerMIDIin", "Action_AnswerInput_MidiIn");
  Bound(input, "Menub_AnswerMic", "Action_AnswerInput_Microphone");
  input->addSeparator();
  QMenu* tunings = sub(input, "Menub_GuitarTunings", "Fretboard tuning");
  tunings->addSeparator();
  check(tunings, "Menub_Guitar_Lefthanded", "Left-handed");
  check(tunings, "Menub_Guitar_ShowDots", "Show fret dots");

  // Control
  QMenu* control = sub(bar, "Menu_Control", "Control");
  Bound(control, "Menub_Newquestion", "Action_ExCtrl_NewQuestion");
  Bound(control, "Menub_Playquestion", "Action_ExCtrl_RepeatQuestion");
  Bound(control, "Menub_Playselected", "Action_ExCtrl_Button3");
  Bound(control, "Menub_Answer", "Action_ExCtrl_Button4");
  Bound(control, "Menub_Stop", "Action_ExCtrl_Stop");
  control->addSeparator();
  Bound(control, "Menu_Undo", "Action_ExCtrl_Undo");
  Item(control, "Menu_PlayTonic", "Play the tonic");

  // Notation
  QMenu* notation = sub(bar, "Menu_Notation", "Notation");
  notation->menuAction()->setEnabled(false);
  static const struct { const char* Item; const char* Action; } kNoteItems[] = {
      {"TBXItem42", "Action_Note_Rubber"},     {"TBXItem41", "Action_Note_whole"},
      {"TBXItem40", "Action_Note_half"},       {"TBXItem39", "Action_Note_quarter"},
      {"TBXItem38", "Action_Note_eighth"},     {"TBXItem46", "Action_Note_Sixteenth"},
      {"TBXItem45", "Action_Note_32th"},       {nullptr, nullptr},
      {"TBXItem50", "Action_Note_RestToggle"}, {"TBXItem49", "Action_Note_DotToggle"},
      {"TBXItem4", "Action_Note_TripletToggle"}, {nullptr, nullptr},
      {"TBXItem30", "Action_Note_Tied"},       {nullptr, nullptr}};
  for (const auto& e : kNoteItems) {
    if (e.Item) Bound(notation, e.Item, e.Action);
    else notation->addSeparator();
  }
  QMenu* addInterval = sub(notation, "Menu_AddInterval", "Add interval");
  {
    static const char* const kIntervals[] = {"Ninth", "Octave", "Seventh", "Sixth", "Fifth",
                                             "Fourth", "Third", "Second"};
    for (int tag = 8; tag >= 1; --tag) {
      const QByteArray name = QString("Menub_AddInterval_Up%1").arg(tag).toLatin1();
      Item(addInterval, name.constData(), QString("%1 above").arg(kIntervals[8 - tag]), tag);
    }
    Item(addInterval, "TBXItem61", "Prime", 0);
    addInterval->addSeparator();
    for (int tag = -1; tag >= -8; --tag) {
      const QByteArray name = QString("Menub_AddInterval_Down%1").arg(-tag).toLatin1();
      Item(addInterval, name.constData(), QString("%1 below").arg(kIntervals[8 + tag]), tag);
    }
  }
  notation->addSeparator();
  static const struct { const char* Item; const char* Action; } kAccidentalItems[] = {
      {"TBXItem37", "Action_Note_Doubleflat"}, {"TBXItem36", "Action_Note_Flat"},
      {"TBXItem32", "Action_Note_Natural"},    {"TBXItem34", "Action_Note_Sharp"},
      {"TBXItem33", "Action_Note_Doublesharp"}};
  for (const auto& e : kAccidentalItems) Bound(notation, e.Item, e.Action);
  notation->addSeparator();
  Bound(notation, "TBXItem31", "Action_Note_MouseAccidentals");

  // Results
  QMenu* results = sub(bar, "Menu_Results", "Results");
  Bound(results, "TBXItem85", "Action_Results");
  Bound(results, "TBXItem76", "Action_Highscore");
  Bound(results, "TBXItem88", "Action_UsersStatistics");
  results->addSeparator();
  Bound(results, "Menub_ResetResults", "Action_ResetResults");
  Item(results, "Menub_Deleteresults", "Delete old results...");

  // Options
  QMenu* options = sub(bar, "Menu_Options", "Options");
  Item(options, "Menub_Programsettings", "Program settings...");
  Item(options, "Menub_MidiDevices", "MIDI devices...");
  Bound(options, "TBXItem24", "Action_MicrophoneTuneWiz");
  options->addSeparator();
  QMenu* view = sub(options, "Menub_ViewSpeedbars", "Tool bars");
  Bound(view, "Menub_ViewToolStandard", "Action_ViewToolb_Standard");
  Bound(view, "Menub_ViewToolResult", "Action_ViewToolb_Result");
  Bound(view, "Menub_ViewToolSpeed", "Action_ViewToolb_Speed");
  Bound(view, "Menub_ViewToolExtra", "Action_ViewToolb_Extra");
  Bound(view, "Menub_ViewToolNotes", "Action_ViewToolb_Notes");
  options->addSeparator();
  Item(options, "Menub_UserMaintenance", "User maintenance...")->setVisible(false);
  Item(options, "Menub_Classmaintenance", "Class maintenance...")->setVisible(false);
  Item(options, "Menub_Administration", "Administration...")->setVisible(false);
  options->addSeparator();
  Item(options, "Menub_MIDIallnotesoff", "All MIDI notes off");
  Item(options, "Menub_ResetMIDIctrl", "Reset MIDI controllers");
  Bound(options, "Menub_MIDIremote", "Action_MIDIremote");

  // Help
  QMenu* help = sub(bar, "Menu_Help", "Help");
  Item(help, "Menub_HelpContents", "Contents");
  Bound(help, "Menub_Contexthelp", "Action_HelpContext");
  Item(help, "TBXItem79", "")->setVisible(false);
  QMenu* theory = sub(help, "Menub_Theoryhelp", "Music theory");
  Item(theory, "Menub_HelpTheoryIntervals", "Interval theory", 1);
  Item(theory, "Menub_HelpTheoryIntervalsID", "Identifying intervals", 2);
  Item(theory, "Menub_HelpTheoryScales", "Scale theory", 5);
  Item(theory, "Menub_HelpTheoryChords", "Chord theory", 3);
  Item(theory, "Menub_HelpTheoryChordProg", "Chord progression theory", 4);
  Item(help, "Menub_HelpKbShortcuts", "Keyboard shortcuts");
  help->addSeparator();
  Item(help, "Menub_HarmonautProductSuite", "Editions...");
  help->addSeparator();
  Item(help, "Menub_CheckForUpdate", "Check for updates...");
  Item(help, "Menub_HarmonautWeb", "Harmonaut on the web");
  Item(help, "Menub_BugsAndSuggestions", "Bugs and suggestions...");
  help->addSeparator();
  Item(help, "Menub_About", "About Harmonaut...");
  Item(help, "Menub_DebugInfo", "")->setVisible(false);

  // The tool-bar pop-up menu.
  auto* popup = new QMenu(this);
  popup->setObjectName("TBXPopupMenu1");
  Bound(popup, "TBXItem20", "Action_ViewToolb_Standard");
  Bound(popup, "TBXItem19", "Action_ViewToolb_Result");
  Bound(popup, "TBXItem18", "Action_ViewToolb_Speed");
  Bound(popup, "TBXItem17", "Action_ViewToolb_Extra");
  Bound(popup, "TBXItem75", "Action_ViewToolb_Notes");
  popup->addSeparator();
  Bound(popup, "TBXItem15", "Action_View_LockToolb");
}

// ---------------------------------------------------------------------------
// Tool bars and docks

void THarmonautMain::CreateToolBars() {
  // Top: MainTools with the standard tool bar and the exercise labels.
  auto* topDock = new QToolBar(this);
  topDock->setObjectName("TopDock");
  topDock->setMovable(false);
  topDock->setFloatable(false);
  addToolBar(Qt::TopToolBarArea, topDock);
  auto* mainTools = new QWidget(topDock);
  mainTools->setObjectName("MainTools");
  mainTools->setFixedHeight(55);
  auto* row = new QHBoxLayout(mainTools);
  row->setContentsMargins(2, 2, 2, 2);
  QToolBar* std = MakeToolBar("TBXToolbar1", mainTools);
  std->setParent(mainTools);
  auto* toolWinMain = new QWidget(mainTools);
  toolWinMain->setObjectName("ToolWin_Main");
  auto* mainRow = new QHBoxLayout(toolWinMain);
  mainRow->setContentsMargins(0, 0, 0, 0);
  mainRow->addWidget(std);
  row->addWidget(toolWinMain);
  auto* labels = new QWidget(mainTools);
  auto* labelCol = new QVBoxLayout(labels);
  labelCol->setContentsMargins(6, 0, 6, 0);
  QLabel* exName = MakeLabel("Label_ExerciseName", "", labels);
  QFont f = exName->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.15);
  exName->setFont(f);
  labelCol->addWidget(exName);
  labelCol->addWidget(MakeLabel("Label_ExerciseTime", "", labels));
  MakeLabel("Label_DebugWindowSize", "", labels)->hide();
  row->addWidget(labels, 1);
  auto* pitch = new QWidget(mainTools);
  pitch->setObjectName("ToolWin_Pitchtuner");
  (new QHBoxLayout(pitch))->addWidget(MakePaintBox("PaintBox_PitchMeter", pitch, QSize(72, 50)));
  pitch->hide();
  row->addWidget(pitch);
  auto* metro = new QWidget(mainTools);
  metro->setObjectName("ToolWin_Metronome");
  (new QHBoxLayout(metro))->addWidget(MakePaintBox("PaintBox_Metronome", metro, QSize(120, 30)));
  metro->hide();
  row->addWidget(metro);
  auto* testBox = MakePaintBox("TestBox", mainTools, QSize(1, 1));
  testBox->hide();
  topDock->addWidget(mainTools);
  addToolBarBreak(Qt::TopToolBarArea);
  QToolBar* tutor = MakeToolBar("ToolWin_Tutor", this);
  addToolBar(Qt::TopToolBarArea, tutor);
  tutor->hide();

  // Bottom: results on the left, tempo and answer input on the right.
  QToolBar* bottom = MakeToolBar("Bottomdock", this);
  bottom->setMovable(false);
  addToolBar(Qt::BottomToolBarArea, bottom);
  auto* results = new QWidget(bottom);
  results->setObjectName("ToolWin_Results");
  auto* resRow = new QHBoxLayout(results);
  resRow->setContentsMargins(4, 2, 4, 2);
  resRow->addWidget(MakePaintBox("PaintBox_TutorHead", results, QSize(27, 29)));
  auto* lessons = new QWidget(results);
  auto* lessonCol = new QVBoxLayout(lessons);
  lessonCol->setContentsMargins(0, 0, 0, 0);
  lessonCol->addWidget(MakeLabel("Label_LessonInfo1", "", lessons));
  lessonCol->addWidget(MakeLabel("Label_LessonInfo2", "", lessons));
  resRow->addWidget(lessons);
  resRow->addWidget(MakeLabel("Label_CorrectTotal", "", results));
  resRow->addWidget(MakePaintBox("PaintBox_Progress", results, QSize(120, 15)));
  resRow->addWidget(MakeLabel("Label_Score", "", results));
  auto* times = new QWidget(results);
  auto* timeCol = new QVBoxLayout(times);
  timeCol->setContentsMargins(0, 0, 0, 0);
  timeCol->addWidget(MakeLabel("Label_TimeInfo1", "", times));
  timeCol->addWidget(MakeLabel("Label_TimeInfo2", "", times));
  resRow->addWidget(times);
  resRow->addStretch(1);
  bottom->addWidget(results);

  auto* bottomTools = new QWidget(bottom);
  bottomTools->setObjectName("ToolWin_BottomTools");
  auto* btRow = new QHBoxLayout(bottomTools);
  btRow->setContentsMargins(0, 0, 0, 0);
  auto* speed = new QWidget(bottomTools);
  speed->setObjectName("ToolWin_Speed");
  auto* spRow = new QHBoxLayout(speed);
  spRow->setContentsMargins(2, 0, 2, 0);
  spRow->addWidget(MakeLabel("Toolb_SpinEditSpeedImage", "", speed));
  speedSpin_ = new QSpinBox(speed);
  speedSpin_->setObjectName("Toolb_SpinEditSpeed");
  speedSpin_->setRange(20, 320);
  speedSpin_->setSingleStep(5);
  speedSpin_->setValue(90);
  speedSpin_->setKeyboardTracking(false);
  connect(speedSpin_, &QSpinBox::valueChanged, this, [this](int v) { Toolb_SpinEditSpeedChange(v); });
  spRow->addWidget(speedSpin_);
  spRow->addWidget(MakeToolBar("ToolWin_SpeedButtons", speed));
  btRow->addWidget(speed);
  auto* answer = new QWidget(bottomTools);
  answer->setObjectName("ToolWin_AnswerInput");
  auto* anRow = new QHBoxLayout(answer);
  anRow->setContentsMargins(2, 0, 2, 0);
  auto* midi = new QToolButton(answer);
  midi->setObjectName("TBXItem8");
  auto* mic = new QToolButton(answer);
  mic->setObjectName("TBXItem11");
  anRow->addWidget(midi);
  anRow->addWidget(new TShapeWidget("Shape_MidiInLED", answer));
  anRow->addWidget(mic);
  anRow->addWidget(MakeToolBar("ToolWin_AnswerInputButtons", answer));
  wavePeak_ = new QProgressBar(answer);
  wavePeak_->setObjectName("ProgressBar_WavePeak");
  wavePeak_->setRange(0, 100);
  wavePeak_->setValue(0);
  wavePeak_->setTextVisible(false);
  wavePeak_->setFixedSize(60, 10);
  anRow->addWidget(wavePeak_);
  btRow->addWidget(answer);
  bottom->addWidget(bottomTools);
  bottom->hide();

  // Right: the note-input tools; left: empty.
  QToolBar* right = MakeToolBar("Rightdock", this);
  addToolBar(Qt::RightToolBarArea, right);
  QToolBar* notes = MakeToolBar("Toolwin_Noteinput", right);
  notes->setOrientation(Qt::Vertical);
  notes->setIconSize(QSize(18, 18));
  right->addWidget(notes);
  right->hide();
  QToolBar* left = MakeToolBar("LeftDock", this);
  addToolBar(Qt::LeftToolBarArea, left);
  left->hide();
}

// ---------------------------------------------------------------------------

void THarmonautMain::SetWindowShortcuts() {
  // The interval items: the ninth above .. the prime on Shift+9 .. Shift+1,
  // the second below .. the ninth below on Ctrl+2 .. Ctrl+9.
  if (QMenu* m = Menu("Menu_AddInterval")) {
    const QList<QAction*> items = m->actions();
    for (int i = 0; i < items.size(); ++i) {
      if (items[i]->isSeparator()) continue;
      if (i <= 8)
        items[i]->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key(Qt::Key_0 + 9 - i)));
      else if (i >= 10 && i <= 17)
        items[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + i - 8)));
    }
  }
  if (QAction* a = findChild<QAction*>("Menub_MIDIallnotesoff"))
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
}

void THarmonautMain::ShowInClientArea(QWidget* panel) {
  if (panel == shown_) return;
  if (shown_) {
    client_->layout()->removeWidget(shown_);
    shown_->hide();
    shown_->setParent(shownOwner_);
  }
  shown_ = panel;
  shownOwner_ = nullptr;
  if (!panel) return;
  shownOwner_ = panel->parentWidget();
  panel->setParent(client_);
  client_->layout()->addWidget(panel);
  panel->show();
}

void THarmonautMain::ApplyViewSettings() {
  if (ToolWindowTable[0]) ToolWindowTable[0]->setVisible(ProgramSettingsRec.ToolBars[0][21] != 0);
  ProgramSettingsRec.ViewFlags[0] = 0;
  if (ProgramSettingsRec.LockToolbars)
    if (QAction* lock = common_.Action("Action_View_LockToolb")) {
      lock->setChecked(true);
      common_.Execute(lock);
    }
}

// ---------------------------------------------------------------------------
// Messages from the other threads

void THarmonautMain::MidiInMessage(uint32_t, int64_t lParam) { kernel_.HandleMidiIn(int32_t(uint32_t(lParam))); }
void THarmonautMain::PlaybackCallMessage(uint32_t wParam, int64_t lParam) {
  kernel_.HandlePlaybackEvent(int32_t(lParam), int32_t(wParam));
}
void THarmonautMain::AudioFrameMessage(uint32_t wParam, int64_t) { kernel_.HandleMicPitch(int32_t(wParam)); }
void THarmonautMain::ClapMessage(uint32_t, int64_t lParam) { kernel_.HandleMicClap(int32_t(lParam)); }
void THarmonautMain::PeakLevelMessage(uint32_t, int64_t lParam) { kernel_.HandleMicLevel(int32_t(lParam)); }

bool THarmonautMain::event(QEvent* e) {
  const int type = int(e->type());
  if (type >= int(QEvent::User) + LM_MIDIIN && type <= int(QEvent::User) + LM_PEAKLEVEL) {
    if (auto* m = dynamic_cast<THmMessageEvent*>(e)) {
      tHmtMainCommon::Guarded([&] {
        switch (m->Message) {
          case LM_MIDIIN: MidiInMessage(m->WParam, m->LParam); break;
          case LM_PLAYCALL: PlaybackCallMessage(m->WParam, m->LParam); break;
          case LM_WAVEBUFFER: AudioFrameMessage(m->WParam, m->LParam); break;
          case LM_CLAP: ClapMessage(m->WParam, m->LParam); break;
          case LM_PEAKLEVEL: PeakLevelMessage(m->WParam, m->LParam); break;
          default: break;
        }
      });
      return true;
    }
  }
  return QMainWindow::event(e);
}

// ---------------------------------------------------------------------------
// Window events

void THarmonautMain::closeEvent(QCloseEvent* e) {
  bool canClose = true;
  tHmtMainCommon::Guarded([&] { canClose = kernel_.CloseQuery(); });
  if (canClose)
    e->accept();
  else
    e->ignore();
}

void THarmonautMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (shownOnce_) return;
  shownOnce_ = true;
  // Window position 0 of the settings: left, top, width, height, state.
  const tWindowPosition& pos = ProgramSettingsRec.WindowPositions[0];
  if (pos.Width >= minimumWidth() && pos.Height >= minimumHeight()) setGeometry(pos.Left, pos.Top, pos.Width, pos.Height);
  if (pos.State == 2) setWindowState(windowState() | Qt::WindowMaximized);
}

void THarmonautMain::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void THarmonautMain::dropEvent(QDropEvent* e) {
  QStringList files;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  if (files.isEmpty()) return;
  e->acceptProposedAction();
  DropFiles(files);
}

void THarmonautMain::DropFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  tHmtMainCommon::Guarded([&] {
    kernel_.OpenDocumentFile(files.first().toStdString());
    // While the start dialog shows, it is rebuilt for the opened file.
    if (kernel_.CurrentExercise() == 0) {
      kernel_.currentExercise = -1;
      kernel_.SelectExercise(0);
    }
  });
}

// A key reaches the window's handlers once: from the preview when a control
// of the window has the focus, here when the window itself has it (a key a
// control did not use comes up here again and is not handled twice).
void THarmonautMain::keyPressEvent(QKeyEvent* e) {
  QWidget* focus = QApplication::focusWidget();
  if ((!focus || focus == this) && OnKeyDown) {
    bool used = false;
    tHmtMainCommon::Guarded([&] { used = OnKeyDown(e); });
    if (used) return;
  }
  QMainWindow::keyPressEvent(e);
}

void THarmonautMain::keyReleaseEvent(QKeyEvent* e) {
  QWidget* focus = QApplication::focusWidget();
  if ((!focus || focus == this) && OnKeyUp) {
    bool used = false;
    tHmtMainCommon::Guarded([&] { used = OnKeyUp(e); });
    if (used) return;
  }
  QMainWindow::keyReleaseEvent(e);
}

// Key preview: the window's key handlers see the keys of its controls first
// (the control with the focus, which receives the key before its parents).
bool THarmonautMain::eventFilter(QObject* watched, QEvent* e) {
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) && watched->isWidgetType() &&
      watched != this) {
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() == this && w == QApplication::focusWidget()) {
      auto* k = static_cast<QKeyEvent*>(e);
      bool used = false;
      tHmtMainCommon::Guarded([&] {
        if (e->type() == QEvent::KeyPress && OnKeyDown) used = OnKeyDown(k);
        if (e->type() == QEvent::KeyRelease && OnKeyUp) used = OnKeyUp(k);
      });
      if (used) return true;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void THarmonautMain::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  if (QLabel* l = Label("Label_DebugWindowSize"); l && !l->isHidden())
    l->setText(QString("%1x%2").arg(width()).arg(height()));
  if (OnResize) tHmtMainCommon::Guarded(OnResize);
}

// ---------------------------------------------------------------------------
// Handlers of the window's own items

void THarmonautMain::MenubSpin_AutoNewDelayClick(QAction* item) {
  tHmtMainCommon::Guarded([&] {
    const int seconds = std::clamp(item->data().toInt(), 0, 255);
    ProgramSettingsRec.AutoNewDelay = uint8_t(seconds);
    kernel_.Windows().CommonSetter(tCommonSetter::AutoNewQuestionDelay, seconds);
  });
}

void THarmonautMain::MenubSpin_AutoReplayDelay2Click(QAction* item) {
  tHmtMainCommon::Guarded([&] {
    const int seconds = std::clamp(item->data().toInt(), 0, 255);
    ProgramSettingsRec.AutoReplayDelay = uint8_t(seconds);
    kernel_.Windows().CommonSetter(tCommonSetter::AutoReplayDelay, seconds);
  });
}

void THarmonautMain::Toolb_SpinEditSpeedChange(int value) {
  tHmtMainCommon::Guarded([&] { kernel_.SetTempo(2, value); });
}

QMenu* THarmonautMain::createPopupMenu() {
  QMenu* popup = findChild<QMenu*>("TBXPopupMenu1");
  if (!popup) return nullptr;
  // The caller owns what it gets: a copy holding the same actions.
  auto* copy = new QMenu(this);
  copy->addActions(popup->actions());
  return copy;
}
