#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An ini-style profile file as the installation's files are written: "[section]" lines and
// "key=value" lines, section and key names without regard to case, blanks around names and
// values ignored, one pair of enclosing quotes removed from a value.
class CFCProfile {
 public:
  // Reads the file; a missing or unreadable file reads as an empty one.
  explicit CFCProfile(const std::string& path);

  // The value of the first key of that name in a section of that name, cut to bufferSize - 1
  // characters; empty when the section or the key is missing.
  std::string readString(const std::string& section, const std::string& key, size_t bufferSize) const;

 private:
  std::vector<std::string> lines_;  // trimmed, blank lines and comments left out
};
