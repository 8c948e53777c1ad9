#pragma once
// A path in the long-path form of network file names.
#include <string>

class SFNetworkFileName {
 public:
  SFNetworkFileName() = default;
  explicit SFNetworkFileName(const std::string& name) : name(name) {}
  ~SFNetworkFileName() = default;

  std::string getLocalPath() const { return name; }
  // "\\?\" before a path that does not begin with a backslash; "?\UNC\" after the two leading
  // backslashes of a server path; a path with one leading backslash is kept.
  static std::string convertUNCPathToLocal(const std::string& path);

 private:
  std::string name;
};
