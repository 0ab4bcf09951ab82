// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ExpImp_Package.h"

#include <QDir>
#include <QLocale>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstring>
#include <exception>

#include "audio/AudioAnalysis_Zip.h"
#include "data/Crc32.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_SetupFiles.h"
#include "data/DataAxs_StoreValues.h"
#include "data/DataFolders.h"
#include "data/LanguageTexts.h"
#include "data/MacPlatform.h"
#include "data/MacPlatform_CodePages.h"
#include "data/MessageBox.h"
#include "data/SharedRegistry.h"
#include "data/TextRoutines.h"

namespace {

// The size of one result head; PackedResultsFor steps through the packed results as a head
// followed by ItemCount items of kItemBytes each.
constexpr size_t kHeadBytes = sizeof(TFileResultHeadV5);
constexpr size_t kItemBytes = sizeof(tChordResultNameItem);

QString Text(int number, const char* english) { return LanguageTextOr(number, english); }

// When FormatChecked reports through ok that the translated text and the arguments do not fit
// together, the English text is formatted instead, so the values still reach the message.
QString PackageText(int number, const char* english, std::initializer_list<TFormatArg> args) {
  bool ok = true;
  const QString t = FormatChecked(Text(number, english), args, &ok);
  return ok ? t : FormatChecked(QString::fromUtf8(english), args);
}

// The detail, usually a path or a reader's reason, goes into the box under the text.
void Error(int number, const char* english, const QString& detail = QString()) {
  ShowErrorBox(Text(number, english), detail);
}

// Succeeds only when every byte was written and the flush succeeded; flush runs even after a short
// write, and a failed write can leave a partial file behind.
bool WriteWhole(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
  return f.flush() && ok;
}

// A whole file of at most maxBytes; false when it cannot be read or is larger.
bool ReadWhole(const std::string& path, std::string& out, qint64 maxBytes) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly) || f.size() > maxBytes) return false;
  const QByteArray b = f.readAll();
  if (b.size() != f.size()) return false;
  out.assign(b.constData(), size_t(b.size()));
  return true;
}

// Only '/' separates: "a/b/Scales.tut" gives "Scales.tut", a name without a slash comes back
// whole, and a path ending in '/' gives "".
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only A to Z change, so bytes of UTF-8 sequences stay as they are and name comparisons ignore
// case for ASCII letters only.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// The plain form of one capital Latin-1 letter ("" = none).
const char* PlainCapital(char32_t c) {
  // Letters without a plain form here, such as Ð or Þ, give "", so PlainLetter drops them.
  switch (c) {
    case U'À': case U'Á': case U'Â': case U'Ã': case U'Ä': return "A";
    case U'Å': return "Aa";
    case U'Æ': return "Ae";
    case U'Ç': return "C";
    case U'È': case U'É': case U'Ê': case U'Ë': return "E";
    case U'Ì': case U'Í': case U'Î': case U'Ï': return "I";
    case U'Ñ': return "N";
    case U'Ò': case U'Ó': case U'Ô': case U'Õ': case U'Ö': return "O";
    case U'Ø': return "Oe";
    case U'Ù': case U'Ú': case U'Û': case U'Ü': return "U";
    case U'Ý':
    case U'Ÿ': return "Y";
    default: return "";
  }
}

// The plain form of one character: ASCII letters, digits and '.' as they
// are, other Latin-1 letters by their capital's form (small letters in
// small letters), anything else dropped.
std::string PlainLetter(char32_t c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') return {char(c)};
  // Small ÿ needs its own case: subtracting 0x20 from it gives ß, not Ÿ, which lies outside
  // Latin-1.
  if (c == U'ÿ') return "y";
  // A small letter maps to its capital by subtracting 0x20: é (0xE9) becomes É (0xC9), then "E",
  // then "e"; å becomes "aa". ß lies below à and is dropped.
  const bool small = c >= U'à' && c <= U'þ' && c != U'÷';
  return small ? AsciiLower(PlainCapital(c - 0x20)) : PlainCapital(c);
}

}  // namespace

