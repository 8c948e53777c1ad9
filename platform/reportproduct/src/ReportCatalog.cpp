/*
 * Reads a catalog, a key and value text that names a data source and optionally a user class with
 * a salted password hash, and checks sign-ons against it. read loads the file and hands its text
 * to parse, which takes a password just in the stored hash form. signOnAccepted relies on that
 * form when it cuts the salt out by position. hashPassword serves both newPasswordLine and
 * signOnAccepted, so a new line and a later check agree.
 */
#include "platform/reportproduct/ReportCatalog.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "ReportText.h"

namespace platform {

using namespace reporttext;

namespace {

std::string toHex(const unsigned char* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

// Empty text succeeds with no bytes, so a caller that needs some tests for that itself, as
// isPasswordHash does for the salt.
bool fromHex(const std::string& text, std::vector<unsigned char>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    int value = 0;
    for (size_t k = i; k < i + 2; ++k) {
      const char c = text[k];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) return false;
      // For "2f" value goes from 0 to 2 and then to 2 * 16 + 15 = 47.
      value = value * 16 + digit;
    }
    out.push_back(static_cast<unsigned char>(value));
  }
  return true;
}

// The form "sha256:<salt hex>:<64 hex digits>".
bool isPasswordHash(const std::string& text) {
  const std::string prefix = "sha256:";
  if (text.compare(0, prefix.size(), prefix) != 0) return false;
  const size_t colon = text.find(':', prefix.size());
  if (colon == std::string::npos) return false;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> digest;
  return fromHex(text.substr(prefix.size(), colon - prefix.size()), salt) && !salt.empty() &&
         fromHex(text.substr(colon + 1), digest) && digest.size() == 32;
}

}  // namespace

bool ReportCatalog::read(const std::string& path, ReportCatalog& out, std::string& error) {
  std::string text;
  if (!readFile(path, text)) {
    error = "cannot read the catalog file " + path;
    return false;
  }
  if (!parse(text, out, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Entries are collected in a local catalog and moved to out at the end, so a failed parse leaves
// out as it was.
bool ReportCatalog::parse(const std::string& text, ReportCatalog& out, std::string& error) {
  ReportCatalog catalog;
  const bool ok = forEachEntry(text, error, [&](const std::string& key, const std::string& value, std::string& problem) {
    std::string* target = nullptr;
    if (key == "datasource") target = &catalog.dataSource;
    if (key == "userclass") target = &catalog.userClass;
    if (key == "password") target = &catalog.passwordHash;
    if (target == nullptr) {
      problem = "unknown key '" + key + "'";
      return false;
    }
    if (!target->empty()) {
      problem = key + " is given twice";
      return false;
    }
    if (target == &catalog.passwordHash && !isPasswordHash(value)) {
      // Never echo the value: it may be a password written in clear.
      problem = "the password must be stored as sha256:<salt>:<hash>";
      return false;
    }
    *target = value;
    return true;
  });
  if (!ok) return false;
  if (catalog.dataSource.empty()) {
    error = "the catalog names no data source";
    return false;
  }
  if (catalog.userClass.empty() != catalog.passwordHash.empty()) {
    error = "a user class and its password go together";
    return false;
  }
  out = std::move(catalog);
  return true;
}

std::string ReportCatalog::hashPassword(const std::string& password, const std::string& saltHex) {
  std::vector<unsigned char> salt;
  if (!fromHex(saltHex, salt)) return std::string();
  // The salt bytes come before the password bytes. This order is part of the stored format: hashes
  // already written stop matching if it changes.
  std::vector<unsigned char> input(salt);
  input.insert(input.end(), password.begin(), password.end());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::string();
  // OPENSSL_cleanse is used because a plain memset of a buffer about to be freed may be optimized
  // away.
  OPENSSL_cleanse(input.data(), input.size());
  return "sha256:" + saltHex + ":" + toHex(digest, length);
}

// A fresh 16-byte salt makes two lines for the same password differ.
std::string ReportCatalog::newPasswordLine(const std::string& password) {
  unsigned char salt[16];
  if (RAND_bytes(salt, sizeof salt) != 1) return std::string();
  return "password=" + hashPassword(password, toHex(salt, sizeof salt));
}

bool ReportCatalog::signOnAccepted(const std::string& givenUserClass, const std::string& givenPassword) const {
  if (!wantsSignOn()) return true;
  // 7 is the length of "sha256:", so the salt runs from there to the next colon.
  const size_t colon = passwordHash.find(':', 7);
  const std::string expected = passwordHash;
  const std::string actual = hashPassword(givenPassword, passwordHash.substr(7, colon - 7));
  // CRYPTO_memcmp takes the same time wherever the bytes differ, but it needs equal lengths. The
  // size test therefore comes first, and it also turns away the empty result of a failed hash.
  const bool hashMatches = actual.size() == expected.size() &&
                           CRYPTO_memcmp(actual.data(), expected.data(), expected.size()) == 0;
  return equalsNoCase(givenUserClass, userClass) && hashMatches;
}

}  // namespace platform
