/*
 * Writes texts to the platform event log under a named source, and on request also an entry when
 * the object is created and another when it is destroyed. The source handle is obtained in the
 * constructor and given back in the destructor. If registration yields null, the object still
 * exists, but reportEvent returns false and nothing is logged.
 */
#include "CCOEventLogObject.h"

#include <vector>

#include "platform/eventlog.h"

namespace {

constexpr uint32_t kTextEvent = 0x20000064;
constexpr uint32_t kStartedEvent = 0x20000065;
constexpr uint32_t kFinishedEvent = 0x20000066;
// Has to match the number of inserts, %1 to %16, in the text registered for kTextEvent.
constexpr size_t kTextLines = 16;

// The library's message table, in place while the library is loaded.
struct MessageTable {
  MessageTable() {
    platform::EventLog::registerMessage(
        kTextEvent, "%1%n%2%n%3%n%4%n%5%n%6%n%7%n%8%n%9%n%10%n%11%n%12%n%13%n%14%n%15%n%16\r\n");
    platform::EventLog::registerMessage(kStartedEvent, "%1 has started.\r\n");
    platform::EventLog::registerMessage(kFinishedEvent, "%1 finished.\r\n");
  }
};
const MessageTable gMessageTable;

// Values other than error and warning count as information.
platform::EventType eventType(CCOEventLogObject::EventLogType type) {
  switch (type) {
    case CCOEventLogObject::eltError: return platform::EventType::error;
    case CCOEventLogObject::eltWarning: return platform::EventType::warning;
    default: return platform::EventType::information;
  }
}

// Exactly 16 lines, cut at each line feed; a CR before it stays with its line.
std::vector<std::string> textLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  // Text after the sixteenth line is dropped. "a\r\nb" gives "a\r" and "b", and the resize below
  // adds 14 empty strings so that each insert has a value.
  while (lines.size() < kTextLines) {
    const size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      lines.push_back(text.substr(begin));
      break;
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  lines.resize(kTextLines);
  return lines;
}

}  // namespace

CCOEventLogObject::CCOEventLogObject(const char* sourceName, bool logStartStop)
    : eventSource_(nullptr), sourceName_(sourceName != nullptr ? sourceName : ""),
      logStartStop_(logStartStop) {
  eventSource_ = platform::EventLog::registerSource(sourceName_);
  if (logStartStop_ && eventSource_ != nullptr)
    platform::EventLog::report(eventSource_, platform::EventType::information, kStartedEvent, {sourceName_});
}

CCOEventLogObject::~CCOEventLogObject() {
  if (eventSource_ == nullptr) return;
  try {
    if (logStartStop_)
      platform::EventLog::report(eventSource_, platform::EventType::information, kFinishedEvent,
                                 {sourceName_});
  } catch (...) {
    // Destructors never throw; the finished event is lost.
  }
  // Stands outside the try block so that the source is given back even when the finished event
  // could not be written.
  platform::EventLog::deregisterSource(eventSource_);
}

bool CCOEventLogObject::reportEvent(const std::string& text, EventLogType type) const {
  if (eventSource_ == nullptr) return false;
  return platform::EventLog::report(eventSource_, eventType(type), kTextEvent, textLines(text));
}
