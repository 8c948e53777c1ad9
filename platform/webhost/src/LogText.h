#pragma once
#include <string>
#include <string_view>

namespace platform::webhost {

// A field of a log line as it can be written: control characters and bytes above 0x7e as \xHH,
// quotes and backslashes with a backslash, so that no request can forge or colour a line.
inline void appendLogText(std::string& line, std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      line += '\\';
      line += c;
    } else if (u < 0x20 || u > 0x7e) {
      line += "\\x";
      line += kHex[u >> 4];
      line += kHex[u & 15];
    } else {
      line += c;
    }
  }
}

inline std::string logText(std::string_view text) {
  std::string line;
  appendLogText(line, text);
  return line;
}

}  // namespace platform::webhost
