/*
 * Turns a string file into a map from id to text. load reads the whole file into memory, splits it
 * into lines, and passes each line's id to parseId and its text to StringTable::unescape. Results
 * collect in a local map that replaces the table's own once the last line has passed, so find sees
 * a complete table or an empty one. Each failure sets both the thread's last error code and
 * error_.
 */
#include "platform/strings.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/syserr.h"

namespace platform {

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The id: decimal digits that fit 32 bits, nothing else.
bool parseId(const std::string& text, uint32_t& id) {
  // Ten digits suffice for 4294967295 and keep value at or below 9999999999, so the 64-bit sum
  // cannot wrap before the range check.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > UINT32_MAX) return false;
  id = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool StringTable::unescape(const std::string& escaped, std::string& out) {
  // Built aside so that out keeps its old value when an escape turns out malformed.
  std::string result;
  result.reserve(escaped.size());
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '\0') return false;
    if (c != '\\') {
      result += c;
      continue;
    }
    if (++i == escaped.size()) return false;
    switch (escaped[i]) {
      case 'n': result += '\n'; break;
      case 'r': result += '\r'; break;
      case 't': result += '\t'; break;
      case '\\': result += '\\'; break;
      case '"': result += '"'; break;
      case 'x': {
        // Both digits must exist: in "ab\x0" the x is at index 3 of 5 characters, and 3 + 2
        // reaches the end.
        if (i + 2 >= escaped.size()) return false;
        const int high = hexDigit(escaped[i + 1]);
        const int low = hexDigit(escaped[i + 2]);
        if (high < 0 || low < 0) return false;
        const int value = high * 16 + low;
        if (value == 0) return false;
        result += static_cast<char>(value);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  out = std::move(result);
  return true;
}

bool StringTable::load(const std::string& path) {
  texts_.clear();
  error_.clear();
  // Cleared so that a value left by earlier work is not taken for the reason the open failed.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const int32_t code = errno != 0 ? errno : ENOENT;
    setLastError(code);
    error_ = path + ": " + errorText(code);
    return false;
  }
  std::stringstream content;
  content << file.rdbuf();
  if (file.bad()) {
    setLastError(EIO);
    error_ = path + ": " + errorText(EIO);
    return false;
  }

  std::map<uint32_t, std::string> texts;
  std::istringstream lines(content.str());
  std::string line;
  size_t number = 0;
  auto fail = [&](const std::string& reason) {
    setLastError(EINVAL);
    error_ = path + ":" + std::to_string(number) + ": " + reason;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // A UTF-8 byte order mark would otherwise become part of the first id.
    if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A '#' counts in the first column; after a space the line is parsed as an entry.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) return fail("expected \"id<TAB>text\"");
    uint32_t id = 0;
    if (!parseId(line.substr(0, tab), id)) return fail("the id is not a number from 0 to 4294967295");
    std::string text;
    if (!unescape(line.substr(tab + 1), text)) return fail("malformed escape or NUL in the text of string " + std::to_string(id));
    // emplace keeps the first entry and reports false for a repeated id.
    if (!texts.emplace(id, std::move(text)).second) return fail("string " + std::to_string(id) + " is defined twice");
  }
  texts_ = std::move(texts);
  setLastError(0);
  return true;
}

const std::string* StringTable::find(uint32_t id) const {
  const auto found = texts_.find(id);
  return found == texts_.end() ? nullptr : &found->second;
}

}  // namespace platform
