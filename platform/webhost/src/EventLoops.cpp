/*
 * Drives microhttpd daemons from the host's own threads. A runner thread repeats one cycle: run
 * the plug-in calls its last turn suspended, wait in epoll, empty the inbox, call MHD_run. A
 * watcher thread looks for loops that have been running calls for too long, raises their owner
 * number and assigns them another runner; the old runner notices the changed number after its call
 * and leaves the daemon alone. lock_ guards the runners and is taken before a loop's own lock,
 * never while holding one.
 */
#include "EventLoops.h"

#include "WorkerPool.h"

#include <microhttpd.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>

namespace platform::webhost {

struct EventLoops::Loop {
  int index = 0;
  MHD_Daemon* daemon = nullptr;
  int pollFd = -1;  // the daemon's own epoll descriptor, and wakeFd
  int wakeFd = -1;
  std::mutex lock;
  uint64_t owner = 0;          // the turn of the runner that runs it now; under lock
  std::deque<PoolJob*> calls;  // suspended by its turns and not yet run; under lock
  // Its inbox, under lock: new connections, and suspended ones to resume.
  struct Arrival {
    int fd;
    sockaddr_storage address;
    socklen_t length;
  };
  std::vector<Arrival> arrivals;
  std::vector<MHD_Connection*> resumptions;
  // What its runner took from the inbox, kept for their room.
  std::vector<Arrival> takenArrivals;
  std::vector<MHD_Connection*> takenResumptions;
  // When its runner began running calls (steady clock nanoseconds); 0: it does not.
  std::atomic<int64_t> busySince{0};
  ~Loop() {
    if (pollFd >= 0) close(pollFd);
    if (wakeFd >= 0) close(wakeFd);
  }
};

// A node of runners_, a list, so the pointers in spares_ and ended_ stay good while other runners
// come and go.
struct EventLoops::Runner {
  std::thread thread;
  std::condition_variable given;
  Loop* loop = nullptr;  // given to it, under the lock
  uint64_t owner = 0;
};

namespace {

// Set for as long as a runner holds a loop, calls included; after a take-over it still names the
// loop until the running call returns.
thread_local EventLoops::Loop* currentLoop = nullptr;
// This thread resumed connections of currentLoop, to be seen in its next turn.
thread_local bool resumedHere = false;

// The eventfd counter adds up, so several wakes before one read cost a single turn. A failed write
// may be ignored: a counter too full to add to is already readable.
void wake(EventLoops::Loop& loop) {
  const uint64_t one = 1;
  (void)!write(loop.wakeFd, &one, sizeof one);
}

int64_t nanosecondsOf(EventLoops::Clock::time_point when) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}

}  // namespace

EventLoops::EventLoops(WorkerPool& pool, std::function<void(int)> refused, std::chrono::microseconds takeOverAfter)
    : pool_(pool), refused_(std::move(refused)), takeOverAfter_(takeOverAfter) {}

EventLoops::~EventLoops() { stop(); }

bool EventLoops::start(const std::vector<MHD_Daemon*>& daemons, std::string& error) {
  for (MHD_Daemon* daemon : daemons) {
    auto loop = std::make_unique<Loop>();
    loop->index = static_cast<int>(loops_.size());
    loop->daemon = daemon;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_EPOLL_FD);
    loop->pollFd = epoll_create1(EPOLL_CLOEXEC);
    loop->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event daemonEvent{};
    daemonEvent.events = EPOLLIN;
    daemonEvent.data.fd = info != nullptr ? info->epoll_fd : -1;
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.fd = loop->wakeFd;
    if (info == nullptr || loop->pollFd < 0 || loop->wakeFd < 0 ||
        epoll_ctl(loop->pollFd, EPOLL_CTL_ADD, info->epoll_fd, &daemonEvent) != 0 ||
        epoll_ctl(loop->pollFd, EPOLL_CTL_ADD, loop->wakeFd, &wakeEvent) != 0) {
      error = std::string("cannot set up an event loop: ") + std::strerror(errno);
      // ~Loop closes the descriptors; no thread has been started yet.
      loops_.clear();
      return false;
    }
    loops_.push_back(std::move(loop));
  }
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& loop : loops_) assign(*loop, loop->owner);
  watcher_ = std::thread([this] { watch(); });
  return true;
}

// Deals connections out in turn: with 3 loops, counts 0, 1, 2, 3 go to loops 0, 1, 2, 0. Needs at
// least one loop, as the remainder is taken by their number.
void EventLoops::add(int fd, const sockaddr* address, socklen_t length) {
  Loop& loop = *loops_[nextLoop_.fetch_add(1, std::memory_order_relaxed) % loops_.size()];
  Loop::Arrival arrival{fd, {}, std::min<socklen_t>(length, sizeof(sockaddr_storage))};
  std::memcpy(&arrival.address, address, arrival.length);
  {
    std::lock_guard<std::mutex> guard(loop.lock);
    loop.arrivals.push_back(arrival);
  }
  wake(loop);
}

