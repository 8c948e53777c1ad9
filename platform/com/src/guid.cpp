/*
 * Defines the interface identifiers and converts GUIDs to and from their braced text form.
 * guidToString and guidFromString do the work on char strings; StringFromGUID2, CLSIDFromString
 * and IIDFromString wrap them for UTF-16 callers and turn the outcome into a length or an HRESULT.
 * Reading accepts hex digits of either case, writing gives upper case.
 */
#include "platform/com/guid.h"

#include <cstdio>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/dispatch.h"
#include "platform/com/errorinfo.h"
#include "platform/com/unknown.h"

bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
// Copied from GUID_NULL, so it must stay below that definition.
const IID IID_NULL = GUID_NULL;

// The identifiers of the standard interfaces are fixed: peers compare them by value.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnectionPoints = {0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnections = {0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

namespace platform {

std::string guidToString(const GUID& g) {
  // Room for the 38 characters and the terminator, 39 in all.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a fixed number of digits, most significant first: "1F" gives 1 * 16 + 15 = 31. The caller
// must make sure that the range lies inside text and ask for at most 8 digits, which fill 32 bits.
// On failure out stays unchanged.
bool readHex(const std::string& text, size_t at, size_t digits, uint32_t& out) {
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const int digit = hexValue(text[at + i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  out = value;
  return true;
}

}  // namespace

bool guidFromString(const std::string& text, GUID& guid) {
  // The exact length and the places of braces and dashes are checked first, so that the reads
  // below stay inside the text.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-' ||
      text[19] != '-' || text[24] != '-')
    return false;
  // Built aside, so that guid is untouched when a later digit is bad.
  GUID parsed{};
  uint32_t part = 0;
  if (!readHex(text, 1, 8, part)) return false;
  parsed.Data1 = part;
  if (!readHex(text, 10, 4, part)) return false;
  parsed.Data2 = static_cast<uint16_t>(part);
  if (!readHex(text, 15, 4, part)) return false;
  parsed.Data3 = static_cast<uint16_t>(part);
  // Where each Data4 byte starts; the step from 22 to 25 passes the dash at 24. In
  // {00020400-0000-0000-C000-000000000046}, offset 20 gives 0xC0 and offset 35 gives 0x46.
  static const size_t byteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    if (!readHex(text, byteAt[i], 2, part)) return false;
    parsed.Data4[i] = static_cast<uint8_t>(part);
  }
  guid = parsed;
  return true;
}

}  // namespace platform

// Returns the number of characters written with the terminator, which is 39, or 0 when buffer is
// null or too small; a capacity of 38 writes nothing.
int32_t StringFromGUID2(const GUID& guid, char16_t* buffer, int32_t capacity) {
  const std::string text = platform::guidToString(guid);
  if (buffer == nullptr || capacity < static_cast<int32_t>(text.size() + 1)) return 0;
  // The text is plain ASCII, so widening each character is a full conversion to UTF-16.
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(text[i]);
  buffer[text.size()] = u'\0';
  return static_cast<int32_t>(text.size() + 1);
}

// Malformed text gives CO_E_CLASSSTRING and leaves clsid unchanged.
HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::string narrow = platform::utf16ToUtf8(std::u16string_view(text));
  return platform::guidFromString(narrow, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(const char16_t* text, IID* iid) {
  const HRESULT hr = CLSIDFromString(text, iid);
  // Malformed text is reported as E_INVALIDARG, just as null pointers are.
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}
