#pragma once
// Folder operations: make one folder or a whole path, make a private temporary folder, remove a
// folder with everything in it, list a folder by regular expression, test an entry. Paths are
// POSIX; none of these raises.
#include <list>
#include <string>

class SFDir {
 public:
  // Unless path is a bare root, its trailing separators (possibly none) become replacement.
  static void stripTrailingSeparators(std::string& path, const char* replacement);
  // mode holds status bits: its type bits must equal the entry's, its permission bits must all be
  // set for the entry.
  static bool exists(const char* path, unsigned short mode);
  static bool createDir(const char* path);
  static bool createPath(const char* path);
  // A new folder below base, named by the current time and a random tail, readable by its owner
  // only; out is its path ending in "/".
  static bool createTempDir(const char* base, std::string& out);
  // Removes the folder with its files and subfolders; symbolic links are removed, not followed.
  static bool removeDir(const char* path);
  // Appends the names of the folder's files and subfolders that match the patterns (anywhere in
  // the name; null matches all), sorted by name. "." and ".." are never listed.
  static bool readDir(const char* path, std::list<std::string>* files, const char* filePattern,
                      std::list<std::string>* dirs, const char* dirPattern);
};
