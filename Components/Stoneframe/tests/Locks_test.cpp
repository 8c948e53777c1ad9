// Mutexes, guards, events, semaphores and reader/writer locks; the system error text.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <random>
#include <thread>

#include "CaptureLogger.h"
#include "EFErrorProtocol.h"
#include "EFMessageSet.h"
#include "ExGeneric.h"
#include "ExManager.h"
#include "TFEvent.h"
#include "TFGuard.h"
#include "TFMutex.h"
#include "TFRWLock.h"
#include "TFSemaphore.h"
#include "platform/syserr.h"

namespace {

// Names of named objects are unique per test run: tests run in parallel.
std::string uniqueName(const char* what) {
  // The generator is seeded once per process and then advances, so two calls with the same word
  // still give different names.
  static std::mt19937_64 random(std::random_device{}());
  return std::string("sftest.") + what + "." + std::to_string(getpid()) + "." + std::to_string(random());
}

// Runs f on a new thread and returns its answer. A re-entrant mutex lets its own holder in again,
// so only another thread can show that it is taken. The join comes before the return, so the
// captured references stay valid and result is complete when read.
template <typename F>
bool onOtherThread(F f) {
  bool result = false;
  std::thread([&] { result = f(); }).join();
  return result;
}

TEST(TFMutex, DefaultKindIsReentrantAndExcludesOthers) {
  TFMutex mutex(false);
  mutex.lock();
  mutex.lock();
  EXPECT_TRUE(mutex.tryLock());
  EXPECT_FALSE(onOtherThread([&] { return mutex.tryLock(); }));
  // Two locks and one successful tryLock make three holds, so three unlocks are needed before
  // another thread can get in.
  mutex.unlock();
  mutex.unlock();
  mutex.unlock();
  EXPECT_TRUE(onOtherThread([&] {
    const bool taken = mutex.tryLock();
    // The hold belongs to the thread that took it, so it has to be released here, before that
    // thread ends.
    if (taken) mutex.unlock();
    return taken;
  }));
}

TEST(TFMutex, UnlockOfAMutexNotHeldRaises) {
  TFMutex mutex(false);
  try {
    mutex.unlock();
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "TFMutex::unLock");
    EXPECT_NE(e->getLogString().find("File Name: tfmutex; Line#:183;"), std::string::npos);
    delete e;
  }
}

TEST(TFMutex, PlainKindRefusesItsHolder) {
  TFMutex mutex(true);
  mutex.lock();
  try {
    // The plain kind raises when its holder locks again, where the default kind would count a
    // second hold. The first hold survives the raise, so one unlock follows.
    mutex.lock();
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "Lock Failed.");
    EXPECT_LT(e->errorCode, 0) << "the library's result";
    delete e;
  }
  mutex.unlock();
}

TEST(TFMutex, NamedMutexIsSharedByName) {
  const std::string name = uniqueName("mutex");
  TFMutex first(name, false);
  TFMutex second(false);
  // Assigning a name turns the unnamed mutex into a second object on the same named mutex, so a
  // lock through first must shut out second.
  second = name;
  EXPECT_TRUE(first.isNamed());
  first.lock();
  EXPECT_TRUE(first.tryLock()) << "re-entrant for its holder";
  EXPECT_FALSE(onOtherThread([&] { return second.tryLock(); }));
  first.unlock();
  first.unlock();
  EXPECT_TRUE(onOtherThread([&] {
    const bool taken = second.tryLock();
    if (taken) second.unlock();
    return taken;
  }));
}

