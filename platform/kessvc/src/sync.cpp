// Threads, events, mutexes, reader/writer locks and semaphores.
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/kessvc.h"

namespace platform::kessvc {

// ---- Threads ------------------------------------------------------------------------------------

namespace {
// Owned jointly by the handle and the running thread, so the thread can still store its id and
// result after its handle has been destroyed.
struct ThreadState {
  std::mutex lock;
  std::condition_variable changed;
  // The condition kesThreadId waits for; it stays true, so asking late does not block.
  bool idKnown = false;
  uint32_t id = 0;
  KesThreadEntry entry = nullptr;
  void* argument = nullptr;
  int32_t result = 0;
};
}  // namespace

struct KesThread {
  std::shared_ptr<ThreadState> state;
  std::thread thread;
  bool detached = false;
};

// Returns the handle for a detached thread as well, and that handle still needs kesThreadDestroy.
// The new thread may be running its entry before *handle is written, so the entry must not count
// on finding it there.
int32_t kesThreadCreate(KesThreadEntry entry, void* argument, KesThread** handle, ...) {
  if (entry == nullptr || handle == nullptr) return -EINVAL;
  va_list args;
  va_start(args, handle);
  const int32_t first = va_arg(args, int32_t);
  const bool detached = first == 8;
  // Only the 8 is followed by another argument; after a first 0 there is nothing more to read.
  if (detached) va_arg(args, int32_t);  // the list's end
  va_end(args);
  try {
    auto* created = new KesThread;
    created->detached = detached;
    created->state = std::make_shared<ThreadState>();
    created->state->entry = entry;
    created->state->argument = argument;
    // Captures the state and not the KesThread, which may be deleted while the thread runs.
    created->thread = std::thread([state = created->state] {
      {
        std::lock_guard<std::mutex> guard(state->lock);
        // gettid names the calling thread, so the new thread has to record its id itself.
        state->id = static_cast<uint32_t>(gettid());
        state->idKnown = true;
      }
      state->changed.notify_all();
      // Runs without the lock; otherwise kesThreadId would block for as long as the entry runs.
      const int32_t result = state->entry(state->argument);
      std::lock_guard<std::mutex> guard(state->lock);
      state->result = result;
    });
    if (detached) created->thread.detach();
    *handle = created;
    return 0;
  } catch (const std::system_error& error) {
    return -error.code().value();
  } catch (const std::bad_alloc&) {
    return -ENOMEM;
  }
}

// Waits for the short time between the thread's creation and its first steps. The id is still
// returned after the thread has ended, when the system may have given it to another.
uint32_t kesThreadId(KesThread* handle) {
  if (handle == nullptr) return 0;
  std::unique_lock<std::mutex> guard(handle->state->lock);
  handle->state->changed.wait(guard, [&] { return handle->state->idKnown; });
  return handle->state->id;
}

int32_t kesThreadJoin(KesThread* handle, int32_t* result) {
  // A joined thread is no longer joinable, so a second join gets -EINVAL too.
  if (handle == nullptr || handle->detached || !handle->thread.joinable()) return -EINVAL;
  // A thread waiting for its own end would never wake.
  if (handle->thread.get_id() == std::this_thread::get_id()) return -EDEADLK;
  handle->thread.join();
  std::lock_guard<std::mutex> guard(handle->state->lock);
  if (result != nullptr) *result = handle->state->result;
  return 0;
}

int32_t kesThreadDestroy(KesThread* handle) {
  if (handle == nullptr) return -EINVAL;
  // Destroying a std::thread that is still joinable ends the process. Detached, the thread runs
  // on, but its result can no longer be fetched.
  if (handle->thread.joinable()) handle->thread.detach();
  delete handle;
  return 0;
}

int32_t kesThreadAdjustPriority(KesThread* handle, int32_t priority) {
  if (handle == nullptr || priority < -2 || priority > 2) return -EINVAL;
  const uint32_t id = kesThreadId(handle);
  // Nice values run the other way: priority 2 becomes -10, 0 stays 0 and -2 becomes 10. On Linux
  // PRIO_PROCESS with a thread's id changes that one thread.
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(id), -5 * priority) == 0) return 0;
  if (errno == EACCES || errno == EPERM) return -3;
  return -errno;
}

// ---- Events -------------------------------------------------------------------------------------

struct KesEvent {
  std::mutex lock;
  std::condition_variable changed;
  bool manualReset = false;
  // Stays set when nobody is waiting, so the next wait returns at once.
  bool signalled = false;
  uint64_t pulses = 0;  // a pulse lets the threads that waited before it go
};

