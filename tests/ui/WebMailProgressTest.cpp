// SPDX-License-Identifier: GPL-3.0-or-later
// Web addresses (which are taken, the language's part of a site, the update
// query), the mail composer with a scripted launcher, the feedback and
// update commands, the progress window and the editions window.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "data/DataAxs.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"
#include "support/TestEnv.h"
#include "theory/VersionCode.h"
#include "ui/HmtProductSuite.h"
#include "ui/MailComposer.h"
#include "ui/MainMenuCommands.h"
#include "ui/Progress.h"
#include "ui/WebLinks.h"

namespace {

// Records what the composer asks for instead of starting anything. Run keeps the program and
// argument list and returns Status, and OpenUrl appends each URL and returns UrlTaken. The
// defaults, status 0 and an accepted URL, describe a launch that works.
struct ScriptedMail final : IMailLauncher {
  int Status = 0;
  bool UrlTaken = true;
  QString Program;
  QStringList Arguments;
  std::vector<QUrl> Urls;
  int Run(const QString& program, const QStringList& arguments) override {
    Program = program;
    Arguments = arguments;
    return Status;
  }
  bool OpenUrl(const QUrl& url) override {
    Urls.push_back(url);
    return UrlTaken;
  }
};

// Installs the recorder as the mail launcher for this object's lifetime and removes it again on
// destruction, so no later call reaches a launcher object that no longer exists. The member is
// built before the constructor body runs, so it exists when it is registered.
struct MailScope {
  ScriptedMail mail;
  MailScope() { SetMailLauncher(&mail); }
  ~MailScope() { SetMailLauncher(nullptr); }
};

// Keeps the string form of every URL it is asked to open and reports failure when Fail is set.
// StartDetached always reports failure.
struct RecordingLauncher final : IDesktopLauncher {
  std::vector<QString> Opened;
  bool Fail = false;
  bool OpenUrl(const QUrl& url) override {
    Opened.push_back(url.toString());
    return !Fail;
  }
  bool StartDetached(const QString&, const QStringList&) override { return false; }
};

// Same lifetime rule as MailScope: registered on construction, unregistered on destruction.
struct LauncherScope {
  RecordingLauncher launcher;
  LauncherScope() { SetDesktopLauncher(&launcher); }
  ~LauncherScope() { SetDesktopLauncher(nullptr); }
};

// The settings store's values for the second source.
QString g_update, g_feedback, g_editions, g_support;
// Answers for the settings store from the four globals. Any link kind without a case here gets an
// empty string.
QString StoreValues(tWebLink link) {
  switch (link) {
    case tWebLink::Update: return g_update;
    case tWebLink::Feedback: return g_feedback;
    case tWebLink::Comparison: return g_editions;
    case tWebLink::Support: return g_support;
    default: return {};
  }
}

class WebLinks : public ::testing::Test {
 protected:
  // Every test starts with empty store values, this function as the store and fresh default
  // settings. The three language texts are cleared because tests set them and SetLanguageText
  // keeps its value between tests.
  void SetUp() override {
    g_update = g_feedback = g_editions = g_support = QString();
    SetWebAddressSource(&StoreValues);
    for (int n : {5004, 5099, 5563}) SetLanguageText(n, QString());
    ProgramSettingsRec = DefaultSettings();
  }
  // Detaches StoreValues so tests outside this fixture never read these globals.
  void TearDown() override { SetWebAddressSource(nullptr); }
  // Tests read the message boxes that the commands show from boxes.Shown, with their Caption and
  // Message.
  TScriptedMessageBoxes boxes;
};

TEST_F(WebLinks, OnlyHttpAndHttpsAddressesAreTaken) {
  EXPECT_TRUE(WebAddress(tWebLink::Support).isEmpty()) << "nothing is built in";
  struct Case {
    const char* given;
    bool taken;
  } cases[] = {{"https://help.example.org/faq", true}, {"http://a.example/", true},
               {"file:///etc/passwd", false},         {"javascript:alert(1)", false},
               {"mailto:x@example.org", false},       {"www.example.org", false},
               {"https://", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    SetLanguageText(5099, c.given);
    EXPECT_EQ(WebAddress(tWebLink::Support).isEmpty(), !c.taken);
  }
  // The language file's text comes before the settings store's value.
  SetLanguageText(5099, QString());
  // With the language text empty, the store's value is used. Once both are set, the language text
  // wins.
  g_support = "https://store.example/s";
  EXPECT_EQ(WebAddress(tWebLink::Support), "https://store.example/s");
  SetLanguageText(5099, "https://lang.example/s");
  EXPECT_EQ(WebAddress(tWebLink::Support), "https://lang.example/s");
  // The feedback address is a plain mail address.
  for (const char* bad : {"a b@example.org", "x@y@z", "-x@example.org\n", "<x@example.org>", "x@example.org\"'"}) {
    // A space, a second '@', a leading dash with a newline, angle brackets or quotes each make the
    // feedback address empty.
    g_feedback = bad;
    EXPECT_TRUE(WebAddress(tWebLink::Feedback).isEmpty()) << bad;
  }
  g_feedback = "ideas@example.org";
  EXPECT_EQ(WebAddress(tWebLink::Feedback), "ideas@example.org");
}

TEST_F(WebLinks, LocalizeWebLinkMovesTheFirstSegmentForFrenchAndSpanish) {
  struct Case {
    const char* address;
    const char* language;
    const char* expected;
  } cases[] = {
      {"https://m.example/download/lite.html", "francais", "https://m.example/fr/download/lite.html"},
      {"https://m.example/Download/lite.html", "FRANCAIS", "https://m.example/fr/download/lite.html"},
      {"https://m.example/download/lite.html", "espanol", "https://m.example/es/descargas/lite.html"},
      {"https://m.example/comparison", "Espanol", "https://m.example/es/comparison"},
      {"https://m.example/orderinfo?x=1", "francais", "https://m.example/fr/orderinfo?x=1"},
      {"https://m.example/downloads/x", "francais", "https://m.example/downloads/x"},
      {"https://m.example/docs/download/x", "francais", "https://m.example/docs/download/x"},
      {"https://m.example/download/x", "German", "https://m.example/download/x"},
      {"https://m.example/download/x", "English", "https://m.example/download/x"},
  };
  // French puts "fr" in front of the first path segment and Spanish puts "es" there, and Spanish
  // also renames "download" to "descargas". The language name matches without regard to case, and
  // "Download" comes out lowered. A first segment the code does not know, such as "downloads", or
  // "download" lower in the path, leaves the address as it is. So does any other language. The
  // query string is kept.
  for (const Case& c : cases) EXPECT_EQ(LocalizeWebLink(c.address, c.language), c.expected) << c.address << c.language;
}

TEST_F(WebLinks, UpdateQueryNamesBuildSystemAndLanguage) {
  // FoldAccents lowers the text and drops accents. In the third case "Æ" becomes "ae", the space
  // and hyphen disappear and the digit stays.
  EXPECT_EQ(FoldAccents("Français"), "francais");
  EXPECT_EQ(FoldAccents("Español"), "espanol");
  EXPECT_EQ(FoldAccents("Dansk Æble-2"), "danskaeble2");
  const QString english = UpdateCheckAddress("https://u.example/update.php", 627, "English");
  // For English the query has only build and os, and "lan=" is absent. Any other language appends
  // lan= with its folded name, so "Español" gives "lan=espanol".
  EXPECT_EQ(english, "https://u.example/update.php?build=" + BuildValueText(627) + "&os=linux");
  EXPECT_FALSE(english.contains("lan="));
  const QString spanish = UpdateCheckAddress("https://u.example/update.php", 627, "Español");
  EXPECT_TRUE(spanish.endsWith("&os=linux&lan=espanol")) << spanish.toStdString();
}

TEST_F(WebLinks, UpdateCheckContactsNothingWithoutAnAddress) {
  LauncherScope scope;
  // Without an update address nothing is opened. Instead one box appears, whose caption names the
  // build and whose message mentions the package.
  UpdateCheckCommand();
  EXPECT_TRUE(scope.launcher.Opened.empty());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_TRUE(boxes.Shown[0].Caption.contains("build 627")) << boxes.Shown[0].Caption.toStdString();
  EXPECT_TRUE(boxes.Shown[0].Message.contains("package"));
  // With an address: opened with the query; no browser: the address, as it is.
  g_update = "https://u.example/update.php";
  // The opened address carries the Spanish language in its query, as UpdateCheckAddress builds it.
  ProgramSettingsRec.Language.Assign("Español");
  UpdateCheckCommand();
  ASSERT_EQ(scope.launcher.Opened.size(), 1u);
  EXPECT_TRUE(scope.launcher.Opened[0].contains("os=linux&lan=espanol"));
  // When the browser refuses, a second box shows the address. Its caption must equal the string
  // that was opened, character for character, so no '&' may be doubled on the way.
  scope.launcher.Fail = true;
  UpdateCheckCommand();
  ASSERT_EQ(boxes.Shown.size(), 2u);
  EXPECT_EQ(boxes.Shown[1].Caption, scope.launcher.Opened.back()) << "no doubled ampersands";
}

TEST_F(WebLinks, MailValuesTravelAsArgumentsUntouched) {
  MailScope scope;
  // Quotes, '&', ';' and "$(...)" test that subject and body reach Run as list items exactly as
  // given.
  const QString subject = "It's \"quoted\" & '; rm -rf ~; echo '";
  const QString body = "line one\nline two & more $(id)";
  QFile attachment(hmtest::FreshDir("mail") + "/Export.zip");
  ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
  attachment.close();
  bool attached = false;
  EXPECT_EQ(ComposeMailMessage(subject, body, attachment.fileName(), "me@example.org", "Me", &attached), 0);
  EXPECT_TRUE(attached);
  EXPECT_EQ(scope.mail.Program, "xdg-email");
  // The body gains three trailing newlines. The attachment goes in as an absolute path after
  // --attach, and the recipient comes last. Urls stays empty because status 0 counts as success,
  // so no mailto: fallback is tried.
  EXPECT_EQ(scope.mail.Arguments,
            QStringList({"--utf8", "--subject", subject, "--body", body + "\n\n\n", "--attach",
                         QFileInfo(attachment.fileName()).absoluteFilePath(), "me@example.org"}));
  EXPECT_TRUE(scope.mail.Urls.empty());
  // A recipient that could pass for an option is left out.
  ComposeMailMessage(subject, body, QString(), "--attach=/etc/passwd", "x");
  EXPECT_FALSE(scope.mail.Arguments.contains("--attach=/etc/passwd"));
  EXPECT_FALSE(scope.mail.Arguments.contains("--attach"));
}

TEST_F(WebLinks, OnlyStatusZeroCountsThenTheMailtoAddressIsTried) {
  MailScope scope;
  // Any status other than 0 makes the composer fall back to a mailto: URL.
  scope.mail.Status = 1;  // xdg-email: a syntax error, no mail
  bool attached = true;
  const QString subject = "a & b = c + d";
  // The call still returns 0 because the URL was taken. The attachment flag is cleared even though
  // the caller passed true.
  EXPECT_EQ(ComposeMailMessage(subject, "x\ny", "/tmp/none-here.zip", "me@example.org", "Me", &attached), 0);
  EXPECT_FALSE(attached) << "a mailto: address carries no file";
  ASSERT_EQ(scope.mail.Urls.size(), 1u);
  const QUrl url = scope.mail.Urls[0];
  EXPECT_EQ(url.scheme(), "mailto");
  EXPECT_EQ(url.path(), "me@example.org");
  const QUrlQuery query(url);
  // Decoding the query gives back the exact subject, and the body with its three added newlines.
  // Exactly two items show that the '&' inside the subject was encoded and did not split the
  // query.
  EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), subject);
  EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "x\ny\n\n\n");
  EXPECT_EQ(query.queryItems().size(), 2) << "the '&' did not start a field of its own";
  scope.mail.UrlTaken = false;
  // When both the program and the URL fail, the result is 1.
  EXPECT_EQ(ComposeMailMessage(subject, "", "", "me@example.org", "Me"), 1);
}

