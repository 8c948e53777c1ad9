#pragma once
// A string-resource library as a data file: one "id<TAB>text" line per string, the text with C
// escapes (\n \r \t \\ \" \xHH); blank lines and lines starting with '#' are ignored.
#include <cstdint>
#include <map>
#include <string>

namespace platform {

class StringTable {
 public:
  // Reads the file; false (and errno-style last error set) when it cannot be read or a line is
  // malformed. A failed load leaves the table empty.
  bool load(const std::string& path);
  // The text of id, or null when the table has none.
  const std::string* find(uint32_t id) const;
  size_t size() const { return texts_.size(); }
  // Why the last load failed ("<path>:<line>: <reason>"); empty after a successful load.
  const std::string& error() const { return error_; }

  // Parses one text written with C escapes; false on a malformed escape, and on \x00, which would
  // cut the string short where the text is used as a C string.
  static bool unescape(const std::string& escaped, std::string& out);

 private:
  std::map<uint32_t, std::string> texts_;
  std::string error_;
};

}  // namespace platform
