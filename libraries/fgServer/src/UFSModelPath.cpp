#include "UFSModelPath.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include "UFCProductKey.h"

namespace {

bool canonicalise(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  out = resolved.get();
  return true;
}

}  // namespace

bool UFSModelPath::resolve(const std::string& path, std::string& canonical) {
  std::string resolved;
  if (!canonicalise(path, resolved)) return false;
  std::vector<std::string> folders;
  if (UFCProductKey::getApplicationFolders(folders)) {
    bool inside = false;
    for (const std::string& folder : folders)
      if (isInside(resolved, folder)) {
        inside = true;
        break;
      }
    if (!inside) return false;
  }
  canonical = resolved;
  return true;
}

bool UFSModelPath::isInside(const std::string& canonical, const std::string& folder) {
  std::string root;
  if (!canonicalise(folder, root)) return false;
  if (root != "/") root += "/";
  return canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0;
}