// An empty buffer gives 0xFFFFFFFF without calling Crc32OfBuffer; export and import both compute
// member CRCs here, so the values they compare are made the same way.
uint32_t PackageCrc(const std::string& bytes) {
  if (bytes.empty()) return 0xFFFFFFFFu;
  return ~Crc32OfBuffer(bytes.data(), int64_t(bytes.size()));
}

// The text is decoded from UTF-8 to code points and each one replaced by its plain form: "Crème
// Brûlée.zip" gives "CremeBrulee.zip", the space being dropped.
std::string TransliterateFileName(const std::string& text) {
  std::string out;
  for (const char32_t c : QString::fromStdString(text).toUcs4()) out += PlainLetter(c);
  return out;
}

// A trailing ".zip" in any ASCII case is cut, leading dots are stripped and ".zip" is added back:
// "..Notes.ZIP" gives "Notes.zip"; a name left empty, such as one of only non-Latin letters, gets
// kDefaultArchiveName.
std::string ExportArchiveName(const std::string& name) {
  std::string base = TransliterateFileName(name);
  if (base.size() >= 4 && AsciiLower(base.substr(base.size() - 4)) == ".zip") base.resize(base.size() - 4);
  const size_t first = base.find_first_not_of('.');
  base = first == std::string::npos ? std::string() : base.substr(first);
  const bool named = std::any_of(base.begin(), base.end(), [](char c) { return c != '.'; });
  return named ? base + ".zip" : std::string(kDefaultArchiveName);
}

// A tutor member's name becomes a file name in the common folder: it must be 5 to 255 bytes, end
// in ".tut", start with no dot, hold no "..", control character, DEL or slash, and not equal,
// ignoring ASCII case, one of the package's own member names.
bool TutorMemberNameOk(const std::string& name) {
  if (name.size() < 5 || name.size() > 255 || name[0] == '.') return false;
  if (name.compare(name.size() - 4, 4, ".tut") != 0) return false;
  if (name.find("..") != std::string::npos) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  for (const char* member : {kPackageUserMember, kPackageDataMember, kPackageResultsMember})
    if (AsciiLower(name) == member) return false;
  return true;
}

// Only a custom tutor (kind 2) travels as a member; its member name is the last part of the stored
// path.
std::string TutorMemberName(const TFileUserV5& rec) {
  if (rec.Tutor.TutorKind != 2) return std::string();
  return FileNamePart(rec.Tutor.CustomTutorFile.Str());
}

std::string TutorFileNameOf(const std::string& memberName) {
  // Names of our own packages are UTF-8; those of older packages are in the
  // legacy code page, like every other stored text, and converted as those are.
  const QByteArray bytes(memberName.data(), qsizetype(memberName.size()));
  const QString text = QString::fromUtf8(bytes);
  // The round trip rejects byte sequences that fromUtf8 would have replaced; a plain ASCII name
  // passes and comes back unchanged.
  if (text.toUtf8() == bytes && !text.contains(QChar::ReplacementCharacter)) return memberName;
  return LegacyToUtf8(memberName);
}

// The package keeps User as read, in the legacy code page; callers that compare or store its texts
// use this converted copy.
TFileUserV5 TExportPackage::UserUtf8() const {
  TFileUserV5 rec = User;
  UserRecordToUtf8(rec);
  return rec;
}

