// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/TutorIntroLesson.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "data/DataAxs_Users.h"
#include "data/DialogLayout.h"
#include "data/KernelServices.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "data/TextRoutines.h"
#include "kernel/LanguageBinding.h"
#include "setup/TutorAxs.h"
#include "setup/TutorWindows.h"

namespace {

// The help context that Button_HelpClick passes to ShowHelpContext.
constexpr int kIntroLessonHelp = 10058;
// The window starts kStartHeight high, with the kPanelHeight-high bottom panel always kept at the
// bottom edge by PlacePanel.
constexpr int kStartHeight = 200;
constexpr int kPanelHeight = 100;
// The description label is always this wide; its height follows its wrapped text, but is never
// less than kDescriptionMinHeight.
constexpr int kDescriptionWidth = 405;
constexpr int kDescriptionMinHeight = 35;

TNullTutorLessonHost g_defaultHost;
// Never null: SetTutorLessonHost turns a null host into g_defaultHost.
ITutorLessonHost* g_lessonHost = &g_defaultHost;
QPointer<TTutorLessonIntro> g_introForm;

int CurrentUserLesson(int exercise) {
  // The 1..20 check bounds the index into the 20-entry progress array; no user or an exercise out
  // of range gives lesson 0.
  if (!CurrentUser || exercise < 1 || exercise > 20) return 0;
  int32_t progress[20] = {};
  GetUserTutorProgress(CurrentUser->User.Tutor, progress);
  return progress[exercise - 1];
}

bool StartsWithTag(const QString& s, int at, const char* tag) {
  const QLatin1String t(tag);
  // mid clamps at the end of the string, so a tag cut off by the end of the text is shorter than
  // tag and does not match.
  return s.mid(at, t.size()).compare(t, Qt::CaseInsensitive) == 0;
}

}  // namespace

int TNullTutorLessonHost::CurrentExercise() const { return KernelServices().CurrentExercise(); }

void SetTutorLessonHost(ITutorLessonHost* host) { g_lessonHost = host ? host : &g_defaultHost; }

// ---------------------------------------------------------------------------
// Lesson text markup

