/*
 * Steps through command-line options one letter per call, keeping its place inside a group such as
 * -ab between calls. It returns the letter, 0 after an error whose text is in errorMsg_, or -1
 * where the options end.
 */
#include "SFGetOpt.h"

#include <cstdio>
#include <cstring>

void SFGetOpt::fail(const char* format, const char* program, char letter) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, program == nullptr ? "" : program, letter);
  errorMsg_ = buffer;
  if (printErrors != 0) std::fputs(buffer, stderr);
}

int SFGetOpt::getOpt(int argc, char** const argv, const char* options) {
  if (scanPosition_ != nullptr) ++scanPosition_;
  if (scanPosition_ == nullptr || *scanPosition_ == '\0') {
    scanPosition_ = nullptr;
    if (argumentIndex >= argc) return -1;
    char* element = argv[argumentIndex];
    // An operand or a lone - stays at argumentIndex for the caller, whereas -- is skipped.
    if (element == nullptr || element[0] != '-' || element[1] == '\0') return -1;
    if (element[1] == '-') {
      ++argumentIndex;
      return -1;
    }
    scanPosition_ = element + 1;
    ++argumentIndex;
  }
  const char letter = *scanPosition_;
  const char* found = options == nullptr ? nullptr : std::strchr(options, letter);
  if (found == nullptr) {
    fail("\n%s : '%c' not a valid option\n", argv[0], letter);
    return 0;
  }
  if (found[1] != ':') return static_cast<signed char>(letter);
  ++scanPosition_;
  // With options "vo:", -vofile yields v, then o with the argument file; -o file takes the next
  // element instead.
  if (*scanPosition_ != '\0') {
    optionArgument = scanPosition_;
  } else if (argumentIndex >= argc) {
    fail("\n%s : '%c' option requires an argument\n", argv[0], letter);
    scanPosition_ = nullptr;
    return 0;
  } else {
    optionArgument = argv[argumentIndex++];
  }
  scanPosition_ = nullptr;
  return static_cast<signed char>(letter);
}
