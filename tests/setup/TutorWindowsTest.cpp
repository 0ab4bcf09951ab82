// SPDX-License-Identifier: GPL-3.0-or-later
// The end-of-lesson and lesson-introduction windows, worked through their
// controls with a scripted modal run.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/TestEnv.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Users.h"
#include "data/KernelServices.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/MessageBox.h"
#include "setup/TutorAxs.h"
#include "setup/TutorEndLesson_Form.h"
#include "setup/TutorIntroLesson.h"
#include "setup/TutorWindows.h"
#include "setup/TutorWriter.h"

namespace {

// Registers itself as the message-box sink for as long as it lives and records each caption it is
// asked to show. Answering every box with 1 lets the code under test go on without a person. The
// destructor unregisters it, so a later box never reaches a destroyed object.
struct TRecordedBoxes : IMessageBoxes {
  TRecordedBoxes() { SetMessageBoxes(this); }
  ~TRecordedBoxes() override { SetMessageBoxes(nullptr); }
  int MessageBox(const QString&, const QString& caption, const QString&, uint32_t) override {
    Captions.push_back(caption.toStdString());
    return 1;
  }
  std::vector<std::string> Captions;
};

// Replaces the kernel services while it lives. It counts pause and resume calls, so a test can
// check that an end-of-lesson window pauses the running exercise exactly once and resumes it
// exactly once. CurrentExercise reports Exercise, which is 1 unless a test changes it.
struct TPauseCounter : TNullKernelServices {
  TPauseCounter() { SetKernelServices(this); }
  ~TPauseCounter() override { SetKernelServices(nullptr); }
  // A true argument counts a pause and a false one counts a resume.
  void PauseExercise(bool pause) override { (pause ? Paused : Resumed)++; }
  int CurrentExercise() const override { return Exercise; }
  int Paused = 0, Resumed = 0, Exercise = 1;
};

// Replaces the desktop launcher while it lives. It records each URL handed to OpenUrl instead of
// opening it, so a test sees exactly which links got through. StartDetached refuses every start.
struct TRecordedLauncher : IDesktopLauncher {
  TRecordedLauncher() { SetDesktopLauncher(this); }
  ~TRecordedLauncher() override { SetDesktopLauncher(nullptr); }
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString().toStdString());
    return true;
  }
  bool StartDetached(const QString&, const QStringList&) override { return false; }
  std::vector<std::string> Opened;
};

// Renders a window to a PNG below HM_TUTOR_SHOTS when that is set (for
// looking at the windows), and returns the picture.
QImage Shot(QWidget& w, const char* name) {
  // Applying the style before grabbing makes the picture match what the shown window looks like.
  w.ensurePolished();
  const QImage image = w.grab().toImage();
  // The file is written only when HM_TUTOR_SHOTS is set; the image is returned either way, so
  // tests can check its pixels.
  if (const char* dir = std::getenv("HM_TUTOR_SHOTS")) image.save(QString("%1/%2.png").arg(dir, name));
  return image;
}

// Builds count lesson objects for one exercise, comma-separated and titled "Lesson 1" to "Lesson
// count". For example, Lessons(2, 1, "Listen.") gives a single object for exercise 2 titled
// "Lesson 1". The text is pasted in unescaped, so callers must pass valid JSON string content,
// such as "\\n" for a line break.
std::string Lessons(int exercise, int count, const std::string& text) {
  std::string json;
  for (int i = 1; i <= count; ++i) {
    if (!json.empty()) json += ",";
    json += "{\"exercise\": " + std::to_string(exercise) + ", \"title\": \"Lesson " + std::to_string(i) +
            "\", \"text\": \"" + text + "\", \"pass\": 80, \"lower\": 50, \"questions\": 10}";
  }
  return json;
}

