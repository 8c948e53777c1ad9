#pragma once
// An abstract pool of worker threads fed with numeric task codes through a FIFO queue. The
// derived pool makes the workers (createWorker); task 1 ends the worker that takes it. A pool
// may be started again after a stop.
#include <deque>
#include <memory>
#include <vector>

#include "TFMutex.h"
#include "TFSemaphore.h"

class TFThread;

class TFThreadPool {
 public:
  // threadCount 0: twice the number of processors, plus 2.
  TFThreadPool(unsigned long threadCount, unsigned long reserved);
  TFThreadPool(const TFThreadPool&) = delete;
  TFThreadPool& operator=(const TFThreadPool&) = delete;
  // Stops the pool first. A derived pool's destructor calls stop itself, while its workers can
  // still reach it.
  virtual ~TFThreadPool();

  void start();
  // False on a pool that is not started.
  bool postTask(unsigned long task, unsigned long reserved);
  // Waits for a task; false when none could be taken.
  bool getTask(unsigned long* reserved, unsigned long* task, unsigned long reservedTimeout);
  void waitForThreadCompletion();
  // Every task posted before stop is handled first.
  void stop();

  bool isStarted() const { return started; }
  unsigned long getThreadCount() const { return threadCount; }

 protected:
  virtual TFThread* createWorker(TFThreadPool* pool) = 0;

 private:
  void endWorkers(size_t count);

  bool started = false;
  unsigned long threadCount;
  unsigned long reserved;
  std::unique_ptr<std::deque<unsigned long>> tasks;
  TFMutex mutex{false};
  std::vector<TFThread*> workers;
  TFSemaphore taskCount{0, 1024, nullptr};
};
