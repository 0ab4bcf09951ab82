// SPDX-License-Identifier: GPL-3.0-or-later
#include "kernel/LanguageFile.h"

#include "data/LanguageTexts.h"
#include "data/StoredString.h"
#include "data/TextRoutines.h"
#include "theory/NoteUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The standard integer conversion: leading blanks, an optional sign, then
// decimal digits up to the end. Anything else fails.
bool ParseNumber(const QByteArray& text, int& number) {
  // Reads the text left to right with i. For example, " -42" skips the blank, takes the minus sign
  // and then the digits 4 and 2, giving -42. Both "80 " (a blank after the digits) and "-" alone
  // (no digit after the sign) fail.
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= n) return false;
  long long value = 0;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Stopping above one billion keeps value inside int range for the cast below. Such numbers lie
    // far above kLanguageTextBound anyway.
    if (value > 1000000000LL) return false;
  }
  number = static_cast<int>(negative ? -value : value);
  return true;
}

}  // namespace

// lineNo counts every line of the file, including comments and skipped lines, so fault messages
// point at the real line. lastNumber is the last accepted text number, which names the context of
// a later fault.
TLanguageFile ParseLanguageFile(const QByteArray& content) {
  TLanguageFile file;
  int lastNumber = -1;
  int lineNo = 0;
  qsizetype pos = 0;
  const qsizetype size = content.size();
  while (pos < size) {
    // One line: up to LF, CR LF or CR.
    qsizetype end = pos;
    while (end < size && content[end] != '\n' && content[end] != '\r') ++end;
    const QByteArray line = content.mid(pos, end - pos);
    if (end < size && content[end] == '\r' && end + 1 < size && content[end + 1] == '\n') ++end;
    pos = end + 1;
    ++lineNo;

    // Only a ";" in the first column marks a comment. Lines without any "=" are skipped silently,
    // without a fault.
    if (line.isEmpty() || line[0] == ';') continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) continue;
    // eq is 0-based, so eq + 1 is the 1-based position. With the limit 255, an "=" at character
    // 256 is reported as a fault and the line is skipped.
    if (eq + 1 > kLanguageMaxEqualsPos) {
      file.Faults.push_back({lineNo, lastNumber,
                             QStringLiteral("Line %1: the \"=\" stands beyond character %2; the line is skipped.")
                                 .arg(lineNo)
                                 .arg(kLanguageMaxEqualsPos)});
      continue;
    }
    int number = 0;
    // The number is everything before the first "=", so "80 =x" fails to parse. That line, and any
    // number outside 0..6099, is dropped without a fault and does not change lastNumber.
    if (!ParseNumber(line.left(eq), number)) continue;
    if (number < 0 || number >= kLanguageTextBound) continue;
    lastNumber = number;
    // The text is everything after the first "=", further "=" signs and trailing blanks included,
    // decoded as UTF-8.
    file.Lines.push_back({lineNo, number, QString::fromUtf8(line.mid(eq + 1))});
  }
  return file;
}

QString LanguageFaultCaption(const TLanguageFault& fault) {
  QString caption = QStringLiteral("Error loading language file");
  // The number is appended with no separator. LastNumber 805 gives "Error loading language
  // file805"; -1 adds nothing.
  if (fault.LastNumber >= 0) caption += QString::number(fault.LastNumber);
  return caption;
}

bool IsPlainLanguageName(const QString& name) {
  if (name.isEmpty() || name.size() > 19) return false;
  if (name == QLatin1String(".") || name == QLatin1String("..")) return false;
  // Any leading dot is refused, so no hidden file name can be formed.
  if (name.startsWith(QLatin1Char('.'))) return false;
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) return false;
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  }
  return true;
}

QString LanguageFilePath(const QString& languageFolder, const QString& name) {
  if (!IsPlainLanguageName(name)) return QString();
  QString folder = languageFolder;
  // A "/" is added only when it is missing. An empty folder yields the relative name "<name>.lan".
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + name + QStringLiteral(".lan");
}

QString EnglishLanguageFileBeside(const QString& fileName) {
  const QFileInfo chosen(fileName);
  const QFileInfo english(chosen.dir(), QStringLiteral("English.lan"));
  // Both files must exist. The canonical paths are then compared, so the chosen file counts as
  // English even when its path is spelled differently.
  if (!english.isFile() || !chosen.isFile()) return QString();
  if (english.canonicalFilePath() == chosen.canonicalFilePath()) return QString();
  return english.filePath();
}

