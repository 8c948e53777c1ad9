/*
 * Runs a fixed number of workers that take task numbers from one shared queue. postTask() appends
 * a number and raises taskCount by one; a worker's routine() waits for that count in getTask(),
 * takes the front entry and hands it to processTask(). mutex guards the queue, which is made by
 * start() and dropped by endWorkers(). Task number 1 is reserved, as it ends the worker that takes
 * it.
 */
#include "TFThreadPool.h"

#include <unistd.h>

#include "TFGuard.h"
#include "TFThread.h"
#include "TFWorkerThread.h"

namespace {
constexpr unsigned long kStopTask = 1;
}

TFThreadPool::TFThreadPool(unsigned long count, unsigned long spare)
    : threadCount(count), reserved(spare) {
  if (threadCount == 0) {
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // Four processors give 2 * 4 + 2 = 10 workers; an unknown number counts as one and gives 4.
    threadCount = 2 * static_cast<unsigned long>(processors > 0 ? processors : 1) + 2;
  }
  workers.assign(threadCount, nullptr);
}

TFThreadPool::~TFThreadPool() {
  try {
    stop();
  } catch (...) {
  }
}

void TFThreadPool::start() {
  if (started) return;
  {
    TFGuard hold(mutex);
    tasks = std::make_unique<std::deque<unsigned long>>();
  }
  started = true;
  size_t made = 0;
  try {
    // All workers are made before the first one starts, so a failing createWorker leaves no thread
    // running.
    for (; made < threadCount; ++made) workers[made] = createWorker(this);
    for (size_t i = 0; i < threadCount; ++i) workers[i]->start();
  } catch (...) {
    // The workers already running end before the failure goes on.
    size_t running = 0;
    while (running < made && workers[running] && workers[running]->isStarted()) ++running;
    endWorkers(running);
    started = false;
    throw;
  }
}

// The count is posted under the mutex too, so that a stop that drops the queue also drops
// exactly its counts.
bool TFThreadPool::postTask(unsigned long task, unsigned long) {
  try {
    TFGuard hold(mutex);
    // Without a queue the pool is not running, and a count posted now would have no task behind
    // it.
    if (!tasks) return false;
    tasks->push_back(task);
    return taskCount.post(1);
  } catch (...) {
    return false;
  }
}

bool TFThreadPool::getTask(unsigned long*, unsigned long* task, unsigned long) {
  if (!taskCount.wait()) return false;
  try {
    TFGuard hold(mutex);
    if (!tasks || tasks->empty()) return false;
    if (task) *task = tasks->front();
    tasks->pop_front();
  } catch (...) {
    return false;
  }
  return true;
}

void TFThreadPool::waitForThreadCompletion() {
  for (TFThread* worker : workers)
    if (worker && worker->isStarted()) worker->join();
}

void TFThreadPool::endWorkers(size_t running) {
  // One stop task for each running worker. They go behind the tasks already queued, so those are
  // taken first, and a worker returns right after its stop task and cannot take a second.
  for (size_t i = 0; i < running; ++i) postTask(kStopTask, 0);
  for (size_t i = 0; i < running; ++i) workers[i]->join();
  for (TFThread*& worker : workers) {
    delete worker;
    worker = nullptr;
  }
  // Counts of tasks dropped with the queue must not reach the next start's workers.
  TFGuard hold(mutex);
  tasks.reset();
  while (taskCount.timedWait(0)) {
  }
}

void TFThreadPool::stop() {
  if (!started) return;
  endWorkers(threadCount);
  started = false;
}

TFWorkerThread::TFWorkerThread(TFThreadPool* owner) : TFThread(false, false), pool(owner) {}

TFWorkerThread::~TFWorkerThread() = default;

void TFWorkerThread::routine() {
  for (;;) {
    unsigned long spare = 0;
    unsigned long task = 0;
    bool got = pool->getTask(&spare, &task, ~0UL);
    if (got && task == kStopTask) return;
    // A failed getTask() is handed on as well, with got false and task 0, so processTask() has to
    // expect that.
    processTask(got, spare, task);
  }
}
