/*
 * Tests, creates, lists and deletes folders through POSIX calls and reports failure as false.
 * Creating a path works one component at a time through createDir, and removeDir recurses over the
 * two lists that readDir fills. No state is kept between calls, and what was created or deleted
 * before a failure is not undone.
 */
#include "SFDir.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
// g++ 12 warns falsely inside <regex> when sanitizers are on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <vector>

#include "SFPathRules.h"

namespace {

// Seconds since 1 January 1901, 00:00 UTC, the framework's time value.
constexpr unsigned long kSecondsFrom1901To1970 = 2177452800UL;

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void SFDir::stripTrailingSeparators(std::string& path, const char* replacement) {
  sfpath::stripTrailingSeparators(path, replacement ? replacement : "");
}

bool SFDir::exists(const char* path, unsigned short mode) {
  if (!path) return false;
  std::string stripped = path;
  stripTrailingSeparators(stripped, "");
  struct stat st {};
  if (stat(stripped.c_str(), &st) != 0) return false;
  // The file type must match exactly, while the permission bits in mode are a minimum: S_IFDIR |
  // 0700 accepts a folder with 0755, S_IFDIR | 0770 does not.
  if ((st.st_mode & S_IFMT) != (mode & S_IFMT)) return false;
  return (st.st_mode & mode & 07777) == (mode & 07777u);
}

bool SFDir::createDir(const char* path) {
  if (!path || !*path) return false;
  // A folder already there counts as success; createPath relies on this when the whole path
  // exists.
  if (isFolder(path)) return true;
  std::string stripped = path;
  stripTrailingSeparators(stripped, "");
  return ::mkdir(stripped.c_str(), 0777) == 0;
}

bool SFDir::createPath(const char* path) {
  if (!path) return false;
  std::string text = path;
  size_t rootLength = sfpath::rootPrefixLength(text);
  std::vector<std::string> components;
  for (size_t at = rootLength; at < text.size();) {
    size_t end = text.find('/', at);
    // A component keeps the slashes after it, so that joining the components restores the path as
    // given.
    end = end == std::string::npos ? text.size() : text.find_first_not_of('/', end);
    if (end == std::string::npos) end = text.size();
    components.push_back(text.substr(at, end - at));
    at = end;
  }
  if (components.empty()) return false;
  std::string built = text.substr(0, rootLength) + components[0];
  // Skips the folders that exist, then creates from the first missing one on: for a/b/c with a/
  // present, a/b/ is made and then a/b/c.
  size_t next = 1;
  while (isFolder(built) && next < components.size()) built += components[next++];
  bool made = createDir(built.c_str());
  while (made && next < components.size()) {
    built += components[next++];
    made = createDir(built.c_str());
  }
  return made;
}

bool SFDir::createTempDir(const char* base, std::string& out) {
  if (!base) return false;
  std::string folder = base;
  stripTrailingSeparators(folder, "/");
  // mkdtemp replaces the six X characters in place, so they must end the name.
  folder += std::to_string(static_cast<unsigned long>(std::time(nullptr)) + kSecondsFrom1901To1970) + "XXXXXX";
  // mkdtemp never hands out a folder that existed before, and makes it for the owner only.
  if (!mkdtemp(folder.data())) return false;
  out = folder + "/";
  return true;
}

bool SFDir::removeDir(const char* path) {
  if (!path) return false;
  std::string folder = path;
  stripTrailingSeparators(folder, "/");
  std::list<std::string> files, dirs;
  if (!readDir(folder.c_str(), &files, nullptr, &dirs, nullptr)) return false;
  // The folder must be empty before rmdir. A link to a folder is listed by readDir as a file, so
  // the link itself is removed and its target left alone.
  for (const std::string& file : files)
    if (std::remove((folder + file).c_str()) != 0) return false;
  for (const std::string& dir : dirs)
    if (!removeDir((folder + dir).c_str())) return false;
  return ::rmdir(folder.c_str()) == 0;
}

bool SFDir::readDir(const char* path, std::list<std::string>* files, const char* filePattern,
                    std::list<std::string>* dirs, const char* dirPattern) {
  if ((!files && !dirs) || !path || !*path) return false;
  std::string folder = path;
  stripTrailingSeparators(folder, "");
  std::regex fileMatch, dirMatch;
  // Patterns are compiled before the folder is opened, so a bad one returns with no listing left
  // to close.
  try {
    fileMatch = std::regex(filePattern ? filePattern : "^.*$", std::regex::extended);
    dirMatch = std::regex(dirPattern ? dirPattern : "^.*$", std::regex::extended);
  } catch (const std::regex_error&) {
    return false;
  }
  DIR* listing = opendir(folder.c_str());
  if (!listing) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(listing);
  // readdir promises no order; sorting makes the result repeatable.
  std::sort(names.begin(), names.end());
  std::string prefix = sfpath::isBareRoot(folder) ? folder : folder + "/";
  for (const std::string& name : names) {
    struct stat st {};
    bool folderEntry = lstat((prefix + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folderEntry) {
      // The search matches anywhere in a name, so log also selects catalog unless the pattern is
      // anchored. Results are appended to what the list already holds.
      if (dirs && std::regex_search(name, dirMatch)) dirs->push_back(name);
    } else if (files && std::regex_search(name, fileMatch)) {
      files->push_back(name);
    }
  }
  return true;
}
