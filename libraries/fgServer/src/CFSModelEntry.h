#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "IFSModelEntry.h"

class CCOMutex;

// One loaded model of the cache. Owns its model; use counts change under the cache's lock only.
class CFSModelEntry : public IFSModelEntry {
 public:
  // Takes ownership of model.
  CFSModelEntry(const std::string& path, IFGModel* model, std::time_t modificationTime, CCOMutex& cacheLock);
  ~CFSModelEntry();
  CFSModelEntry(const CFSModelEntry&) = delete;
  CFSModelEntry& operator=(const CFSModelEntry&) = delete;

  const std::string& getPath() const override { return path_; }
  const std::string& getBaseDirectory() const override { return baseDirectory_; }
  const IFGModel* getModel() const override { return model_; }
  int release() override;

  // Under the cache's lock.
  void addRef() { ++useCount_; }
  int32_t getUseCount() const { return useCount_; }
  std::time_t getModificationTime() const { return modificationTime_; }

 private:
  IFGModel* model_;
  std::string path_;
  std::string baseDirectory_;
  int32_t useCount_ = 0;
  std::time_t modificationTime_;
  CCOMutex& cacheLock_;
};
