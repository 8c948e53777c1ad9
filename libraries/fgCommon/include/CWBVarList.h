#pragma once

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
  CWBVarList(const CWBVarList&) = delete;
  CWBVarList& operator=(const CWBVarList&) = delete;
  ~CWBVarList() = default;

  // Inserted after every pair with an equivalent name.
  void add(const char* name, const char* value) override;

 private:
  List& target_;
};
