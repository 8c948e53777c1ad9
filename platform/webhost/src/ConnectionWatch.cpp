#include "ConnectionWatch.h"

#include <sys/socket.h>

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
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

ConnectionWatch::Watched* ConnectionWatch::watch(int fd) {
  std::lock_guard<std::mutex> guard(lock_);
  connections_.emplace_front();
  Watched& connection = connections_.front();
  connection.fd = fd;
  connection.self = connections_.begin();
  return &connection;
}

void ConnectionWatch::forget(Watched* connection) {
  if (connection == nullptr) return;
  std::lock_guard<std::mutex> guard(lock_);
  connections_.erase(connection->self);
}

void ConnectionWatch::setDeadline(Watched* connection, std::chrono::seconds fromNow) {
  if (connection == nullptr) return;
  const int64_t at = nanosecondsNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(fromNow).count();
  connection->deadline.store(at, std::memory_order_relaxed);
}

void ConnectionWatch::clearDeadline(Watched* connection) {
  if (connection != nullptr) connection->deadline.store(0, std::memory_order_relaxed);
}

void ConnectionWatch::sweep() {
  std::unique_lock<std::mutex> guard(lock_);
  while (!stopping_) {
    wake_.wait_for(guard, period_, [&] { return stopping_; });
    const int64_t now = nanosecondsNow();
    for (Watched& connection : connections_) {
      const int64_t deadline = connection.deadline.load(std::memory_order_relaxed);
      if (deadline == 0 || deadline > now) continue;
      connection.deadline.store(0, std::memory_order_relaxed);
      // The server sees the end of its input and closes the connection itself; the socket stays
      // its own until then (it is forgotten before it is closed).
      ::shutdown(connection.fd, SHUT_RDWR);
    }
  }
}

}  // namespace platform::webhost
