#include "CWBVarList.h"

void CWBVarList::add(const char* name, const char* value) {
  // multimap places a pair after the pairs with an equivalent key: arrival order is kept.
  target_.emplace(name != nullptr ? name : "", value != nullptr ? value : "");
}
