// Hives live in text files (see hive.cpp for the format), each with a log of the changes made
// since it was last written, "<hive>.log" (see log.h). A change takes an exclusive flock on
// "<hive>.lock" and appends one record to the log, in one write and without a sync, as the
// portable registry writes in place without one. When the log has grown larger than the hive, the
// change folds it in instead: the hive is replaced by a fully written and synced temporary in the
// same folder, with the next generation in its first line, and the log is removed. A log applies
// only to the hive of the generation its header names, so a log that outlived its fold (the
// writer died between the rename and the removal) is never applied twice; the next append starts
// it over. Readers hold a shared flock while they read, so the only record they can meet cut short
// is one whose writer died; it and whatever follows it are ignored, and the next append cuts it off.
//
// Each process keeps the hives it used parsed, with how far it has applied the log, and every
// operation first checks that its copy is still the files': the lock file holds a count that
// every change counts up before it writes (read through a mapping, without a system call), and
// the files' identities (inode, size, times to the nanosecond), looked at again every few
// milliseconds, catch a hive edited by hand. A change appended since is read from where the copy
// stopped. The file system stamps times at a coarse tick, so an edit in place within the tick
// after the copy was read could keep them all; until the hive's time is older than that, the copy
// is compared byte for byte with the file before it is trusted.
#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <mutex>
#include <shared_mutex>

#include "hive.h"
#include "log.h"
#include "platform/filestamp.h"
#include "platform/module.h"
#include "platform/registrytest.h"
#include "platform/syserr.h"

