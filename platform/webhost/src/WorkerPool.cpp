#include "WorkerPool.h"

#include "HostConfig.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace platform::webhost {

WorkerPool::WorkerPool(uint32_t threads, uint32_t maxThreads, uint32_t queueLength, uint32_t running,
                       Clock::duration waiting)
    : places_(static_cast<uint64_t>(std::max(threads, maxThreads)) + queueLength),
      maxThreads_(std::max(threads, maxThreads)),
      running_(std::max(1u, running != 0 ? running : usableCpus())),
      waiting_(waiting) {
  workers_.reserve(threads);
  idle_.reserve(threads);
  std::lock_guard<std::mutex> guard(lock_);
  for (uint32_t i = 0; i < threads; ++i) idle_.push_back(&spawn());
  watcher_ = std::thread([this] { watchQueue(); });
}

WorkerPool::Worker& WorkerPool::spawn() {
  workers_.push_back(std::make_unique<Worker>());
  Worker& worker = *workers_.back();
  ++live_;
  worker.thread = std::thread([this, &worker] {
    work(worker);
    std::lock_guard<std::mutex> guard(lock_);
    if (--live_ == 0) ended_.notify_all();
  });
  return worker;
}

WorkerPool::Worker& WorkerPool::takeWorker() {
  if (idle_.empty()) return spawn();
  Worker* worker = idle_.back();
  idle_.pop_back();
  return *worker;
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::reserve() {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_ || taken_ >= places_) return false;
  ++taken_;
  return true;
}

bool WorkerPool::mayStart(Clock::time_point now, bool onWorker) const {
  if (busy_ >= maxThreads_) return false;
  if (onWorker && idle_.empty() && workers_.size() >= maxThreads_) return false;
  if (busy_ < running_) return true;  // the usual case, without a look at every call
  uint32_t fresh = 0;
  for (const auto& worker : workers_)
    if (worker->busy && now - worker->started < waiting_ && ++fresh >= running_) return false;
  for (const Here* here : here_)
    if (now - here->started < waiting_ && ++fresh >= running_) return false;
  return true;
}

void WorkerPool::start(Worker& worker, Clock::time_point now) {
  worker.busy = true;
  worker.started = now;
  ++busy_;
}

namespace {

constexpr uint32_t kHanded = 1;
constexpr uint32_t kAsleep = 2;

// The futex of a word that is a plain 32-bit integer underneath.
long futex(std::atomic<uint32_t>& word, int operation, uint32_t value) {
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);
  return syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), operation | FUTEX_PRIVATE_FLAG, value, nullptr,
                 nullptr, 0);
}

}  // namespace

// The waker makes a system call only for a worker that went to sleep: one that is still looking
// (it has just finished a call) sees the job at once.
void WorkerPool::hand(Worker& worker, PoolJob* job) {
  worker.job = job;
  if (worker.handed.exchange(kHanded, std::memory_order_acq_rel) == kAsleep) futex(worker.handed, FUTEX_WAKE, 1);
}

PoolJob* WorkerPool::await(Worker& self) {
  // A short look before sleeping, without yielding the CPU: yielding costs as much as sleeping.
  for (int spin = 0; spin < 64 && self.handed.load(std::memory_order_acquire) != kHanded; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (;;) {
    uint32_t state = self.handed.load(std::memory_order_acquire);
    if (state == kHanded) break;
    if (state == 0 && !self.handed.compare_exchange_weak(state, kAsleep, std::memory_order_acquire)) continue;
    futex(self.handed, FUTEX_WAIT, kAsleep);  // returns at once when no longer asleep
  }
  self.handed.store(0, std::memory_order_relaxed);
  return self.job;
}

void WorkerPool::submit(PoolJob* job) {
  Worker* worker = nullptr;
  const Clock::time_point now = Clock::now();  // outside the lock
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      --taken_;
    } else if (queue_.empty() && mayStart(now)) {
      worker = &takeWorker();
      start(*worker, now);
    } else {
      enqueue(job);
      return;
    }
  }
  if (worker == nullptr) {
    job->finish(false);  // the pool stopped between reserve and submit
    return;
  }
  hand(*worker, job);
}

void WorkerPool::enqueue(PoolJob* job) {
  queue_.push_back(job);
  if (queue_.size() == 1) queued_.notify_one();
}

