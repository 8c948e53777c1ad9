/*
 * Allocates automation strings and converts between them and UTF-8. A BSTR points at its
 * characters, with the byte count stored just in front, so the length and release functions step
 * back over that prefix and work only on pointers allocated here. The platform conversions decode
 * one code point at a time and encode it in the other form, replacing malformed input with U+FFFD
 * instead of failing. Plain ASCII text takes a shorter path without an intermediate string.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace {

// The allocation: a 32-bit byte count, the characters, a NUL character.
constexpr size_t kPrefix = sizeof(uint32_t);

// Returns the address just past the prefix. Three characters have a byteLength of 6 and take 4 + 6
// + 2 + 1 = 13 bytes. Null means out of memory.
BSTR allocateBytes(uint32_t byteLength) {
  const size_t total = kPrefix + static_cast<size_t>(byteLength) + sizeof(OLECHAR) + 1;
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &byteLength, kPrefix);
  // Clears one byte more than a NUL character. With an odd count such as 5, the last data byte
  // pairs with the first zero, and the other two still form a whole terminator.
  std::memset(block + kPrefix + byteLength, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

// Counts characters up to the NUL; text must not be null, which both callers check first.
size_t terminatedLength(LPCOLESTR text) {
  size_t length = 0;
  while (text[length] != u'\0') ++length;
  return length;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, uint32_t length) {
  // Keeps the byte count within 32 bits, so the multiplication in the next step cannot wrap round
  // to a small allocation.
  if (length > (UINT32_MAX - 16) / sizeof(OLECHAR)) return nullptr;
  BSTR out = allocateBytes(length * static_cast<uint32_t>(sizeof(OLECHAR)));
  if (out == nullptr) return nullptr;
  if (text != nullptr) {
    std::memcpy(out, text, length * sizeof(OLECHAR));
  } else {
    // Null text asks for a zeroed string of the given length, which toBstr then fills in place.
    std::memset(out, 0, length * sizeof(OLECHAR));
  }
  return out;
}

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) return nullptr;
  return SysAllocStringLen(text, static_cast<uint32_t>(terminatedLength(text)));
}

BSTR SysAllocStringByteLen(const char* bytes, uint32_t length) {
  if (length > UINT32_MAX - 16) return nullptr;
  BSTR out = allocateBytes(length);
  if (out == nullptr) return nullptr;
  if (bytes != nullptr) {
    std::memcpy(out, bytes, length);
  } else {
    std::memset(out, 0, length);
  }
  return out;
}

// Returns 1 on success and 0 on failure. The copy is made before the old string is freed, so text
// may point into *target, and a failed allocation leaves the old string as it was.
int32_t SysReAllocStringLen(BSTR* target, const OLECHAR* text, uint32_t length) {
  if (target == nullptr) return 0;
  BSTR fresh = SysAllocStringLen(text, length);
  if (fresh == nullptr) return 0;
  SysFreeString(*target);
  *target = fresh;
  return 1;
}

int32_t SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (target == nullptr) return 0;
  // Null text is a valid request here: the target becomes the null string, and that counts as
  // success.
  if (text == nullptr) {
    SysFreeString(*target);
    *target = nullptr;
    return 1;
  }
  return SysReAllocStringLen(target, text, static_cast<uint32_t>(terminatedLength(text)));
}

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

uint32_t SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t length = 0;
  std::memcpy(&length, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  return length;
}

// Counts whole characters, so a string of 5 bytes has length 2.
uint32_t SysStringLen(BSTR text) { return SysStringByteLen(text) / static_cast<uint32_t>(sizeof(OLECHAR)); }

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes one to four bytes: the lead byte carries the top bits and each further byte six more.
// U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Code points from 0x10000 up need a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose top ten
// bits give D83D and low ten bits DE00.
void appendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
    return;
  }
  c -= 0x10000;
  out += static_cast<char16_t>(0xD800 + (c >> 10));
  out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// One code point from UTF-8 at text[i]; advances i. Malformed input gives U+FFFD and skips one byte.
char32_t decodeUtf8(std::string_view text, size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  size_t extra = 0;
  char32_t c = 0;
  // The smallest code point that needs this many bytes. It rejects overlong forms: C0 80 decodes
  // to 0, which is below 0x80.
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of the
  // text is refused before it is read.
  if (i + extra >= text.size()) {
    ++i;
    return kReplacement;
  }
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh: C3
      // 41 gives U+FFFD and then the letter A.
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Surrogate values are not characters in UTF-8, and letting one through would put half a pair
  // into the UTF-16 text.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += extra + 1;
  return c;
}

template <class Char>
bool isAscii(std::basic_string_view<Char> text) {
  for (const Char c : text) {
    // char may be signed, and a byte such as 0xC3 would then be negative and pass for ASCII.
    if (static_cast<std::make_unsigned_t<Char>>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for the whole result: no sequence yields more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) appendUtf16(out, decodeUtf8(text, i));
  return out;
}

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate counts as half a pair only when a low one follows. D83D DE00 gives 0x10000
    // + (0x3D << 10) + 0x200 = 0x1F600; a lone surrogate goes to the next branch and becomes
    // U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char32_t c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      appendUtf8(out, c);
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, unit);
    }
  }
  return out;
}

// Takes the length from the prefix, so embedded NUL characters stay in the view. The view borrows
// the string's memory and must not outlive it.
std::u16string_view bstrView(BSTR text) {
  if (text == nullptr) return {};
  return std::u16string_view(text, SysStringLen(text));
}

// Text ends at its first NUL even if the view is longer. Null means the string could not be
// allocated; empty text gives an allocated string of length 0.
BSTR toBstr(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  // Most texts are plain ASCII: one character per byte, straight into the new string.
  if (isAscii(text)) {
    if (text.size() > UINT32_MAX / sizeof(OLECHAR)) return nullptr;
    BSTR out = SysAllocStringLen(nullptr, static_cast<uint32_t>(text.size()));
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<OLECHAR>(text[i]);
    return out;
  }
  const std::u16string wide = utf8ToUtf16(text);
  return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

BSTR toBstr(const char* text) { return toBstr(text == nullptr ? std::string_view() : std::string_view(text)); }

// Mirrors toBstr by stopping at the first NUL; a null BSTR gives an empty text.
std::string fromBstr(BSTR text) {
  std::u16string_view view = bstrView(text);
  const size_t nul = view.find(u'\0');
  if (nul != std::u16string_view::npos) view = view.substr(0, nul);
  if (isAscii(view)) return std::string(view.begin(), view.end());
  return utf16ToUtf8(view);
}

}  // namespace platform
