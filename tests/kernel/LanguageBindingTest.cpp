// SPDX-License-Identifier: GPL-3.0-or-later
// The language loader's tables, its binding to controls found by objectName,
// the composed texts, and the check that the delivered English file holds
// every number the program asks for.
#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <map>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "kernel/LanguageBinding.h"
#include "kernel/LanguageFile.h"
#include "support/TestEnv.h"
#include "theory/NoteUtils.h"
#include "theory/ScreenGuitar.h"

namespace {

std::set<int> EnglishNumbers() {
  QFile f(hmtest::SourceDir() + "/resources/Language/English.lan");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  std::set<int> numbers;
  for (const auto& line : ParseLanguageFile(f.readAll()).Lines) numbers.insert(line.Number);
  return numbers;
}

// --- the tables

TEST(LanguageTables, GroupSizesAreThoseOfTheNumberTables) {
  // 724 start-up entries (4025, the import's progress question, among them)
  // with three ranges (12 + 11 + 12 numbers), 61
  // settings-dialog and 31 microphone-wizard entries with one range (39).
  // Seven settings-dialog numbers (150, 152-154, 162, 173, 180) name no
  // control this dialog has. Six more start-up entries: the messages of
  // mailing, importing and counting; eleven of the data stores (5920-5930);
  // one for a missing microphone (5900); one for the extra notes of a
  // dictated rhythm (815); the notes on what the program did with the
  // user's data (5940 on); three of what a save or a start went without
  // (5960 on: a set-up's items, a user's settings, a melody's scale); the
  // data stores' repairs and deletions (5970 on):
  // three of a cut users file, three of a deletion of a user that failed,
  // two of high scores taken back, five of a set-up's custom items; nine
  // of custom items (5990 on): a new item with no place, a set-up's items
  // damaged or missing, what a cut file left out. Texts whose sense
  // changed took new numbers (6082 on), with the plain notes of counts and
  // lost items; their old numbers (5947, 5978, 5997, 5998) are retired.
  constexpr size_t kPackageMessages = 6;
  constexpr size_t kDataNotes = 15 - 1 + 3;
  constexpr size_t kStoreRepairs = 3 + 3 + 2 + 5 + 9 - 3;
  constexpr size_t kPlainNotes = 22;
  EXPECT_EQ(LanguageTableNumbers(kLanguageStartup).size(),
            721u + 12 + 11 + 12 + 17 + kPackageMessages + 11 + 1 + 1 + kDataNotes + kStoreRepairs + kPlainNotes);
  EXPECT_EQ(LanguageTableNumbers(kLanguageSettings).size(), 53u + 39);
  EXPECT_EQ(LanguageTableNumbers(kLanguageMicWizard).size(), 30u + 39);
}

// The language page of the docs states the sizes the tables have.
TEST(LanguageTables, DocsStateTheTableSizes) {
  QFile page(hmtest::SourceDir() + "/docs/language.md");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll()).simplified();
  const QRegularExpressionMatch m =
      QRegularExpression(R"(the sizes of the design \((\d+), (\d+) and (\d+) numbers\))").match(text);
  ASSERT_TRUE(m.hasMatch()) << "docs/language.md names no table sizes";
  EXPECT_EQ(m.captured(1).toULongLong(), LanguageTableNumbers(kLanguageStartup).size());
  EXPECT_EQ(m.captured(2).toULongLong(), LanguageTableNumbers(kLanguageSettings).size());
  EXPECT_EQ(m.captured(3).toULongLong(), LanguageTableNumbers(kLanguageMicWizard).size());
}

