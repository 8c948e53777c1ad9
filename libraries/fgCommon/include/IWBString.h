#pragma once

// A caller-owned 8-bit string into which a web context writes one result.
// Never deleted through this interface, hence no virtual destructor.
class IWBString {
 public:
  // Replaces the whole content with a copy of text; text lives only for the call.
  virtual void assign(const char* text) = 0;

 protected:
  IWBString() = default;
  IWBString(const IWBString&) = default;
  IWBString& operator=(const IWBString&) = default;
  ~IWBString() = default;
};