TEST_F(WebLinks, FeedbackWritesToTheAddressOrSaysWhereToWrite) {
  MailScope scope;
  LauncherScope browser;
  FeedbackCommand();  // no address: the help's support page, no mail
  EXPECT_TRUE(scope.mail.Program.isEmpty());
  // Here no help folder is installed, so the help command named it in a box.
  boxes.Shown.clear();
  g_feedback = "ideas@example.org";
  FeedbackCommand();
  // The feedback subject is passed as its own argument after --utf8. A successful launch shows no
  // box.
  EXPECT_EQ(scope.mail.Arguments.mid(0, 3), QStringList({"--utf8", "--subject", "Harmonaut suggestions"}));
  EXPECT_TRUE(boxes.Shown.empty());
  // Both routes fail here. The single box fills the %s of language text 5002 with the feedback
  // address.
  scope.mail.Status = 3;
  scope.mail.UrlTaken = false;
  SetLanguageText(5002, "The e-mail program could not be started. Please write to %s.");
  FeedbackCommand();
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "The e-mail program could not be started. Please write to ideas@example.org.");
}

TEST(Progress, ShowsAdvancesAndHides) {
  SetLanguageText(4520, "Please wait...");
  // No progress window exists until the first ProgressStart.
  EXPECT_EQ(ProgressForm(), nullptr);
  ProgressStart(40);
  ASSERT_NE(ProgressForm(), nullptr);
  TProgressForm& f = *ProgressForm();
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.Label1->text(), "Please wait...");
  // The bar's maximum is the count given to ProgressStart.
  EXPECT_EQ(f.ProgressBar1->maximum(), 40);
  ProgressStep(12);
  EXPECT_EQ(f.ProgressBar1->value(), 12);
  // A step past the maximum is clamped: 99 with a maximum of 40 shows 40.
  ProgressStep(99);
  EXPECT_EQ(f.ProgressBar1->value(), 40);
  // The picture always goes to the temporary root, and also to HM_SCREENSHOT_DIR when that
  // variable is set.
  f.grab().save(hmtest::TempRoot() + "/progress.png");
  if (const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR"); !keep.isEmpty()) f.grab().save(keep + "/progress.png");
  ProgressEnd();
  // ProgressEnd only hides the window. The next start returns the same object.
  EXPECT_FALSE(f.isVisible());
  ProgressStart(3);
  EXPECT_EQ(ProgressForm(), &f) << "made once, then reused";
  ProgressEnd();
}

