#pragma once
// The threads that run plug-in calls, apart from the threads that serve the network.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::webhost {

class PoolJob {
 public:
  // On a worker.
  virtual void run() = 0;
  // After run (ran) or when the pool stops before the job started (not ran); the job's place in
  // the pool is free again by then, and the pool never touches the job afterwards.
  virtual void finish(bool ran) = 0;

 protected:
  ~PoolJob() = default;
};

class WorkerPool {
 public:
  WorkerPool(uint32_t threads, uint32_t queueLength);
  ~WorkerPool();  // stops
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Takes a place for one job: false when every worker is busy and the queue is full, or the pool
  // has stopped.
  bool reserve();
  // Queues a job on a place taken by reserve.
  void submit(PoolJob* job);
  // Finishes the queued jobs unrun, lets the running ones end and joins the workers.
  void stop();

 private:
  void work();

  const uint32_t places_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<PoolJob*> queue_;
  uint32_t taken_ = 0;  // queued and running
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace platform::webhost
