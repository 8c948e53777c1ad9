/*
 * Wraps one POSIX file descriptor for reading, writing and seeking, and adds static helpers that
 * work on paths alone. A negative handle means closed: reads, writes and seeks then fail, while
 * closing succeeds. The methods report failure by their result; only the constructor that opens a
 * file and the destructor pass it on to sfraise. Access is not serialized here, so callers that
 * share an object bracket their calls with lock and unlock.
 */
#include "SFFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "RegistryManager.h"
#include "SFRaise.h"

namespace {

constexpr const char* kSource = "SFFile";

int openFlags(SFFile::CreateMode mode) {
  switch (mode) {
    case SFFile::createNew: return O_CREAT | O_EXCL;
    case SFFile::createAlways: return O_CREAT | O_TRUNC;
    case SFFile::openExisting: return 0;
    case SFFile::openAlways: return O_CREAT;
    case SFFile::truncateExisting: return O_TRUNC;
  }
  // A value outside the enumeration ends here, and open turns the -1 into EINVAL.
  return -1;
}

bool writeAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, at, size);
    // A signal that interrupts the call before anything is written is no failure. After a partial
    // write the loop goes on with the rest: 100 bytes of which 60 were taken leave 40 for the next
    // round.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

SFFile::SFFile() = default;

SFFile::SFFile(const char* fileName, CreateMode mode, bool flag) {
  if (!open(fileName, mode, false, flag)) sfraise::file(sfraise::systemText(), 0, kSource, 59);
}

SFFile::~SFFile() {
  if (!close()) sfraise::report(sfraise::systemText(), 0, kSource, 69);
}

bool SFFile::open(const char* fileName, CreateMode mode, bool readOnly, bool) {
  name = fileName ? fileName : "";
  // An object can be opened again: the earlier file is closed first, even when the new arguments
  // are then refused.
  close();
  int flags = openFlags(mode);
  if (!fileName || flags < 0) {
    errno = EINVAL;
    return false;
  }
  handle = ::open(fileName, flags | (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0666);
  return handle >= 0;
}

bool SFFile::close() {
  if (handle < 0) return true;
  int fd = handle;
  // The handle is cleared before the system call, so a failed close is not tried again on a
  // descriptor number that may by then belong to another file.
  handle = -1;
  return ::close(fd) == 0;
}

// Makes one successful system read, which may deliver less than size. End of file is success with
// a count of 0, and append relies on that to stop.
bool SFFile::read(void* buffer, uint32_t size, uint32_t* done) {
  if (done) *done = 0;
  if (handle < 0) return false;
  ssize_t n;
  do n = ::read(handle, buffer, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  if (done) *done = static_cast<uint32_t>(n);
  return true;
}

bool SFFile::write(const void* data, uint32_t size) { return handle >= 0 && writeAll(handle, data, size); }

bool SFFile::write(const char* data, uint32_t size) { return write(static_cast<const void*>(data), size); }

int32_t SFFile::seek(int32_t distance, seekorigin origin) {
  if (handle < 0) return -1;
  off_t at = lseek(handle, distance, origin);
  return at < 0 ? -1 : static_cast<int32_t>(at);
}

// Copies from the other file's current position to this one's, and moves both. On failure the
// blocks already written stay.
bool SFFile::append(SFFile& other) {
  char block[256];
  for (;;) {
    uint32_t done = 0;
    if (!other.read(block, sizeof block, &done)) return false;
    if (done == 0) return true;
    if (!write(block, done)) return false;
  }
}

// The result 0 stands for an empty file as well as for a closed handle or a failed query.
uint32_t SFFile::getLength() {
  struct stat st {};
  if (handle < 0 || fstat(handle, &st) != 0) return 0;
  return static_cast<uint32_t>(st.st_size);
}

void SFFile::lock() { mutex.lock(); }

void SFFile::unlock() { mutex.unlock(); }

bool SFFile::deleteFile(const char* fileName, bool) { return fileName && ::unlink(fileName) == 0; }

bool SFFile::access(const char* fileName, AccessMode mode, bool) {
  struct stat st {};
  if (!fileName || stat(fileName, &st) != 0) return false;
  // Modes that do not ask for writing are content with the file's existence.
  if (mode != accessWrite && mode != accessReadWrite) return true;
  // Read-only means no write permission for anyone, whoever asks.
  return (st.st_mode & 0222) != 0 && ::access(fileName, W_OK) == 0;
}

bool SFFile::mkdir(const char* path, bool) {
  if (!path || std::string(path).size() > 260) return false;
  return ::mkdir(path, 0777) == 0;
}

bool SFFile::renameFile(const char* from, const char* to) { return from && to && std::rename(from, to) == 0; }

bool SFFile::copy(const char* from, const char* to, bool failIfExists, bool) {
  if (!from || !to) return false;
  int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  fstat(in, &st);
  // The target gets the source's permission bits, less the process's umask, if it is created; an
  // existing target keeps its own.
  int out = ::open(to, O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC), st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char block[65536];
  for (;;) {
    ssize_t n = ::read(in, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!writeAll(out, block, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  // Some file systems report a failed write only at close, so its result counts towards the
  // copy's.
  if (::close(out) != 0) ok = false;
  return ok;
}

bool SFFile::truncate(const char* path) {
  if (!path) return false;
  int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

int32_t SFFile::getFileAttribute(const char* fileName, bool) {
  struct stat st {};
  if (!fileName || stat(fileName, &st) != 0) return 0;
  return S_ISDIR(st.st_mode) ? 1 : 2;
}

// Changes path in place and returns the same string. Given a UNC_ROOT of /mnt, \\?\UNC\srv\a loses
// its first four characters, then UNC\, and becomes /mnt/srv\a; the remaining backslashes stay. A
// path with neither prefix is left alone.
std::string& SFFile::normalizePath(std::string& path, bool useRendition) {
  std::string working = path;
  bool changed = false;
  if (working.rfind("\\\\?\\", 0) == 0 || working.rfind("//?/", 0) == 0) {
    working = working.substr(4);
    changed = true;
  }
  if (working.rfind("UNC\\", 0) == 0 || working.rfind("UNC/", 0) == 0) {
    working = working.substr(4);
    RegistryManager registry(HKEY_LOCAL_MACHINE, nullptr, false, useRendition);
    registry.appendSubKeyName("SF");
    std::string root;
    // Without the value the root is empty, and the result starts with the slash.
    if (!registry.getValue("UNC_ROOT", &root)) root.clear();
    working = root + "/" + working;
    changed = true;
  }
  if (changed) path = working;
  return path;
}