void WorkerPool::runHere(PoolJob* job) {
  Here here{Clock::now()};
  bool stopped = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      --taken_;
      stopped = true;
    } else if (!queue_.empty() || !mayStart(here.started, false)) {
      // What would wait for a worker waits in the queue, where workers that finish find it.
      enqueue(job);
      return;
    } else {
      ++busy_;
      here_.push_back(&here);
    }
  }
  if (stopped) {
    job->finish(false);
    return;
  }
  job->run();
  PoolJob* next = nullptr;
  std::vector<std::pair<Worker*, PoolJob*>> handed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    std::erase(here_, &here);
    ended(nullptr, next, handed);
  }
  job->finish(true);
  for (const auto& [worker, queued] : handed) hand(*worker, queued);
}

bool WorkerPool::ended(Worker* self, PoolJob*& next, std::vector<std::pair<Worker*, PoolJob*>>& handed) {
  --taken_;
  --busy_;
  if (self != nullptr) self->busy = false;
  if (stopping_) {
    ended_.notify_all();
    return true;
  }
  if (self != nullptr && !queue_.empty()) {
    next = queue_.front();
    queue_.pop_front();
    start(*self, Clock::now());
  } else if (self != nullptr) {
    idle_.push_back(self);
  }
  dispatch(handed);  // calls that had waited for this one may start too
  return false;
}

void WorkerPool::dispatch(std::vector<std::pair<Worker*, PoolJob*>>& handed) {
  const Clock::time_point now = Clock::now();
  while (!queue_.empty() && mayStart(now)) {
    Worker& worker = takeWorker();
    start(worker, now);
    handed.emplace_back(&worker, queue_.front());
    queue_.pop_front();
  }
}

void WorkerPool::work(Worker& self) {
  PoolJob* job = await(self);
  std::vector<std::pair<Worker*, PoolJob*>> handed;
  while (job != nullptr) {
    job->run();
    PoolJob* next = nullptr;
    bool end = false;
    handed.clear();
    {
      // Free before the job completes, so that whoever sees its reply finds the place free.
      std::lock_guard<std::mutex> guard(lock_);
      end = ended(&self, next, handed);
    }
    job->finish(true);
    for (const auto& [worker, queued] : handed) hand(*worker, queued);
    if (end) return;
    job = next != nullptr ? next : await(self);
  }
}

// Queued calls start when the running ones have run long enough to count as waiting.
void WorkerPool::watchQueue() {
  std::vector<std::pair<Worker*, PoolJob*>> handed;
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    if (queue_.empty()) {
      queued_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
      continue;
    }
    // Until the next running call counts as waiting (or a while, should none).
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + waiting_ / 2;
    for (const auto& worker : workers_)
      if (worker->busy && worker->started + waiting_ > now) next = std::min(next, worker->started + waiting_);
    for (const Here* here : here_)
      if (here->started + waiting_ > now) next = std::min(next, here->started + waiting_);
    queued_.wait_until(guard, next);
    if (stopping_) break;
    handed.clear();
    dispatch(handed);
    if (handed.empty()) continue;
    guard.unlock();
    for (const auto& [worker, queued] : handed) hand(*worker, queued);
    guard.lock();
  }
}

bool WorkerPool::stop(Clock::time_point deadline) {
  std::deque<PoolJob*> unrun;
  std::vector<Worker*> idle;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!stopping_) {
      stopping_ = true;
      unrun.swap(queue_);
      idle.swap(idle_);
      taken_ -= unrun.size();
    }
  }
  queued_.notify_all();
  for (Worker* worker : idle) hand(*worker, nullptr);
  for (PoolJob* job : unrun) job->finish(false);
  std::vector<bool> running;
  bool calm = true;
  {
    std::unique_lock<std::mutex> guard(lock_);
    // No worker is spawned once stopping, so the list stays as it is; idle workers end at once,
    // busy ones once their calls return.
    const auto noneBusy = [&] {
      return here_.empty() &&
             std::none_of(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->busy; });
    };
    if (deadline != Clock::time_point::max()) calm = ended_.wait_until(guard, deadline, noneBusy);
    if (calm) ended_.wait(guard, [&] { return live_ == 0; });
    for (const auto& worker : workers_) running.push_back(worker->busy);
  }
  // Calls still running are left to end on threads of their own.
  for (size_t i = 0; i < workers_.size(); ++i) {
    std::thread& thread = workers_[i]->thread;
    if (!thread.joinable()) continue;
    if (running[i]) {
      thread.detach();
    } else {
      thread.join();
    }
  }
  if (watcher_.joinable()) watcher_.join();
  return calm;
}

}  // namespace platform::webhost
