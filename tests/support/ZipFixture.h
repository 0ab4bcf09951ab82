// SPDX-License-Identifier: GPL-3.0-or-later
// Zip archives written byte by byte from the zip format's header tables, for
// fixtures a reader must take or refuse: every field can be made to lie.
#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <zlib.h>

#include <cstdint>
#include <utility>
#include <string>
#include <vector>

namespace hmtest {

struct TZipFixtureMember {
  std::string Name;
  std::string Data;
  bool Deflate = true;
  // Overrides of what the headers declare (-1: the true value).
  int64_t DeclaredSize = -1;
  int64_t DeclaredCrc = -1;
  uint16_t Flags = 0;
  uint32_t UnixMode = 0100644;  // 0120777 makes a link
  std::string LocalName = {};   // empty: Name
  std::string Packed = {};      // set: these bytes as the deflated data (Data unused for it)
};

inline std::string ZipDeflateRaw(const std::string& in, int level = 6) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline uint32_t ZipCrc(const std::string& s) {
  return uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// A member of 100 MB of zeros packed into about 100 KB, declaring `declared`
// bytes (made once: packing it takes a while).
inline TZipFixtureMember ZipBomb(const std::string& name, uint32_t declared) {
  static const std::pair<std::string, uint32_t> packed = [] {
    const std::string zeros(100u << 20, '\0');
    return std::make_pair(ZipDeflateRaw(zeros, 1), ZipCrc(zeros));
  }();
  TZipFixtureMember m;
  m.Name = name;
  m.Packed = packed.first;
  m.DeclaredCrc = packed.second;
  m.DeclaredSize = declared;
  return m;
}

inline std::string ZipFixture(const std::vector<TZipFixtureMember>& members) {
  auto put16 = [](std::string& b, uint32_t v) {
    b.push_back(char(v & 0xFF));
    b.push_back(char((v >> 8) & 0xFF));
  };
  auto put32 = [&](std::string& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
  };
  std::string out, cd;
  for (const TZipFixtureMember& m : members) {
    const std::string packed = !m.Packed.empty() ? m.Packed : m.Deflate ? ZipDeflateRaw(m.Data) : m.Data;
    const uint32_t crc = m.DeclaredCrc >= 0 ? uint32_t(m.DeclaredCrc) : ZipCrc(m.Data);
    const uint32_t size = m.DeclaredSize >= 0 ? uint32_t(m.DeclaredSize) : uint32_t(m.Data.size());
    const std::string local = m.LocalName.empty() ? m.Name : m.LocalName;
    const uint32_t offset = uint32_t(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, m.Flags);
    put16(out, m.Deflate ? 8 : 0);
    put16(out, 0);
    put16(out, 0x21);  // 1980-01-01
    put32(out, crc);
    put32(out, uint32_t(packed.size()));
    put32(out, size);
    put16(out, uint32_t(local.size()));
    put16(out, 0);
    out += local;
    out += packed;

    put32(cd, 0x02014b50);
    put16(cd, 3 << 8 | 20);
    put16(cd, 20);
    put16(cd, m.Flags);
    put16(cd, m.Deflate ? 8 : 0);
    put16(cd, 0);
    put16(cd, 0x21);
    put32(cd, crc);
    put32(cd, uint32_t(packed.size()));
    put32(cd, size);
    put16(cd, uint32_t(m.Name.size()));
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put16(cd, 0);
    put32(cd, m.UnixMode << 16);
    put32(cd, offset);
    cd += m.Name;
  }
  const uint32_t cdOffset = uint32_t(out.size());
  out += cd;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, uint32_t(members.size()));
  put16(out, uint32_t(members.size()));
  put32(out, uint32_t(cd.size()));
  put32(out, cdOffset);
  put16(out, 0);
  return out;
}

// Runs `unzip -t` on an archive: its exit status, or -1 when unzip is not
// installed (the caller skips that check then).
inline int UnzipTestStatus(const QString& zip, QByteArray* output = nullptr) {
  if (!QFileInfo(QStringLiteral("/usr/bin/unzip")).isExecutable()) return -1;
  QProcess unzip;
  unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-t"), zip});
  if (!unzip.waitForFinished(20000)) return 1;
  if (output) *output = unzip.readAllStandardOutput();
  return unzip.exitCode();
}

}  // namespace hmtest