namespace platform {

namespace {

using hive::Key;

struct HiveLocation {
  std::string folder;
  std::string file;
  mode_t folderMode;
  mode_t fileMode;
};

std::string machineFolder() {
  const char* folder = std::getenv("FIELDGATE_REGISTRY_DIR");
  if (folder != nullptr && *folder != '\0') return folder;
  // A function of internal linkage: its address is always the one inside this library, which
  // stays where it is while it is loaded.
  static const std::string beside = moduleFolder(reinterpret_cast<const void*>(&machineFolder)) + "../registry";
  return beside;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr && found->pw_dir != nullptr)
    return found->pw_dir;
  return ".";
}

std::string userFolder() {
  // Only an absolute XDG_CONFIG_HOME counts; a relative one would move with the working folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/fieldgate";
  return homeFolder() + "/.config/fieldgate";
}

std::string inFolder(const std::string& folder, const char* file) {
  if (!folder.empty() && folder.back() == '/') return folder + file;
  return folder + "/" + file;
}

HiveLocation locate(Registry::Hive hive) {
  switch (hive) {
    case Registry::Hive::CurrentUser: {
      const std::string folder = userFolder();
      return {folder, inFolder(folder, "user.reg"), 0700, 0600};
    }
    case Registry::Hive::ClassesRoot: {
      const std::string folder = machineFolder();
      return {folder, inFolder(folder, "classes.reg"), 0755, 0644};
    }
    case Registry::Hive::LocalMachine:
    default: {
      const std::string folder = machineFolder();
      return {folder, inFolder(folder, "machine.reg"), 0755, 0644};
    }
  }
}

int32_t failFromErrno() {
  const int error = setLastErrorFromErrno();
  if (error == EACCES || error == EPERM || error == EROFS) return Registry::AccessDenied;
  return Registry::GeneralFailure;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and says whether the close went well (a late write error shows up here).
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool lockFile(int fd, int operation) {
  while (flock(fd, operation) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

int32_t makeFolders(const std::string& folder, mode_t mode) {
  struct stat status {};
  if (stat(folder.c_str(), &status) == 0) return Registry::Success;
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return failFromErrno();
    if (slash == std::string::npos) return Registry::Success;
  }
}

bool writeAllAt(int fd, const std::string& text, off_t offset) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t count = pwrite(fd, text.data() + done, text.size() - done, offset + static_cast<off_t>(done));
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(count);
  }
  return true;
}

int32_t storeHive(const HiveLocation& where, const std::string& text) {
  mode_t mode = where.fileMode;
  struct stat existing {};
  if (stat(where.file.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  std::string temporary = where.file + ".XXXXXX";
  FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
  if (!file.valid()) return failFromErrno();
  if (fchmod(file.get(), mode) != 0 || !writeAllAt(file.get(), text, 0) || fsync(file.get()) != 0 || !file.close() ||
      rename(temporary.c_str(), where.file.c_str()) != 0) {
    const int32_t status = failFromErrno();
    unlink(temporary.c_str());
    return status;
  }
  // The rename itself must reach the disk too.
  FileDescriptor folder(open(where.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
  return Registry::Success;
}

// The lock file: the number of changes made so far as text, for a person to read, and from
// kCountAt on the same number as a 64-bit word, which readers map and load at once without a
// system call (none in an empty or missing file). A file that holds the text alone was written
// before the word was: its text counts until the next change writes both.
constexpr size_t kCountDigits = 20;
constexpr size_t kCountAt = 24;
constexpr size_t kCountFileSize = kCountAt + sizeof(uint64_t);

uint64_t readChangeCount(int lockFd) {
  if (lockFd < 0) return 0;
  char text[kCountFileSize];
  ssize_t count;
  do {
    count = pread(lockFd, text, sizeof text, 0);
  } while (count < 0 && errno == EINTR);
  uint64_t changes = 0;
  if (count == static_cast<ssize_t>(kCountFileSize)) {
    std::memcpy(&changes, text + kCountAt, sizeof changes);
    return changes;
  }
  for (ssize_t i = 0; i < count && i < static_cast<ssize_t>(kCountDigits) && text[i] >= '0' && text[i] <= '9'; ++i)
    changes = changes * 10 + static_cast<uint64_t>(text[i] - '0');
  return changes;
}

// The word is stored through a mapping of the file, in one store, so that a reader's load sees
// it old or new, never torn.
bool writeChangeCount(int lockFd, uint64_t changes) {
  struct stat status {};
  if (fstat(lockFd, &status) != 0) return false;
  if (status.st_size < static_cast<off_t>(kCountFileSize) && ftruncate(lockFd, kCountFileSize) != 0) return false;
  void* mapped = mmap(nullptr, kCountFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, lockFd, 0);
  if (mapped == MAP_FAILED) return false;
  __atomic_store_n(reinterpret_cast<uint64_t*>(static_cast<char*>(mapped) + kCountAt), changes, __ATOMIC_RELEASE);
  munmap(mapped, kCountFileSize);
  char text[kCountDigits + 2];
  std::snprintf(text, sizeof text, "%020llu\n", static_cast<unsigned long long>(changes));
  const size_t length = kCountDigits + 1;
  ssize_t count;
  do {
    count = pwrite(lockFd, text, length, 0);
  } while (count < 0 && errno == EINTR);
  return count == static_cast<ssize_t>(length);
}

// What a hive file was when its copy was taken; a missing file is a state of its own.
struct FileIdentity : FileStamp {
  bool exists = false;
  mode_t mode = 0;  // not part of the identity

  static FileIdentity of(const struct stat& status) {
    FileIdentity identity;
    static_cast<FileStamp&>(identity) = FileStamp::of(status);
    identity.exists = true;
    identity.mode = status.st_mode & 07777;
    return identity;
  }
  // The state of the file at path now.
  static bool at(const std::string& path, FileIdentity& identity) {
    identity = FileIdentity();
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
      identity = of(status);
      return true;
    }
    return errno == ENOENT;
  }
  bool operator==(const FileIdentity& other) const {
    return exists == other.exists && static_cast<const FileStamp&>(*this) == other;
  }
};

// A clock read without a system call; its tick is a few milliseconds.
int64_t coarseNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return nanoseconds(now);
}

// How long a copy whose count stands is trusted before its files' identities are looked at again.
constexpr int64_t kRecheck = 20'000'000;

// True while an edit in place could still carry the times of the file as read at readAt.
bool timesMayRepeat(const FileIdentity& identity, int64_t readAt) {
  return identity.exists && mayChangeUnseen(identity, readAt);
}

// How much of a hive's log a copy has applied.
struct LogState {
  FileIdentity identity;  // the log file as last read or written; !exists when there was none
  bool belongs = false;   // its header names the hive's generation (else nothing of it applies)
  uint64_t generation = 0;  // its header's
  uint64_t end = 0;  // the offset after the last whole record applied
};

// Below this size the log is never folded: a small hive would be rewritten every few changes.
constexpr uint64_t kLogFloor = 64 * 1024;

// One process's parsed copy of one hive: its file with its log applied.
struct HiveCopy {
  // Shared by the reads that find the copy current, exclusive for everything else.
  std::shared_mutex lock;
  // The lock file, kept open to read its count of changes; -1 while there is none.
  int countFile = -1;
  // The count's word in countFile, mapped; null while the file is too short to hold one.
  const uint64_t* countWord = nullptr;
  // When the files' identities last matched the copy's (coarseNow).
  std::atomic<int64_t> checkedAt{0};
  // Registry::stamp: taken anew whenever what the copy holds may have changed.
  uint64_t stamp = 0;
  // The log, kept open for the next append while it is the file at the log's path; -1 when none.
  int logFile = -1;
  FileIdentity logKept;  // what logFile was opened on
  bool valid = false;
  std::string file;
  uint64_t changes = 0;
  uint64_t generation = 0;  // the hive's, from its first line
  FileIdentity identity;
  bool mayRepeat = false;
  std::string text;  // the file's bytes, kept while mayRepeat
  LogState log;
  Key root;

  void forget() {
    valid = false;
    text.clear();
    root = Key();
    log = LogState();
  }
};

std::string logFile(const std::string& hiveFile) { return hiveFile + ".log"; }

// Stamps of every hive come from one count, so that a stamp never stands for two contents.
uint64_t newStamp() {
  static std::atomic<uint64_t> stamps{0};
  return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

HiveCopy& copyOf(Registry::Hive hive) {
  // Never destroyed: a thread may still read settings while the process exits.
  static HiveCopy* const copies = new HiveCopy[3];
  switch (hive) {
    case Registry::Hive::CurrentUser: return copies[1];
    case Registry::Hive::ClassesRoot: return copies[2];
    case Registry::Hive::LocalMachine:
    default: return copies[0];
  }
}

// Reads the open file from offset to its end, with its identity, so both belong to the same file.
int32_t readFrom(int fd, off_t offset, std::string& text, FileIdentity& identity) {
  text.clear();
  struct stat status {};
  if (fstat(fd, &status) != 0) return failFromErrno();
  identity = FileIdentity::of(status);
  if (status.st_size > offset) text.reserve(static_cast<size_t>(status.st_size - offset));
  char buffer[65536];
  for (;;) {
    const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
    if (count == 0) return Registry::Success;
    if (count < 0) {
      if (errno == EINTR) continue;
      return failFromErrno();
    }
    text.append(buffer, static_cast<size_t>(count));
    offset += count;
  }
}

// Reads the whole file; a missing file is an empty hive.
int32_t readFile(const std::string& path, std::string& text, FileIdentity& identity) {
  text.clear();
  identity = FileIdentity();
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) return errno == ENOENT ? Registry::Success : failFromErrno();
  return readFrom(file.get(), 0, text, identity);
}

// Applies the records in bytes until the first that is torn or damaged; gives the bytes used.
size_t applyRecords(Key& root, std::string_view bytes) {
  size_t used = 0;
  std::string_view text;
  size_t size = 0;
  hive::Change change;
  while (hivelog::readRecord(bytes.substr(used), text, size) && hive::parseChange(std::string(text), change)) {
    hive::apply(root, change);
    used += size;
  }
  return used;
}

// Brings the copy up to the hive's log: from its start onto the hive just read (fromStart), else
// from where the copy stopped. Sets reload when the log is no longer the one the copy applied.
int32_t readLog(HiveCopy& copy, const std::string& hivePath, bool fromStart, bool& reload) {
  reload = false;
  FileDescriptor file(open(logFile(hivePath).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.valid()) {
    if (errno != ENOENT) return failFromErrno();
    reload = !fromStart && copy.log.identity.exists;
    copy.log = LogState();
    return Registry::Success;
  }
  LogState& log = copy.log;
  if (!fromStart && log.identity.exists) {
    struct stat status {};
    if (fstat(file.get(), &status) != 0) return failFromErrno();
    if (!log.belongs || status.st_dev != log.identity.device || status.st_ino != log.identity.inode ||
        static_cast<uint64_t>(status.st_size) < log.end) {
      reload = true;
      return Registry::Success;
    }
  } else {
    // What the copy holds is the hive alone.
    log = LogState();
  }
  std::string bytes;
  const int32_t status = readFrom(file.get(), static_cast<off_t>(log.end), bytes, log.identity);
  if (status != Registry::Success) return status;
  size_t used = 0;
  if (log.end == 0) {
    if (!hivelog::readHeader(bytes, log.generation, used)) return Registry::Success;
    log.belongs = log.generation == copy.generation && copy.generation != 0;
    if (!log.belongs) return Registry::Success;
  }
  used += applyRecords(copy.root, std::string_view(bytes).substr(used));
  log.end += used;
  return Registry::Success;
}

// True when the copy is the files' as they are now. Without the file lock: every change counts
// the changes up before it writes, so a copy taken before a change fails the count's check. The
// count mapped costs no system call; the files' identities, which only an edit by hand changes
// without a change of the count, are looked at again once kRecheck has passed.
bool isCurrent(HiveCopy& copy, const std::string& path) {
  if (!copy.valid || copy.mayRepeat || copy.file != path) return false;
  const int64_t now = coarseNow();
  if (copy.countWord != nullptr) {
    if (__atomic_load_n(copy.countWord, __ATOMIC_ACQUIRE) != copy.changes) return false;
    if (now - copy.checkedAt.load(std::memory_order_relaxed) < kRecheck) return true;
  } else if (copy.changes != readChangeCount(copy.countFile)) {
    return false;
  }
  FileIdentity hiveNow;
  FileIdentity logNow;
  if (!FileIdentity::at(path, hiveNow) || !(hiveNow == copy.identity) || !FileIdentity::at(logFile(path), logNow) ||
      !(logNow == copy.log.identity))
    return false;
  copy.checkedAt.store(now, std::memory_order_relaxed);
  return true;
}

bool sameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

void closeKept(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void unmapCount(HiveCopy& copy) {
  if (copy.countWord != nullptr)
    munmap(const_cast<char*>(reinterpret_cast<const char*>(copy.countWord) - kCountAt), kCountFileSize);
  copy.countWord = nullptr;
}

// Maps the count's word once the kept lock file holds one; writers only ever grow the file, so a
// word once there stays.
void mapCount(HiveCopy& copy) {
  struct stat status {};
  if (copy.countFile < 0 || copy.countWord != nullptr || fstat(copy.countFile, &status) != 0 ||
      status.st_size < static_cast<off_t>(kCountFileSize))
    return;
  void* mapped = mmap(nullptr, kCountFileSize, PROT_READ, MAP_SHARED, copy.countFile, 0);
  if (mapped != MAP_FAILED)
    copy.countWord = reinterpret_cast<const uint64_t*>(static_cast<const char*>(mapped) + kCountAt);
}

// Keeps the copy's own descriptor on the lock file the caller holds (lockFd, -1 when none). It is
// opened apart: a duplicate would share, and so keep, the caller's lock.
void keepCountFile(HiveCopy& copy, const std::string& lockPath, int lockFd) {
  if (copy.countFile < 0 || lockFd < 0 || !sameFile(copy.countFile, lockFd)) {
    unmapCount(copy);
    closeKept(copy.countFile);
    if (lockFd < 0) return;
    const int file = open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    copy.countFile = file >= 0 && sameFile(file, lockFd) ? file : -1;
    if (file >= 0 && copy.countFile < 0) ::close(file);
  }
  mapCount(copy);
}

// Brings the copy up to the files; the caller holds the hive's file lock when there is one, and
// the copy's lock alone.
int32_t refresh(HiveCopy& copy, const std::string& path, int lockFd) {
  const bool wasValid = copy.valid;
  const uint64_t appliedBefore = copy.log.end;
  keepCountFile(copy, path + ".lock", lockFd);
  const uint64_t changes = readChangeCount(lockFd);
  FileIdentity current;
  if (!FileIdentity::at(path, current)) {
    copy.forget();
    return failFromErrno();
  }
  bool same = copy.valid && copy.file == path && copy.identity == current;
  if (same && !copy.mayRepeat && copy.changes == changes) {
    FileIdentity log;
    if (FileIdentity::at(logFile(path), log) && log == copy.log.identity) return Registry::Success;
  }
  if (same && copy.mayRepeat) {
    const int64_t readAt = wallClockNanoseconds();
    std::string text;
    FileIdentity identity;
    const int32_t read = readFile(path, text, identity);
    if (read != Registry::Success) {
      copy.forget();
      return read;
    }
    same = identity == current && text == copy.text;
    copy.mayRepeat = timesMayRepeat(identity, readAt);
    copy.text = copy.mayRepeat ? std::move(text) : std::string();
  }
  bool reload = !same;
  if (same) {
    const int32_t status = readLog(copy, path, false, reload);
    if (status != Registry::Success) {
      copy.forget();
      return status;
    }
  }
  const bool reloaded = reload;
  if (reload) {
    const int64_t readAt = wallClockNanoseconds();
    std::string text;
    FileIdentity identity;
    int32_t status = readFile(path, text, identity);
    if (status != Registry::Success) {
      copy.forget();
      return status;
    }
    Key root;
    size_t badLine = 0;
    if (!hive::parse(text, root, badLine)) {
      // A damaged file is read again each time, until a person mends it.
      copy.forget();
      setLastError(EILSEQ);
      return Registry::InvalidData;
    }
    copy.root = std::move(root);
    copy.file = path;
    copy.generation = hive::generationOf(text);
    copy.identity = identity;
    copy.mayRepeat = timesMayRepeat(identity, readAt);
    copy.text = copy.mayRepeat ? std::move(text) : std::string();
    status = readLog(copy, path, true, reload);
    if (status != Registry::Success) {
      copy.forget();
      return status;
    }
  }
  copy.valid = true;
  copy.changes = changes;
  copy.checkedAt.store(coarseNow(), std::memory_order_relaxed);
  if (!wasValid || reloaded || copy.log.end != appliedBefore) copy.stamp = newStamp();
  return Registry::Success;
}

template <typename Read>
int32_t readHive(Registry::Hive hive, Read read) {
  const HiveLocation where = locate(hive);
  HiveCopy& copy = copyOf(hive);
  {
    std::shared_lock<std::shared_mutex> guard(copy.lock);
    if (isCurrent(copy, where.file)) return read(copy.root);
  }
  // Without a lock file nobody has written yet, or the folder is not ours to write: the rename on
  // every write keeps an unlocked read whole all the same.
  FileDescriptor lock(open((where.file + ".lock").c_str(), O_RDONLY | O_CLOEXEC));
  if (lock.valid() && !lockFile(lock.get(), LOCK_SH)) return failFromErrno();
  std::unique_lock<std::shared_mutex> guard(copy.lock);
  const int32_t status = refresh(copy, where.file, lock.get());
  if (status != Registry::Success) return status;
  return read(copy.root);
}

// Appends one record to the log; a log of another generation, or none, is started over, and what
// a writer that died left after the last whole record is cut off first.
int32_t appendToLog(HiveCopy& copy, const std::string& record) {
  LogState& log = copy.log;
  // The copy's log is the file at the log's path (refresh saw to it); the kept one may be older.
  if (copy.logFile >= 0 && (!log.identity.exists || copy.logKept.device != log.identity.device ||
                            copy.logKept.inode != log.identity.inode))
    closeKept(copy.logFile);
  if (copy.logFile < 0) {
    copy.logFile = open(logFile(copy.file).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, copy.identity.mode);
    if (copy.logFile < 0) return failFromErrno();
  }
  const int fd = copy.logFile;
  const bool fresh = !log.identity.exists || !log.belongs;
  const off_t at = fresh ? 0 : static_cast<off_t>(log.end);
  const std::string bytes = fresh ? hivelog::header(copy.generation) + record : record;
  if (fresh || log.identity.size > at) {
    if (ftruncate(fd, at) != 0) return failFromErrno();
  }
  if (fresh && fchmod(fd, copy.identity.mode) != 0) return failFromErrno();
  if (!writeAllAt(fd, bytes, at)) {
    const int32_t status = failFromErrno();
    if (ftruncate(fd, at) != 0) {
      // The torn record stays; readers stop before it and the next append cuts it off.
    }
    return status;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) return failFromErrno();
  log.identity = FileIdentity::of(status);
  copy.logKept = log.identity;
  log.belongs = true;
  log.generation = copy.generation;
  log.end = static_cast<uint64_t>(at) + bytes.size();
  return Registry::Success;
}

// Writes the hive whole in the next generation and removes the log that it now holds.
int32_t foldLog(HiveCopy& copy, const HiveLocation& where) {
  const uint64_t generation = std::max(copy.generation, copy.log.generation) + 1;
  std::string text = hive::serialize(copy.root, generation);
  int32_t status = storeHive(where, text);
  if (status != Registry::Success) return status;
  // A log left behind is of an older generation: nobody applies it, the next append replaces it.
  unlink(logFile(where.file).c_str());
  closeKept(copy.logFile);
  FileIdentity written;
  FileIdentity log;
  if (!FileIdentity::at(where.file, written) || !FileIdentity::at(logFile(where.file), log)) return failFromErrno();
  copy.generation = generation;
  copy.identity = written;
  copy.mayRepeat = timesMayRepeat(written, wallClockNanoseconds());
  copy.text = copy.mayRepeat ? std::move(text) : std::string();
  copy.log = LogState();
  copy.log.identity = log;
  return Registry::Success;
}

// A hive that is missing or written by hand is written whole; so is one whose log would grow
// larger than the hive.
bool mustFold(const HiveCopy& copy, size_t recordSize) {
  if (!copy.identity.exists || copy.generation == 0) return true;
  const uint64_t logSize = copy.log.belongs ? copy.log.end : hivelog::header(copy.generation).size();
  return logSize + recordSize > std::max<uint64_t>(static_cast<uint64_t>(copy.identity.size), kLogFloor);
}

// write(copy, where, lockFd) runs with the hive's file lock held and the copy brought up to it.
template <typename Write>
int32_t writeHive(Registry::Hive hive, Write write) {
  const HiveLocation where = locate(hive);
  const std::string lockPath = where.file + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, where.fileMode);
  if (lockFd < 0 && errno == ENOENT) {
    // The first change of all: the folders are made on the way.
    const int32_t made = makeFolders(where.folder, where.folderMode);
    if (made != Registry::Success) return made;
    lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, where.fileMode);
  }
  FileDescriptor lock(lockFd);
  if (!lock.valid() || !lockFile(lock.get(), LOCK_EX)) return failFromErrno();
  HiveCopy& copy = copyOf(hive);
  std::unique_lock<std::shared_mutex> guard(copy.lock);
  // A damaged hive is left alone for a person to mend: rewriting it would lose what it holds.
  const int32_t status = refresh(copy, where.file, lock.get());
  if (status != Registry::Success) return status;
  if (copy.identity.mode == 0) copy.identity.mode = where.fileMode;
  const int32_t written = write(copy, where, lock.get());
  // The first change gave the lock file its word.
  mapCount(copy);
  return written;
}

// Counted before the write: a reader that sees the change sees the new count too. fileWrite
// writes the files; when it fails, what the copy holds may not be the files'.
template <typename FileWrite>
int32_t countedWrite(HiveCopy& copy, int lockFd, FileWrite fileWrite) {
  const uint64_t changes = copy.changes + 1;
  const int32_t status = writeChangeCount(lockFd, changes) ? fileWrite() : failFromErrno();
  if (status != Registry::Success) {
    copy.forget();
    return status;
  }
  copy.changes = changes;
  copy.stamp = newStamp();
  return Registry::Success;
}

// check(root, change, changed) checks the change against the hive and sets changed (and change)
// when there is something to write.
template <typename Check>
int32_t changeHive(Registry::Hive hive, Check check) {
  return writeHive(hive, [&](HiveCopy& copy, const HiveLocation& where, int lockFd) {
    hive::Change change;
    bool changed = false;
    const int32_t status = check(copy.root, change, changed);
    if (status != Registry::Success || !changed) return status;
    hive::apply(copy.root, change);
    const std::string record = hivelog::record(hive::changeText(change));
    return countedWrite(copy, lockFd, [&] {
      return mustFold(copy, record.size()) ? foldLog(copy, where) : appendToLog(copy, record);
    });
  });
}

template <typename Read>
int32_t readKey(Registry::Hive hive, const std::string& path, Read read) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return Registry::FileNotFound;
  return readHive(hive, [&](Key& root) {
    Key* key = hive::find(root, names);
    return key == nullptr ? Registry::FileNotFound : read(*key);
  });
}

int32_t readValue(Registry::Hive hive, const std::string& path, const std::string& name, Registry::Value& out) {
  return readKey(hive, path, [&](Key& key) {
    const hive::NamedValue* entry = key.findValue(name);
    if (entry == nullptr) return Registry::FileNotFound;
    out = entry->value;
    return Registry::Success;
  });
}

}  // namespace

std::string Registry::hiveFile(Hive hive) { return locate(hive).file; }

namespace registrytest {

int32_t foldLog(Registry::Hive hive) {
  return writeHive(hive, [](HiveCopy& copy, const HiveLocation& where, int lockFd) {
    if (!copy.log.identity.exists) return static_cast<int32_t>(Registry::Success);
    return countedWrite(copy, lockFd, [&] { return foldLog(copy, where); });
  });
}

}  // namespace registrytest

uint64_t Registry::stamp(Hive hive) {
  uint64_t stamp = 0;
  readHive(hive, [&](Key&) {
    stamp = copyOf(hive).stamp;
    return Success;
  });
  return stamp;
}

int32_t Registry::keyExists(Hive hive, const std::string& path) {
  return readKey(hive, path, [](Key&) { return Success; });
}

int32_t Registry::createKey(Hive hive, const std::string& path) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return InvalidParameter;
  return changeHive(hive, [&](Key& root, hive::Change& change, bool& changed) {
    changed = hive::find(root, names) == nullptr;
    change = {hive::Change::CreateKey, names, {}};
    return Success;
  });
}

