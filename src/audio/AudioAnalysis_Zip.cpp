// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/AudioAnalysis_Zip.h"

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Packs files from disk into a zip archive and reads members back out of an archive held in
// memory. The writer reads each file whole, raw-deflates it and writes its local header and data
// as it goes, remembering each entry in a TEntry so the central directory and end record can
// follow the last member. ZipFiles writes to a ".part" file and renames it only after every byte
// is flushed and synced. On the reading side, Open finds the end record, checks it and parses the
// directory into members_, so it must succeed before Find or Extract return anything. Extract
// checks each member's local header against its directory entry, inflates no further than the
// declared size and compares the CRC-32.
void Put16(std::string& b, uint32_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char((v >> 8) & 0xFF));
}
// Little-endian, low half first: 0x04034b50 is written as the bytes 50 4b 03 04.
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// What the central directory needs about a member after its data is written; Offset is where its
// local header starts.
struct TEntry {
  std::string Name;
  uint32_t Crc = 0, CompSize = 0, Size = 0, Offset = 0;
  uint16_t Time = 0, Date = 0, Flags = 0;
  uint32_t Mode = 0;
};

// The fields the local header and the central directory share, from the
// version needed to extract to the extra field's length (none).
void PutEntryFields(std::string& b, const TEntry& e) {
  Put16(b, 20);  // zip 2.0: deflate
  Put16(b, e.Flags);
  // Compression method 8, deflate; the writer never stores members uncompressed.
  Put16(b, 8);
  Put16(b, e.Time);
  Put16(b, e.Date);
  Put32(b, e.Crc);
  Put32(b, e.CompSize);
  Put32(b, e.Size);
  Put16(b, uint16_t(e.Name.size()));
  // Extra field length: no extra fields are written.
  Put16(b, 0);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// DOS time keeps seconds in 2-second steps: 14:37:51 packs as 14<<11 | 37<<5 | 25. Times before
// 1980 cannot be stored, so they become the format's earliest day.
void DosTime(time_t t, uint16_t& time, uint16_t& date) {
  struct tm lt {};
  localtime_r(&t, &lt);
  if (lt.tm_year < 80) {
    time = 0;
    date = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
    return;
  }
  time = uint16_t(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec / 2);
  date = uint16_t((lt.tm_year - 80) << 9 | (lt.tm_mon + 1) << 5 | lt.tm_mday);
}

// Raw deflate (negative window bits: no zlib header or trailer), as zip members require. The
// output is sized by deflateBound, so a single Z_FINISH call must reach Z_STREAM_END; any other
// result is a failure.
bool Deflate(const std::string& in, std::string& out) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return false;
  out.resize(deflateBound(&z, uLong(in.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return rc == Z_STREAM_END;
}

// Stops at the first failure and returns false, leaving partial output for ZipFiles to remove.
bool WriteArchive(std::FILE* f, const std::vector<std::string>& files) {
  std::vector<TEntry> entries;
  std::set<std::string> names;
  uint64_t offset = 0;
  for (const std::string& path : files) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // The sizes are 32-bit fields, and 0xFFFFFFFF itself marks zip64, so it is refused as well.
    if (uint64_t(st.st_size) >= 0xFFFFFFFFull) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    TEntry e;
    e.Name = BaseName(path);
    // Only the bare name is stored, so two paths ending in the same file name would collide.
    if (e.Name.empty() || e.Name.size() > 0xFFFF || !names.insert(e.Name).second) return false;
    for (unsigned char c : e.Name)
      if (c >= 0x80) e.Flags = 0x0800;  // the name is UTF-8
    std::string packed;
    if (!Deflate(data, packed)) return false;
    // crc32(0, nullptr, 0) yields zlib's initial CRC value.
    e.Crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    e.Size = uint32_t(data.size());
    e.CompSize = uint32_t(packed.size());
    e.Offset = uint32_t(offset);
    // Permission bits plus the regular-file type; the central directory stores this in the upper
    // half of the external attributes.
    e.Mode = uint32_t(st.st_mode & 0777) | 0100000;
    DosTime(st.st_mtime, e.Time, e.Date);

    std::string h;
    Put32(h, 0x04034b50);
    PutEntryFields(h, e);
    h += e.Name;
    if (std::fwrite(h.data(), 1, h.size(), f) != h.size()) return false;
    if (std::fwrite(packed.data(), 1, packed.size(), f) != packed.size()) return false;
    // A 64-bit running offset is the start of the next local header; the check below keeps it
    // representable before it is narrowed.
    offset += h.size() + packed.size();
    if (offset >= 0xFFFFFFFFull) return false;
    entries.push_back(std::move(e));
  }
  std::string cd;
  for (const TEntry& e : entries) {
    Put32(cd, 0x02014b50);
    // A high byte of 3 (Unix) tells readers to take the external attributes as a Unix mode.
    Put16(cd, 3 << 8 | 20);  // made on Unix, zip 2.0
    PutEntryFields(cd, e);
    // Comment length, disk number start and internal attributes, all zero.
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, e.Mode << 16);
    Put32(cd, e.Offset);
    cd += e.Name;
  }
  // The entry counts are 16-bit fields.
  if (entries.size() > 0xFFFF) return false;
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, uint16_t(entries.size()));
  Put16(end, uint16_t(entries.size()));
  Put32(end, uint32_t(cd.size()));
  // The directory starts right after the last member's data.
  Put32(end, uint32_t(offset));
  Put16(end, 0);
  cd += end;
  return std::fwrite(cd.data(), 1, cd.size(), f) == cd.size();
}
}  // namespace

