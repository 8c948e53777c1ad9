/*
 * Joins and classifies paths by the "/" character alone; the file system is not consulted, so
 * paths need not exist.
 */
#include "shell/modPath.h"

namespace modPath {

bool IsRelativePath(const std::string& path) { return !path.empty() && path.front() != '/'; }

std::string InFolder(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace modPath
