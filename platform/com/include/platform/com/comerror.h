#pragma once
// The exception the string and value support classes throw for a failed HRESULT. It is
// deliberately not a std::exception: callers catch it in its own clause.
#include <string>

#include "platform/com/hresult.h"

namespace platform {

class ComError {
 public:
  explicit ComError(HRESULT hr) : hr_(hr) {}
  HRESULT error() const { return hr_; }
  // The system's text for the code, with its line end; "IDispatch error #n" for the codes that
  // interfaces define themselves (0x80040200 to 0x8004FFFF), else "Unknown error 0x........".
  std::string errorMessage() const;

 private:
  HRESULT hr_;
};

// The system's message text for a code, ending in CR LF; empty when it has none.
std::string systemMessage(HRESULT hr);

}  // namespace platform
