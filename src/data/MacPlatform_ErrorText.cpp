// SPDX-License-Identifier: GPL-3.0-or-later
// English texts of the operating system's file-related result codes.
#include "data/MacPlatform.h"

#include <iterator>

#include "data/LanguageTexts.h"

namespace {
// Pairs one operating system result code with its English description; MacErrorText searches a
// table of these by code.
struct TErrorText {
  // The result codes here are all negative; int16_t matches the code parameter of FileCallErrorBox
  // and MacErrorText.
  int16_t Code;
  const char* Text;
};

// Entries run from the most negative code up to -33. The order is not relied on, because
// MacErrorText scans the whole table. If a code appeared twice, only its first entry's text would
// ever be returned.
constexpr TErrorText kTexts[] = {
    {-5063, "Attempt to log on to a server running on the same machine"},
    {-5062, "The volume is already mounted"},
    {-5061, "The maximum number of server connections has been reached"},
    {-5060, "Not a fixed directory ID volume"},
    {-5047, "User has been authenticated but is already logged in from another machine"},
    {-5046, "Password does not conform to the server's password policy"},
    {-5045, "The password needs to be changed"},
    {-5044, "The folder being shared is inside the trash folder"},
    {-5043, "The folder being shared is inside a shared folder"},
    {-5042, "The password being used has expired"},
    {-5041, "The password being set is too short"},
    {-5040, "The new password is the same as the old one"},
    {-5039, "The file ID is not valid"},
    {-5038, "Source and destination are the same object"},
    {-5037, "The catalog has changed"},
    {-5035, "The file ID already exists"},
    {-5034, "The file ID was not found"},
    {-5033, "The folder being shared contains a shared folder"},
    {-5032, "Object is locked against reading, writing, renaming or deleting"},
    {-5031, "Volume is read-only"},
    {-5030, "Icon size specified differs from the existing icon size"},
    {-5029, "Unknown directory specified"},
    {-5028, "A volume cannot be renamed"},
    {-5027, "Server is shutting down"},
    {-5026, "Maximum open file count reached"},
    {-5025, "File specified where a directory was expected, or the reverse"},
    {-5024, "Unsupported server call"},
    {-5023, "Not logged on to the server in this session"},
    {-5022, "Session closed"},
    {-5021, "Some or all of the range is already locked by the same user"},
    {-5020, "Tried to unlock a range that was not locked by the user"},
    {-5019, "A parameter was out of the allowed range"},
    {-5018, "Specified file or directory does not exist"},
    {-5017, "Specified destination file or directory already exists"},
    {-5016, "Server not responding"},
    {-5015, "No more ranges can be locked"},
    {-5014, "Unexpected error on the server"},
    {-5013, "Some or all of the requested range is locked by another user"},
    {-5012, "Unknown user name or user ID, or missing comment or application entry"},
    {-5011, "Cannot create a directory on the specified volume"},
    {-5010, "Cannot delete an open file"},
    {-5009, "Read beyond the logical end-of-file"},
    {-5008, "Insufficient free space on the volume"},
    {-5007, "Cannot delete a directory that is not empty"},
    {-5006, "Specified open or deny modes conflict with the current open modes"},
    {-5005, "Move destination is inside the source, or the root was specified"},
    {-5004, "Bitmap contained bits undefined for the call"},
    {-5003, "Unknown server protocol version"},
    {-5002, "Unknown user authentication method"},
    {-5001, "Further information required to complete the log-on"},
    {-5000, "User does not have the correct access to the file or Directory cannot be shared"},
    {-1425, "The user's quota of disk blocks has been exhausted"},
    {-1424, "The iterator's flags or container are not supported by this call"},
    {-1423, "The iterator passed is not an open iterator"},
    {-1422, "Bad iterator flags"},
    {-1421, "Named fork already exists"},
    {-1420, "The references are for different objects"},
    {-1419, "Bad catalog search parameters"},
    {-1418, "The maximum item count was zero"},
    {-1417, "Iteration ran out of items to return"},
    {-1413, "Invalid bits set in the allocation flags"},
    {-1412, "Bad position mode"},
    {-1411, "A name parameter was missing or empty"},
    {-1410, "File or folder name is too long"},
    {-1409, "Named fork does not exist"},
    {-1407, "Expected a folder, got a file"},
    {-1406, "A catalog information parameter was missing"},
    {-1405, "Invalid bits set in a catalog or volume information bitmap"},
    {-1404, "A fork reference parameter was bad"},
    {-1403, "A buffer parameter was bad"},
    {-1402, "A fork name parameter was bad"},
    {-1401, "A file system reference parameter was bad"},
    {-1400, "Call is not recognized by this file system"},
    {-1327, "File control block is not valid"},
    {-1311, "Volume is in use by virtual memory"},
    {-1310, "File or volume is too big for the system"},
    {-1309, "File's logical end-of-file is beyond its physical end-of-file"},
    {-1308, "Volume is not a remount of a previously mounted volume"},
    {-1307, "File ID is dangling or does not match the file number"},
    {-1306, "Cannot exchange a file with itself"},
    {-1304, "The catalog has been modified"},
    {-1303, "Files on different volumes"},
    {-1302, "Specified file is a directory"},
    {-1301, "File ID already exists"},
    {-1300, "File ID not found"},
    {-503, "Internal file system error"},
    {-438, "Unknown message passed to the file system manager"},
    {-437, "No alternate stack for the file system"},
    {-436, "File system version incompatible with the file system manager"},
    {-435, "File system ID already exists"},
    {-434, "File system description size incompatible with the file system manager"},
    {-433, "Bad file system name length"},
    {-432, "File system is busy and cannot be removed"},
    {-431, "Foreign file system does not exist"},
    {-127, "non-hardware internal file system error"},
    {-124, "Server volume has been disconnected"},
    {-123, "Not an HFS volume"},
    {-122, "Attempt to move"},
    {-121, "Too many working directories open"},
    {-120, "Directory not found or incomplete pathname"},
    {-64, "Drive not installed"},
    {-61, "Read/write permission doesn't allow writing"},
    {-60, "Bad master directory block"},
    {-59, "Problem during rename"},
    {-58, "Volume belongs to an external file system"},
    {-57, "Not a Macintosh disk"},
    {-56, "No such drive"},
    {-55, "Volume already online"},
    {-54, "Attempt to open locked file for writing or Permissions error"},
    {-53, "Volume is offline"},
    {-52, "Error during GetFPos, PBGetFPosSync or PBGetFPosAsync"},
    {-51, "Invalid reference number"},
    {-50, "Invalid value passed in a parameter. Your application passed an invalid parameter for "
          "dialog options"},
    {-49, "File already open for writing"},
    {-48, "Destination file already exists"},
    {-47, "File is busy"},
    {-46, "Volume is locked through software"},
    {-45, "File is locked"},
    {-44, "Volume is locked through hardware"},
    {-43, "File or directory not found; incomplete pathname"},
    {-42, "Too many files open"},
    {-41, "Memory full (open) or file won't fit (load)"},
    {-40, "Attempt to position mark before the start of the file"},
    {-39, "Logical end-of-file reached"},
    {-38, "File not open"},
    {-37, "Bad filename or volume name"},
    {-36, "I/O error"},
    {-35, "Volume not found"},
    {-34, "Disk or volume full"},
    {-33, "File directory full"},
};
// Adding or removing an entry stops compilation until this count is changed to match.
static_assert(std::size(kTexts) == 130);
}  // namespace


