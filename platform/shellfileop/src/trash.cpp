// The user's trash as the freedesktop.org trash layout has it: files/<name> holds what was deleted,
// info/<name>.trashinfo where it came from and when.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/shellfileop.h"

namespace platform {

namespace {

std::string homeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.local/share/Trash";
}

int makeFolders(const std::string& path, mode_t mode) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) return 0;
  }
}

// A trash folder must be a real folder of ours, never a link someone else planted.
bool usableTrashFolder(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

int prepareTrash(const std::string& trash) {
  if (int status = makeFolders(trash, 0700)) return status;
  if (!usableTrashFolder(trash)) return EACCES;
  for (const char* sub : {"/files", "/info"}) {
    std::string path = trash + sub;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (!usableTrashFolder(path)) return EACCES;
  }
  return 0;
}

dev_t deviceOf(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_dev : static_cast<dev_t>(-1);
}

// The absolute form of a path without resolving its last component (a link is trashed as a link).
std::string absolutePath(const std::string& path, int* status) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) {
    *status = EINVAL;
    return {};
  }
  size_t slash = path.find_last_of('/', end);
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                                 end - (slash == std::string::npos ? 0 : slash + 1) + 1);
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) {
    *status = errno;
    return {};
  }
  std::string result = real;
  std::free(real);
  if (name == "." || name == "..") {
    *status = EINVAL;
    return {};
  }
  return (result == "/" ? "" : result) + "/" + name;
}

// The mount point of the file system that holds path: the highest folder on the same device.
std::string topDirectory(const std::string& absolute) {
  dev_t device = deviceOf(absolute);
  std::string top = absolute;
  while (top.size() > 1) {
    size_t slash = top.find_last_of('/');
    std::string parent = slash == 0 ? "/" : top.substr(0, slash);
    if (deviceOf(parent) != device) break;
    top = parent;
  }
  return top;
}

std::string escapePath(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string deletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

int writeAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return put < 0 ? errno : EIO;
    done += static_cast<size_t>(put);
  }
  return 0;
}

// Claims a name in info/ with O_EXCL, so two deletes of equal names never share an entry, then
// moves the file under that name into files/.
int trashInto(const std::string& trash, const std::string& absolute, const std::string& recordedPath) {
  std::string base = absolute.substr(absolute.find_last_of('/') + 1);
  for (int n = 1;; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string info = trash + "/info/" + name + ".trashinfo";
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    std::string text = "[Trash Info]\nPath=" + escapePath(recordedPath) + "\nDeletionDate=" + deletionDate() + "\n";
    int status = writeAll(fd, text);
    if (status == 0 && ::fsync(fd) != 0) status = errno;
    if (::close(fd) != 0 && status == 0) status = errno;
    std::string target = trash + "/files/" + name;
    struct stat st;
    if (status == 0 && ::lstat(target.c_str(), &st) == 0) {
      ::unlink(info.c_str());  // an orphan of an earlier crash holds this name: try the next
      continue;
    }
    if (status == 0 && ::rename(absolute.c_str(), target.c_str()) != 0) status = errno;
    if (status != 0) ::unlink(info.c_str());
    return status;
  }
}

}  // namespace

int moveToTrash(const std::string& path) {
  int status = 0;
  std::string absolute = absolutePath(path, &status);
  if (status != 0) return status;
  struct stat st;
  if (::lstat(absolute.c_str(), &st) != 0) return errno;

  std::string home = homeTrash();
  if (prepareTrash(home) == 0 && deviceOf(home) == st.st_dev) return trashInto(home, absolute, absolute);

  // Another file system: its own trash at the top folder, paths recorded relative to it.
  std::string top = topDirectory(absolute);
  std::string uid = std::to_string(::geteuid());
  std::string relative = absolute.substr(top == "/" ? 1 : top.size() + 1);
  std::string shared = (top == "/" ? "" : top) + "/.Trash";
  struct stat sharedStat;
  if (::lstat(shared.c_str(), &sharedStat) == 0 && S_ISDIR(sharedStat.st_mode) && (sharedStat.st_mode & S_ISVTX)) {
    std::string own = shared + "/" + uid;
    if (prepareTrash(own) == 0 && deviceOf(own) == st.st_dev) return trashInto(own, absolute, relative);
  }
  std::string own = (top == "/" ? "" : top) + "/.Trash-" + uid;
  if (prepareTrash(own) == 0 && deviceOf(own) == st.st_dev) return trashInto(own, absolute, relative);
  return EXDEV;  // no trash can take it without copying: leave it where it is
}

}  // namespace platform
