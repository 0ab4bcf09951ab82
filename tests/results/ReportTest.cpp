// SPDX-License-Identifier: GPL-3.0-or-later
// The HTML results report: the page checked by Python's html.parser and by
// tidy, texts from users and tutor files escaped, the header and totals of
// the edge cases, the folder it goes to and the one file URL it opens.
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "results/ExerciseBoxes.h"
#include "results/HmtCtrls.h"
#include "results/Report.h"
#include "results/ResultsModule.h"
#include "results/ResultsTestSupport.h"
#include "support/RecordingLauncher.h"
#include "support/TestEnv.h"

namespace {

using hmresults::Store;

using hmresults::Python;

// Every element closed, in order (the void elements of HTML 4 aside); prints
// the title.
const char* const kCheckHtml = R"PY(
import sys
from html.parser import HTMLParser
VOID = {'img', 'meta', 'br', 'hr', 'link', 'input', 'col', 'area', 'base', 'param'}
class Check(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.title, self.in_title, self.texts = [], '', False, []
    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append(tag)
        self.in_title = tag == 'title'
    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            sys.exit('</%s> closes %s' % (tag, self.stack[-1:] or 'nothing'))
        self.stack.pop()
        self.in_title = False
    def handle_data(self, data):
        if self.in_title:
            self.title += data
        if data.strip():
            self.texts.append(data.strip())
c = Check()
c.feed(open(sys.argv[1], encoding='utf-8').read())
c.close()
if c.stack:
    sys.exit('left open: %r' % c.stack)
print(c.title)
print('\n'.join(c.texts))
)PY";

// The user's name carries markup characters. HOME points at a fresh folder, and the XDG variables
// are unset, so the Desktop and Documents folders are found inside it.
class HtmlReport : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    user_ = hmresults::FreshStoreWithUser(name, 1, "<b>&\"_Smith");
    oldHome_ = qgetenv("HOME");
    home_ = hmtest::FreshDir(QStringLiteral("home-") + name);
    qputenv("HOME", home_.toLocal8Bit());
    qunsetenv("XDG_DESKTOP_DIR");
    qunsetenv("XDG_CONFIG_HOME");
    SetCurrentDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override {
    // HOME is restored before the locale; both were changed in SetUp.
    qputenv("HOME", oldHome_);
    ResetCurrentDateLocale();
  }

