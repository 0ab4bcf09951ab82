// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/LanguageBinding.h"

#include "data/DataAxs_Records.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/ControlIds.h"
#include "kernel/KernelModule.h"
#include "kernel/LanguageFile.h"
#include "kernel/LanguageTables.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

// The window class names that the table's targets and the binder's lookups use; Window() matches
// them against the registered windows first, then against top-level widgets' class or object
// names.
const char* const kLangMainWindow = "THarmonautMain";
const char* const kLangCommonModule = "tHmtMainCommon";
const char* const kLangStartDialog = "TMenuDialog";
const char* const kLangSetupWindow = "TExSetupParentForm";
const char* const kLangSettingsDialog = "TProgramSettings";
const char* const kLangMicWizard = "TMicrophoneWizard";
const char* const kLangConfigWizard = "TConfigWizard";

// Indexed by exercise number 1..12, with entry 0 empty so that n needs no shift. The StartButtons
// target gives all twelve buttons the same hint.
const char* const kStartDialogExerciseButtons[13] = {
    "",             "SpeedButton10", "SpeedButton9",  "SpeedButton5", "SpeedButton8",
    "SpeedButton11", "SpeedButton7", "SpeedButton14", "SpeedButton12", "SpeedButton6",
    "SpeedButton13", "SpeedButton3", "SpeedButton4"};

// The common module's exercise actions, indexed by exercise number like the start buttons. Compose
// reads each one's text and tool tip for the set-up window and for ExerciseName.
const char* const kExerciseSelectionActions[13] = {"",
                                                   ControlName(tControlId::Action_Ex1_ChordID),
                                                   ControlName(tControlId::Action_Ex2_IntvID),
                                                   ControlName(tControlId::Action_Ex3_IntvComp),
                                                   ControlName(tControlId::Action_Ex4_RhythmImit),
                                                   ControlName(tControlId::Action_Ex5_RhythmRead),
                                                   ControlName(tControlId::Action_Ex6_RhythmCorr),
                                                   ControlName(tControlId::Action_Ex7_ChordINV),
                                                   ControlName(tControlId::Action_Ex8_Scales),
                                                   ControlName(tControlId::Action_Ex9_MelodyDict),
                                                   ControlName(tControlId::Action_Ex10_ChordProg),
                                                   ControlName(tControlId::Action_Ex11_RhythmNotate),
                                                   ControlName(tControlId::Action_Ex12_IntvSing)};

namespace {

// A kernel control's object name, as the windows' lookups take it.
QString ControlQName(tControlId id) { return QString::fromLatin1(ControlName(id)); }

// Chord-type library items that give the chord symbols 2..18.
constexpr int kChordSymbolItems[19] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 23, 25};

// Maps a table token's window code (the part before its first dot) to the window class and the
// language group that decides when Apply assigns it. For example, "P.X.C" targets TProgramSettings
// in the settings group, so it is applied only while the settings dialog is open.
const std::map<std::string, std::pair<const char*, uint8_t>>& WindowCodes() {
  static const std::map<std::string, std::pair<const char*, uint8_t>> codes = {
      {"M", {kLangMainWindow, kLanguageStartup}},
      {"C", {kLangCommonModule, kLanguageStartup}},
      {"D", {kLangStartDialog, kLanguageStartup}},
      {"S", {kLangSetupWindow, kLanguageStartup}},
      {"R", {"TUserResult", kLanguageStartup}},
      {"E", {"TExportImport", kLanguageStartup}},
      {"I", {"TTutorLessonIntro", kLanguageStartup}},
      {"CO", {"TChordOps", kLanguageStartup}},
      {"MO", {"TMelodyOps", kLanguageStartup}},
      {"RO", {"TRytmeOps", kLanguageStartup}},
      {"W", {kLangConfigWizard, kLanguageStartup}},
      {"P", {kLangSettingsDialog, kLanguageSettings}},
      {"MW", {kLangMicWizard, kLanguageMicWizard}},
  };
  return codes;
}

