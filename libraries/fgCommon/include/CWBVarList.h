#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "IWBVarList.h"
#include "less_i_string.h"

// IWBVarList over a name/value list that the caller owns: names without regard to case, equal
// names in arrival order.
class CWBVarList : public IWBVarList {
 public:
  using List = std::multimap<std::string, std::string, less_i_string>;

  explicit CWBVarList(List& target) : target_(target) {}
  // Keeps at most limit pairs; the rest are dropped and overflowed() says so.
  CWBVarList(List& target, size_t limit) : target_(target), limit_(limit) {}
  CWBVarList(const CWBVarList&) = delete;
  CWBVarList& operator=(const CWBVarList&) = delete;
  ~CWBVarList() = default;

  // Inserted after every pair with an equivalent name.
  void add(const char* name, const char* value) override;
  bool overflowed() const { return overflowed_; }

 private:
  List& target_;
  size_t limit_ = SIZE_MAX;
  bool overflowed_ = false;
};
