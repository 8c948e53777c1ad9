#pragma once
// The threads that run the library's event loops, one daemon each, and the plug-in calls those
// loops suspend: a loop's thread runs them itself once the loop's turn is over, which spares the
// hand-off to a worker and back. A loop whose thread has been busy with calls for a while (a call
// waiting on a database, say) is taken over by another thread, so that the other connections of
// the loop do not wait behind it; the old thread finishes its call and becomes a spare. Only the
// thread that runs a loop calls into its daemon: new connections and resumptions from elsewhere
// reach it through the loop's inbox.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>

struct MHD_Connection;
struct MHD_Daemon;

namespace platform::webhost {

class PoolJob;
class WorkerPool;

class EventLoops {
 public:
  using Clock = std::chrono::steady_clock;

  // Calls run through pool (which may take them on its own workers instead); refused gets the
  // sockets of new connections a daemon could not take (closed by then).
  EventLoops(WorkerPool& pool, std::function<void(int)> refused,
             std::chrono::microseconds takeOverAfter = std::chrono::milliseconds(2));
  ~EventLoops();  // stops
  EventLoops(const EventLoops&) = delete;
  EventLoops& operator=(const EventLoops&) = delete;

  // Runs each daemon (started for an outside event loop, with epoll and its inter-thread signal)
  // on a thread of its own.
  bool start(const std::vector<MHD_Daemon*>& daemons, std::string& error);
  // Ends the loops once they are between turns; the daemons may be stopped afterwards. Calls must
  // have ended first, and the pool stopped.
  void stop();

  // A new connection for the next loop, which takes it in its next turn.
  void add(int fd, const sockaddr* address, socklen_t length);
  // On a loop's thread, during its turn: the call, on a place the pool reserved, runs after the
  // turn. False off a loop's thread.
  static bool defer(PoolJob* job);
  // The number of the loop whose turn this thread takes now, or -1.
  static int current();
  // Resumes a suspended connection of that loop, in its next turn.
  void resume(int loop, MHD_Connection* connection);

  struct Loop;

 private:
  struct Runner;
  void run(Runner& self);
  // A turn of a loop: false when the loop was taken over meanwhile.
  bool runCalls(Loop& loop, uint64_t owner);
  // On the loop's runner (or once the runners ended): what its inbox holds.
  void takeInbox(Loop& loop);
  void watch();
  // Under lock_: a runner for the loop, spare or new.
  void assign(Loop& loop, uint64_t owner);

  WorkerPool& pool_;
  const std::function<void(int)> refused_;
  const Clock::duration takeOverAfter_;
  std::vector<std::unique_ptr<Loop>> loops_;
  std::atomic<uint32_t> nextLoop_{0};

  std::mutex lock_;
  std::condition_variable watchWake_;
  std::list<Runner> runners_;
  std::vector<Runner*> spares_;
  std::vector<Runner*> ended_;  // to be joined
  bool stopping_ = false;
  std::atomic<bool> stopped_{false};  // stopping_, for the loops between turns
  std::thread watcher_;
  // The watcher sleeps while no loop runs calls; the first loop to run some wakes it.
  std::atomic<bool> watcherAsleep_{false};
};

}  // namespace platform::webhost
