// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/Crc32.h"

#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {
std::string WriteFile(const QString& name, const QByteArray& bytes) {
  const QString path = hmtest::FreshDir("crc") + "/" + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path.toStdString();
}
}  // namespace

TEST(Crc32, CheckValueOfTheNineDigitsAndTable) {
  EXPECT_EQ(Crc32OfBuffer("123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32TableEntry(0), 0u);
  EXPECT_EQ(Crc32TableEntry(1), 0x77073096u);
  EXPECT_EQ(Crc32TableEntry(255), 0x2D02EF8Du);
  EXPECT_DOUBLE_EQ(Crc32Ratio(), 2.5);
}

TEST(Crc32, AgreesWithZlibOnRandomBuffers) {
  std::mt19937 rng(12345);
  for (int size : {1, 2, 3, 7, 64, 255, 1000, 4096, 65537}) {
    std::vector<unsigned char> buf(static_cast<size_t>(size));
    for (auto& b : buf) b = static_cast<unsigned char>(rng());
    const uLong expected = crc32(crc32(0L, Z_NULL, 0), buf.data(), static_cast<uInt>(size));
    EXPECT_EQ(Crc32OfBuffer(buf.data(), size), expected) << "size " << size;
  }
}

// The register update against the byte-at-a-time loop over the table, from
// any register (records chain from a finished CRC, not only from all ones),
// at every length and alignment a word-at-a-time loop handles apart.
TEST(Crc32, UpdateMatchesTheTableLoopFromAnyRegister) {
  std::mt19937 rng(777);
  std::vector<unsigned char> buf(300);
  for (auto& b : buf) b = static_cast<unsigned char>(rng());
  for (uint32_t start : {0u, 0xFFFFFFFFu, 0x12345678u, 0xCBF43926u}) {
    for (size_t offset = 0; offset < 9; ++offset) {
      for (size_t count : {size_t(0), size_t(1), size_t(5), size_t(8), size_t(31), size_t(290)}) {
        uint32_t expected = start;
        for (size_t i = 0; i < count; ++i)
          expected = Crc32TableEntry(int((expected ^ buf[offset + i]) & 0xFF)) ^ (expected >> 8);
        uint32_t reg = start;
        Crc32Update(buf.data() + offset, reg, static_cast<int64_t>(count));
        EXPECT_EQ(reg, expected) << "start " << start << " offset " << offset << " count " << count;
      }
    }
  }
}

TEST(Crc32, SplitUpdateEqualsOnePassButTwoPartRecordCheckDiffers) {
  uint32_t reg = 0xFFFFFFFFu;
  Crc32Update("1234", reg, 4);
  Crc32Update("56789", reg, 5);
  EXPECT_EQ(~reg, 0xCBF43926u);

  // Record check of two parts: finished CRC of the first, then the register
  // runs on over the second without a further inversion.
  uint32_t record = Crc32OfBuffer("1234", 4);
  Crc32Update("56789", record, 5);
  EXPECT_NE(record, 0xCBF43926u);
  EXPECT_NE(record, ~0xCBF43926u);
  // The same value by hand from zlib: the register after part two is the
  // complement of zlib's running CRC continued from the finished first part.
  const uLong zFirst = crc32(0L, reinterpret_cast<const Bytef*>("1234"), 4);
  const uLong zChained = crc32(~zFirst & 0xFFFFFFFFu, reinterpret_cast<const Bytef*>("56789"), 5);
  EXPECT_EQ(record, ~static_cast<uint32_t>(zChained));
}

TEST(Crc32, WholeFileValues) {
  struct Case {
    const char* what;
    QByteArray bytes;
    uint32_t crc;
    uint32_t fileCrc;
  };
  const Case cases[] = {
      {"digits", QByteArray("123456789"), 0xCBF43926u, 0x340BC6D9u},
      {"empty", QByteArray(), 0u, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    const std::string path = WriteFile(c.what, c.bytes);
    uint32_t check = 1;
    int64_t size = -1;
    int16_t error = -1;
    Crc32OfFile(path, check, size, error);
    EXPECT_EQ(error, 0) << c.what;
    EXPECT_EQ(size, c.bytes.size()) << c.what;
    EXPECT_EQ(check, c.crc) << c.what;
    uint32_t fileCheck = 0;
    EXPECT_TRUE(FileCrc32(path, fileCheck)) << c.what;
    EXPECT_EQ(fileCheck, c.fileCrc) << c.what;
  }
}

TEST(Crc32, MissingFileOrFolderIsAnError) {
  const std::string folder = hmtest::FreshDir("crc-missing").toStdString();
  for (const std::string& path : {folder + "/nothing.bin", folder}) {
    uint32_t check = 7;
    int64_t size = 7;
    int16_t error = 0;
    Crc32OfFile(path, check, size, error);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(check, 0u);
    uint32_t fileCheck = 0;
    EXPECT_FALSE(FileCrc32(path, fileCheck));
  }
}
