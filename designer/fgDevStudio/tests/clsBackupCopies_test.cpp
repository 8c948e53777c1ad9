// Which page files a backup refresh may leave alone: only a copy this object made of a file that
// neither it nor its copy changed since, and only once the file's times can tell a later write.
#include "shell/clsBackupCopies.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Copies small files with clsBackupCopies, alters one side and asks Unchanged() whether the copy
// still stands for its file. The two folders are made once for the suite, because the files must
// first grow old enough for their times to tell a later write, and that wait should be paid once.
// The first test uses up pages 0 to 5 and leaves the sources of 6 and 7 untouched for the second.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits (with a deadline) until the file's last write and change lie more than a second back.
bool aged(const fs::path& path) {
  // The deadline runs on the steady clock, so setting the system's time cannot stretch or cut it;
  // the age itself needs the real-time clock, which file times are taken from.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    struct stat status {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A file that cannot be examined ends the wait at once instead of using up the 30 seconds.
    if (stat(path.c_str(), &status) != 0) return false;
    const auto newest = std::max(status.st_mtim.tv_sec, status.st_ctim.tv_sec);
    // Only whole seconds are compared, so a difference of 1 may be a tenth of a second, as from
    // 10.9 to 11.0. A difference of 2 means more than one second has passed, as from 10.9 to 12.0.
    if (now.tv_sec - newest >= 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class BackupCopiesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "fg_backupcopies_XXXXXX").string();
    // mkdtemp writes the folder's name into pattern itself, which is why pattern is a changeable
    // string; root_ keeps its own copy.
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "app");
    fs::create_directory(root_ / "app.~fg");
    for (int i = 0; i < 8; ++i) write(root_ / "app" / ("p" + std::to_string(i) + ".htm"), "saved");
    // p7 is written last, so once it is old enough the pages before it are too.
    ASSERT_TRUE(aged(root_ / "app" / "p7.htm"));
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string source(int i) { return (root_ / "app" / ("p" + std::to_string(i) + ".htm")).string(); }
  static std::string target(int i) { return (root_ / "app.~fg" / ("p" + std::to_string(i) + ".htm")).string(); }

  static fs::path root_;
  // Google Test makes a new fixture for each test, so each one starts with an object that
  // remembers no copies.
  clsBackupCopies copies_;
};
fs::path BackupCopiesTest::root_;

TEST_F(BackupCopiesTest, AnOldFileCopiedOnceCountsAsUnchangedUntilEitherSideChanges) {
  // Each change is picked so that a simpler check would miss it: "SAVED" has the size of "saved",
  // the replacing file has the same content, and a new mode touches neither size nor last write
  // time.
  const struct {
    const char* what;
    std::function<void(int)> change;
    bool unchanged;
  } cases[] = {
      {"nothing changed", [](int) {}, true},
      {"a write of the same size", [](int i) { write(source(i), "SAVED"); }, false},
      {"the copy edited", [](int i) { write(target(i), "other"); }, false},
      {"the copy deleted", [](int i) { fs::remove(target(i)); }, false},
      {"the file replaced by another", [](int i) {
         write(source(i) + ".new", "saved");
         fs::rename(source(i) + ".new", source(i));
       }, false},
      {"the file's mode changed", [](int i) { fs::permissions(source(i), fs::perms::owner_all); }, false},
  };
  // Each case spends its own page, because a changed file is no longer old enough for the next
  // case.
  int i = 0;
  for (const auto& c : cases) {
    std::error_code failed;
    copies_.Copy(source(i), target(i), failed);
    ASSERT_FALSE(failed) << c.what;
    EXPECT_EQ(read(target(i)), read(source(i))) << c.what;
    c.change(i);
    EXPECT_EQ(copies_.Unchanged(source(i), target(i)), c.unchanged) << c.what;
    ++i;
  }
}

TEST_F(BackupCopiesTest, AFreshFileAnotherSourceAndAForgottenFolderAreCopiedAgain) {
  std::error_code failed;
  const std::string fresh = (root_ / "app" / "fresh.htm").string();
  write(fresh, "just written");
  copies_.Copy(fresh, target(6), failed);
  ASSERT_FALSE(failed);
  EXPECT_FALSE(copies_.Unchanged(fresh, target(6))) << "a write in the same second would not show";

  copies_.Copy(source(7), target(7), failed);
  // This must hold first, or the two refusals below would prove nothing.
  ASSERT_TRUE(copies_.Unchanged(source(7), target(7)));
  // The target is the one just copied but the source is another, so the answer has to depend on
  // the pair.
  EXPECT_FALSE(copies_.Unchanged(source(6), target(7)));
  // Neither file changes here, so the new answer can come only from what the object remembers.
  copies_.Forget();
  EXPECT_FALSE(copies_.Unchanged(source(7), target(7)));
}

TEST_F(BackupCopiesTest, AFailedCopyIsReportedAndNotRemembered) {
  std::error_code failed;
  // The missing source shows up in the error code; the call is not expected to throw.
  copies_.Copy((root_ / "app" / "missing.htm").string(), target(5), failed);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(copies_.Unchanged((root_ / "app" / "missing.htm").string(), target(5)));
}

}  // namespace
