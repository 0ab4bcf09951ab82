// SPDX-License-Identifier: GPL-3.0-or-later
// The ".lan" language file: numbered interface texts, one per line.
//
//   ; a comment            (first character ";")
//   80=Help                (number, the FIRST "=", then the text as it stands)
//
// Lines end at LF, CR LF or CR. The number takes leading blanks and a sign but
// nothing after its digits ("80 =x" is ignored); only 0 <= N < 6100 count.
// Later lines win over earlier ones with the same number.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Numbers at or above this bound never reach a text.
constexpr int kLanguageTextBound = 6100;
// A first "=" beyond this position (1-based) of its line is a damaged line.
constexpr int kLanguageMaxEqualsPos = 255;

struct TLanguageLine {
  int LineNo = 0;  // 1-based line of the file
  int Number = 0;
  QString Text;
};

struct TLanguageFault {
  int LineNo = 0;      // 1-based line of the file
  int LastNumber = -1; // the last text number read before the fault (-1: none)
  QString Message;
};

struct TLanguageFile {
  std::vector<TLanguageLine> Lines;    // text lines in file order
  std::vector<TLanguageFault> Faults;  // damaged lines, skipped one by one
};

// Splits the file's bytes into text lines. Pure: no text store is touched.
TLanguageFile ParseLanguageFile(const QByteArray& content);

// The caption of the loader's error box for a fault: "Error loading language
// file" directly followed by the last number read.
QString LanguageFaultCaption(const TLanguageFault& fault);

// True when name is a plain language name that may form a file name in the
// Language folder: not empty, no folder separator, not "." or "..", no
// control characters, and at most 19 characters as the settings hold.
bool IsPlainLanguageName(const QString& name);

// The language file of name in languageFolder ("<folder>/<name>.lan"), or an
// empty text when name is not a plain language name.
QString LanguageFilePath(const QString& languageFolder, const QString& name);

// The English file in the folder of the language file at fileName: the texts
// every other language falls back on. Empty when fileName is itself the
// English file or no English file lies beside it.
QString EnglishLanguageFileBeside(const QString& fileName);

// Argument kinds a format text takes: 'd' an integer, 's' a text. Empty for
// texts that are not formats.
QString LanguageFormatArgs(int number);

// Checks text as the format of number: true when it is not a format text, or
// when formatting it with sample arguments of its kinds succeeds.
bool CheckLanguageFormat(int number, const QString& text);

// Cuts a UTF-8 text to at most maxBytes bytes without splitting a character.
QString CutLanguageText(const QString& text, int maxBytes);

struct TLanguageLoad {
  bool Opened = false;               // false: the file could not be read
  int Applied = 0;                   // text lines stored
  std::vector<TLanguageFault> Faults;
};

// Stores every text line of file in the numbered text store
// (SetLanguageText) and the note-name tables, in file order. A format text
// that does not fit its arguments stops the storing there and is reported as
// a fault (the texts stored before it stay).
void ApplyLanguageFile(const TLanguageFile& file, TLanguageLoad& load);

// Reads and applies the file at path.
TLanguageLoad LoadLanguageTexts(const QString& path);
