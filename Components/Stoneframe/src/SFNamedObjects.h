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

NamedMutex* openMutex(const std::string& name);
// 0 acquired (also when the last holder ended without unlocking), 1 held by another thread
// (only without waiting), negative errno on failure.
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
