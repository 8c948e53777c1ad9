/*
 * Exercises folder notifications against a real temporary folder: refusal to open, the signalled
 * state and re-arming, interrupts, subfolders and the filter. Tests open the watch first and then
 * make a change, because only changes after that point are reported. An expected signal gets a
 * long limit that is rarely used up, while expected silence costs the full short wait.
 */
#include "platform/dirwatch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>

namespace fs = std::filesystem;
using platform::ChangeNotification;
using namespace platform::notifyfilter;
using Wait = ChangeNotification::Wait;

namespace {

// Long enough for a loaded machine; a signal that is due arrives long before it.
constexpr int32_t kDue = 10000;
// Asserting that nothing comes: an event that was not caused never arrives, however long we wait.
constexpr int32_t kQuiet = 200;

class DirWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fgdirwatch-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directory(root_ / "sub");
    std::ofstream(root_ / "existing") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  // Appends, so the file is modified and then closed after writing. Both events are queued by the
  // time this returns, so one wait takes them together.
  void write(const fs::path& path) { std::ofstream(path, std::ios::app) << "more"; }

  fs::path root_;
};

TEST_F(DirWatch, AFolderThatCannotBeWatchedGivesNoNotification) {
  EXPECT_EQ(ChangeNotification::open((root_ / "missing").string(), true, LAST_WRITE), nullptr);
  // A plain file is refused because the watch is requested for folders only.
  EXPECT_EQ(ChangeNotification::open((root_ / "existing").string(), true, LAST_WRITE), nullptr);
  EXPECT_EQ(ChangeNotification::open("", true, LAST_WRITE), nullptr);
}

TEST_F(DirWatch, AWriteSignalsUntilRearmed) {
  auto watch = ChangeNotification::open(root_.string(), false, LAST_WRITE);
  ASSERT_NE(watch, nullptr);
  // The files made in SetUp() predate the watch and must not signal.
  EXPECT_EQ(watch->wait(0), Wait::TimedOut);
  write(root_ / "existing");
  EXPECT_EQ(watch->wait(kDue), Wait::Signalled);
  EXPECT_EQ(watch->wait(0), Wait::Signalled);  // stays signalled
  watch->rearm();
  // The earlier wait emptied the queue, so re-arming finds nothing left over.
  EXPECT_EQ(watch->wait(kQuiet), Wait::TimedOut);
}

TEST_F(DirWatch, AChangeWhileSignalledSignalsAgainAfterRearming) {
  auto watch = ChangeNotification::open(root_.string(), false, LAST_WRITE);
  ASSERT_NE(watch, nullptr);
  write(root_ / "existing");
  ASSERT_EQ(watch->wait(kDue), Wait::Signalled);
  // A signalled wait returns without reading events, so this write stays queued until the watch is
  // re-armed.
  write(root_ / "existing");  // while the event's handlers would run
  watch->rearm();
  EXPECT_EQ(watch->wait(kDue), Wait::Signalled);
}

// A thread stopping the watch does not wait out the watching thread's wait; a write still
// signals afterwards.
TEST_F(DirWatch, AnInterruptEndsAWaitWithoutLimitAtOnce) {
  auto watch = ChangeNotification::open(root_.string(), false, LAST_WRITE);
  ASSERT_NE(watch, nullptr);
  auto waiting = std::async(std::launch::async, [&] { return watch->wait(-1); });
  // The other thread may not have reached its wait yet. That makes no difference, because the
  // interrupt stays pending in the eventfd until a wait consumes it.
  watch->interrupt();
  ASSERT_EQ(waiting.wait_for(std::chrono::milliseconds(kDue)), std::future_status::ready);
  EXPECT_EQ(waiting.get(), Wait::TimedOut);
  watch->interrupt();  // before the wait: the next wait ends at once, and only that one
  EXPECT_EQ(watch->wait(-1), Wait::TimedOut);
  write(root_ / "existing");
  EXPECT_EQ(watch->wait(kDue), Wait::Signalled);
}

