#include "SFNamedObjects.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <functional>
#include <new>

namespace sfnamed {

namespace {

struct Shared {
  std::atomic<uint32_t> ready;
  pthread_mutex_t mutex;
  int64_t maximum;
};

// Who uses a name is told by locks on its segment's file, which the system drops with a process
// that ends without closing: byte 0 passes one opener or closer at a time, and every open holds a
// shared lock on byte 1, so a closer that can make its own exclusive is the last user.
constexpr off_t kGateByte = 0;
constexpr off_t kUserByte = 1;

struct Segment {
  std::string name;
  Shared* shared = nullptr;
  int fd = -1;
  pid_t process = 0;  // a child forked later inherits the handle, not the use of the name
};

constexpr uint32_t kReady = 0x4B455331;  // "KES1"

int32_t takeRobust(pthread_mutex_t* mutex, bool wait) {
  const int error = wait ? pthread_mutex_lock(mutex) : pthread_mutex_trylock(mutex);
  if (error == 0) return kAcquired;
  if (error == EOWNERDEAD) {
    // The holder ended without unlocking: the mutex is ours and stays usable.
    pthread_mutex_consistent(mutex);
    return kAbandoned;
  }
  if (error == EBUSY) return kBusy;
  return -error;
}

bool lockByte(int fd, off_t byte, short type, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = byte;
  range.l_len = 1;
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (!wait || errno != EINTR) return false;
  }
  return true;
}

void initialize(Shared& shared, int64_t maximum) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&shared.mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  shared.maximum = maximum;
  shared.ready.store(kReady, std::memory_order_release);
}

bool failWith(int error, int fd) {
  close(fd);
  errno = error;
  return false;
}

// Creates the segment or opens the one of the name. A segment whose users all ended without
// closing is taken over as it is, so its mutex reports the abandonment to the next holder.
// alsoOpen opens what goes with the segment while no other opener or closer runs; it is told
// whether the opener is the name's only user.
bool openSegment(Segment& segment, const std::string& name, int64_t maximum,
                 const std::function<bool(bool first)>& alsoOpen) {
  for (;;) {
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (!lockByte(fd, kGateByte, F_WRLCK, true)) return failWith(errno, fd);
    struct stat info {};
    if (fstat(fd, &info) != 0) return failWith(errno, fd);
    if (info.st_nlink == 0) {
      close(fd);  // its last user removed it meanwhile: the name is to be made anew
      continue;
    }
    const bool first = lockByte(fd, kUserByte, F_WRLCK, false);
    if (first && info.st_size < static_cast<off_t>(sizeof(Shared)) && ftruncate(fd, sizeof(Shared)) != 0)
      return failWith(errno, fd);
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return failWith(errno, fd);
    auto* shared = static_cast<Shared*>(memory);
    // A creator that ended before the segment was set up left nothing worth keeping; the
    // maximum is the first user's.
    if (first && shared->ready.load(std::memory_order_acquire) != kReady) initialize(*shared, maximum);
    if (first) shared->maximum = maximum;
    if (!alsoOpen(first) || !lockByte(fd, kUserByte, F_RDLCK, false) || !lockByte(fd, kGateByte, F_UNLCK, false)) {
      const int error = errno;
      munmap(memory, sizeof(Shared));
      if (first) shm_unlink(name.c_str());
      return failWith(error, fd);
    }
    segment.name = name;
    segment.shared = shared;
    segment.fd = fd;
    segment.process = getpid();
    return true;
  }
}

// The last user removes the name, and with it what alsoRemove removes, so that tests and
// programs leave nothing behind; users that ended without closing do not count.
void closeSegment(Segment& segment, const std::function<void()>& alsoRemove = [] {}) {
  if (segment.shared == nullptr) return;
  munmap(segment.shared, sizeof(Shared));
  segment.shared = nullptr;
  if (segment.process == getpid() && lockByte(segment.fd, kGateByte, F_WRLCK, true) &&
      lockByte(segment.fd, kUserByte, F_WRLCK, false)) {
    shm_unlink(segment.name.c_str());
    alsoRemove();
  }
  close(segment.fd);  // drops the locks
  segment.fd = -1;
}

}  // namespace

