#pragma once
// Deadlines of connections: a connection still short of its deadline's goal (a whole header, a
// whole body) when it passes is shut down, however busily it trickles bytes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>

namespace platform::webhost {

class ConnectionWatch {
 public:
  using Clock = std::chrono::steady_clock;
  struct Watched;

  ConnectionWatch() = default;
  ~ConnectionWatch();  // stops
  ConnectionWatch(const ConnectionWatch&) = delete;
  ConnectionWatch& operator=(const ConnectionWatch&) = delete;

  // Checks the deadlines every period.
  void start(std::chrono::milliseconds period);
  void stop();

  // A socket to watch, with no deadline yet; valid until forget.
  Watched* watch(int fd);
  // Before the socket is closed.
  void forget(Watched* connection);
  // From now on (none: no deadline). Cheap; safe from any thread.
  static void setDeadline(Watched* connection, std::chrono::seconds fromNow);
  static void clearDeadline(Watched* connection);

 private:
  void sweep();

  std::mutex lock_;
  std::condition_variable wake_;
  std::list<Watched> connections_;
  bool stopping_ = false;
  std::chrono::milliseconds period_{1000};
  std::thread thread_;
};

struct ConnectionWatch::Watched {
  int fd = -1;
  std::atomic<int64_t> deadline{0};  // steady clock nanoseconds; 0: none
  std::list<Watched>::iterator self;
};

}  // namespace platform::webhost
