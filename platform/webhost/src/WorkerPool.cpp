#include "WorkerPool.h"

namespace platform::webhost {

WorkerPool::WorkerPool(uint32_t threads, uint32_t queueLength) : places_(threads + queueLength) {
  workers_.reserve(threads);
  idle_.reserve(threads);
  std::lock_guard<std::mutex> guard(lock_);
  for (uint32_t i = 0; i < threads; ++i) {
    workers_.push_back(std::make_unique<Worker>());
    Worker& worker = *workers_.back();
    idle_.push_back(&worker);
    worker.thread = std::thread([this, &worker] { work(worker); });
  }
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::reserve() {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_ || taken_ >= places_) return false;
  ++taken_;
  return true;
}

void WorkerPool::hand(Worker& worker, PoolJob* job) {
  worker.job = job;
  worker.handed.store(1, std::memory_order_release);
  worker.handed.notify_one();
}

PoolJob* WorkerPool::await(Worker& self) {
  while (self.handed.load(std::memory_order_acquire) == 0) self.handed.wait(0, std::memory_order_acquire);
  self.handed.store(0, std::memory_order_relaxed);
  return self.job;
}

void WorkerPool::submit(PoolJob* job) {
  Worker* worker = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) {
      --taken_;
    } else if (!idle_.empty()) {
      worker = idle_.back();
      idle_.pop_back();
    } else {
      queue_.push_back(job);
      return;
    }
  }
  if (worker == nullptr) {
    job->finish(false);  // the pool stopped between reserve and submit
    return;
  }
  hand(*worker, job);
}

void WorkerPool::work(Worker& self) {
  PoolJob* job = await(self);
  while (job != nullptr) {
    job->run();
    PoolJob* next = nullptr;
    bool end = false;
    {
      // Free before the job completes, so that whoever sees its reply finds the place free.
      std::lock_guard<std::mutex> guard(lock_);
      --taken_;
      if (!queue_.empty()) {
        next = queue_.front();
        queue_.pop_front();
      } else if (stopping_) {
        end = true;
      } else {
        idle_.push_back(&self);
      }
    }
    job->finish(true);
    if (end) return;
    job = next != nullptr ? next : await(self);
  }
}

void WorkerPool::stop() {
  std::deque<PoolJob*> unrun;
  std::vector<Worker*> idle;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    stopping_ = true;
    unrun.swap(queue_);
    idle.swap(idle_);
    taken_ -= static_cast<uint32_t>(unrun.size());
  }
  for (Worker* worker : idle) hand(*worker, nullptr);
  for (PoolJob* job : unrun) job->finish(false);
  for (const auto& worker : workers_) worker->thread.join();
}

}  // namespace platform::webhost
