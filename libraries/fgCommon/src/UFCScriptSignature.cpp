/*
 * Signs a script's cipher text together with its model path, using HMAC-SHA256 and a key given as
 * 64 hex digits. The result is 64 lower-case hex digits, and verify signs again and compares.
 */
#include "UFCScriptSignature.h"

#include <openssl/evp.h>
#include <openssl/crypto.h>
#include <openssl/hmac.h>

#include <vector>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool UFCScriptSignature::sign(std::string& out, const std::string& hexKey, const std::string& modelPath,
                              const std::string& cipherText) {
  if (hexKey.size() != 64) return false;
  std::vector<unsigned char> key;
  for (size_t i = 0; i < hexKey.size(); i += 2) {
    const int high = hexValue(hexKey[i]);
    const int low = hexValue(hexKey[i + 1]);
    if (high < 0 || low < 0) return false;
    // Two digits make one byte: "a7" gives 10 * 16 + 7 = 167.
    key.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  // Without the line break, path "ab" with text "c" would sign the same data as path "a" with text
  // "bc".
  const std::string data = modelPath + "\n" + cipherText;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
           data.size(), digest, &length) == nullptr)
    return false;
  static const char digits[] = "0123456789abcdef";
  // Cleared only here, so a failed call leaves out as it was.
  out.clear();
  for (unsigned int i = 0; i < length; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 0x0f];
  }
  return true;
}

bool UFCScriptSignature::verify(const std::string& signature, const std::string& hexKey, const std::string& modelPath,
                                const std::string& cipherText) {
  std::string expected;
  if (!sign(expected, hexKey, modelPath, cipherText)) return false;
  if (signature.size() != expected.size()) return false;
  // Reads the same number of bytes from both sides, hence the size check before it. The time taken
  // does not depend on where they differ.
  return CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) == 0;
}
