#include "SFNamedObjects.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <new>
#include <thread>

namespace sfnamed {

namespace {

struct Shared {
  std::atomic<uint32_t> ready;
  std::atomic<int32_t> users;
  pthread_mutex_t mutex;
  int64_t maximum;
};

struct Segment {
  std::string name;
  Shared* shared = nullptr;
};

constexpr uint32_t kReady = 0x4B455331;  // "KES1"

int32_t takeRobust(pthread_mutex_t* mutex, bool wait) {
  const int error = wait ? pthread_mutex_lock(mutex) : pthread_mutex_trylock(mutex);
  if (error == 0) return 0;
  if (error == EOWNERDEAD) {
    // The holder ended without unlocking: the mutex is ours and stays usable.
    pthread_mutex_consistent(mutex);
    return 0;
  }
  if (error == EBUSY) return 1;
  return -error;
}

// Creates the segment, or opens it and waits until its creator has set it up.
bool openSegment(Segment& segment, const std::string& name, int64_t maximum) {
  segment.name = name;
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  const bool creator = fd >= 0;
  if (!creator) {
    if (errno != EEXIST) return false;
    fd = shm_open(name.c_str(), O_RDWR, 0600);
    if (fd < 0) return false;
  } else if (ftruncate(fd, sizeof(Shared)) != 0) {
    const int error = errno;
    close(fd);
    shm_unlink(name.c_str());
    errno = error;
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  struct stat info {};
  while (!creator && fstat(fd, &info) == 0 && info.st_size < static_cast<off_t>(sizeof(Shared))) {
    if (std::chrono::steady_clock::now() > deadline) {
      close(fd);
      errno = ETIMEDOUT;
      return false;
    }
    std::this_thread::yield();
  }
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  const int mapError = errno;
  close(fd);
  if (memory == MAP_FAILED) {
    errno = mapError;
    return false;
  }
  segment.shared = static_cast<Shared*>(memory);
  Shared& shared = *segment.shared;
  if (creator) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&shared.mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    shared.maximum = maximum;
    shared.ready.store(kReady, std::memory_order_release);
  } else {
    while (shared.ready.load(std::memory_order_acquire) != kReady) {
      if (std::chrono::steady_clock::now() > deadline) {
        munmap(memory, sizeof(Shared));
        errno = ETIMEDOUT;
        return false;
      }
      std::this_thread::yield();
    }
  }
  shared.users.fetch_add(1);
  return true;
}

// The last user removes the name, so that tests and programs leave nothing behind.
bool closeSegment(Segment& segment) {
  if (segment.shared == nullptr) return false;
  const bool last = segment.shared->users.fetch_sub(1) == 1;
  munmap(segment.shared, sizeof(Shared));
  segment.shared = nullptr;
  if (last) shm_unlink(segment.name.c_str());
  return last;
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
  if (!openSegment(mutex->segment, systemName(name, "mutex"), 0)) {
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
  if (!openSegment(semaphore->segment, systemName(name, "semmax"), maximumCount)) {
    const int error = errno;
    delete semaphore;
    errno = error;
    return nullptr;
  }
  semaphore->semaphoreName = systemName(name, "sem");
  semaphore->semaphore =
      sem_open(semaphore->semaphoreName.c_str(), O_CREAT, 0600, static_cast<unsigned int>(initialCount));
  if (semaphore->semaphore == SEM_FAILED) {
    const int error = errno;
    closeSegment(semaphore->segment);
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
  if (takeRobust(&shared.mutex, true) != 0) return false;
  int value = 0;
  bool done = sem_getvalue(semaphore->semaphore, &value) == 0 && value + count <= shared.maximum;
  for (long i = 0; done && i < count; ++i) done = sem_post(semaphore->semaphore) == 0;
  pthread_mutex_unlock(&shared.mutex);
  return done;
}

bool closeSemaphore(NamedSemaphore* semaphore) {
  if (semaphore == nullptr) return true;
  const bool closed = sem_close(semaphore->semaphore) == 0;
  if (closeSegment(semaphore->segment)) sem_unlink(semaphore->semaphoreName.c_str());
  delete semaphore;
  return closed;
}

}  // namespace sfnamed
