#pragma once

#include <string>

// Where a request's model path leads.
class UFSModelPath {
 public:
  // The canonical path of the regular file that path names, when the file may be served: it
  // exists, and when the "Application Folders" setting exists, lies inside one of them. False
  // otherwise; the caller reports the path as a missing file.
  static bool resolve(const std::string& path, std::string& canonical);
  // True when canonical lies inside folder (a folder, canonicalised here).
  static bool isInside(const std::string& canonical, const std::string& folder);
};
