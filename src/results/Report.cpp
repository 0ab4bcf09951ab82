// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/Report.h"

#include "results/ResultsModule.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <exception>

#include "data/DataAxs_Class.h"
#include "data/DataAxs_Results.h"
#include "data/DataFolders.h"
#include "data/ExerciseTraits.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/LanguageBinding.h"
#include "results/ExerciseBoxes.h"
#include "results/HmtCtrls.h"
#include "results/UserRslt.h"

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a global function. It registers
// the compiled resource that holds the logo before ReportLogoUri reads it.
static void InitReportResources() { Q_INIT_RESOURCE(ReportLogo); }

namespace {

// The page's file name in ReportFolder, so each new report replaces the previous page.
const char* const kPageName = "Harmonaut.htm";

// A language format with its values; the English text when the language
// file's text does not take them.
QString ReportText(int number, const char* english, std::initializer_list<TFormatArg> args) {
  bool ok = true;
  const QString t = FormatChecked(LanguageTextOr(number, english), args, &ok);
  return ok ? t : FormatChecked(QString::fromUtf8(english), args);
}

// Only the date part is shown, in the current date locale's short format.
QString ShortDate(TDateTime d) { return CurrentDateLocale().toString(QDateTimeFromDateTime(d).date(), QLocale::ShortFormat); }

// One fragment: its lines indented by depth, joined by CR LF.
QString Fragment(std::initializer_list<std::pair<int, QString>> lines) {
  QStringList out;
  // A depth of 2 with text "<tr>" gives "  <tr>". Lines within a fragment are joined by CR LF, but
  // nothing follows the last line.
  for (const auto& [depth, text] : lines) out << QString(depth, QLatin1Char(' ')) + text;
  return out.join(QStringLiteral("\r\n"));
}

// The attributes must start with a space, so Cell(" colspan=\"3\"", x) gives <td
// colspan="3">x</td>. The content is inserted unescaped, so callers pass text through HtmlText
// first.
QString Cell(const QString& attributes, const QString& content) {
  return QStringLiteral("<td") + attributes + QLatin1Char('>') + content + QStringLiteral("</td>");
}

// The page's style sheet. WriteResultsHtml writes each rule on its own line inside the style
// element, indented by four spaces.
const char* const kStyles[] = {
    "* { padding: 0; margin: 0; }",
    "body { font: 62.5%/1em sans-serif; padding: 0 5%; }",
    "table#main { width: 100%; border: 0; font-size: 1.2em; }",
    "table#header { width: 100%; border: 0; border-bottom: 2px solid #333; margin: 0 0 20px; }",
    "table.person { width: 100%; border: 0; margin: 0 0 20px; }",
    "tr.nameheader td{ border-bottom: 1px solid #333; }",
    "td.exercise_header { padding: 10px 0 5px; }",
    "h1 { font-size: 2.5em; }",
    "h2 { font-size: 1.8em; }",
    "h3 { font-size: 1.5em; }",
    "h4 { font-size: 1.2em; font-weight: bold; }",
    "h5 { font-size: 0.8em; }"};

}  // namespace

// Escapes HTML special characters, so names and language texts cannot break the page's markup.
QString HtmlText(const QString& text) { return text.toHtmlEscaped(); }

// Uses the desktop when it is an existing folder. Otherwise it uses the documents folder, or the
// home folder when none is known, and creates it if it is missing.
QString ReportFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
  QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) documents = QDir::homePath();
  QDir().mkpath(documents);
  return documents;
}

