/*
 * Copies and deletes folder trees through open folder handles: below the starting folder each
 * entry is reached by its name relative to a handle, not by a full path. copyTree and removeTree
 * split a path into a parent handle and a last name, then pass both to the recursive copyAt and
 * removeAt. Those list a folder with entriesOf, take the entries in turn and stop at the first
 * error, which travels back up as an errno value. Entries handled before an error stay copied or
 * removed.
 */
#include "fileops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace platform::detail {

namespace {

// Reads all names before returning, so removeAt can delete entries without changing a folder that
// is still being read. A failed open sets *status and gives an empty list; success leaves *status
// alone, so callers start it at 0.
std::vector<std::string> entriesOf(int folderFd, int* status) {
  std::vector<std::string> names;
  // closedir also closes the descriptor under the stream, so the stream gets a duplicate and the
  // caller can go on using folderFd.
  int fd = ::dup(folderFd);
  DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
  if (!dir) {
    *status = errno;
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

int removeAt(int parentFd, const std::string& name) {
  struct stat st;
  if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // A link lands here too, even one to a folder, because the stat above describes the link itself.
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parentFd, name.c_str(), 0) == 0 ? 0 : errno;
  int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  int status = 0;
  for (const auto& entry : entriesOf(fd, &status)) {
    if (status != 0) break;
    status = removeAt(fd, entry);
  }
  ::close(fd);
  if (status != 0) return status;
  // AT_REMOVEDIR works only on an empty folder, so the entries have to go first.
  return ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

bool keepExisting(int destParent, const std::string& destName, bool replace, bool* skipped) {
  struct stat existing;
  if (replace || ::fstatat(destParent, destName.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *skipped = true;
  return true;
}

int copyFile(int sourceParent, const std::string& sourceName, int destParent, const std::string& destName,
             mode_t mode) {
  int in = ::openat(sourceParent, sourceName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  // For "b.htm" the first name tried is ".b.htm.fgcopy0", then ".b.htm.fgcopy1". Staying in the
  // target folder keeps the final rename on one file system.
  std::string temp = "." + destName + ".fgcopy";
  for (int n = 0;; ++n) {
    std::string candidate = temp + std::to_string(n);
    int out = ::openat(destParent, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (out < 0 && errno == EEXIST) continue;
    if (out < 0) {
      int status = errno;
      ::close(in);
      return status;
    }
    int status = 0;
    char buffer[1 << 16];
    for (;;) {
      ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) { status = errno; break; }
      if (got == 0) break;
      for (ssize_t done = 0; done < got;) {
        ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) { status = put < 0 ? errno : EIO; break; }
        done += put;
      }
      if (status != 0) break;
    }
    if (status == 0 && ::fsync(out) != 0) status = errno;
    // The first error wins: a failing close is reported only if nothing failed before it.
    if (::close(out) != 0 && status == 0) status = errno;
    ::close(in);
    // The umask may have cleared bits of the mode given to openat, so the mode is set again before
    // the file appears under its real name.
    if (status == 0 && ::fchmodat(destParent, candidate.c_str(), mode & 07777, 0) != 0) status = errno;
    if (status == 0 && ::renameat(destParent, candidate.c_str(), destParent, destName.c_str()) != 0) status = errno;
    if (status != 0) ::unlinkat(destParent, candidate.c_str(), 0);
    return status;
  }
}

int copyAt(int sourceParent, const std::string& sourceName, int destParent, const std::string& destName,
           bool replace, bool* skipped) {
  struct stat st;
  if (::fstatat(sourceParent, sourceName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Folders pass this check because they merge; their files and links are checked one by one in
  // the recursion.
  if (!S_ISDIR(st.st_mode) && keepExisting(destParent, destName, replace, skipped)) return 0;
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size) + 1, '\0');
    ssize_t n = ::readlinkat(sourceParent, sourceName.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    target.resize(static_cast<size_t>(n));
    // symlinkat fails on an existing name, so the old entry goes first. There may be none, so the
    // result is not checked.
    if (replace) ::unlinkat(destParent, destName.c_str(), 0);
    return ::symlinkat(target.c_str(), destParent, destName.c_str()) == 0 ? 0 : errno;
  }
  if (S_ISREG(st.st_mode)) return copyFile(sourceParent, sourceName, destParent, destName, st.st_mode);
  if (!S_ISDIR(st.st_mode)) return ENOTSUP;
  // EEXIST is accepted so that a tree can merge into a folder that is already there.
  if (::mkdirat(destParent, destName.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) return errno;
  int from = ::openat(sourceParent, sourceName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return errno;
  int to = ::openat(destParent, destName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (to < 0) {
    int status = errno;
    ::close(from);
    return status;
  }
  int status = 0;
  for (const auto& entry : entriesOf(from, &status)) {
    if (status != 0) break;
    status = copyAt(from, entry, to, entry, replace, skipped);
  }
  ::close(from);
  ::close(to);
  return status;
}

// Splits a path into an open handle of its folder and its last name.
int openParent(const std::string& path, std::string* name) {
  // Trailing slashes are skipped: "/a/b/" gives the name "b" and the folder "/a".
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return -1;
  size_t slash = path.find_last_of('/', end);
  *name = path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1) + 1);
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int copyTree(const std::string& source, const std::string& dest, bool replace, bool* skipped) {
  std::string sourceName, destName;
  int from = openParent(source, &sourceName);
  if (from < 0) return errno ? errno : EINVAL;
  int to = openParent(dest, &destName);
  if (to < 0) {
    int status = errno ? errno : EINVAL;
    ::close(from);
    return status;
  }
  int status = copyAt(from, sourceName, to, destName, replace, skipped);
  ::close(from);
  ::close(to);
  return status;
}

int removeTree(const std::string& path) {
  std::string name;
  int parent = openParent(path, &name);
  if (parent < 0) return errno ? errno : EINVAL;
  int status = removeAt(parent, name);
  ::close(parent);
  return status;
}

}  // namespace platform::detail
