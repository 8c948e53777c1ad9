#include "CWBVarList.h"

void CWBVarList::add(const char* name, const char* value) {
  if (target_.size() >= limit_) {
    overflowed_ = true;
    return;
  }
  // multimap places a pair after the pairs with an equivalent key: arrival order is kept.
  target_.emplace(name != nullptr ? name : "", value != nullptr ? value : "");
}