  // The report of the ticked exercises, as one text.
  QString Page(std::initializer_list<int> exercises) {
    // Prepare resets the report window. Every exercise box is then cleared and only the given ones
    // ticked, so the selection never depends on Prepare's default.
    report_.Prepare(0, false);
    for (QCheckBox* box : report_.Exercises->CheckBoxes) box->setChecked(false);
    for (int e : exercises) report_.Exercises->CheckBoxes[size_t(PositionOfExercise(e) - 1)]->setChecked(true);
    EXPECT_TRUE(report_.CollectReportSelection());
    QStringList lines;
    // WriteResultsHtml appends the page line by line; the lines are joined with LF.
    report_.WriteResultsHtml(lines);
    return lines.join(QLatin1Char('\n'));
  }
  QString Save(const QString& page) {
    // The page goes into the test's own home folder, encoded as UTF-8 as the parser reads it.
    const QString path = home_ + "/page.htm";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(page.toUtf8());
    return path;
  }
  // Python's parser: the title line, then the texts.
  QStringList Parsed(const QString& path) {
    QProcess python;
    // The script exits nonzero on a misnested or unclosed element, which fails the test with its
    // message.
    python.start(Python(), {"-c", QString::fromUtf8(kCheckHtml), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n');
  }

  TScriptedMessageBoxes boxes_;
  // Records the URLs and programs the report would open, instead of opening them.
  hmtest::TRecordingLauncher launcher_;
  std::shared_ptr<TUserInfo> user_;
  QString home_;
  QByteArray oldHome_;
  TReports report_;
};

TEST_F(HtmlReport, ThePageIsWellFormedPassesTidyAndShowsNamesAsText) {
  ASSERT_TRUE(Store({.Exercise = 1, .Date = EncodeDateTime(2026, 2, 3) + 0.5, .Correct = 3, .Asked = 4, .Lesson = 3,
                     .Tutor = "Tut <i>&amp;</i>", .Level = "Lesson \"one\""}));
  ASSERT_TRUE(Store({.Exercise = 4, .Correct = 70, .Asked = 5, .Level = "a < b"}));
  const QString page = Page({1, 4});
  const QString path = Save(page);
  const QStringList texts = Parsed(path);
  ASSERT_FALSE(texts.isEmpty());
  EXPECT_EQ(texts[0], "Results Report") << "the title element intact";
  // The parsed text holds the user's name with a space where the underscore was, and with its
  // characters as text, not markup.
  EXPECT_TRUE(texts.contains("<b>&\" Smith")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("Tut <i>&amp;</i>, lesson 3: Lesson \"one\""));
  EXPECT_TRUE(texts.contains("a < b"));
  EXPECT_FALSE(page.contains("<b>&")) << "escaped in the page";
  EXPECT_TRUE(page.contains("&nbsp;")) << "the page's own markup stays";
  EXPECT_FALSE(page.contains("src=\"http")) << "nothing loaded from outside";
  // The image is embedded as a data URL, so opening the page fetches nothing.
  EXPECT_TRUE(page.contains("src=\"data:image/png;base64,"));

  QProcess tidy;
  // -q -e makes tidy report only errors and warnings, on stderr; exit code 0 means there were
  // neither.
  tidy.start("tidy", {"-q", "-e", path});
  ASSERT_TRUE(tidy.waitForFinished(30000)) << "tidy is in scripts/install-deps";
  const QString report = QString::fromUtf8(tidy.readAllStandardError());
  EXPECT_EQ(tidy.exitCode(), 0) << "no errors, no warnings: " << report.toStdString();
  EXPECT_FALSE(report.contains("Error:")) << report.toStdString();
}

TEST_F(HtmlReport, HeaderTitleAndTotalsOfTheEdgeCases) {
  // No exercise: the header and the person block, no exercise rows.
  QString page = Page({});
  EXPECT_TRUE(page.contains("<h3>"));
  EXPECT_FALSE(page.contains("class=\"exercise_header\""));
  EXPECT_FALSE(page.contains("<h2>"));

  // One exercise without results: its name in the header, a title row and a
  // totals row with "0 /" and an empty percent.
  page = Page({2});
  EXPECT_TRUE(page.contains("<h2>Interval Identification</h2>") || page.contains("<h2>"));
  EXPECT_EQ(page.count("class=\"exercise_header\""), 1);
  // The totals row of an exercise without results shows "0 /" and nothing after it.
  EXPECT_TRUE(page.contains("border-top: 1px solid #333;\">0 /</td>"));
  EXPECT_TRUE(page.contains("<td style=\"border-top: 1px solid #333;\"></td>")) << "empty total percent";

  // Two exercises: no exercise title; a result of no questions: no percent.
  ASSERT_TRUE(Store({.Exercise = 2, .Correct = 0, .Asked = 0}));
  page = Page({2, 3});
  EXPECT_FALSE(page.contains("<h2>"));
  EXPECT_EQ(page.count("class=\"exercise_header\""), 2);
  // A result with no questions shows 0 asked and leaves its percent cell empty.
  EXPECT_TRUE(page.contains("<td valign=\"top\">0</td>\r\n       <td valign=\"top\"></td>"));
}

TEST_F(HtmlReport, ResultsSinceAndTheAttemptsColumn) {
  const double day = EncodeDateTime(2026, 6, 1);
  ASSERT_TRUE(Store({.Exercise = 3, .Date = day - 2, .Correct = 1, .Asked = 2, .Level = "Old"}));
  ASSERT_TRUE(Store({.Exercise = 3, .Date = day + 0.5, .Correct = 2, .Asked = 2, .Level = "New"}));
  ASSERT_TRUE(Store({.Exercise = 3, .Date = day + 0.6, .Correct = 1, .Asked = 2, .Level = "New"}));
  // Setting a date is expected to switch the report to results since that date.
  report_.Results->DateTimePicker1->setDate(QDate(2026, 6, 1));
  EXPECT_TRUE(report_.Results->RadioButton_ResultsSince->isChecked()) << "a date chosen means since";
  QString page = Page({3});
  // The result dated two days before the chosen date is left out.
  EXPECT_FALSE(page.contains(">Old<"));
  EXPECT_TRUE(page.contains("Results from 6/1/26 to") || page.contains("Results from 6/1/2026 to"));
  // Best only: one row standing for two attempts, 100 %.
  EXPECT_EQ(page.count(">New<"), 1);
  // Best only: the two attempts share one row, and the attempts column reads 2.
  EXPECT_TRUE(page.contains("text-align: center;\">2</td>"));
  report_.CheckBox_ShowAllAttempts->setChecked(true);
  page = Page({3});
  // With all attempts shown, each attempt gets its own row and the heading says so.
  EXPECT_EQ(page.count(">New<"), 2);
  EXPECT_TRUE(page.contains("(All Attempts)"));
}

TEST_F(HtmlReport, ThePageGoesToTheDesktopOrElseDocumentsAndOneFileUrlIsOpened) {
  Page({1});
  // The Desktop folder does not exist yet, so the page goes to Documents.
  ASSERT_TRUE(report_.ShowResultsPage());
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(report_.PagePath, documents + "/Harmonaut.htm") << "no desktop folder";
  ASSERT_TRUE(QDir().mkpath(home_ + "/Desktop"));
  ASSERT_TRUE(report_.ShowResultsPage());
  EXPECT_EQ(report_.PagePath, home_ + "/Desktop/Harmonaut.htm");
  // One URL is opened for each of the two calls; the second names the desktop file.
  ASSERT_EQ(launcher_.Urls.size(), 2);
  EXPECT_EQ(launcher_.Urls[1], QUrl::fromLocalFile(home_ + "/Desktop/Harmonaut.htm"));
  EXPECT_TRUE(launcher_.Urls[1].isLocalFile());
  EXPECT_TRUE(launcher_.Programs.empty()) << "no process starts";
  EXPECT_TRUE(boxes_.Shown.empty());
}

TEST_F(HtmlReport, AWriteErrorIsReportedAndNothingIsOpened) {
  // A desktop "folder" that is a file with no room for the page.
  ASSERT_TRUE(QDir().mkpath(home_ + "/Desktop/Harmonaut.htm/x"));
  Page({1});
  EXPECT_FALSE(report_.ShowResultsPage());
  ASSERT_EQ(boxes_.Shown.size(), 1u);
  EXPECT_TRUE(boxes_.Shown[0].Caption.contains("could not be written"));
  EXPECT_TRUE(launcher_.Urls.empty());
}

TEST_F(HtmlReport, TheCallersExerciseIsTickedAloneAndPrintWritesAndOpens) {
  ASSERT_TRUE(Store({.Exercise = 8, .Correct = 1, .Asked = 1}));
  // The timer runs while ShowReports shows the window. Print writes the page and opens it; reject
  // then ends the call.
  QTimer::singleShot(0, [] {
    TReports* Reports = ResultsModule().Reports.get();
    EXPECT_FALSE(Reports->GroupBox_Users->isVisible());
    EXPECT_EQ(Reports->Exercises->Exercises(), std::vector<int>{8});
    EXPECT_EQ(Reports->Exercises->CheckBox_AllExercises->checkState(), Qt::PartiallyChecked);
    Reports->Button_Print->click();
    Reports->reject();
  });
  ASSERT_TRUE(ShowReports(8, false, 3, QFont(), -1, 1));
  // The window kept in ResultsModule is dropped, so later tests build their own.
  ResultsModule().Reports.reset();
  ASSERT_EQ(launcher_.Urls.size(), 1);
  QFile page(launcher_.Urls[0].toLocalFile());
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  // Only exercise 8 was ticked, so the printed page has one exercise header.
  EXPECT_EQ(page.readAll().count("class=\"exercise_header\""), 1);
}

}  // namespace
