/*
 * Shuts down connections that outstay their deadline and, on request, those that have waited
 * longest for a header. A background thread runs sweep once per period, while other threads
 * register connections and move their deadlines. lock_ guards the list of connections; the times
 * in each entry are atomics, so setting a deadline takes no lock. Connections are shut down but
 * not closed, which leaves the descriptor with its owner.
 */
#include "ConnectionWatch.h"

#include <sys/socket.h>

#include <algorithm>
#include <vector>

namespace platform::webhost {

namespace {

int64_t nanosecondsNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(ConnectionWatch::Clock::now().time_since_epoch()).count();
}

}  // namespace

ConnectionWatch::~ConnectionWatch() { stop(); }

void ConnectionWatch::start(std::chrono::milliseconds period) {
  period_ = period;
  thread_ = std::thread([this] { sweep(); });
}

void ConnectionWatch::stop() {
  {
    // Set under the lock so that sweep cannot miss the wake-up between testing the flag and going
    // to sleep.
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  // The joinable test lets stop run twice, or without a start, as happens when the destructor
  // follows an explicit stop.
  if (thread_.joinable()) thread_.join();
}

ConnectionWatch::Watched* ConnectionWatch::watch(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  connections_.emplace_front();
  Watched& connection = connections_.front();
  connection.fd = fd;
  // Lets forget erase the entry without a search; both this iterator and the returned pointer must
  // stay valid as other entries come and go.
  connection.self = connections_.begin();
  return &connection;
}

// Must come before the descriptor is closed. Otherwise its number could be reused and a later
// shutdown would hit a different connection. Taking the lock also waits out a sweep in progress.
void ConnectionWatch::forget(Watched* connection) {
  if (connection == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_);
  connections_.erase(connection->self);
}

void ConnectionWatch::setDeadline(Watched* connection, std::chrono::seconds fromNow) {
  if (connection == nullptr) return;
  // Zero means no header is awaited, which takes the connection out of shedSlowest's choice.
  connection->headerSince.store(0, std::memory_order_relaxed);
  const int64_t at = nanosecondsNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(fromNow).count();
  connection->deadline.store(at, std::memory_order_relaxed);
}

void ConnectionWatch::setHeaderDeadline(Watched* connection, std::chrono::seconds fromNow) {
  if (connection == nullptr) return;
  const int64_t now = nanosecondsNow();
  connection->headerSince.store(now, std::memory_order_relaxed);
  connection->deadline.store(now + std::chrono::duration_cast<std::chrono::nanoseconds>(fromNow).count(),
                             std::memory_order_relaxed);
}

void ConnectionWatch::clearDeadline(Watched* connection) {
  if (connection == nullptr) return;
  connection->deadline.store(0, std::memory_order_relaxed);
  connection->headerSince.store(0, std::memory_order_relaxed);
}

std::vector<int> ConnectionWatch::shedSlowest(size_t count, std::chrono::milliseconds minWait) {
  // A wait counts if it began at or before this moment. With minWait at 5 s, count at 1 and waits
  // of 2, 7 and 9 s, the last two qualify and the 9 s one is shed.
  const int64_t latest = nanosecondsNow() - std::chrono::duration_cast<std::chrono::nanoseconds>(minWait).count();
  std::vector<std::pair<int64_t, Watched*>> waiting;
  std::lock_guard<std::mutex> guard(lock_);
  for (Watched& connection : connections_) {
    const int64_t since = connection.headerSince.load(std::memory_order_relaxed);
    if (since != 0 && since <= latest) waiting.emplace_back(since, &connection);
  }
  // Keeps the middle iterator of the sort within the vector when fewer connections qualify than
  // were asked for.
  count = std::min(count, waiting.size());
  std::partial_sort(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(count), waiting.end(),
                    [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> shed;
  for (size_t i = 0; i < count; ++i) {
    // Cleared so that the next call does not pick a connection already shut down.
    waiting[i].second->headerSince.store(0, std::memory_order_relaxed);
    ::shutdown(waiting[i].second->fd, SHUT_RDWR);
    shed.push_back(waiting[i].second->fd);
  }
  return shed;
}

void ConnectionWatch::sweep() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    // The lock is released while waiting. A deadline is noticed at the next pass, so it can take
    // effect up to about one period late.
    wake_.wait_for(guard, period_, [&] { return stopping_; });
    const int64_t now = nanosecondsNow();
    for (Watched& connection : connections_) {
      const int64_t deadline = connection.deadline.load(std::memory_order_relaxed);
      // Zero stands for no deadline.
      if (deadline == 0 || deadline > now) continue;
      // Cleared so that later passes do not shut the same connection down again.
      connection.deadline.store(0, std::memory_order_relaxed);
      // The server sees the end of its input and closes the connection itself; the socket stays
      // its own until then (it is forgotten before it is closed).
      ::shutdown(connection.fd, SHUT_RDWR);
    }
  }
}

}  // namespace platform::webhost
