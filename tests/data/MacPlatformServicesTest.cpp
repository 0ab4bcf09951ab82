// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/DataFolders.h"
#include "data/MacPlatform_Services.h"
#include "data/platform/ScriptedMessageBoxes.h"

#include "support/RecordingLauncher.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {
using hmtest::TRecordingLauncher;

// Sets the language environment for one test and restores it.
class TLanguageEnv {
 public:
  // All four variables are saved and unset first, so only the ones passed in are set during the
  // test.
  explicit TLanguageEnv(const std::map<const char*, const char*>& values) {
    for (const char* n : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(n);
      saved_[n] = v ? std::optional<std::string>(v) : std::nullopt;
      ::unsetenv(n);
    }
    for (const auto& [n, v] : values) ::setenv(n, v, 1);
  }
  // Restores each saved value, and unsets those that were unset before.
  ~TLanguageEnv() {
    for (const auto& [n, v] : saved_) {
      if (v) ::setenv(n, v->c_str(), 1);
      else ::unsetenv(n);
    }
  }

 private:
  std::map<const char*, std::optional<std::string>> saved_;
};

void Touch(const QString& path) {
  // Makes the parent folders, then an empty file; the file closes when f goes out of scope.
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
}

// A Language folder of its own for the test.
std::string FreshLanguageFolder(const QStringList& files) {
  const QString dir = hmtest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  for (const QString& f : files) Touch(dir + "/" + f);
  // Sets the global LanguageFolder with a trailing slash; tests that use it clear it at their end.
  LanguageFolder = dir.toStdString() + "/";
  return LanguageFolder;
}
}  // namespace

TEST(PlatformServices, HelpPageNames) {
  // Known help contexts map to their pages; 10017 and 0 fall back to index.html.
  const std::pair<int, const char*> cases[] = {
      {10047, "HarmonautFoldersAndFileTypes.html"},
      {10002, "IntervalComparison.html"},
      {10060, "UserProperties1.html"},
      {11000, "TutorEditor.html"},
      {10017, "index.html"},
      {0, "index.html"},
  };
  for (const auto& [context, page] : cases) EXPECT_EQ(HelpPageName(context), page) << context;
}

TEST(PlatformServices, HelpAndBrowserOpenWithoutAShell) {
  TRecordingLauncher launcher;
  TScriptedMessageBoxes boxes;
  HelpFolder.clear();
  // With HelpFolder empty nothing is launched; one box is shown instead.
  ShowHelpContext(10047);
  EXPECT_TRUE(launcher.Urls.isEmpty());
  // A broken installation says where the pages belong.
  ASSERT_EQ(boxes.Shown.size(), 1u);
  // The box names LanguageFolder plus "English/" as the place the pages belong.
  EXPECT_TRUE(boxes.Shown[0].Message.contains(QString::fromStdString(LanguageFolder) + "English/"))
      << boxes.Shown[0].Message.toStdString();

  HelpFolder = "/opt/harmonaut/Language/English/";
  ShowHelpContext(10047);
  ASSERT_EQ(launcher.Urls.size(), 1);
  EXPECT_EQ(launcher.Urls[0],
            QUrl::fromLocalFile("/opt/harmonaut/Language/English/HarmonautFoldersAndFileTypes.html"));
  HelpFolder.clear();

  launcher.Urls.clear();
  // Addresses go to the launcher as URLs, so spaces and quotes reach it as data, not as shell
  // text.
  EXPECT_TRUE(OpenInBrowser("https://example.org/a page?x=\"1\""));
  EXPECT_TRUE(OpenInBrowser("mailto:teacher@example.org"));
  EXPECT_TRUE(OpenInBrowser("/tmp/my \"help\" page.html"));
  // A javascript or smb address, a shell-like string and an empty string are all refused.
  for (const char* refused : {"javascript:alert(1)", "smb://server/share", "\"; rm -rf ~", ""})
    EXPECT_FALSE(OpenInBrowser(refused)) << refused;
  ASSERT_EQ(launcher.Urls.size(), 3);
  // The third accepted address is the local file, and it converts back exactly, quotes and spaces
  // included.
  EXPECT_EQ(launcher.Urls[2].toLocalFile(), "/tmp/my \"help\" page.html");
}

