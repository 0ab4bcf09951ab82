// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV export: fields read back by Python's csv module, formula guard,
// the sections' columns and rows, file names, the question before files are
// replaced, whole-or-nothing writing, and the window with its exercise boxes
// and user choice.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

#include "data/DataAxs_Class.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "results/ExerciseBoxes.h"
#include "results/ExportResults.h"
#include "results/HmtCtrls.h"
#include "results/ResultsModule.h"
#include "results/ResultsTestSupport.h"
#include "support/TestEnv.h"

namespace {

using hmresults::Store;

using hmresults::Python;

// Reads a file with Python's csv module: the sections (a row starting with
// "Date" is a header) as JSON; fails when a row has another field count
// than its header.
const char* const kReadCsv = R"PY(
import csv, io, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    data = f.read()
if data.startswith('\ufeff'):
    sys.exit('byte-order mark')
sections = []
for row in csv.reader(io.StringIO(data, newline='')):
    if not sections or (row and row[0] == 'Date'):
        sections.append({'header': row, 'rows': []})
        continue
    if len(row) != len(sections[-1]['header']):
        sys.exit('field count %d, header %d: %r' % (len(row), len(sections[-1]['header']), row))
    sections[-1]['rows'].append(row)
print(json.dumps(sections))
)PY";

// One section of the CSV as the Python reader returns it: the header row and the data rows that
// follow it, every field kept as a string.
struct tSection {
  QStringList Header;
  std::vector<QStringList> Rows;
};

// Runs kReadCsv with the interpreter Python() names and passes path as the script's argument, then
// waits up to 30 seconds. A nonzero exit, from a byte-order mark or a row whose field count
// differs from its header, fails the test and prints Python's stderr. Parsing then goes on with
// whatever stdout held. Output that is not a JSON array gives an empty list, so the callers' size
// checks stop there.
std::vector<tSection> ReadWithPython(const QString& path) {
  QProcess python;
  python.start(Python(), {QStringLiteral("-c"), QString::fromUtf8(kReadCsv), path});
  // These are EXPECT rather than ASSERT because gtest's fatal assertions only compile in functions
  // returning void, and this one returns the sections.
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  std::vector<tSection> sections;
  // Each element is an object with "header" and "rows". All values are strings, so commas, quotes
  // and line breaks inside fields come back exactly as Python split them.
  const QJsonArray all = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  for (const QJsonValue& s : all) {
    tSection section;
    for (const QJsonValue& v : s.toObject()["header"].toArray()) section.Header << v.toString();
    for (const QJsonValue& r : s.toObject()["rows"].toArray()) {
      QStringList row;
      for (const QJsonValue& v : r.toArray()) row << v.toString();
      section.Rows.push_back(row);
    }
    sections.push_back(section);
  }
  return sections;
}

// Each test gets its own store holding a user named ann, a US English date locale, an empty output
// folder named after the test, and the default item library that supplies built-in item names.
class CsvExport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is keyed by the test's name, so results stored by one test never show in another.
    user_ = hmresults::FreshStoreWithUser(::testing::UnitTest::GetInstance()->current_test_info()->name());
    user_->User.UserName.Assign("ann");
    // Expected dates are built with LocaleDateToStr, which follows this locale; TearDown puts the
    // previous one back.
    SetCurrentDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    folder_ = hmtest::FreshDir(QStringLiteral("csv-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    library_ = DefaultItemLibrary();
  }
  void TearDown() override { ResetCurrentDateLocale(); }
  // Exports only user_, with false as the second argument. Results dated before since are left
  // out. The names of the files written are collected in written_.
  bool Export(uint32_t mask, double since = 1.0) {
    return ExportResultsToFolder({user_.get()}, false, mask, folder_, since, &library_, &written_);
  }
  // Sets bit (position − 1) for each exercise, where the position is its place in display order.
  // For example, an exercise at position 3 sets bit 2, value 4. 0xFFF, used below, sets all twelve
  // positions.
  static uint32_t MaskOf(std::initializer_list<int> exercises) {
    uint32_t mask = 0;
    for (int e : exercises) mask |= 1u << (PositionOfExercise(e) - 1);
    return mask;
  }

  // Records every message box shown, in Shown; Script sets the answers the next boxes get.
  TScriptedMessageBoxes boxes_;
  std::shared_ptr<TUserInfo> user_;
  QString folder_;
  // Value-initialised here, filled in SetUp; its address goes to every export.
  TToneDataV5 library_{};
  // The file names, relative to the folder, in the order the export wrote them.
  QStringList written_;
};