int32_t kesEventCreate(KesEvent** handle, int32_t manualReset, int32_t initiallySignalled, int32_t) {
  if (handle == nullptr) return -EINVAL;
  auto* event = new (std::nothrow) KesEvent;
  if (event == nullptr) return -ENOMEM;
  event->manualReset = manualReset != 0;
  event->signalled = initiallySignalled != 0;
  *handle = event;
  return 0;
}

// No thread may still be waiting on the event, since its lock and condition are deleted with it.
int32_t kesEventDestroy(KesEvent* handle) {
  if (handle == nullptr) return -EINVAL;
  delete handle;
  return 0;
}

namespace {
// Waits until signalled, a pulse, or the deadline (none when deadline is null).
int32_t waitEvent(KesEvent* event, const std::chrono::steady_clock::time_point* deadline) {
  if (event == nullptr) return -EINVAL;
  std::unique_lock<std::mutex> guard(event->lock);
  // Taken under the lock, so a pulse from before this wait does not count. If the count was 4
  // here, the thread goes once it is 5, though the pulse leaves signalled false.
  const uint64_t pulses = event->pulses;
  const auto ready = [&] { return event->signalled || event->pulses != pulses; };
  if (deadline == nullptr) {
    event->changed.wait(guard, ready);
  } else if (!event->changed.wait_until(guard, *deadline, ready)) {
    return kesTimedOut;
  }
  // An auto-reset signal lets one waiter through. Clearing it before the lock is released keeps a
  // second woken thread from taking it as well.
  if (event->signalled && !event->manualReset) event->signalled = false;
  return 0;
}
}  // namespace

int32_t kesEventWait(KesEvent* handle) { return waitEvent(handle, nullptr); }

int32_t kesEventTimedWait(KesEvent* handle, uint32_t ms) {
  // The steady clock keeps the wait its full length when the system time is changed. With 0 ms the
  // event is only tested.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return waitEvent(handle, &deadline);
}

// Signals are not counted: two of them on an auto-reset event before any wait let one wait
// through.
int32_t kesEventSignal(KesEvent* handle) {
  if (handle == nullptr) return -EINVAL;
  {
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->signalled = true;
  }
  // A manual-reset event stays signalled for all waiters, so all are woken; an auto-reset signal
  // can satisfy just one.
  if (handle->manualReset) {
    handle->changed.notify_all();
  } else {
    handle->changed.notify_one();
  }
  return 0;
}

int32_t kesEventPulse(KesEvent* handle) {
  if (handle == nullptr) return -EINVAL;
  {
    std::lock_guard<std::mutex> guard(handle->lock);
    handle->signalled = false;
    ++handle->pulses;
  }
  handle->changed.notify_all();
  return 0;
}

int32_t kesEventReset(KesEvent* handle) {
  if (handle == nullptr) return -EINVAL;
  std::lock_guard<std::mutex> guard(handle->lock);
  handle->signalled = false;
  return 0;
}

// ---- Mutexes ------------------------------------------------------------------------------------

struct KesMutex {
  pthread_mutex_t mutex;
};

