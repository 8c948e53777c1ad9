/*
 * Both write() forms end in one list: the longer one joins its two texts and calls the shorter
 * one, which stores the line under lock_. lines() returns a copy made under the same lock, so a
 * test can read while other threads still log.
 */
#pragma once
// A logger that keeps what it is given, for tests.
#include <mutex>
#include <string>
#include <vector>

#include "EFLogger.h"

struct CapturedLine {
  std::string text;
  std::string component;
  int16_t severity = 0;
  std::string swid;  // "<null>" when none was given
};

class CaptureLogger : public EFLogger {
 public:
  // The flag behind deleted, when given, is set by the destructor and shows a test whether the
  // logger was deleted; it has to outlive the logger.
  explicit CaptureLogger(bool owned = false, bool* deleted = nullptr) : EFLogger(owned), deleted_(deleted) {}
  ~CaptureLogger() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char*, const char* timestamp) override {
    // A null text counts as empty here, whereas the shorter form stores it as "<null>".
    const std::string joined = std::string(text == nullptr ? "" : text) + (extraText == nullptr ? "" : extraText);
    return write(joined.c_str(), component, severity, swid, nullptr, timestamp);
  }
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char*,
             const char*) override {
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back({text == nullptr ? "<null>" : text, component == nullptr ? "<null>" : component, severity,
                      swid == nullptr ? "<null>" : swid});
    return true;
  }
  std::vector<CapturedLine> lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

 private:
  std::mutex lock_;
  std::vector<CapturedLine> lines_;
  bool* deleted_;
};
