#pragma once
#include <string>

// A temporary folder that is removed with the object.
class FCTestFolder {
 public:
  // The folder's name starts with prefix.
  explicit FCTestFolder(const std::string& prefix);
  ~FCTestFolder();
  FCTestFolder(const FCTestFolder&) = delete;
  FCTestFolder& operator=(const FCTestFolder&) = delete;
  // Ends in "/".
  const std::string& path() const { return path_; }
  // Writes the file (folders above it made) and returns its full path.
  std::string writeFile(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};
