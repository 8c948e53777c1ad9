#pragma once

#include <string>

// The signature the exit page carries in fgsig: the lowercase hex HMAC-SHA256 of fgapp, a line
// feed and fgscript, keyed by the 32 bytes that the "Script Key" setting's 64 hex digits encode.
class UFCScriptSignature {
 public:
  // False when hexKey is not 64 hex digits or the digest fails.
  static bool sign(std::string& out, const std::string& hexKey, const std::string& modelPath,
                   const std::string& cipherText);
  // True when signature is the one sign() gives; compared in constant time.
  static bool verify(const std::string& signature, const std::string& hexKey, const std::string& modelPath,
                     const std::string& cipherText);
};
