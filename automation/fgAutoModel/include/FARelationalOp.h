#pragma once
// The relational operator of a condition part, with the model's codes. Codes travel unchecked:
// any 32-bit value may stand in a variable of this type.
#include <cstdint>

#include "platform/com/guid.h"

// {389BD2FE-986B-4F35-A02C-659AF79E56C1}
inline const GUID GUID_FARelationalOp = {0x389BD2FE, 0x986B, 0x4F35, {0xA0, 0x2C, 0x65, 0x9A, 0xF7, 0x9E, 0x56, 0xC1}};

enum FARelationalOp : int32_t {
  efaEqual = 1,             // "="
  efaNotEqual = 2,          // "<>"
  efaGreaterThan = 3,       // ">"
  efaGreaterThanEqual = 4,  // ">="
  efaLessThan = 5,          // "<"
  efaLessThanEqual = 6,     // "<="
};
