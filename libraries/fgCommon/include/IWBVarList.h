#pragma once

// A caller-owned list of name/value pairs into which a web context appends.
// Never deleted through this interface, hence no virtual destructor.
class IWBVarList {
 public:
  // Appends a copy of the pair; both texts live only for the call.
  virtual void add(const char* name, const char* value) = 0;

 protected:
  IWBVarList() = default;
  IWBVarList(const IWBVarList&) = default;
  IWBVarList& operator=(const IWBVarList&) = default;
  ~IWBVarList() = default;
};