bool EventLoops::defer(PoolJob* job) {
  Loop* loop = currentLoop;
  if (loop == nullptr) return false;
  std::lock_guard<std::mutex> guard(loop->lock);
  // No wake is needed: this same thread looks at calls as soon as MHD_run returns.
  loop->calls.push_back(job);
  return true;
}

int EventLoops::current() { return currentLoop != nullptr ? currentLoop->index : -1; }

void EventLoops::resume(int loop, MHD_Connection* connection) {
  Loop& home = *loops_.at(static_cast<size_t>(loop));
  {
    std::lock_guard<std::mutex> guard(home.lock);
    home.resumptions.push_back(connection);
  }
  if (currentLoop == &home) {
    resumedHere = true;  // its next turn comes at once, unless the loop was taken over meanwhile
  } else {
    wake(home);
  }
}

// Swaps the inbox out under the lock and calls the library without it, so that other threads can
// go on adding. It must come before MHD_run, which then acts on the resumed connections in the
// same turn.
void EventLoops::takeInbox(Loop& loop) {
  std::vector<Loop::Arrival>& arrivals = loop.takenArrivals;
  std::vector<MHD_Connection*>& resumptions = loop.takenResumptions;
  {
    std::lock_guard<std::mutex> guard(loop.lock);
    if (loop.arrivals.empty() && loop.resumptions.empty()) return;
    arrivals.swap(loop.arrivals);
    resumptions.swap(loop.resumptions);
  }
  for (MHD_Connection* connection : resumptions) MHD_resume_connection(connection);
  resumptions.clear();
  for (const Loop::Arrival& arrival : arrivals) {
    // The library closes the socket when it cannot take it.
    if (MHD_add_connection(loop.daemon, arrival.fd, reinterpret_cast<const sockaddr*>(&arrival.address),
                           arrival.length) != MHD_YES)
      refused_(arrival.fd);
  }
  arrivals.clear();
}

void EventLoops::assign(Loop& loop, uint64_t owner) {
  Runner* runner;
  if (!spares_.empty()) {
    runner = spares_.back();
    spares_.pop_back();
  } else {
    runner = &runners_.emplace_back();
    runner->thread = std::thread([this, runner] { run(*runner); });
  }
  // The caller holds lock_, which a thread just created needs first, so it finds its loop set even
  // if this notification comes before it waits.
  runner->loop = &loop;
  runner->owner = owner;
  runner->given.notify_one();
}

// Checks before each call that the loop is still this runner's. busySince is set once for a whole
// batch, so short calls add up: with a limit of 2 ms, five calls of 1 ms can lose the loop midway,
// and the new runner runs those left in the queue.
bool EventLoops::runCalls(Loop& loop, uint64_t owner) {
  bool began = false;
  for (;;) {
    PoolJob* job;
    bool wakeWatcher = false;
    {
      std::lock_guard<std::mutex> guard(loop.lock);
      if (loop.owner != owner) {
        // Its new runner may be waiting already.
        if (resumedHere) wake(loop);
        resumedHere = false;
        return false;
      }
      if (loop.calls.empty()) {
        if (began) loop.busySince.store(0, std::memory_order_relaxed);
        return true;
      }
      job = loop.calls.front();
      loop.calls.pop_front();
      if (!began) {
        began = true;
        // This store and the load after it mirror the watcher, which stores watcherAsleep_ and
        // then loads busySince. With sequential consistency at least one side sees the other, so a
        // busy loop cannot go unnoticed.
        loop.busySince.store(nanosecondsOf(Clock::now()), std::memory_order_seq_cst);
        wakeWatcher = watcherAsleep_.load(std::memory_order_seq_cst);
      }
    }
    if (wakeWatcher) {
      // Not under the loop's lock: the watcher takes that one under its own.
      std::lock_guard<std::mutex> wake(lock_);
      // The watcher holds lock_ from its last look at the loops until it waits, so the
      // notification cannot fall in between.
      watchWake_.notify_one();
    }
    // Run without the loop's lock: the call may take long, and finishing a job may resume its
    // connection, which takes that lock.
    pool_.runHere(job);
  }
}

