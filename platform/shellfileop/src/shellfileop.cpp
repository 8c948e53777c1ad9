/*
 * Carries out a shell-style request made of an operation code, two NUL-separated name lists and
 * flag bits. shellFileOperation splits the lists and runs one Operation, whose dispatch deletes,
 * renames, or hands copies and moves to transfer and then transferOne. An error is thrown as a
 * Failure and turned into the result's status and text in run; sources finished before it stay
 * finished. Keeping something at the target is not an error: it only sets aborted_, which is
 * reported beside the status.
 */
#include "platform/shellfileop.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "fileops.h"

namespace platform {

using namespace fileop;

std::vector<std::string> splitNameList(std::string_view list) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\0', start);
    // Without a closing NUL the length of the view ends the last name, so "a\0b" of length 3 still
    // gives both names.
    if (end == std::string_view::npos) end = list.size();
    if (end == start) break;  // the empty name that ends the list
    names.emplace_back(list.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

namespace {

struct Failure {
  int status;
  std::string what;
};

bool hasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Trailing slashes do not count: "/x/y/" gives "y". A path of slashes alone, or an empty one,
// gives "/".
std::string baseName(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "/";
  size_t slash = path.find_last_of('/', end);
  return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  // stat follows links, so a link to a folder counts as a folder here, while exists uses lstat and
  // also finds a link whose target is gone.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A wildcard in the last component names every matching entry of its folder; FOF_FILESONLY keeps
// the files among them.
std::vector<std::string> expandSource(const std::string& source, bool filesOnly) {
  // A plain name comes back unchecked, even if it is missing or is a folder under filesOnly, so
  // callers test exists themselves.
  if (!hasWildcard(baseName(source))) return {source};
  size_t slash = source.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : source.substr(0, slash == 0 ? 1 : slash);
  std::string pattern = baseName(source);
  if (pattern == "*.*") pattern = "*";  // the shell's "every entry", dot or not
  std::vector<std::string> matches;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return matches;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // With no flags a leading dot is nothing special to fnmatch, so "*" matches hidden names as
    // well.
    if (::fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    std::string path = slash == std::string::npos ? name : joinPath(folder, name);
    if (filesOnly && isDirectory(path)) continue;
    matches.push_back(path);
  }
  return matches;
}

// The resolved form of a path whose last component need not exist yet.
std::string resolvedPath(const std::string& path) {
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string result = real;
    std::free(real);
    return result;
  }
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  char* real = ::realpath(folder.c_str(), nullptr);
  // An empty result means that not even the folder could be resolved; isInside then answers false.
  if (!real) return {};
  std::string result = std::string(real) + "/" + baseName(path);
  std::free(real);
  return result;
}

bool isInside(const std::string& path, const std::string& folder) {
  std::string pa = resolvedPath(path), pb = resolvedPath(folder);
  if (pa.empty() || pb.empty()) return false;
  // The check for '/' after the prefix keeps "/a/bc" from counting as inside "/a/b".
  return pa == pb || (pa.size() > pb.size() && pa.compare(0, pb.size(), pb) == 0 && pa[pb.size()] == '/');
}

// "name (2).ext", "name (3).ext", ... : the first that does not exist.
std::string collisionFreeName(const std::string& dest) {
  size_t slash = dest.find_last_of('/');
  std::string folder = slash == std::string::npos ? "" : dest.substr(0, slash + 1);
  std::string name = dest.substr(folder.size());
  size_t dot = name.find_last_of('.');
  // Only the last dot starts the extension, and a leading dot does not: "a.tar.gz" becomes "a.tar
  // (2).gz" and ".rc" becomes ".rc (2)".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 2;; ++n) {
    std::string candidate = folder + stem + " (" + std::to_string(n) + ")" + ext;
    if (!exists(candidate)) return candidate;
  }
}

class Operation {
 public:
  Operation(int32_t op, uint16_t flags) : op_(op), flags_(flags) {}

  FileOperationResult run(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    FileOperationResult result;
    try {
      dispatch(from, to);
    } catch (const Failure& failure) {
      result.status = failure.status;
      result.error = failure.what;
    }
    // Copied after a failure too, so a caller can see both an error and that something was kept.
    result.aborted = aborted_;
    return result;
  }

 private:
  [[noreturn]] static void fail(int status, const std::string& what) { throw Failure{status, what}; }

  void dispatch(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    if (from.empty()) fail(EINVAL, "no source names");
    switch (op_) {
      case FO_DELETE:
        for (const auto& source : from) {
          auto expanded = expandSource(source, flags_ & FOF_FILESONLY);
          // Only a plain name has to exist. A pattern without matches deletes nothing and still
          // succeeds.
          if (!hasWildcard(baseName(source)) && !exists(source)) fail(ENOENT, source);
          for (const auto& path : expanded) remove(path);
        }
        return;
      case FO_RENAME:
        if (from.size() != 1 || to.size() != 1) fail(EINVAL, "a rename takes one source and one target");
        if (!exists(from[0])) fail(ENOENT, from[0]);
        // rename would silently replace an existing file, so the target is checked first, whatever
        // the flags say.
        if (exists(to[0])) fail(EEXIST, to[0]);
        if (::rename(from[0].c_str(), to[0].c_str()) != 0) fail(errno, to[0]);
        return;
      case FO_COPY:
      case FO_MOVE:
        transfer(from, to);
        return;
      default:
        fail(EINVAL, "unknown file operation " + std::to_string(op_));
    }
  }

  void transfer(const std::vector<std::string>& from, const std::vector<std::string>& to) {
    if (to.empty()) fail(EINVAL, "no target names");
    // Pairing needs as many targets as sources and more than one of each; otherwise to[0] serves
    // every source.
    bool pairwise = (flags_ & FOF_MULTIDESTFILES) && to.size() == from.size() && to.size() > 1;
    for (size_t i = 0; i < from.size(); ++i) {
      if (!hasWildcard(baseName(from[i])) && !exists(from[i])) fail(ENOENT, from[i]);
      auto sources = expandSource(from[i], flags_ & FOF_FILESONLY);
      const std::string& target = pairwise ? to[i] : to[0];
      // A pattern means a folder target even if it matches just one file, so the outcome does not
      // depend on the number of matches.
      bool intoFolder = isDirectory(target) || sources.size() > 1 || (from.size() > 1 && !pairwise) ||
                        hasWildcard(baseName(from[i]));
      if (intoFolder && !isDirectory(target)) {
        // Creates the last component only; a missing parent folder makes the operation fail.
        if (::mkdir(target.c_str(), 0777) != 0 && errno != EEXIST) fail(errno, target);
      }
      for (const auto& source : sources) {
        std::string dest = intoFolder ? joinPath(target, baseName(source)) : target;
        transferOne(source, dest);
      }
    }
  }

  void transferOne(const std::string& source, std::string dest) {
    // Must come before any copying: a folder copied into itself would meet its own output while
    // being read.
    if (isDirectory(source) && isInside(dest, source)) fail(EINVAL, dest + " lies inside " + source);
    // Two folders do not collide, they merge; the files inside are then settled one by one during
    // the copy.
    if (exists(dest) && !(isDirectory(source) && isDirectory(dest))) {
      if (isInside(dest, source)) fail(EEXIST, dest);  // the same file
      if (flags_ & FOF_RENAMEONCOLLISION) {
        dest = collisionFreeName(dest);
      } else if (!(flags_ & FOF_NOCONFIRMATION)) {
        aborted_ = true;  // nobody to ask: keep what is there
        return;
      }
    }
    if (op_ == FO_MOVE) {
      bool merge = isDirectory(source) && isDirectory(dest);
      if (!merge) {
        // Within one file system a rename completes the move. EXDEV alone leads on to copying and
        // then removing the source, the way a merge takes from the start.
        if (::rename(source.c_str(), dest.c_str()) == 0) return;
        if (errno != EXDEV) fail(errno, dest);
      }
      // A source whose copy kept something that was there stays whole: nothing is lost.
      if (!copyTree(source, dest)) remove(source, /*permanently=*/true);
      return;
    }
    copyTree(source, dest);
  }

  // Returns whether something at the target was kept instead of replaced.
  bool copyTree(const std::string& source, const std::string& dest) {
    bool skipped = false;
    int status = detail::copyTree(source, dest, flags_ & FOF_NOCONFIRMATION, &skipped);
    // Recorded before the status check, since fail throws and the kept entry would go unreported.
    if (skipped) aborted_ = true;
    if (status != 0) fail(status, dest);
    return skipped;
  }

  void remove(const std::string& path, bool permanently = false) {
    // A moved source is removed for good even with FOF_ALLOWUNDO, because its contents now live at
    // the target.
    int status = !permanently && (flags_ & FOF_ALLOWUNDO) ? moveToTrash(path) : detail::removeTree(path);
    if (status != 0) fail(status, path);
  }

  int32_t op_;
  uint16_t flags_;
  bool aborted_ = false;
};

}  // namespace

FileOperationResult shellFileOperation(int32_t operation, std::string_view from, std::string_view to,
                                       uint16_t flags) {
  return Operation(operation, flags).run(splitNameList(from), splitNameList(to));
}

}  // namespace platform