int32_t Registry::deleteKey(Hive hive, const std::string& path) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names) || names.empty()) return InvalidParameter;
  return changeHive(hive, [&](Key& root, hive::Change& change, bool& changed) {
    if (hive::find(root, names) == nullptr) return FileNotFound;
    change = {hive::Change::DeleteKey, names, {}};
    changed = true;
    return Success;
  });
}

int32_t Registry::queryValue(Hive hive, const std::string& path, const std::string& name, Value& out) {
  return readValue(hive, path, name, out);
}

int32_t Registry::setValue(Hive hive, const std::string& path, const std::string& name, const Value& value) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return InvalidParameter;
  return changeHive(hive, [&](Key&, hive::Change& change, bool& changed) {
    change = {hive::Change::SetValue, names, {name, value}};
    changed = true;
    return Success;
  });
}

int32_t Registry::deleteValue(Hive hive, const std::string& path, const std::string& name) {
  std::vector<std::string> names;
  if (!hive::splitPath(path, names)) return FileNotFound;
  return changeHive(hive, [&](Key& root, hive::Change& change, bool& changed) {
    Key* key = hive::find(root, names);
    if (key == nullptr || key->findValue(name) == nullptr) return FileNotFound;
    change = {hive::Change::DeleteValue, names, {name, {}}};
    changed = true;
    return Success;
  });
}

