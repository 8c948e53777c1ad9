#pragma once
// The threads that run plug-in calls, apart from the threads that serve the network.
//
// About as many calls run at once as the process has CPUs, since more only queue inside the
// servers' own locks; a call that has run for 200 ms is taken to be waiting (on a database, on
// the report product) and no longer counts, so calls that block do not hold up the others: while
// every worker is taken that way the pool grows, up to its cap. A call goes straight to the idle
// worker that finished last, through a flag of its own; a worker that finishes takes the next
// queued call without sleeping. A caller may also run a call on its own thread, which then counts
// as one of the pool's: that spares the hand-off to a worker and back.
#include <atomic>
#include <chrono>
#include <condition_variable>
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
  using Clock = std::chrono::steady_clock;

  // threads to start with, growing up to maxThreads; running: the calls that may run at once
  // before they count as waiting (0: the CPU count).
  WorkerPool(uint32_t threads, uint32_t maxThreads, uint32_t queueLength, uint32_t running = 0,
             Clock::duration waiting = std::chrono::milliseconds(200));
  ~WorkerPool();  // stops, waiting for the running calls
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Takes a place for one job: false when every worker is busy and the queue is full, or the pool
  // has stopped.
  bool reserve();
  // Runs a job on a place taken by reserve (at once, or queued until a worker may take it).
  void submit(PoolJob* job);
  // The same, but a job that may start at once runs on the calling thread before this returns.
  void runHere(PoolJob* job);
  // Finishes the queued jobs unrun, lets the running ones end and joins the workers; false when
  // calls still run at the deadline: their workers are let go, and the pool must outlive them.
  bool stop(Clock::time_point deadline = Clock::time_point::max());

 private:
  struct Worker {
    std::atomic<uint32_t> handed{0};  // kHanded: job (or the order to end) is set; kAsleep: waits for it
    PoolJob* job = nullptr;           // null with handed set: end
    Clock::time_point started;        // of its current job; under the pool's lock
    bool busy = false;
    std::thread thread;
  };
  // A call running on its caller's thread.
  struct Here {
    Clock::time_point started;
  };
  void work(Worker& self);
  // Under the lock, after a call ended: the next queued job for this worker (null for none, or
  // for any caller's thread), the jobs handed to other workers; whether the pool stops.
  bool ended(Worker* self, PoolJob*& next, std::vector<std::pair<Worker*, PoolJob*>>& handed);
  // Under the lock, for a job that cannot start on a thread of its own.
  void enqueue(PoolJob* job);
  void watchQueue();
  static PoolJob* await(Worker& self);
  static void hand(Worker& worker, PoolJob* job);
  // Under the lock: whether another call may start now (on a worker, or on its caller's thread).
  bool mayStart(Clock::time_point now, bool onWorker = true) const;
  // Under the lock, once mayStart: an idle worker, or a new one.
  Worker& takeWorker();
  Worker& spawn();
  void start(Worker& worker, Clock::time_point now);
  // Under the lock: hands queued jobs to idle workers while calls may start; the workers to wake.
  void dispatch(std::vector<std::pair<Worker*, PoolJob*>>& handed);

  const uint64_t places_;
  const uint32_t maxThreads_;
  const uint32_t running_;
  const Clock::duration waiting_;
  std::mutex lock_;
  std::condition_variable queued_;
  std::vector<Worker*> idle_;  // the last to finish at the back
  std::deque<PoolJob*> queue_;
  uint64_t taken_ = 0;  // queued and running
  uint32_t busy_ = 0;   // calls running, on workers and on callers' threads
  std::vector<Here*> here_;
  bool stopping_ = false;
  uint32_t live_ = 0;  // worker threads not yet ended
  std::condition_variable ended_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::thread watcher_;
};

}  // namespace platform::webhost
