/*
 * Expands numbered message templates with insertion strings and reports the result as events of
 * registered sources. Templates, live sources and the capture sink sit in one process-wide state
 * behind a single mutex; the two failure switches are atomics read without it. A report is refused
 * unless its source is still registered, then its text is built under the lock and goes either to
 * the sink or, with the lock released, to syslog and an optional file. Templates have to be
 * registered or loaded before an event needs them, otherwise its strings are simply joined.
 * Refused calls leave their reason in the platform's last error.
 */
#include "platform/eventlog.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/syserr.h"

namespace platform {

// The address is the handle: the set of live sources compares pointers, so two sources may carry
// the same name and still count separately.
struct EventSource {
  std::string name;
};

namespace {

struct LogState {
  std::mutex lock;
  std::map<uint32_t, std::string> messages;
  std::set<const EventSource*> sources;
  // An empty function means no capture; events then go to syslog and the file.
  std::function<void(const EventRecord&)> sink;
};

// Function-local so that libraries registering messages while they load find it ready.
LogState& state() {
  static LogState* theState = new LogState;  // never destroyed: sources may write during exit
  return *theState;
}

std::atomic<bool> gFailWrites{false};
std::atomic<bool> gFailRegistrations{false};

const char* typeName(EventType type) {
  switch (type) {
    case EventType::error: return "error";
    case EventType::warning: return "warning";
    default: return "information";
  }
}

int syslogPriority(EventType type) {
  switch (type) {
    case EventType::error: return LOG_ERR;
    case EventType::warning: return LOG_WARNING;
    default: return LOG_INFO;
  }
}

// CR LF goes between strings only, so an empty list gives an empty text and one string comes back
// unchanged.
std::string joinLines(const std::vector<std::string>& strings) {
  std::string text;
  for (size_t i = 0; i < strings.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += strings[i];
  }
  return text;
}

// Makes one pass over the template and never rescans inserted text, so a "%2" inside a string
// stays as it is. A "%" that starts no known sequence is copied literally, also as the last
// character.
std::string expand(const std::string& message, const std::vector<std::string>& strings) {
  std::string text;
  text.reserve(message.size());
  for (size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c != '%' || i + 1 == message.size()) {
      text += c;
      continue;
    }
    const char next = message[i + 1];
    if (next == 'n') {
      text += "\r\n";
      ++i;
      continue;
    }
    if (next == '%') {
      text += '%';
      ++i;
      continue;
    }
    if (next < '1' || next > '9') {
      text += c;
      continue;
    }
    // A placeholder takes at most two digits, and takes the second whenever there is one: "%10" is
    // string ten, not string one followed by "0", and "%100" is string ten followed by "0".
    size_t end = i + 2;
    size_t number = static_cast<size_t>(next - '0');
    if (end < message.size() && message[end] >= '0' && message[end] <= '9') {
      number = number * 10 + static_cast<size_t>(message[end] - '0');
      ++end;
    }
    // Numbers count from 1. With one string, "%12x" finds no string 12, so the characters from i
    // to end, "%12", are put back and the "x" follows as ordinary text.
    if (number <= strings.size())
      text += strings[number - 1];
    else
      text.append(message, i, end - i);
    // Stops on the placeholder's last character because the loop's own increment steps past it.
    i = end - 1;
  }
  return text;
}

// One line per event: trailing line ends go, inner ones become escapes.
std::string oneLine(const std::string& text) {
  size_t length = text.size();
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  std::string line;
  line.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    switch (text[i]) {
      // The backslash itself is doubled, so a real line feed and a literal backslash followed by
      // "n" stay distinguishable in the log.
      case '\\': line += "\\\\"; break;
      case '\r': line += "\\r"; break;
      case '\n': line += "\\n"; break;
      case '\t': line += "\\t"; break;
      default: line += text[i];
    }
  }
  return line;
}

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // gmtime_r fills a local structure, so threads reporting at the same time share no buffer.
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(millis));
  return buffer;
}

// Appends with one write(2) on an O_APPEND descriptor, so lines of several processes never mix.
bool appendToFile(const char* path, const std::string& line) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    setLastErrorFromErrno();
    return false;
  }
  bool written = true;
  size_t done = 0;
  // write may take only part of the line; done counts the bytes accepted and the next call goes on
  // from there. An interrupted call is repeated.
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied; otherwise the last error would be
      // taken from some earlier call.
      if (n == 0) errno = EIO;
      setLastErrorFromErrno();
      written = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A failing close also fails the write, but after a failed write the first error is kept.
  if (::close(fd) != 0 && written) {
    setLastErrorFromErrno();
    written = false;
  }
  return written;
}