int32_t Registry::enumKey(Hive hive, const std::string& path, uint32_t index, std::string& name) {
  return readKey(hive, path, [&](Key& key) {
    if (index >= key.subkeys.size()) return NoMoreItems;
    auto it = key.subkeys.begin();
    std::advance(it, index);
    name = it->second->name;
    return Success;
  });
}

int32_t Registry::enumValue(Hive hive, const std::string& path, uint32_t index, std::string& name, Value& value) {
  return readKey(hive, path, [&](Key& key) {
    if (index >= key.values.size()) return NoMoreItems;
    name = key.values[index].name;
    value = key.values[index].value;
    return Success;
  });
}

int32_t Registry::subKeys(Hive hive, const std::string& path, std::vector<std::string>& names) {
  return readKey(hive, path, [&](Key& key) {
    names.clear();
    for (const auto& [unused, child] : key.subkeys) names.push_back(child->name);
    return Success;
  });
}

int32_t Registry::queryString(Hive hive, const std::string& path, const std::string& name, std::string& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if (value.type != REG_SZ && value.type != REG_EXPAND_SZ) return InvalidData;
  // Text stored with its terminator (or anything after one) ends at the first NUL.
  std::string text(value.data.begin(), value.data.end());
  out = text.substr(0, text.find('\0'));
  return Success;
}

