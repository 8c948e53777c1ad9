#pragma once
// Small text helpers shared by the readers and the report model.
#include <string>
#include <string_view>

namespace platform::reporttext {

std::string trim(std::string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);
std::string lower(std::string_view text);
// Letters, digits and "_", not starting with a digit.
bool isIdentifier(std::string_view text);
// Reads a whole file; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& out);

// Calls onEntry(lineNumber, key, value) for each "key=value" line, skipping blank lines and "#"
// comments; a line without "=" gives the error. Stops at the first error onEntry returns.
template <class OnEntry>
bool forEachEntry(const std::string& text, std::string& error, OnEntry onEntry) {
  size_t start = 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    start = end + 1;
    const std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      error = "line " + std::to_string(lineNumber) + ": expected key=value";
      return false;
    }
    const std::string key = lower(trim(line.substr(0, equals)));
    const std::string value = trim(line.substr(equals + 1));
    std::string problem;
    if (!onEntry(key, value, problem)) {
      error = "line " + std::to_string(lineNumber) + ": " + problem;
      return false;
    }
  }
  return true;
}

}  // namespace platform::reporttext