QString LanguageFormatArgs(int number) {
  // Each letter of the result is one argument, in order. For example, 4300 gives "ds": an integer,
  // then a text.
  switch (number) {
    case 220: case 222: case 224: case 243: case 244: case 814: case 1235: case 1810: case 4304: case 4306:
      return QStringLiteral("dd");
    case 238: case 815: return QStringLiteral("ddd");
    case 235: case 455: case 456: case 4020: case 6018: return QStringLiteral("ss");
    case 234: case 269: case 838: case 840: case 3001: case 3003: case 3190: case 3192: case 3194: case 3196:
    case 4028: case 4032: case 4112: case 4359: case 4522: case 5002: case 5011: case 5033: case 5035:
    case 5045: case 5046: case 5047: case 5098: case 5262: case 5265: case 5320:
      return QStringLiteral("s");
    case 241: case 242: case 420: case 817: case 822: case 3700: case 4326: case 4328: case 4330: case 4523:
    case 4528: case 4529: case 5042: case 5186: case 5605: case 6083:
      return QStringLiteral("d");
    case 4300: case 4525: case 6084: return QStringLiteral("ds");
    case 4320: case 4324: return QStringLiteral("sd");
    case 6014: return QStringLiteral("sds");
    // Export, import and results messages.
    case 5840: case 5844:
      return QStringLiteral("s");
    // Items named in messages, files a disk or an account refused.
    case 6070: case 6086: case 6087: case 6088: case 6089: case 6090: case 6091: case 6092: case 6098:
      return QStringLiteral("s");
    default: return QString();
  }
}

bool CheckLanguageFormat(int number, const QString& text) {
  const QString kinds = LanguageFormatArgs(number);
  if (kinds.isEmpty()) return true;
  // The tip with the support address is formatted only when it holds a "%".
  if (number == 5320 && !text.contains(QLatin1Char('%'))) return true;
  // The sample values 1 and "x" only have to match the kinds. Every non-empty result above has one
  // to three letters, which the three cases cover.
  auto arg = [&](int i) { return kinds[i] == QLatin1Char('d') ? TFormatArg(1) : TFormatArg("x"); };
  bool ok = false;
  switch (kinds.size()) {
    case 1: FormatChecked(text, {arg(0)}, &ok); break;
    case 2: FormatChecked(text, {arg(0), arg(1)}, &ok); break;
    default: FormatChecked(text, {arg(0), arg(1), arg(2)}, &ok); break;
  }
  return ok;
}

QString CutLanguageText(const QString& text, int maxBytes) {
  const QByteArray utf8 = text.toUtf8();
  // A negative limit is treated as 0, which gives an empty text.
  if (maxBytes < 0) maxBytes = 0;
  const std::size_t n = Utf8CutLength(std::string_view(utf8.constData(), utf8.size()), maxBytes);
  return QString::fromUtf8(utf8.constData(), static_cast<qsizetype>(n));
}

void ApplyLanguageFile(const TLanguageFile& file, TLanguageLoad& load) {
  // Parse faults are copied first, so they come before a format fault whatever their line order.
  load.Faults.insert(load.Faults.end(), file.Faults.begin(), file.Faults.end());
  for (const TLanguageLine& line : file.Lines) {
    if (!CheckLanguageFormat(line.Number, line.Text)) {
      load.Faults.push_back({line.LineNo, line.Number,
                             QStringLiteral("Line %1: text %2 does not fit the values it is given.")
                                 .arg(line.LineNo)
                                 .arg(line.Number)});
      // Returning here stops all later lines. Applied keeps the count of the lines stored before
      // this one.
      return;
    }
    // Each line goes to both the text store and the note-name tables. A later line with the same
    // number overwrites the earlier text.
    SetLanguageText(line.Number, line.Text);
    ApplyNoteLanguageText(line.Number, line.Text);
    ++load.Applied;
  }
}

TLanguageLoad LoadLanguageTexts(const QString& path) {
  TLanguageLoad load;
  if (path.isEmpty()) return load;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return load;
  const QByteArray content = f.readAll();
  // A read error after opening also counts as not opened, so nothing is applied.
  load.Opened = f.error() == QFileDevice::NoError;
  if (!load.Opened) return load;
  ApplyLanguageFile(ParseLanguageFile(content), load);
  return load;
}