// The package is reset first and again on every refusal, so a caller never sees a half-filled
// package after a failure.
TPackageRead ReadExportPackage(const std::string& path, TExportPackage& package, std::string* detail) {
  package = TExportPackage();
  auto refuse = [&](TPackageRead kind, const std::string& why) {
    if (detail) *detail = why;
    package = TExportPackage();
    return kind;
  };
  const QFileInfo info(QString::fromStdString(path));
  // A dangling symbolic link does not exist but is a link, so it goes on to the isFile test and is
  // refused as no package rather than as missing.
  if (!info.exists() && !info.isSymLink()) return refuse(TPackageRead::Missing, "no such file");
  if (!info.isFile()) return refuse(TPackageRead::NotAPackage, "no plain file");
  // The size from the file's entry is checked before any reading; ReadWhole checks the limit again
  // at open.
  if (info.size() > qint64(kMaxPackageBytes)) return refuse(TPackageRead::Unsafe, "larger than 128 MB");
  std::string image;
  if (!ReadWhole(path, image, kMaxPackageBytes)) return refuse(TPackageRead::Unreadable, "the file could not be read");
  TZipImage zip;
  if (!zip.Open(image)) {
    const std::string& why = zip.Error();
    // A zip archive begins with a member's header: a file that does not is
    // no archive at all, one that does but has no end was cut short.
    const bool zipStart = image.size() >= 4 && image.compare(0, 4, "PK\x03\x04") == 0;
    // The zip reader's message chooses the kind: one about a member is Unsafe, several disks or
    // zip64 mean no package of ours, anything else is Damaged only when the file starts like an
    // archive.
    if (why.find("member") != std::string::npos) return refuse(TPackageRead::Unsafe, why);
    if (why.find("several disks") != std::string::npos || why.find("zip64") != std::string::npos)
      return refuse(TPackageRead::NotAPackage, why);
    return refuse(zipStart ? TPackageRead::Damaged : TPackageRead::NotAPackage, why);
  }
  // How a member failed to come out.
  auto failed = [&](TZipImage::TRead read, const std::string& what) {
    switch (read) {
      case TZipImage::TRead::TooLarge: return refuse(TPackageRead::Unsafe, what + " is too large");
      case TZipImage::TRead::Missing: return refuse(TPackageRead::NotAPackage, what + " is missing");
      default: return refuse(TPackageRead::Damaged, what + " is damaged");
    }
  };

  std::string data, user;
  // Both records are required; each member's stored size must equal its record's size before it is
  // extracted, and extraction is limited to that size.
  for (const auto& [member, size, out, what] :
       {std::tuple{kPackageDataMember, sizeof(TExportDataRecord), &data, "the package record"},
        std::tuple{kPackageUserMember, sizeof(TFileUserV5), &user, "the user record"}}) {
    if (!zip.Has(member)) return refuse(TPackageRead::NotAPackage, std::string(what) + " is missing");
    if (zip.SizeOf(member) != size) return refuse(TPackageRead::Damaged, std::string(what) + " has the wrong size");
    if (const TZipImage::TRead read = zip.Extract(member, uint32_t(size), *out); read != TZipImage::TRead::Ok)
      return failed(read, what);
  }
  // Both strings hold exactly one record here, as the sizes were checked above, so the copies fill
  // the records completely.
  std::memcpy(&package.Data, data.data(), sizeof package.Data);
  std::memcpy(&package.User, user.data(), sizeof package.User);

  // The results member is optional here; HasResults is set only after a successful extraction, and
  // ImportUserFiles refuses the package when results were asked for but are absent.
  if (zip.Has(kPackageResultsMember)) {
    if (const TZipImage::TRead read = zip.Extract(kPackageResultsMember, kMaxPackageResultsBytes, package.Results);
        read != TZipImage::TRead::Ok)
      return failed(read, "the results member");
    package.HasResults = true;
  }
  // The tutor name is read only when the package claims assignments; a name breaking the rules
  // refuses the whole package, while a missing tutor member leaves HasTutor false and is judged at
  // import.
  if (package.Data.Parts & kPartAssignments) {
    package.TutorName = TutorMemberName(package.User);
    if (!package.TutorName.empty()) {
      if (!TutorMemberNameOk(package.TutorName))
        return refuse(TPackageRead::Unsafe, "a tutor file name that is not taken");
      if (zip.Has(package.TutorName)) {
        if (const TZipImage::TRead read = zip.Extract(package.TutorName, kMaxPackageTutorBytes, package.Tutor);
            read != TZipImage::TRead::Ok)
          return failed(read, "the tutor member");
        package.HasTutor = true;
      }
    }
  }
  return TPackageRead::Ok;
}

// ---------------------------------------------------------------------------
// Export