// Exercise 1 has ten lessons, exercise 2 one, exercise 8 three.
std::string WriteTutor(const std::string& name, const std::string& title, const std::string& text = "Listen.") {
  // A failed build is reported through EXPECT_TRUE but does not stop the function: a path is still
  // returned, and the later load fails visibly.
  const std::string json = "{\"title\": \"" + title + "\", \"lessons\": [" + Lessons(1, 10, text) + "," +
                           Lessons(2, 1, text) + "," + Lessons(8, 3, text) + "]}";
  std::vector<uint8_t> file;
  std::string error;
  EXPECT_TRUE(BuildTutorFile(json, 1, file, error)) << error;
  // The static counter gives each written file its own folder (win1, win2, …). Two tutors written
  // in one run therefore never overwrite each other, even when they share a file name.
  static int n = 0;
  const std::string path = hmtest::FreshDir(QString("win%1").arg(++n)).toStdString() + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  return path;
}

// Each test starts with the built-in language texts, the standard tutor loaded and a fresh current
// user on tutor kind 0 who may not skip lessons. TearDown removes the window runner and lesson
// host, so a scripted runner from one test never drives the next test's windows.
class TutorWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLanguageTexts();
    ClearTutorLessons();
    ASSERT_TRUE(LoadTutorLessons(WriteTutor("Std.tut", "Ear course")));
    CurrentUser = std::make_shared<TUserInfo>();
    User().Tutor.TutorKind = 0;
    User().MaySkipLessons = 0;
  }
  void TearDown() override {
    SetTutorWindowRunner(nullptr);
    SetTutorLessonHost(nullptr);
    CurrentUser.reset();
    ClearTutorLessons();
  }
  static TFileUserV5& User() { return CurrentUser->User; }
  // Reads or writes the user's lesson for a 1-based exercise number in progress row 0. The
  // tutor-kind-1 test shows that kind 1 keeps its own row, Lessons[1].
  static int32_t& LessonOf(int exercise) { return User().Tutor.Lessons[0][exercise - 1]; }
};

// ---------------------------------------------------------------------------
// End of a lesson

