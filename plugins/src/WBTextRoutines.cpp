#include "WBTextRoutines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "IWBVarList.h"

std::string formatCookie(const char* name, const char* value, const char* expires, const char* domain,
                         const char* path, bool secure) {
  const auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  std::string cookie = text(name) + "=" + text(value);
  if (expires != nullptr && *expires != '\0') cookie += "; expires=" + text(expires);
  if (domain != nullptr && *domain != '\0') cookie += "; domain=" + text(domain);
  if (path != nullptr && *path != '\0') cookie += "; path=" + text(path);
  if (secure) cookie += "; secure";
  return cookie;
}

void parseCookieHeader(const char* text, IWBVarList& out) {
  if (text == nullptr) return;
  const char* p = text;
  while (*p != '\0') {
    // Browsers separate cookies by "; ", some by a bare ";": blanks are optional.
    while (*p == ' ') ++p;
    if (*p == '\0') return;
    const char* nameEnd = p + std::strcspn(p, "=;");
    if (*nameEnd == '=') {
      const char* value = nameEnd + 1;
      const char* valueEnd = value + std::strcspn(value, ";");
      out.add(std::string(p, nameEnd).c_str(), std::string(value, valueEnd).c_str());
      p = valueEnd;
    } else {
      p = nameEnd;  // a name without a value is dropped
    }
    if (*p == ';') ++p;
  }
}

bool decodeUrlToken(const char* data, std::ptrdiff_t length, char delimiter, std::string& out,
                    std::ptrdiff_t& consumed) {
  out.clear();
  consumed = 0;
  while (consumed < length) {
    const char c = data[consumed++];
    if (c == delimiter) return true;
    switch (c) {
      case '%': {
        if (length - consumed < 2) return false;
        // Read the way strtol reads two characters in base 16; 0 from no digits is refused, and a
        // "%00" is kept as a NUL for the caller to drop the pair.
        const char digits[3] = {data[consumed], data[consumed + 1], '\0'};
        consumed += 2;
        const long number = std::strtol(digits, nullptr, 16);
        if (number == 0 && !(std::isxdigit(static_cast<unsigned char>(digits[0])) != 0 &&
                             std::isxdigit(static_cast<unsigned char>(digits[1])) != 0))
          return false;
        out += static_cast<char>(static_cast<unsigned long>(number) & 0xFFu);
        break;
      }
      case '&':
      case '=':
        return false;
      case '+':
        out += ' ';
        break;
      default:
        out += c;
    }
  }
  return true;
}

bool parseUrlEncoded(const char* data, std::ptrdiff_t length, IWBVarList& out) {
  if (data == nullptr) return length <= 0;
  std::string name;
  std::string value;
  std::ptrdiff_t position = 0;
  while (position < length) {
    std::ptrdiff_t used = 0;
    if (!decodeUrlToken(data + position, length - position, '=', name, used)) return false;
    position += used;
    if (!decodeUrlToken(data + position, length - position, '&', value, used)) return false;
    position += used;
    // The servers read C strings: a pair with a NUL would lose its tail silently. It alone goes.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) continue;
    out.add(name.c_str(), value.c_str());
  }
  return true;
}

bool parseTextPlain(const char* data, std::ptrdiff_t length, IWBVarList& out) {
  if (data == nullptr) return length <= 0;
  const char* p = data;
  const char* const end = data + (length > 0 ? length : 0);
  while (p < end) {
    const char* equals = static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
    if (equals == nullptr) return false;
    const char* value = equals + 1;
    const char* lineEnd = static_cast<const char*>(std::memchr(value, '\n', static_cast<size_t>(end - value)));
    if (lineEnd == nullptr) return false;
    // Browsers end each line with CR LF; the CR belongs to the line end, not to the value.
    const char* valueEnd = lineEnd > value && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    const bool hasNul = std::memchr(p, '\0', static_cast<size_t>(valueEnd - p)) != nullptr;
    if (!hasNul) out.add(std::string(p, equals).c_str(), std::string(value, valueEnd).c_str());
    p = lineEnd + 1;
  }
  return true;
}
