#pragma once

#include <map>
#include <memory>
#include <string>

#include "CCOMutex.h"
#include "CFSModelCleaner.h"

class CFSModelEntry;
class ICOErrorHandler;
class IFSModelEntry;

// The process-wide cache of loaded models, keyed by the model file's canonical path. The lock is
// held for lookups and loads only, never while a request serves a cached model. A path is resolved
// once as the requests spell it: the spelling leads to its entry until the cleaner finds that it
// leads elsewhere now, or the entry is dropped.
class CFSModelCache {
 public:
  // The cleaner runs every period ms and sees a stop request within step ms.
  explicit CFSModelCache(int cleanerPeriod = 60000, int cleanerStep = 1000);
  // Stops the cleaner when it still runs, then deletes every model.
  ~CFSModelCache();
  CFSModelCache(const CFSModelCache&) = delete;
  CFSModelCache& operator=(const CFSModelCache&) = delete;

  // The entry of the model file at path with one use taken, or null after reporting why: a path
  // that names no regular file, or a file outside the "Application Folders", is reported as
  // missing. forceReload loads the file afresh when no request uses the cached model.
  IFSModelEntry* getModelEntry(const std::string& path, ICOErrorHandler& handler, bool forceReload);
  // Drops the idle entries whose file has gone or changed.
  void purgeStaleModels();
  void stopCleaner();
  // Asks the cleaner to stop without waiting for it; stopCleaner waits.
  void requestCleanerStop();

  // Tests: the number of cached entries.
  size_t size();

 private:
  using Entries = std::map<std::string, std::unique_ptr<CFSModelEntry>>;

  // Under the lock: the entry a known spelling leads to, with one use taken.
  IFSModelEntry* findBySpelling(const std::string& path);
  void rememberSpelling(const std::string& path, const std::string& canonical);
  // Drops the spellings that lead elsewhere now or to no entry.
  void forgetMovedSpellings();

  Entries entries_;
  std::map<std::string, std::string> spellings_;  // as requested -> canonical
  CFSModelCleaner cleaner_;
  CCOMutex lock_;
};
