// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/Crc32.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u);

// Reads the whole file into memory; false when it cannot be loaded.
bool LoadFile(const std::string& name, std::vector<unsigned char>& data) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  unsigned char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  ::close(fd);
  return ok;
}
}  // namespace

// The register is kept as the table loop leaves it (no inversion on the way
// in or out); zlib's crc32 inverts both, so it is handed the inverse. Its
// word-at-a-time loop runs several times faster than a byte at a time, which
// a results file's load feels: every result's check runs over all its bytes.
void Crc32Update(const void* buffer, uint32_t& crc, int64_t count) {
  if (count <= 0) return;
  crc = ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFul, static_cast<const Bytef*>(buffer), size_t(count)));
}

uint32_t Crc32OfBuffer(const void* buffer, int64_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  Crc32Update(buffer, crc, count);
  return ~crc;
}

void Crc32OfFile(const std::string& fileName, uint32_t& check, int64_t& size, int16_t& error) {
  error = 0;
  uint32_t crc = 0xFFFFFFFFu;
  std::vector<unsigned char> data;
  if (!LoadFile(fileName, data)) {
    error = 1;
    check = 0;
    size = 0;
    return;
  }
  if (!data.empty()) Crc32Update(data.data(), crc, static_cast<int64_t>(data.size()));
  check = ~crc;
  size = static_cast<int64_t>(data.size());
}

bool FileCrc32(const std::string& fileName, uint32_t& check) {
  uint32_t value = 0;
  int64_t size = 0;
  int16_t error = 0;
  Crc32OfFile(fileName, value, size, error);
  check = ~value;
  return error == 0;
}

uint32_t Crc32TableEntry(int n) { return kTable[static_cast<size_t>(n) & 0xFF]; }

double Crc32Ratio() { return 100000.0 / 40000.0; }