bool WriteExportFiles(const TFileUserV5& user, uint8_t& parts, const std::string& folder,
                      std::vector<std::string>& members) {
  // Members end up ordered user record, package record, results, tutor file, because the package
  // record is inserted second once it is written last.
  members.clear();
  const QString dir = QString::fromStdString(folder);
  TExportDataRecord data;
  // Only the two known part bits are kept; bits are then cleared below for parts that turn out to
  // have nothing to pack.
  data.Parts = uint8_t(parts & (kPartAssignments | kPartResults));

  // The user record: never a password, texts in the legacy code page.
  TFileUserV5 rec = user;
  // The password is cleared and the texts converted before the CRC is computed, so the CRC covers
  // the record as it is written into the package.
  SetUserPassword(rec, "");
  UserRecordToLegacy(rec);
  rec.Crc = UserRecordCrc(rec);
  const QString userPath = dir + "/" + kPackageUserMember;
  if (!WriteWhole(userPath, std::string(reinterpret_cast<const char*>(&rec), sizeof rec))) {
    Error(4039, "The package file could not be written.", userPath);
    return false;
  }
  members.push_back(userPath.toStdString());

  // A user without a results file simply exports no results: the bit is cleared so the package
  // never claims them.
  if (data.Parts & kPartResults) {
    const std::string source = DataFolderPath() + ResultFileNameOf(user.UserId);
    if (DataFileExists(source)) {
      const QString copy = dir + "/" + kPackageResultsMember;
      std::string bytes;
      bool ok = ReadWhole(source, bytes, kMaxPackageResultsBytes) && WriteWhole(copy, bytes);
      // The store's UTF-8 texts go out in the legacy code page.
      if (ok && !bytes.empty() && DataTextsAreUtf8())
        ok = ResultsFileToLegacy(copy.toStdString()) && ReadWhole(copy.toStdString(), bytes, kMaxPackageResultsBytes);
      if (!ok) {
        // A partial copy is removed so it cannot be zipped by a later attempt in the same folder.
        QFile::remove(copy);
        Error(4036, "The results could not be added to the package.");
        return false;
      }
      data.ResultsCrc = PackageCrc(bytes);
      members.push_back(copy.toStdString());
    } else {
      data.Parts &= uint8_t(~kPartResults);
    }
  }

  // Kinds other than 2 have no file to pack; a custom tutor whose file is not found drops the
  // whole assignments part instead of failing.
  if ((data.Parts & kPartAssignments) && user.Tutor.TutorKind == 2) {
    const std::string stored = user.Tutor.CustomTutorFile.Str();
    const std::string source = stored.empty() ? std::string() : ExpandCommonPath(stored);
    if (source.empty() || !QFileInfo(QString::fromStdString(source)).isFile()) {
      data.Parts &= uint8_t(~kPartAssignments);
    } else {
      const std::string name = FileNamePart(source);
      std::string bytes;
      const QString copy = dir + "/" + QString::fromStdString(name);
      // A name the import would refuse is not packed.
      if (!TutorMemberNameOk(name) || name != TutorMemberName(user) ||
          !ReadWhole(source, bytes, kMaxPackageTutorBytes) || !WriteWhole(copy, bytes)) {
        Error(4024, "The tutor file could not be copied.", QString::fromStdString(source));
        return false;
      }
      data.TutorCrc = PackageCrc(bytes);
      members.push_back(copy.toStdString());
    }
  }

  // The package record is written last because its parts and CRCs are known only once the other
  // members exist.
  const QString dataPath = dir + "/" + kPackageDataMember;
  if (!WriteWhole(dataPath, std::string(reinterpret_cast<const char*>(&data), sizeof data))) {
    Error(4039, "The package file could not be written.", dataPath);
    return false;
  }
  members.insert(members.begin() + 1, dataPath.toStdString());
  // Every member is the user's private data, rewritten ones included (the
  // zip keeps their modes).
  for (const std::string& m : members)
    QFile::setPermissions(QString::fromStdString(m), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // The caller learns through parts which parts the package really holds.
  parts = data.Parts;
  return true;
}

namespace {
// The mailer used by ExportUserData; SetPackageMailer replaces it, and an empty one makes every
// mail export fail with a message.
TPackageMailer g_mailer;
}  // namespace

void SetPackageMailer(TPackageMailer mailer) { g_mailer = std::move(mailer); }

// The folder path ends in '/'; without a cache location the home folder's ".cache" is used.
std::string MailCacheFolder() {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty()) base = QDir::homePath() + "/.cache";
  return (base + "/harmonaut/mail/").toStdString();
}

