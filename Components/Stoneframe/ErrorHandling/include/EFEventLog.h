#pragma once
// Writes each line as an event of the system's event log under the source product:application,
// with the framework's one message (id 0, "%1\r\n", from the message table sfmsg).
#include <cstdint>
#include <string>

#include "EFLogger.h"

class EFEventLog : public EFLogger {
 public:
  explicit EFEventLog(bool owned);
  ~EFEventLog() override = default;

  // Line feeds of the text become blanks. Always false, also when the event was written.
  bool write(const char* text, const char* component, int16_t severity, const char* swid, const char* detail,
             const char* timestamp) override;
  // The text as it is; extraText is not reported.
  bool write(const char* text, const char* extraText, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override;
  std::string getSourceName(const char* component) override;

 protected:
  // 2 the warning type (2), 4 and 8 the error type (1), anything else the information type (4).
  unsigned short translateSeverity(int16_t severity);

 private:
  bool report(const std::string& text, int16_t severity);
};