// Syslog gets each event and reports no result, so only the file can make this return false. The
// variable is read again for each event, so a changed path applies from the next one; unset or
// empty means no file.
bool writeRecord(const EventRecord& record) {
  const std::string text = oneLine(record.text);
  ::syslog(LOG_USER | syslogPriority(record.type), "%s: %s", record.source.c_str(), text.c_str());
  const char* path = std::getenv("FIELDGATE_EVENTLOG_FILE");
  if (path == nullptr || *path == '\0') return true;
  char id[16];
  std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(record.eventId));
  // The name is escaped like the text, so a tab or line end in it cannot add a column or a line.
  const std::string line =
      utcNow() + '\t' + oneLine(record.source) + '\t' + typeName(record.type) + '\t' + id + '\t' + text + '\n';
  return appendToFile(path, line);
}

}  // namespace

void EventLog::registerMessage(uint32_t eventId, const std::string& text) {
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.messages[eventId] = text;
}

bool EventLog::loadMessageTable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    setLastErrorFromErrno();
    return false;
  }
  std::string bytes;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    setLastError(EIO);
    return false;
  }
  // Lines are collected here first and merged only when the whole file has parsed, so a malformed
  // line leaves the registered messages untouched.
  std::map<uint32_t, std::string> table;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    // Accepts files with CR LF line ends; a carriage return meant for the text is written as an
    // escape.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    char* idEnd = nullptr;
    const unsigned long id = std::strtoul(line.c_str(), &idEnd, 10);
    // The number must end exactly at the first tab. The test for tab 0 is needed because strtoul
    // without digits leaves idEnd at the line's start, which would then match.
    if (tab == 0 || tab == std::string::npos || idEnd != line.c_str() + tab) {
      setLastError(EINVAL);
      return false;
    }
    std::string text;
    for (size_t i = tab + 1; i < line.size(); ++i) {
      if (line[i] != '\\') {
        text += line[i];
        continue;
      }
      // A backslash at the end of the line yields NUL here and is refused like an unknown escape.
      const char next = i + 1 < line.size() ? line[++i] : '\0';
      if (next == 'r') text += '\r';
      else if (next == 'n') text += '\n';
      else if (next == 't') text += '\t';
      else if (next == '\\') text += '\\';
      else {
        setLastError(EINVAL);
        return false;
      }
    }
    table[static_cast<uint32_t>(id)] = text;
  }
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // Ids already registered get the new text; other messages stay.
  for (auto& [id, text] : table) s.messages[id] = std::move(text);
  return true;
}

std::string EventLog::expandMessage(uint32_t eventId, const std::vector<std::string>& strings) {
  LogState& s = state();
  std::string message;
  {
    std::lock_guard<std::mutex> guard(s.lock);
    const auto found = s.messages.find(eventId);
    if (found == s.messages.end()) return joinLines(strings);
    // Copied so that the expansion runs without the lock.
    message = found->second;
  }
  return expand(message, strings);
}

EventSource* EventLog::registerSource(const std::string& name) {
  if (name.empty()) {
    setLastError(EINVAL);
    return nullptr;
  }
  if (gFailRegistrations.load()) {
    setLastError(EACCES);
    return nullptr;
  }
  // Owned by the log from here on, until deregisterSource deletes it.
  auto* source = new EventSource{name};
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.sources.insert(source);
  return source;
}

bool EventLog::deregisterSource(EventSource* source) {
  LogState& s = state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    // The pointer is only looked up, not followed, so a source already removed is refused instead
    // of being deleted twice.
    if (source == nullptr || s.sources.erase(source) == 0) {
      setLastError(EINVAL);
      return false;
    }
  }
  // By now no report can be reading the source: report looks it up and copies its name under the
  // same lock that covered the erase.
  delete source;
  return true;
}

bool EventLog::report(const EventSource* source, EventType type, uint32_t eventId,
                      const std::vector<std::string>& strings) {
  LogState& s = state();
  std::unique_lock<std::mutex> guard(s.lock);
  if (source == nullptr || s.sources.count(source) == 0) {
    setLastError(EINVAL);
    return false;
  }
  if (gFailWrites.load()) {
    setLastError(EIO);
    return false;
  }
  EventRecord record;
  // The record holds copies, so the source may be deregistered once the lock is released.
  record.source = source->name;
  record.type = type;
  record.eventId = eventId;
  record.strings = strings;
  const auto found = s.messages.find(eventId);
  record.text = found == s.messages.end() ? joinLines(strings) : expand(found->second, strings);
  if (s.sink) {
    // Runs with the lock held, so a sink must not call back into functions here that take it: the
    // mutex is not recursive. A captured event reaches neither syslog nor the file.
    s.sink(record);
    return true;
  }
  // Syslog and file writes can be slow; other threads may register and report meanwhile.
  guard.unlock();
  return writeRecord(record);
}

void EventLog::setCaptureSink(std::function<void(const EventRecord&)> sink) {
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.sink = std::move(sink);
}

void EventLog::setFailWrites(bool fail) { gFailWrites.store(fail); }

void EventLog::setFailRegistrations(bool fail) { gFailRegistrations.store(fail); }

int32_t EventLog::registeredSourceCount() {
  LogState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  return static_cast<int32_t>(s.sources.size());
}

}  // namespace platform