void EventLoops::run(Runner& self) {
  std::unique_lock<std::mutex> guard(lock_);
  for (;;) {
    self.given.wait(guard, [&] { return stopping_ || self.loop != nullptr; });
    if (self.loop == nullptr) return;
    Loop& loop = *self.loop;
    const uint64_t owner = self.owner;
    guard.unlock();
    currentLoop = &loop;
    // runCalls comes first because it also checks ownership: a runner that lost its loop must not
    // touch the daemon again.
    while (runCalls(loop, owner) && !stopped_.load(std::memory_order_acquire)) {
      MHD_UNSIGNED_LONG_LONG wait = 0;
      int timeout = -1;
      if (resumedHere) {
        timeout = 0;
        resumedHere = false;
      } else if (MHD_get_timeout(loop.daemon, &wait) == MHD_YES) {
        // Clipped because epoll_wait takes an int; a negative timeout, as when the library names
        // none, waits without end.
        timeout = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(wait, INT_MAX));
      }
      epoll_event events[2];
      const int ready = epoll_wait(loop.pollFd, events, 2, timeout);
      for (int i = 0; i < ready; ++i) {
        uint64_t count;
        // Reading resets the counter, which would otherwise end every later wait at once. It comes
        // before takeInbox, so whatever is added after the inbox was taken leaves a fresh wake
        // behind.
        if (events[i].data.fd == loop.wakeFd) (void)!read(loop.wakeFd, &count, sizeof count);
      }
      if (stopped_.load(std::memory_order_acquire)) break;
      takeInbox(loop);
      MHD_run(loop.daemon);
    }
    currentLoop = nullptr;
    guard.lock();
    self.loop = nullptr;
    // A thread whose loop was taken over waits for the next loop to take over, unless enough do.
    if (stopping_ || spares_.size() >= loops_.size()) {
      ended_.push_back(&self);
      return;
    }
    spares_.push_back(&self);
  }
}

void EventLoops::watch() {
  // Looking twice per limit notices a loop soon after it is due: at 2 ms the tick is 1 ms, so
  // roughly 2 to 3 ms after its calls began.
  const auto tick = std::max<Clock::duration>(takeOverAfter_ / 2, std::chrono::microseconds(100));
  const int64_t limit = std::chrono::duration_cast<std::chrono::nanoseconds>(takeOverAfter_).count();
  std::unique_lock<std::mutex> guard(lock_);
  int idleTicks = 0;
  while (!stopping_) {
    for (Runner* ended : ended_) {
      // Joining under lock_ cannot block on the runner: it listed itself under lock_ and has
      // released it since, with nothing left to do but return.
      ended->thread.join();
      runners_.remove_if([&](const Runner& runner) { return &runner == ended; });
    }
    ended_.clear();
    const int64_t now = nanosecondsOf(Clock::now());
    bool busy = false;
    for (const auto& loop : loops_) {
      const int64_t since = loop->busySince.load(std::memory_order_relaxed);
      if (since == 0) continue;
      busy = true;
      if (now - since < limit) continue;
      uint64_t owner;
      {
        std::lock_guard<std::mutex> loopGuard(loop->lock);
        // The runner may have finished that batch, or begun another, since the first look; only
        // the same batch is taken over. Clearing the stamp keeps the next tick from taking the
        // loop again.
        if (loop->busySince.load(std::memory_order_relaxed) != since) continue;
        loop->busySince.store(0, std::memory_order_relaxed);
        owner = ++loop->owner;
      }
      assign(*loop, owner);
    }
    if (busy) {
      idleTicks = 0;
    } else if (++idleTicks >= 100) {
      // Asleep until a loop runs calls again.
      watcherAsleep_.store(true, std::memory_order_seq_cst);
      bool calm = true;
      for (const auto& loop : loops_) calm = calm && loop->busySince.load(std::memory_order_seq_cst) == 0;
      if (calm) watchWake_.wait(guard);
      watcherAsleep_.store(false, std::memory_order_relaxed);
      idleTicks = 0;
      continue;
    }
    watchWake_.wait_for(guard, tick);
  }
}

void EventLoops::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (stopping_) return;
    stopping_ = true;
    stopped_.store(true, std::memory_order_release);
    for (Runner* spare : spares_) spare->given.notify_one();
  }
  watchWake_.notify_all();
  for (const auto& loop : loops_) wake(*loop);
  // The watcher goes first, since it adds and removes runners; after that the list can be walked
  // without lock_.
  if (watcher_.joinable()) watcher_.join();
  for (Runner& runner : runners_)
    if (runner.thread.joinable()) runner.thread.join();
  runners_.clear();
  spares_.clear();
  ended_.clear();
  // Calls no turn ran any more: the pool, stopped by now, finishes them unrun.
  for (const auto& loop : loops_) {
    // Taken out of the loop first, as finishing a job may put its connection into this loop's
    // inbox under the same lock. takeInbox follows so that those connections are resumed before
    // the daemon is stopped.
    std::deque<PoolJob*> calls;
    {
      std::lock_guard<std::mutex> guard(loop->lock);
      calls.swap(loop->calls);
    }
    for (PoolJob* job : calls) pool_.runHere(job);
    takeInbox(*loop);  // no runner is left to race with
  }
}

}  // namespace platform::webhost
