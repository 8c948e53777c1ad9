#pragma once

#include <string>

// A keyed, reflected byte-wide rotor cipher; the cipher text is two lowercase hex digits a byte.
// Being reflected, enciphering and deciphering run the same transform, and no byte ever maps
// to itself. The machine is rebuilt from the key on every call.
class UCOEncryptionEngine {
 public:
  // Appends the cipher text of plainText to out. Throws CCOLogicException for an empty key.
  static void encrypt(std::string& out, const std::string& plainText, const std::string& key);
  // Replaces out with the plain text. Throws CCOLogicException for an empty key, and for a hex
  // text of odd length or with a NUL inside (out is then unchanged). Pairs that are not hex
  // digits give the value of their valid leading part, 0 when there is none.
  static void decrypt(std::string& out, const std::string& hexText, const std::string& key);
};