QString LessonTextToRichText(const std::string& text) {
  const QString s = QString::fromStdString(text);
  QString out;
  int bold = 0, italic = 0;
  int i = 0;
  while (i < s.size()) {
    const QChar c = s[i];
    // CR, LF and CRLF each become one <br>; CRLF consumes two characters so it does not give two
    // breaks.
    if (c == '\r' || c == '\n') {
      out += "<br>";
      i += (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // Markup is looked for only at '<'; anything not recognised falls through to the bottom and is
    // escaped, so "<u>" shows as text.
    if (c == '<') {
      // Bold and italic: a close without its open is dropped.
      struct TStyleTag {
        const char *Open, *Close;
        int& Depth;
      };
      bool styled = false;
      // The else's continue tries the next tag kind; a match breaks out. Opens are 3 characters
      // and closes 4, and the lowercase form is written whatever the input case. Example:
      // "a</b>b<b>c" gives "ab<b>c</b>": the first close has depth 0 and is dropped.
      for (const TStyleTag& t : {TStyleTag{"<b>", "</b>", bold}, TStyleTag{"<i>", "</i>", italic}}) {
        if (StartsWithTag(s, i, t.Open)) {
          out += t.Open, ++t.Depth, i += 3;
        } else if (StartsWithTag(s, i, t.Close)) {
          if (t.Depth > 0) out += t.Close, --t.Depth;
          i += 4;
        } else {
          continue;
        }
        styled = true;
        break;
      }
      if (styled) continue;
      bool lineBreak = false;
      // The three spellings are 4, 5 and 6 characters long, which is why strlen gives the step.
      for (const char* br : {"<br>", "<br/>", "<br />"}) {
        if (StartsWithTag(s, i, br)) {
          out += "<br>";
          i += int(std::strlen(br));
          lineBreak = true;
          break;
        }
      }
      if (lineBreak) continue;
      if (StartsWithTag(s, i, "<link>")) {
        // The target is searched for after the 6-character "<link>"; with no "</link>", or a
        // target that is empty or holds '<' or a line break, the '<' is escaped and the rest of
        // the tag shows as plain text.
        const int end = s.indexOf(QLatin1String("</link>"), i + 6, Qt::CaseInsensitive);
        const QString target = end < 0 ? QString() : s.mid(i + 6, end - i - 6).trimmed();
        if (!target.isEmpty() && !target.contains('<') && !target.contains('\n') && !target.contains('\r')) {
          // The target is escaped for both the href and the shown text but not checked here;
          // LessonLinkUrl decides on a click whether it opens.
          const QString shown = target.toHtmlEscaped();
          out += "<a href=\"" + shown + "\" style=\"color:#0000ee; text-decoration:underline\">" + shown + "</a>";
          i = end + 7;
          continue;
        }
      }
    }
    out += QString(c).toHtmlEscaped();
    ++i;
  }
  while (italic-- > 0) out += "</i>";
  while (bold-- > 0) out += "</b>";
  return out;
}

QUrl LessonLinkUrl(const QString& linkText) {
  const QString t = linkText.trimmed();
  // Any whitespace in the trimmed text refuses the link.
  if (t.isEmpty() || t.contains(QRegularExpression("\\s"))) return QUrl();
  const QUrl url(t, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // http and https also need a parsed host, so "http:x" is refused.
  if ((scheme == "http" || scheme == "https") && url.isValid() && !url.host().isEmpty()) return url;
  if (scheme == "mailto" || (scheme.isEmpty() && t.contains('@'))) {
    // For mailto the address is the URL's path; a bare text is used as it is. It needs exactly one
    // '@' with text on both sides and no '/', so "@b" or "a@b/c" is refused.
    const QString address = scheme == "mailto" ? url.path() : t;
    const int at = address.indexOf('@');
    if (at > 0 && at < address.size() - 1 && address.count('@') == 1 && !address.contains('/'))
      return QUrl("mailto:" + address, QUrl::StrictMode);
    return QUrl();
  }
  if (scheme.isEmpty() && t.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
    const QUrl web("https://" + t, QUrl::StrictMode);
    if (web.isValid() && !web.host().isEmpty()) return web;
  }
  return QUrl();
}

// ---------------------------------------------------------------------------
// The window

TTutorLessonIntro::TTutorLessonIntro(QWidget* parent) : QDialog(parent) {
  setObjectName("TutorLessonIntro");
  resize(490, kStartHeight);

  PaintBox_Tutorhead = MakeChild<QWidget>(this, "PaintBox_Tutorhead", 8, 8, 54, 51);
  PaintBox_Tutorhead->installEventFilter(this);
  Label_Header = MakeChild<QLabel>(this, "Label_Header", 72, 8, 408, 20);
  Label_LessonTitle = MakeChild<QLabel>(this, "Label_LessonTitle", 72, 30, 408, 20);
  QFont title = Label_LessonTitle->font();
  title.setBold(true);
  Label_LessonTitle->setFont(title);
  Label_Description = MakeChild<QLabel>(this, "Label_Description", 72, 54, kDescriptionWidth, kDescriptionMinHeight);
  Label_Description->setTextFormat(Qt::RichText);
  Label_Description->setWordWrap(true);
  Label_Description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // With external links off, the label only emits linkActivated, so every click goes through
  // LessonLinkUrl.
  Label_Description->setOpenExternalLinks(false);
  Label_Description->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(Label_Description, &QLabel::linkActivated, this,
          [this](const QString& link) { Label_DescriptionLinkClick(link); });

  Panel1 = MakeChild<QWidget>(this, "Panel1", 0, kStartHeight - kPanelHeight, 490, kPanelHeight);
  GroupBox1 = MakeChild<QGroupBox>(Panel1, "GroupBox1", 8, 2, 474, 56);
  TrackBar1 = MakeChild<QSlider>(GroupBox1, "TrackBar1", 10, 20, 380, 28);
  TrackBar1->setOrientation(Qt::Horizontal);
  // The minimum stays 1 and each page step moves one lesson; the maximum is set by SelectLesson.
  TrackBar1->setMinimum(1);
  TrackBar1->setTickPosition(QSlider::TicksBelow);
  TrackBar1->setPageStep(1);
  TrackBar1->move(TrackBar1->x(), 22);  // below the group box's title
  // SelectLesson and FillTexts set the slider under a QSignalBlocker, so only user moves reach
  // TrackBar1Change.
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  Label3 = MakeChild<QLabel>(GroupBox1, "Label3", 400, 6, 66, 44);
  QFont big = Label3->font();
  big.setPointSize(22);
  big.setBold(true);
  Label3->setFont(big);
  Label3->setAlignment(Qt::AlignCenter);

  Button_ChangeTutor = MakeChild<QPushButton>(Panel1, "Button_ChangeTutor", 8, 66, 130, 26);
  Button_Ok = MakeChild<QPushButton>(Panel1, "Button_Ok", 300, 66, 88, 26);
  Button_Help = MakeChild<QPushButton>(Panel1, "Button_Help", 394, 66, 88, 26);
  Button_Ok->setDefault(true);
  Button_ChangeTutor->setText(TutorText(4302, "Change tutor..."));
  Button_Help->setText(TutorText(80, "Help"));
  ArrangeThreeButtons(Button_ChangeTutor, Button_Ok, Button_Help, GroupBox1->x());
  // OK ends with result 1; ShowTutorLessonIntro ignores the result and compares lesson and tutor
  // file instead.
  connect(Button_Ok, &QPushButton::clicked, this, [this] { done(1); });
  connect(Button_ChangeTutor, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(Button_Help, &QPushButton::clicked, this, [this] { Button_HelpClick(); });
}

void TTutorLessonIntro::SelectLesson(int exercise) {
  exercise_ = exercise;
  const int n = CurrentUserLesson(exercise);
  setWindowTitle(TutorExerciseName(exercise));
  // TutorLessons is indexed by the exercise number, so exercises outside 1..12 count as having no
  // lessons.
  const int count = exercise >= 1 && exercise <= 12 ? int(TutorLessons[size_t(exercise)].size()) : 0;
  // Without the blocker, changing the range and value would call TrackBar1Change and overwrite
  // chosen_ before it is set below.
  const QSignalBlocker block(TrackBar1);
  // One lesson gets a maximum of 2 so the slider keeps a real range, disabled anyway; max(count,
  // 1) keeps the maximum no lower than the minimum for 0 lessons. Five lessons give 1..5.
  TrackBar1->setMaximum(count == 1 ? 2 : std::max(count, 1));
  TrackBar1->setEnabled(count > 1);
  TrackBar1->setValue(n);
  // QSlider clamps setValue, so lesson 0 shows 1 on the slider while chosen_ stays 0 and FillTexts
  // reports it.
  chosen_ = n;
}

void TTutorLessonIntro::FillTexts() {
  try {
    // The header is set before the checks, so it shows the chosen number even when the lesson
    // cannot be read.
    Label_Header->setText(FormatChecked(TutorText(4300, "Lesson %d: %s"),
                                        {chosen_, QString::fromStdString(TutorHeader.Title)}));
    if (exercise_ < 1 || exercise_ > 12) throw std::out_of_range("exercise " + std::to_string(exercise_));
    const TTutorLessonList& list = TutorLessons[size_t(exercise_)];
    if (chosen_ < 1 || size_t(chosen_) > list.size())
      throw std::out_of_range("lesson " + std::to_string(chosen_) + " of " + std::to_string(list.size()));
    const TTutorItemV5& lesson = list[size_t(chosen_ - 1)].Object->Item;
    Label_Description->setText(LessonTextToRichText(lesson.Text));
    Label_LessonTitle->setText(QString::fromStdString(lesson.Title));
    // The window only grows here; Prepare first sets it back to kStartHeight. Example: title at y
    // 30, 20 high, a 120-high description gives 30 + 20 + 120 + 100 + 15 = 285.
    PlaceDescription();
    const int needed = Label_LessonTitle->y() + Label_LessonTitle->height() + Label_Description->height() +
                       kPanelHeight + 15;
    if (height() < needed) SetClientHeight(needed);
  } catch (const std::exception& e) {
    ShowErrorBox("Error reading user tutor data", QString::fromStdString(e.what()));
  }
  // This puts the slider back in line with chosen_ without re-entering TrackBar1Change; Label3
  // then shows the slider's (clamped) value.
  if (TrackBar1->value() != chosen_) {
    const QSignalBlocker block(TrackBar1);
    TrackBar1->setValue(chosen_);
  }
  Label3->setText(QString::number(TrackBar1->value()));
}

void TTutorLessonIntro::PlaceDescription() {
  // heightForWidth gives the height of the wrapped rich text at the fixed width; the label goes 4
  // px below the title.
  const int h = std::max(kDescriptionMinHeight, Label_Description->heightForWidth(kDescriptionWidth));
  Label_Description->setGeometry(Label_Description->x(), Label_LessonTitle->y() + Label_LessonTitle->height() + 4,
                                 kDescriptionWidth, h);
}

void TTutorLessonIntro::ApplyFont(const QFont& font) {
  QFont header = Label_Header->font();
  header.setFamily(font.family());
  // pointSize is -1 for a pixel-sized font, so then only the family is taken.
  if (font.pointSize() > 0) header.setPointSize(font.pointSize() + 1);
  Label_Header->setFont(header);
  QFont title = Label_LessonTitle->font();
  title.setFamily(font.family());
  if (font.pointSize() > 0) title.setPointSize(font.pointSize() + 2);
  Label_LessonTitle->setFont(title);
}

void TTutorLessonIntro::Prepare(bool changeAllowed, int exercise) {
  Button_Ok->setText(TutorText(90, "OK"));
  Button_ChangeTutor->setVisible(changeAllowed);
  SelectLesson(exercise);
  // Resetting to the start height keeps a short lesson from inheriting the height of an earlier
  // long one.
  SetClientHeight(kStartHeight);
  FillTexts();
}

void TTutorLessonIntro::TrackBar1Change() {
  chosen_ = TrackBar1->value();
  FillTexts();
}

void TTutorLessonIntro::SpeedButton1Click() {
  g_lessonHost->OpenTutor();
  // Opening another tutor may change the exercise, so the lesson is re-read from the host;
  // ShowTutorLessonIntro notices the new tutor by comparing CurrentTutorFile.
  SelectLesson(g_lessonHost->CurrentExercise());
  FillTexts();
}

void TTutorLessonIntro::Label_DescriptionLinkClick(const QString& link) {
  const QUrl url = LessonLinkUrl(link);
  // Refused links are ignored without a message.
  if (url.isValid() && !url.isEmpty()) OpenInBrowser(url.toString(QUrl::FullyEncoded));
}

void TTutorLessonIntro::Button_HelpClick() { ShowHelpContext(kIntroLessonHelp); }

void TTutorLessonIntro::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (TrackBar1->isEnabled())
    TrackBar1->setFocus();
  else
    Button_Ok->setFocus();
}

void TTutorLessonIntro::SetClientHeight(int h) {
  resize(width(), h);
  PlacePanel();
}

// A hidden window gets its resize event only when shown: place the panel
// at once as well.
void TTutorLessonIntro::PlacePanel() { Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight); }

void TTutorLessonIntro::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlacePanel();
}

bool TTutorLessonIntro::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox_Tutorhead && event->type() == QEvent::Paint) {
    QPainter p(PaintBox_Tutorhead);
    // This window always paints the smiling face.
    PaintTutorFace(p, "Tutorface55x52", PaintBox_Tutorhead->width(), PaintBox_Tutorhead->height(), true);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TTutorLessonIntro* TutorLessonIntroForm() {
  if (!g_introForm) {
    // The window is parented to the window active on first use and kept for later calls.
    g_introForm = new TTutorLessonIntro(QApplication::activeWindow());
    // Created after the language was loaded: its texts come now.
    LanguageBinder().BindWindow(QStringLiteral("TTutorLessonIntro"), g_introForm.data());
    if (QCoreApplication* app = QCoreApplication::instance())
      QObject::connect(app, &QCoreApplication::aboutToQuit, g_introForm.data(), &QObject::deleteLater);
  }
  return g_introForm.data();
}

void ShowTutorLessonIntro(bool changeAllowed, int exercise) {
  TTutorLessonIntro* form = TutorLessonIntroForm();
  form->Prepare(changeAllowed, exercise);
  // Lesson and tutor file are taken before the window runs, so any change made while it is open
  // can be detected.
  const int startLesson = form->ChosenLesson();
  const std::string startFile = CurrentTutorFile;
  RunTutorWindow(*form);
  // How the window was left does not matter: moving the slider away and back to the same lesson in
  // the same tutor changes nothing.
  if (form->ChosenLesson() == startLesson && CurrentTutorFile == startFile) return;
  // Results are stored and the exercise reset before the lesson number is overwritten, and the
  // host applies the lesson only after it is set.
  g_lessonHost->StoreResultsAndReset();
  const int ex = form->Exercise();
  if (CurrentUser && CurrentUser->User.Tutor.TutorKind >= 0 && CurrentUser->User.Tutor.TutorKind <= 2 && ex >= 1 &&
      ex <= 20)
    CurrentUser->User.Tutor.Lessons[CurrentUser->User.Tutor.TutorKind][ex - 1] = form->ChosenLesson();
  g_lessonHost->ApplyChosenLesson();
}
