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
// held for lookups and loads only, never while a request serves a cached model.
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

  IFSModelEntry* loadEntry(const std::string& canonicalPath, ICOErrorHandler& handler);

  Entries entries_;
  CFSModelCleaner cleaner_;
  CCOMutex lock_;
};
