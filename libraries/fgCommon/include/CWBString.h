#pragma once

#include <string>

#include "IWBString.h"

// IWBString over a string that the caller owns and keeps alive while a context writes to it.
class CWBString : public IWBString {
 public:
  explicit CWBString(std::string& target) : target_(target) {}
  CWBString(const CWBString&) = delete;
  CWBString& operator=(const CWBString&) = delete;
  ~CWBString() = default;

  void assign(const char* text) override;

 private:
  std::string& target_;
};