TEST_F(TutorWindowsTest, EndOfLessonWindowShowsTheDecision) {
  // How the rows read: a score of 100 proposes Next. At lesson 10, the last one, Next is hidden. A
  // score of 60 at lesson 3 shows Next but enables it only when skipping is allowed. A score of 40
  // with skipping proposes Previous. At lesson 1 Previous is hidden. A score of 98 still earns the
  // "Excellent!" headline and 97 does not.
  struct Case {
    int score, lesson;
    bool maySkip;
    bool nextVisible, nextEnabled, previousVisible;
    const char* selected;
    const char* proposal;
    const char* headline;
  } cases[] = {
      {100, 1, false, true, true, false, "RadioButton_NextLesson", "You passed this lesson. Go on to the next one.",
       "Excellent! You scored 100% in lesson 1."},
      {90, 10, false, false, false, true, "RadioButton_RepeatLesson", "You have passed the last lesson. Well done!",
       "Congratulations! You have completed every lesson."},
      {60, 3, false, true, false, true, "RadioButton_RepeatLesson", "Practice this lesson once more.",
       "You scored 60% in lesson 3."},
      {60, 3, true, true, true, true, "RadioButton_RepeatLesson", "Practice this lesson once more.",
       "You scored 60% in lesson 3."},
      {40, 3, true, true, false, true, "RadioButton_PreviousLesson", "Going back to the previous lesson may help.",
       "You scored 40% in lesson 3."},
      {40, 1, false, true, false, false, "RadioButton_RepeatLesson", "Practice this lesson once more.",
       "You scored 40% in lesson 1."},
      {98, 2, false, true, true, true, "RadioButton_NextLesson", "You passed this lesson. Go on to the next one.",
       "Excellent! You scored 98% in lesson 2."},
      {97, 2, false, true, true, true, "RadioButton_NextLesson", "You passed this lesson. Go on to the next one.",
       "You scored 97% in lesson 2."},
  };
  TEndTutorLesson form;
  for (const Case& c : cases) {
    // The trace number packs the score and the lesson, e.g. 6003 for a score of 60 in lesson 3.
    SCOPED_TRACE(c.score * 100 + c.lesson);
    LessonOf(1) = c.lesson;
    User().MaySkipLessons = c.maySkip;
    // One form is refilled for every case, so Fill must reset each control that the previous case
    // changed.
    form.Fill(c.score, 1, QFont(), &User());
    EXPECT_EQ(!form.RadioButton_NextLesson->isHidden(), c.nextVisible);
    // Whether Next is enabled is checked only where it is shown.
    if (c.nextVisible) { EXPECT_EQ(form.RadioButton_NextLesson->isEnabled(), c.nextEnabled); }
    EXPECT_EQ(!form.RadioButton_PreviousLesson->isHidden(), c.previousVisible);
    EXPECT_FALSE(form.RadioButton_RepeatLesson->isHidden());
    EXPECT_TRUE(form.findChild<QRadioButton*>(c.selected)->isChecked());
    EXPECT_EQ(form.Label_InfoText->text().toStdString(), c.proposal);
    EXPECT_EQ(form.Label_InfoHeader->text().toStdString(), c.headline);
    EXPECT_TRUE(form.Label_InfoHeader->font().bold());
    EXPECT_GE(form.Label_InfoHeader->font().pointSizeF(), 11);
  }
  // At lesson 3 the radio texts name the neighbouring lessons, 4 and 2.
  LessonOf(1) = 3;
  form.Fill(70, 1, QFont(), &User());
  EXPECT_EQ(form.RadioButton_NextLesson->text(), "Go on to lesson 4");
  EXPECT_EQ(form.RadioButton_RepeatLesson->text(), "Repeat lesson 3");
  EXPECT_EQ(form.RadioButton_PreviousLesson->text(), "Back to lesson 2");
  EXPECT_EQ(form.Button_Continue->text(), "Continue >>");
  EXPECT_EQ(form.Button_Close->text(), "Close");
  EXPECT_EQ(form.GroupBox_ChooseLesson->title(), "What next?");
  // Close sits left of Continue once the buttons are swapped.
  EXPECT_LT(form.Button_Close->x(), form.Button_Continue->x());
}

// Language texts replace the built-in ones. Text 4330 is used for the Next radio and 4320 for the
// headline. %s receives the score with its percent sign ("99%"), and %d receives the lesson
// number, plus one for Next: lesson 4 yields "Lektion 5". The texts are cleared at the end so
// later checks see the defaults.
TEST_F(TutorWindowsTest, EndOfLessonTextsComeFromTheLanguage) {
  SetLanguageText(4330, "Weiter zu Lektion %d");
  SetLanguageText(4320, "Super: %s in Lektion %d");
  LessonOf(1) = 4;
  TEndTutorLesson form;
  form.Fill(99, 1, QFont(), &User());
  EXPECT_EQ(form.RadioButton_NextLesson->text(), "Weiter zu Lektion 5");
  EXPECT_EQ(form.Label_InfoHeader->text(), "Super: 99% in Lektion 4");
  ClearLanguageTexts();
}