namespace {
// The private mail folder, emptied of earlier packages; empty on failure.
QString FreshMailFolder() {
  const QString folder = QString::fromStdString(MailCacheFolder());
  QDir dir(folder);
  if (!dir.mkpath(".")) return QString();
  // The trailing '/' is cut so the entry examined is the folder itself and a symbolic link in its
  // place is noticed.
  const QFileInfo info(folder.chopped(1));
  if (info.isSymLink() || !info.isDir()) return QString();
  if (!QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return QString();
  // Only files are removed, so a package from an earlier mail export is gone once the next one
  // starts.
  for (const QString& old : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) dir.remove(old);
  return folder;
}
}  // namespace

bool ExportUserData(TUserInfo& user, uint8_t parts, const std::string& folder, const std::string& archiveName,
                    bool mail) {
  try {
    // The archive name is derived from the user's text even for mail, so an unusable name falls
    // back to kDefaultArchiveName.
    const std::string name = ExportArchiveName(archiveName);
    QString target;
    if (mail) {
      target = FreshMailFolder();
      if (target.isEmpty()) {
        Error(4039, "The package file could not be written.", QString::fromStdString(MailCacheFolder()));
        return false;
      }
    } else {
      target = QString::fromStdString(folder).trimmed();
      if (target.isEmpty()) {
        Error(4037, "Please choose a folder for the export.");
        return false;
      }
      if (!QFileInfo(target).isDir()) {
        const int answer = ShowMessageBox(Text(5008, "Harmonaut"),
                                          PackageText(4112, "The folder %s does not exist. Create it?", {target}),
                                          QString(), MB_YESNOCANCEL_QUESTION);
        // No and Cancel both end the export without a message.
        if (answer != IDYES) return false;
        if (!QDir().mkpath(target)) {
          Error(4039, "The package file could not be written.", target);
          return false;
        }
      }
      // The slash lets the archive name be appended directly below.
      if (!target.endsWith('/')) target += '/';
    }

    // The members are made in a private folder that always goes afterwards.
    QTemporaryDir temp;
    if (!temp.isValid()) {
      Error(4039, "The package file could not be written.", temp.errorString());
      return false;
    }
    std::vector<std::string> members;
    // parts is a copy, so the parts WriteExportFiles clears stay within this export.
    if (!WriteExportFiles(user.User, parts, temp.path().toStdString(), members)) return false;

    const QString archive = target + QString::fromStdString(name);
    if (!ZipFiles(archive.toStdString(), members)) {
      Error(4039, "The package file could not be written.", archive);
      return false;
    }
    const QString display = QString::fromStdString(UserDisplayName(user.User.FullName.Str())).trimmed();
    if (mail) {
      // The archive stays in the private folder: the mail program reads it
      // after xdg-email has returned.
      bool attached = false;
      // A mailer result of 0 means a message was composed; attached reports whether the package
      // was attached, and when it was not the user is shown the archive's path.
      if (!g_mailer || g_mailer(QStringLiteral("Harmonaut"), QString(), archive,
                                QString::fromStdString(user.User.EMail.Str()), display, &attached) != 0) {
        Error(4038, "The e-mail message could not be created.",
              PackageText(5840,
                          "No mail program could be started, so no message was composed. The package was kept as "
                          "%s: attach it to a message in your own mail program.",
                          {QDir::toNativeSeparators(archive)}));
        return false;
      }
      if (!attached)
        ShowErrorBox(PackageText(4028, "The data of %s were exported.", {display}),
                     QStringLiteral("Please attach this file to the message: ") + archive);
      else
        ShowErrorBox(PackageText(4028, "The data of %s were exported.", {display}), QString());
    } else {
      ShowErrorBox(PackageText(4028, "The data of %s were exported.", {display}), archive);
    }
    CalcUserStatistics(user, false);
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(Text(4039, "The package file could not be written."), QString::fromUtf8(e.what()));
    return false;
  }
}

// ---------------------------------------------------------------------------
// Import

QString FolderToStartIn(const QString& folder) {
  // Starts from the given folder and walks up to the nearest existing one:
  // "/home/u/Exports/old/pkg.zip" gives "/home/u/Exports" when only that exists; "/", a relative
  // or an empty path falls back to Documents, or home when there is none.
  const QString home = QDir::homePath();
  QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder.trimmed()));
  if (!folder.trimmed().isEmpty() && QDir::isAbsolutePath(f)) {
    while (!QFileInfo(f).isDir() && f.size() > 1) f = QFileInfo(f).path();
    if (QFileInfo(f).isDir() && f != QLatin1String("/")) return f;
  }
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : home;
}

