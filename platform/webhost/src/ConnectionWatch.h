#pragma once
// Deadlines of connections: a connection still short of its deadline's goal (a whole header, a
// whole body) when it passes is shut down, however busily it trickles bytes. Near the connection
// cap the connections that have waited longest for their header go first.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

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
  // The same, for a header still to come: the connection may be shed from now on.
  static void setHeaderDeadline(Watched* connection, std::chrono::seconds fromNow);
  static void clearDeadline(Watched* connection);
  // Shuts down at most count connections that have waited at least minWait for their header,
  // those that waited longest first; their sockets.
  std::vector<int> shedSlowest(size_t count, std::chrono::milliseconds minWait);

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
  std::atomic<int64_t> deadline{0};     // steady clock nanoseconds; 0: none
  std::atomic<int64_t> headerSince{0};  // when it began to wait for a header; 0: it does not
  void* owner = nullptr;                // the watcher's user's, under its own rules
  std::list<Watched>::iterator self;
};

}  // namespace platform::webhost
