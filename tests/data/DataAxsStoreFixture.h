// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the data-file tests: a fresh data store per test, raw file
// access and little-endian fixture writing.
#pragma once

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstring>
#include <csignal>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/LoadedDataLists.h"
#include "support/TestEnv.h"
#include "data/DataAxs.h"
#include "data/DataAxs_Class.h"
#include "data/DataAxs_HighScore.h"
#include "data/DataAxs_RecordIO.h"
#include "data/DataAxs_Results.h"
#include "data/DataAxs_Users.h"
#include "data/DataFolders.h"
#include "data/MacPlatform.h"
#include "data/platform/ScriptedMessageBoxes.h"

namespace hmdata {

// The end of a kill trial: reads the record numbers a child program wrote to
// the pipe as each was acknowledged, waits for the child and tells whether it
// was killed (a child that was not must have ended cleanly).
inline std::set<int> ReapKillTrial(int readFd, pid_t pid, bool* killed) {
  std::set<int> acked;
  int32_t v;
  while (::read(readFd, &v, sizeof v) == sizeof v) acked.insert(v);
  ::close(readFd);
  int status = 0;
  ::waitpid(pid, &status, 0);
  *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  EXPECT_TRUE(*killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
  return acked;
}

// How many file calls `script` makes, run here with every call let through;
// what it acknowledges goes to a pipe nobody reads.
inline int CountFileCalls(const std::function<void(int writeFd)>& script) {
  int calls = 0;
  SetFileFaultHook([&](TFileCall, const std::string&) {
    ++calls;
    return TFileFault::Go;
  });
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  script(fds[1]);
  ::close(fds[0]);
  ::close(fds[1]);
  SetFileFaultHook(nullptr);
  return calls;
}

// A kill trial: `child` runs in a child program (message boxes scripted)
// that writes each acknowledged record number to the descriptor it is given;
// returns those numbers and tells whether the child was killed.
inline std::set<int> RunKillTrial(const std::function<void(int writeFd)>& child, bool* killed) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    TScriptedMessageBoxes boxes;
    child(fds[1]);
    ::_exit(0);
  }
  ::close(fds[1]);
  return ReapKillTrial(fds[0], pid, killed);
}

// Points the data root at a fresh folder and forgets every loaded list.
inline void FreshDataStore(const char* name) {
  const QString root = hmtest::FreshDir(QString("store-") + name);
  qputenv("HARMONAUT_SHARED", root.toLocal8Bit());
  InitDataPaths();
  QDir().mkpath(root + "/Harmonaut/5.0/Data/Results");
  QDir().mkpath(root + "/Harmonaut/5.0/Common");
  hmtest::ForgetLoadedDataLists();
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray a = f.readAll();
  return std::vector<uint8_t>(a.begin(), a.end());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  QFile f(QString::fromStdString(path));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
}

// Little-endian pokes into a fixture buffer.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline void PutDouble(std::vector<uint8_t>& b, size_t at, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = uint8_t(bits >> (8 * i));
}
inline void PutText(std::vector<uint8_t>& b, size_t at, const std::string& s) {
  b[at] = uint8_t(s.size());
  std::memcpy(b.data() + at + 1, s.data(), s.size());
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The CRC-32 of zlib, independent of ours.
inline uint32_t ZCrc(const uint8_t* p, size_t n) { return uint32_t(crc32(0L, p, uInt(n))); }
// A register continued over further bytes without inversion, by zlib.
inline uint32_t ZContinue(uint32_t reg, const uint8_t* p, size_t n) {
  return ~uint32_t(crc32(uLong(~reg & 0xFFFFFFFFu), p, uInt(n)));
}

}  // namespace hmdata
