#pragma once

#include <chrono>
#include <cstdint>

// The limit of a dynamo's whole wait on its database: the wait for a pooled connection and the
// statement itself. REG_DWORD "Query Timeout Seconds" under the product key, 30 when it is not
// set; 0 sets no limit.
class UFSQueryTimeout {
 public:
  static uint32_t getSeconds();
};

// The end of one dynamo's wait, counted from its making.
class CFSQueryDeadline {
 public:
  CFSQueryDeadline();
  explicit CFSQueryDeadline(uint32_t seconds);

  uint32_t getSeconds() const { return seconds_; }
  bool isLimited() const { return seconds_ != 0; }
  bool hasPassed() const;
  // When the limit ends; only meaningful when limited.
  std::chrono::steady_clock::time_point getEnd() const { return end_; }
  // What is left, for the pools' waits: -1 without a limit, else at least 0.
  int remainingMilliseconds() const;
  // What is left, for the statement's query time-out: 0 without a limit, else at least 1.
  uint32_t remainingSeconds() const;

 private:
  uint32_t seconds_;
  std::chrono::steady_clock::time_point end_;
};
