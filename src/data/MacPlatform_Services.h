// SPDX-License-Identifier: GPL-3.0-or-later
// Operating-system services besides file access: user names, help pages and
// the browser, the interface language from the user's preferences, volumes,
// rights, and two small label routines.
//
// Linux stand-ins: the preferred languages come from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG (else Qt's system locale); pages open through Qt's
// desktop services (never a shell); full keyboard access is on.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>

class QFontMetrics;
class QUrl;

struct TLanguageEntry {
  uint8_t Id;           // the Windows primary language identifier
  const char* Code;     // up to 3 characters
  const char* Country;  // two letters (carried, not used here)
  const char* Name;     // language file and help folder name
};
inline constexpr int kLanguageCount = 27;
extern const TLanguageEntry LanguageTable[kLanguageCount];

// The folder of the help pages in use (ends in "/"); empty: no help pages
// were found, and a help command says where they were looked for.
extern std::string HelpFolder;
// Whether the user moves through all controls with the keyboard.
extern bool FullKeyboardAccess;

// Opens addresses and starts helper programs; tests install their own.
class IDesktopLauncher {
 public:
  virtual ~IDesktopLauncher() = default;
  virtual bool OpenUrl(const QUrl& url) = 0;
  // Starts a program with an argument list (no shell).
  virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};
// nullptr restores the desktop's own.
void SetDesktopLauncher(IDesktopLauncher* launcher);

// The logged-in user's account name, or full name when fullName; true when
// it is not empty.
bool CurrentUserName(std::string& name, bool fullName);
// The same as a text; empty when the system gives none.
std::string CurrentUserName(bool fullName);

QString HelpPageName(int helpContext);
// Opens HelpFolder + the page in the user's browser; when the browser cannot
// be started, in the program's own help viewer. With HelpFolder empty, or
// when neither can show the page, an error box says which folder or page is
// missing: a help command never does nothing.
void ShowHelpContext(int helpContext);
// The program's own help window: shows a local help page (its full path);
// false when it cannot. The windows layer installs it; nullptr removes it.
using tHelpViewer = std::function<bool(const QString& pagePath)>;
void SetHelpViewer(tHelpViewer viewer);
// Opens a web page (http, https), a mail address (mailto) or a local file
// (a path or file:) in the user's browser; other schemes are refused.
bool OpenInBrowser(const QString& address);
// Opens a system settings page ("Sound.prefPane": the sound settings);
// 0 on success, else a result code after an error box.
int16_t OpenPreferencePane(const QString& paneName);
// True when the folder (or its nearest existing parent) is on a local disk.
bool IsLocalVolume(const std::string& folder);

// The help folder of the language, else of the first candidate language
// that has one; empty when none has.
std::string FindHelpFolder(const QString& language);
// The first candidate language that has a language file, and its help folder.
void DetectLanguage(QString& language, std::string& helpFolder);
QStringList BuildLanguageCandidates();
// The user's preferred languages as tags ("de-DE", "zh-Hant", "en").
QStringList GetPreferredLanguages();
QString PreferredLanguageCode();
void NormalizeLanguageCodes(QStringList& codes);
QString LanguageNameOfCode(const QString& code);
uint8_t LanguageIdOfCode(const QString& code);
QString LanguageNameOfId(uint8_t id);
QString LanguageCodeOfId(uint8_t id);
// The name (up to its first ".") of the first "*.lan" file of the folder.
QString FirstLanguageFileName(const std::string& folder);
std::string CompiledHelpFileOf(const QString& language);

// "en_UK" when the environment names no locale.
QString SystemLocaleName();
QString LocaleLanguagePart(const QString& localeName);
QString LocaleCountryPart(const QString& localeName);
QString LocaleVariantPart(const QString& localeName);

int KeyboardUIMode();
void RegisterHelpBook();
// The right to create an administrator of the program: granted to the
// system's administrators (root, or a member of sudo, wheel or admin).
bool RequestCreateAdminRight();

QString StripAmpersands(const QString& text);
// The path, or a form with leading folders replaced by "..." that fits the
// width; measure gives a text's width in pixels (null: no canvas).
QString ShortenPathForDisplay(const QString& path,
                              const std::function<int(const QString&)>& measure, int width);
QString ShortenPathForDisplay(const QString& path, const QFontMetrics& metrics, int width);
