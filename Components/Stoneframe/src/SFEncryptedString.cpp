/*
 * Makes text tokens from the local time and checks them. A token carries 17 mixed bytes twice,
 * once as they are and once enciphered; a check deciphers the second half and compares it with the
 * first. Both directions start from the cipher context that the single instance sets up at its
 * first use, so a token verifies only under the initial value it was made with.
 */
#include "SFEncryptedString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/kessvc.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kDefaultInitialValue = 0x4B53464Du;
constexpr char kDefaultMixingKey[] = "Kestrin Marker 17";
constexpr size_t kHalf = 17;

// First line: the initial value (decimal, or hexadecimal with 0x); second line: the mixing key.
void readSetting(uint32_t& initialValue, std::string& mixingKey) {
  std::filesystem::path file =
      std::filesystem::path(platform::Registry::hiveFile(platform::Registry::Hive::LocalMachine)).parent_path() /
      "sfmarker.key";
  std::ifstream in(file);
  std::string value, key;
  if (!in || !std::getline(in, value) || !std::getline(in, key)) return;
  char* end = nullptr;
  // Base 0 reads 0x10 as 16 and 10 as ten. Text that does not start with a number leaves both
  // defaults in force, as does a missing second line.
  unsigned long number = std::strtoul(value.c_str(), &end, 0);
  if (end == value.c_str()) return;
  initialValue = static_cast<uint32_t>(number);
  mixingKey = key;
}

}  // namespace

SFEncryptedString* SFEncryptedString::getInstance() {
  static SFEncryptedString instance;
  return &instance;
}

SFEncryptedString::SFEncryptedString() {
  uint32_t initialValue = kDefaultInitialValue;
  std::string key = kDefaultMixingKey;
  readSetting(initialValue, key);
  // Only the first 17 bytes of a longer key count; a shorter one leaves the remaining bytes as
  // they were.
  for (size_t i = 0; i < kHalf && i < key.size(); ++i) mixingKey[i] = static_cast<uint8_t>(key[i]);
  platform::kessvc::deInitialize(initialValue, cipherContext.data());
}

std::string SFEncryptedString::createEncryptedString() const {
  // The time as date, a blank and time in the default locale: 17 characters.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
  uint8_t bytes[2 * kHalf] = {};
  for (size_t i = 0; i < kHalf; ++i) bytes[i] = static_cast<uint8_t>(text[i]) ^ mixingKey[i];
  std::memcpy(bytes + kHalf, bytes, kHalf);
  // The cipher works on a copy, so the shared context stays as the constructor set it and each
  // token starts from the same state.
  auto context = cipherContext;
  platform::kessvc::deTranslate(context.data(), platform::kessvc::cipherEncipher, bytes + kHalf, kHalf);
  std::string token;
  for (uint8_t b : bytes) {
    char group[9];
    // Each byte is widened with its sign to eight digits: 0x41 gives 00000041, 0x9A gives
    // ffffff9a. The 34 bytes thus make the 272 characters that verifyEncryptedString demands.
    std::snprintf(group, sizeof group, "%08x", static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(b))));
    token += group;
  }
  return token;
}

bool SFEncryptedString::verifyEncryptedString(const std::string& token) const {
  if (token.size() != 2 * kHalf * 8) return false;
  uint8_t bytes[2 * kHalf];
  for (size_t i = 0; i < 2 * kHalf; ++i) {
    std::string group = token.substr(8 * i, 8);
    // The cast keeps the low eight bits and so undoes the sign widening: ffffff9a becomes 0x9A
    // again.
    bytes[i] = static_cast<uint8_t>(std::strtoul(group.c_str(), nullptr, 16));
  }
  auto context = cipherContext;
  platform::kessvc::deTranslate(context.data(), platform::kessvc::cipherDecipher, bytes + kHalf, kHalf);
  for (size_t i = 0; i < kHalf; ++i)
    if ((bytes[i] ^ mixingKey[i]) != (bytes[kHalf + i] ^ mixingKey[i])) return false;
  return true;
}
