// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/MacPlatform_Services.h"

#include "data/DataFolders.h"
#include "data/MacPlatform.h"
#include "data/MessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

// Provides the desktop services of the program: user names from the password database, help pages
// and web addresses opened through a replaceable launcher, the interface language taken from the
// locale environment, whether a folder is local or on a network, administrator rights from group
// membership, and shortening of paths for labels. Language choice runs in a chain.
// GetPreferredLanguages gives tags, and NormalizeLanguageCodes cuts them to table codes.
// BuildLanguageCandidates turns them into names from LanguageTable and adds English and the first
// .lan file. DetectLanguage and FindHelpFolder then probe LanguageFolder for "<name>.lan" and
// "<name>/index.html". ShowHelpContext reads HelpFolder and tries the launcher, then the installed
// help viewer, then an error box; the launcher and the help viewer are process-wide and swapped
// through their setters.
const TLanguageEntry LanguageTable[kLanguageCount] = {
    {9, "en", "UK", "English"},       {4, "zh", "CH", "Chinese"},
    {4, "zht", "CH", "Chinese_trad"}, {4, "zhs", "CH", "Chinese_simp"},
    {5, "cs", "CZ", "Czech"},         {6, "da", "DK", "Dansk"},
    {19, "nl", "NL", "Nederlands"},   {11, "fi", "FI", "Suomi"},
    {12, "fr", "FR", "Francais"},     {7, "de", "DE", "Deutsch"},
    {8, "el", "GR", "Greek"},         {13, "he", "IL", "Hebrew"},
    {14, "hu", "HU", "Magyar"},       {16, "it", "IT", "Italiano"},
    {17, "ja", "JP", "Japanese"},     {18, "ko", "KR", "Korean"},
    {20, "nb", "NO", "Norsk"},        {21, "pl", "PL", "Polski"},
    {22, "pt", "PT", "Portugues"},    {22, "ptb", "BR", "Portugues_Brazil"},
    {25, "ru", "RU", "Russian"},      {26, "sr", "YU", "Srpski"},
    {27, "sk", "SK", "Slovak"},       {31, "tr", "TR", "Turkish"},
    {10, "es", "ES", "Espanol"},      {3, "ca", "ES", "Catala"},
    {29, "sv", "SE", "Svenska"},
};

std::string HelpFolder;
bool FullKeyboardAccess = true;

