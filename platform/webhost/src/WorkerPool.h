#pragma once
// The threads that run plug-in calls, apart from the threads that serve the network. A call goes
// straight to an idle worker, the one that finished last (its cache is warm and it may not even
// be asleep yet), through a flag of its own: no shared condition to queue on.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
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
  // Runs a job on a place taken by reserve (at once, or queued until a worker is free).
  void submit(PoolJob* job);
  // Finishes the queued jobs unrun, lets the running ones end and joins the workers.
  void stop();

 private:
  struct Worker {
    std::atomic<uint32_t> handed{0};  // 1: job (or the order to end) is set
    PoolJob* job = nullptr;           // null with handed set: end
    std::thread thread;
  };
  void work(Worker& self);
  static PoolJob* await(Worker& self);
  static void hand(Worker& worker, PoolJob* job);

  const uint32_t places_;
  std::mutex lock_;
  std::vector<Worker*> idle_;  // the last to finish first: it is the likeliest to be spinning
  std::deque<PoolJob*> queue_;
  uint32_t taken_ = 0;  // queued and running
  bool stopping_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace platform::webhost