TEST(LanguageTables, TellingRows) {
  auto kinds = [](int n) {
    std::vector<std::pair<tLangKind, int>> out;
    if (const auto* t = LanguageTargets(n))
      for (const auto& x : *t) out.push_back({x.Kind, x.Index});
    return out;
  };
  EXPECT_EQ(LanguageTargets(9), nullptr);
  EXPECT_EQ(LanguageTargets(3005), nullptr);
  EXPECT_EQ(LanguageTargets(3161), nullptr);
  EXPECT_EQ(kinds(3149), (std::vector<std::pair<tLangKind, int>>{{tLangKind::IntervalName, 26}}));
  EXPECT_EQ(kinds(3160), (std::vector<std::pair<tLangKind, int>>{{tLangKind::IntervalName, 37}}));
  EXPECT_EQ(kinds(3012), (std::vector<std::pair<tLangKind, int>>{{tLangKind::ChordName, 16}}));
  EXPECT_EQ(kinds(3322), (std::vector<std::pair<tLangKind, int>>{{tLangKind::ScaleName, 14}}));
  // 5648 reaches both dialog groups, never the start-up group.
  std::set<int> groups;
  for (const auto& t : *LanguageTargets(5648)) groups.insert(t.Group);
  EXPECT_EQ(groups, (std::set<int>{kLanguageSettings, kLanguageMicWizard}));
  // 80: variable, the two Help menus with "&", ...
  const auto& help = *LanguageTargets(80);
  ASSERT_GE(help.size(), 3u);
  EXPECT_EQ(help[0].Kind, tLangKind::Variable);
  EXPECT_EQ(help[1].Control, "Menu_Help");
  EXPECT_EQ(help[1].Decoration, tLangDecoration::Ampersand);
  // 205: control button 0 of all twelve exercises; 265 button 3 of seven.
  EXPECT_EQ((*LanguageTargets(205))[0].Exercises, 0x1FFE);
  EXPECT_EQ((*LanguageTargets(265))[0].Exercises, (1 << 1) | (1 << 2) | (1 << 7) | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 12));
}

TEST(LanguageTables, Decorations) {
  EXPECT_EQ(DecorateLanguageText("Results", tLangDecoration::Ellipsis), "Results...");
  EXPECT_EQ(DecorateLanguageText("Tone", tLangDecoration::Colon), "Tone:");
  EXPECT_EQ(DecorateLanguageText("Web", tLangDecoration::Www), "Web (www)");
  EXPECT_EQ(DecorateLanguageText("Help", tLangDecoration::Ampersand), "&Help");
  EXPECT_EQ(DecorateLanguageText("Next", tLangDecoration::WizardNext), "&Next >");
  EXPECT_EQ(DecorateLanguageText("Back", tLangDecoration::WizardPrevious), "< &Back");
  EXPECT_EQ(DecorateLanguageText("none", tLangDecoration::Parentheses), "(none)");
  EXPECT_EQ(DecorateLanguageText("&Re&sults", tLangDecoration::StripAmpersands), "Results");
}

// --- the binder on small widget trees

class LanguageBind : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLanguageTexts();
    ResetNoteLanguageTables();
    ResetStringTunings();
    main = std::make_unique<QMainWindow>();
    common = std::make_unique<QObject>();
    start = std::make_unique<QWidget>();
    auto* help = new QMenu(main.get());
    help->setObjectName("Menu_Help");
    results = new QAction("xResults", common.get());
    results->setObjectName("Action_Results");
    for (int n = 1; n <= 12; ++n) {
      auto* a = new QAction(common.get());
      a->setObjectName(kExerciseSelectionActions[n]);
      auto* b = new QPushButton(start.get());
      b->setObjectName(kStartDialogExerciseButtons[n]);
    }
    timeLimit = new QMenu(main.get());
    timeLimit->setObjectName("Menub_AnswerTimeLimit");
    for (int s : {0, 2, 4, 60}) timeLimit->addAction(s == 0 ? "xNo limit" : "x")->setData(s);
    autoNew = new QMenu(main.get());
    autoNew->setObjectName("Menub_AutoNewQuestion");
    for (int i = 0; i < 5; ++i) autoNew->addAction("x");  // radio items, separator, heading
    for (int s : {0, 1, 30}) autoNew->addAction("x")->setProperty("Tag", s);
    addInterval = new QMenu(main.get());
    addInterval->setObjectName("Menu_AddInterval");
    for (int i = 0; i < 18; ++i) addInterval->addAction("x");
    tunings = new QMenu(main.get());
    tunings->setObjectName("Menub_GuitarTunings");
    for (int i = 0; i < 13; ++i) tunings->addAction("x");
    twice = new QAction(main.get());
    twice->setObjectName("Menub_PlayQuestion2times");
    LanguageBinder().SetWindow(kLangMainWindow, main.get());
    LanguageBinder().SetWindow(kLangCommonModule, common.get());
    LanguageBinder().SetWindow(kLangStartDialog, start.get());
    LanguageBinder().Library = &library;
    library = DefaultItemLibrary();
  }
  void TearDown() override {
    for (const char* w : {kLangMainWindow, kLangCommonModule, kLangStartDialog, kLangSettingsDialog, kLangMicWizard})
      LanguageBinder().SetWindow(w, nullptr);
    LanguageBinder().Library = nullptr;
    LanguageBinder().SettingsDialogOpen = nullptr;
    LanguageBinder().MicWizardPreparing = nullptr;
    LanguageBinder().ExerciseButtonCaption = nullptr;
    ClearLanguageTexts();
    ResetNoteLanguageTables();
    ResetStringTunings();
  }
  QString Write(const QByteArray& content) {
    const QString path = dir.filePath("Test.lan");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  QMenu* Menu(const char* name) { return main->findChild<QMenu*>(name); }

  QTemporaryDir dir;
  TScriptedMessageBoxes boxes;
  TToneDataV5 library{};
  std::unique_ptr<QMainWindow> main;
  std::unique_ptr<QObject> common;
  std::unique_ptr<QWidget> start;
  QAction* results = nullptr;
  QAction* twice = nullptr;
  QMenu *timeLimit = nullptr, *autoNew = nullptr, *addInterval = nullptr, *tunings = nullptr;
};

