#pragma once
// Automation strings: UTF-16 text preceded by its byte length and followed by a NUL. A null BSTR
// is a valid empty string for every reader. Conversions to and from 8-bit text use UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

// Null for a null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// length characters copied from text (or left zero when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length);
// A string of length bytes; an odd count leaves the last character half filled.
BSTR SysAllocStringByteLen(const char* bytes, uint32_t length);
// False (and *target unchanged) when memory runs out.
int32_t SysReAllocString(BSTR* target, LPCOLESTR text);
int32_t SysReAllocStringLen(BSTR* target, const OLECHAR* text, uint32_t length);
void SysFreeString(BSTR text);
uint32_t SysStringLen(BSTR text);
uint32_t SysStringByteLen(BSTR text);

namespace platform {

// Exact conversions of the whole text; invalid sequences become U+FFFD (UTF-16 side) or the
// UTF-8 form of U+FFFD (8-bit side).
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The automation rules for strings crossing the boundary: an 8-bit text ends at its first NUL and
// goes out as a new, never null, BSTR (null only when memory runs out); a BSTR comes in as 8-bit
// text up to its first NUL character, a null BSTR as the empty text.
BSTR toBstr(std::string_view text);
BSTR toBstr(const char* text);
std::string fromBstr(BSTR text);
std::u16string_view bstrView(BSTR text);

}  // namespace platform
