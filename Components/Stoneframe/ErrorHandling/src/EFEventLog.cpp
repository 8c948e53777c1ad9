/*
 * Sends log texts to the platform's event log. Both write forms turn a null text into an empty one
 * and end in report, which filters by the severity mask, sees that the message table is in place,
 * registers an event source, writes one event and gives the source back.
 */
#include "EFEventLog.h"

#include <mutex>

#include "platform/eventlog.h"
#include "platform/module.h"

namespace {

// The framework's message table ships beside the library as "sfmsg"; its one message is put in
// place once, so that events show their text.
void loadMessageTable() {
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    static const int anchor = 0;
    if (!platform::EventLog::loadMessageTable(platform::moduleFolder(&anchor) + "sfmsg")) {
      // Fallback when the table cannot be loaded: message 0, the id that report uses, becomes a
      // bare "%1", so an event still shows its single string.
      platform::EventLog::registerMessage(0, "%1\r\n");
    }
  });
}

platform::EventType eventType(unsigned short type) {
  switch (type) {
    case 1: return platform::EventType::error;
    case 2: return platform::EventType::warning;
    default: return platform::EventType::information;
  }
}

}  // namespace

EFEventLog::EFEventLog(bool owned) : EFLogger(owned) {}

std::string EFEventLog::getSourceName(const char*) { return getProduct() + ":" + getApplication(); }

// Yields the numbers that eventType reads: severity 8 becomes 1 and then an error, 2 stays 2 and
// is a warning, and a value such as 6 falls to 4, information.
unsigned short EFEventLog::translateSeverity(int16_t severity) {
  switch (severity) {
    case 2: return 2;
    case 4:
    case 8: return 1;
    default: return 4;
  }
}

bool EFEventLog::report(const std::string& text, int16_t severity) {
  if (!takes(severity, false)) return false;
  loadMessageTable();
  platform::EventSource* source = platform::EventLog::registerSource(getSourceName(nullptr));
  if (source == nullptr) return false;
  platform::EventLog::report(source, eventType(translateSeverity(severity)), 0, {text});
  platform::EventLog::deregisterSource(source);
  return false;
}

bool EFEventLog::write(const char* text, const char*, int16_t severity, const char*, const char*, const char*) {
  std::string line = text == nullptr ? "" : text;
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  return report(line, severity);
}

bool EFEventLog::write(const char* text, const char*, const char*, int16_t severity, const char*, const char*,
                       const char*) {
  return report(text == nullptr ? "" : text, severity);
}