TEST_F(WebLinks, EditionsWindowOffersNothingToBuyOrDownload) {
  LauncherScope scope;
  SetLanguageText(5550, "Harmonaut Editions");
  SetLanguageText(5564, "One build holds everything.");
  bool shown = false;
  // ShowProductSuite hands the window it built to ProductSuiteRunner, as the flag `shown`
  // confirms, so these checks run on the live window.
  ProductSuiteRunner = [&](TFormProductSuite& f) {
    shown = true;
    EXPECT_EQ(f.windowTitle(), "Harmonaut Editions");
    // All three download links stay hidden, and Label1 is hidden while no comparison address
    // exists.
    for (QLabel* link : {f.LabelLiteDownload, f.LabelStudioDownload, f.LabelCmpDownload}) EXPECT_FALSE(link->isVisible());
    EXPECT_FALSE(f.Label1->isVisible()) << "no comparison page is set";
    EXPECT_FALSE(f.ImageStudio->pixmap().isNull());
    f.grab().save(hmtest::TempRoot() + "/editions.png");
    if (const QString keep = qEnvironmentVariable("HM_SCREENSHOT_DIR"); !keep.isEmpty())
      f.grab().save(keep + "/editions.png");
  };
  ShowProductSuite();
  EXPECT_TRUE(shown);
  // A comparison page from the store is moved into the French site; the
  // language's own address is taken as it stands.
  g_editions = "https://m.example/comparison/editions.html";
  // The store's comparison address goes through LocalizeWebLink with the French setting. Label1's
  // tooltip shows the result, and DownloadClick opens exactly that address through the desktop
  // launcher.
  ProgramSettingsRec.Language.Assign("francais");
  ProductSuiteRunner = [&](TFormProductSuite& f) {
    EXPECT_TRUE(f.Label1->isVisible());
    EXPECT_EQ(f.Label1->toolTip(), "https://m.example/fr/comparison/editions.html");
    f.DownloadClick(f.Label1);
  };
  ShowProductSuite();
  ASSERT_EQ(scope.launcher.Opened.size(), 1u);
  EXPECT_EQ(scope.launcher.Opened[0], "https://m.example/fr/comparison/editions.html");
  // An address from language text 5563 is used unchanged, without the /fr/ step.
  SetLanguageText(5563, "https://lang.example/comparison");
  ProductSuiteRunner = [&](TFormProductSuite& f) { EXPECT_EQ(f.Label1->toolTip(), "https://lang.example/comparison"); };
  ShowProductSuite();
  // Runner and language text are reset so no later test shows this window through a lambda that
  // captured this test's locals.
  ProductSuiteRunner = nullptr;
  SetLanguageText(5563, QString());
}

}  // namespace
