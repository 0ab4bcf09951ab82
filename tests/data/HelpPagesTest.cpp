// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped English help pages: every page the help contexts name is
// there, each is well-formed, titled and English, every local link and
// anchor resolves, nothing loads from the network, and every page can be
// reached from the contents.
#include "data/MacPlatform_Services.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

struct TLink {
  QString Element, Attribute, Value;
};

struct TPage {
  bool Parsed = false;
  QString Error, Lang, Title, Text;
  QSet<QString> Ids;
  QList<TLink> Links;
  QStringList Elements;
};

QString HelpDir() { return hmtest::SourceDir() + "/resources/Language/English/"; }

TPage ReadPage(const QString& path) {
  TPage page;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    page.Error = "cannot be read";
    return page;
  }
  QXmlStreamReader xml(&f);
  bool inTitle = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString name = xml.name().toString().toLower();
      page.Elements << name;
      const QXmlStreamAttributes a = xml.attributes();
      if (name == "html") page.Lang = a.value("lang").toString();
      if (name == "title") inTitle = true;
      if (a.hasAttribute("id")) page.Ids << a.value("id").toString();
      if (name == "a" && a.hasAttribute("name")) page.Ids << a.value("name").toString();
      for (const char* attr : {"href", "src", "data", "background", "style"})
        if (a.hasAttribute(attr)) page.Links << TLink{name, attr, a.value(attr).toString()};
    } else if (xml.isEndElement() && xml.name().toString().toLower() == "title") {
      inTitle = false;
    } else if (xml.isCharacters()) {
      if (inTitle) page.Title += xml.text();
      page.Text += xml.text();
    }
  }
  page.Parsed = !xml.hasError();
  if (xml.hasError())
    page.Error = QString("line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
  return page;
}

// Every page of the folder, by file name.
QMap<QString, TPage> ReadAllPages() {
  QMap<QString, TPage> pages;
  for (const QString& name : QDir(HelpDir()).entryList({"*.html"}, QDir::Files))
    pages.insert(name, ReadPage(HelpDir() + name));
  return pages;
}

// The page names of the help-context table (and the contents page).
QSet<QString> TableNames() {
  QSet<QString> names{"index.html"};
  for (int context = 0; context <= 12000; ++context) names << HelpPageName(context);
  return names;
}

bool IsWebAddress(const QString& v) {
  const QString s = QUrl(v).scheme().toLower();
  return s == "http" || s == "https";
}

}  // namespace

TEST(HelpPages, EveryNameOfTheTableIsThere) {
  const QSet<QString> names = TableNames();
  EXPECT_EQ(names.size(), 48) << "47 names and the contents";
  for (const QString& name : names)
    EXPECT_TRUE(QFileInfo(HelpDir() + name).isFile()) << name.toStdString();
  EXPECT_TRUE(QFileInfo(HelpDir() + "help.css").isFile());
}

TEST(HelpPages, EachPageIsWellFormedTitledAndEnglish) {
  const auto pages = ReadAllPages();
  ASSERT_GE(pages.size(), 48);
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    EXPECT_TRUE(it->Parsed) << it->Error.toStdString();
    EXPECT_EQ(it->Lang, "en");
    EXPECT_FALSE(it->Title.trimmed().isEmpty());
    for (const char* banned : {"script", "iframe", "object", "embed", "form", "img"})
      EXPECT_FALSE(it->Elements.contains(banned)) << banned;
  }
}

