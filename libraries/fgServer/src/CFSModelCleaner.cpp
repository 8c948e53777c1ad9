/*
 * Has the cache drop its stale models on each pass, and throws if there is no cache.
 */
#include "CFSModelCleaner.h"

#include "CCOLogicException.h"
#include "CFSModelCache.h"

void CFSModelCleaner::doWork() {
  if (cache_ == nullptr) throw CCOLogicException("CFSModelCleaner", __LINE__);
  cache_->purgeStaleModels();
}