// Group separators are always shown: 12345 becomes "12,345" in English.
QString CountText(int64_t count) {
  QLocale locale;
  // Without a locale of the user's (C, POSIX) the program's English.
  if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(qlonglong(count));
}

std::vector<TResultInfo> PackedResultsFor(const std::string& packed, int targetId) {
  std::vector<TResultInfo> out;
  const bool toUtf8 = DataTextsAreUtf8();
  size_t pos = 0;
  // The tests use subtraction on pos, which never exceeds the size, so a huge ItemCount cannot
  // overflow the sum; a record cut short ends the walk and keeps what came before.
  while (packed.size() - pos >= kHeadBytes) {
    TResultInfo r;
    std::memcpy(&r.Head, packed.data() + pos, kHeadBytes);
    const size_t itemBytes = size_t(r.Head.ItemCount) * kItemBytes;
    if (packed.size() - pos - kHeadBytes < itemBytes) break;  // items past the end
    r.Items.resize(r.Head.ItemCount);
    if (itemBytes) std::memcpy(r.Items.data(), packed.data() + pos + kHeadBytes, itemBytes);
    pos += kHeadBytes + itemBytes;

    const int exercise = r.Head.ExerciseId;
    const double date = r.Head.Date;
    // Records with an exercise outside 1 to 12 or an unusable date are skipped, the walk going on
    // with the next.
    if (exercise < 1 || exercise > 12 || !std::isfinite(date) || date < 1.0) continue;
    // The original CRC is checked before the user id and the texts change, since both are covered
    // by the CRC.
    const bool verified = ResultCrcValid(r.Head, r.Items);
    r.Head.UserId = uint16_t(targetId);
    if (toUtf8) {
      ResultHeadToUtf8(r.Head);
      ResultItemsToUtf8(r.Items);
    }
    const uint32_t fresh = ResultCrc32(r.Head, r.Items);
    // Every record gets a CRC over its new contents, but one that failed the original check gets
    // the complement, so it stays marked as not verified; State records the same.
    r.Head.Crc = verified ? fresh : ~fresh;
    r.State = verified ? 1 : 0;
    out.push_back(std::move(r));
  }
  return out;
}

// added is filled even when the merge fails; a loaded result list belonging to the target is
// reloaded so it shows the merged results.
bool MergeImportedResults(const std::string& packed, int targetId, int* added) {
  int count = 0;
  const bool ok = AddResultsToFile(targetId, PackedResultsFor(packed, targetId), count);
  if (added) *added = count;
  if (ResultList && ResultListOwner == targetId) LoadResults(targetId);
  return ok;
}

