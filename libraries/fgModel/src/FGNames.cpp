/*
 * Orders and compares names without regard to ASCII case.
 */
#include "FGNames.h"

#include "UCOStringUtils.h"

namespace {
struct FoldTable {
  unsigned char folded[256];
  constexpr FoldTable() : folded() {
    for (int c = 0; c < 256; ++c) {
      // Bytes outside A to Z map to themselves, whatever the locale.
      folded[c] = static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    }
  }
};
constexpr FoldTable kFold;
}  // namespace

bool CFGNameLess::operator()(const std::string& a, const std::string& b) const {
  // c_str() so that the comparison stops at the first NUL, as the equality does.
  const auto* pa = reinterpret_cast<const unsigned char*>(a.c_str());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.c_str());
  for (;; ++pa, ++pb) {
    if (*pa == *pb) {
      if (*pa == 0) return false;
      continue;
    }
    // When one name ends first, its zero byte stays zero and differs from the other byte, so the
    // loop returns here before reading past either end.
    const unsigned char ca = kFold.folded[*pa];
    const unsigned char cb = kFold.folded[*pb];
    if (ca != cb) return ca < cb;
  }
}

bool fgNamesEqual(const std::string& a, const std::string& b) {
  return UCOStringUtils::cmpNoCase(a, b);
}
