#pragma once
// Builds log lines (prefix: computer, process, thread, local time) and hands them to a protocol.
#include <atomic>
#include <cstdint>
#include <string>

class EFError;
class EFErrorProtocol;

class EFErrorHandler {
 public:
  static EFErrorHandler* instance();
  static void destroyInstance();
  ~EFErrorHandler() = default;

  static std::string getMachine();
  static std::string getProcessId();
  // The calling thread's id in lower-case hexadecimal; also stored.
  std::string getThreadId();
  void setThreadID(unsigned long id);

  // The error's report text, severity and component "ErrorHandler" to the protocol (the default
  // one when protocol is null or empty).
  void logProtocol(EFError* error, int16_t severity, EFErrorProtocol* protocol, const char* swid);
  void writeLogProtocol(const char* message, const char* component, int16_t severity, EFErrorProtocol* protocol,
                        const char* ignored, const char* swid);
  // "Assert(<expression>) at line <line> of file <file>", severity Error, no prefix.
  void dbgAssert(const char* expression, const char* file, int line);

 protected:
  EFErrorHandler() = default;
  std::string createPrefix(const char* ignored, std::string* timestampOut);
  std::string createSuffix();

 private:
  std::atomic<uint32_t> threadId_{0};
};