// Fills caption and text for an error box about a failed file call. Disk-full and access-denied
// codes get explanatory texts from the language texts, numbered 6098/6099 and 6070/6071, with
// English given as the alternative. Every other code gets a caption built from the call name and
// file, plus the English table text. Both strings are overwritten on every path.
void FileCallErrorBox(const char* call, const std::string& file, int16_t code, std::string& caption,
                      std::string& text) {
  // Looks up a language text by number, passing the English wording along as the alternative, and
  // returns it as a std::string.
  const auto said = [](int number, const char* english) { return LanguageTextOr(number, english).toStdString(); };
  // Builds a caption that names the file. A translated caption may lack the "%s" placeholder, so
  // the file must still appear some other way.
  const auto withFile = [&](int number, const char* english) {
    std::string t = said(number, english);
    // Only the first "%s" is looked for, and only that one is replaced by the file.
    const size_t at = t.find("%s");
    // With "%s" present, the two characters are swapped for the path: "The disk is full: %s could
    // not be written" and file "/d/x" give "The disk is full: /d/x could not be written". Without
    // "%s", the path is appended after a space.
    return at == std::string::npos ? t + " " + file : t.replace(at, 2, file);
  };
  switch (code) {
    // Running out of room and running out of this account's quota are shown with the same texts.
    case dskFulErr:
    // -1425 has no named constant here, so the bare number is used; its table text describes an
    // exhausted disk-block quota.
    case -1425:  // the user's quota of disk blocks
      caption = withFile(6098, "The disk is full: %s could not be written");
      // This body text does not take the file name, so it goes through said rather than withFile.
      text = said(6099, "There is no room left on the disk (or in the share of it this account may use). Make "
                        "room, or choose another folder, and try again.");
      return;
    // Codes that mean this account may not write or open the object, whether for permission,
    // software or hardware locks, all share one explanation.
    case permErr:
    case vLckdErr:
    case wPrErr:
    // -5000, -5031 and -5032 are server-side access codes, matching their table entries, so they
    // are grouped with the local permission codes.
    case -5000:  // no access
    case -5031:  // a read-only volume
    case -5032:  // a locked object
      caption = withFile(6070, "This account may not use %s");
      // Advises asking for access or choosing another folder; like the disk-full text, it names no
      // file.
      text = said(6071, "The file or its folder is read-only, belongs to another account, or is a link the "
                        "program does not follow. Ask whoever looks after this computer to give this account "
                        "access, or choose another folder.");
      return;
    // Any code not grouped above, including codes missing from the table, ends up here.
    default:
      // The call name is joined in as given and this caption is English only; it is not looked up
      // in the language texts.
      caption = std::string(call) + " error on file: " + file;
      // For a code absent from kTexts, this becomes "Unknown error (<code>)".
      text = MacErrorText(code);
      return;
  }
}

// Returns the English text for a result code by a linear scan of kTexts, so the first matching
// entry wins.
std::string MacErrorText(int16_t code) {
  // The scan compares every entry until a match is found.
  for (const auto& t : kTexts)
    if (t.Code == code) return t.Text;
  // A code with no entry yields its number in brackets: code -9999 gives "Unknown error (-9999)".
  // The int16_t is widened to int, so std::to_string prints the sign.
  return "Unknown error (" + std::to_string(code) + ")";
}