// The browser cannot be started: the program's own viewer shows the page;
// without a viewer an error box names it. A help command never does nothing.
TEST(PlatformServices, HelpFallsBackToTheViewerThenToAMessage) {
  TRecordingLauncher launcher;
  TScriptedMessageBoxes boxes;
  // With Opens false the launcher records the attempt but reports failure.
  launcher.Opens = false;
  HelpFolder = "/opt/harmonaut/Language/English/";
  QStringList viewed;
  SetHelpViewer([&](const QString& page) {
    viewed << page;
    return true;
  });
  ShowHelpContext(10039);
  // The browser was tried once before the viewer got the page.
  EXPECT_EQ(launcher.Urls.size(), 1);
  EXPECT_EQ(viewed, QStringList{"/opt/harmonaut/Language/English/KeyboardShortcuts.html"});
  EXPECT_TRUE(boxes.Shown.empty());

  SetHelpViewer([](const QString&) { return false; });
  ShowHelpContext(0);
  SetHelpViewer(nullptr);
  ShowHelpContext(0);
  ASSERT_EQ(boxes.Shown.size(), 2u);
  // With a viewer that fails, and then with none, context 0 ends in a box whose message is the
  // index.html path.
  for (const auto& box : boxes.Shown) EXPECT_EQ(box.Message, "/opt/harmonaut/Language/English/index.html");
  HelpFolder.clear();
}

// The desktop's own opener: xdg-open that finds no browser ends with an
// error, and the help then comes up in the viewer; one that hands the
// address on counts as opened. (A stand-in xdg-open on PATH.)
TEST(PlatformServices, AnOpenerThatFailsIsNoticedAndTheViewerShowsThePage) {
  const QString bin = hmtest::FreshDir("fake-xdg-open");
  const QString log = bin + "/opened.txt";
  // Writes a shell script that appends its first argument to the log and exits with the given
  // code.
  auto writeOpener = [&](int exitCode) {
    QFile f(bin + "/xdg-open");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QString("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\nexit %2\n").arg(log).arg(exitCode).toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  };
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + path);
  // Clearing the launcher makes the services use the desktop opener found on PATH.
  SetDesktopLauncher(nullptr);
  TScriptedMessageBoxes boxes;
  HelpFolder = "/opt/harmonaut/Language/English/";
  QStringList viewed;
  SetHelpViewer([&](const QString& page) {
    viewed << page;
    return true;
  });

  // A non-zero exit counts as failure: the viewer shows the help page and OpenInBrowser returns
  // false.
  writeOpener(3);  // "no program could be found for the address"
  ShowHelpContext(10039);
  EXPECT_EQ(viewed, QStringList{"/opt/harmonaut/Language/English/KeyboardShortcuts.html"});
  EXPECT_FALSE(OpenInBrowser("/tmp/report.html"));

  viewed.clear();
  // With exit 0 the opener counts as having opened the page, so the viewer is not used.
  writeOpener(0);
  ShowHelpContext(10039);
  EXPECT_TRUE(viewed.isEmpty());
  EXPECT_TRUE(OpenInBrowser("https://example.org/"));

  QFile opened(log);
  ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(opened.readAll()).split('\n', Qt::SkipEmptyParts);
  // Four runs of the opener were logged, two per phase; the first is the help page as a file URL
  // and the last is the address.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "file:///opt/harmonaut/Language/English/KeyboardShortcuts.html");
  EXPECT_EQ(lines[3], "https://example.org/");
  EXPECT_TRUE(boxes.Shown.empty());
  SetHelpViewer(nullptr);
  HelpFolder.clear();
  qputenv("PATH", path);
}

TEST(PlatformServices, PreferencePane) {
  TRecordingLauncher launcher;
  TScriptedMessageBoxes boxes;
  // Only this program starts, so the pavucontrol attempt fails and the second command succeeds,
  // giving 0.
  launcher.Accepts = "gnome-control-center";
  EXPECT_EQ(OpenPreferencePane("Sound.prefPane"), 0);
  EXPECT_EQ(launcher.Programs, QStringList({"pavucontrol", "gnome-control-center sound"}));
  EXPECT_TRUE(boxes.Shown.empty());

  launcher.Programs.clear();
  // A pane with no known program returns -43, launches nothing and shows one box.
  EXPECT_EQ(OpenPreferencePane("Keyboard.prefPane"), -43);
  EXPECT_TRUE(launcher.Programs.isEmpty());
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Caption, "LSOpenFSRef error: preference pane");
  EXPECT_EQ(boxes.Shown[0].Message, "File or directory not found; incomplete pathname");
}

TEST(PlatformServices, NormalizeLanguageCodes) {
  struct Case {
    QStringList in, out;
  };
  // The region is dropped and duplicates removed, keeping first order; Chinese keeps its script as
  // zht or zhs.
  const Case cases[] = {
      {{"de-DE", "en-US", "de-AT"}, {"de", "en"}},
      {{"en-GB", "en"}, {"en"}},
      {{"fr", "fr-CA"}, {"fr"}},
      {{"zh-Hant"}, {"zht"}},
      {{"zh-Hans", "en-US"}, {"zhs", "en"}},
      {{"pt-BR"}, {"pt"}},
      {{"sv", "nb"}, {"sv", "nb"}},
  };
  for (const auto& c : cases) {
    QStringList codes = c.in;
    NormalizeLanguageCodes(codes);
    EXPECT_EQ(codes, c.out) << c.in.join(',').toStdString();
  }
}

