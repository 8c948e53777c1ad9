#pragma once
// A point in time with millisecond resolution, read in the local zone or in UTC: the time value
// that the framework's texts, time stamps and tokens are made from.
#include <chrono>
#include <cstdint>
#include <string>

class SFTimeValue {
 public:
  using Clock = std::chrono::system_clock;

  struct Fields {
    int32_t year = 1970;   // four digits
    int32_t month = 1;     // 1 to 12
    int32_t day = 1;       // 1 to 31
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;
    int32_t weekDay = 4;   // 0 Sunday
    int32_t yearDay = 0;   // 0 to 365
    bool daylightSaving = false;
  };

  // The current instant.
  SFTimeValue();
  explicit SFTimeValue(Clock::time_point instant);
  static SFTimeValue now();
  // From seconds and milliseconds since 1970-01-01 00:00:00 UTC.
  static SFTimeValue fromSeconds(int64_t seconds, int32_t milliseconds = 0);
  // From a local calendar time (month 1 to 12); the zone's rules decide the instant.
  static SFTimeValue fromLocal(const Fields& local);

  Clock::time_point instant() const { return instant_; }
  int64_t seconds() const;
  int32_t milliseconds() const;

  // Re-reads the zone from the environment (TZ) first.
  Fields local() const;
  Fields utc() const;
  // strftime text in the "C" locale, of the local time or of UTC.
  std::string format(const char* pattern, bool localZone = true) const;
  // Date and time as "%x %X" in the "C" locale, local zone: "12/26/26 17:05:31".
  std::string asString() const;

  auto operator<=>(const SFTimeValue& other) const = default;

 private:
  Clock::time_point instant_;
};