// Built once and cached in the static string; later calls return the same URI. If the SVG cannot
// be loaded, the image is a transparent 64×64 square. The PNG is embedded as a base64 data URI, so
// the page needs no file beside it.
QString ReportLogoUri() {
  static QString uri;
  if (!uri.isEmpty()) return uri;
  InitReportResources();
  QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QSvgRenderer svg(QStringLiteral(":/report/logo.svg"));
  if (svg.isValid()) {
    QPainter p(&image);
    svg.render(&p);
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  uri = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
  return uri;
}

// ---------------------------------------------------------------------------
// The window

TReports::TReports(QWidget* parent) : QDialog(parent) {
  // Whose results: the window reports on one user; the group stays hidden.
  QVBoxLayout* right = BuildSelectionWindow(this, "Reports", "ComboBox_Class", "ComboBox_SingleUser");
  // The user combo boxes are the ones made by the shared selection window, kept under the names
  // the report code uses.
  ComboBox_Class = Users->ClassList;
  ComboBox_SingleUser = Users->UserList;
  CheckBox_ShowAllAttempts = new QCheckBox(this);
  CheckBox_ShowAllAttempts->setObjectName("CheckBox_ShowAllAttempts");
  CheckBox_OnlyTutorResults = new QCheckBox(this);
  CheckBox_OnlyTutorResults->setObjectName("CheckBox_OnlyTutorResults");
  right->addWidget(CheckBox_ShowAllAttempts);
  right->addWidget(CheckBox_OnlyTutorResults);
  right->addStretch(1);

  const TCommandButtons buttons = AddCommandButtons(this, 10056, "Button_Print", "Button_Preview");
  Button_Print = buttons.Command;
  Button_Preview = buttons.Extra;
  // Both buttons run PrintClick, so Print and Preview alike write the page and open it in the
  // browser.
  for (QPushButton* b : {Button_Print, Button_Preview}) connect(b, &QPushButton::clicked, this, [this] { PrintClick(); });
  SetCaptions();
}

// Besides the captions, Values maps the report's label keys to texts that WriteResultsHtml puts
// into the page. Refilling them here keeps the page in the current language.
void TReports::SetCaptions() {
  setWindowTitle(CaptionText(97, "Results Report"));
  GroupBox_Users->setTitle(CaptionText(6001, "Printed on"));
  Users->SetCaptions(true);
  GroupBox_Exercises->setTitle(CaptionText(42, "Exercises"));
  Exercises->SetCaptions();
  GroupBox_Results->setTitle(CaptionText(6012, "Results"));
  Results->SetCaptions();
  // The captions of the results window's two view commands.
  CheckBox_ShowAllAttempts->setText(CaptionText(4536, "All Attempts"));
  CheckBox_OnlyTutorResults->setText(CaptionText(4537, "Tutor Results Only"));
  Button_Preview->setText(CaptionText(96, "Results report"));
  Button_Print->setText(CaptionText(22, "Print"));
  Button_Close->setText(CaptionText(95, "Close"));
  Button_Help->setText(CaptionText(80, "Help"));
  Values[QStringLiteral("QRLabel_HeaderTitle")] = LanguageTextOr(6000, "Results Report");
  Values[QStringLiteral("QRLabel147")] = LanguageTextOr(4500, "Date");
  Values[QStringLiteral("QRLabel148")] = LanguageTextOr(4502, "Time");
  Values[QStringLiteral("QRLabel149")] = LanguageTextOr(4506, "Level");
  Values[QStringLiteral("QRLabel_AttemptsHead")] = LanguageTextOr(4507, "Attempts");
  Values[QStringLiteral("QRLabel152")] = LanguageTextOr(4504, "Duration");
}

// Runs before each modal showing. The user group is set to a single user and then disabled and
// hidden, so the report always covers one user: the chosen one or the current one.
void TReports::Prepare(int exercise, bool userChoiceRequired) {
  SetCaptions();
  userChoiceRequired_ = userChoiceRequired;
  Exercises->Start(exercise);
  Users->RadioButton_SingleUser->setChecked(true);
  GroupBox_Users->setEnabled(false);
  GroupBox_Users->hide();
  adjustSize();
}

bool TReports::CollectReportSelection() {
  // The previous users and labels are cleared first, so a refused selection does not leave them in
  // Values for a later page.
  ReportUsers.clear();
  Values[QStringLiteral("QRlabel_UserCount")].clear();
  Values[QStringLiteral("QRLabel_Usersprinted")].clear();
  if (userChoiceRequired_ && ComboBox_SingleUser->currentIndex() < 0) {
    ComboBox_SingleUser->setFocus();
    ShowMessageBox(LanguageTextOr(5007, "Harmonaut"), LanguageTextOr(4108, "Please choose a user."), QString(), MB_OK);
    return false;
  }
  // With no user chosen, the current user is reported. With neither, the result is false without a
  // message.
  std::shared_ptr<TUserInfo> user = Users->ChosenUser();
  if (!user) user = CurrentUser;
  if (!user) return false;
  CalcUserStatistics(*user, false);
  // There is only ever this one entry, which is why the user count is written as ": 1".
  ReportUsers.push_back({UserSortName(user->User.FullName.Str()), user});
  Values[QStringLiteral("QRlabel_UserCount")] = LanguageTextOr(6002, "Users") + QStringLiteral(": 1");

  QString selection;
  // StartDate is the picked date when "results since" is chosen, with the selection text running
  // from that date to today. Otherwise StartDate is 1.0. In both cases WritePerson passes it to
  // FilterResults.
  if (Results->RadioButton_ResultsSince->isChecked()) {
    StartDate = Results->DateTimePicker1->Date();
    selection = ReportText(6018, "Results from %s to %s", {ShortDate(StartDate), ShortDate(NowDateTime())});
  } else {
    StartDate = 1.0;
    selection = LanguageTextOr(6015, "All results");
  }
  if (CheckBox_ShowAllAttempts->isChecked())
    selection += QStringLiteral(" (") + CheckBox_ShowAllAttempts->text() + QLatin1Char(')');
  Values[QStringLiteral("QRLabel_ResultSelection")] = selection;

  ReportExercises = Exercises->Exercises();
  // Only when exactly one exercise is chosen does its caption become the page's exercise heading.
  // The "TRUE"/"FALSE" text is what WriteResultsHtml compares.
  if (ReportExercises.size() == 1) {
    Values[QStringLiteral("QRlabel_ExTitleHeader")] = ExerciseCaption(ReportExercises[0]);
    Values[QStringLiteral("QRlabel_ExTitleHeaderEnabled")] = QStringLiteral("TRUE");
  } else {
    Values[QStringLiteral("QRlabel_ExTitleHeader")].clear();
    Values[QStringLiteral("QRlabel_ExTitleHeaderEnabled")] = QStringLiteral("FALSE");
  }
  return true;
}

// Builds the page as a list of text blocks: doctype, head and style sheet, the header table, one
// person table for each ReportUsers entry, then the closing tags. Every Values text is
// HTML-escaped through value.
void TReports::WriteResultsHtml(QStringList& lines) {
  lines.clear();
  auto value = [this](const char* key) { return HtmlText(Values[QString::fromLatin1(key)]); };
  QStringList styles;
  for (const char* rule : kStyles) styles << QStringLiteral("    ") + QString::fromLatin1(rule);
  lines << QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
               "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
               "<html>\r\n<head>\r\n  <title>") +
               value("QRLabel_HeaderTitle") +
               QStringLiteral(
                   "</title>\r\n"
                   "  <meta http-equiv=\"Content-Style-Type\" content=\"text/css\">\r\n"
                   "  <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
                   "  <style type=\"text/css\">\r\n") +
               styles.join(QStringLiteral("\r\n")) +
               QStringLiteral("\r\n  </style>\r\n</head>\r\n<body>\r\n<table id=\"main\" summary=\"Results report\">\r\n <tbody>");

  const TDateTime now = NowDateTime();
  // The exercise heading appears only when CollectReportSelection set the flag to TRUE; otherwise
  // its cell stays empty.
  const QString exerciseTitle = value("QRlabel_ExTitleHeaderEnabled") == QLatin1String("TRUE")
                                    ? QStringLiteral("<h2>") + value("QRlabel_ExTitleHeader") + QStringLiteral("</h2>")
                                    : QString();
  const QString right = QStringLiteral(" style=\"text-align: right;\"");
  // The header table: the logo spans four rows and the title two. The right column holds, top to
  // bottom, the time and date of writing, the result selection, the user count and the
  // users-printed label.
  lines << Fragment({{2, "<tr>"},
                     {3, "<td>"},
                     {4, "<table id=\"header\" summary=\"Report header\">"},
                     {5, "<tbody>"},
                     {6, "<tr>"},
                     {7, Cell(" rowspan=\"4\" style=\"width: 75px;\"",
                              "<img src=\"" + ReportLogoUri() + "\" alt=\"Harmonaut logo small\" width=\"64\" height=\"64\">")},
                     {7, Cell(" rowspan=\"2\"", "<h1>" + value("QRLabel_HeaderTitle") + "</h1>")},
                     {7, Cell(right, HtmlText(LocaleTimeToStr(now) + QLatin1Char(' ') + LocaleDateToStr(now)))},
                     {6, "</tr>"},
                     {6, "<tr>"},
                     {7, Cell(right, value("QRLabel_ResultSelection"))},
                     {6, "</tr>"},
                     {6, "<tr>"},
                     {7, Cell(" rowspan=\"2\"", exerciseTitle)},
                     {7, Cell(right, value("QRlabel_UserCount"))},
                     {6, "</tr>"},
                     {6, "<tr>"},
                     {7, Cell(right, value("QRLabel_Usersprinted"))},
                     {6, "</tr>"},
                     {5, "</tbody>"},
                     {4, "</table>"},
                     {3, "</td>"},
                     {2, "</tr>"}});
  // Entries without a user object add nothing to the page.
  for (const TUserEntry& e : ReportUsers)
    if (e.Object) WritePerson(lines, *e.Object);
  lines << QStringLiteral(" </tbody>\r\n</table>\r\n</body>\r\n</html>");
}