// Turns a comma list of exercise numbers into a mask with bit n for exercise n. For example,
// "1,4,12" gives 2 + 16 + 4096 = 0x1012. Numbers outside 1..12 are dropped, so bit 0 is never set.
// A piece that is not a number, including an empty one, makes std::stoi throw.
uint16_t ExerciseList(const std::string& list) {
  uint16_t mask = 0;
  size_t pos = 0;
  while (pos < list.size()) {
    const size_t comma = list.find(',', pos);
    const int n = std::stoi(list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (n >= 1 && n <= 12) mask |= uint16_t(1u << n);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return mask;
}

// Removes at most one decoration suffix from the token and reports its kind. The token must be
// longer than the suffix, so a token made only of "+&" keeps it. For example, "M.Open.C+..."
// becomes "M.Open.C" with Ellipsis.
tLangDecoration ParseDecoration(std::string& token) {
  static const std::pair<const char*, tLangDecoration> kinds[] = {
      {"+...", tLangDecoration::Ellipsis},    {"+:", tLangDecoration::Colon},
      {"+www", tLangDecoration::Www},         {"+&", tLangDecoration::Ampersand},
      {"+next", tLangDecoration::WizardNext}, {"+prev", tLangDecoration::WizardPrevious},
      {"+paren", tLangDecoration::Parentheses}, {"-&", tLangDecoration::StripAmpersands}};
  for (const auto& [suffix, deco] : kinds) {
    const std::string s(suffix);
    if (token.size() > s.size() && token.compare(token.size() - s.size(), s.size(), s) == 0) {
      token.resize(token.size() - s.size());
      return deco;
    }
  }
  return tLangDecoration::None;
}

// Reads one table token. The decoration suffix comes off first, so every test below sees the bare
// token. The special prefixes are tried in order, and anything else must have the form
// code.control.property or code.WIZCAPTION. A malformed token throws logic_error.
tLanguageTarget ParseTarget(std::string token) {
  tLanguageTarget t;
  t.Decoration = ParseDecoration(token);
  auto startsWith = [&](const char* p) { return token.rfind(p, 0) == 0; };
  if (token == "V" || token == "V2" || token == "V4") {
    t.Kind = tLangKind::Variable;
    t.Group = token == "V" ? kLanguageStartup : token == "V2" ? kLanguageSettings : kLanguageMicWizard;
  } else if (startsWith("FIT:")) {
    t.Kind = tLangKind::FitButton;
    t.Window = kLangSetupWindow;
    t.Control = token.substr(4);
  } else if (startsWith("CHORD")) {
    t.Kind = tLangKind::ChordName, t.Index = std::stoi(token.substr(5));
  } else if (startsWith("INTV")) {
    t.Kind = tLangKind::IntervalName, t.Index = std::stoi(token.substr(4));
  } else if (startsWith("SCALE")) {
    t.Kind = tLangKind::ScaleName, t.Index = std::stoi(token.substr(5));
  } else if (token == "NOTE") {
    t.Kind = tLangKind::NoteTable;
  } else if (token == "TUNE") {
    t.Kind = tLangKind::Tuning;
  } else if (token == "DELAY") {
    t.Kind = tLangKind::DelayMenus, t.Window = kLangMainWindow;
  } else if (token == "REPEAT") {
    t.Kind = tLangKind::RepeatCounts, t.Window = kLangMainWindow;
  } else if (token == "STARTHINT") {
    t.Kind = tLangKind::StartButtons, t.Window = kLangStartDialog;
  } else if (startsWith("EXB")) {
    t.Kind = tLangKind::ButtonCaption;
    // A single digit right after "EXB" is the button index, and the exercise list starts two
    // characters later. For example, "EXB2:1,3" gives Index 2 and exercises 1 and 3.
    t.Index = token[3] - '0';
    t.Exercises = ExerciseList(token.substr(5));
  } else if (startsWith("EXT:")) {
    t.Kind = tLangKind::ExerciseText, t.Exercises = ExerciseList(token.substr(4));
  } else if (startsWith("EXI4:")) {
    t.Kind = tLangKind::ExerciseInfo4, t.Index = 4, t.Exercises = ExerciseList(token.substr(5));
  } else {
    // The first dot ends the window code.
    const size_t dot = token.find('.');
    if (dot == std::string::npos) throw std::logic_error("language table: bad target " + token);
    const auto code = WindowCodes().find(token.substr(0, dot));
    if (code == WindowCodes().end()) throw std::logic_error("language table: bad window " + token);
    t.Window = code->second.first;
    t.Group = code->second.second;
    const std::string rest = token.substr(dot + 1);
    if (rest == "WIZCAPTION") {
      t.Kind = tLangKind::WindowCaption;
      return t;
    }
    // The last dot starts the property, so a control name may itself contain dots. For example,
    // "M.a.b.I3" names control "a.b", item 3.
    const size_t dot2 = rest.rfind('.');
    if (dot2 == std::string::npos) throw std::logic_error("language table: bad control " + token);
    t.Control = rest.substr(0, dot2);
    const std::string prop = rest.substr(dot2 + 1);
    if (prop == "C") t.Kind = tLangKind::Caption;
    else if (prop == "H") t.Kind = tLangKind::Hint;
    else if (prop == "FMTPAGES") t.Kind = tLangKind::PageCount;
    else if (prop.size() > 1 && prop[0] == 'I') t.Kind = tLangKind::Item, t.Index = std::stoi(prop.substr(1));
    else throw std::logic_error("language table: bad property " + token);
  }
  return t;
}

struct TTables {
  std::map<int, std::vector<tLanguageTarget>> Targets;
};

// Parses the built-in table once, on the first call, into text number → targets. Each line is the
// number followed by space-separated tokens, and runs of spaces give empty tokens that are
// skipped. Lines with the same number add to one list. If a token throws, the static is left
// uninitialised, so the next call parses again.
const TTables& Tables() {
  static const TTables tables = [] {
    TTables t;
    const std::string text(kLanguageTableText);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (line.empty()) continue;
      size_t p = line.find(' ');
      // The number is the text before the first space. A line with no space gets an empty target
      // list.
      const int number = std::stoi(line.substr(0, p));
      auto& targets = t.Targets[number];
      while (p != std::string::npos) {
        const size_t q = line.find(' ', p + 1);
        const std::string token = line.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
        if (!token.empty()) targets.push_back(ParseTarget(token));
        p = q;
      }
    }
    return t;
  }();
  return tables;
}

// The byte limits passed here (51 for library names, 4 for note syllables) go straight to
// CutLanguageText.
QString Utf8Cut(const QString& text, int bytes) { return CutLanguageText(text, bytes); }

// A "Tag" dynamic property wins. An action without one uses its data(), and anything else reads as
// 0. The delay and time-limit menus take their numbers from this.
int TagOf(const QObject* o) {
  const QVariant tag = o->property("Tag");
  if (tag.isValid()) return tag.toInt();
  if (const auto* a = qobject_cast<const QAction*>(o)) return a->data().toInt();
  return 0;
}

// A menu's actions, or the actions of the submenu an action carries. A null object or any other
// object gives an empty list, which lets callers pass the result of a failed Control lookup
// straight in.
QList<QAction*> MenuItems(QObject* o) {
  if (auto* m = qobject_cast<QMenu*>(o)) return m->actions();
  if (auto* a = qobject_cast<QAction*>(o))
    if (a->menu()) return a->menu()->actions();
  return {};
}

// Tries the object types in a fixed order: action text, menu title, button, label, group-box
// title, the tab text of a direct tab-widget page, any "text" property, and finally the window
// title. The tab search stops at the first QTabWidget ancestor; if the widget is not one of its
// pages, the later cases still apply.
void SetCaption(QObject* o, const QString& text) {
  if (auto* a = qobject_cast<QAction*>(o)) return a->setText(text);
  if (auto* m = qobject_cast<QMenu*>(o)) return m->setTitle(text);
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->setText(text);
  if (auto* l = qobject_cast<QLabel*>(o)) return l->setText(text);
  if (auto* g = qobject_cast<QGroupBox*>(o)) return g->setTitle(text);
  auto* w = qobject_cast<QWidget*>(o);
  if (w && !w->isWindow()) {
    // A page of a tab widget: the tab's text.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
      if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
        const int i = tabs->indexOf(w);
        if (i >= 0) return tabs->setTabText(i, text);
        break;
      }
    }
  }
  if (o->metaObject()->indexOfProperty("text") >= 0) {
    o->setProperty("text", text);
    return;
  }
  if (w) w->setWindowTitle(text);
}