TEST_F(LanguageBind, TextsReachTheirControlsByNumber) {
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(
      Write("; comment\r\n80=He=lp\r\n21=&Results\n102=none\r5277=Start this exercise\n400=Intervals\n"),
      kLanguageStartup));
  EXPECT_TRUE(boxes.Shown.empty());
  EXPECT_EQ(Menu("Menu_Help")->title(), "&He=lp");
  EXPECT_EQ(LanguageText(80), "He=lp");
  EXPECT_EQ(results->text(), "&Results...");
  EXPECT_EQ(results->toolTip(), "Results");
  EXPECT_EQ(LanguageText(102), "(none)");
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(start->findChild<QPushButton*>(kStartDialogExerciseButtons[n])->toolTip(), "Start this exercise");
  auto* ex2 = common->findChild<QAction*>("Action_Ex2_IntvID");
  EXPECT_EQ(ex2->text(), "Intervals");
  EXPECT_EQ(ex2->toolTip(), "Intervals");
  EXPECT_EQ(start->findChild<QPushButton*>("SpeedButton9")->text(), "Intervals");
  EXPECT_EQ(LanguageBinder().ExerciseName(2), "Intervals");
}

TEST_F(LanguageBind, NumbersOutsideTheTablesAndEmptyTexts) {
  SetLanguageText(5, "old");
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(Write("9=nine\n3005=x\n-5=neg\n5 =ignored\n5=\n"), kLanguageStartup));
  EXPECT_TRUE(LanguageText(9).isEmpty());
  EXPECT_TRUE(LanguageText(3005).isEmpty());
  EXPECT_EQ(LanguageText(5), "");
}

TEST_F(LanguageBind, ComposedMenus) {
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(
      Write("4529=%d s\n5181=Wait\n5186=%d times\n3171=Prime\n3172=2nd\n3179=9th\n3194=%s up\n3196=%s down\n"
            "3700=%d-string\n3704=Guitar\n3730=Standard\n3732=Drop D\n"),
      kLanguageStartup));
  EXPECT_EQ(timeLimit->actions()[0]->text(), "xNo limit");
  EXPECT_EQ(timeLimit->actions()[1]->text(), "2 s");
  EXPECT_EQ(timeLimit->actions()[3]->text(), "60 s");
  EXPECT_EQ(autoNew->actions()[4]->text(), "x");
  EXPECT_EQ(autoNew->actions()[5]->text(), "Wait 0");
  EXPECT_EQ(autoNew->actions()[7]->text(), "Wait 30");
  EXPECT_EQ(twice->text(), "2 times");
  EXPECT_EQ(LanguageBinder().RepeatCountText(3), "3 times");
  const auto items = addInterval->actions();
  EXPECT_EQ(items[8]->text(), "Prime");
  EXPECT_EQ(items[7]->text(), "2nd up");    // Tag 1
  EXPECT_EQ(items[0]->text(), "9th up");    // Tag 8
  EXPECT_EQ(items[10]->text(), "2nd down"); // Tag -1
  EXPECT_EQ(items[17]->text(), "9th down"); // Tag -8
  EXPECT_EQ(items[9]->text(), "x");         // the separator's place
  EXPECT_EQ(tunings->actions()[0]->text(), StringTuningCaption(0));
  EXPECT_TRUE(tunings->actions()[0]->text().startsWith("Guitar 6-string (Standard - "))
      << tunings->actions()[0]->text().toStdString();
  EXPECT_TRUE(tunings->actions()[1]->text().startsWith("Guitar 6-string (Drop D - "));
}