// Every text is wrapped in double quotes, with inner quotes doubled. A text starting with =, +, -,
// @, tab or carriage return gets an apostrophe inside the quotes. An = further in, as in "a=b", is
// left alone. The empty text becomes just two quotes.
TEST(CsvText, QuotesEveryTextAndGuardsFormulas) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "\"plain\""},           {"a,b", "\"a,b\""},         {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""}, {"=1+1", "\"'=1+1\""},      {"+49", "\"'+49\""},
      {"-x", "\"'-x\""},                {"@SUM(A1)", "\"'@SUM(A1)\""}, {"\tx", "\"'\tx\""},
      {"\rx", "\"'\rx\""},              {"", "\"\""},               {"a=b", "\"a=b\""}};
  // The input is streamed with a failure so the broken case can be seen.
  for (const auto& [in, out] : cases) EXPECT_EQ(CsvText(QString::fromUtf8(in)).toStdString(), out) << in;
}

TEST_F(CsvExport, NamesWithCommasQuotesAndLineBreaksComeBackExactlyAndFormulasAreGuarded) {
  // The tutor text carries a comma, quotes and a line break; the level starts with =. Level lands
  // in the LessonName column, so the guard is checked in a real row. The named item's name has a
  // comma and quotes and becomes a header field.
  ASSERT_TRUE(Store({.Exercise = 2, .Date = EncodeDateTime(2026, 3, 1) + 0.5, .Correct = 3, .Asked = 4,
                     .Lesson = 2, .Tutor = "Tutor, \"the\" best\nsecond line", .Level = "=1+1",
                     .ItemPairs = {{1, 2}}, .Named = {"Custom, \"odd\""}}));
  // Exercise 4 with Correct 85 and Asked 3 is expected as 85%, so for this exercise Correct is
  // already the percent, not a count out of Asked.
  ASSERT_TRUE(Store({.Exercise = 4, .Date = EncodeDateTime(2026, 3, 2), .Correct = 85, .Asked = 3,
                     .Level = "-minus"}));
  // Two exercises for one user still give a single file, holding one section per exercise.
  ASSERT_TRUE(Export(MaskOf({2, 4})));
  ASSERT_EQ(written_, QStringList{"ann.csv"});
  const QString path = folder_ + "/ann.csv";
  QFile raw(path);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  // Raw bytes are checked here; the Python reader reads in text mode, so line ends do not show
  // there.
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
  EXPECT_FALSE(bytes.contains("\r\n")) << "LF line ends";

  const std::vector<tSection> sections = ReadWithPython(path);
  ASSERT_EQ(sections.size(), 2u);
  // Exercise 2 first (display order), 9 fixed + 37 built-in + 1 named columns.
  const tSection& two = sections[0];
  // 9 fixed columns, then 37 built-in item columns of exercise 2, then 1 named item column.
  ASSERT_EQ(two.Header.size(), 9 + 37 + 1);
  EXPECT_EQ(two.Header.mid(0, 9), (QStringList{"Date", "Time", "Exercise", "Duration", "Tutor", "LessonNumber",
                                               "LessonName", "Questions", "Correct%"}));
  EXPECT_EQ(two.Header.last(), "Custom, \"odd\"");
  ASSERT_EQ(two.Rows.size(), 1u);
  const QStringList& row = two.Rows[0];
  // The half-day fraction of the stored date does not change the Date column; only the day does.
  EXPECT_EQ(row[0], LocaleDateToStr(EncodeDateTime(2026, 3, 1)));
  EXPECT_EQ(row[4], "Tutor, \"the\" best\nsecond line");
  EXPECT_EQ(row[5], "2");
  EXPECT_EQ(row[6], "'=1+1");
  EXPECT_EQ(row[7], "4");
  // 3 of 4 correct gives 75, written with a percent sign.
  EXPECT_EQ(row[8], "75%");
  EXPECT_EQ(row[9], "100%") << "built-in item 1";
  // An item not asked leaves its field empty rather than writing 0%.
  EXPECT_EQ(row[10], "") << "item 2 not asked";
  EXPECT_EQ(row.last(), "100%") << "the named item";
  // Exercise 4: no item columns; the score is the stored percent.
  const tSection& four = sections[1];
  EXPECT_EQ(four.Header.size(), 9);
  ASSERT_EQ(four.Rows.size(), 1u);
  EXPECT_EQ(four.Rows[0][6], "'-minus");
  EXPECT_EQ(four.Rows[0][8], "85%");
  // Numbers and percentages bare, texts quoted.
  EXPECT_TRUE(bytes.contains(",4,75%,100%,")) << bytes.toStdString();
}

