/*
 * Calls doWork again and again on a background thread, sleeping in short steps between calls so
 * that a stop is noticed before the period is over. The caller's methods steer the loop through
 * started_ and stopRequested_, which it reads after each sleep. After requestStop the thread ends
 * by itself, yet started_ stays true until stop has joined it, so start throws in the meantime.
 * Code running inside doWork has to use requestStop, because stop refuses to wait for its own
 * thread.
 */
#include "ACOSleeperThread.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <string>
#include <system_error>

#include "CCOLogicException.h"
#include "platform/eventlog.h"
#include "platform/syserr.h"

namespace {

// The sleeper whose loop runs on this thread, so that it can tell when it is asked to wait for itself.
thread_local const ACOSleeperThread* tRunningSleeper = nullptr;

// Trailing line ends of an exception text do not belong in the middle of a sentence.
std::string trimmed(const char* text) {
  std::string result = text != nullptr ? text : "";
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
  return result;
}

// Runs in the catch handlers of callWork on the worker thread, where an escaping exception would
// terminate the process.
void reportWorkFailure(const std::string& what) noexcept {
  try {
    platform::EventSource* source = platform::EventLog::registerSource("fgwcore");
    if (source == nullptr) return;
    platform::EventLog::report(source, platform::EventType::error, 0,
                               {"ACOSleeperThread: doWork failed: " + what});
    platform::EventLog::deregisterSource(source);
  } catch (...) {
    // Nothing is left to tell; the thread goes on.
  }
}

}  // namespace

ACOSleeperThread::ACOSleeperThread(int period, int step)
    : started_(false), stopRequested_(false), period_(period), step_(step) {}

ACOSleeperThread::~ACOSleeperThread() {
  if (!thread_.joinable()) return;
  // The flag must drop before the join, or the loop would go on and the join would not return.
  started_.store(false);
  if (tRunningSleeper == this) {
    thread_.detach();
    return;
  }
  thread_.join();
}

bool ACOSleeperThread::start() {
  if (started_.load()) {
    platform::setLastError(EBUSY);
    throw CCOLogicException("ACOSleeperThread", __LINE__);
  }
  // Set before the thread exists, because the loop returns as soon as it finds started_ false
  // after a sleep.
  started_.store(true);
  stopRequested_.store(false);
  try {
    thread_ = std::thread(&ACOSleeperThread::threadMethod, this);
  } catch (const std::system_error& e) {
    platform::setLastError(e.code().value());
    // Without this, isStarted would report a thread that does not exist and the next start would
    // throw.
    started_.store(false);
    return false;
  }
  return true;
}

void ACOSleeperThread::stop() {
  if (!started_.load()) {
    platform::setLastError(EINVAL);
    throw CCOLogicException("ACOSleeperThread", __LINE__);
  }
  // The worker would wait for itself.
  if (tRunningSleeper == this) {
    platform::setLastError(EDEADLK);
    throw CCOLogicException("ACOSleeperThread", __LINE__);
  }
  started_.store(false);
  if (thread_.joinable()) thread_.join();
}

void ACOSleeperThread::requestStop() {
  if (started_.load()) stopRequested_.store(true);
}

bool ACOSleeperThread::isStarted() const { return started_.load(); }

void ACOSleeperThread::threadMethod() {
  tRunningSleeper = this;
  // The wait is rounded up to whole steps: with period 100 and step 30 the countdown goes 70, 40,
  // 10, -20, so doWork runs after about 120 ms.
  int countdown = period_;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(step_));
    if (!started_.load() || stopRequested_.load()) return;
    countdown -= step_;
    if (countdown > 0) continue;
    callWork();
    countdown = period_;
  }
}

void ACOSleeperThread::callWork() {
  try {
    doWork();
  } catch (const CCOLogicException& e) {
    reportWorkFailure("CCOLogicException in " + trimmed(e.getFileName()) + " line " +
                      std::to_string(e.getLineNumber()) + ": " + trimmed(e.what()));
  } catch (const std::exception& e) {
    reportWorkFailure(std::string("exception: ") + trimmed(e.what()));
  } catch (...) {
    reportWorkFailure("unknown exception");
  }
}
