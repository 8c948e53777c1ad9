#pragma once

#include <string>

// The order of request and model names: byte by byte with A-Z taken as a-z, so names that
// differ only in the case of their letters are equivalent keys.
struct less_i_string {
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
      const unsigned char x = lower(a[i]);
      const unsigned char y = lower(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }

 private:
  static unsigned char lower(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  }
};
