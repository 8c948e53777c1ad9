/*
 * Accepts log calls and answers true without sending anything; the form with two texts joins them,
 * null counting as empty, and passes on to the shorter form.
 */
#include "EFMailLog.h"

EFMailLog::EFMailLog(bool) : EFLogger(true) {}

bool EFMailLog::write(const char* text, const char* extraText, const char* component, int16_t severity,
                      const char*, const char*, const char*) {
  const std::string joined = std::string(text == nullptr ? "" : text) + (extraText == nullptr ? "" : extraText);
  return write(joined.c_str(), component, severity, nullptr, nullptr, nullptr);
}

bool EFMailLog::write(const char*, const char*, int16_t, const char*, const char*, const char*) { return true; }