TEST_F(CsvExport, SectionEdgeCases) {
  const double day = EncodeDateTime(2026, 5, 10);
  // Exercise 1: one before the start date (its item name must not show), one
  // with no question asked.
  ASSERT_TRUE(Store({.Exercise = 1, .Date = day - 3, .Correct = 1, .Asked = 1, .Named = {"Old item"}}));
  // No questions asked: Questions shows "0" and Correct% stays empty instead of dividing by zero.
  ASSERT_TRUE(Store({.Exercise = 1, .Date = day + 0.25, .Correct = 0, .Asked = 0, .Named = {"New item"}}));
  // Exercise 10: named items only.
  ASSERT_TRUE(Store({.Exercise = 10, .Date = day + 0.3, .Correct = 2, .Asked = 2, .Named = {"ii-V-I"}}));
  // A duration past a day.
  TFileResultHeadV5 h = hmresults::HeadOf({.Exercise = 3, .Date = day + 0.4, .Correct = 1, .Asked = 2}, 1);
  // Duration is a fraction of a day: 25 h 5 min 30 s = 90330 s, or about 1.0455 days. The export
  // writes 25:05:30, so hours do not wrap at 24.
  h.Duration = (25 * 3600 + 5 * 60 + 30) / 86400.0;
  ASSERT_TRUE(AppendResult(h, {}));
  // All twelve positions ticked, with results since day; exercises with nothing in range give no
  // section.
  ASSERT_TRUE(Export(0xFFF, day));
  const std::vector<tSection> s = ReadWithPython(folder_ + "/ann.csv");
  ASSERT_EQ(s.size(), 3u);  // 3, 1, 10 in display order; no empty sections
  EXPECT_EQ(s[0].Header.size(), 9) << "exercise 3 has no item columns";
  EXPECT_EQ(s[0].Rows[0][3], "25:05:30");
  // Exercise 1 has 27 built-in item columns plus its one named item.
  EXPECT_EQ(s[1].Header.size(), 9 + 27 + 1);
  EXPECT_FALSE(s[1].Header.contains("Old item"));
  EXPECT_EQ(s[1].Header.last(), "New item");
  ASSERT_EQ(s[1].Rows.size(), 1u);
  EXPECT_EQ(s[1].Rows[0][7], "0");
  EXPECT_EQ(s[1].Rows[0][8], "");
  EXPECT_EQ(s[2].Header.size(), 9 + 1) << "exercise 10: no built-in columns";
  EXPECT_EQ(s[2].Header.last(), "ii-V-I");
}

TEST_F(CsvExport, OnlyOneExerciseWithResultsGivesOneSectionAndNoMaskNoFile) {
  ASSERT_TRUE(Store({.Exercise = 2, .Correct = 1, .Asked = 2}));
  ASSERT_TRUE(Store({.Exercise = 2, .Correct = 2, .Asked = 2}));
  ASSERT_TRUE(Export(0xFFF));
  QFile f(folder_ + "/ann.csv");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = f.readAll().split('\n');
  // Expected lines: header, two rows, then the empty rest after the last LF; a row never gets a
  // stray line break.
  ASSERT_EQ(lines.size(), 4);  // header, two rows, the empty rest after the last LF
  EXPECT_TRUE(lines[0].startsWith("\"Date\""));
  EXPECT_TRUE(lines[3].isEmpty());

  // With mask 0 no exercise is chosen, so the export fails before writing anything. The target
  // folder is not even created.
  EXPECT_FALSE(ExportResultsToFolder({user_.get()}, false, 0, folder_ + "/none", 1.0, &library_));
  EXPECT_FALSE(QDir(folder_ + "/none").exists());
}

