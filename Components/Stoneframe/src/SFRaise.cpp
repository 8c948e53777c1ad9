/*
 * Passes raises and reports straight on to the framework's functions, keeping its headers out of
 * the calling classes.
 */
#include "SFRaise.h"

#include "EFMessageSet.h"
#include "EFRaise.h"
#include "platform/syserr.h"

namespace sfraise {

void generic(const std::string& text, int32_t errorCode, const char* source, int32_t line) {
  efRaise(text, errorCode, source, line);
}

void file(const std::string& text, int32_t errorCode, const char* source, int32_t line) {
  efRaiseFile(text, errorCode, source, line);
}

void report(const std::string& text, int32_t errorCode, const char* source, int32_t line) noexcept {
  efReport(text, errorCode, source, line);
}

void stop(ExGeneric* e, const char* source, int32_t line, const char* operation) noexcept {
  efStop(e, source, line, operation);
}

// Call it before anything else can change errno. The result is empty when the system has no text
// for the code.
std::string systemText() {
  platform::setLastErrorFromErrno();
  return EFMessageSet::systemError();
}

}  // namespace sfraise