TEST(PlatformServices, LanguageCandidatesFromTheEnvironment) {
  FreshLanguageFolder({});
  struct Case {
    std::map<const char*, const char*> env;
    QStringList candidates;
  };
  // Each language becomes a language file name followed by English twice; LC_ALL overrides LANG,
  // and when LANG is C, LANGUAGE is not used.
  const Case cases[] = {
      {{{"LANGUAGE", "de_DE:en_US:de_AT"}, {"LANG", "de_DE.UTF-8"}},
       {"Deutsch", "English", "English"}},
      {{{"LANG", "zh_TW.UTF-8"}}, {"Chinese_trad", "English", "English"}},
      {{{"LC_ALL", "pt_BR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, {"Portugues", "English", "English"}},
      {{{"LANGUAGE", "fr"}, {"LANG", "C"}}, {"English", "English"}},  // no locale: LANGUAGE unused
      {{{"LANG", "xx_YY.UTF-8"}}, {"English", "English"}},
  };
  for (const auto& c : cases) {
    TLanguageEnv env(c.env);
    EXPECT_EQ(BuildLanguageCandidates(), c.candidates) << c.candidates.join(',').toStdString();
  }
  TLanguageEnv none({});
  // Even with no language variables set, a code is still given.
  EXPECT_FALSE(PreferredLanguageCode().isEmpty());
}

TEST(PlatformServices, DetectLanguageAndHelpFolder) {
  const std::string folder =
      FreshLanguageFolder({"Magyar.lan", "English.lan", "Deutsch.lan", "English/index.html"});
  TLanguageEnv env(std::map<const char*, const char*>{{"LANG", "de_DE.UTF-8"}});
  EXPECT_EQ(FirstLanguageFileName(folder), "Deutsch");
  EXPECT_EQ(BuildLanguageCandidates(), QStringList({"Deutsch", "English", "English"}));
  QString language;
  std::string help;
  DetectLanguage(language, help);
  EXPECT_EQ(language, "Deutsch");
  // Deutsch/ has no index.html, so help falls back to English/; once the file exists, Deutsch/ is
  // found.
  EXPECT_EQ(help, folder + "English/");  // German has no help pages here
  Touch(QString::fromStdString(folder) + "Deutsch/index.html");
  EXPECT_EQ(FindHelpFolder("Deutsch"), folder + "Deutsch/");

  // A user whose language has no file: the first language file is the last resort.
  FreshLanguageFolder({"Suomi.lan"});
  TLanguageEnv finnishLess(std::map<const char*, const char*>{{"LANG", "ja_JP.UTF-8"}});
  // No candidate has a .lan file here, so the only language file present becomes the language, and
  // with no help pages help is empty.
  EXPECT_EQ(BuildLanguageCandidates(), QStringList({"Japanese", "English", "English", "Suomi"}));
  DetectLanguage(language, help);
  EXPECT_EQ(language, "Suomi");
  EXPECT_EQ(help, "");
  LanguageFolder.clear();
}

TEST(PlatformServices, CompiledHelpFiles) {
  const std::string folder = FreshLanguageFolder({"Dansk.chm", "Portugues.chm", "English.chm"});
  EXPECT_EQ(CompiledHelpFileOf("Dansk"), folder + "Dansk.chm");
  // norsk maps to Dansk.chm and Portugues_Brazil to Portugues.chm; a language with no file falls
  // back to English.chm, and an empty folder gives "".
  EXPECT_EQ(CompiledHelpFileOf("norsk"), folder + "Dansk.chm");
  EXPECT_EQ(CompiledHelpFileOf("Portugues_Brazil"), folder + "Portugues.chm");
  EXPECT_EQ(CompiledHelpFileOf("catala"), folder + "English.chm");
  FreshLanguageFolder({});
  EXPECT_EQ(CompiledHelpFileOf("English"), "");
  LanguageFolder.clear();
}

TEST(PlatformServices, LanguageTableLookups) {
  EXPECT_EQ(LanguageNameOfCode("ptb"), "Portugues_Brazil");
  // Lookups are case sensitive; an unknown code or id gives 0 or "".
  EXPECT_EQ(LanguageNameOfCode("EN"), "");  // exact match only
  EXPECT_EQ(LanguageIdOfCode("sv"), 29);
  EXPECT_EQ(LanguageIdOfCode("xx"), 0);
  EXPECT_EQ(LanguageNameOfId(4), "Chinese");
  EXPECT_EQ(LanguageNameOfId(22), "Portugues");
  EXPECT_EQ(LanguageNameOfId(99), "");
  const QLocale old;
  // For ids 4 and 22 the code depends on the default locale's country: Taiwan and Hong Kong give
  // zht, China gives zhs, Brazil gives ptb.
  const std::tuple<QLocale, uint8_t, const char*> cases[] = {
      {QLocale(QLocale::Chinese, QLocale::Taiwan), 4, "zht"},
      {QLocale(QLocale::Chinese, QLocale::HongKong), 4, "zht"},
      {QLocale(QLocale::Chinese, QLocale::China), 4, "zhs"},
      {QLocale(QLocale::Portuguese, QLocale::Brazil), 22, "ptb"},
      {QLocale(QLocale::Portuguese, QLocale::Portugal), 22, "pt"},
      {QLocale(QLocale::German, QLocale::Germany), 7, "de"},
      {QLocale(QLocale::German, QLocale::Germany), 99, ""},
  };
  for (const auto& [locale, id, code] : cases) {
    QLocale::setDefault(locale);
    EXPECT_EQ(LanguageCodeOfId(id), code) << locale.name().toStdString();
  }
  QLocale::setDefault(old);
}

TEST(PlatformServices, LocaleNameParts) {
  {
    TLanguageEnv none({});
    // With no locale variables the name is en_UK; the encoding and the @ modifier are dropped.
    EXPECT_EQ(SystemLocaleName(), "en_UK");
  }
  {
    TLanguageEnv german(std::map<const char*, const char*>{{"LANG", "de_AT.UTF-8@euro"}});
    EXPECT_EQ(SystemLocaleName(), "de_AT");
  }
  struct Case {
    const char* name;
    const char *language, *country, *variant;
  };
  const Case cases[] = {
      {"en_UK", "en", "UK", "UK"},
      {"sr_RS_latin", "sr", "RS", "latin"},
      {"en", "en", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocaleLanguagePart(c.name), c.language) << c.name;
    EXPECT_EQ(LocaleCountryPart(c.name), c.country) << c.name;
    EXPECT_EQ(LocaleVariantPart(c.name), c.variant) << c.name;
  }
}

TEST(PlatformServices, LabelRoutines) {
  EXPECT_EQ(StripAmpersands("&File"), "File");
  // Each ampersand is removed, both of a doubled pair included, so "Save && E&xit" keeps its two
  // spaces.
  EXPECT_EQ(StripAmpersands("Save && E&xit"), "Save  Exit");
  auto tenPerChar = [](const QString& s) { return static_cast<int>(s.size()) * 10; };
  struct Case {
    const char* path;
    int width;
    const char* shown;
  };
  // Each character measures 10. Traced: the 12-character "/.../Setups/" (120) fits 200 and "/.../"
  // fits exactly 50, while at 40 nothing fits and the result is empty. The file name alone is kept
  // at 90 even though it measures 100.
  const Case cases[] = {
      {"/home/ann/Harmonaut/Setups/", 1000, "/home/ann/Harmonaut/Setups/"},
      {"/home/ann/Harmonaut/Setups/", 200, "/.../Setups/"},
      {"/home/ann/Harmonaut/Setups/", 50, "/.../"},
      {"/home/ann/Harmonaut/Setups/", 40, ""},
      {"/home/ann/Harmonaut/chords.hmt", 250, "/.../Harmonaut/chords.hmt"},
      {"/home/ann/Harmonaut/chords.hmt", 200, "/.../chords.hmt"},
      {"/home/ann/Harmonaut/chords.hmt", 90, "chords.hmt"},
      {"no-folder.hmt", 10, "no-folder.hmt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShortenPathForDisplay(c.path, tenPerChar, c.width), c.shown) << c.path << " " << c.width;
  // Without a measure function the path is returned unchanged.
  EXPECT_EQ(ShortenPathForDisplay("/a/b/c/d", nullptr, 1), "/a/b/c/d");
}

TEST(PlatformServices, VolumesUsersAndRights) {
  const std::string tmp = hmtest::TempRoot().toStdString();
  EXPECT_TRUE(IsLocalVolume(tmp));
  // A path that does not exist is answered for its nearest existing parent; an empty path is
  // false.
  EXPECT_TRUE(IsLocalVolume(tmp + "/not/yet/made/"));  // answers for the nearest parent
  EXPECT_FALSE(IsLocalVolume(""));
  std::string account, full;
  EXPECT_TRUE(CurrentUserName(account, false));
  EXPECT_FALSE(account.empty());
  EXPECT_EQ(CurrentUserName(false), account);
  CurrentUserName(full, true);
  // The full name contains no comma.
  EXPECT_EQ(full.find(','), std::string::npos);
  EXPECT_EQ(KeyboardUIMode() & 2, 2);
  EXPECT_TRUE(FullKeyboardAccess);
  // The admin right is checked only when running as root.
  if (::geteuid() == 0) { EXPECT_TRUE(RequestCreateAdminRight()); }
}
