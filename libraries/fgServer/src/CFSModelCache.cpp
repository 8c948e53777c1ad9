/*
 * Hands out loaded models by path, loading a file on first demand and sharing the result after
 * that. A request first tries its own spelling, which leads through spellings_ to a canonical path
 * and on to entries_; failing that, the path is resolved, then looked up or loaded. Both maps are
 * used under lock_. The caller gets an entry with one use taken and must release it, because a
 * purge or forced reload drops an entry only at a use count of 0.
 */
#include "CFSModelCache.h"

#include <sys/stat.h>

#include <vector>

#include "CFSModelEntry.h"
#include "FCMessageIds.h"
#include "IFGModel.h"
#include "UFCUtility.h"
#include "UFGFileInput.h"
#include "UFGModelFactory.h"
#include "UFSModelPath.h"

namespace {

// Gives the mutex back on every way out of a scope, including the early returns and exceptions of
// a load.
class CacheLock {
 public:
  explicit CacheLock(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~CacheLock() { mutex_.release(); }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  CCOMutex& mutex_;
};

// Spellings kept at most: each request may spell a path anew.
constexpr size_t kMaxSpellings = 1024;

bool regularFileTime(const std::string& path, std::time_t& modificationTime) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  modificationTime = status.st_mtime;
  return true;
}

}  // namespace

CFSModelCache::CFSModelCache(int cleanerPeriod, int cleanerStep) : cleaner_(this, cleanerPeriod, cleanerStep) {}

CFSModelCache::~CFSModelCache() {
  try {
    stopCleaner();
  } catch (...) {
  }
}

IFSModelEntry* CFSModelCache::getModelEntry(const std::string& path, ICOErrorHandler& handler, bool forceReload) {
  if (!forceReload) {
    IFSModelEntry* known = nullptr;
    {
      CacheLock guard(lock_);
      // The use is taken while the lock is held, so a purge that runs during the folder check
      // below cannot delete the entry.
      known = findBySpelling(path);
    }
    // The setting may have changed since: the folders are checked on every request, outside the
    // lock that every request takes.
    if (known != nullptr) {
      if (UFSModelPath::isAllowed(known->getPath())) return known;
      known->release();
    }
  }
  // One file is one entry however the request spells it; files outside the application folders
  // are treated as missing.
  std::string canonical;
  if (!UFSModelPath::resolve(path, canonical)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_FILE_NOT_FOUND, path.c_str());
    return nullptr;
  }

  // Held through the load: a second request for the same file waits here, then finds the entry
  // instead of loading it again.
  CacheLock guard(lock_);
  if (!cleaner_.isStarted()) cleaner_.start();
  const auto found = entries_.find(canonical);
  if (found != entries_.end()) {
    // A forced reload of a model in use is silently not done.
    if (!forceReload || found->second->getUseCount() != 0) {
      found->second->addRef();
      rememberSpelling(path, canonical);
      return found->second.get();
    }
    // Dropped before the load, so a load that fails leaves no entry and the next request tries
    // again.
    entries_.erase(found);
  }

  // Read before the load: if the file changes while it is being loaded, the entry carries the
  // older time and a later purge drops it once idle.
  std::time_t modificationTime = 0;
  if (!regularFileTime(canonical, modificationTime)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_FILE_NOT_FOUND, path.c_str());
    return nullptr;
  }
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  if (!UFGFileInput::load(canonical, *model, handler)) return nullptr;
  if (!model->isDeployable()) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, 9, path.c_str());
    return nullptr;
  }
  auto entry = std::make_unique<CFSModelEntry>(canonical, model.release(), modificationTime, lock_);
  CFSModelEntry* result = entry.get();
  entries_.emplace(canonical, std::move(entry));
  result->addRef();
  rememberSpelling(path, canonical);
  return result;
}

IFSModelEntry* CFSModelCache::findBySpelling(const std::string& path) {
  const auto spelling = spellings_.find(path);
  if (spelling == spellings_.end()) return nullptr;
  const auto found = entries_.find(spelling->second);
  if (found == entries_.end()) {
    spellings_.erase(spelling);
    return nullptr;
  }
  if (!cleaner_.isStarted()) cleaner_.start();
  found->second->addRef();
  return found->second.get();
}

// At 1024 spellings a new one is not kept: its request is still served, but the path is resolved
// each time. A known spelling can still be given a new canonical path.
void CFSModelCache::rememberSpelling(const std::string& path, const std::string& canonical) {
  if (spellings_.size() < kMaxSpellings || spellings_.count(path) != 0) spellings_[path] = canonical;
}

void CFSModelCache::forgetMovedSpellings() {
  std::map<std::string, std::string> known;
  {
    CacheLock guard(lock_);
    known = spellings_;
  }
  // Resolved without the lock: requests go on meanwhile.
  std::vector<std::string> moved;
  for (const auto& [path, canonical] : known) {
    std::string now;
    if (!UFSModelPath::resolve(path, now) || now != canonical) moved.push_back(path);
  }
  CacheLock guard(lock_);
  for (const std::string& path : moved) spellings_.erase(path);
  for (auto it = spellings_.begin(); it != spellings_.end();)
    it = entries_.count(it->second) == 0 ? spellings_.erase(it) : std::next(it);
}

void CFSModelCache::purgeStaleModels() {
  UFSModelPath::forgetFolders();
  {
    CacheLock guard(lock_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      std::time_t modificationTime = 0;
      // Any difference counts, so a file put back with an older time is stale too: loaded at 200
      // and now at 100, it goes. A model in use stays until a run finds it idle.
      const bool stale = it->second->getUseCount() == 0 &&
                         (!regularFileTime(it->first, modificationTime) ||
                          modificationTime != it->second->getModificationTime());
      it = stale ? entries_.erase(it) : std::next(it);
    }
  }
  forgetMovedSpellings();
}

// Call this without holding lock_: it waits for the cleaner, whose purge takes that lock.
void CFSModelCache::stopCleaner() {
  if (cleaner_.isStarted()) cleaner_.stop();
}

void CFSModelCache::requestCleanerStop() { cleaner_.requestStop(); }

size_t CFSModelCache::size() {
  CacheLock guard(lock_);
  return entries_.size();
}
