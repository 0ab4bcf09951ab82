// SPDX-License-Identifier: GPL-3.0-or-later
// The zip routines of the user-data export: the writer packs files into one
// standard zip archive (deflate), each under its bare file name; the reader
// takes members out of an archive held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes every file of files (full paths) into archiveName, created or
// replaced. The archive is written beside its final name first and takes that
// name only when complete, so a failure never leaves a half archive in place
// of a good one. False when an input file is missing or unreadable, two files
// share a name, the archive can't be written, or a file exceeds 4 GB.
bool ZipFiles(const std::string& archiveName, const std::vector<std::string>& files);

// A zip archive read in memory, for packages that come from outside: nothing
// is extracted to disk, and no member is inflated beyond the size asked for.
//
//   TZipImage zip;
//   if (!zip.Open(bytes)) ... zip.Error() says why
//   std::string data;
//   switch (zip.Extract("exdata.hn5", 20, data)) { ... }
//
// Open refuses the whole archive when any member's name is empty, holds "/",
// "\", ".." or NUL, when two members share a name, when a member is a link
// or when the directory is damaged or needs extensions this reader does not
// know (several disks, 64-bit sizes).
class TZipImage {
 public:
  enum class TRead {
    Ok,
    Missing,   // no member of that name
    TooLarge,  // declared larger than the limit (nothing inflated)
    Damaged,   // encrypted, an unknown method, a lying size or CRC, data outside the archive
  };

  // Image must outlive this object.
  bool Open(std::string_view image);
  const std::string& Error() const { return error_; }
  // The members' names in directory order.
  std::vector<std::string> Names() const;
  bool Has(const std::string& name) const;
  // Declared (uncompressed) size; 0 when missing.
  uint32_t SizeOf(const std::string& name) const;
  // Stored or deflate, unencrypted; inflating stops at the declared size,
  // which must not pass maxSize; size and CRC-32 must match.
  TRead Extract(const std::string& name, uint32_t maxSize, std::string& data) const;

 private:
  struct TMember {
    std::string Name;
    uint16_t Flags = 0, Method = 0;
    uint32_t Crc = 0, CompSize = 0, Size = 0, Offset = 0;
  };
  const TMember* Find(const std::string& name) const;
  std::string_view image_;
  std::vector<TMember> members_;
  size_t directoryStart_ = 0;
  std::string error_;
};