bool ImportUserFiles(const TExportPackage& package, TUserInfo& target, uint8_t parts, int* resultsAdded) {
  // Zeroed first so every failure path reports no results added.
  if (resultsAdded) *resultsAdded = 0;
  try {
    auto damaged = [] {
      Error(4035, "The package is damaged and cannot be imported.");
      return false;
    };
    // Everything is checked before anything changes.
    if (!UserRecordValid(package.User)) return damaged();
    const TFileUserV5 from = package.UserUtf8();
    // A part is imported only when it was asked for and the package claims it.
    const bool assignments = (parts & kPartAssignments) && (package.Data.Parts & kPartAssignments);
    const bool results = (parts & kPartResults) && (package.Data.Parts & kPartResults);
    const int kind = from.Tutor.TutorKind;

    std::string tutorPath;
    bool tutorThere = false, tutorIdentical = false;
    // The tutor's file name here: the member's name, in UTF-8.
    const std::string tutorName = package.TutorName.empty() ? std::string() : TutorFileNameOf(package.TutorName);
    if (assignments && kind == 2 && !package.TutorName.empty()) {
      // Both the stored name and its converted form must pass the rules, as conversion can change
      // the bytes.
      if (!TutorMemberNameOk(package.TutorName) || !TutorMemberNameOk(tutorName)) return damaged();
      tutorPath = CommonFolderPath() + tutorName;
      const QFileInfo common(QString::fromStdString(tutorPath));
      tutorThere = common.exists() || common.isSymLink();
      uint32_t crc = 0;
      // An existing regular file with the packed CRC is taken as the same tutor, so no copy is
      // needed and a package without the tutor member still imports.
      tutorIdentical = tutorThere && !common.isSymLink() && common.isFile() && FileCrc32(tutorPath, crc) &&
                       crc == package.Data.TutorCrc;
      if (!tutorIdentical && (!package.HasTutor || PackageCrc(package.Tutor) != package.Data.TutorCrc))
        return damaged();
    }
    std::vector<TResultInfo> merged;
    if (results) {
      if (!package.HasResults || PackageCrc(package.Results) != package.Data.ResultsCrc) return damaged();
    }

    // The target as stored now (the user working keeps what is in memory).
    TFileUserV5 rec = target.User;
    // Other users are read again from the store; the current user's record in memory is used as it
    // stands.
    if (&target != CurrentUser.get()) ReloadUser(rec);
    // The names are compared ignoring ASCII case only, and a No ends the import before anything is
    // written.
    if (AsciiLower(from.FullName.Str()) != AsciiLower(rec.FullName.Str())) {
      const QString question =
          PackageText(4020, "The package belongs to %s, but you are importing it into %s. Import it anyway?",
                      {"\"" + QString::fromStdString(UserDisplayName(from.FullName.Str())).trimmed() + "\"",
                       "\"" + QString::fromStdString(UserDisplayName(rec.FullName.Str())).trimmed() + "\""});
      if (ShowMessageBox(Text(5008, "Harmonaut"), question, QString(), MB_YESNO_QUESTION) != IDYES) return false;
    }

    // A kind outside 0 to 2 leaves the assignments untouched.
    if (assignments && kind >= 0 && kind <= 2) {
      bool customTaken = tutorIdentical;
      if (kind == 2 && !package.TutorName.empty() && !tutorIdentical) {
        // Another file of that name is replaced only when the user says so.
        bool take = true;
        // Without a file of that name the tutor is written without asking; with one, the default
        // answer is No.
        if (tutorThere)
          take = ShowMessageBox(Text(5008, "Harmonaut"),
                                Text(4023, "A different tutor file with the same name already exists and is not "
                                           "older. Replace it?"),
                                QString::fromStdString(tutorPath), MB_YESNO_QUESTION | MB_DEFBUTTON2) == IDYES;
        if (take) {
          std::string error;
          const std::vector<uint8_t> bytes(package.Tutor.begin(), package.Tutor.end());
          MacForceDirectories(CommonFolderPath());
          // The contents go through a hidden ".part" file beside the target, in the common folder
          // created just before.
          if (ReplaceFileContents(tutorPath, CommonFolderPath() + "." + tutorName + ".part", bytes, error))
            customTaken = true;
          else
            Error(4024, "The tutor file could not be copied.", QString::fromStdString(error));
        }
      }
      // Lessons change only for the built-in kinds or when the custom tutor file is in place.
      if (kind < 2 || customTaken) {
        bool further = false;
        // further is set when the target is ahead of the package in any of the 20 lessons of this
        // kind.
        for (int i = 0; i < 20; ++i) further = further || rec.Tutor.Lessons[kind][i] > from.Tutor.Lessons[kind][i];
        const bool replace =
            !further ||
            ShowMessageBox(Text(5008, "Harmonaut"),
                           Text(4025, "You are further on in this course than the package in at least one "
                                      "exercise. Replace your progress with the package's?"),
                           QString(), MB_YESNO_QUESTION | MB_DEFBUTTON2) == IDYES;
        // The kind is switched even when the user keeps their own progress.
        rec.Tutor.TutorKind = kind;
        if (replace)
          for (int i = 0; i < 20; ++i) rec.Tutor.Lessons[kind][i] = std::max(1, from.Tutor.Lessons[kind][i]);
        // The tutor is stored relative to the common folder's mark, not as an absolute path.
        if (kind == 2) rec.Tutor.CustomTutorFile.Assign(std::string(kCommonFolderMark) + "/" + tutorName);
        // The record in memory takes the tutor only after it was saved, and a failed save ends the
        // import before results are merged.
        if (!SaveUser(rec, true)) return false;
        target.User.Tutor = rec.Tutor;
      }
    }

    if (results) {
      if (!MergeImportedResults(package.Results, rec.UserId, resultsAdded)) return false;
      // The target's figures are marked stale so they are computed again with the merged results.
      target.Calculated.Valid = false;
    }
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(Text(4035, "The package is damaged and cannot be imported."), QString::fromUtf8(e.what()));
    return false;
  }
}

