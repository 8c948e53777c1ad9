/*
 * Resolves a model path to its canonical form and, when folders are configured, accepts it only
 * inside one of them. The folders' resolved forms are kept in one process-wide record guarded by a
 * reader-writer lock. A check first compares under the shared lock, and takes the exclusive lock
 * when the setting differs from the kept one or a folder has not resolved.
 */
#include "UFSModelPath.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "UFCProductKey.h"

namespace {

bool canonicalise(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  // Given a null buffer, realpath allocates the result with malloc, hence std::free as the
  // deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  out = resolved.get();
  return true;
}

// A folder's canonical form with its trailing "/", empty when it does not resolve.
std::string rootOf(const std::string& folder) {
  std::string root;
  if (!canonicalise(folder, root)) return {};
  if (root != "/") root += "/";
  return root;
}

// The root's trailing slash keeps "/srv/app/" from matching "/srv/apple/x".
bool under(const std::string& canonical, const std::string& root) {
  return !root.empty() && canonical.size() > root.size() && canonical.compare(0, root.size(), root) == 0;
}

// The setting as last read, and its folders resolved.
struct FolderRoots {
  std::shared_mutex lock;
  bool known = false;
  std::vector<std::string> folders;
  std::vector<std::string> roots;
};

FolderRoots& theRoots() {
  static FolderRoots roots;
  return roots;
}

}  // namespace

bool UFSModelPath::resolve(const std::string& path, std::string& canonical) {
  std::string resolved;
  if (!canonicalise(path, resolved) || !isAllowed(resolved)) return false;
  canonical = resolved;
  return true;
}

bool UFSModelPath::isAllowed(const std::string& canonical) {
  std::vector<std::string> folders;
  if (!UFCProductKey::getApplicationFolders(folders)) return true;
  FolderRoots& roots = theRoots();
  {
    // Every request comes here: while the setting stands and its folders resolve, they share.
    std::shared_lock<std::shared_mutex> guard(roots.lock);
    if (roots.known && roots.folders == folders) {
      bool allResolved = true;
      for (const std::string& root : roots.roots) {
        if (under(canonical, root)) return true;
        allResolved = allResolved && !root.empty();
      }
      // With an unresolved folder the answer is not final, so the check goes on to the exclusive
      // lock and tries that folder again.
      if (allResolved) return false;
    }
  }
  std::unique_lock<std::shared_mutex> guard(roots.lock);
  // Tested again because another thread may have refreshed the record between the two locks.
  if (!roots.known || roots.folders != folders) {
    roots.roots.clear();
    for (const std::string& folder : folders) roots.roots.push_back(rootOf(folder));
    roots.folders = std::move(folders);
    roots.known = true;
  }
  for (const std::string& root : roots.roots)
    if (under(canonical, root)) return true;
  // A folder that did not exist yet may have been made since.
  for (size_t i = 0; i < roots.roots.size(); ++i) {
    if (!roots.roots[i].empty()) continue;
    roots.roots[i] = rootOf(roots.folders[i]);
    if (under(canonical, roots.roots[i])) return true;
  }
  return false;
}

void UFSModelPath::forgetFolders() {
  FolderRoots& roots = theRoots();
  std::unique_lock<std::shared_mutex> guard(roots.lock);
  // The next isAllowed call that reads the setting rebuilds the record.
  roots.known = false;
}
