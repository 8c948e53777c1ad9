#pragma once
// The error record of the framework: text, code, who raised it, and a back-trace that starts at
// the raise point and grows on the way up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class EFBacktraceEntry;

class EFError {
 public:
  EFError();
  EFError(const char* text, int32_t errorCode);
  EFError(const EFError& other);
  EFError& operator=(const EFError& other);
  virtual ~EFError();

  virtual std::string getExceptionName();
  // The report text: code and name, process, thread, host, user, text and the numbered back-trace.
  virtual std::string getLogString();

  void setText(const std::string& newText);
  // Appends one entry; a null description is stored as "". Always returns false.
  bool insertBacktrace(const char* file, int32_t line, const char* description);

  std::string text;
  std::string user;
  std::string host;
  uint32_t processId = 0;
  uint32_t threadId = 0;
  int32_t errorCode = 0;

 private:
  std::vector<std::unique_ptr<EFBacktraceEntry>> backtrace_;
};