// An action's hint goes to both its tool tip and its status tip; a menu's goes to its menu action.
// Objects that are not widgets or actions are left alone.
void SetHint(QObject* o, const QString& text) {
  if (auto* a = qobject_cast<QAction*>(o)) {
    a->setToolTip(text);
    a->setStatusTip(text);
    return;
  }
  if (auto* m = qobject_cast<QMenu*>(o)) return m->menuAction()->setToolTip(text);
  if (auto* w = qobject_cast<QWidget*>(o)) w->setToolTip(text);
}

// Sets entry k of a combo box, list, menu or radio group. An index past the end is ignored without
// error. The last resort calls a "setItemText(int, QString)" method by name, which does nothing if
// the object has none.
void SetItem(QObject* o, int k, const QString& text) {
  if (auto* c = qobject_cast<QComboBox*>(o)) {
    if (k < c->count()) c->setItemText(k, text);
    return;
  }
  if (auto* l = qobject_cast<QListWidget*>(o)) {
    if (QListWidgetItem* item = l->item(k)) item->setText(text);
    return;
  }
  const QList<QAction*> items = MenuItems(o);
  if (!items.isEmpty()) {
    if (k < items.size()) items[k]->setText(text);
    return;
  }
  if (auto* g = qobject_cast<QGroupBox*>(o)) {
    // A radio group: its buttons in order.
    const auto buttons = g->findChildren<QAbstractButton*>();
    if (k < buttons.size()) buttons[k]->setText(text);
    return;
  }
  QMetaObject::invokeMethod(o, "setItemText", Q_ARG(int, k), Q_ARG(QString, text));
}

