// libFuzzer target for the readers of what browsers send: the cookie header and both form-data
// encodings. The first byte picks the reader; the rest is the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "IWBVarList.h"
#include "WBTextRoutines.h"

namespace {

// Copies each pair as the readers report it. Neither pointer may be null, since a std::string is
// built from both.
struct Pairs : IWBVarList {
  std::vector<std::pair<std::string, std::string>> items;
  void add(const char* name, const char* value) override { items.emplace_back(name, value); }
};

// Aborts rather than asserts, so the check also holds in NDEBUG builds and libFuzzer records the
// input as a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Size zero has returned already, otherwise size - 1 would wrap around.
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto length = static_cast<std::ptrdiff_t>(input.size());
  Pairs out;
  // A first byte of 6 gives 6 % 4 = 2 and picks the text/plain reader.
  switch (data[0] % 4) {
    case 0: {
      parseCookieHeader(input.c_str(), out);
      for (const auto& [name, value] : out.items) {
        require(name.find_first_of("=;") == std::string::npos && (name.empty() || name[0] != ' '));
        require(value.find(';') == std::string::npos);
      }
      break;
    }
    case 1: {
      parseUrlEncoded(input.data(), length, out);
      size_t separators = 0;
      for (const char c : input) separators += c == '&';
      // One "&" parts the input into two pieces, so "a=1&b=2" may give two pairs at most.
      require(out.items.size() <= separators + 1);
      break;
    }
    case 2: {
      parseTextPlain(input.data(), length, out);
      for (const auto& [name, value] : out.items) {
        require(name.find('=') == std::string::npos);
        require(value.find('\n') == std::string::npos);
      }
      break;
    }
    default: {
      std::string token;
      // Starts at -1 so that a decoder that never sets it fails the range check.
      std::ptrdiff_t consumed = -1;
      decodeUrlToken(input.data(), length, '&', token, consumed);
      require(consumed >= 0 && consumed <= length);
      // Decoding may only shorten: "%41" is three characters and becomes one.
      require(token.size() <= input.size());
    }
  }
  return 0;
}
