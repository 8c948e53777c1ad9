#pragma once
// What the file system records of a file: which file it is (device and inode), its size, and its
// last modification and change times to the nanosecond. Two equal stamps of a path mean the file
// did not change in between, except within the clock tick that stamps the times: a change in the
// same tick as the one before can leave them all as they were.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>

namespace platform {

inline int64_t nanoseconds(const timespec& time) { return int64_t{time.tv_sec} * 1'000'000'000 + time.tv_nsec; }

inline int64_t wallClockNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return nanoseconds(now);
}

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileStamp of(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
  }
  // The later of the two times, in nanoseconds of the wall clock.
  int64_t newest() const { return std::max(nanoseconds(modified), nanoseconds(changed)); }
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           nanoseconds(modified) == nanoseconds(other.modified) && nanoseconds(changed) == nanoseconds(other.changed);
  }
};

// True while a change at wall-clock time now could still leave the stamp as it is: within a
// span longer than a local file system's tick, longer still for one that keeps whole seconds
// only (its times have no nanoseconds).
inline bool mayChangeUnseen(const FileStamp& stamp, int64_t now) {
  constexpr int64_t kTick = 50'000'000;
  constexpr int64_t kSecondsTick = 2'000'000'000;
  const bool wholeSeconds = stamp.modified.tv_nsec == 0 && stamp.changed.tv_nsec == 0;
  return now - stamp.newest() < (wholeSeconds ? kSecondsTick : kTick);
}

}  // namespace platform
