#pragma once

#include <string>

// One key/value line of an ini file, both trimmed of white space at both ends.
struct IniEntry {
  std::string key;
  std::string value;
};