// One user's table: a name row, a row of column titles, then for each report exercise its heading,
// one row for each filtered result, and a totals row. All columns add up to 8, to match the
// colspans.
void TReports::WritePerson(QStringList& lines, const TUserInfo& user) {
  const bool allAttempts = CheckBox_ShowAllAttempts->isChecked();
  auto title = [](const QString& text) { return QStringLiteral("<h5>") + text + QStringLiteral("</h5>"); };
  auto key = [this](const char* k) { return HtmlText(Values[QString::fromLatin1(k)]); };
  QString classText;
  // The class is shown only when the user has one and the Class radio button is not checked.
  const std::string className = user.User.ClassId ? ClassName(user.User.ClassId) : std::string();
  if (!className.empty() && !Users->RadioButton_Class->isChecked())
    classText = HtmlText(LanguageTextOr(6006, "Class") + QLatin1Char(' ') + QString::fromStdString(className));
  // An empty display name falls back to the login name.
  std::string shown = UserDisplayName(user.User.FullName.Str());
  if (shown.empty()) shown = user.User.UserName.Str();
  lines << Fragment(
      {{2, "<tr>"},
       {3, "<td>"},
       {4, "<table class=\"person\" summary=\"Results of one user\">"},
       {5, "<tbody>"},
       {6, "<tr class=\"nameheader\">"},
       {7, Cell(" colspan=\"3\" style=\"padding: 5px 5px 5px 0;\"", "<h3>" + HtmlText(QString::fromStdString(shown)) + "</h3>")},
       {7, Cell(" colspan=\"5\" style=\"text-align: right;\"", classText)},
       {6, "</tr>"},
       {6, "<tr>"},
       {7, Cell(" style=\"width: 5%; padding: 0 5px 0 5px;\"", title(key("QRLabel147")))},
       {7, Cell(" style=\"width: 5%; padding: 0 5px 0 0px;\"", title(key("QRLabel148")))},
       {7, Cell(" style=\"width: auto;\"", title(key("QRLabel149")))},
       {7, Cell(" style=\"width: 3%; text-align: center;\"", allAttempts ? QString() : title(key("QRLabel_AttemptsHead")))},
       {7, Cell(" style=\"text-align: center;\"", title(key("QRLabel152")))},
       {7, Cell(" style=\"width: 3%; text-align: right;\"",
                title("<span style=\"white-space: nowrap;\">" + HtmlText(LanguageTextOr(230, "Correct")) + " /</span>"))},
       {7, Cell(" style=\"width: 3%;\"", title(HtmlText(LanguageTextOr(240, "Asked"))))},
       {7, Cell(" style=\"width: 3%;\"", title("&nbsp;"))},
       {6, "</tr>"}});

  // Results count only when ResultListOwner is this user after loading. Otherwise each exercise
  // still gets its heading and a totals row with zero questions.
  LoadResults(user.User.UserId);
  const bool loaded = ResultListOwner == user.User.UserId;
  for (int exercise : ReportExercises) {
    // For exercises that score correct answers, Correct and Asked form a pair shown as a ratio.
    // Otherwise the Correct count is printed directly as the percentage.
    const bool pairs = ExTraits(exercise).ScoresCorrectAnswers;
    // Fills FilteredResults for this exercise from the loaded list, using the attempts choice, the
    // tutor-only box and StartDate.
    if (loaded) FilterResults(exercise, !allAttempts, CheckBox_OnlyTutorResults->isChecked(), StartDate);
    long long correct = 0, questions = 0, stored = 0;
    double duration = 0;
    int count = 0;
    lines << Fragment({{6, "<tr>"},
                       {7, Cell(" colspan=\"8\" class=\"exercise_header\"", "<h4>" + HtmlText(ExerciseCaption(exercise)) + "</h4>")},
                       {6, "</tr>"}});
    if (loaded && FilteredResults)
      for (const TResultEntry& entry : *FilteredResults) {
        const TResultInfo* r = entry.Object.get();
        if (!r) continue;
        const TFileResultHeadV5& h = r->Head;
        // Only the first entry of Counts is read for each result.
        const int c = h.Counts[0].Correct, q = h.Counts[0].Asked;
        QString level = QString::fromStdString(h.LessonName.Str());
        // With a lesson number, the level becomes the tutor, the lesson number and the lesson
        // name, for example "Tutor, lesson 3: Name".
        if (h.LessonNumber > 0)
          level = ReportText(6014, "%s, lesson %d: %s",
                             {QString::fromStdString(h.Tutor.Str()), int(h.LessonNumber), level});
        QString correctText, percent;
        // For example, c = 7 and q = 9 give "7 /" and RoundedPercent(7, 9)%. When q is 0, the
        // percent cell stays empty.
        if (pairs) {
          correctText = QString::number(c) + QStringLiteral(" /");
          if (q > 0) percent = QString::number(RoundedPercent(c, q)) + QLatin1Char('%');
        } else {
          percent = QString::number(c) + QLatin1Char('%');
        }
        const QString top = QStringLiteral(" valign=\"top\"");
        lines << Fragment(
            {{6, "<tr>"},
             {7, Cell(top + " style=\"padding: 0 5px 0;\"",
                      "<span style=\"white-space: nowrap;\">" + HtmlText(LocaleDateToStr(h.Date)) + "</span>")},
             {7, Cell(top + " style=\"padding: 0 5px 0 0;\"", HtmlText(LocaleTimeToStr(h.Date)))},
             {7, Cell(top + " style=\"padding: 0 0 5px;\"", HtmlText(level))},
             {7, Cell(top + " style=\"text-align: center;\"", allAttempts ? QString() : QString::number(r->Attempts))},
             {7, Cell(top + " style=\"text-align: center;\"", HtmlText(FormatDuration(false, true, h.Duration)))},
             {7, Cell(top + " style=\"text-align: right;\"", HtmlText(correctText))},
             {7, Cell(top, QString::number(q))},
             {7, Cell(top, HtmlText(percent))},
             {6, "</tr>"}});
        correct += c;
        questions += q;
        // stored adds up the per-result percentages of exercises that are not scored in pairs, for
        // their average below.
        stored += c;
        duration += h.Duration;
        ++count;
      }
    QString totalCorrect, totalPercent;
    // Pair exercises total as one ratio over all results. Other exercises show the integer mean of
    // their stored percentages, for example (80 + 75 + 70) / 3 = 75%, and only when some questions
    // were asked.
    if (pairs) {
      totalCorrect = QString::number(correct) + QStringLiteral(" /");
      if (questions > 0) totalPercent = QString::number(RoundedPercent(correct, questions)) + QLatin1Char('%');
    } else if (count > 0 && questions > 0) {
      totalPercent = QString::number(stored / count) + QLatin1Char('%');
    }
    lines << Fragment({{6, "<tr>"},
                       {7, Cell(" colspan=\"4\" style=\"width: auto;\"", QString())},
                       {7, Cell(" style=\"border-top: 1px solid #333;text-align: center;\"",
                                HtmlText(FormatDuration(false, true, duration)))},
                       {7, Cell(" style=\"text-align: right; border-top: 1px solid #333;\"", HtmlText(totalCorrect))},
                       {7, Cell(" style=\"border-top: 1px solid #333;\"", QString::number(questions))},
                       {7, Cell(" style=\"border-top: 1px solid #333;\"", HtmlText(totalPercent))},
                       {6, "</tr>"}});
  }
  // Closes the person table that the title fragment opened.
  lines << Fragment({{5, "</tbody>"}, {4, "</table>"}, {3, "</td>"}, {2, "</tr>"}});
}