// Local links and pictures point to files of the folder, and a #fragment to
// an id of its page; web links go only to the project's own pages; nothing
// is loaded from elsewhere (pictures, stylesheets, inline styles).
TEST(HelpPages, EveryLinkResolvesAndNothingLoadsFromTheNetwork) {
  const auto pages = ReadAllPages();
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    for (const TLink& link : it->Links) {
      SCOPED_TRACE((it.key() + ": " + link.Element + " " + link.Attribute + "=" + link.Value).toStdString());
      if (link.Attribute == "style") {
        EXPECT_FALSE(link.Value.contains("url(", Qt::CaseInsensitive));
        continue;
      }
      const bool isAnchor = link.Element == "a" && link.Attribute == "href";
      if (IsWebAddress(link.Value)) {
        EXPECT_TRUE(isAnchor) << "loaded from the network";
        EXPECT_TRUE(QUrl(link.Value).host().endsWith("harmonaut.org")) << "not the project's own page";
        continue;
      }
      const QUrl url(link.Value);
      ASSERT_TRUE(url.isRelative() && url.scheme().isEmpty() && !link.Value.startsWith('/') &&
                  !link.Value.contains(".."))
          << "not a relative link inside the folder";
      const QString file = url.path().isEmpty() ? it.key() : url.path();
      ASSERT_TRUE(QFileInfo(HelpDir() + file).isFile()) << "missing file";
      if (url.hasFragment()) {
        ASSERT_TRUE(pages.contains(file));
        EXPECT_TRUE(pages[file].Ids.contains(url.fragment())) << "missing anchor";
      }
    }
  }
  QFile css(HelpDir() + "help.css");
  ASSERT_TRUE(css.open(QIODevice::ReadOnly));
  const QString sheet = QString::fromUtf8(css.readAll());
  EXPECT_FALSE(sheet.contains("url(", Qt::CaseInsensitive));
  EXPECT_FALSE(sheet.contains("@import", Qt::CaseInsensitive));
}

TEST(HelpPages, EveryPageIsReachableFromTheContents) {
  const auto pages = ReadAllPages();
  QSet<QString> seen{"index.html"};
  QStringList todo{"index.html"};
  while (!todo.isEmpty()) {
    const QString name = todo.takeFirst();
    for (const TLink& link : pages.value(name).Links) {
      if (link.Element != "a" || IsWebAddress(link.Value)) continue;
      const QString target = QUrl(link.Value).path();
      if (target.isEmpty() || !pages.contains(target) || seen.contains(target)) continue;
      seen << target;
      todo << target;
    }
  }
  for (auto it = pages.begin(); it != pages.end(); ++it)
    EXPECT_TRUE(seen.contains(it.key())) << it.key().toStdString() << " cannot be reached from index.html";
}

// The help is the program's, free: nothing to buy, register or unlock.
TEST(HelpPages, NoPurchaseRegistrationOrKey) {
  const QRegularExpression banned(
      R"(\b(buy|purchase|order now|registration|register your|licen[cs]e key|serial number|activation|upgrade to|trial)\b)",
      QRegularExpression::CaseInsensitiveOption);
  const auto pages = ReadAllPages();
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    const auto m = banned.match(it->Text);
    EXPECT_FALSE(m.hasMatch()) << it.key().toStdString() << ": " << m.captured().toStdString();
  }
}

namespace {

// When the program asks to keep a free practice: at quit and the other
// commands that end a practice, not when another exercise is chosen (the
// practice stays under way there).
TEST(HelpPages, TheResultsPageSaysWhenAPracticeIsKept) {
  const TPage page = ReadPage(HelpDir() + "Results.html");
  ASSERT_TRUE(page.Parsed) << page.Error.toStdString();
  const QString text = page.Text.simplified();
  EXPECT_FALSE(text.contains("leave an exercise"));
  for (const char* words : {"when you quit", "another exercise", "five answers"})
    EXPECT_TRUE(text.contains(words)) << words;
}

}  // namespace

namespace {

// The windows' help buttons lead to the page about what the window does.
TEST(HelpPages, EachWindowsContextOpensThePageAboutIt) {
  const struct {
    int Context;
    const char* Title;
  } windows[] = {
      {10028, "Exporting results for a spreadsheet"},  // Export Results (CSV)
      {10036, "Exporting your data"},                  // Export Data (package)
      {10037, "Importing"},                            // Import
      {10027, "High"},                                 // High Scores
  };
  for (const auto& w : windows) {
    const TPage page = ReadPage(HelpDir() + HelpPageName(w.Context));
    EXPECT_TRUE(page.Title.contains(w.Title)) << w.Context << ": " << page.Title.toStdString();
  }
}

}  // namespace

namespace {

// The spreadsheet export's page names the file as the program names it:
// after the user name, which the program keeps in capitals.
TEST(HelpPages, TheSpreadsheetPageNamesTheFileAsWritten) {
  const TPage page = ReadPage(HelpDir() + HelpPageName(10028));
  const QString text = page.Text.simplified();
  EXPECT_TRUE(text.contains("ANNA.csv")) << text.toStdString();
  EXPECT_FALSE(text.contains("anna.csv"));
}

}  // namespace
