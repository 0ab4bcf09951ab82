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
void Put16(std::string& b, uint32_t v) {
  b.push_back(char(v & 0xFF));
  b.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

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
  Put16(b, 8);
  Put16(b, e.Time);
  Put16(b, e.Date);
  Put32(b, e.Crc);
  Put32(b, e.CompSize);
  Put32(b, e.Size);
  Put16(b, uint16_t(e.Name.size()));
  Put16(b, 0);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

bool WriteArchive(std::FILE* f, const std::vector<std::string>& files) {
  std::vector<TEntry> entries;
  std::set<std::string> names;
  uint64_t offset = 0;
  for (const std::string& path : files) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (uint64_t(st.st_size) >= 0xFFFFFFFFull) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    TEntry e;
    e.Name = BaseName(path);
    if (e.Name.empty() || e.Name.size() > 0xFFFF || !names.insert(e.Name).second) return false;
    for (unsigned char c : e.Name)
      if (c >= 0x80) e.Flags = 0x0800;  // the name is UTF-8
    std::string packed;
    if (!Deflate(data, packed)) return false;
    e.Crc = uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
    e.Size = uint32_t(data.size());
    e.CompSize = uint32_t(packed.size());
    e.Offset = uint32_t(offset);
    e.Mode = uint32_t(st.st_mode & 0777) | 0100000;
    DosTime(st.st_mtime, e.Time, e.Date);

    std::string h;
    Put32(h, 0x04034b50);
    PutEntryFields(h, e);
    h += e.Name;
    if (std::fwrite(h.data(), 1, h.size(), f) != h.size()) return false;
    if (std::fwrite(packed.data(), 1, packed.size(), f) != packed.size()) return false;
    offset += h.size() + packed.size();
    if (offset >= 0xFFFFFFFFull) return false;
    entries.push_back(std::move(e));
  }
  std::string cd;
  for (const TEntry& e : entries) {
    Put32(cd, 0x02014b50);
    Put16(cd, 3 << 8 | 20);  // made on Unix, zip 2.0
    PutEntryFields(cd, e);
    Put16(cd, 0);
    Put16(cd, 0);
    Put16(cd, 0);
    Put32(cd, e.Mode << 16);
    Put32(cd, e.Offset);
    cd += e.Name;
  }
  if (entries.size() > 0xFFFF) return false;
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, uint16_t(entries.size()));
  Put16(end, uint16_t(entries.size()));
  Put32(end, uint32_t(cd.size()));
  Put32(end, uint32_t(offset));
  Put16(end, 0);
  cd += end;
  return std::fwrite(cd.data(), 1, cd.size(), f) == cd.size();
}
}  // namespace

bool ZipFiles(const std::string& archiveName, const std::vector<std::string>& files) {
  if (archiveName.empty()) return false;
  const std::string part = archiveName + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wbx");
  if (!f) {
    std::remove(part.c_str());  // a leftover of an earlier failed run
    f = std::fopen(part.c_str(), "wbx");
  }
  if (!f) return false;
  bool ok = WriteArchive(f, files);
  ok = std::fflush(f) == 0 && ok;
  ok = fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(part.c_str(), archiveName.c_str()) == 0;
  if (!ok) std::remove(part.c_str());
  return ok;
}
