#pragma once
// How a condition part is joined to the next one, with the model's codes. Codes travel
// unchecked: any 32-bit value may stand in a variable of this type.
#include <cstdint>

#include "platform/com/guid.h"

// {4AF8A8A1-BC13-40C6-A282-10C37FD48E02}
inline const GUID GUID_FALogicalOp = {0x4AF8A8A1, 0xBC13, 0x40C6, {0xA2, 0x82, 0x10, 0xC3, 0x7F, 0xD4, 0x8E, 0x02}};

enum FALogicalOp : int32_t {
  efaAnd = 1,
  efaOr = 2,
};