bool ImportPackageFile(const std::string& path, TUserInfo& target, uint8_t parts) {
  TExportPackage package;
  std::string why;
  const TPackageRead read = ReadExportPackage(path, package, &why);
  const QString file = QDir::toNativeSeparators(QString::fromStdString(path));
  const QString detail = file + "\n" + QString::fromStdString(why);
  // Why a package is refused: the message, with the reader's reason under
  // the file's name where it has one.
  struct tRefusal {
    TPackageRead Read;
    int TextNo;
    const char* Text;
    bool WithReason;
  };
  // A missing file shows only its name; the other refusals add the reader's reason under it.
  static constexpr tRefusal kRefusals[] = {
      {TPackageRead::Missing, 5841, "There is no package file of that name.", false},
      {TPackageRead::Unreadable, 4026, "The package could not be read. It may be incomplete.", true},
      {TPackageRead::NotAPackage, 4033, "This file is not a Harmonaut data package.", true},
      {TPackageRead::Damaged, 5842, "The package is damaged or incomplete and cannot be imported.", true},
      {TPackageRead::Unsafe, 5843, "The package was refused for safety: it holds what no Harmonaut data package holds.",
       true},
  };
  for (const tRefusal& r : kRefusals) {
    if (r.Read != read) continue;
    Error(r.TextNo, r.Text, r.WithReason ? detail : file);
    return false;
  }
  int added = 0;
  if (!ImportUserFiles(package, target, parts, &added)) return false;
  // The same test as in ImportUserFiles decides whether a results count is reported.
  const bool results = (parts & kPartResults) && (package.Data.Parts & kPartResults);
  QString counts;
  if (results)
    counts = added > 0 ? PackageText(5844, "Results added: %s.", {CountText(added)})
                       : Text(5845, "No results were added: the package holds none that are not here already.");
  ShowErrorBox(Text(4029, "The data were imported."), counts);
  return true;
}

// ---------------------------------------------------------------------------

namespace {
const QString kExportPathKey = QStringLiteral("ExportPath");

std::string DefaultExportPath() { return qEnvironmentVariable("HOME").toStdString() + "/Desktop/"; }
}  // namespace

// An empty stored value gives the Desktop folder under HOME; a store error is shown and the same
// default returned.
std::string ReadExportPath() {
  try {
    const QString value =
        RequireSettingsStore().ReadString(QString::fromLatin1(kProgramStoreSection), kExportPathKey, QString());
    return value.isEmpty() ? DefaultExportPath() : value.toStdString();
  } catch (const std::exception& e) {
    ShowErrorBox(RegistryErrorTitle(e), std::string(e.what()));
    return DefaultExportPath();
  }
}

// The folder passes through IniSafeValue before it is stored; a store error is shown, not passed
// on.
void WriteExportPath(const std::string& folder) {
  try {
    RequireSettingsStore().WriteString(QString::fromLatin1(kProgramStoreSection), kExportPathKey,
                                       IniSafeValue(QString::fromStdString(folder)));
  } catch (const std::exception& e) {
    ShowErrorBox(RegistryErrorTitle(e), std::string(e.what()));
  }
}
