#pragma once

#include "ACOSleeperThread.h"

class CFSModelCache;

// Drops idle models whose file has changed or gone, once a period.
class CFSModelCleaner : public ACOSleeperThread {
 public:
  CFSModelCleaner(CFSModelCache* cache, int period, int step) : ACOSleeperThread(period, step), cache_(cache) {}

 protected:
  void doWork() override;

 private:
  CFSModelCache* cache_;
};
