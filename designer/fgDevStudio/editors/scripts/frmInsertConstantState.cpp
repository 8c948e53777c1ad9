/*
 * Builds the constants' text and checks interval boxes, working on plain values and strings only.
 * The date and time functions pad numbers without a range check. For intervals,
 * FirstInvalidIntervalBox is the check, while IntervalText formats whatever it is given.
 */
#include "editors/scripts/frmInsertConstantState.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace {

std::optional<long> numberOf(const std::string& text) {
  long value = 0;
  const char* last = text.data() + text.size();
  const auto [end, failed] = std::from_chars(text.data(), last, value);
  // The whole text must be a number from 0 up: "12a" stops early, " 5" and "+5" do not parse, and
  // an overflow sets the error.
  if (text.empty() || failed != std::errc() || end != last || value < 0) return std::nullopt;
  return value;
}

std::string padded(long value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*ld", digits, value);
  return text;
}

std::string padded(const std::string& box, int digits) {
  // "7" with two digits gives "07", "007" also gives "07", and "x" stays "x".
  const std::optional<long> value = numberOf(box);
  return value ? padded(*value, digits) : box;
}

}  // namespace

std::string frmInsertConstantState::DateText(int year, int month, int day) {
  return std::to_string(year) + "-" + padded(month, 2) + "-" + padded(day, 2);
}

std::string frmInsertConstantState::TimeText(int hour, int minute, int second) {
  return padded(hour, 2) + ":" + padded(minute, 2) + ":" + padded(second, 2) + ".000";
}

std::string frmInsertConstantState::DateTimeText(const std::string& dateText, const std::string& timeText) {
  return dateText + ";" + timeText;
}

std::string frmInsertConstantState::IntervalText(const IntervalTexts& boxes) {
  return boxes[kDays] + ";" + padded(boxes[kHours], 2) + ":" + padded(boxes[kMinutes], 2) + ":" +
         padded(boxes[kSeconds], 2) + "." + padded(boxes[kMilliseconds], 3);
}

int frmInsertConstantState::FirstInvalidIntervalBox(const IntervalTexts& boxes) {
  const std::pair<IntervalBox, long> limits[] = {
      {kHours, 24}, {kMinutes, 60}, {kSeconds, 60}, {kMilliseconds, 1000}, {kDays, 1000}};
  // Days are tested last although kDays is 0: with days "1000" and hours "24" the result is
  // kHours, 1. Callers must compare with -1, since 0 is a failing box.
  for (const auto& [box, limit] : limits) {
    const std::optional<long> value = numberOf(boxes[box]);
    if (!value || *value >= limit) return box;
  }
  return -1;
}
