// SPDX-License-Identifier: GPL-3.0-or-later
// Stored-text code pages: the language table, conversions checked against the
// system's iconv command, line breaks, unmappable characters and cutting to a
// field's capacity.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstring>
#include <string>

#include "data/DataAxs.h"
#include "data/DataAxs_TextConv.h"
#include "data/MacPlatform_CodePages.h"

namespace {

// Runs the iconv command (no shell) on the bytes; "-c" drops what it cannot convert.
std::string IconvCommand(const std::string& from, const std::string& to, const std::string& in,
                         bool dropInvalid = false) {
  QProcess p;
  QStringList args = {"-f", QString::fromStdString(from), "-t", QString::fromStdString(to)};
  if (dropInvalid) args.prepend("-c");
  p.start("iconv", args);
  if (!p.waitForStarted()) return "<iconv missing>";
  p.write(in.data(), qint64(in.size()));
  p.closeWriteChannel();
  p.waitForFinished();
  const QByteArray out = p.readAllStandardOutput();
  return std::string(out.constData(), std::size_t(out.size()));
}

// Only the valid UTF-8 sequences of a text (stray bytes removed).
std::string ValidUtf8Only(const std::string& s) {
  const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
  QString kept;
  for (QChar c : q)
    if (c != QChar::ReplacementCharacter) kept += c;
  const QByteArray b = kept.toUtf8();
  return std::string(b.constData(), std::size_t(b.size()));
}

// Sets the language that the conversions read from the program settings.
struct LanguageScope {
  explicit LanguageScope(const char* name) : saved(ProgramSettingsRec.Language) {
    ProgramSettingsRec.Language.Assign(name);
  }
  ~LanguageScope() { ProgramSettingsRec.Language = saved; }
  tString19 saved;
};

}  // namespace

