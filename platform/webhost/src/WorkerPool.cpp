#include "WorkerPool.h"

namespace platform::webhost {

WorkerPool::WorkerPool(uint32_t threads, uint32_t queueLength) : places_(threads + queueLength) {
  threads_.reserve(threads);
  for (uint32_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { stop(); }

bool WorkerPool::reserve() {
  std::lock_guard<std::mutex> guard(lock_);
  if (stopping_ || taken_ >= places_) return false;
  ++taken_;
  return true;
}

void WorkerPool::submit(PoolJob* job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(job);
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    PoolJob* job = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job = queue_.front();
      queue_.pop_front();
    }
    job->run();
    {
      // Free before the job completes, so that whoever sees its reply finds the place free.
      std::lock_guard<std::mutex> guard(lock_);
      --taken_;
    }
    job->finish(true);
  }
}

void WorkerPool::stop() {
  std::deque<PoolJob*> unrun;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_ && threads_.empty()) return;
    stopping_ = true;
    unrun.swap(queue_);
    taken_ -= static_cast<uint32_t>(unrun.size());
  }
  wake_.notify_all();
  for (PoolJob* job : unrun) job->finish(false);
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace platform::webhost
