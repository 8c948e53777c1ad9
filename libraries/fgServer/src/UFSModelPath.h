#pragma once

#include <string>

// Where a request's model path leads.
class UFSModelPath {
 public:
  // The canonical path of the regular file that path names, when the file may be served: it
  // exists, and isAllowed holds for it. False otherwise; the caller reports the path as a missing
  // file.
  static bool resolve(const std::string& path, std::string& canonical);
  // True when the canonical path of a file may be served: there is no "Application Folders"
  // setting, or it lies inside one of its folders.
  static bool isAllowed(const std::string& canonical);
  // The folders' canonical forms are kept while the setting is unchanged; this makes them be
  // worked out again (a folder may have been moved or relinked).
  static void forgetFolders();
};
