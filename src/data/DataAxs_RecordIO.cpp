#include "data/DataAxs_RecordIO.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Stored texts
// ---------------------------------------------------------------------------

std::string StoredTextToString(const uint8_t* field, size_t capacity) {
  const size_t len = field[0] < capacity ? field[0] : capacity;
  return std::string(reinterpret_cast<const char*>(field + 1), len);
}

void StringToStoredText(uint8_t* field, size_t capacity, std::string_view text, bool utf8) {
  size_t len = text.size() < capacity ? text.size() : capacity;
  if (utf8 && len < text.size()) {
    // Step back to the start of the character that would be split.
    while (len > 0 && (static_cast<uint8_t>(text[len]) & 0xC0) == 0x80) --len;
  }
  std::memset(field, 0, capacity + 1);
  field[0] = static_cast<uint8_t>(len);
  std::memcpy(field + 1, text.data(), len);
}

// ---------------------------------------------------------------------------
// Check values
// ---------------------------------------------------------------------------

namespace {
uint32_t CrcRegister(uint32_t reg, const void* buffer, size_t count) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  const auto* p = static_cast<const uint8_t*>(buffer);
  for (size_t i = 0; i < count; ++i) reg = table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}
}  // namespace

uint32_t RecordCrc32(const void* buffer, size_t count) { return ~CrcRegister(0xFFFFFFFFu, buffer, count); }

uint32_t ChainedRecordCrc32(const void* first, size_t firstCount, const void* second, size_t secondCount) {
  return CrcRegister(RecordCrc32(first, firstCount), second, secondCount);
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

namespace {
TDataWriteFault g_writeFault;

std::string SharedRoot() {
  const char* s = std::getenv("HARMONAUT_SHARED");
  std::string root = s && *s ? s : "/var/lib/harmonaut";
  if (root.back() != '/') root += '/';
  return root + "Harmonaut/5.0/";
}

std::string ErrnoText(int err) { return std::strerror(err); }
}  // namespace

void SetDataWriteFault(TDataWriteFault fault) { g_writeFault = std::move(fault); }

std::string DataFolderPath() { return SharedRoot() + "Data/"; }
std::string ResultsFolderPath() { return DataFolderPath() + "Results/"; }
std::string CommonFolderPath() { return SharedRoot() + "Common/"; }

TDataFile::~TDataFile() { Close(); }

bool TDataFile::OpenForWriting(const std::string& path, const std::string& context) {
  Close();
  path_ = path;
  context_ = context;
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) {
    ReportDataError(context, ErrnoText(errno) + "\r\n" + path);
    return false;
  }
  return true;
}

bool TDataFile::OpenForReading(const std::string& path) {
  Close();
  path_ = path;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd_ < 0 && errno == ENOENT) {
    int c = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (c >= 0) ::close(c);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  }
  if (fd_ < 0) {
    ReportDataError(ErrnoText(errno), path);
    return false;
  }
  return true;
}

int64_t TDataFile::Size() const {
  struct stat st{};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int64_t TDataFile::ReadAt(int64_t offset, void* buffer, size_t count) const {
  if (fd_ < 0) return -1;
  size_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::pread(fd_, p + done, count - done, offset + int64_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

bool TDataFile::ReadAll(std::vector<uint8_t>& bytes) const {
  const int64_t size = Size();
  if (size < 0) return false;
  bytes.resize(size_t(size));
  const int64_t n = size ? ReadAt(0, bytes.data(), bytes.size()) : 0;
  if (n < 0) return false;
  bytes.resize(size_t(n));
  return true;
}

bool TDataFile::WriteAt(int64_t offset, const void* buffer, size_t count) {
  if (fd_ < 0) return false;
  size_t allowed = g_writeFault ? g_writeFault(path_, count) : count;
  if (allowed > count) allowed = count;
  size_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < allowed) {
    ssize_t n = ::pwrite(fd_, p + done, allowed - done, offset + int64_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReportDataError(context_, ErrnoText(errno) + "\r\n" + path_);
      return false;
    }
    done += size_t(n);
  }
  if (done < count) {
    ReportDataError(context_, ErrnoText(ENOSPC) + "\r\n" + path_);
    return false;
  }
  return true;
}

bool TDataFile::Truncate(int64_t size) { return fd_ >= 0 && ::ftruncate(fd_, size) == 0; }

bool TDataFile::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void TDataFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ReplaceFileContents(const std::string& target, const std::string& tempPath,
                         const std::vector<uint8_t>& bytes, std::string& error) {
  ::unlink(tempPath.c_str());  // a leftover of an interrupted run
  int fd = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = ErrnoText(errno) + "\r\n" + tempPath;
    return false;
  }
  ::fchmod(fd, 0666);
  size_t allowed = g_writeFault ? g_writeFault(tempPath, bytes.size()) : bytes.size();
  if (allowed > bytes.size()) allowed = bytes.size();
  size_t done = 0;
  int err = 0;
  while (done < allowed) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, allowed - done, int64_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    done += size_t(n);
  }
  if (!err && done < bytes.size()) err = ENOSPC;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tempPath.c_str());
    error = ErrnoText(err) + "\r\n" + tempPath;
    return false;
  }
  // Make the rename itself durable.
  const auto slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool DataFileExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool RemoveDataFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

// ---------------------------------------------------------------------------
// Code pages and reporting
// ---------------------------------------------------------------------------

bool DataTextsAreUtf8() { return true; }

void StoredFieldToUtf8(uint8_t* field, size_t capacity) {
  StringToStoredText(field, capacity, StoredTextToString(field, capacity), true);
}

void StoredFieldToLegacy(uint8_t* field, size_t capacity) {
  StringToStoredText(field, capacity, StoredTextToString(field, capacity), false);
}

std::string DataLanguageText(int number, std::string_view fallback) { return std::string(fallback); }

std::string FormatDataText(std::string_view format, std::string_view arg) {
  std::string out(format);
  for (std::string_view spec : {"%0:s", "%s"}) {
    const auto pos = out.find(spec);
    if (pos != std::string::npos) return out.replace(pos, spec.size(), arg);
  }
  return out;
}

void ReportDataError(const std::string& caption, const std::string& message) {}
