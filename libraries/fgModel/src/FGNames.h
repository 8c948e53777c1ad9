#pragma once

#include <string>

// The order of page, link-end and dynamo names: bytes up to the first NUL, ASCII letters folded
// to lower case, the first differing byte deciding as an unsigned value, a prefix first.
struct CFGNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// Equality under the same folding.
bool fgNamesEqual(const std::string& a, const std::string& b);
