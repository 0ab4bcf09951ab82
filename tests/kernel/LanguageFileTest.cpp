// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/LanguageFile.h"

#include "data/DataAxs_Records.h"
#include "data/LanguageTexts.h"
#include "data/TextRoutines.h"
#include "theory/NoteUtils.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Collapses the parsed lines into a map from text number to text. A later line overwrites an
// earlier entry of the same number, so the map holds what a loader that applies lines in file
// order ends up with.
std::map<int, QString> Final(const TLanguageFile& f) {
  std::map<int, QString> out;
  for (const auto& l : f.Lines) out[l.Number] = l.Text;
  return out;
}

// Each row is one line parsed on its own. `taken` says whether it yields exactly one line. No row
// may add a fault, so a rejected line is skipped silently. The rows show that numbers run from 0
// to 6099, a '+' sign and leading blanks are accepted, and a '-' sign or a blank before '=' is
// refused.
TEST(LanguageFileParse, LineKinds) {
  struct TCase {
    const char* line;
    bool taken;
    int number;
    const char* text;
  } cases[] = {
      {"80=A=B", true, 80, "A=B"},          // only the first "=" separates
      {"80=", true, 80, ""},                // empty text is a text
      {"80= Help ", true, 80, " Help "},    // blanks stay part of the text
      {"  80=x", true, 80, "x"},            // leading blanks before the number
      {"+80=x", true, 80, "x"},
      {"0=zero", true, 0, "zero"},
      {"6099=last", true, 6099, "last"},
      {"80 =x", false, 0, ""},              // blank after the digits
      {"=x", false, 0, ""},
      {"8a=x", false, 0, ""},
      {"x80=x", false, 0, ""},
      {"-5=x", false, 0, ""},
      {"6100=x", false, 0, ""},
      {"99999999999999=x", false, 0, ""},
      {"no equals here", false, 0, ""},
      {";80=comment", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    // QByteArray(const char*) stops at the terminating zero, so the last row is a zero-length
    // input, not a one-byte one.
    const TLanguageFile f = ParseLanguageFile(QByteArray(c.line));
    SCOPED_TRACE(c.line);
    // ASSERT rather than EXPECT, so Lines[0] below is only read when a line was taken.
    ASSERT_EQ(f.Lines.size(), c.taken ? 1u : 0u);
    EXPECT_TRUE(f.Faults.empty());
    if (c.taken) {
      EXPECT_EQ(f.Lines[0].Number, c.number);
      EXPECT_EQ(f.Lines[0].Text, QString::fromUtf8(c.text));
    }
  }
}

// The same six lines are built with each kind of line end. The header comment and the empty line
// are dropped, leaving four taken lines. LineNo counts every physical line from 1, so "7=Last",
// the sixth line, reports 6.
TEST(LanguageFileParse, LineEndsAndDuplicates) {
  for (const char* eol : {"\n", "\r\n", "\r"}) {
    // The line end is shown as hex ("0a", "0d0a", "0d") so a failure names which terminator was
    // used.
    SCOPED_TRACE(QByteArray(eol).toHex().constData());
    QByteArray content;
    for (const char* l : {"; header", "5=File", "", "6=Edit", "5=Datei", "7=Last"})
      content += QByteArray(l) + eol;
    // qstrlen gives 1 or 2 here, so exactly one terminator is removed. The parser must then find
    // the last line without a line end.
    content.chop(static_cast<int>(qstrlen(eol)));  // no line end after the last line
    const TLanguageFile f = ParseLanguageFile(content);
    ASSERT_EQ(f.Lines.size(), 4u);
    EXPECT_EQ(f.Lines[3].LineNo, 6);
    const auto m = Final(f);
    EXPECT_EQ(m.at(5), "Datei");  // the later line wins
    EXPECT_EQ(m.at(6), "Edit");   // no CR left in the text
    EXPECT_EQ(m.at(7), "Last");
  }
  // A mixed file, and an LF CR pair is two line ends (an empty line between).
  const TLanguageFile f = ParseLanguageFile("1=a\r\n2=b\n\r3=c\r4=d\n");
  // The "\n\r" pair counts as two ends with an empty line between. That line is skipped, so all
  // four numbers still arrive with no stray CR in their texts.
  EXPECT_EQ(Final(f), (std::map<int, QString>{{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}}));
}

// A line whose first '=' lies too far in is refused with a fault, but the lines around it are
// still read. Counting from 1, 260 blanks and "11" put '=' at 263, and 252 blanks and "12" put it
// at 255. The first is refused and the second taken, so the limit lies between the two.
TEST(LanguageFileParse, EqualsBeyondPositionSkipsOnlyThatLine) {
  QByteArray content = "10=before\n";
  content += QByteArray(260, ' ') + "11=far\n";  // first "=" at position 263
  content += QByteArray(252, ' ') + "12=near\n";  // first "=" at position 255
  content += "13=after\n";
  const TLanguageFile f = ParseLanguageFile(content);
  const auto m = Final(f);
  EXPECT_EQ(m.count(11), 0u);
  EXPECT_EQ(m.at(10), "before");
  EXPECT_EQ(m.at(12), "near");
  EXPECT_EQ(m.at(13), "after");
  ASSERT_EQ(f.Faults.size(), 1u);
  // LineNo 2 is the physical line holding "11=far", not a count of taken lines.
  EXPECT_EQ(f.Faults[0].LineNo, 2);
  // The caption ends in 10, which is the number of the line taken just before the refused one.
  EXPECT_EQ(LanguageFaultCaption(f.Faults[0]), "Error loading language file10");
}

TEST(LanguageFileParse, BytesAreUtf8) {
  const TLanguageFile f = ParseLanguageFile("3416=B\xE2\x99\xAD\n");
  ASSERT_EQ(f.Lines.size(), 1u);
  EXPECT_EQ(f.Lines[0].Text, QString::fromUtf8("B\u266D"));
}

TEST(LanguageFileNames, OnlyPlainNamesFormAPath) {
  EXPECT_EQ(LanguageFilePath("/p/Language", "English"), "/p/Language/English.lan");
  EXPECT_EQ(LanguageFilePath("/p/Language/", "Deutsch"), "/p/Language/Deutsch.lan");
  for (const char* bad : {"", ".", "..", "../English", "a/b", "a\\b", ".hidden", "C:x",
                          "TwentyCharactersLong"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(LanguageFilePath("/p/Language", bad).isEmpty());
  }
  // A name with an embedded zero character is not plain, even though every other character is a
  // letter.
  EXPECT_FALSE(IsPlainLanguageName(QString("a") + QChar(0) + "b"));
  EXPECT_TRUE(IsPlainLanguageName("Nineteen_Characters"));
}

// CutLanguageText keeps at most the given number of UTF-8 bytes and drops a character that would
// straddle the limit. Here a and b take bytes 1–2, é takes 3–4, ♭ takes 5–7 and z takes 8. A limit
// of 3 falls inside é, giving "ab". A limit of 6 falls inside ♭, giving "abé".
TEST(LanguageFileCut, NeverSplitsACharacter) {
  const QString s = QString::fromUtf8("ab\u00E9\u266Dz");  // 1+1+2+3+1 bytes
  EXPECT_EQ(CutLanguageText(s, 3), "ab");
  EXPECT_EQ(CutLanguageText(s, 4), QString::fromUtf8("ab\u00E9"));
  EXPECT_EQ(CutLanguageText(s, 6), QString::fromUtf8("ab\u00E9"));
  EXPECT_EQ(CutLanguageText(s, 7), QString::fromUtf8("ab\u00E9\u266D"));
  // The 8-byte text fits 51 bytes and is returned whole. Sixty one-byte characters are cut to
  // exactly 51.
  EXPECT_EQ(CutLanguageText(s, 51), s);
  EXPECT_EQ(CutLanguageText(QString(60, 'n'), 51), QString(51, 'n'));
}

// CheckLanguageFormat compares a text's placeholders with the argument kinds its number is
// formatted with. Number 5186 takes one %d, so %s fails and a text without placeholders passes.
// Number 80 has no kinds, so any text passes. Number 5320 is checked only when the text holds '%'.
TEST(LanguageFileFormats, CheckedByTheirArguments) {
  EXPECT_TRUE(CheckLanguageFormat(5186, "Play %d times"));
  EXPECT_TRUE(CheckLanguageFormat(5186, "Repeat"));       // no placeholder: unchanged
  EXPECT_FALSE(CheckLanguageFormat(5186, "Play %s times"));
  EXPECT_FALSE(CheckLanguageFormat(4529, "%d and %d"));   // a missing argument
  EXPECT_TRUE(CheckLanguageFormat(3194, "%s above"));
  EXPECT_FALSE(CheckLanguageFormat(3194, "%d above"));
  EXPECT_TRUE(CheckLanguageFormat(5320, "No address"));   // formatted only when it holds "%"
  EXPECT_FALSE(CheckLanguageFormat(5320, "100% sure"));
  EXPECT_TRUE(CheckLanguageFormat(80, "%s %d %"));        // not a format text at all
}

class LanguageFileLoad : public ::testing::Test {
 protected:
  // Language texts and note-name tables are global state. Clearing them before and after each test
  // keeps one test's file from showing up in another.
  void SetUp() override { ClearLanguageTexts(); ResetNoteLanguageTables(); }
  void TearDown() override { ClearLanguageTexts(); ResetNoteLanguageTables(); }
  // Write puts the bytes into Test.lan in a new folder on every call. The QFile closes at the end
  // of scope, so the file is complete before the caller loads it.
  QString Write(const QByteArray& content) {
    const QString path = hmtest::FreshDir("lan") + "/Test.lan";
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
};

TEST_F(LanguageFileLoad, MissingFileChangesNothing) {
  SetLanguageText(80, "xHelp");
  const TLanguageLoad load = LoadLanguageTexts(hmtest::FreshDir("none") + "/Nope.lan");
  EXPECT_FALSE(load.Opened);
  EXPECT_EQ(LanguageText(80), "xHelp");
  EXPECT_FALSE(LoadLanguageTexts(QString()).Opened);
}

TEST_F(LanguageFileLoad, StoresTextsAndNoteNames) {
  SetLanguageText(90, "xOK");
  const TLanguageLoad load = LoadLanguageTexts(Write("80=Help\r\n3416=Bb\r\n3500=doh\r\n80=Hilfe\r\n"));
  EXPECT_TRUE(load.Opened);
  EXPECT_EQ(load.Applied, 4);
  EXPECT_EQ(LanguageText(80), "Hilfe");
  EXPECT_EQ(LanguageText(90), "xOK");  // not in the file: left as it was
  EXPECT_EQ(NoteNameTable(10), "Bb");
  EXPECT_EQ(NoteNameTable(11), "B");
  EXPECT_EQ(SolfegeSharpNames(0), "doh");
}

TEST_F(LanguageFileLoad, BadFormatStopsAndKeepsEarlierTexts) {
  // A failed format check stops the load at that line. The line before it stays applied, while the
  // bad text and every line after it are not stored, and one fault names 5186.
  const TLanguageLoad load = LoadLanguageTexts(Write("5=File\n5186=Play %s times\n6=Edit\n"));
  EXPECT_TRUE(load.Opened);
  EXPECT_EQ(LanguageText(5), "File");
  EXPECT_TRUE(LanguageText(5186).isEmpty());
  EXPECT_TRUE(LanguageText(6).isEmpty());
  ASSERT_EQ(load.Faults.size(), 1u);
  EXPECT_EQ(LanguageFaultCaption(load.Faults[0]), "Error loading language file5186");
}

// The English language file delivered with the program.
class EnglishLanguageFile : public ::testing::Test {
 protected:
  // gtest's ASSERT macros only work in void functions, so this value-returning helper uses EXPECT.
  // A failed open then parses an empty read and yields no lines.
  static TLanguageFile Parse() {
    QFile f(hmtest::SourceDir() + "/resources/Language/English.lan");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return ParseLanguageFile(f.readAll());
  }
};

// The file is reread line by line, apart from the parser. Every line that is neither blank nor a
// ';' comment must be among the LineNo values the parser took, so none is dropped unnoticed. The
// second loop also demands each number once and no blank text.
TEST_F(EnglishLanguageFile, EveryLineIsATextLine) {
  QFile f(hmtest::SourceDir() + "/resources/Language/English.lan");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  int lineNo = 0;
  const TLanguageFile parsed = Parse();
  std::set<int> taken;
  for (const auto& l : parsed.Lines) taken.insert(l.LineNo);
  EXPECT_TRUE(parsed.Faults.empty());
  std::set<int> numbers;
  while (!f.atEnd()) {
    // readLine keeps the line end; trimmed removes it and the surrounding blanks before the empty
    // and comment tests.
    const QByteArray line = f.readLine().trimmed();
    ++lineNo;
    if (line.isEmpty() || line.startsWith(';')) continue;
    EXPECT_TRUE(taken.count(lineNo)) << "line " << lineNo << " is rejected: " << line.constData();
  }
  for (const auto& l : parsed.Lines) {
    EXPECT_TRUE(numbers.insert(l.Number).second) << "number " << l.Number << " twice";
    EXPECT_FALSE(l.Text.trimmed().isEmpty()) << "text " << l.Number << " is empty";
  }
}

TEST_F(EnglishLanguageFile, NoPlaceholderLeft) {
  // A leftover placeholder is an "x" glued to a capital letter ("xNo limit").
  static const QRegularExpression placeholder("^x[A-Z]");
  // Each parsed text is matched against the "x" + capital letter pattern above.
  for (const auto& l : Parse().Lines)
    EXPECT_FALSE(placeholder.match(l.Text).hasMatch()) << l.Number << "=" << l.Text.toStdString();
}

// Every text number with declared argument kinds is formatted with distinct values: 7301 plus the
// index for a 'd', and «index» for any other kind. Each value must then appear in the output. For
// kinds "ds" the values are 7301 and «1».
TEST_F(EnglishLanguageFile, FormatTextsTakeTheirCallersValues) {
  std::map<int, QString> texts = Final(Parse());
  for (const auto& [number, text] : texts) {
    const QString kinds = LanguageFormatArgs(number);
    if (kinds.isEmpty()) continue;
    SCOPED_TRACE(number);
    EXPECT_TRUE(CheckLanguageFormat(number, text)) << text.toStdString();
    // Every value the caller passes shows in the result.
    QStringList expected;
    bool ok = false;
    QString out;
    auto arg = [&](int i) {
      // Numbers are passed as an int TFormatArg and the rest as a string, so the formatter sees
      // the type it checks against.
      const QString v = kinds[i] == 'd' ? QString::number(7301 + i) : QString("\u00AB%1\u00BB").arg(i);
      if (kinds[i] == 'd') return TFormatArg(7301 + i);
      return TFormatArg(v);
    };
    for (int i = 0; i < kinds.size(); ++i)
      expected << (kinds[i] == 'd' ? QString::number(7301 + i) : QString("\u00AB%1\u00BB").arg(i));
    // Only one to three arguments are wired up. A number with more kinds leaves ok false, and
    // EXPECT_TRUE(ok) reports it.
    if (kinds.size() == 1) out = FormatChecked(text, {arg(0)}, &ok);
    if (kinds.size() == 2) out = FormatChecked(text, {arg(0), arg(1)}, &ok);
    if (kinds.size() == 3) out = FormatChecked(text, {arg(0), arg(1), arg(2)}, &ok);
    EXPECT_TRUE(ok);
    for (const QString& e : expected) EXPECT_TRUE(out.contains(e)) << out.toStdString();
  }
}

TEST_F(EnglishLanguageFile, MusicTerms) {
  const auto texts = Final(Parse());
  // The seven note letters 3400–3406 and the flat name 3416 must read exactly as these texts.
  const std::map<int, QString> expected = {{3400, "C"}, {3401, "D"}, {3402, "E"}, {3403, "F"},
                                           {3404, "G"}, {3405, "A"}, {3406, "B"}, {3416, "Bb"}};
  for (const auto& [n, t] : expected) {
    ASSERT_TRUE(texts.count(n)) << n;
    EXPECT_EQ(texts.at(n), t) << n;
  }
}

// A count put into a sentence must not need a verb that agrees with it ("1 of
// 3 notes are right"), and the welcome text points where the start dialog
// has its parts (the exercises stand to the right of the text, not below it).
TEST_F(EnglishLanguageFile, CountsReadRightForOneAndTheWelcomePointsRight) {
  // A blank is appended to each text so a sentence that ends in "are" or "is" still meets the
  // trailing blank of the pattern.
  static const QRegularExpression agreeing("%d of %d [a-z ]+ (are|is) ");
  for (const auto& [number, text] : Final(Parse())) {
    EXPECT_FALSE(agreeing.match(text + " ").hasMatch()) << number << "=" << text.toStdString();
    // Texts 5210 to 5220 are the ones held to the welcome rule in the comment above: none may say
    // "below".
    if (number >= 5210 && number <= 5220) {
      EXPECT_FALSE(text.contains("below")) << number << "=" << text.toStdString();
    }
  }
}

// Every interval item goes up from its first tone to its second; its name
// says so and its number (2nd, 12th, "+ 2 octaves") is the letter span of the
// two tones as the built-in library spells them.
TEST_F(EnglishLanguageFile, IntervalNamesFitTheSpelledItems) {
  const auto texts = Final(Parse());
  const TToneDataV5& lib = DefaultItemLibrary();
  static const QRegularExpression ordinal("^(?:Minor|Major|Perfect|Augmented|Diminished) (\\d+)(?:st|nd|rd|th)");
  for (int k = 1; k <= 37; ++k) {
    // Item k maps to a text number. Items 1–25 take every second number, 3100, 3102 … 3148. Items
    // 26–37 take the consecutive numbers 3149 … 3160.
    const int number = k <= 25 ? 3100 + 2 * (k - 1) : 3123 + k;
    ASSERT_TRUE(texts.count(number)) << number;
    QString name = texts.at(number);
    SCOPED_TRACE(std::to_string(number) + "=" + name.toStdString());
    EXPECT_FALSE(name.contains("down", Qt::CaseInsensitive));
    const tBasicNote& lo = lib.Intervals.Defs[k - 1][0];
    const tBasicNote& hi = lib.Intervals.Defs[k - 1][1];
    // Tone plus spelling gives the pitch of each note's letter, placed from 60 upward, so integer
    // division by 12 gives its octave.
    const int n0 = 60 + lo.Tone + lo.Spelling, n1 = 60 + hi.Tone + hi.Spelling;  // natural pitches
    // The span is 7 per octave crossed, plus the letter difference, plus 1. Two letters two steps
    // apart in the same octave give 3, a "3rd".
    const int span = 7 * (n1 / 12 - n0 / 12) + ToneLetter(tBasicNote{int8_t(n1 - 60), 0, 0, 0}) -
                     ToneLetter(tBasicNote{int8_t(n0 - 60), 0, 0, 0}) + 1;
    int octaves = 0;
    if (name.endsWith(" + 2 octaves")) {
      octaves = 2;
      name.chop(12);
    }
    int named = 0;
    if (name == "Unison") named = 1;
    else if (name == "Octave") named = 8;
    else if (name == "Double octave") named = 15;
    else if (name == "Triple octave") named = 22;
    else if (const auto m = ordinal.match(name); m.hasMatch()) named = m.captured(1).toInt();
    if (name == "Tritone") continue;  // a 4th or a 5th, by its spelling
    ASSERT_GT(named, 0) << "no interval number in the name";
    // For example, "Octave" sets named to 8, and with no octave suffix the spelled pair must span
    // exactly 8 letters.
    EXPECT_EQ(named + 7 * octaves, span);
  }
}

}  // namespace