namespace {
// The default launcher; g_launcher points here until SetDesktopLauncher installs another.
class TDesktopLauncher final : public IDesktopLauncher {
 public:
  // xdg-open is run and watched for a moment: when it finds no browser or
  // no program for the address it ends with an error at once, which Qt's
  // own opener (it only starts xdg-open) never learns. One still running
  // after the moment has handed the address on (or waits for the browser).
  bool OpenUrl(const QUrl& url) override {
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return QDesktopServices::openUrl(url);
    // Parenting the process to the application lets it outlive this call when xdg-open is still
    // running after the wait; the finished connection deletes it whenever it ends.
    auto* process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Forwarded channels pass xdg-open's output straight to the program's own stdout and stderr,
    // so nothing piles up in unread buffers.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
    // A process that never started never emits finished, so it has to be scheduled for deletion
    // here.
    if (!process->waitForStarted(5000)) {
      process->deleteLater();
      return false;
    }
    if (!process->waitForFinished(3000)) return true;
    // A crash or any non-zero exit within the three seconds counts as failure, so OpenInBrowser
    // returns false and ShowHelpContext goes on to the help viewer.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
  }
  bool StartDetached(const QString& program, const QStringList& arguments) override {
    return QProcess::startDetached(program, arguments);
  }
};

// A static instance, so SetDesktopLauncher(nullptr) has something to restore and g_launcher is
// never null.
TDesktopLauncher g_desktop;
IDesktopLauncher* g_launcher = &g_desktop;
// Empty until SetHelpViewer is called; ShowHelpContext tests it before calling.
tHelpViewer g_helpViewer;

struct THelpPage {
  int Context;
  const char* Page;
};
// Searched in order by HelpPageName; several contexts may share one page, as 10033 and 11000 both
// do.
constexpr THelpPage kHelpPages[] = {
    {10002, "IntervalComparison.html"},
    {10003, "IdentificationOfIntervalsChordsAndScales.html"},
    {10004, "IntervalSinging.html"},
    {10005, "ChordProgressions.html"},
    {10006, "MelodicDictation.html"},
    {10007, "RhythmReadingAndImitation.html"},
    {10008, "RhythmDictation.html"},
    {10009, "RhythmCorrection.html"},
    {10010, "AnswerInput.html"},
    {10011, "ExerciseSettings.html"},
    {10012, "ExerciseControlSettings.html"},
    {10013, "CustomizeChords.html"},
    {10014, "CustomizeRhythm.html"},
    {10015, "CustomizeMelody.html"},
    {10016, "KeysAndRoots.html"},
    {10018, "WorkingWithExercises.html"},
    {10019, "GettingStarted.html"},
    {10020, "EditChordsOrScales.html"},
    {10021, "ProgramSettings.html"},
    {10022, "LoadFile.html"},
    {10023, "Results.html"},
    {10024, "UserOverview.html"},
    {10025, "ClassMaintenance.html"},
    {10027, "HighScore.html"},
    {10028, "ExportResultDatabase.html"},
    {10033, "TutorEditor.html"},
    {10035, "UserMaintenance.html"},
    {10036, "ExportResults.html"},
    {10037, "Import.html"},
    {10038, "Administration.html"},
    {10039, "KeyboardShortcuts.html"},
    {10042, "Intervals.html"},
    {10043, "IdentifyingIntervals.html"},
    {10044, "ScalesAndModes.html"},
    {10045, "Chords.html"},
    {10046, "ChordProgressions1.html"},
    {10047, "HarmonautFoldersAndFileTypes.html"},
    {10048, "Introduction.html"},
    {10049, "NetworkInstallation.html"},
    {10050, "FAQ.html"},
    {10051, "WhatCanHarmonautDoForMe.html"},
    {10053, "LicenseAgreement.html"},
    {10056, "Print.html"},
    {10057, "LessonProperties.html"},
    {10058, "TutorLesson.html"},
    {10059, "UserProperties.html"},
    {10060, "UserProperties1.html"},
    {11000, "TutorEditor.html"},
};

bool FileExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts, while a directory, a missing
  // path or a broken link gives false.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// toStdString encodes as UTF-8, the form the file paths here are built in.
std::string Utf8(const QString& s) { return s.toStdString(); }

QString EnvText(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable gives a null QString, which every caller treats like an empty one.
  return v ? QString::fromLocal8Bit(v) : QString();
}

// "de_DE.UTF-8@euro" -> "de-DE"; the Chinese scripts as the tags know them.
QString TagOfLocaleName(QString name) {
  // Drops the codeset and modifier before testing; "C" and "POSIX" name no language, so they give
  // an empty tag. For example, "zh_TW" becomes "zh-TW", lowers to "zh-tw" and returns "zh-Hant",
  // while "pt_BR" keeps its case as "pt-BR".
  name = name.section('.', 0, 0).section('@', 0, 0).trimmed();
  if (name.isEmpty() || name == "C" || name == "POSIX") return {};
  name.replace('_', '-');
  const QString lower = name.toLower();
  if (lower == "zh-tw" || lower == "zh-hk" || lower == "zh-mo" || lower.startsWith("zh-hant"))
    return QStringLiteral("zh-Hant");
  if (lower == "zh-cn" || lower == "zh-sg" || lower.startsWith("zh-hans"))
    return QStringLiteral("zh-Hans");
  return name;
}

// The Windows sub-language number of the running locale for Chinese and
// Portuguese (1 traditional/Taiwan or Brazil, 2 simplified/China or
// Portugal, 3 Hong Kong, 4 Singapore, 5 Macao); 0 otherwise.
int SubLanguageNumber() {
  // A default-constructed QLocale is the application's default locale, which is the system locale
  // unless it was changed.
  const QLocale l;
  if (l.language() == QLocale::Chinese) {
    switch (l.territory()) {
      case QLocale::Taiwan: return 1;
      case QLocale::HongKong: return 3;
      case QLocale::Singapore: return 4;
      case QLocale::Macao: return 5;
      // Any other territory falls back on the script, so a traditional-script locale still counts
      // as 1.
      default: return l.script() == QLocale::TraditionalChineseScript ? 1 : 2;
    }
  }
  if (l.language() == QLocale::Portuguese) return l.territory() == QLocale::Brazil ? 1 : 2;
  return 0;
}

// Compares the f_type values that statfs reports.
bool IsNetworkFileSystem(unsigned long type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x564C:      // NCP
    case 0x5346414F:  // AFS
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x73757245:  // Coda
    case 0x47504653:  // GPFS
    case 0x013111A8:  // IBRIX
      return true;
    default:
      return false;
  }
}
}  // namespace

