#pragma once
// Named mutexes and semaphores shared between processes: a robust, process-shared, re-entrant
// mutex in a shared-memory segment, and a POSIX named semaphore whose maximum count sits in a
// segment of its own. Failures leave errno set.
#include <cstdint>
#include <string>

namespace sfnamed {

struct NamedMutex;
struct NamedSemaphore;

// The system name of a framework name: "/kes.<name>.<kind>", separators replaced.
std::string systemName(const std::string& name, const char* kind);

// A name's objects live while one of their users has them open; a user that ends without closing
// them counts no longer, and the last that closes them removes them.
NamedMutex* openMutex(const std::string& name);

// What lockMutex returns besides a negative errno on failure.
constexpr int32_t kAcquired = 0;
constexpr int32_t kBusy = 1;       // held by another thread (only without waiting)
constexpr int32_t kAbandoned = 2;  // acquired; its last holder ended without unlocking it
int32_t lockMutex(NamedMutex* mutex, bool wait);
int32_t unlockMutex(NamedMutex* mutex);
void closeMutex(NamedMutex* mutex);

// An existing semaphore of the name keeps its counts.
NamedSemaphore* openSemaphore(const std::string& name, long initialCount, long maximumCount);
// ms < 0 waits without limit.
bool waitSemaphore(NamedSemaphore* semaphore, int64_t ms);
bool postSemaphore(NamedSemaphore* semaphore, long count);
// False when the system refuses to close it.
bool closeSemaphore(NamedSemaphore* semaphore);

}  // namespace sfnamed
