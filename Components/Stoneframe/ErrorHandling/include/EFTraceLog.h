#pragma once
// Writes lines to the standard output, or to the debugger output (standard error here).
#include <string>

#include "EFLogger.h"
#include "TFMutex.h"

class EFTraceLog : public EFLogger {
 public:
  EFTraceLog(bool toStandardOutput, bool owned);
  ~EFTraceLog() override = default;

  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override;
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
             const char* timestamp) override;

 protected:
  const char* translateSeverity(int16_t severity);

 private:
  bool toStandardOutput_;
  TFMutex mutex_{false};
};