// Characters that could form a path, and spaces, are dropped ("../x" gives "x", "a/b c" gives
// "abc"); a name left empty becomes "results". "Users" in any case gets the id appended, as does a
// name equal to another user's name ignoring case ("bea" gives "bea_8"). The other user itself, id
// 9, keeps "Bea".
TEST(CsvUserFileName, SafeNamesThatClashWithNothing) {
  TUserInfo other;
  other.User.UserId = 9;
  other.User.UserName.Assign("Bea");
  const std::vector<const TUserInfo*> others = {&other};
  const std::tuple<const char*, int, const char*> cases[] = {
      {"ann", 1, "ann"},     {"../x", 2, "x"},        {"a/b c", 3, "abc"},    {"", 4, "results"},
      {"...", 5, "results"}, {"Users", 6, "Users_6"}, {"users", 7, "users_7"}, {"bea", 8, "bea_8"},
      {"Bea", 9, "Bea"}};
  for (const auto& [name, id, file] : cases)
    EXPECT_EQ(CsvUserFileName(name, id, others).toStdString(), file) << name;
}

TEST_F(CsvExport, UsersNamedDotDotAndUsersWriteInsideTheFolderUnderDistinctNames) {
  auto a = std::make_shared<TUserInfo>();
  a->User.UserId = 2;
  a->User.UserName.Assign("../x");
  auto b = std::make_shared<TUserInfo>();
  b->User.UserId = 3;
  b->User.UserName.Assign("Users");
  auto c = std::make_shared<TUserInfo>();
  c->User.UserId = 4;
  c->User.UserName.Assign("x");
  // Store's second argument is the user id the result belongs to.
  for (int id : {2, 3, 4}) ASSERT_TRUE(Store({.Exercise = 1, .Correct = 1, .Asked = 1}, uint16_t(id)));
  // true as the second argument makes the export write Users.csv first. "../x" and "x" both clean
  // up to x, so both get their ids appended, and the names stay distinct.
  ASSERT_TRUE(ExportResultsToFolder({a.get(), b.get(), c.get()}, true, 0xFFF, folder_, 1.0, &library_, &written_));
  EXPECT_EQ(written_, (QStringList{"Users.csv", "x_2.csv", "Users_3.csv", "x_4.csv"}));
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files, QDir::Name),
            (QStringList{"Users.csv", "Users_3.csv", "x_2.csv", "x_4.csv"}));
  // The "../x" name does not reach the parent folder.
  EXPECT_FALSE(QFile::exists(QDir(folder_).filePath("../x.csv")));
  const std::vector<tSection> users = ReadWithPython(folder_ + "/Users.csv");
  ASSERT_EQ(users.size(), 1u);
  // Users.csv has its own header and one row per exported user; the default access shows as
  // "Student".
  EXPECT_EQ(users[0].Header, (QStringList{"Username", "Full name", "Access", "Class"}));
  EXPECT_EQ(users[0].Rows.size(), 3u);
  EXPECT_EQ(users[0].Rows[0][0], "../x");
  EXPECT_EQ(users[0].Rows[0][2], "Student");
}

TEST_F(CsvExport, ExistingFilesAreNamedInOneQuestionAndNoLeavesThem) {
  ASSERT_TRUE(Store({.Exercise = 1, .Correct = 1, .Asked = 1}));
  QFile old(folder_ + "/ann.csv");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  // The next question is answered No; the export then returns false and leaves the old file as it
  // was.
  boxes_.Script({IDNO});
  EXPECT_FALSE(Export(0xFFF));
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_TRUE(boxes_.Shown[0].Message.contains("ann.csv"));
  // MB_DEFBUTTON2 makes the second button, No, the default, so pressing Enter keeps the old files.
  EXPECT_TRUE(boxes_.Shown[0].Flags & MB_DEFBUTTON2) << "No is the default";
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old");
  old.close();

  // Answering Yes replaces the old content with the export, which starts with the quoted header.
  boxes_.Script({IDYES});
  EXPECT_TRUE(Export(0xFFF));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_TRUE(old.readAll().startsWith("\"Date\""));
}