// Hands `text` to `give` once for every exercise the target names.
void ToEachExercise(const tLanguageTarget& t,
                    const std::function<void(int exercise, int index, const QString& text)>& give,
                    const QString& text) {
  // An empty callback means nobody takes this kind of text. Otherwise it is called once per bit
  // 1..12 in the target's mask.
  if (!give) return;
  for (int n = 1; n <= 12; ++n)
    if ((t.Exercises >> n) & 1u) give(n, t.Index, text);
}

// Throws the same message that Apply uses for a bad format, so LoadLanguageFile reports both cases
// alike.
QString FormatOrThrow(const QString& format, std::initializer_list<TFormatArg> args) {
  bool ok = false;
  const QString out = FormatChecked(format, args, &ok);
  if (!ok) throw std::runtime_error("Format '" + format.toStdString() + "' invalid or incompatible with argument");
  return out;
}

}  // namespace

// The pointer refers to the static table and stays valid. It is nullptr for a number the table
// does not list.
const std::vector<tLanguageTarget>* LanguageTargets(int number) {
  const auto& t = Tables().Targets;
  const auto it = t.find(number);
  return it == t.end() ? nullptr : &it->second;
}

// Lists each text number, in ascending order, that has at least one target in any of the groups in
// the group bits. The break keeps a number from being added twice.
std::vector<int> LanguageTableNumbers(uint8_t group) {
  std::vector<int> numbers;
  for (const auto& [n, targets] : Tables().Targets)
    for (const tLanguageTarget& t : targets)
      if (t.Group & group) {
        numbers.push_back(n);
        break;
      }
  return numbers;
}

// Examples: "Open" with Ellipsis gives "Open...", with WizardNext gives "&Open >", with
// WizardPrevious gives "< &Open", and "&File" with StripAmpersands gives "File".
QString DecorateLanguageText(const QString& text, tLangDecoration decoration) {
  switch (decoration) {
    case tLangDecoration::None: return text;
    case tLangDecoration::Ellipsis: return text + QStringLiteral("...");
    case tLangDecoration::Colon: return text + QLatin1Char(':');
    case tLangDecoration::Www: return text + QStringLiteral(" (www)");
    case tLangDecoration::Ampersand: return QLatin1Char('&') + text;
    case tLangDecoration::WizardNext: return QLatin1Char('&') + text + QStringLiteral(" >");
    case tLangDecoration::WizardPrevious: return QStringLiteral("< &") + text;
    case tLangDecoration::Parentheses: return QLatin1Char('(') + text + QLatin1Char(')');
    case tLangDecoration::StripAmpersands: return QString(text).remove(QLatin1Char('&'));
  }
  return text;
}

// Registering or unregistering a window (a null pointer removes it) also forgets the parts added
// for that class. Parts added before this call are therefore lost.
void TLanguageBinder::SetWindow(const QString& className, QObject* window) {
  parts_.remove(className);
  if (window) windows_.insert(className, window);
  else windows_.remove(className);
}

// A registered window is used while its guarded pointer is alive; once it is destroyed, the search
// falls back to top-level widgets. Without a QApplication there are no widgets to search, and the
// result is null.
QObject* TLanguageBinder::Window(const QString& className) const {
  const auto it = windows_.constFind(className);
  if (it != windows_.constEnd() && !it->isNull()) return it->data();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (QString::fromLatin1(w->metaObject()->className()) == className || w->objectName() == className) return w;
  }
  return nullptr;
}

// Replays the startup texts already loaded onto a window created after the load. Only kinds that
// touch controls are replayed; variables and library names were already set globally when the file
// was read. Texts are replayed in ascending number order.
void TLanguageBinder::BindWindow(const QString& className, QObject* window) {
  SetWindow(className, window);
  if (!window) return;
  const std::string name = className.toStdString();
  for (auto it = startupTexts_.constBegin(); it != startupTexts_.constEnd(); ++it) {
    const std::vector<tLanguageTarget>* targets = LanguageTargets(it.key());
    if (!targets) continue;
    for (const tLanguageTarget& t : *targets) {
      if (t.Group != kLanguageStartup || t.Window != name) continue;
      if (t.Kind != tLangKind::Caption && t.Kind != tLangKind::Hint && t.Kind != tLangKind::Item &&
          t.Kind != tLangKind::WindowCaption && t.Kind != tLangKind::FitButton)
        continue;
      Assign(t, it.key(), it.value());
    }
  }
}