struct NamedMutex {
  Segment segment;
};

struct NamedSemaphore {
  Segment segment;
  sem_t* semaphore = SEM_FAILED;
  std::string semaphoreName;
};

std::string systemName(const std::string& name, const char* kind) {
  std::string out = "/kes.";
  for (const char c : name) out += (c == '/' || c == '\\') ? '_' : c;
  out += '.';
  out += kind;
  return out;
}

NamedMutex* openMutex(const std::string& name) {
  if (name.empty()) {
    errno = EINVAL;
    return nullptr;
  }
  auto* mutex = new (std::nothrow) NamedMutex;
  if (mutex == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  if (!openSegment(mutex->segment, systemName(name, "mutex"), 0, [](bool) { return true; })) {
    const int error = errno;
    delete mutex;
    errno = error;
    return nullptr;
  }
  return mutex;
}

int32_t lockMutex(NamedMutex* mutex, bool wait) {
  if (mutex == nullptr) return -EINVAL;
  return takeRobust(&mutex->segment.shared->mutex, wait);
}

int32_t unlockMutex(NamedMutex* mutex) {
  if (mutex == nullptr) return -EINVAL;
  return -pthread_mutex_unlock(&mutex->segment.shared->mutex);
}

void closeMutex(NamedMutex* mutex) {
  if (mutex == nullptr) return;
  closeSegment(mutex->segment);
  delete mutex;
}

NamedSemaphore* openSemaphore(const std::string& name, long initialCount, long maximumCount) {
  if (name.empty() || initialCount < 0 || maximumCount <= 0 || initialCount > maximumCount) {
    errno = EINVAL;
    return nullptr;
  }
  auto* semaphore = new (std::nothrow) NamedSemaphore;
  if (semaphore == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  semaphore->semaphoreName = systemName(name, "sem");
  const auto openCounts = [&](bool first) {
    // Counts left by users that all ended are not kept: the name's first user starts afresh.
    if (first) sem_unlink(semaphore->semaphoreName.c_str());
    semaphore->semaphore =
        sem_open(semaphore->semaphoreName.c_str(), O_CREAT, 0600, static_cast<unsigned int>(initialCount));
    return semaphore->semaphore != SEM_FAILED;
  };
  if (!openSegment(semaphore->segment, systemName(name, "semmax"), maximumCount, openCounts)) {
    const int error = errno;
    if (semaphore->semaphore != SEM_FAILED) sem_close(semaphore->semaphore);
    delete semaphore;
    errno = error;
    return nullptr;
  }
  return semaphore;
}

bool waitSemaphore(NamedSemaphore* semaphore, int64_t ms) {
  if (semaphore == nullptr) return false;
  if (ms < 0) {
    while (sem_wait(semaphore->semaphore) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  struct timespec deadline {};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(ms / 1000);
  deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (sem_clockwait(semaphore->semaphore, CLOCK_MONOTONIC, &deadline) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

bool postSemaphore(NamedSemaphore* semaphore, long count) {
  if (semaphore == nullptr || count <= 0) return false;
  Shared& shared = *semaphore->segment.shared;
  // Posts of all processes pass this mutex, so no two of them can pass the maximum together;
  // waits only lower the count.
  if (takeRobust(&shared.mutex, true) < 0) return false;
  int value = 0;
  bool done = sem_getvalue(semaphore->semaphore, &value) == 0 && value + count <= shared.maximum;
  for (long i = 0; done && i < count; ++i) done = sem_post(semaphore->semaphore) == 0;
  pthread_mutex_unlock(&shared.mutex);
  return done;
}

bool closeSemaphore(NamedSemaphore* semaphore) {
  if (semaphore == nullptr) return true;
  const bool closed = sem_close(semaphore->semaphore) == 0;
  closeSegment(semaphore->segment, [&] { sem_unlink(semaphore->semaphoreName.c_str()); });
  delete semaphore;
  return closed;
}

}  // namespace sfnamed
