#pragma once
// The system's event log: named event sources write typed events whose text comes from a
// process-wide message table (id -> text with insertion points %1..%99, "%n" for a line break
// and "%%" for a percent sign). Insertion strings are put in when a record is written and are
// never expanded themselves.
//
// Every record goes to syslog(3) and, when the environment variable FIELDGATE_EVENTLOG_FILE names
// a file, is appended to that file as one line:
//   <UTC time ISO 8601>TAB<source>TAB<error|warning|information>TAB<0xXXXXXXXX>TAB<text>
// where the expanded text loses its trailing line ends and keeps the inner ones as the escapes
// "\r" and "\n" (a backslash is written "\\", a tab "\t"), so one event is always one line.
// While a capture sink is installed, records go to the sink only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class EventType : int32_t { error = 0, warning = 1, information = 2 };

// A registered event source; opaque, valid from registerSource to deregisterSource.
struct EventSource;

// One written event, as a capture sink sees it.
struct EventRecord {
  std::string source;
  EventType type = EventType::information;
  uint32_t eventId = 0;
  std::vector<std::string> strings;
  std::string text;  // the message with its insertion strings put in
};

class EventLog {
 public:
  // Adds or replaces the text of one message id.
  static void registerMessage(uint32_t eventId, const std::string& text);
  // Registers every message of a message-table file: one message a line, "<id><TAB><text>", the
  // id decimal, the text with the escapes \r, \n, \t and \\; empty lines and lines beginning
  // with "#" are skipped. False, with nothing registered, when the file cannot be read or a line
  // is malformed.
  static bool loadMessageTable(const std::string& path);
  // The text a record of this id and these strings gets. An id without a message gives its
  // strings joined by CR LF. An insertion point without a string is kept as written.
  static std::string expandMessage(uint32_t eventId, const std::vector<std::string>& strings);

  // Null, with the last error set, when the name is empty or registration is refused.
  static EventSource* registerSource(const std::string& name);
  // False, with the last error set, for a null or unknown source. The source is gone afterwards.
  static bool deregisterSource(EventSource* source);
  // Writes one event. False, with the last error set, when the source is not registered or the
  // write failed (the file sink could not be written, or writes are made to fail).
  static bool report(const EventSource* source, EventType type, uint32_t eventId,
                     const std::vector<std::string>& strings);

  // Tests: every record goes to sink instead of syslog and the file (an empty function ends
  // capturing). The sink is called under the log's lock, so it must not write events itself.
  static void setCaptureSink(std::function<void(const EventRecord&)> sink);
  // Tests: make every report, or every registration, fail.
  static void setFailWrites(bool fail);
  static void setFailRegistrations(bool fail);
  // Tests: the number of sources registered and not yet deregistered.
  static int32_t registeredSourceCount();
};

}  // namespace platform