void SetDesktopLauncher(IDesktopLauncher* launcher) {
  g_launcher = launcher ? launcher : &g_desktop;
}

bool CurrentUserName(std::string& name, bool fullName) {
  name.clear();
  // 16 KiB holds the fields of an ordinary entry; if getpwuid_r needs more it fails, and the name
  // stays empty.
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found) {
    if (fullName) {
      // The first field of the comment is the full name.
      const std::string gecos = found->pw_gecos ? found->pw_gecos : "";
      // "Full Name,Room,Phone" gives "Full Name"; with no comma, find returns npos and substr
      // keeps the whole field.
      name = gecos.substr(0, gecos.find(','));
    } else {
      name = found->pw_name ? found->pw_name : "";
    }
  }
  // A user who is found but has an empty field also yields false.
  return !name.empty();
}

std::string CurrentUserName(bool fullName) {
  std::string name;
  CurrentUserName(name, fullName);
  return name;
}

QString HelpPageName(int helpContext) {
  for (const auto& p : kHelpPages)
    if (p.Context == helpContext) return QString::fromLatin1(p.Page);
  return QStringLiteral("index.html");
}

void SetHelpViewer(tHelpViewer viewer) { g_helpViewer = std::move(viewer); }

void ShowHelpContext(int helpContext) {
  if (HelpFolder.empty()) {
    // A broken installation: say where the pages belong.
    const QString folder = QString::fromStdString(LanguageFolder) + QStringLiteral("English/");
    ShowErrorBox(QStringLiteral("The help pages are missing"),
                 QStringLiteral("Harmonaut looks for its help pages in the folder %1, which holds no "
                                "index.html. Install the program again, or set HARMONAUT_PROGRAM_DIR to "
                                "the folder that holds Language/.")
                     .arg(folder));
    return;
  }
  // HelpFolder ends in "/", so this is a full path, and its leading "/" makes OpenInBrowser treat
  // it as a local file.
  const QString page = QString::fromStdString(HelpFolder) + HelpPageName(helpContext);
  if (OpenInBrowser(page)) return;
  if (g_helpViewer && g_helpViewer(page)) return;
  ShowErrorBox(QStringLiteral("The help page could not be opened"), page);
}

