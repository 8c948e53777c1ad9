#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "platform/registry.h"

// What read() gives from the machine hive, kept while the hive's stamp stands: a request that
// reads it costs one check of the hive instead of the queries, and still sees a change made by
// any process at once.
template <typename T, typename Read>
class UFCMachineSetting {
 public:
  explicit UFCMachineSetting(Read read) : read_(std::move(read)) {}

  T get() {
    const uint64_t stamp = platform::Registry::stamp(platform::Registry::Hive::LocalMachine);
    {
      std::shared_lock<std::shared_mutex> guard(lock_);
      if (stamp != 0 && stamp == stamp_) return value_;
    }
    // Read after the stamp: a change in between gives the next stamp, which this one never matches.
    T value = read_();
    std::unique_lock<std::shared_mutex> guard(lock_);
    stamp_ = stamp;
    value_ = value;
    return value;
  }

 private:
  Read read_;
  std::shared_mutex lock_;
  uint64_t stamp_ = 0;
  T value_{};
};