TEST_F(LanguageBind, RepeatCountWithoutSpecifierAndWithAStringOne) {
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(Write("5186=several times\n"), kLanguageStartup));
  EXPECT_EQ(LanguageBinder().RepeatCountText(2), "several times");
  EXPECT_EQ(LanguageBinder().RepeatCountText(3), "several times");
  // A string specifier stops the reading: texts before it stay, after it not.
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(Write("21=Before\n5186=%s times\n5=After\n"), kLanguageStartup));
  EXPECT_EQ(results->text(), "Before...");
  EXPECT_TRUE(LanguageText(5).isEmpty());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading language file5186");
}

TEST_F(LanguageBind, DamagedLineIsSkippedAlone) {
  const QByteArray longLine = "21" + QByteArray(300, ' ') + "=far\n";
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(Write("5=File\n" + longLine + "24=Import\n"), kLanguageStartup));
  EXPECT_EQ(LanguageText(5), "File");
  EXPECT_EQ(LanguageText(24), "Import");
  EXPECT_EQ(results->text(), "xResults");
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Error loading language file5");
}

TEST_F(LanguageBind, MissingFileShowsTheBoxAndChangesNothing) {
  SetLanguageText(5010, "Missing:");
  EXPECT_FALSE(LanguageBinder().LoadLanguageFile(dir.filePath("None.lan"), kLanguageStartup));
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "Missing:");
  EXPECT_EQ(boxes.Shown[0].Message, dir.filePath("None.lan"));
  EXPECT_EQ(results->text(), "xResults");
}