TEST(TFMutex, NamedMutexOfADeadHolderCountsAsAcquired) {
  const std::string name = uniqueName("abandoned");
  TFMutex mutex(name, false);
  // The pipe sets the order of the two processes: the child writes its byte only after it holds
  // the mutex.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the mutex by name for itself instead of using the object inherited through
    // fork.
    TFMutex inChild(name, false);
    inChild.lock();
    const char done = 1;
    (void)!write(ready[1], &done, 1);
    // _exit runs no destructors, so nothing in the child unlocks the mutex on the way out.
    _exit(0);  // ends holding it
  }
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  int status = 0;
  // Once the child has been waited for, the holder is certainly dead, so the lock below meets an
  // abandoned mutex and not one that is merely busy.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  mutex.lock();  // does not hang
  // After the takeover the mutex counts holds as usual: lock plus tryLock makes two, matched by
  // two unlocks.
  EXPECT_TRUE(mutex.tryLock());
  mutex.unlock();
  mutex.unlock();
  close(ready[0]);
  close(ready[1]);
}

TEST(TFMutex, NamedMutexThatCannotBeMadeRaisesTheSystemText) {
  try {
    // The test relies on the system refusing a name of 300 characters.
    TFMutex mutex(std::string(300, 'x'), false);
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_NE(platform::lastError(), 0);
    // The expected text is built from the last error, so that value must survive from the failed
    // creation up to this handler. The raised text adds a line feed to it.
    EXPECT_EQ(e->text, platform::errorText(platform::lastError()) + "\n");
    EXPECT_NE(e->getLogString().find("File Name: tfmutex; Line#:209;"), std::string::npos);
    delete e;
  }
}

TEST(TFGuard, UnlocksOnceAndRelocks) {
  TFMutex mutex(false);
  {
    TFGuard guard(mutex);
    EXPECT_FALSE(onOtherThread([&] { return mutex.tryLock(); }));
    guard.unlock();
    // The guard remembers that it has let go. If this call reached the mutex, it would raise,
    // because the mutex is no longer held.
    guard.unlock();
    EXPECT_TRUE(onOtherThread([&] {
      const bool taken = mutex.tryLock();
      if (taken) mutex.unlock();
      return taken;
    }));
    guard.lock();
    // A second lock must not reach the re-entrant mutex either. It would add a hold that the
    // destructor's single unlock leaves behind, and the check after the block would fail.
    guard.lock();
    EXPECT_FALSE(onOtherThread([&] { return mutex.tryLock(); }));
  }
  EXPECT_TRUE(onOtherThread([&] {
    const bool taken = mutex.tryLock();
    if (taken) mutex.unlock();
    return taken;
  }));
}

TEST(TFGuard, AFailedUnlockInTheDestructorIsReportedNotThrown) {
  CaptureLogger capture;
  EFErrorProtocol::instance()->insertLogger(&capture);
  // An exception that leaves a destructor normally ends the program, so the guard has to turn the
  // failed unlock into a logged report.
  TFMutex mutex(true);
  {
    TFGuard guard(mutex);
    mutex.unlock();  // behind the guard's back: its own unlock will fail
  }
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].text.find("Text: TFMutex::unLock;"), std::string::npos);
  // The report shows both ends of the failure: the text comes from the mutex, and the back-trace
  // entry from the guard's destructor.
  EXPECT_NE(capture.lines()[0].text.find("Desc.:TFGuard::~TFGuard;"), std::string::npos);
  EXPECT_FALSE(ExManager::instance()->existsException(-1)) << "reported and removed";
  EFErrorProtocol::instance()->removeLogger(&capture);
}

TEST(TFEvent, WaitsAndResets) {
  // The first flag keeps the event signalled until reset, so several waits can succeed after one
  // signal. The second is the starting state.
  TFEvent event(true, false);
  EXPECT_FALSE(event.timedWait(5));
  event.signal();
  EXPECT_TRUE(event.timedWait(0)) << "0 ms waits without limit, and it is signalled";
  EXPECT_TRUE(event.wait());
  event.reset();
  EXPECT_FALSE(event.timedWait(1));
  // Nobody is waiting at this moment, so the pulse must leave the event unsignalled.
  event.pulse();
  EXPECT_FALSE(event.timedWait(1));
  // This event starts signalled and resets itself: the first wait uses up the signal and the
  // second times out.
  TFEvent automatic(false, true);
  EXPECT_TRUE(automatic.timedWait(1));
  EXPECT_FALSE(automatic.timedWait(1));
  // The signal may come before or after the wait begins. The event stays signalled, so both orders
  // pass.
  std::thread signaller([&] { event.signal(); });
  EXPECT_TRUE(event.wait());
  signaller.join();
}

