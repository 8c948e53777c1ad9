#pragma once
// A worker of a TFThreadPool: takes tasks until it takes the stop task (1) and hands every other
// task to processTask.
#include "TFThread.h"

class TFThreadPool;

class TFWorkerThread : public TFThread {
 public:
  explicit TFWorkerThread(TFThreadPool* pool);
  ~TFWorkerThread() override;

 protected:
  void routine() override;
  virtual void processTask(bool gotTask, unsigned long reserved, unsigned long task) = 0;

  TFThreadPool* pool;
};