// A language file that lacks a number shows the English text of it, also
// after a language that had its own text for the number was shown.
TEST_F(LanguageBind, NumbersALanguageLacksTakeTheEnglishText) {
  auto file = [&](const char* name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return f.fileName();
  };
  file("English.lan", "21=Results\n5=File\n815=Right notes: %d of %d. Extra notes: %d.\n5982=Not read\n");
  const QString german = file("Deutsch.lan", "21=Ergebnisse\n815=Richtig: %d von %d. Dazu: %d.\n");
  const QString danish = file("Dansk.lan", "21=Resultater\n5=Fil\n");
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(german, kLanguageStartup));
  EXPECT_EQ(results->text().toStdString(), "Ergebnisse...");
  EXPECT_EQ(LanguageText(815).toStdString(), "Richtig: %d von %d. Dazu: %d.");
  EXPECT_EQ(LanguageText(5).toStdString(), "File");
  EXPECT_EQ(LanguageText(5982).toStdString(), "Not read");
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(danish, kLanguageStartup));
  EXPECT_EQ(results->text().toStdString(), "Resultater...");
  EXPECT_EQ(LanguageText(5).toStdString(), "Fil");
  EXPECT_EQ(LanguageText(815).toStdString(), "Right notes: %d of %d. Extra notes: %d.");
  EXPECT_TRUE(boxes.Shown.empty());

  // The shipped English file beside a language without the newest texts.
  QFile shipped(hmtest::SourceDir() + "/resources/Language/English.lan");
  ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
  const QByteArray englishText = shipped.readAll();
  file("English.lan", englishText);
  const std::set<int> newest = {815, 5940, 6082, 5979, 5980, 5981, 5982};
  QByteArray older;
  std::map<int, QString> expected;
  for (const TLanguageLine& line : ParseLanguageFile(englishText).Lines) {
    if (newest.count(line.Number))
      expected[line.Number] = line.Text;
    else
      older += QByteArray::number(line.Number) + "=" + line.Text.toUtf8() + "\n";
  }
  ASSERT_EQ(expected.size(), newest.size());
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(file("Older.lan", older), kLanguageStartup));
  for (const auto& [n, text] : expected) EXPECT_EQ(LanguageText(n).toStdString(), text.toStdString()) << n;
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(LanguageBind, DialogGroupsOnlyWhileTheirWindowIsPrepared) {
  auto settings = std::make_unique<QWidget>();
  auto* volume = new QLabel("x", settings.get());
  volume->setObjectName("Label_MidiVolume");
  auto* list = new QComboBox(settings.get());
  list->setObjectName("CheckListBox1");
  list->addItems({"a", "b", "c", "d", "e", "f", "g", "h"});
  LanguageBinder().SetWindow(kLangSettingsDialog, settings.get());
  bool open = false;
  LanguageBinder().SettingsDialogOpen = [&] { return open; };
  const QString file = Write("146=Volume\n208=Undo\n5648=Octave up\n5686=Low Bb\n");
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(file, kLanguageSettings));
  EXPECT_EQ(volume->text(), "x");
  EXPECT_TRUE(LanguageText(5648).isEmpty());
  open = true;
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(file, kLanguageSettings));
  EXPECT_EQ(volume->text(), "Volume:");
  EXPECT_EQ(list->itemText(6), "Undo");
  EXPECT_EQ(TranspositionName(12), "Octave up");
  EXPECT_EQ(TranspositionName(-26), "Low Bb");
  // The settings group leaves the start-up targets of the same number alone.
  EXPECT_EQ(common->findChild<QAction*>("Action_ExCtrl_Undo"), nullptr);
}

TEST_F(LanguageBind, ItemNamesNotesAndExerciseButtons) {
  std::map<std::pair<int, int>, QString> buttons;
  LanguageBinder().ExerciseButtonCaption = [&](int ex, int b, const QString& t) { buttons[{ex, b}] = t; };
  const QByteArray sixty(60, 'n');
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(
      Write("3000=Major\n3004=" + sixty + "\n3416=B\xE2\x99\xAD\n3520=dieses\n1510=Root position\n1511=First inversion\n"
            "265=Check\n607=Play B\n"),
      kLanguageStartup));
  EXPECT_EQ(library.ChordTypes.Names[0].Str(), "Major");
  EXPECT_EQ(library.ChordTypes.Names[2].Str(), std::string(51, 'n'));
  EXPECT_EQ(NoteNameTable(10), QString::fromUtf8("B\u266D"));
  EXPECT_EQ(SolfegeSharpNames(1), "dies");
  // Inversion names: chord-type name + " (" + lower-case inversion text + ")".
  EXPECT_EQ(library.Inversions.Names[0].Str(), "Major (root position)");
  EXPECT_EQ(library.Inversions.Names[1].Str(), "Major (first inversion)");
  // Chord symbol 2 takes chord-type name 3.
  EXPECT_EQ(ChordSymbols(2), QString(51, 'n'));
  EXPECT_EQ(buttons[std::make_pair(1, 3)], "Check");
  EXPECT_EQ(buttons[std::make_pair(3, 3)], "Play B");
  EXPECT_EQ(buttons.count({4, 3}), 0u);
}

