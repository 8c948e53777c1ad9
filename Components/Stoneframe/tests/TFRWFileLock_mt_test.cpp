/*
 * These tests check that TFRWFileLock keeps out other processes, other threads and other file
 * objects on one small file. A lock can be built on an SFFile, a bare descriptor or a stdio
 * stream, and each form is tried. For the test between processes, a forked child takes the lock
 * and reports over one pipe, then waits on a second pipe for the word to let go. That order makes
 * the parent's refused attempts certain instead of a matter of timing.
 */
#include "TFRWFileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "SFFile.h"
#include "TempFolder.h"

namespace {

class FileLocks : public ::testing::Test {
 protected:
  // The file has to exist beforehand, since the tests open it with openExisting or without
  // O_CREAT.
  void SetUp() override {
    ASSERT_FALSE(folder.path().empty());
    file = folder.file("locked");
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  }

  // A child that takes the write lock, tells through the pipe, and holds it until the pipe's
  // other end writes.
  pid_t lockingChild(int toParent[2], int fromParent[2]) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    SFFile own;
    // The child opens the file itself after the fork, so its lock does not rest on a descriptor
    // shared with the parent.
    own.open(file.c_str(), SFFile::openExisting, false, false);
    TFRWFileLock lock(&own);
    char byte = lock.tryLockWrite() ? 'y' : 'n';
    (void)!::write(toParent[1], &byte, 1);
    (void)!::read(fromParent[0], &byte, 1);
    lock.unlock();
    // Leaves without running the destructors of this copy of the test program, so the child
    // neither removes the temporary folder nor goes on with the parent's tests. The unlock
    // therefore has to be written out above.
    _exit(0);
  }
  TempFolder folder;
  std::string file;
};

TEST_F(FileLocks, AnotherProcessIsExcludedUntilItUnlocks) {
  int toParent[2], fromParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(fromParent), 0);
  pid_t child = lockingChild(toParent, fromParent);
  char byte = 0;
  // Blocks until the child has tried the lock, so everything below runs while the child holds it.
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');

  SFFile mine;
  ASSERT_TRUE(mine.open(file.c_str(), SFFile::openExisting, false, false));
  TFRWFileLock lock(&mine);
  EXPECT_FALSE(lock.tryLockWrite());
  EXPECT_FALSE(lock.tryLockRead());
  int fd = open(file.c_str(), O_RDWR);
  TFRWFileLock byDescriptor(fd);
  auto before = std::chrono::steady_clock::now();
  // The argument is a limit in milliseconds. 100 must give up, but not before 100 ms have passed;
  // zero, used further down, waits without limit.
  EXPECT_FALSE(byDescriptor.lockWrite(100)) << "a limited wait ends";
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));

  std::atomic<bool> acquired{false};
  std::thread waiter([&] { acquired = lock.lockWrite(0); });
  // The waiter may be blocked already or only about to ask; either way it can get the lock only
  // after the child has read this byte and unlocked.
  ASSERT_EQ(write(fromParent[1], "u", 1), 1);
  waiter.join();
  EXPECT_TRUE(acquired) << "the wait ends when the other process unlocks";
  EXPECT_TRUE(lock.unlock());
  waitpid(child, nullptr, 0);
  close(fd);
}

TEST_F(FileLocks, TwoThreadsWithTheirOwnDescriptorsExcludeEachOther) {
  int first = open(file.c_str(), O_RDWR);
  int second = open(file.c_str(), O_RDWR);
  TFRWFileLock a(first), b(second);
  ASSERT_TRUE(a.lockWrite(0));
  std::atomic<bool> inside{false};
  std::atomic<bool> done{false};
  std::thread other([&] {
    EXPECT_TRUE(b.lockWrite(0));
    inside = true;
    b.unlock();
    done = true;
  });
  // The first descriptor holds the lock, so even a read attempt on the second fails, whether or
  // not the other thread is already waiting.
  EXPECT_FALSE(b.tryLockRead()) << "descriptor locks are exclusive";
  std::this_thread::yield();
  // The yield only gives the other thread a chance to run. The check holds at any timing, because
  // that thread cannot get past its lock before the unlock below.
  EXPECT_FALSE(inside);
  EXPECT_TRUE(a.unlock());
  other.join();
  EXPECT_TRUE(done);
  close(first);
  close(second);
}

TEST_F(FileLocks, SharedLocksOnFileObjectsAndTheDescriptorsPosition) {
  SFFile one, two;
  ASSERT_TRUE(one.open(file.c_str(), SFFile::openExisting, false, false));
  ASSERT_TRUE(two.open(file.c_str(), SFFile::openExisting, false, false));
  TFRWFileLock first(&one), second(&two);
  EXPECT_TRUE(first.tryLockRead());
  EXPECT_TRUE(second.tryLockRead()) << "two readers";
  EXPECT_FALSE(second.tryLockWrite());
  EXPECT_TRUE(first.unlock());
  // The second reader turns into the writer without unlocking first. This was refused while the
  // other still read and works once it is the only holder.
  EXPECT_TRUE(second.tryLockWrite()) << "the other reader became the writer";
  second.unlock();

  FILE* stream = fopen(file.c_str(), "r+");
  fputs("0123456789", stream);
  fflush(stream);
  // The ten bytes are flushed before the seek, so the descriptor itself stands at 4. Locking and
  // unlocking must leave it there, or the stream would go on reading or writing at the wrong
  // place.
  fseek(stream, 4, SEEK_SET);
  TFRWFileLock onStream(stream);
  EXPECT_TRUE(onStream.tryLockWrite());
  EXPECT_EQ(lseek(fileno(stream), 0, SEEK_CUR), 4);
  EXPECT_TRUE(onStream.unlock());
  EXPECT_EQ(lseek(fileno(stream), 0, SEEK_CUR), 4);
  fclose(stream);

  SFFile closed;
  // A file object that was never opened and a descriptor of -1 both give false instead of raising,
  // even for the call that may wait.
  EXPECT_FALSE(TFRWFileLock(&closed).tryLockWrite());
  EXPECT_FALSE(TFRWFileLock(-1).lockWrite(10));
}

}  // namespace