TEST_F(CsvExport, AFolderThatCannotBeWrittenGivesAnErrorBoxAndNoFile) {
  ASSERT_TRUE(Store({.Exercise = 1, .Correct = 1, .Asked = 1}));
  // The superuser writes into read-only folders; /proc takes no files.
  QString folder = folder_;
  if (geteuid() == 0) {
    folder = QStringLiteral("/proc");
  } else {
    // Read and search only: the folder can be listed but no file can be made in it.
    ASSERT_TRUE(QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  }
  EXPECT_FALSE(ExportResultsToFolder({user_.get()}, false, 0xFFF, folder, 1.0, &library_, &written_));
  // Write permission is restored before any assertion can end the test early and leave the folder
  // read-only.
  QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_TRUE(boxes_.Shown[0].Caption.contains("ann.csv")) << boxes_.Shown[0].Caption.toStdString();
  EXPECT_TRUE(written_.isEmpty());
  EXPECT_FALSE(QFile::exists(folder + "/ann.csv"));
  // Hidden files are listed too, so a leftover temporary file from whole-or-nothing writing would
  // show.
  EXPECT_TRUE(QDir(folder_).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no temporary file left";
}

// --- the exercise boxes (shared with the report window)

TEST(ExerciseBoxes, TheCallersExerciseStartsAloneUnderAGreyAllBox) {
  QGroupBox group;
  TExerciseBoxes boxes(&group);
  // Starting with exercise 7 ticks it alone and leaves the all box grey.
  boxes.Start(7);
  EXPECT_EQ(boxes.CheckBox_AllExercises->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(boxes.Exercises(), std::vector<int>{7});
  EXPECT_EQ(boxes.Mask(), 1u << (PositionOfExercise(7) - 1));

  // Start(0) ticks all twelve; the all box is plainly checked and no longer tristate. The list
  // follows display order, so exercise 3 is first.
  boxes.Start(0);
  EXPECT_FALSE(boxes.CheckBox_AllExercises->isTristate());
  EXPECT_EQ(boxes.CheckBox_AllExercises->checkState(), Qt::Checked);
  EXPECT_EQ(boxes.Exercises().size(), 12u);
  EXPECT_EQ(boxes.Exercises().front(), 3) << "display order";

  // Clearing all one by one: grey on the way, clear at the end; ticking
  // them all again: ticked.
  for (int p = 0; p < 12; ++p) {
    // Each click unticks one box. The all box stays grey while any is ticked and clears with the
    // twelfth.
    boxes.CheckBoxes[size_t(p)]->click();
    EXPECT_EQ(boxes.CheckBox_AllExercises->checkState(), p < 11 ? Qt::PartiallyChecked : Qt::Unchecked) << p;
  }
  for (QCheckBox* box : boxes.CheckBoxes) box->click();
  EXPECT_EQ(boxes.CheckBox_AllExercises->checkState(), Qt::Checked);
  // Clicking the checked all box unticks every exercise, so the mask is 0.
  boxes.CheckBox_AllExercises->click();
  EXPECT_EQ(boxes.Mask(), 0u);
}

// --- the window

class ExportWindow : public CsvExport {
 protected:
  void TearDown() override {
    // The window kept in ResultsModule is destroyed, so each test builds its own.
    ResultsModule().ExportResultsForm.reset();
    CsvExport::TearDown();
  }
  // Runs the window; script works it while it is shown, then it closes.
  void RunWindow(int exercise, bool userChoice, int scope, int classId, int userId, std::function<void()> script) {
    // The timer fires only once the event loop runs inside ShowExportResults, that is while the
    // window is shown. reject then closes it so that call returns.
    QTimer::singleShot(0, [script] {
      script();
      ResultsModule().ExportResultsForm->reject();
    });
    ASSERT_TRUE(ShowExportResults(exercise, userChoice, scope, QFont(), classId, userId));
  }
};

TEST_F(ExportWindow, WithoutUserChoiceTheCurrentUsersChosenExerciseIsExported) {
  ASSERT_TRUE(Store({.Exercise = 1, .Correct = 1, .Asked = 2}));
  ASSERT_TRUE(Store({.Exercise = 2, .Correct = 1, .Asked = 2}));
  bool usersHidden = false;
  // Exercise 1, no user choice, scope 0, class -1, user 1. The first click names a folder that
  // does not exist and gives a box with no file; the second writes.
  RunWindow(1, false, 0, -1, 1, [&] {
    TExportResultsForm& f = *ResultsModule().ExportResultsForm;
    usersHidden = f.GroupBox_Users->isHidden();
    f.Edit_ToFolder->setText(folder_ + "/missing");
    f.Button_Export->click();
    f.Edit_ToFolder->setText(folder_);
    f.Button_Export->click();
  });
  EXPECT_TRUE(usersHidden);
  ASSERT_EQ(boxes_.Shown.size(), 2u);
  EXPECT_TRUE(boxes_.Shown[0].Caption.contains("does not exist")) << "4113";
  EXPECT_EQ(boxes_.Shown[1].Caption, "The results were exported.");
  // The success box names the full path in native separators.
  EXPECT_EQ(boxes_.Shown[1].Message, QDir::toNativeSeparators(folder_ + "/ann.csv")) << "the whole path";
  const std::vector<tSection> s = ReadWithPython(folder_ + "/ann.csv");
  ASSERT_EQ(s.size(), 1u) << "only exercise 1 was ticked";
  // Column 2 carries the exercise's name, not its number.
  EXPECT_FALSE(s[0].Rows[0][2].isEmpty()) << "the exercise's name";
}

TEST_F(ExportWindow, WithUserChoiceAClassGivesUsersCsvAndOneFilePerUser) {
  tFileClassV5 cls;
  cls.ClassId = 5;
  cls.ClassName.Assign("Choir, 2nd");
  ASSERT_TRUE(SaveClass(cls));
  for (int id : {2, 3, 4}) {
    TFileUserV5 u = DefaultUserRecord();
    u.UserId = uint16_t(id);
    u.UserName.Assign(id == 2 ? "cleo" : id == 3 ? "dan" : "eve");
    u.FullName.Assign(id == 2 ? "Cleo_Ray" : id == 3 ? "Dan_Ode" : "Eve_Out");
    // eve is in no class, so exporting class 5 leaves her out.
    u.ClassId = id == 4 ? 0 : 5;
    ASSERT_TRUE(SaveUser(u, false));
    ASSERT_TRUE(Store({.Exercise = 3, .Correct = 1, .Asked = 2}, uint16_t(id)));
  }
  // The user and class lists are cleared after the saves above.
  UserList.reset();
  ClassList.reset();
  bool noUser = false;
  // User choice with scope 2 and class 5; the window opens with the class option and its name
  // chosen.
  RunWindow(0, true, 2, 5, -1, [&] {
    TExportResultsForm& f = *ResultsModule().ExportResultsForm;
    f.Edit_ToFolder->setText(folder_);
    EXPECT_TRUE(f.Users->RadioButton_Class->isChecked());
    EXPECT_EQ(f.ComboBox2->currentText(), "Choir, 2nd");
    f.Button_Export->click();
    // One user chosen but none selected: asked to choose.
    f.Users->RadioButton_SingleUser->setChecked(true);
    // Index -1 leaves no user selected; the export then asks for one instead of writing.
    f.ComboBox3->setCurrentIndex(-1);
    f.Button_Export->click();
    noUser = !boxes_.Shown.empty() && boxes_.Shown.back().Caption == "Please choose a user.";
  });
  EXPECT_TRUE(noUser);
  // Only the class's users get files; ann and eve are not in it.
  EXPECT_EQ(QDir(folder_).entryList(QDir::Files, QDir::Name), (QStringList{"Users.csv", "cleo.csv", "dan.csv"}));
  ASSERT_GE(boxes_.Shown.size(), 1u);
  const QStringList named = boxes_.Shown[0].Message.split('\n');
  // The success box lists one path per line: Users.csv, then the two users' files.
  EXPECT_EQ(named.size(), 3);
  const QString in = QDir::toNativeSeparators(folder_ + "/");
  EXPECT_EQ(named.value(0), in + "Users.csv") << "the list of users first";
  EXPECT_TRUE(named.contains(in + "cleo.csv") && named.contains(in + "dan.csv"));
  const std::vector<tSection> users = ReadWithPython(folder_ + "/Users.csv");
  ASSERT_EQ(users.size(), 1u);
  ASSERT_EQ(users[0].Rows.size(), 2u);
  // The class name keeps its comma inside the quoted Class field.
  EXPECT_EQ(users[0].Rows[0][3], "Choir, 2nd");
}

}  // namespace