TEST(CodePages, LanguageCharsetTable) {
  struct Row { const char* name; int charset; const char* page; };
  const Row rows[] = {
      {"russian", 204, "CP1251"},      {"Russian", 204, "CP1251"},     {"chinese", 136, "BIG5-HKSCS"},
      {"Chinese_Trad", 136, "BIG5-HKSCS"}, {"chinese_simp", 134, "GB2312"}, {"japanese", 128, "SHIFT_JIS"},
      {"korean", 129, "EUC-KR"},       {"hebrew", 177, "CP1255"},      {"GREEK", 161, "CP1253"},
      {"turkish", 162, "CP1252"},      {"magyar", 238, "CP1250"},      {"slovak", 238, "CP1250"},
      {"srpski", 238, "CP1250"},       {"polski", 238, "CP1250"},      {"czech", 238, "CP1250"},
      {"english", 1, "CP1252"},        {"", 1, "CP1252"},              {"russian2", 1, "CP1252"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(LanguageCharset(r.name), r.charset) << r.name;
    EXPECT_STREQ(LegacyCodePageName(LanguageCharset(r.name)), r.page) << r.name;
  }
  EXPECT_STREQ(LegacyCodePageName(0), "CP1252");
  EXPECT_STREQ(LegacyCodePageName(127), "CP1252");
}

TEST(CodePages, SingleBytePagesAgreeWithTheIconvCommand) {
  std::string allHigh;
  for (int b = 0x20; b < 0x100; ++b) allHigh += char(b);
  for (int charset : {1, 161, 177, 204, 238}) {
    const std::string page = LegacyCodePageName(charset);
    SCOPED_TRACE(page);
    const std::string theirs = IconvCommand(page, "UTF-8", allHigh, true);
    ASSERT_NE(theirs, "<iconv missing>");
    const std::string ours = LegacyToUtf8(allHigh, charset);
    // Unassigned bytes are copied as they are (no valid UTF-8).
    EXPECT_EQ(ValidUtf8Only(ours), theirs);
    // Every byte comes back from its character.
    EXPECT_EQ(Utf8ToLegacy(ours, charset), allHigh);
    // And writing agrees with the command for every assigned character.
    EXPECT_EQ(Utf8ToLegacy(theirs, charset), IconvCommand("UTF-8", page, theirs));
  }
}

TEST(CodePages, MultiBytePagesRoundTripLikeTheIconvCommand) {
  struct Row { int charset; std::string text; };
  const Row rows[] = {
      {128, "Yamada \xE5\xB1\xB1\xE7\x94\xB0 \xE3\x81\xB2\xE3\x82\x89\xE3\x81\x8C\xE3\x81\xAA "
            "\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A \xEF\xBD\xB6\xEF\xBE\x80"},  // 山田 ひらがな カタカナ ｶﾀ
      {129, "Kim \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},                                   // 한국어
      {134, "Li \xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87"},                        // 简体中文
      {136, "Chan \xE7\xB9\x81\xE9\xAB\x94\xE4\xB8\xAD\xE6\x96\x87"},                      // 繁體中文
  };
  for (const Row& r : rows) {
    const std::string page = LegacyCodePageName(r.charset);
    SCOPED_TRACE(page);
    const std::string legacy = Utf8ToLegacy(r.text, r.charset);
    EXPECT_EQ(legacy, IconvCommand("UTF-8", page, r.text));
    EXPECT_NE(legacy, r.text);
    EXPECT_EQ(LegacyToUtf8(legacy, r.charset), r.text);
    EXPECT_EQ(LegacyToUtf8(legacy, r.charset), IconvCommand(page, "UTF-8", legacy));
  }
}

TEST(CodePages, DocumentedSingleByteExamples) {
  {
    LanguageScope lang("Russian");
    EXPECT_EQ(LegacyToUtf8("\xC0"), "\xD0\x90");  // Cyrillic capital A
  }
  {
    LanguageScope lang("Greek");
    EXPECT_EQ(LegacyToUtf8("\xC1"), "\xCE\x91");  // Greek capital alpha
    EXPECT_EQ(Utf8ToLegacy("\xCE\x91"), "\xC1");
  }
  for (const char* name : {"turkish", "english"}) {
    LanguageScope lang(name);
    // g-breve is not in page 1252 and is left out; e-acute is byte 0xE9.
    EXPECT_EQ(Utf8ToLegacy("Do\xC4\x9Fu \xC3\xA9t\xC3\xA9"), "Dou \xE9t\xE9") << name;
    EXPECT_EQ(LegacyTextLength("\xC3\xA9"), 1u);
    EXPECT_EQ(LegacyTextLength(""), 0u);
  }
}

TEST(CodePages, LineBreaksComeBackAsCrLf) {
  for (int charset : {1, 204, 128, 136}) {
    SCOPED_TRACE(charset);
    EXPECT_EQ(LegacyToUtf8("one\r\ntwo", charset), "one\r\ntwo");
    EXPECT_EQ(LegacyToUtf8("one\ntwo\n", charset), "one\r\ntwo\r\n");
    EXPECT_EQ(LegacyToUtf8("a<br>b<BR>c", charset), "a\r\nb\r\nc");
    EXPECT_EQ(LegacyToUtf8("lone\rCR", charset), "lone\rCR");
    // Writing passes line breaks through as they are.
    EXPECT_EQ(Utf8ToLegacy("one\r\ntwo\nthree", charset), "one\r\ntwo\nthree");
  }
}

TEST(CodePages, UnmappableAndInvalidInput) {
  const std::string smiley = "\xF0\x9F\x98\x80";
  for (int charset : {1, 161, 128, 129, 134, 136}) {
    SCOPED_TRACE(charset);
    // A character the page lacks is left out.
    EXPECT_EQ(Utf8ToLegacy("a" + smiley + "b", charset), "ab");
  }
  // A byte that starts no valid legacy sequence is copied unchanged and the
  // conversion goes on; writing it back gives the same bytes.
  const std::string damaged = std::string("ab\x80") + "c";
  const std::string read = LegacyToUtf8(damaged, 128);
  EXPECT_EQ(read, damaged);
  EXPECT_EQ(Utf8ToLegacy(read, 128), damaged);
  // A lead byte cut off at the end of the text.
  const std::string sjis = Utf8ToLegacy("\xE6\x97\xA5", 128);  // 日
  ASSERT_EQ(sjis.size(), 2u);
  EXPECT_EQ(LegacyToUtf8("x" + sjis.substr(0, 1), 128), "x" + sjis.substr(0, 1));
}

TEST(CodePages, JapaneseNameIsCutToTheFieldWithoutSplittingACharacter) {
  std::string name;
  for (int i = 0; i < 20; ++i) name += "\xE3\x81\x82";  // あ x 20: 40 bytes in Shift-JIS
  EXPECT_EQ(Utf8ToLegacy(name, 128).size(), 40u);
  tString31 field;
  field.Assign(name);  // UTF-8 in memory: cut to 10 whole characters
  EXPECT_EQ(field.Len, 30);
  Utf8FieldToLegacy(&field, 31, 128);
  EXPECT_EQ(field.Len, 20);  // 10 characters, 2 bytes each
  // A Shift-JIS text converted to a 31-byte UTF-8 field keeps whole characters.
  tString31 legacy;
  legacy.AssignBytes(Utf8ToLegacy(name, 128).substr(0, 30));  // 15 characters
  LegacyFieldToUtf8(&legacy, 31, 128);
  EXPECT_EQ(legacy.Len, 30);  // 10 characters of 3 bytes; the 11th would need 33
  EXPECT_EQ(legacy.Str(), name.substr(0, 30));
  // The fitting cut: 31 bytes hold 15 characters of 2 bytes.
  EXPECT_EQ(Utf8ToLegacyFit(name, 128, 31).size(), 30u);
  EXPECT_EQ(LegacyToUtf8(Utf8ToLegacyFit(name, 128, 31), 128), name.substr(0, 45));
}

TEST(CodePages, SettingsRecordConvertsClapSoundFileAsOneText) {
  TFileSettingsV5 rec = DefaultSettings();
  rec.Language.Assign("english");
  // A 45-character legacy name: with two 31-character texts the byte at 1203
  // would be taken for a length.
  std::string legacyName(44, 'a');
  legacyName.push_back('\xE9');
  rec.Wave.ClapSoundFile.AssignBytes(legacyName);
  rec.FontName.AssignBytes("Caf\xE9");
  rec.UserFolder.AssignBytes("/home/j\xF6rg");
  SettingsRecordToUtf8(rec);
  std::string utf8Name(44, 'a');
  utf8Name.append("\xC3\xA9");
  EXPECT_EQ(rec.Wave.ClapSoundFile.Str(), utf8Name);
  EXPECT_EQ(rec.FontName.Str(), "Caf\xC3\xA9");
  EXPECT_EQ(rec.UserFolder.Str(), "/home/j\xC3\xB6rg");
  EXPECT_EQ(rec.Wave.CorrectSound.Str(), "Correct.wav");
  SettingsRecordToLegacy(rec);
  EXPECT_EQ(rec.Wave.ClapSoundFile.Str(), legacyName);
  EXPECT_EQ(rec.FontName.Str(), "Caf\xE9");
  // A 63-byte UTF-8 name that no longer fits is cut at a character boundary.
  std::string longName(62, 'b');
  longName.push_back('\xE9');
  rec.Wave.ClapSoundFile.AssignBytes(longName);
  SettingsRecordToUtf8(rec);
  EXPECT_EQ(rec.Wave.ClapSoundFile.Str(), std::string(62, 'b'));
}

TEST(CodePages, RecordConvertersTouchOnlyTheirFields) {
  LanguageScope lang("russian");
  uint8_t rec[100];
  for (int i = 0; i < 100; ++i) rec[i] = uint8_t(0xC0 + i % 16);
  rec[10] = 2;  // a 5-byte field at 10 holding two Cyrillic letters
  rec[11] = 0xC0;
  rec[12] = 0xC1;
  uint8_t before[100];
  std::memcpy(before, rec, sizeof rec);
  RecordTextsToUtf8(rec, sizeof rec, {{10, 5}, {98, 31}});  // the second lies outside: skipped
  EXPECT_EQ(rec[10], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(rec + 11), 4), "\xD0\x90\xD0\x91");
  EXPECT_EQ(rec[15], 0);
  EXPECT_EQ(std::memcmp(rec + 16, before + 16, 84), 0);
  EXPECT_EQ(std::memcmp(rec, before, 10), 0);
  RecordTextsToLegacy(rec, sizeof rec, {{10, 5}});
  EXPECT_EQ(rec[10], 2);
  EXPECT_EQ(rec[11], 0xC0);
  EXPECT_EQ(rec[12], 0xC1);
}

TEST(CodePages, LibraryNamesAndShortText) {
  LanguageScope lang("greek");
  TToneDataV5* lib = new TToneDataV5(DefaultItemLibrary());
  lib->Scales.Names[119].AssignBytes("\xC1\xC2");
  lib->ChordTypes.Names[0].AssignBytes("\xE1");
  ItemLibraryNamesToUtf8(*lib);
  EXPECT_EQ(lib->Scales.Names[119].Str(), "\xCE\x91\xCE\x92");
  EXPECT_EQ(lib->ChordTypes.Names[0].Str(), "\xCE\xB1");
  EXPECT_EQ(lib->Intervals.Names[0].Str(), DefaultItemLibrary().Intervals.Names[0].Str());
  ItemLibraryNamesToLegacy(*lib);
  EXPECT_EQ(lib->Scales.Names[119].Str(), "\xC1\xC2");
  // The progressions part has no names and is untouched.
  EXPECT_EQ(std::memcmp(&lib->Progressions, &DefaultItemLibrary().Progressions, sizeof lib->Progressions), 0);
  delete lib;

  tString15 v;
  v.AssignBytes("\xC1");
  ShortTextToUtf8(v);
  EXPECT_EQ(v.Str(), "\xCE\x91");
  ShortTextToLegacy(v);
  EXPECT_EQ(v.Str(), "\xC1");
}
