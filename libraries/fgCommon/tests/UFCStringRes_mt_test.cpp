/*
 * Runs the first calls into a freshly loaded copy from eight threads at once and checks that
 * shared data is loaded once. File opens are counted through inotify and notifications through an
 * atomic counter. Threads only add up mismatches in an atomic; the main thread compares the totals
 * after all have been joined. Each test needs its own CommonCopy, since only the first calls after
 * a load can race to initialise it.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <latch>
#include <map>
#include <thread>
#include <vector>

#include "CommonCopy.h"
#include "platform/notify.h"

namespace {

constexpr int kThreads = 8;

// Counts the opens of the files in one folder, as the kernel reports them.
class OpenCounter {
 public:
  // Non-blocking, so that take can drain the queue and return instead of waiting for a further
  // event.
  explicit OpenCounter(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) watch_ = inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
  }
  ~OpenCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0 && watch_ >= 0; }

  // Opens per file name since the last call. Each open's close is watched too, so that two
  // opens one after the other are never merged into one event.
  std::map<std::string, int> take() {
    // Events are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      const ssize_t length = read(fd_, buffer, sizeof buffer);
      // An empty queue makes the non-blocking read return -1, which is the normal way out of the
      // loop.
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event for the watched folder itself carries no name and has len 0, so it is not
        // counted.
        if ((event->mask & IN_OPEN) != 0 && event->len > 0) ++opens_[event->name];
        // Records vary in size: len covers the name with its padding, so the sum leads to the next
        // header.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    // Hands out the counts and leaves an empty map, so the next call starts from zero.
    return std::exchange(opens_, {});
  }

 private:
  int fd_;
  int watch_ = -1;
  std::map<std::string, int> opens_;
};

// Runs body on eight threads released at the same moment.
template <typename Body>
void onEightThreadsAtOnce(Body body) {
  // The latch opens when the eighth thread arrives, so the count must equal the number of threads
  // started below.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it. The latch and body are
    // captured by reference, which holds because all threads are joined before the function
    // returns.
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace

TEST(UFCStringResThreads, EightFirstCallersLoadEachTableAndTheFactsOnce) {
  CommonCopy copy;
  copy.writeRenditionFile("Acme", "Pro");
  copy.copyBuiltTables();
  ASSERT_TRUE(copy.load()) << copy.error();
  // Created after the files are written and the library is loaded, so those opens are not in the
  // count.
  OpenCounter counter(copy.folder());
  ASSERT_TRUE(counter.ok());

  std::atomic<int> wrong{0};
  // One context per thread, so the threads share nothing but the copy.
  UnusedContext contexts[kThreads];
  onEightThreadsAtOnce([&](int i) {
    // Half start with the user strings, so that both tables are first asked for at once.
    std::string user;
    std::string app;
    if (i % 2 == 0) {
      user = copy.getUserString(contexts[i], 1);
      app = copy.getAppString(1);
    } else {
      app = copy.getAppString(1);
      user = copy.getUserString(contexts[i], 1);
    }
    const std::string format = copy.getAppString(7);
    if (user != "The user strings are loaded." || app != "The application strings are loaded." ||
        format != "The file \"%s\" does not exist or is not a regular file.")
      ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0);

  // The whole map is compared, so an open of another file in the folder fails too. rendition.cfg
  // is expected although the threads ask only for strings: looking up a string also has the facts
  // read.
  const std::map<std::string, int> opens = counter.take();
  EXPECT_EQ(opens, (std::map<std::string, int>{
                       {"fgwAppStrings.txt", 1}, {"fgwUserStrings.txt", 1}, {"rendition.cfg", 1}}));
  EXPECT_EQ(copy.getRegistryBase(), "SOFTWARE\\Acme\\Pro");
}

TEST(UFCStringResThreads, EightFirstCallersWithoutRenditionFileSeeOneNotification) {
  std::atomic<int> notifications{0};
  platform::Notifier::setRecorder([&](const platform::Notification&) { ++notifications; });
  CommonCopy copy;
  ASSERT_TRUE(copy.load()) << copy.error();

  std::atomic<int> wrong{0};
  onEightThreadsAtOnce([&](int i) {
    // Odd and even threads use different accessors, so the single notification must hold across
    // both and not just for one of them.
    const std::string& value = (i % 2 == 0) ? copy.getRegistryBase() : copy.getCompany();
    if (value != ((i % 2 == 0) ? "SOFTWARE\\\\" : "")) ++wrong;
  });
  platform::Notifier::setRecorder({});
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(notifications.load(), 1);
}

TEST(UFCStringResThreads, EightCallersWithoutTablesAllGetTheFailureText) {
  CommonCopy copy;
  copy.writeRenditionFile("Acme", "Pro");
  ASSERT_TRUE(copy.load()) << copy.error();
  std::atomic<int> wrong{0};
  onEightThreadsAtOnce([&](int) {
    // Missing tables are tried again on later lookups, so 8 threads with 20 rounds give 160
    // chances for failing loads to overlap.
    for (int round = 0; round < 20; ++round)
      if (copy.getAppString(9) != "UFCStringRes::getAppString - Failed to load string resource [9].") ++wrong;
  });
  EXPECT_EQ(wrong.load(), 0);
}
