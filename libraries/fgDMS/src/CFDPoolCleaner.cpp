#include "CFDPoolCleaner.h"

#include "CCOLogicException.h"
#include "CFDDmsConnectionPool.h"

CFDPoolCleaner::CFDPoolCleaner(CFDDmsConnectionPool* pool, int period, int step)
    : ACOSleeperThread(period, step), pool_(pool) {}

CFDPoolCleaner::~CFDPoolCleaner() {
  if (!isStarted()) return;
  try {
    stop();
  } catch (...) {
    // Called from its own work call: the base class lets the thread go.
  }
}

void CFDPoolCleaner::doWork() {
  if (pool_ == nullptr) throw CCOLogicException("CFDPoolCleaner", 26);
  pool_->cleanPool();
}
