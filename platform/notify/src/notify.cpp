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

// One write(2) per notification, so that lines of several threads stay whole.
void writeToStderr(const std::string& caption, const std::string& text) {
  const std::string line = caption + ": " + text + "\n";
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
