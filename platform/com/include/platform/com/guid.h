#pragma once
// Class and interface identifiers and their text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <cstdint>
#include <string>

#include "platform/com/hresult.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
bool IsEqualGUID(const GUID& a, const GUID& b);

extern const GUID GUID_NULL;
extern const IID IID_NULL;

namespace platform {

// Upper-case hex digits in braces.
std::string guidToString(const GUID& guid);
// Accepts the braced form in either letter case; false (guid untouched) for anything else.
bool guidFromString(const std::string& text, GUID& guid);

}  // namespace platform

// The braced text as a new string of 39 characters (with the terminating NUL) in the buffer.
int32_t StringFromGUID2(const GUID& guid, char16_t* buffer, int32_t capacity);
// CO_E_CLASSSTRING unless text is a braced identifier.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid);
HRESULT IIDFromString(const char16_t* text, IID* iid);