TEST_F(DirWatch, SubfoldersCountOnlyWhenAsked) {
  auto flat = ChangeNotification::open(root_.string(), false, LAST_WRITE);
  auto tree = ChangeNotification::open(root_.string(), true, LAST_WRITE);
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(tree, nullptr);
  write(root_ / "sub" / "page.htm");
  EXPECT_EQ(tree->wait(kDue), Wait::Signalled);
  // The same write lies below the watched root, so the flat watch must stay silent.
  EXPECT_EQ(flat->wait(kQuiet), Wait::TimedOut);
}

TEST_F(DirWatch, FoldersMadeLaterAreWatchedToo) {
  auto tree = ChangeNotification::open(root_.string(), true, LAST_WRITE);
  ASSERT_NE(tree, nullptr);
  fs::create_directory(root_ / "later");
  // This wait also does work: it reads the creation event and puts a watch on "later", so the
  // write that follows is seen directly.
  EXPECT_EQ(tree->wait(kQuiet), Wait::TimedOut);  // a new empty folder is no write
  write(root_ / "later" / "page.htm");
  EXPECT_EQ(tree->wait(kDue), Wait::Signalled);
  tree->rearm();
  // A folder that already holds something when its watch arrives.
  fs::create_directory(root_ / "staged");
  write(root_ / "staged" / "page.htm");
  // Nothing is read until the wait below. By then "staged" no longer exists under its first name,
  // so adding that watch fails; the move into "sub" adds one for "moved", finds a file inside and
  // signals, although a move alone is no LAST_WRITE event.
  fs::rename(root_ / "staged", root_ / "sub" / "moved");
  EXPECT_EQ(tree->wait(kDue), Wait::Signalled);
}

TEST_F(DirWatch, TheFilterPicksTheEvents) {
  // A new file under DIR_NAME stays silent because its creation event lacks the folder bit. A
  // chmod raises only an attribute event, which LAST_WRITE does not request. The last filter,
  // 0x17F, is all eight header constants combined.
  struct Case {
    const char* what;
    uint32_t filter;
    // A plain function pointer is enough, as the lambdas capture nothing.
    void (*change)(const fs::path& root);
    bool signals;
  } cases[] = {
      {"new file, FILE_NAME", FILE_NAME, [](const fs::path& r) { std::ofstream(r / "new"); }, true},
      {"new file, DIR_NAME", DIR_NAME, [](const fs::path& r) { std::ofstream(r / "new"); }, false},
      {"new folder, DIR_NAME", DIR_NAME, [](const fs::path& r) { fs::create_directory(r / "newdir"); }, true},
      {"rename, FILE_NAME", FILE_NAME, [](const fs::path& r) { fs::rename(r / "existing", r / "renamed"); }, true},
      {"write, FILE_NAME", FILE_NAME, [](const fs::path& r) { std::ofstream(r / "existing", std::ios::app) << "y"; }, false},
      {"chmod, ATTRIBUTES", ATTRIBUTES, [](const fs::path& r) { fs::permissions(r / "existing", fs::perms::owner_all); }, true},
      {"chmod, LAST_WRITE", LAST_WRITE, [](const fs::path& r) { fs::permissions(r / "existing", fs::perms::owner_all); }, false},
      {"delete, every flag", 0x17F, [](const fs::path& r) { fs::remove(r / "existing"); }, true},
  };
  for (const auto& c : cases) {
    // Cases rename or delete "existing", so each starts with a newly made folder. GoogleTest's own
    // TearDown() removes the last one.
    TearDown();
    SetUp();
    auto watch = ChangeNotification::open(root_.string(), false, c.filter);
    ASSERT_NE(watch, nullptr) << c.what;
    c.change(root_);
    // Silent cases wait out kQuiet, so each one added lengthens the run by 200 ms.
    EXPECT_EQ(watch->wait(c.signals ? kDue : kQuiet), c.signals ? Wait::Signalled : Wait::TimedOut) << c.what;
  }
}

}  // namespace
