#include "platform/notify.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/eventlog.h"
#include "platform/syserr.h"

namespace platform {

namespace {

// The event-log source under which notifications are written.
constexpr const char* kSourceName = "notify";

struct NotifyState {
  std::mutex lock;
  std::function<void(const Notification&)> recorder;
};

NotifyState& state() {
  static NotifyState* theState = new NotifyState;  // never destroyed: may be used during exit
  return *theState;
}

// Texts often carry what a request sent: control characters (\xHH), quotes and backslashes are
// escaped, so that a notification stays one line and cannot forge or colour others.
void appendEscaped(std::string& line, const std::string& text) {
  static const char* const kHex = "0123456789abcdef";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (u < 0x20 || u == 0x7f) {
      line += "\\x";
      line += kHex[u >> 4];
      line += kHex[u & 15];
    } else {
      line += c;
    }
  }
}

// One write(2) per notification, so that lines of several threads stay whole.
void writeToStderr(const std::string& caption, const std::string& text) {
  std::string line;
  appendEscaped(line, caption);
  line += ": ";
  appendEscaped(line, text);
  line += '\n';
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void writeToEventLog(const std::string& caption, const std::string& text) {
  EventSource* source = EventLog::registerSource(kSourceName);
  if (source == nullptr) return;
  EventLog::report(source, EventType::warning, 0, {caption, text});
  EventLog::deregisterSource(source);
}

}  // namespace

void Notifier::show(const std::string& caption, const std::string& text) {
  // A box leaves the caller's error state alone: callers often show one and then throw.
  const int savedErrno = errno;
  const int32_t savedLastError = lastError();
  writeToStderr(caption, text);
  writeToEventLog(caption, text);
  {
    NotifyState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.recorder) s.recorder(Notification{caption, text});
  }
  setLastError(savedLastError);
  errno = savedErrno;
}

void Notifier::setRecorder(std::function<void(const Notification&)> recorder) {
  NotifyState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  s.recorder = std::move(recorder);
}

}  // namespace platform
