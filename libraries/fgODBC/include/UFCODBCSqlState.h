#pragma once

#include <string>

#include "ODBCSqlState.h"

// Conversion between ODBCSqlState and the five-character SQLSTATE texts.
class UFCODBCSqlState {
 public:
  // The five-character text; empty for a value outside the enumeration.
  static std::string asString(ODBCSqlState state);
  // The state whose text equals text exactly (letter case counts); S1000 when none does.
  static ODBCSqlState asODBCSqlState(const char* text);
};
