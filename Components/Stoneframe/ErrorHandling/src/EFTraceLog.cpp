/*
 * Writes log lines to standard output or to the standard error stream, as chosen at construction.
 * Both write forms end in the shorter one, which filters, builds the line and prints it; a
 * filtered call also answers true.
 */
#include "EFTraceLog.h"

#include <cstdio>

#include "TFGuard.h"

EFTraceLog::EFTraceLog(bool toStandardOutput, bool owned) : EFLogger(owned), toStandardOutput_(toStandardOutput) {}

const char* EFTraceLog::translateSeverity(int16_t severity) {
  switch (severity) {
    case 2: return " - Warning";
    case 4: return " - Error";
    case 8: return " - Fatal";
    default: return nullptr;
  }
}

bool EFTraceLog::write(const char* text, const char* component, int16_t severity, const char*, const char*,
                       const char*) {
  if (!takes(severity, false)) return true;
  std::string line = getSourceName(component);
  const char* word = translateSeverity(severity);
  // Severity 4 from component C of application A and product P gives "P:A:C - Error:" before the
  // text; a severity without a word adds neither word nor colon.
  if (word != nullptr) {
    line += word;
    line += ":";
  }
  if (text != nullptr) line += text;
  if (toStandardOutput_) {
    // Held over all three calls, so that another thread's line through this logger cannot fall
    // between a text and its newline.
    TFGuard guard(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  } else {
    // Debugger output: one write, so that lines of several threads do not mix.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  return true;
}

bool EFTraceLog::write(const char* text, const char* extraText, const char* component, int16_t severity,
                       const char*, const char*, const char*) {
  const std::string joined = std::string(text == nullptr ? "" : text) + (extraText == nullptr ? "" : extraText);
  return write(joined.c_str(), component, severity, nullptr, nullptr, nullptr);
}
