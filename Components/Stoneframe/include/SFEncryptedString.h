#pragma once
// The marker token: a text made from the current time whose second half is its first half
// enciphered, so that a holder of the same cipher setting can tell a token made here from any
// other text. The setting (the cipher's initial value and a 17-byte mixing key) is the file
// "sfmarker.key" beside the machine hive, else the built-in one.
#include <array>
#include <cstdint>
#include <string>

class SFEncryptedString {
 public:
  static SFEncryptedString* getInstance();

  std::string createEncryptedString() const;
  bool verifyEncryptedString(const std::string& token) const;

 private:
  SFEncryptedString();

  std::string spare;
  std::array<uint8_t, 112> cipherContext{};
  std::array<uint8_t, 17> mixingKey{};
};
