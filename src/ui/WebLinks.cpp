// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WebLinks.h"

#include <QRegularExpression>
#include <QUrl>

#include "data/DataAxs_StoreValues.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform_Services.h"
#include "data/SharedRegistry.h"
#include "theory/VersionCode.h"

namespace {

// The address comes from the program section under the link's key; a missing store, or one that
// throws, gives an empty string.
QString StoreValue(tWebLink link) {
  TIniFile* store = SettingsStore.get();
  if (!store) return {};
  try {
    return store->ReadString(QString::fromLatin1(kProgramStoreSection), WebLinkStoreKey(link), QString());
  } catch (const std::exception&) {
    return {};  // an unreadable store sets no address
  }
}

// When set, this function replaces the settings-store read in WebAddress.
QString (*g_source)(tWebLink) = nullptr;

// Update and Feedback have no language text (0), so their address comes only from the source or
// the store.
int LanguageNumber(tWebLink link) {
  switch (link) {
    case tWebLink::Support: return 5099;
    case tWebLink::Order: return 5004;
    case tWebLink::Comparison: return 5563;
    default: return 0;
  }
}

}  // namespace

QString WebLinkStoreKey(tWebLink link) {
  switch (link) {
    case tWebLink::Support: return QStringLiteral("SupportAddress");
    case tWebLink::Order: return QStringLiteral("OrderAddress");
    case tWebLink::Comparison: return QStringLiteral("EditionsAddress");
    case tWebLink::Update: return QStringLiteral("UpdateAddress");
    case tWebLink::Feedback: return QStringLiteral("FeedbackAddress");
  }
  // This is reached only by a value outside the five links and gives an empty key.
  return {};
}

void SetWebAddressSource(QString (*source)(tWebLink)) { g_source = source; }

bool IsWebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

bool IsMailAddress(const QString& address) {
  // Exactly one '@' with text on both sides and no spaces, quotes, brackets, backslash, comma,
  // semicolon or colon, so "a@b" passes and "a@b@c" and "mailto:a@b" fail.
  static const QRegularExpression plain(QStringLiteral("^[^@\\s\"'<>()\\\\,;:]+@[^@\\s\"'<>()\\\\,;:]+$"));
  if (address.startsWith(QLatin1Char('-'))) return false;  // would pass for a program's option
  for (const QChar c : address)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return plain.match(address).hasMatch();
}

QString WebAddress(tWebLink link) {
  QString address;
  // A language text, when the link has one, takes precedence; the store is read only when that
  // text is empty.
  if (const int number = LanguageNumber(link)) address = LanguageText(number).trimmed();
  if (address.isEmpty()) address = (g_source ? g_source(link) : StoreValue(link)).trimmed();
  // An address that fails its check comes back empty, and callers such as OpenWebOrHelp then fall
  // back to help.
  if (link == tWebLink::Feedback) return IsMailAddress(address) ? address : QString();
  return IsWebAddress(address) ? address : QString();
}

QString LocalizeWebLink(const QString& address, const QString& languageName) {
  const QString language = languageName.toLower();
  struct tSegment {
    const char* From;
    const char* French;
    const char* Spanish;
  };
  static const tSegment kSegments[] = {{"download", "fr/download", "es/descargas"},
                                       {"comparison", "fr/comparison", "es/comparison"},
                                       {"orderinfo", "fr/orderinfo", "es/orderinfo"}};
  // The name is lowered first, so "Espanol" matches too; any other language leaves the address as
  // it is.
  const bool french = language == QLatin1String("francais");
  const bool spanish = language == QLatin1String("espanol");
  if (!french && !spanish) return address;
  // The segment right after the host: "scheme://host/segment".
  const int schemeEnd = address.indexOf(QStringLiteral("://"));
  // Without "://" or a path after the host there is no segment to swap.
  const int pathStart = schemeEnd < 0 ? -1 : address.indexOf(QLatin1Char('/'), schemeEnd + 3);
  if (pathStart < 0) return address;
  QString result = address;
  for (const tSegment& s : kSegments) {
    const QString from = QString::fromLatin1(s.From);
    const int at = pathStart + 1;
    if (result.mid(at, from.size()).compare(from, Qt::CaseInsensitive) != 0) continue;
    const int end = at + int(from.size());
    if (end < result.size() && result[end] != QLatin1Char('/') && result[end] != QLatin1Char('?') &&
        result[end] != QLatin1Char('#'))
      continue;  // a longer segment that only begins alike
    result.replace(at, from.size(), QString::fromLatin1(french ? s.French : s.Spanish));
    // Only the first matching segment is replaced.
    break;
  }
  return result;
}

QString FoldAccents(const QString& text) {
  QString out;
  // Letters are lowered first; accented letters in the list are folded, and everything else, such
  // as spaces and hyphens, is dropped, so "Français" gives "francais".
  for (const QChar ch : text.toLower()) {
    const char16_t c = ch.unicode();
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      out += ch;
      continue;
    }
    switch (c) {
      case u'à': case u'á': case u'â': case u'ã': case u'ä': case u'å': out += u'a'; break;
      case u'æ': out += QStringLiteral("ae"); break;
      case u'ç': out += u'c'; break;
      case u'è': case u'é': case u'ê': case u'ë': out += u'e'; break;
      case u'ì': case u'í': case u'î': case u'ï': out += u'i'; break;
      case u'ñ': out += u'n'; break;
      case u'ò': case u'ó': case u'ô': case u'õ': case u'ö': case u'ø': out += u'o'; break;
      case u'ù': case u'ú': case u'û': case u'ü': out += u'u'; break;
      case u'ý': case u'ÿ': out += u'y'; break;
      default: break;
    }
  }
  return out;
}

QString UpdateCheckAddress(const QString& page, int buildNumber, const QString& languageName) {
  QString query = BuildValueText(buildNumber) + QStringLiteral("&os=linux");
  // English in any letter case sends no language. For example, "Deutsch" with page P and build 627
  // gives P?build=, then the text BuildValueText gives for 627, then &os=linux&lan=deutsch.
  if (languageName.toLower() != QLatin1String("english"))
    query += QStringLiteral("&lan=") + FoldAccents(languageName);
  return page + QStringLiteral("?build=") + query;
}

bool OpenWebOrHelp(tWebLink link, int helpContext) {
  const QString address = WebAddress(link);
  if (!address.isEmpty()) return OpenInBrowser(address);
  // With no valid address the help topic opens instead, and the result is true whatever the help
  // call does.
  ShowHelpContext(helpContext);
  return true;
}
