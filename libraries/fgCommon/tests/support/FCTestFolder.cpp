/*
 * Makes a uniquely named folder under the system's temporary path, writes files into it and
 * removes the whole tree at the end.
 */
#include "FCTestFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

FCTestFolder::FCTestFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // When the folder cannot be made path_ stays empty, which tells the destructor to remove
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
}

FCTestFolder::~FCTestFolder() {
  // Taking the error code keeps remove_all from reporting a failure by an exception, which must
  // not leave a destructor.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::string FCTestFolder::writeFile(const std::string& name, const std::string& content) const {
  const fs::path full = fs::path(path_) / name;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << content;
  return full.string();
}