// Starting each case from lesson 3: Next moves to 4, and the proposal at 40 moves back to 2.
// Repeat, whether proposed at 60 or picked over the proposal at 100, stays at 3. Close returns
// false and leaves the lesson alone.
TEST_F(TutorWindowsTest, ChoiceMovesTheUsersLesson) {
  struct Case {
    int score;
    const char* press;   // radio to pick before pressing, or "" to keep the proposal
    const char* button;  // Button_Continue or Button_Close
    bool chosen;
    int lessonAfter;
  } cases[] = {
      {100, "", "Button_Continue", true, 4},
      {40, "", "Button_Continue", true, 2},
      {60, "", "Button_Continue", true, 3},
      {100, "RadioButton_RepeatLesson", "Button_Continue", true, 3},
      {100, "", "Button_Close", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.score) + c.press + c.button);
    LessonOf(1) = 3;
    // A new counter per case starts both counts at zero. Each showing pauses and resumes exactly
    // once, also when the window is closed.
    TPauseCounter kernel;
    // The runner takes the place of the modal run: it picks a radio, clicks a button and returns
    // the dialog result that ShowEndTutorLesson acts on.
    SetTutorWindowRunner([&](QDialog& d) {
      if (*c.press) d.findChild<QRadioButton*>(c.press)->setChecked(true);
      d.findChild<QPushButton*>(c.button)->click();
      return d.result();
    });
    EXPECT_EQ(ShowEndTutorLesson(c.score, 1, QFont()), c.chosen);
    EXPECT_EQ(LessonOf(1), c.lessonAfter);
    EXPECT_EQ(kernel.Paused, 1);
    EXPECT_EQ(kernel.Resumed, 1);
  }
  // The form is still reachable through EndTutorLessonForm after the calls return, under the
  // object name "EndTutorLesson".
  ASSERT_NE(EndTutorLessonForm(), nullptr);
  EXPECT_EQ(EndTutorLessonForm()->objectName(), "EndTutorLesson");
}

TEST_F(TutorWindowsTest, EndOfLessonOtherKindsAndNoTutorKind) {
  // With kind 1, Continue at 100 moves row 1 from 2 to 3, and row 0 keeps its 7.
  User().Tutor.TutorKind = 1;  // jazz: its own progress moves
  User().Tutor.Lessons[1][0] = 2;
  LessonOf(1) = 7;
  SetTutorWindowRunner([](QDialog& d) {
    d.findChild<QPushButton*>("Button_Continue")->click();
    return d.result();
  });
  EXPECT_TRUE(ShowEndTutorLesson(100, 1, QFont()));
  EXPECT_EQ(User().Tutor.Lessons[1][0], 3);
  EXPECT_EQ(LessonOf(1), 7);
  User().Tutor.TutorKind = -1;  // no tutor: the window shows only Repeat, nothing moves
  // Catches any box shown for the missing tutor kind, so none waits for an answer. The call still
  // returns true and row 1 stays at 3.
  TRecordedBoxes boxes;
  EXPECT_TRUE(ShowEndTutorLesson(100, 1, QFont()));
  EXPECT_EQ(User().Tutor.Lessons[1][0], 3);
}

// Lesson 11 lies beyond the ten lessons of exercise 1. Fill reports this in exactly one box and
// falls back to Repeat alone, checked.
TEST_F(TutorWindowsTest, EndOfLessonOutsideTheListShowsRepeatOnly) {
  TRecordedBoxes boxes;
  LessonOf(1) = 11;  // the exercise has ten lessons
  TEndTutorLesson form;
  form.Fill(100, 1, QFont(), &User());
  ASSERT_EQ(boxes.Captions.size(), 1u);
  EXPECT_EQ(boxes.Captions[0], "Error reading users tutor data");
  EXPECT_TRUE(form.RadioButton_NextLesson->isHidden());
  EXPECT_TRUE(form.RadioButton_PreviousLesson->isHidden());
  EXPECT_TRUE(form.RadioButton_RepeatLesson->isChecked());
  EXPECT_EQ(form.ContinueResult(), 10);
}

// The tutor head must really be painted: the pixel at its centre differs from the window
// background. The point is scaled by devicePixelRatio because grab returns device pixels on
// high-density screens.
TEST_F(TutorWindowsTest, EndOfLessonPicture) {
  LessonOf(1) = 1;
  TEndTutorLesson form;
  form.Fill(100, 1, QFont(), &User());
  form.show();
  const QImage passed = Shot(form, "EndTutorLesson_passed");
  const QPoint face = form.PaintBox_Tutorhead->geometry().center();
  EXPECT_NE(passed.pixelColor(face * passed.devicePixelRatio()), form.palette().color(QPalette::Window));
  LessonOf(1) = 3;
  form.Fill(30, 1, QFont(), &User());
  Shot(form, "EndTutorLesson_below");
  form.hide();
}