// Each block is written as UTF-8 followed by a newline. Blocks already hold CR LF between their
// inner lines.
bool TReports::ShowResultsPage() {
  QStringList lines;
  WriteResultsHtml(lines);
  QByteArray page;
  for (const QString& line : lines) page += line.toUtf8() + '\n';
  const QString path = QDir(ReportFolder()).filePath(QString::fromLatin1(kPageName));
  // QSaveFile replaces the page only on commit, so a failed write leaves any earlier page in
  // place. cancelWriting drops the partial file.
  QSaveFile file(path);
  if (!(file.open(QIODevice::WriteOnly) && file.write(page) == page.size() && file.commit())) {
    const QString error = file.errorString();
    file.cancelWriting();
    ShowErrorBox(QStringLiteral("The report could not be written."), error + QLatin1Char('\n') + QDir::toNativeSeparators(path));
    return false;
  }
  // PagePath is set once the page is saved, even if the browser then cannot open it.
  PagePath = path;
  if (!OpenInBrowser(path)) {
    ShowErrorBox(QStringLiteral("The report could not be opened in the browser."),
                 QStringLiteral("It was saved as ") + QDir::toNativeSeparators(path));
    return false;
  }
  return true;
}

// Nothing is written when CollectReportSelection refuses the selection.
void TReports::PrintClick() {
  if (CollectReportSelection()) ShowResultsPage();
}

bool ShowReports(int exercise, bool userChoiceRequired, int /*mode*/, const QFont& font, int /*classId*/,
                 int /*userId*/) {
  // The dialog lives in the results module. MakeResultsDialog is given a lambda that sets the
  // font, and ShowReports returns false only when that call fails. Otherwise it returns true after
  // the modal run, whatever the user did.
  std::unique_ptr<TReports>& Reports = ResultsModule().Reports;
  if (!MakeResultsDialog(Reports, QStringLiteral("error initializing Report form"), true,
                         [&](TReports& d) { d.setFont(font); }))
    return false;
  Reports->Prepare(exercise, userChoiceRequired);
  Reports->exec();
  return true;
}
