/*
 * Carries the place of a failure together with the system's text for the last error, taken at
 * construction. Code that throws must therefore set the last error before creating the exception.
 */
#include "CCOLogicException.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/syserr.h"

namespace {
// Uses malloc so that a failed copy gives null instead of a second exception; what then returns an
// empty string.
char* copyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) std::memcpy(copy, text, length + 1);
  return copy;
}
}  // namespace

// The file name is kept as a pointer, so its text must outlive the exception, as a string literal
// does.
CCOLogicException::CCOLogicException(const char* fileName, int lineNumber)
    : fileName_(fileName), lineNumber_(lineNumber),
      errorText_(copyText((platform::errorText(platform::lastError()) + "\r\n").c_str())) {}

CCOLogicException::CCOLogicException(const CCOLogicException& other)
    : fileName_(other.fileName_), lineNumber_(other.lineNumber_),
      errorText_(other.errorText_ != nullptr ? copyText(other.errorText_) : nullptr) {}

CCOLogicException& CCOLogicException::operator=(const CCOLogicException& other) {
  if (this == &other) return *this;
  // Copied before the old text is freed.
  char* text = other.errorText_ != nullptr ? copyText(other.errorText_) : nullptr;
  std::free(errorText_);
  fileName_ = other.fileName_;
  lineNumber_ = other.lineNumber_;
  errorText_ = text;
  return *this;
}

CCOLogicException::~CCOLogicException() { std::free(errorText_); }

const char* CCOLogicException::getFileName() const { return fileName_; }

int CCOLogicException::getLineNumber() const { return lineNumber_; }

const char* CCOLogicException::what() const { return errorText_ != nullptr ? errorText_ : ""; }
