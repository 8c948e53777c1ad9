/*
 * Holds an ini-style file as a list of trimmed lines and answers lookups by scanning that list
 * from the top. The constructor drops blank and ";" lines, so readString can look at the first
 * character of a line without a length check.
 */
#include "CFCProfile.h"

#include <fstream>

#include "UCOStringUtils.h"

namespace {

std::string trimmed(const std::string& text) { return UCOStringUtils::stripWhiteSpace(text, 3); }

std::string unquoted(const std::string& value) {
  if (value.size() < 2) return value;
  const char first = value.front();
  if ((first != '"' && first != '\'') || value.back() != first) return value;
  // Blanks inside the quotes survive, because the value was trimmed before: " a " in quotes keeps
  // both blanks.
  return value.substr(1, value.size() - 2);
}

}  // namespace

CFCProfile::CFCProfile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    std::string text = trimmed(line);
    if (text.empty() || text[0] == ';') continue;
    lines_.push_back(std::move(text));
  }
}

std::string CFCProfile::readString(const std::string& section, const std::string& key, size_t bufferSize) const {
  if (bufferSize == 0) return {};
  bool inSection = false;
  for (const std::string& text : lines_) {
    if (text[0] == '[') {
      const size_t close = text.find(']');
      // A "[" line without "]" closes the current section and opens none.
      inSection = close != std::string::npos && UCOStringUtils::cmpNoCase(trimmed(text.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    const size_t equals = text.find('=');
    if (equals == std::string::npos || !UCOStringUtils::cmpNoCase(trimmed(text.substr(0, equals)), key)) continue;
    std::string value = unquoted(trimmed(text.substr(equals + 1)));
    if (value.size() > bufferSize - 1) value.resize(bufferSize - 1);
    return value;
  }
  return {};
}
