#pragma once
// Shared pieces of the portable registry's tests: a private store folder and an independent
// reader of the store's bytes that checks the index.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace sfregtest {

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a hex fixture: pairs of hex digits, "#" to the end of a line is a comment.
inline std::vector<uint8_t> hexFixture(const std::string& name) {
  std::ifstream in(std::string(FG_SOURCE_DIR) + "/Components/Stoneframe/tests/data/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<uint8_t> bytes;
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::string digits;
    for (char c : line)
      if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
      bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

class StoreFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sfreg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    store = folder + "/store.reg";
    setenv("KES_SF_REGISTRY", store.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KES_SF_REGISTRY");
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  std::string store;
};

inline uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Walks the index from the base record and checks what every node must hold: at most 20 keys,
// at least 10 but in the root, leaves all at one depth, keys ascending across the traversal.
// Fills entries (key as the 32-bit word -> record offset) and returns the failures found.
inline std::string checkIndex(const std::vector<uint8_t>& b, std::map<uint32_t, int32_t>* entries = nullptr) {
  std::string faults;
  if (b.size() < 324) return "file too short";
  uint32_t base = word(b, 0);
  int32_t root = static_cast<int32_t>(word(b, base));
  uint32_t count = word(b, base + 12);
  uint32_t seen = 0;
  int leafDepth = -1;
  std::vector<uint8_t> previous;
  std::function<void(int32_t, int, bool)> walk = [&](int32_t at, int depth, bool isRoot) {
    if (at < 284 || static_cast<size_t>(at) + 248 > b.size() || depth > 10) {
      faults += "bad node offset;";
      return;
    }
    uint32_t n = word(b, at);
    if (n > 20) faults += "node over 20 keys;";
    if (!isRoot && n < 10) faults += "node under 10 keys;";
    if (n > 20) return;
    bool leaf = static_cast<int32_t>(word(b, at + 4)) == -1;
    if (leaf) {
      if (leafDepth == -1) leafDepth = depth;
      if (leafDepth != depth) faults += "leaves at different depths;";
    }
    for (uint32_t i = 0; i <= n; ++i) {
      if (!leaf) walk(static_cast<int32_t>(word(b, at + 4 + 4 * i)), depth + 1, false);
      if (i == n) break;
      std::vector<uint8_t> key(b.begin() + at + 168 + 4 * i, b.begin() + at + 172 + 4 * i);
      if (!previous.empty() && !(previous < key)) faults += "keys out of order;";
      previous = key;
      ++seen;
      if (entries) (*entries)[word(b, at + 168 + 4 * i)] = static_cast<int32_t>(word(b, at + 88 + 4 * i));
    }
  };
  if (root != -1) walk(root, 0, true);
  if (seen != count) faults += "entry count " + std::to_string(count) + " but " + std::to_string(seen) + " found;";
  return faults;
}

}  // namespace sfregtest