TEST(TFSemaphore, UnnamedHasNoMaximum) {
  TFSemaphore semaphore(0, 1024, nullptr);
  // The maximum of 1024 does not bind an unnamed semaphore. 1100 single posts and one post of 3
  // give 1103 units, and exactly that many waits succeed.
  for (int i = 0; i < 1100; ++i) ASSERT_TRUE(semaphore.post(1));
  EXPECT_TRUE(semaphore.post(3));
  for (int i = 0; i < 1103; ++i) ASSERT_TRUE(semaphore.timedWait(0)) << i;
  EXPECT_FALSE(semaphore.Lock(1));
  EXPECT_TRUE(semaphore.Unlock(1));
  EXPECT_TRUE(semaphore.wait());
}

TEST(TFSemaphore, NamedKeepsItsMaximumAcrossObjects) {
  const std::string name = uniqueName("sem");
  TFSemaphore first(1, 3, name.c_str());
  // The counts given here have no effect: the start of 1 and maximum of 3 set by first stay in
  // force, so just one wait succeeds.
  TFSemaphore second(0, 100, name.c_str());  // opens the existing one with its counts
  EXPECT_TRUE(second.timedWait(0));
  EXPECT_FALSE(second.timedWait(1));
  EXPECT_TRUE(first.post(2));
  // A post that would pass the maximum adds nothing at all. The count stays at 2, which is why the
  // following post of 1 still fits and makes it 3.
  EXPECT_FALSE(second.post(2)) << "2 + 2 passes the maximum of 3";
  EXPECT_TRUE(second.post(1));
  EXPECT_FALSE(first.post(1));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(first.wait());
  EXPECT_FALSE(first.Lock(1));
}

TEST(TFSemaphore, NamedWithBadCountsRaises) {
  try {
    // A starting count of 5 above a maximum of 2 is invalid, and the raise carries EINVAL as its
    // code.
    TFSemaphore semaphore(5, 2, uniqueName("bad").c_str());
    FAIL() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "TFSemaphore: ::CreateSemaphore failed");
    EXPECT_EQ(e->errorCode, EINVAL);
    delete e;
  }
}

TEST(TFRWLock, ReadersShareWritersExclude) {
  TFRWLock lock;
  EXPECT_TRUE(lock.readLock(5, 7));
  // A second reader gets in while this thread holds its read lock, and gives back its own share.
  // The remaining reader is enough to keep a writer out.
  EXPECT_TRUE(onOtherThread([&] {
    const bool taken = lock.tryReadLock();
    if (taken) lock.unlock();
    return taken;
  }));
  EXPECT_FALSE(onOtherThread([&] { return lock.tryWriteLock(); }));
  EXPECT_TRUE(lock.unlock());
  EXPECT_TRUE(lock.writeLock(0, 0));
  EXPECT_FALSE(onOtherThread([&] { return lock.tryReadLock(); }));
  EXPECT_TRUE(lock.unlock());
}

TEST(SystemError, TextOfTheLastError) {
  ASSERT_LT(open("/nonexistent/sf-file", O_RDONLY), 0);
  // Copies errno into the platform's own last error right after the failed open, before another
  // call can change errno.
  platform::setLastErrorFromErrno();
  EXPECT_EQ(EFMessageSet::systemError(), platform::errorText(ENOENT) + "\n");
  platform::setLastError(99999);
  // A number without a text gives an empty string, without even the line feed that known errors
  // get.
  EXPECT_EQ(EFMessageSet::systemError(), "");
}

}  // namespace
