#include "CFSModelCache.h"

#include <sys/stat.h>

#include "CFSModelEntry.h"
#include "FCMessageIds.h"
#include "IFGModel.h"
#include "UFCUtility.h"
#include "UFGFileInput.h"
#include "UFGModelFactory.h"
#include "UFSModelPath.h"

namespace {

class CacheLock {
 public:
  explicit CacheLock(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~CacheLock() { mutex_.release(); }
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

 private:
  CCOMutex& mutex_;
};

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
  // One file is one entry however the request spells it; files outside the application folders
  // are treated as missing.
  std::string canonical;
  if (!UFSModelPath::resolve(path, canonical)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_FILE_NOT_FOUND, path.c_str());
    return nullptr;
  }

  CacheLock guard(lock_);
  if (!cleaner_.isStarted()) cleaner_.start();
  const auto found = entries_.find(canonical);
  if (found != entries_.end()) {
    // A forced reload of a model in use is silently not done.
    if (!forceReload || found->second->getUseCount() != 0) {
      found->second->addRef();
      return found->second.get();
    }
    entries_.erase(found);
  }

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
  return result;
}

void CFSModelCache::purgeStaleModels() {
  CacheLock guard(lock_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::time_t modificationTime = 0;
    const bool stale = it->second->getUseCount() == 0 &&
                       (!regularFileTime(it->first, modificationTime) ||
                        modificationTime != it->second->getModificationTime());
    it = stale ? entries_.erase(it) : std::next(it);
  }
}

void CFSModelCache::stopCleaner() {
  if (cleaner_.isStarted()) cleaner_.stop();
}

void CFSModelCache::requestCleanerStop() { cleaner_.requestStop(); }

size_t CFSModelCache::size() {
  CacheLock guard(lock_);
  return entries_.size();
}
