#pragma once

#include "ACOSleeperThread.h"

class CFDDmsConnectionPool;

// The DMS pool's cleaner thread: cleans the pool once a period.
class CFDPoolCleaner : public ACOSleeperThread {
 public:
  CFDPoolCleaner(CFDDmsConnectionPool* pool, int period, int step);
  // Stops the thread while this object can still do its work calls.
  ~CFDPoolCleaner() override;

 protected:
  void doWork() override;

 private:
  CFDDmsConnectionPool* pool_;
};
