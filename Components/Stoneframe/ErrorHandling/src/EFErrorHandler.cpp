/*
 * Assembles log lines and passes them to the caller's protocol or to the default one. logProtocol
 * and writeLogProtocol build the prefix first; it also yields the timestamp that is handed on
 * separately, so the line and its timestamp agree. dbgAssert goes straight to the default
 * protocol. The single handler is created on first use under a mutex.
 */
#include "EFErrorHandler.h"

#include <cstdio>

#include "EFError.h"
#include "EFErrorProtocol.h"
#include "EFMutexes.h"
#include "SFConvert.h"
#include "SFSystem.h"
#include "TFGuard.h"

namespace {

EFErrorHandler* gHandler = nullptr;

EFErrorProtocol* protocolOrDefault(EFErrorProtocol* protocol) {
  // A protocol without loggers would drop the line, so the default one takes its place.
  if (protocol != nullptr && !protocol->isEmpty()) return protocol;
  return EFErrorProtocol::instance();
}

}  // namespace

EFErrorHandler* EFErrorHandler::instance() {
  TFGuard guard(efHandlerSingletonMutex());
  if (gHandler == nullptr) gHandler = new EFErrorHandler;
  return gHandler;
}

// Pointers obtained earlier from instance() dangle after this call; the next instance() builds a
// new handler.
void EFErrorHandler::destroyInstance() {
  TFGuard guard(efHandlerSingletonMutex());
  delete gHandler;
  gHandler = nullptr;
}

std::string EFErrorHandler::getMachine() { return sfsys::computerName(); }

std::string EFErrorHandler::getProcessId() {
  std::string out;
  return SFConvert::ulongCvt(out, sfsys::processId(), 1, '0', false, '+');
}

std::string EFErrorHandler::getThreadId() {
  const uint32_t id = sfsys::currentThreadId();
  threadId_.store(id);
  char buffer[16];
  // A 32-bit id needs at most eight hexadecimal digits and the terminator, which fits the buffer;
  // 255 gives "ff".
  std::snprintf(buffer, sizeof buffer, "%x", id);
  return buffer;
}

void EFErrorHandler::setThreadID(unsigned long id) { threadId_.store(static_cast<uint32_t>(id)); }

std::string EFErrorHandler::createPrefix(const char*, std::string* timestampOut) {
  const std::string time = sfsys::localTimeText(false);
  if (timestampOut != nullptr) *timestampOut = time;
  return " " + getMachine() + ", " + getProcessId() + "(" + getThreadId() + ")" + ", " + time;
}

std::string EFErrorHandler::createSuffix() { return "\n"; }

void EFErrorHandler::logProtocol(EFError* error, int16_t severity, EFErrorProtocol* protocol, const char* swid) {
  if (error == nullptr) return;
  EFErrorProtocol* target = protocolOrDefault(protocol);
  std::string time;
  // createPrefix fills time, so it has to run before writeLog reads it.
  const std::string line = createPrefix(nullptr, &time) + "; " + error->getLogString() + createSuffix();
  target->writeLog(line.c_str(), "ErrorHandler", severity, swid, error->text.c_str(), time.c_str());
}

void EFErrorHandler::writeLogProtocol(const char* message, const char* component, int16_t severity,
                                      EFErrorProtocol* protocol, const char*, const char* swid) {
  EFErrorProtocol* target = protocolOrDefault(protocol);
  std::string time;
  // A null message still logs a line holding just the prefix, and the detail argument stays null.
  const std::string line = createPrefix(nullptr, &time) + "; " + (message == nullptr ? "" : message) + "\n";
  target->writeLog(line.c_str(), component, severity, swid, message, time.c_str());
}

void EFErrorHandler::dbgAssert(const char* expression, const char* file, int line) {
  std::string text = "Assert(";
  text += expression == nullptr ? "" : expression;
  text += ") at line ";
  SFConvert::longCvt(text, line, 1, '0', false, '+', '-');
  text += " of file ";
  text += file == nullptr ? "" : file;
  const std::string time = sfsys::localTimeText(false);
  // With a null work id, writeLog looks up the one cached for the calling thread.
  EFErrorProtocol::instance()->writeLog(text.c_str(), nullptr, 4, nullptr, nullptr, time.c_str());
}
