/*
 * Answers the framework's questions to the system and does its path and file work on POSIX calls.
 * Failures come back as fallback values or false, not as exceptions of the framework's own.
 */
#include "SFSystem.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "SFTimeValue.h"

namespace sfsys {

std::string computerName() {
  struct utsname names {};
  if (uname(&names) != 0 || names.nodename[0] == '\0') return "localhost";
  return std::string(names.nodename).substr(0, 15);
}

uint32_t processId() { return static_cast<uint32_t>(getpid()); }

uint32_t currentThreadId() { return static_cast<uint32_t>(gettid()); }

std::string localTimeText(bool compact) {
  const SFTimeValue::Fields t = SFTimeValue::now().local();
  char buffer[64];
  std::snprintf(buffer, sizeof buffer,
                compact ? "%04d%02d%02d%02d%02d%02d%03d" : "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.year,
                t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
  return buffer;
}

std::string executablePath() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  return std::string(path, static_cast<size_t>(length));
}

std::string besideFile(const std::string& path, const std::string& name) {
  // Runs from the last character down to index 1: "/opt/app" with "sfmsg" gives "/opt/sfmsg",
  // while "/app" gives plain "sfmsg" because index 0 is not looked at.
  for (size_t i = path.size(); i-- > 1;) {
    if (path[i] == '/' || path[i] == '\\') return path.substr(0, i + 1) + name;
  }
  return name;
}

std::string joinPath(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool makePath(const std::string& folder) {
  if (folder.empty()) return false;
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  // The search starts before the last character to skip a trailing slash: "/a/b/" finds the slash
  // at 2 and makes "/a" first. A slash at 0 is the root and needs no making.
  const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
  if (slash != std::string::npos && slash > 0 && !makePath(folder.substr(0, slash))) return false;
  // EEXIST is accepted because another process may have made the folder since the first stat; the
  // second stat makes sure that it is a folder.
  if (mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  return false;
}

// One write of the whole record; a short write is taken back so that readers never meet a torn
// record, and reported as the failure it is.
bool appendWhole(int fd, const std::string& bytes) {
  struct stat info {};
  // The size before the write is the point to cut back to, so the caller must keep other writers
  // out, as EFFileLog does with its lock.
  if (fstat(fd, &info) != 0) return false;
  ssize_t written = -1;
  do {
    written = ::write(fd, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(bytes.size())) return true;
  // Saved now because ftruncate may change errno. A short write sets none, so it is told as
  // ENOSPC.
  const int error = written < 0 ? errno : ENOSPC;
  if (written > 0 && ftruncate(fd, info.st_size) != 0) {
    // Nothing more can be done; the error of the write is the one to tell.
  }
  errno = error;
  return false;
}


}  // namespace sfsys
