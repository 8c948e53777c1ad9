#pragma once
// Reads single-letter command-line options one at a time; a letter followed by ':' in the option
// string takes an argument, in the same element or in the next one.
#include <string>

class SFGetOpt {
 public:
  SFGetOpt() = default;

  // The option letter, 0 after an error, -1 when the options end.
  int getOpt(int argc, char** const argv, const char* options);
  const std::string& getErrorMsg() const { return errorMsg_; }

  char* optionArgument = nullptr;  // the argument of the last option that takes one
  int argumentIndex = 1;           // the element of argv read next
  int printErrors = 1;             // when not 0, errors also go to standard error

 private:
  void fail(const char* format, const char* program, char letter);

  char* scanPosition_ = nullptr;
  std::string errorMsg_;
};