// A window created after the load takes its texts when it is bound; a panel
// that the window owns without being its parent and a menu item known by an
// alias are found like its own controls.
TEST_F(LanguageBind, LateWindowsPanelsAndAliasedItemsGetTheirTexts) {
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(
      Write("4302=Change Tutor\n90=OK\n81=Help for This Window\n2013=Chord quality\n"), kLanguageStartup));
  QWidget intro;
  auto* change = new QPushButton("x", &intro);
  change->setObjectName("Button_ChangeTutor");
  auto* ok = new QPushButton("x", &intro);
  ok->setObjectName("Button_Ok");
  LanguageBinder().BindWindow("TTutorLessonIntro", &intro);
  EXPECT_EQ(change->text(), "Change Tutor...");
  EXPECT_EQ(ok->text(), "OK");

  QWidget panel;
  auto* quality = new QWidget(&panel);
  quality->setObjectName("Panel_ChordQuality");
  auto* contextHelp = new QAction("x", common.get());
  contextHelp->setObjectName("Action_HelpContext");
  contextHelp->setProperty("ItemNames", QStringList{"Menub_Contexthelp"});
  Menu("Menu_Help")->addAction(contextHelp);
  LanguageBinder().AddWindowPart(kLangCommonModule, &panel);
  ASSERT_TRUE(LanguageBinder().LoadLanguageFile(
      Write("81=Help for This Window\n2013=Chord quality\n"), kLanguageStartup));
  EXPECT_EQ(quality->toolTip(), "Chord quality");
  EXPECT_EQ(contextHelp->text(), "Help for This Window");
  LanguageBinder().SetWindow("TTutorLessonIntro", nullptr);
}

// --- the delivered English file

// Every number the program's code asks for by a literal.
// Web addresses a language file may set; English sets none (we own no web
// site), so the program points to its own help.
const std::set<int> kOptionalWebAddresses = {5004, 5099, 5563};

std::map<int, std::string> NumbersAskedForInCode() {
  std::map<int, std::string> asked;
  static const QRegularExpression patterns[] = {
      QRegularExpression(R"(\bLanguageText\(\s*(\d+)\s*\))"),
      QRegularExpression(R"(\b(?:Tutor|Format)?Text\(\s*(\d+)\s*[,)])"),
      QRegularExpression(R"(\btx[A-Z]\w*\s*=\s*(\d+))"),
      QRegularExpression(R"(\bk\w*Text\s*=\s*(\d+))"),
  };
  QDirIterator it(hmtest::SourceDir() + "/src", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    const QString text = QString::fromUtf8(f.readAll());
    for (const auto& re : patterns) {
      auto m = re.globalMatch(text);
      while (m.hasNext()) {
        const int n = m.next().captured(1).toInt();
        if (n > 0 && n < kLanguageTextBound) asked.emplace(n, path.toStdString());
      }
    }
  }
  return asked;
}

TEST(EnglishLanguageCheck, EveryNumberTheCodeAsksForIsThere) {
  const std::set<int> english = EnglishNumbers();
  const auto asked = NumbersAskedForInCode();
  EXPECT_GT(asked.size(), 20u);
  for (const auto& [n, where] : asked)
    EXPECT_TRUE(english.count(n) || kOptionalWebAddresses.count(n)) << n << " asked for in " << where;
}

TEST(EnglishLanguageCheck, EveryTableNumberIsThere) {
  const std::set<int> english = EnglishNumbers();
  for (uint8_t g : {kLanguageStartup, kLanguageSettings, kLanguageMicWizard})
    for (int n : LanguageTableNumbers(g)) EXPECT_TRUE(english.count(n) || kOptionalWebAddresses.count(n)) << n;
  // and nothing beyond the tables
  std::set<int> all;
  for (uint8_t g : {kLanguageStartup, kLanguageSettings, kLanguageMicWizard})
    for (int n : LanguageTableNumbers(g)) all.insert(n);
  for (int n : english) EXPECT_TRUE(all.count(n)) << n << " is in no table";
}

TEST(EnglishLanguageCheck, LoadsWithoutAnyBox) {
  TScriptedMessageBoxes boxes;
  ClearLanguageTexts();
  EXPECT_TRUE(LanguageBinder().LoadLanguageFile(hmtest::SourceDir() + "/resources/Language/English.lan", 0xFF));
  EXPECT_TRUE(boxes.Shown.empty()) << boxes.Shown[0].Caption.toStdString() << boxes.Shown[0].Message.toStdString();
  EXPECT_EQ(LanguageText(80), "Help");
  EXPECT_EQ(LanguageText(520), "New Custom Interval...");
  ClearLanguageTexts();
  ResetNoteLanguageTables();
  ResetStringTunings();
}

}  // namespace
