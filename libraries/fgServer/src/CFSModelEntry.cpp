/*
 * Ties a loaded model to its path and use count, and deletes the model with the entry.
 */
#include "CFSModelEntry.h"

#include "CCOLogicException.h"
#include "CCOMutex.h"
#include "IFGModel.h"
#include "UFCUtility.h"

CFSModelEntry::CFSModelEntry(const std::string& path, IFGModel* model, std::time_t modificationTime,
                             CCOMutex& cacheLock)
    : model_(model),
      path_(path),
      baseDirectory_(UFCUtility::getBaseDirectory(path)),
      modificationTime_(modificationTime),
      cacheLock_(cacheLock) {}

CFSModelEntry::~CFSModelEntry() { delete model_; }

int CFSModelEntry::release() {
  cacheLock_.acquire();
  // A release without a matching addRef() is refused before the count can go negative; the lock is
  // released by hand because the throw would leave it held.
  if (useCount_ <= 0) {
    cacheLock_.release();
    throw CCOLogicException("CFSModelEntry", __LINE__);
  }
  // Copied under the lock, so the caller gets the count its own release left.
  const int remaining = --useCount_;
  cacheLock_.release();
  return remaining;
}