bool OpenInBrowser(const QString& address) {
  if (address.isEmpty()) return false;
  QUrl url;
  // Absolute paths skip the scheme test because fromLocalFile always yields a file URL.
  if (address.startsWith('/')) {
    url = QUrl::fromLocalFile(address);
  } else {
    url = QUrl(address, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // An address without a scheme, such as "page.html", has an empty scheme and is refused.
    if (!url.isValid() ||
        (scheme != "http" && scheme != "https" && scheme != "mailto" && scheme != "file"))
      return false;
  }
  return g_launcher->OpenUrl(url);
}

int16_t OpenPreferencePane(const QString& paneName) {
  struct TProgram {
    const char* Program;
    QStringList Arguments;
  };
  std::vector<TProgram> programs;
  // Only the sound pane has programs; any other name leaves the list empty and goes straight to
  // the error box and fnfErr.
  if (paneName.compare("Sound.prefPane", Qt::CaseInsensitive) == 0)
    programs = {{"pavucontrol", {}}, {"gnome-control-center", {"sound"}},
                {"systemsettings", {"kcm_pulseaudio"}}};
  for (const auto& p : programs)
    if (g_launcher->StartDetached(QString::fromLatin1(p.Program), p.Arguments)) return noErr;
  ShowErrorBox("LSOpenFSRef error: preference pane", MacErrorText(fnfErr));
  return fnfErr;
}

bool IsLocalVolume(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  for (;;) {
    struct statfs fs {};
    if (!path.empty() && ::statfs(path.c_str(), &fs) == 0)
      return !IsNetworkFileSystem(static_cast<unsigned long>(fs.f_type));
    const size_t slash = path.rfind('/');
    // A relative name with no slash left (or an empty one) cannot be resolved and counts as not
    // local.
    if (slash == std::string::npos) return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

std::string FindHelpFolder(const QString& language) {
  QString name;
  // An explicit language wins only if its folder really holds index.html; otherwise the usual
  // candidate order applies.
  if (!language.isEmpty() && FileExists(LanguageFolder + Utf8(language) + "/index.html")) {
    name = language;
  } else {
    for (const QString& c : BuildLanguageCandidates())
      if (FileExists(LanguageFolder + Utf8(c) + "/index.html")) {
        name = c;
        break;
      }
  }
  return name.isEmpty() ? std::string() : LanguageFolder + Utf8(name) + "/";
}

void DetectLanguage(QString& language, std::string& helpFolder) {
  language.clear();
  for (const QString& c : BuildLanguageCandidates())
    if (FileExists(LanguageFolder + Utf8(c.left(32)) + ".lan")) {
      language = c;
      break;
    }
  // With no .lan found, the language stays empty, and FindHelpFolder falls back on the candidate
  // list.
  helpFolder = FindHelpFolder(language);
}

QStringList GetPreferredLanguages() {
  QStringList tags;
  auto add = [&](const QString& name) {
    const QString tag = TagOfLocaleName(name);
    if (!tag.isEmpty()) tags << tag;
  };
  // LANGUAGE counts only where a locale is chosen at all.
  QString locale = EnvText("LC_ALL");
  if (locale.isEmpty()) locale = EnvText("LC_MESSAGES");
  if (locale.isEmpty()) locale = EnvText("LANG");
  const QString list = EnvText("LANGUAGE");
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. For example, LANGUAGE="fr:de" with
  // LANG="en_US.UTF-8" gives ["fr", "de"]. With LANG="C" the locale is set but names no language,
  // so LANGUAGE is ignored, the Qt fallback is skipped, and the list is empty.
  if (!list.isEmpty() && !TagOfLocaleName(locale).isEmpty())
    for (const QString& part : list.split(':', Qt::SkipEmptyParts)) add(part);
  // The locale's own tag is added only when LANGUAGE gave none, never after its entries.
  if (tags.isEmpty()) add(locale);
  // No locale chosen at all: what Qt finds on the system.
  if (locale.isEmpty())
    for (const QString& ui : QLocale::system().uiLanguages()) add(ui);
  return tags;
}

QString PreferredLanguageCode() {
  const QStringList tags = GetPreferredLanguages();
  // Returns the tag unnormalized, such as "de-DE".
  return tags.isEmpty() ? QStringLiteral("en") : tags.first();
}

void NormalizeLanguageCodes(QStringList& codes) {
  // Walking backwards keeps earlier indices valid after removals. For example, ["de-DE", "en",
  // "de"] ends as ["de", "en"]: at i=0 the cut "de" is found at 2, so position 0 takes it and
  // index 2 is removed. ["de-AT", "de-CH"] ends as ["de"].
  for (int i = static_cast<int>(codes.size()) - 1; i >= 0; --i) {
    const QString entry = codes[i];
    const int dash = static_cast<int>(entry.indexOf('-'));
    if (dash < 0) continue;
    if (entry == "zh-Hant" || entry == "zh-Hans") {
      // "zh-Hant" becomes "zht" and "zh-Hans" becomes "zhs", the codes that LanguageTable uses.
      codes[i] = entry.left(dash) + entry.right(1);
      continue;
    }
    const QString cut = entry.left(dash);
    const int at = static_cast<int>(codes.indexOf(cut));
    if (at >= 0 && at < i) {
      codes.removeAt(i);
    } else if (at > i) {
      codes[i] = cut;
      codes.removeAt(at);
    } else {
      codes[i] = cut;
    }
  }
}

QStringList BuildLanguageCandidates() {
  QStringList codes = GetPreferredLanguages();
  NormalizeLanguageCodes(codes);
  // Guarantees English among the names even when no preferred code maps to the table.
  if (!codes.contains("en")) codes << "en";
  QStringList names;
  for (const QString& code : codes) {
    const QString name = LanguageNameOfCode(code);
    if (!name.isEmpty()) names << name;
  }
  names << "English";
  // The alphabetically first language file is the last resort, for an installation whose English
  // file is missing.
  const QString first = FirstLanguageFileName(LanguageFolder);
  if (!first.isEmpty() && !names.contains(first)) names << first;
  return names;
}

// Linear lookup where the first match wins; codes not in the table give an empty name and are
// dropped by BuildLanguageCandidates.
QString LanguageNameOfCode(const QString& code) {
  for (const auto& e : LanguageTable)
    if (code == QLatin1String(e.Code)) return QString::fromLatin1(e.Name);
  return {};
}

uint8_t LanguageIdOfCode(const QString& code) {
  for (const auto& e : LanguageTable)
    if (code == QLatin1String(e.Code)) return e.Id;
  return 0;
}

// Ids 4 and 22 appear several times, so this returns the first entry's name, "Chinese" or
// "Portugues".
QString LanguageNameOfId(uint8_t id) {
  for (const auto& e : LanguageTable)
    if (e.Id == id) return QString::fromLatin1(e.Name);
  return {};
}

QString LanguageCodeOfId(uint8_t id) {
  for (const auto& e : LanguageTable) {
    if (e.Id != id) continue;
    QString code = QString::fromLatin1(e.Code);
    const int sub = SubLanguageNumber();
    // The first entry with id 4 is "zh", so the result is "zht" for Taiwan or Hong Kong and "zhs"
    // otherwise, including for non-Chinese locales where sub is 0. For id 22, "pt" becomes "ptb"
    // only under a Brazilian locale.
    if (id == 4) code += (sub == 1 || sub == 3) ? "t" : "s";
    if (id == 22 && sub == 1) code += "b";
    return code;
  }
  return {};
}

QString FirstLanguageFileName(const std::string& folder) {
  const QStringList files = QDir(QString::fromStdString(folder))
                                .entryList({"*.lan"}, QDir::Files, QDir::Name);
  // "Deutsch.lan" gives "Deutsch".
  return files.isEmpty() ? QString() : files.first().section('.', 0, 0);
}

std::string CompiledHelpFileOf(const QString& language) {
  std::vector<QString> candidates{language};
  if (language.compare("norsk", Qt::CaseInsensitive) == 0) candidates.push_back("Dansk");
  if (language.compare("catala", Qt::CaseInsensitive) == 0) candidates.push_back("Espanol");
  // "Portugues_Brazil" also tries "Portugues"; English comes last, and an empty language is
  // skipped without blocking it.
  if (language.contains('_')) candidates.push_back(language.section('_', 0, 0));
  candidates.push_back("English");
  for (const QString& c : candidates) {
    const std::string path = LanguageFolder + Utf8(c) + ".chm";
    if (!c.isEmpty() && FileExists(path)) return path;
  }
  return {};
}

QString SystemLocaleName() {
  for (const char* var : {"LC_ALL", "LANG"}) {
    // LC_MESSAGES is not consulted here; the "_" form such as "de_DE" is kept.
    const QString v = EnvText(var).section('.', 0, 0).section('@', 0, 0);
    if (!v.isEmpty() && v != "C" && v != "POSIX") return v;
  }
  return QStringLiteral("en_UK");
}

QString LocaleLanguagePart(const QString& localeName) { return localeName.section('_', 0, 0); }

QString LocaleCountryPart(const QString& localeName) {
  return localeName.contains('_') ? localeName.section('_', 1, 1) : QString();
}

// "de_DE_euro" gives the variant "euro".
QString LocaleVariantPart(const QString& localeName) {
  const int first = static_cast<int>(localeName.indexOf('_'));
  if (first < 0) return {};
  const int second = static_cast<int>(localeName.indexOf('_', first + 1));
  return second < 0 ? localeName.mid(first + 1) : localeName.mid(second + 1);
}

int KeyboardUIMode() { return 2; }

void RegisterHelpBook() {}

bool RequestCreateAdminRight() {
  if (::geteuid() == 0) return true;
  // getgroups(0, nullptr) returns the count; a failing call (-1) is clamped to an empty list, and
  // n below then skips the loop.
  std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  for (const char* admin : {"sudo", "wheel", "admin"}) {
    const struct group* g = ::getgrnam(admin);
    // A group name that does not exist on the system is skipped; only the supplementary groups
    // from getgroups are compared.
    if (!g) continue;
    for (int i = 0; i < n; ++i)
      if (groups[static_cast<size_t>(i)] == g->gr_gid) return true;
  }
  return false;
}

QString StripAmpersands(const QString& text) {
  QString r = text;
  // Every '&' is removed, including both characters of "&&".
  r.remove('&');
  return r;
}

QString ShortenPathForDisplay(const QString& path,
                              const std::function<int(const QString&)>& measure, int width) {
  // A null measure, a path without "/", or one that already fits is returned unchanged.
  if (!measure || !path.contains('/') || measure(path) <= width) return path;
  const int lastSlash = static_cast<int>(path.lastIndexOf('/'));
  const QString fileName = path.mid(lastSlash + 1);
  QString folder = path.left(lastSlash + 1);
  QString drive;  // a "//server/share" head; plain paths have none
  if (folder.startsWith(QLatin1String("//"))) {
    // For "//srv/share/x/f" the second "/" after the head is at 11, so drive becomes "//srv/share"
    // and folder becomes "/x/".
    const int share = static_cast<int>(folder.indexOf('/', folder.indexOf('/', 2) + 1));
    drive = share < 0 ? folder : folder.left(share);
    folder.remove(0, drive.size());
  }
  // Leading separators join the drive, so "/home/u/docs/" leaves drive "/" and folder
  // "home/u/docs/".
  while (!folder.isEmpty() && (folder[0] == '/' || folder[0] == '\\')) {
    drive += folder[0];
    folder.remove(0, 1);
  }
  // A path directly under the root or a share has no folder to elide, so only the file name is
  // left.
  if (folder.isEmpty()) return fileName;
  QString form;
  // Drops one leading folder per pass. "/home/u/docs/a.txt" tries "/.../u/docs/a.txt", then
  // "/.../docs/a.txt", then "/.../a.txt", and finally falls back on "a.txt" if even that is too
  // wide.
  do {
    const int cut = static_cast<int>(folder.indexOf('/'));
    folder = cut < 0 ? QString() : folder.mid(cut + 1);
    form = drive + QStringLiteral(".../") + folder + fileName;
  } while (measure(form) > width && !folder.isEmpty());
  return measure(form) <= width ? form : fileName;
}

QString ShortenPathForDisplay(const QString& path, const QFontMetrics& metrics, int width) {
  return ShortenPathForDisplay(
      path, [&](const QString& s) { return metrics.horizontalAdvance(s); }, width);
}