// ---------------------------------------------------------------------------
// Lesson text and links

TEST(TutorLessonText, MarkupSubsetOnly) {
  // Only b, i and br survive (upper-case tags are folded to lower case), and line breaks of either
  // kind become br. A tag left open is closed, and a stray closing tag is dropped. Everything else
  // is escaped. A link becomes an anchor only for a URL; a link carrying markup, or one that never
  // ends, is escaped whole.
  struct Case {
    const char* text;
    const char* html;
  } cases[] = {
      {"one\r\ntwo\nthree", "one<br>two<br>three"},
      {"<b>Listen</b> and <I>sing</I><br/>now", "<b>Listen</b> and <i>sing</i><br>now"},
      {"<b>open", "<b>open</b>"},
      {"stray</b></i>", "stray"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"<a href=\"file:///etc\">x</a>", "&lt;a href=&quot;file:///etc&quot;&gt;x&lt;/a&gt;"},
      {"5 < 7 & 3 > 2", "5 &lt; 7 &amp; 3 &gt; 2"},
      {"<link>https://example.org/a?b=1&c=2</link>",
       "<a href=\"https://example.org/a?b=1&amp;c=2\" style=\"color:#0000ee; text-decoration:underline\">"
       "https://example.org/a?b=1&amp;c=2</a>"},
      {"<link>\"><img src=x></link>", "&lt;link&gt;&quot;&gt;&lt;img src=x&gt;&lt;/link&gt;"},
      {"<link>no end", "&lt;link&gt;no end"},
  };
  for (const Case& c : cases) EXPECT_EQ(LessonTextToRichText(c.text).toStdString(), c.html) << c.text;
}