int32_t Registry::queryDword(Hive hive, const std::string& path, const std::string& name, uint32_t& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if ((value.type != REG_DWORD && value.type != REG_DWORD_BIG_ENDIAN) || value.data.size() != 4) return InvalidData;
  const bool bigEndian = value.type == REG_DWORD_BIG_ENDIAN;
  uint32_t number = 0;
  for (size_t i = 0; i < 4; ++i) number = (number << 8) | value.data[bigEndian ? i : 3 - i];
  out = number;
  return Success;
}

int32_t Registry::queryMultiString(Hive hive, const std::string& path, const std::string& name,
                                   std::vector<std::string>& out) {
  Value value;
  const int32_t status = readValue(hive, path, name, value);
  if (status != Success) return status;
  if (value.type != REG_MULTI_SZ) return InvalidData;
  std::vector<std::string> strings;
  const std::string text(value.data.begin(), value.data.end());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    strings.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  out = std::move(strings);
  return Success;
}

int32_t Registry::setString(Hive hive, const std::string& path, const std::string& name, const std::string& text,
                            uint32_t type) {
  if (type != REG_SZ && type != REG_EXPAND_SZ) return InvalidParameter;
  return setValue(hive, path, name, Value{type, std::vector<uint8_t>(text.begin(), text.end())});
}

int32_t Registry::setDword(Hive hive, const std::string& path, const std::string& name, uint32_t value) {
  Value stored{REG_DWORD, std::vector<uint8_t>(4)};
  for (size_t i = 0; i < 4; ++i) stored.data[i] = static_cast<uint8_t>(value >> (8 * i));
  return setValue(hive, path, name, stored);
}

int32_t Registry::setMultiString(Hive hive, const std::string& path, const std::string& name,
                                 const std::vector<std::string>& strings) {
  Value value{REG_MULTI_SZ, {}};
  for (const std::string& text : strings) {
    // A NUL inside one string would split it in two on the way back.
    if (text.find('\0') != std::string::npos) return InvalidParameter;
    value.data.insert(value.data.end(), text.begin(), text.end());
    value.data.push_back(0);
  }
  return setValue(hive, path, name, value);
}

}  // namespace platform