// Writes *handle only on success. A kind other than 0 or 6 gives -EINVAL.
int32_t kesMutexCreate(KesMutex** handle, ...) {
  if (handle == nullptr) return -EINVAL;
  va_list args;
  va_start(args, handle);
  const int32_t kind = va_arg(args, int32_t);
  // The plain kind's 0 is itself the list's end, so a second argument is read only after another
  // kind.
  if (kind != 0) va_arg(args, int32_t);  // the list's end
  va_end(args);
  if (kind != 0 && kind != 6) return -EINVAL;
  auto* created = new (std::nothrow) KesMutex;
  if (created == nullptr) return -ENOMEM;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  // The recursive type counts its holder's locks and is free after as many unlocks. The
  // error-checking type answers a second lock by its holder with EDEADLK instead of hanging.
  pthread_mutexattr_settype(&attributes, kind == 6 ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_ERRORCHECK);
  const int error = pthread_mutex_init(&created->mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (error != 0) {
    delete created;
    return -error;
  }
  *handle = created;
  return 0;
}

int32_t kesMutexDestroy(KesMutex* handle) {
  if (handle == nullptr) return -EINVAL;
  const int error = pthread_mutex_destroy(&handle->mutex);
  // The memory is kept when pthread refuses, as the mutex may still be in use.
  if (error != 0) return -error;
  delete handle;
  return 0;
}

// file and line have no influence on the lock. Error numbers are positive, so negating them gives
// the negative results and leaves 0 as it is.
int32_t kesMutexLock_(KesMutex* handle, const char*, int32_t) {
  if (handle == nullptr) return -EINVAL;
  return -pthread_mutex_lock(&handle->mutex);
}

int32_t kesMutexTryLock_(KesMutex* handle, const char*, int32_t) {
  if (handle == nullptr) return -EINVAL;
  const int error = pthread_mutex_trylock(&handle->mutex);
  // Kept apart from real errors: a mutex that is taken is an ordinary outcome of a try and gives a
  // positive result.
  if (error == EBUSY) return 1;
  return -error;
}

int32_t kesMutexUnlock_(KesMutex* handle, const char*, int32_t) {
  if (handle == nullptr) return -EINVAL;
  return pthread_mutex_unlock(&handle->mutex);
}

// ---- Reader/writer locks ------------------------------------------------------------------------

struct KesRWLock {
  pthread_rwlock_t lock;
};

int32_t kesRWLockCreate(KesRWLock** handle, int32_t) {
  if (handle == nullptr) return -EINVAL;
  auto* created = new (std::nothrow) KesRWLock;
  if (created == nullptr) return -ENOMEM;
  const int error = pthread_rwlock_init(&created->lock, nullptr);
  if (error != 0) {
    delete created;
    return -error;
  }
  *handle = created;
  return 0;
}

int32_t kesRWLockDestroy(KesRWLock* handle) {
  if (handle == nullptr) return -EINVAL;
  const int error = pthread_rwlock_destroy(&handle->lock);
  // As with the mutex, a refused destroy leaves the handle allocated.
  if (error != 0) return -error;
  delete handle;
  return 0;
}

namespace {
// Maps the result of both try forms: 0 stays 0, EBUSY becomes 1 for not granted, and other errors
// turn negative.
int32_t tryResult(int error) { return error == EBUSY ? 1 : -error; }
}  // namespace

int32_t kesRWLockReadLock(KesRWLock* handle) {
  return handle == nullptr ? -EINVAL : -pthread_rwlock_rdlock(&handle->lock);
}
int32_t kesRWLockTryReadLock(KesRWLock* handle) {
  return handle == nullptr ? -EINVAL : tryResult(pthread_rwlock_tryrdlock(&handle->lock));
}
int32_t kesRWLockWriteLock(KesRWLock* handle) {
  return handle == nullptr ? -EINVAL : -pthread_rwlock_wrlock(&handle->lock);
}
int32_t kesRWLockTryWriteLock(KesRWLock* handle) {
  return handle == nullptr ? -EINVAL : tryResult(pthread_rwlock_trywrlock(&handle->lock));
}
// Releases a read or a write lock alike; the lock itself knows which one is held.
int32_t kesRWLockUnlock(KesRWLock* handle) {
  return handle == nullptr ? -EINVAL : -pthread_rwlock_unlock(&handle->lock);
}

// ---- Semaphores ---------------------------------------------------------------------------------

struct KesSemaphore {
  std::mutex lock;
  std::condition_variable posted;
  // Never below 0: creation refuses a negative count, and the waits take one only when the count
  // is above 0.
  int64_t count = 0;
};

int32_t kesSemaphoreCreate(KesSemaphore** handle, int32_t initialCount, int32_t) {
  if (handle == nullptr || initialCount < 0) return -EINVAL;
  auto* created = new (std::nothrow) KesSemaphore;
  if (created == nullptr) return -ENOMEM;
  created->count = initialCount;
  *handle = created;
  return 0;
}

// No thread may be waiting or posting any more when the semaphore is deleted.
int32_t kesSemaphoreDestroy(KesSemaphore* handle) {
  if (handle == nullptr) return -EINVAL;
  delete handle;
  return 0;
}

// A post without a waiter stays in the count for a later wait. One post can satisfy one thread, so
// waking one is enough.
int32_t kesSemaphorePost(KesSemaphore* handle) {
  if (handle == nullptr) return -EINVAL;
  {
    std::lock_guard<std::mutex> guard(handle->lock);
    ++handle->count;
  }
  handle->posted.notify_one();
  return 0;
}

int32_t kesSemaphoreWait(KesSemaphore* handle) {
  if (handle == nullptr) return -EINVAL;
  std::unique_lock<std::mutex> guard(handle->lock);
  // Tests the count again after each wake-up, since another thread may have taken the post first.
  // With an initial count of 2, two waits pass and a third blocks until a post.
  handle->posted.wait(guard, [&] { return handle->count > 0; });
  // The lock is held again when the wait returns, so two threads cannot take the same unit.
  --handle->count;
  return 0;
}

int32_t kesSemaphoreTimedWait(KesSemaphore* handle, uint32_t ms) {
  if (handle == nullptr) return -EINVAL;
  std::unique_lock<std::mutex> guard(handle->lock);
  // A timeout leaves the count untouched. With 0 ms this takes a unit if there is one and
  // otherwise returns kesTimedOut without a real wait.
  if (!handle->posted.wait_for(guard, std::chrono::milliseconds(ms), [&] { return handle->count > 0; })) {
    return kesTimedOut;
  }
  --handle->count;
  return 0;
}

}  // namespace platform::kessvc