// A null part is ignored. Parts are held as QPointer, so Control skips any part that has been
// destroyed.
void TLanguageBinder::AddWindowPart(const QString& className, QObject* part) {
  if (part) parts_[className].append(QPointer<QObject>(part));
}

// Search order: the window itself (also returned for an empty name, which is what WindowCaption
// uses), the window's descendants, the registered parts, and then menu actions whose "ItemNames"
// list the name. The result is null when nothing matches.
QObject* TLanguageBinder::Control(const QString& className, const QString& objectName) const {
  QObject* window = Window(className);
  if (!window || objectName.isEmpty()) return window;
  if (window->objectName() == objectName) return window;
  if (QObject* o = window->findChild<QObject*>(objectName)) return o;
  // Panels the window owns without being their parent.
  for (const QPointer<QObject>& part : parts_.value(className)) {
    if (!part) continue;
    if (part->objectName() == objectName) return part.data();
    if (QObject* o = part->findChild<QObject*>(objectName)) return o;
  }
  // A menu item that carries another window's action is known by its own
  // name too (the action's "ItemNames").
  for (QMenu* m : window->findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (a->property("ItemNames").toStringList().contains(objectName)) return a;
  return nullptr;
}

// Filled by Compose. It is empty outside 1..12 or before the first Compose.
QString TLanguageBinder::ExerciseName(int n) const { return n >= 1 && n <= 12 ? exerciseNames_[n] : QString(); }

// Indexes 0 and 1 are plain texts 5184 and 5185. Indexes 2 and 3 are the texts formatted by the
// RepeatCounts target, and any other index gives an empty string.
QString TLanguageBinder::RepeatCountText(int index) const {
  if (index < 0 || index > 3) return QString();
  if (index <= 1) return LanguageText(5184 + index);
  return repeatCounts_[index];
}

// The decoration is applied once here, so every branch below works with the decorated text.
void TLanguageBinder::Assign(const tLanguageTarget& t, int number, const QString& raw) {
  const QString text = DecorateLanguageText(raw, t.Decoration);
  switch (t.Kind) {
    case tLangKind::Variable:
      SetLanguageText(number, text);
      return;
    case tLangKind::Caption:
    case tLangKind::Hint:
    case tLangKind::Item:
    case tLangKind::WindowCaption: {
      QObject* o = Control(QString::fromStdString(t.Window), QString::fromStdString(t.Control));
      if (!o) return;
      if (t.Kind == tLangKind::Hint) SetHint(o, text);
      else if (t.Kind == tLangKind::Item) SetItem(o, t.Index, text);
      else if (t.Kind == tLangKind::WindowCaption) {
        if (auto* w = qobject_cast<QWidget*>(o)) w->setWindowTitle(text);
      } else {
        SetCaption(o, text);
        // For texts 5252 and 5254, the caption's pixel width in the widget's font is kept in the
        // "TextWidth" property. A target that is not a widget stores 0.
        if (number == 5252 || number == 5254) {
          const auto* w = qobject_cast<QWidget*>(o);
          const int width = w ? QFontMetrics(w->font()).horizontalAdvance(text) : 0;
          o->setProperty("TextWidth", width);
        }
      }
      return;
    }
    // The text itself is not used. The tool button is sized to whatever caption it has at this
    // moment, without ampersands, plus 8 pixels. A caption target earlier in the same table line
    // is therefore already included.
    case tLangKind::FitButton: {
      auto* b = qobject_cast<QToolButton*>(Control(QString::fromStdString(t.Window), QString::fromStdString(t.Control)));
      if (!b) return;
      const QString caption = b->defaultAction() ? b->defaultAction()->text() : b->text();
      b->setFixedWidth(QFontMetrics(b->font()).horizontalAdvance(QString(caption).remove(QLatin1Char('&'))) + 8);
      return;
    }
    case tLangKind::ChordName:
    case tLangKind::IntervalName:
    case tLangKind::ScaleName: {
      // Table indexes start at 1 and the name arrays at 0. An index outside 1..kLibraryItems, or a
      // missing library, leaves everything unchanged.
      TToneDataV5* library = Library ? Library : LibraryOf ? LibraryOf() : nullptr;
      if (!library || t.Index < 1 || t.Index > kLibraryItems) return;
      const tLibraryPart part = t.Kind == tLangKind::ChordName      ? lpChordTypes
                                : t.Kind == tLangKind::IntervalName ? lpIntervals
                                                                    : lpScales;
      library->Names(part)[t.Index - 1] = Utf8Cut(text, 51).toStdString();
      return;
    }
    case tLangKind::NoteTable: {
      // Note syllables (texts 3500..3525) are cut to 4 bytes. Other note texts pass through whole.
      const bool syllable = number >= 3500 && number <= 3525;
      ApplyNoteLanguageText(number, syllable ? Utf8Cut(text, 4) : text);
      return;
    }
    case tLangKind::Tuning: {
      if (number == 3700) StringCountText = text;
      else if (number >= 3702 && number <= 3712) {
        // Two numbers share each slot: 3702 and 3703 go to kind 0, and 3712 goes to kind 5. The
        // size check guards the upper end.
        const size_t k = size_t(number - 3702) / 2;
        if (k < StringKindNames.size()) StringKindNames[k] = text;
      } else if (number == 3730) {
        // One text names all seven of these rows.
        static constexpr int kStandardRows[] = {0, 2, 4, 5, 7, 8, 9};
        for (int row : kStandardRows) StringTunings[size_t(row)].Name = text;
      } else if (number >= 3732 && number <= 3742) {
        // Pairs again: 3732 and 3733 go to row 1, and 3742 goes to row 12.
        static constexpr int kRows[] = {1, 3, 6, 10, 11, 12};
        StringTunings[size_t(kRows[(number - 3732) / 2])].Name = text;
      }
      return;
    }
    case tLangKind::ButtonCaption:
      ToEachExercise(t, ExerciseButtonCaption, text);
      return;
    case tLangKind::ExerciseText:
      SetLanguageText(number, text);
      return;
    case tLangKind::ExerciseInfo4:
      ToEachExercise(t, ExerciseInfoText, text);
      return;
    // Fills the label with the format applied to the page count of the same window's
    // "PageControl1", whether it is a tab widget or a stacked widget (0 if it is neither). A
    // format that does not take one integer throws, even when the label is missing.
    case tLangKind::PageCount: {
      QObject* label = Control(QString::fromStdString(t.Window), QString::fromStdString(t.Control));
      QObject* pages = Control(QString::fromStdString(t.Window), QStringLiteral("PageControl1"));
      int count = 0;
      if (auto* tabs = qobject_cast<QTabWidget*>(pages)) count = tabs->count();
      else if (auto* stack = qobject_cast<QStackedWidget*>(pages)) count = stack->count();
      const QString formatted = FormatOrThrow(text, {count});
      if (label) SetCaption(label, formatted);
      return;
    }
    case tLangKind::DelayMenus: {
      SetLanguageText(number, text);
      const QString window = QString::fromLatin1(kLangMainWindow);
      for (const char* heading :
           {ControlName(tControlId::MenubSpin_AutoReplayDelay), ControlName(tControlId::MenubSpin_AutoNewDelay)})
        if (QObject* o = Control(window, QString::fromLatin1(heading))) SetCaption(o, text);
      // Items before index 5 of the auto-new menu, and before index 3 of the replay menu, keep
      // their own text. Each later item gets the text, a space and its Tag; for example, "Wait"
      // with Tag 4 gives "Wait 4".
      const std::pair<const char*, int> menus[] = {{ControlName(tControlId::Menub_AutoNewQuestion), 5},
                                                   {ControlName(tControlId::Menub_ReplayQuestion), 3}};
      for (const auto& [name, first] : menus) {
        const QList<QAction*> items = MenuItems(Control(window, QString::fromLatin1(name)));
        for (int i = first; i < items.size(); ++i)
          items[i]->setText(text + QLatin1Char(' ') + QString::number(TagOf(items[i])));
      }
      return;
    }
    case tLangKind::RepeatCounts: {
      SetLanguageText(number, text);
      // The two formatted counts are kept for RepeatCountText as well as shown on the two menu
      // items. A format that takes no integer throws here.
      repeatCounts_[2] = FormatOrThrow(text, {2});
      repeatCounts_[3] = FormatOrThrow(text, {3});
      const QString window = QString::fromLatin1(kLangMainWindow);
      if (QObject* o = Control(window, ControlQName(tControlId::Menub_PlayQuestion2times)))
        SetCaption(o, repeatCounts_[2]);
      if (QObject* o = Control(window, ControlQName(tControlId::Menub_PlayQuestion3times)))
        SetCaption(o, repeatCounts_[3]);
      return;
    }
    case tLangKind::StartButtons:
      SetLanguageText(number, text);
      // All twelve exercise buttons of the start dialog get the same hint.
      for (int n = 1; n <= 12; ++n)
        if (QObject* o = Control(QString::fromLatin1(kLangStartDialog), QString::fromLatin1(kStartDialogExerciseButtons[n])))
          SetHint(o, text);
      return;
  }
}

// A group is active only when its bit is set and the number reaches that group's lowest number (5,
// 74 or 182). The settings group also needs the dialog to be open, and the microphone group needs
// the wizard to be preparing. The format check runs before any assignment, so a failing text
// changes nothing and throws. Each target is assigned only when its own group is active.
void TLanguageBinder::Apply(int number, const QString& text, uint8_t groups) {
  const std::vector<tLanguageTarget>* targets = LanguageTargets(number);
  if (!targets) return;
  const bool startup = (groups & kLanguageStartup) && number >= 5;
  const bool settings = (groups & kLanguageSettings) && number >= 74 && SettingsDialogOpen && SettingsDialogOpen();
  const bool mic = (groups & kLanguageMicWizard) && number >= 182 && MicWizardPreparing && MicWizardPreparing();
  if (!startup && !settings && !mic) return;
  if (!CheckLanguageFormat(number, text))
    throw std::runtime_error("Format '" + text.toStdString() + "' invalid or incompatible with argument");
  // Kept for the windows that are created after the load.
  if (startup) startupTexts_[number] = text;
  for (const tLanguageTarget& t : *targets) {
    const bool on = (t.Group == kLanguageStartup && startup) || (t.Group == kLanguageSettings && settings) ||
                    (t.Group == kLanguageMicWizard && mic);
    if (on) Assign(t, number, text);
  }
}

// Builds the texts that depend on several others. It runs after a load that includes the startup
// group.
void TLanguageBinder::Compose() {
  // 1. The start dialog's info board.
  if (RebuildInfoBoard) RebuildInfoBoard();
  // 2. The set-up window's exercise actions and the exercise names.
  for (int n = 1; n <= 12; ++n) {
    // A missing action falls back to the exercise's name text, which also serves as its hint.
    QObject* action = Control(QString::fromLatin1(kLangCommonModule), QString::fromLatin1(kExerciseSelectionActions[n]));
    QString caption, hint;
    if (auto* a = qobject_cast<QAction*>(action)) {
      caption = a->text();
      hint = a->toolTip();
    } else {
      caption = LanguageText(ExTraits(n).NameText);
      hint = caption;
    }
    if (SetupExerciseAction) SetupExerciseAction(n, caption, hint);
    exerciseNames_[n] = caption;
  }
  const QString main = QString::fromLatin1(kLangMainWindow);
  // 3. The guitar-tuning menu.
  {
    const QList<QAction*> items = MenuItems(Control(main, ControlQName(tControlId::Menub_GuitarTunings)));
    // At most items 0..12 get tuning captions; further items keep their text.
    for (int i = 0; i <= 12 && i < items.size(); ++i) items[i]->setText(StringTuningCaption(i));
  }
  // 4. The answer-time-limit menu.
  {
    const QList<QAction*> items = MenuItems(Control(main, ControlQName(tControlId::Menub_AnswerTimeLimit)));
    const QString format = LanguageText(4529);
    // Item 0 is skipped. Each later item shows text 4529 formatted with its Tag, and an item whose
    // format fails keeps its caption.
    for (int i = 1; i < items.size(); ++i) {
      bool ok = false;
      const QString caption = FormatChecked(format, {TagOf(items[i])}, &ok);
      if (ok) items[i]->setText(caption);
    }
  }
  // 5. The add-interval menu.
  {
    const QList<QAction*> items = MenuItems(Control(main, ControlQName(tControlId::Menu_AddInterval)));
    // The menu needs at least 18 items. Item 8 gets text 3171. For i = 2..9, element text 3170+i
    // goes "above" into item 9-i (7 down to 0) and "below" into item i+8 (10 up to 17); for
    // example, i = 2 fills items 7 and 10. Item 9 is left alone.
    if (items.size() >= 18) {
      items[8]->setText(LanguageText(3171));
      for (int i = 2; i <= 9; ++i) {
        const QString element = LanguageText(3170 + i);
        bool ok = false;
        const QString above = FormatChecked(LanguageText(3194), {element}, &ok);
        if (ok) items[9 - i]->setText(above);
        const QString below = FormatChecked(LanguageText(3196), {element}, &ok);
        if (ok) items[i + 8]->setText(below);
      }
    }
  }
  // 6. The support tip.
  {
    const QString tip = LanguageText(5320);
    // Only a text with a placeholder is formatted. The result replaces text 5320, so a later
    // Compose formats it again only if the new text still contains a '%'.
    if (tip.contains(QLatin1Char('%'))) {
      bool ok = false;
      // The support page, or where no page is set, the Help menu.
      QString where = LanguageText(5099);
      if (where.isEmpty()) where = QString(LanguageText(80)).remove(QLatin1Char('&'));
      const QString formatted = FormatChecked(tip, {where}, &ok);
      if (ok) SetLanguageText(5320, formatted);
    }
  }
  // This local copy hides the member of the same name from here to the end of the method.
  TToneDataV5* Library = this->Library ? this->Library : LibraryOf ? LibraryOf() : nullptr;
  if (!Library) return;
  // 7. Inversion names: chord-type name + " (" + inversion text + ")".
  for (int i = 1; i <= 120; ++i) {
    const int count = Library->Inversions.Count[i - 1];
    if (count == 0) continue;
    const tBasicNote& first = Library->Inversions.Defs[i - 1][0];
    if (first.ChordType == 255 || first.ChordType + 1 > kLibraryItems) continue;
    const int k = Library->Inversions.Defs[i - 1][1].ChordType;
    if (k < 0 || k > 5) continue;
    const QString typeName = QString::fromStdString(Library->ChordTypes.Names[first.ChordType].Str());
    const QString name = typeName + QStringLiteral(" (") + LanguageText(1510 + k).toLower() + QLatin1Char(')');
    Library->Inversions.Names[i - 1] = Utf8Cut(name, 51).toStdString();
  }
  // 8. Chord symbols 2..18 from the chord-type names.
  for (int i = 2; i <= 18; ++i)
    SetChordSymbol(i, QString::fromStdString(Library->ChordTypes.Names[kChordSymbolItems[i]].Str()));
}

// Fills in only the numbers that the chosen file lacks, from the English file beside it. It runs
// before the chosen file's lines, and a failing English line is dropped without a message.
void TLanguageBinder::ApplyEnglishFallback(const QString& fileName, const TLanguageFile& file, uint8_t groups) {
  const QString englishName = EnglishLanguageFileBeside(fileName);
  if (englishName.isEmpty()) return;
  QFile english(englishName);
  if (!english.open(QIODevice::ReadOnly)) return;
  std::set<int> present;
  for (const TLanguageLine& line : file.Lines) present.insert(line.Number);
  // The English file is ours: a line of it that does not fit is left out
  // quietly, the language the user chose is the one whose faults are shown.
  for (const TLanguageLine& line : ParseLanguageFile(english.readAll()).Lines) {
    if (present.count(line.Number)) continue;
    try {
      Apply(line.Number, line.Text, groups);
    } catch (const std::exception&) {
    }
  }
}

// Returns false only when the file cannot be opened; the message uses built-in English words if
// texts 5010 and 5005 are still empty. A read error skips the fallback and all the lines. Parse
// faults are shown, but the other lines still apply. The first line that throws stops the loop,
// and its number goes into the fault caption (-1 for a read error). Compose still runs after an
// error.
bool TLanguageBinder::LoadLanguageFile(const QString& fileName, uint8_t groups) {
  QFile file(fileName);
  if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    const QString missing = LanguageText(5010).isEmpty() ? QStringLiteral("File does not exist:") : LanguageText(5010);
    const QString title = LanguageText(5005).isEmpty() ? QStringLiteral("Error") : LanguageText(5005);
    // Flags 0x10: the stop icon with an OK button.
    ShowMessageBox(title, missing, fileName, 0x10);
    return false;
  }
  const QByteArray content = file.readAll();
  const bool readError = file.error() != QFileDevice::NoError;
  file.close();
  const TLanguageFile parsed = ParseLanguageFile(content);
  // A damaged line is skipped and reported; the lines around it still count.
  for (const TLanguageFault& f : parsed.Faults) ShowErrorBox(LanguageFaultCaption(f), f.Message);
  int lastNumber = -1;
  QString error = readError ? file.errorString() : QString();
  if (error.isEmpty()) ApplyEnglishFallback(fileName, parsed, groups);
  if (error.isEmpty()) {
    for (const TLanguageLine& line : parsed.Lines) {
      lastNumber = line.Number;
      try {
        Apply(line.Number, line.Text, groups);
      } catch (const std::exception& e) {
        // A format text that does not fit its values stops the reading.
        error = QString::fromUtf8(e.what());
        break;
      }
    }
  }
  if (!error.isEmpty()) {
    TLanguageFault f;
    f.LastNumber = lastNumber;
    ShowErrorBox(LanguageFaultCaption(f), error);
  }
  if (groups & kLanguageStartup) Compose();
  return true;
}

// The kernel module's own binder, shared by all callers.
TLanguageBinder& LanguageBinder() { return KernelModule().LanguageBinder(); }

// Maps transposition +12..-26 onto texts 5648..5686, in the order of the settings dialog's list.
// For example, t = 0 gives text 5660, and values out of range give an empty string.
QString TranspositionName(int t) { return t >= -26 && t <= 12 ? LanguageText(5660 - t) : QString(); }
