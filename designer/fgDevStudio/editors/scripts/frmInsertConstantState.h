#pragma once
// The script constants that the pickers build, and the interval's checks, without drawing.
#include <array>
#include <cstdint>
#include <string>

class frmInsertConstantState {
 public:
  static constexpr int32_t kOK = 1;
  static constexpr int32_t kCancel = 2;

  // 2001-03-07: the year as it is, month and day with two digits.
  static std::string DateText(int year, int month, int day);
  // 21:05:30.000: 24-hour clock, two digits each, milliseconds always zero.
  static std::string TimeText(int hour, int minute, int second);
  // The date text, ";", the time text.
  static std::string DateTimeText(const std::string& dateText, const std::string& timeText);

  // The interval's boxes in the order of the form.
  enum IntervalBox { kDays, kHours, kMinutes, kSeconds, kMilliseconds };
  using IntervalTexts = std::array<std::string, 5>;
  // Days as typed, ";", hours, minutes and seconds with two digits and ":" between them, ".",
  // milliseconds with three digits. A box that holds no number goes in as it is.
  static std::string IntervalText(const IntervalTexts& boxes);
  // The first box that fails, tested in the order hours < 24, minutes < 60, seconds < 60,
  // milliseconds < 1000, days < 1000; an empty box or one without a number fails. -1 when all
  // pass.
  static int FirstInvalidIntervalBox(const IntervalTexts& boxes);
};