// Only web and mail addresses get through. A bare www host gains https, and a bare address gains
// mailto. A mailto query is cut off. Every other scheme, a plain path, an empty host, a space in
// the address and empty text all yield an empty or invalid URL.
TEST(TutorLessonText, OnlyWebAndMailLinksOpen) {
  struct Case {
    const char* link;
    const char* url;  // "" = refused
  } cases[] = {
      {"https://example.org/ear", "https://example.org/ear"},
      {"http://example.org", "http://example.org"},
      {"www.example.org", "https://www.example.org"},
      {"teacher@example.org", "mailto:teacher@example.org"},
      {"mailto:teacher@example.org", "mailto:teacher@example.org"},
      {"mailto:teacher@example.org?attach=/etc/passwd", "mailto:teacher@example.org"},
      {"file:///etc/passwd", ""},
      {"/etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"ftp://example.org", ""},
      {"smb://user@host", ""},
      {"https://", ""},
      {"a b@example.org", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const QUrl url = LessonLinkUrl(c.link);
    // An invalid URL and an empty URL both count as refused, compared as the empty string.
    EXPECT_EQ(url.isValid() && !url.isEmpty() ? url.toString().toStdString() : std::string(), c.url) << c.link;
  }
}

// The click handler passes only links that LessonLinkUrl accepts, so the file and javascript
// clicks never reach the launcher. The two accepted links are recorded in click order, already
// converted.
TEST_F(TutorWindowsTest, LinkClicksGoToTheBrowserOrMail) {
  TRecordedLauncher launcher;
  TTutorLessonIntro form;
  form.Label_DescriptionLinkClick("teacher@example.org");
  form.Label_DescriptionLinkClick("https://example.org/ear");
  form.Label_DescriptionLinkClick("file:///etc/passwd");
  form.Label_DescriptionLinkClick("javascript:alert(1)");
  EXPECT_EQ(launcher.Opened, (std::vector<std::string>{"mailto:teacher@example.org", "https://example.org/ear"}));
}

// ---------------------------------------------------------------------------
// Lesson introduction

struct TRecordingHost : ITutorLessonHost {
  // Registered as the lesson host while it lives. It logs each callback together with the lesson
  // the user holds at that moment, so tests can check both the call order and that results are
  // stored before the lesson changes. OnOpen lets a test load another tutor when Change tutor is
  // pressed.
  TRecordingHost() { SetTutorLessonHost(this); }
  ~TRecordingHost() override { SetTutorLessonHost(nullptr); }
  // The comma operator records the call first, then runs OnOpen.
  void OpenTutor() override { Calls.push_back("open"), OnOpen(); }
  int CurrentExercise() const override { return Exercise; }
  void StoreResultsAndReset() override {
    Calls.push_back("store lesson " + std::to_string(CurrentUser->User.Tutor.Lessons[0][Exercise - 1]));
  }
  void ApplyChosenLesson() override {
    Calls.push_back("apply lesson " + std::to_string(CurrentUser->User.Tutor.Lessons[0][Exercise - 1]));
  }
  std::vector<std::string> Calls;
  std::function<void()> OnOpen = [] {};
  int Exercise = 1;
};

// With lesson 3, the header joins the lesson number with the tutor title. The slider spans 1 up to
// the exercise's ten lessons. Change tutor is shown because the first argument is true. Moving the
// slider updates ChosenLesson and both labels at once.
TEST_F(TutorWindowsTest, IntroductionShowsTheUsersLesson) {
  LessonOf(1) = 3;
  TTutorLessonIntro form;
  form.Prepare(true, 1);
  EXPECT_EQ(form.windowTitle(), "Chord Identification");
  EXPECT_EQ(form.Label_Header->text(), "Lesson 3: Ear course");
  EXPECT_EQ(form.Label_LessonTitle->text(), "Lesson 3");
  EXPECT_EQ(form.Label3->text(), "3");
  EXPECT_EQ(form.TrackBar1->minimum(), 1);
  EXPECT_EQ(form.TrackBar1->maximum(), 10);
  EXPECT_TRUE(form.TrackBar1->isEnabled());
  EXPECT_FALSE(form.Button_ChangeTutor->isHidden());
  EXPECT_EQ(form.Button_Ok->text(), "OK");
  EXPECT_EQ(form.height(), 200);  // a short text keeps the start height
  form.TrackBar1->setValue(7);
  EXPECT_EQ(form.ChosenLesson(), 7);
  EXPECT_EQ(form.Label_LessonTitle->text(), "Lesson 7");
  EXPECT_EQ(form.Label3->text(), "7");

  form.Prepare(false, 2);  // one lesson: the slider shows 1 of 2 and cannot move
  EXPECT_TRUE(form.Button_ChangeTutor->isHidden());
  EXPECT_EQ(form.TrackBar1->maximum(), 2);
  EXPECT_FALSE(form.TrackBar1->isEnabled());
  LessonOf(8) = 2;
  form.Prepare(false, 8);  // changes not allowed: the slider still works
  EXPECT_TRUE(form.TrackBar1->isEnabled());
  EXPECT_EQ(form.TrackBar1->maximum(), 3);
}

// The "\\n" in the C++ source reaches the JSON as \n, which the reader turns into a line break, so
// three lines give two br tags. The bold, italic and link markup also passes through the same
// conversion as LessonTextToRichText.
TEST_F(TutorWindowsTest, IntroductionTextLinesAndHeight) {
  ClearTutorLessons();
  ASSERT_TRUE(LoadTutorLessons(WriteTutor(
      "Lines.tut", "Lines", "Listen for the <b>third</b>.\\nSing it <i>softly</i>.\\nMore: <link>https://example.org/ear</link>")));
  LessonOf(1) = 1;
  TTutorLessonIntro form;
  form.Prepare(true, 1);
  EXPECT_EQ(form.Label_Description->text().count("<br>"), 2);
  EXPECT_TRUE(form.Label_Description->text().contains("<a href=\"https://example.org/ear\""));
  form.show();
  Shot(form, "TutorLessonIntro_lines");
  form.hide();
  // The three-line height is the baseline: twelve long lines must make the form taller, keep the
  // label no wider than 405 and keep the panel pinned to the bottom edge.
  const int threeLines = form.height();
  EXPECT_GE(threeLines, 200);

  std::string longText;
  for (int i = 0; i < 12; ++i) longText += "Listen to the root, then to the third and the fifth of the chord.\\n";
  ClearTutorLessons();
  ASSERT_TRUE(LoadTutorLessons(WriteTutor("Long.tut", "Long", longText)));
  form.Prepare(true, 1);
  EXPECT_GT(form.height(), threeLines);
  EXPECT_GE(form.Label_Description->height(), 35);
  EXPECT_LE(form.Label_Description->width(), 405);
  // The panel stays at the bottom and below the text.
  EXPECT_EQ(form.Panel1->geometry().bottom(), form.height() - 1);
  EXPECT_GE(form.Panel1->y(), form.Label_Description->geometry().bottom());
  form.show();
  Shot(form, "TutorLessonIntro_long");
  form.hide();
}

// Choosing 5 and pressing OK first stores the results while the user is still on lesson 3, then
// sets lesson 5 and applies it; the call log proves this order.
TEST_F(TutorWindowsTest, LeavingWithAnotherLessonStoresResetsAndApplies) {
  LessonOf(1) = 3;
  TRecordingHost host;
  SetTutorWindowRunner([](QDialog& d) {
    d.findChild<QSlider*>("TrackBar1")->setValue(5);
    d.findChild<QPushButton*>("Button_Ok")->click();
    return d.result();
  });
  ShowTutorLessonIntro(true, 1);
  EXPECT_EQ(LessonOf(1), 5);
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"store lesson 3", "apply lesson 5"}));
}

