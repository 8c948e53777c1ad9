/*
 * Appends log lines to one file and holds its growth against a size cap. The file is opened at the
 * first accepted write and stays open until the destructor. Each write holds the file lock while
 * it measures the file, cuts it down to its tail if the text would not fit, and appends the line
 * as one record. An exception raised meanwhile is reported only after the lock is released.
 */
#include "EFFileLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "EFFileLock.h"
#include "EFRaise.h"
#include "ExGeneric.h"
#include "SFSystem.h"
#include "platform/syserr.h"

namespace {

// Converts to bytes within int32_t: 512 gives 524288, 2097152 would be 2^31 and gives 0x7FFFFFFF,
// and a negative size gives 0.
int32_t kilobytes(long value) {
  const long long bytes = static_cast<long long>(value) * 1024;
  if (bytes > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (bytes < 0) return 0;
  return static_cast<int32_t>(bytes);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno, so one is supplied here.
      if (written == 0) errno = ENOSPC;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

EFFileLog::EFFileLog(const char* directory, const char* fileName, long maxSizeKilobytes, long minSizeKilobytes,
                     bool owned)
    : EFLogger(owned),
      directory_(directory == nullptr ? "" : directory),
      fileName_(fileName == nullptr ? "" : fileName),
      maxSize_(kilobytes(maxSizeKilobytes)),
      minSize_(kilobytes(minSizeKilobytes)) {}

EFFileLog::~EFFileLog() {
  if (fd_ >= 0) close(fd_);
}

const char* EFFileLog::translateSeverity(int16_t severity) {
  switch (severity) {
    case 2: return "Warning";
    case 4: return "Error";
    case 8: return "Fatal";
    default: return nullptr;
  }
}

bool EFFileLog::createLogDirectory() {
  if (directory_.empty()) return false;
  // With createDir_ off nothing is made; if the folder does not exist, the open that follows fails
  // instead.
  if (!createDir_) return true;
  return sfsys::makePath(directory_);
}

bool EFFileLog::openLogFile() {
  if (!createLogDirectory()) return false;
  fd_ = open(sfsys::joinPath(directory_, fileName_).c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    platform::setLastErrorFromErrno();
    return false;
  }
  return true;
}

int EFFileLog::truncateLogFile() {
  // Cut in place, on the same descriptor: the lock stays held throughout, so no other writer
  // appends between the cut and the line that follows it.
  struct stat info {};
  if (fstat(fd_, &info) != 0 || minSize_ < 0 || info.st_size < minSize_) return 0;
  std::vector<char> kept(static_cast<size_t>(minSize_) + 1, '\0');
  size_t got = 0;
  while (got < static_cast<size_t>(minSize_)) {
    const ssize_t n = pread(fd_, kept.data() + got, static_cast<size_t>(minSize_) - got,
                            info.st_size - minSize_ + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Nothing has been cut yet, so giving up here leaves the file as it was.
    if (n <= 0) return 0;
    got += static_cast<size_t>(n);
  }
  // The buffer has one zero byte more than was read, so the length cannot exceed minSize_.
  const size_t length = std::strlen(kept.data());
  if (ftruncate(fd_, 0) != 0) return 0;
  if (!writeAll(fd_, kept.data(), length)) return 0;
  return 1;
}

bool EFFileLog::write(const char* text, const char* component, int16_t severity, const char*, const char*,
                      const char*) {
  // A filtered text counts as success, and severity 0 passes whatever the mask.
  if (!takes(severity, true)) return true;
  if (fd_ < 0 && !openLogFile()) return false;
  ExGeneric* failure = nullptr;
  const bool written = eflock::appendLocked(fd_, failure, [&] {
    // Measured under the lock, because another process may have appended or cut since the last
    // write.
    const off_t end = lseek(fd_, 0, SEEK_END);
    const uint32_t n = text == nullptr ? 0u : static_cast<uint32_t>(std::strlen(text));
    bool fits = end >= 0;
    // With sizes of 524288 and 262144, an end at 524200 and a text of 120 bytes make 524320, over
    // the cap; 120 + 262144 does fit, so the file is first cut to its last 262144 bytes. A text
    // that would not fit even after a cut is refused with the file untouched.
    if (fits && static_cast<uint64_t>(end) + n > static_cast<uint32_t>(maxSize_)) {
      fits = static_cast<uint64_t>(n) + static_cast<uint32_t>(minSize_) <= static_cast<uint32_t>(maxSize_) &&
             truncateLogFile() == 1;
    }
    if (!fits) return false;
    std::string line = getSourceName(component);
    const char* word = translateSeverity(severity);
    if (word != nullptr) {
      line += word;
      line += ": ";
    }
    if (text != nullptr) line += text;
    const bool appended = sfsys::appendWhole(fd_, line);
    if (!appended) platform::setLastErrorFromErrno();
    return appended;
  });
  if (failure != nullptr) efStop(failure, "effilelog", 160, "EFFileLog::write");
  return written;
}

bool EFFileLog::write(const char* text, const char* extraText, const char* component, int16_t severity,
                      const char*, const char*, const char*) {
  const std::string joined = std::string(text == nullptr ? "" : text) + (extraText == nullptr ? "" : extraText);
  return write(joined.c_str(), component, severity, nullptr, nullptr, nullptr);
}
