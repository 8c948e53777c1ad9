#pragma once

#include <string>

class IFGModel;

// A cached model as one request uses it, from CFSModelCache::getModelEntry to release. Entries
// are destroyed only by the cache, hence no virtual destructor.
class IFSModelEntry {
 public:
  // The canonical path of the model file; the cache's key.
  virtual const std::string& getPath() const = 0;
  // The model file's folder with its trailing "/": page files are looked up there.
  virtual const std::string& getBaseDirectory() const = 0;
  // Shared by every request using the entry: read only, never changed in place.
  virtual const IFGModel* getModel() const = 0;
  // Gives back one use; the remaining count. Releasing more often than obtained throws
  // CCOLogicException.
  virtual int release() = 0;

 protected:
  IFSModelEntry() = default;
  IFSModelEntry(const IFSModelEntry&) = default;
  IFSModelEntry& operator=(const IFSModelEntry&) = default;
  ~IFSModelEntry() = default;
};