// Only the final slider value counts against the starting one: coming back to 3 stores nothing and
// applies nothing.
TEST_F(TutorWindowsTest, MovingAwayAndBackChangesNothing) {
  LessonOf(1) = 3;
  TRecordingHost host;
  SetTutorWindowRunner([](QDialog& d) {
    auto* slider = d.findChild<QSlider*>("TrackBar1");
    slider->setValue(6);
    slider->setValue(3);
    d.findChild<QPushButton*>("Button_Ok")->click();
    return d.result();
  });
  ShowTutorLessonIntro(true, 1);
  EXPECT_EQ(LessonOf(1), 3);
  EXPECT_TRUE(host.Calls.empty());
}

// After the host loads the other tutor, the header is refilled with its title. The lesson number
// stays 3, yet results are still stored and the lesson applied, after the recorded "open".
TEST_F(TutorWindowsTest, AnotherTutorCountsAsAChangeEvenAtTheSameNumber) {
  LessonOf(1) = 3;
  const std::string other = WriteTutor("Other.tut", "Other course");
  TRecordingHost host;
  host.OnOpen = [&] { ASSERT_TRUE(LoadTutorLessons(other)); };
  SetTutorWindowRunner([](QDialog& d) {
    d.findChild<QPushButton*>("Button_ChangeTutor")->click();
    EXPECT_EQ(d.findChild<QLabel*>("Label_Header")->text(), "Lesson 3: Other course");
    d.findChild<QPushButton*>("Button_Ok")->click();
    return d.result();
  });
  ShowTutorLessonIntro(true, 1);
  EXPECT_EQ(host.Calls, (std::vector<std::string>{"open", "store lesson 3", "apply lesson 3"}));
}

// Lesson 0 lies outside 1..10. Prepare reports it in a box, but the slider and lesson label keep
// working afterwards.
TEST_F(TutorWindowsTest, IntroductionOutsideTheListReportsAndStaysUsable) {
  TRecordedBoxes boxes;
  LessonOf(1) = 0;  // the user has no lesson of this exercise yet
  TTutorLessonIntro form;
  form.Prepare(true, 1);
  ASSERT_FALSE(boxes.Captions.empty());
  EXPECT_EQ(boxes.Captions[0], "Error reading user tutor data");
  form.TrackBar1->setValue(2);
  EXPECT_EQ(form.Label_LessonTitle->text(), "Lesson 2");
}

}  // namespace
