#pragma once
// One step of an error's way up: source file, line and a free description.
#include <cstdint>
#include <string>

class EFBacktraceEntry {
 public:
  EFBacktraceEntry(const char* file, int32_t line, const char* description);
  EFBacktraceEntry(const EFBacktraceEntry&) = default;
  EFBacktraceEntry& operator=(const EFBacktraceEntry&) = default;
  virtual ~EFBacktraceEntry() = default;

  // "File Name: <file>; Line#:<line>; Desc.:<description>"
  virtual std::string getLogString();

  std::string file;
  int32_t line = 0;
  std::string description;
};