bool ZipFiles(const std::string& archiveName, const std::vector<std::string>& files) {
  if (archiveName.empty()) return false;
  const std::string part = archiveName + ".part";
  // Mode "x" refuses to open an existing file, so a stale ".part" is removed and the open is tried
  // exactly once more.
  std::FILE* f = std::fopen(part.c_str(), "wbx");
  if (!f) {
    std::remove(part.c_str());  // a leftover of an earlier failed run
    f = std::fopen(part.c_str(), "wbx");
  }
  if (!f) return false;
  bool ok = WriteArchive(f, files);
  // Because each step runs before "&& ok", flush, sync and close all still happen after an earlier
  // failure.
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  // The rename happens only once the data is synced, so the final name never points to a partial
  // archive.
  if (ok) ok = std::rename(part.c_str(), archiveName.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}

// ---------------------------------------------------------------------------
// Reading

namespace {
// Callers must make sure at + 1 (at + 3 for Get32) lies inside b.
uint32_t Get16(std::string_view b, size_t at) { return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8; }
uint32_t Get32(std::string_view b, size_t at) { return Get16(b, at) | Get16(b, at + 2) << 16; }

// Fixed sizes of the records, not counting their variable-length names, extras and comments.
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;

// Member names become bare file names: any separator is refused, and ".." anywhere in the name,
// even inside one like "a..b".
bool NameRefused(const std::string& name) {
  if (name.empty()) return true;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return true;
  return name.find("..") != std::string::npos;
}
}  // namespace

bool TZipImage::Open(std::string_view image) {
  image_ = image;
  members_.clear();
  error_.clear();
  auto fail = [this](const char* why) {
    error_ = why;
    members_.clear();
    return false;
  };
  if (image.size() < kEndRecordSize) return fail("too short for a zip archive");
  // The end record: the last signature from which a record with its comment
  // reaches exactly the end.
  size_t end = std::string_view::npos;
  // The archive comment holds at most 0xFFFF bytes, so the end record cannot begin before this
  // point.
  const size_t lowest = image.size() > kEndRecordSize + 0xFFFF ? image.size() - kEndRecordSize - 0xFFFF : 0;
  // The search runs backwards from the last possible start. With a 22-byte image, "at" starts at 1
  // and position 0 is the first one tested.
  for (size_t at = image.size() - kEndRecordSize + 1; at-- > lowest;) {
    // Requiring the comment length to reach exactly the end rejects signature bytes that happen to
    // appear inside data or inside a comment.
    if (Get32(image, at) == 0x06054b50 && at + kEndRecordSize + Get16(image, at + 20) == image.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return fail("no zip end record");
  const uint32_t disk = Get16(image, end + 4), cdDisk = Get16(image, end + 6);
  const uint32_t here = Get16(image, end + 8), total = Get16(image, end + 10);
  const uint32_t cdSize = Get32(image, end + 12), cdOffset = Get32(image, end + 16);
  if (disk != 0 || cdDisk != 0 || here != total) return fail("an archive of several disks");
  // All-ones values in these fields are zip64 markers.
  if (total == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) return fail("a zip64 archive");
  // The sum is taken in 64 bits so it cannot wrap; the directory must end before the end record.
  if (uint64_t(cdOffset) + cdSize > end) return fail("the directory lies outside the archive");
  directoryStart_ = cdOffset;

  std::set<std::string> names;
  size_t pos = cdOffset;
  const size_t cdEnd = size_t(cdOffset) + cdSize;
  for (uint32_t i = 0; i < total; ++i) {
    // cdEnd - pos cannot underflow: the check below keeps pos at or before cdEnd.
    if (cdEnd - pos < kCentralHeaderSize || Get32(image, pos) != 0x02014b50) return fail("a damaged directory");
    TMember m;
    const uint32_t madeBy = Get16(image, pos + 4);
    m.Flags = uint16_t(Get16(image, pos + 8));
    m.Method = uint16_t(Get16(image, pos + 10));
    m.Crc = Get32(image, pos + 16);
    m.CompSize = Get32(image, pos + 20);
    m.Size = Get32(image, pos + 24);
    const size_t nameLen = Get16(image, pos + 28), extraLen = Get16(image, pos + 30),
                 commentLen = Get16(image, pos + 32);
    const uint32_t external = Get32(image, pos + 38);
    m.Offset = Get32(image, pos + 42);
    if (cdEnd - pos - kCentralHeaderSize < nameLen + extraLen + commentLen) return fail("a damaged directory");
    m.Name.assign(image.substr(pos + kCentralHeaderSize, nameLen));
    pos += kCentralHeaderSize + nameLen + extraLen + commentLen;
    if (NameRefused(m.Name)) return fail("a member name with a folder, \"..\" or NUL");
    const uint32_t unixMode = external >> 16;
    // The mode is checked only for Unix-made entries. A type of zero passes, and so does the
    // regular-file type.
    if ((madeBy >> 8) == 3 && (unixMode & 0170000) != 0 && (unixMode & 0170000) != 0100000)
      return fail("a member that is a link or no plain file");
    if (!names.insert(m.Name).second) return fail("two members of one name");
    members_.push_back(std::move(m));
  }
  return true;
}

std::vector<std::string> TZipImage::Names() const {
  std::vector<std::string> out;
  for (const TMember& m : members_) out.push_back(m.Name);
  return out;
}

// Names are unique after Open, so the first match is the only one.
const TZipImage::TMember* TZipImage::Find(const std::string& name) const {
  for (const TMember& m : members_)
    if (m.Name == name) return &m;
  return nullptr;
}

bool TZipImage::Has(const std::string& name) const { return Find(name) != nullptr; }

uint32_t TZipImage::SizeOf(const std::string& name) const {
  const TMember* m = Find(name);
  return m ? m->Size : 0;
}

TZipImage::TRead TZipImage::Extract(const std::string& name, uint32_t maxSize, std::string& data) const {
  data.clear();
  const TMember* m = Find(name);
  if (!m) return TRead::Missing;
  if (m->Size > maxSize) return TRead::TooLarge;
  // Flag bits 0x0001 (encrypted) and 0x0040 (strong encryption).
  if (m->Flags & 0x0041) return TRead::Damaged;  // encrypted
  // The local header must name the same member and the data must lie
  // before the directory.
  const size_t at = m->Offset;
  if (at >= directoryStart_ || directoryStart_ - at < kLocalHeaderSize || Get32(image_, at) != 0x04034b50)
    return TRead::Damaged;
  const size_t nameLen = Get16(image_, at + 26), extraLen = Get16(image_, at + 28);
  const size_t dataAt = at + kLocalHeaderSize + nameLen + extraLen;
  // The data must fit between its header and the directory.
  if (dataAt > directoryStart_ || directoryStart_ - dataAt < m->CompSize) return TRead::Damaged;
  // The local header's name must equal the directory's.
  if (image_.substr(at + kLocalHeaderSize, nameLen) != m->Name) return TRead::Damaged;
  const std::string_view packed = image_.substr(dataAt, m->CompSize);

  if (m->Method == 0) {
    // For a stored member, the stored bytes are the content, so both sizes must agree.
    if (m->CompSize != m->Size) return TRead::Damaged;
    data.assign(packed);
  } else if (m->Method == 8) {
    // Never more than the declared size: a member that inflates further is
    // damaged, however far it would go.
    data.assign(m->Size, '\0');
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return TRead::Damaged;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(data.data());
    z.avail_out = uInt(data.size());
    int rc = inflate(&z, Z_FINISH);
    // Z_BUF_ERROR with no room left means the stream has not ended yet. One more byte of room
    // shows whether it ends here or carries on.
    if (rc == Z_BUF_ERROR && z.avail_out == 0) {
      // The output is full: the stream must end here, with no byte more.
      unsigned char probe = 0;
      z.next_out = &probe;
      z.avail_out = 1;
      rc = inflate(&z, Z_FINISH);
      // A byte written into probe means the member inflates past its declared size.
      if (z.avail_out == 0) rc = Z_DATA_ERROR;
    }
    const uLong produced = z.total_out;
    inflateEnd(&z);
    // The total_out check also catches a stream that ends before the declared size.
    if (rc != Z_STREAM_END || produced != m->Size) {
      data.clear();
      return TRead::Damaged;
    }
  } else {
    return TRead::Damaged;
  }
  const uint32_t crc =
      uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
  if (crc != m->Crc) {
    data.clear();
    return TRead::Damaged;
  }
  return TRead::Ok;
}
