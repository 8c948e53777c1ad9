/*
 * Sends failures to two places: formatted resource messages to the platform notifier, and fixed
 * diagnostic texts to standard error. With FG_TEST_SEAMS defined, a recorder shared under a lock
 * receives the diagnostic texts too.
 */
#include "FGRepServerError.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "UCOStringUtils.h"
#include "UFCStringRes.h"
#include "platform/notify.h"

namespace {

constexpr uint32_t kCaption = 1027;

#ifdef FG_TEST_SEAMS
std::mutex theRecorderLock;
std::function<void(const std::string&)> theRecorder;
#endif

}  // namespace

// The arguments must match the conversions in the string resource, which the compiler cannot
// check.
void reportRepServerError(uint32_t id, ...) {
  const std::string format = UFCStringRes::getAppString(id);
  std::string text;
  va_list arguments;
  va_start(arguments, id);
  UCOStringUtils::vsprintf(text, format.c_str(), arguments);
  va_end(arguments);
  platform::Notifier::show(UFCStringRes::getAppString(kCaption), text);
}

void writeDebugOutput(const char* text) {
  std::fprintf(stderr, "fgwRepServer: %s\n", text);
#ifdef FG_TEST_SEAMS
  std::lock_guard<std::mutex> guard(theRecorderLock);
  // The recorder runs with the lock held, so it must not call writeDebugOutput or
  // setDebugOutputRecorder itself.
  if (theRecorder) theRecorder(text);
#endif
}

#ifdef FG_TEST_SEAMS
void setDebugOutputRecorder(std::function<void(const std::string&)> recorder) {
  // Once this returns, the previous recorder is no longer running, and what it refers to may go.
  std::lock_guard<std::mutex> guard(theRecorderLock);
  theRecorder = std::move(recorder);
}
#endif
