/*
 * Holds one instant and converts it to calendar fields or text, and from local fields back to an
 * instant. Conversions go through whole seconds plus milliseconds, and those that read the time
 * zone do so under zoneLock.
 */
#include "SFTimeValue.h"

#include <locale.h>

#include <ctime>
#include <mutex>

namespace {

SFTimeValue::Fields fieldsOf(const std::tm& tm, int32_t milliseconds) {
  SFTimeValue::Fields f;
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec;
  f.millisecond = milliseconds;
  f.weekDay = tm.tm_wday;
  f.yearDay = tm.tm_yday;
  f.daylightSaving = tm.tm_isdst > 0;
  return f;
}

// The C library guards its zone data with a lock of its own that thread checkers cannot see;
// ours orders every reading of the zone.
std::mutex& zoneLock() {
  // Never deleted, so it still works for code that runs while the process exits.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::tm brokenDown(int64_t seconds, bool localZone) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (localZone) {
    std::lock_guard<std::mutex> guard(zoneLock());
    // localtime_r is not required to read TZ itself.
    tzset();
    localtime_r(&t, &tm);
  } else {
    gmtime_r(&t, &tm);
  }
  return tm;
}

// Keeps formatted text the same whatever locale the process has set.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

SFTimeValue::SFTimeValue() : instant_(Clock::now()) {}

SFTimeValue::SFTimeValue(Clock::time_point instant) : instant_(instant) {}

SFTimeValue SFTimeValue::now() { return SFTimeValue(); }

SFTimeValue SFTimeValue::fromSeconds(int64_t seconds, int32_t milliseconds) {
  return SFTimeValue(Clock::time_point(std::chrono::seconds(seconds) + std::chrono::milliseconds(milliseconds)));
}

SFTimeValue SFTimeValue::fromLocal(const Fields& local) {
  std::tm tm{};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  // -1 lets mktime work out whether daylight saving applies.
  tm.tm_isdst = -1;
  std::lock_guard<std::mutex> guard(zoneLock());
  tzset();
  return fromSeconds(static_cast<int64_t>(std::mktime(&tm)), local.millisecond);
}

// Rounds down, so that one millisecond before the epoch is second -1 with 999 milliseconds, never
// a negative part.
int64_t SFTimeValue::seconds() const {
  return std::chrono::floor<std::chrono::seconds>(instant_.time_since_epoch()).count();
}

int32_t SFTimeValue::milliseconds() const {
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(instant_.time_since_epoch()).count();
  return static_cast<int32_t>(ms - seconds() * 1000);
}

SFTimeValue::Fields SFTimeValue::local() const { return fieldsOf(brokenDown(seconds(), true), milliseconds()); }

SFTimeValue::Fields SFTimeValue::utc() const { return fieldsOf(brokenDown(seconds(), false), milliseconds()); }

std::string SFTimeValue::format(const char* pattern, bool localZone) const {
  // Must come before the guard: brokenDown takes zoneLock itself for local time, and the mutex
  // cannot be taken twice.
  const std::tm tm = brokenDown(seconds(), localZone);
  char buffer[256];
  std::lock_guard<std::mutex> guard(zoneLock());  // %Z reads the zone's names
  // Text that does not fit the buffer gives length 0 and so an empty string.
  const size_t length = strftime_l(buffer, sizeof buffer, pattern, &tm, cLocale());
  return std::string(buffer, length);
}

// The C locale gives the form 01/31/24 13:05:09.
std::string SFTimeValue::asString() const { return format("%x %X"); }
