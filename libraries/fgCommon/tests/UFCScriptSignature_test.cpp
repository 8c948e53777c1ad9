/*
 * Checks that a signature made by sign is accepted by verify only for the same key, path and
 * script. The tests sign one fixed pair, then alter one input at a time and expect a refusal.
 * Malformed keys must make both functions return false.
 */
#include "UFCScriptSignature.h"

#include <gtest/gtest.h>

namespace {
const std::string kKey = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
}

TEST(UFCScriptSignature, SignsPathAndScriptUnderTheKey) {
  std::string signature;
  ASSERT_TRUE(UFCScriptSignature::sign(signature, kKey, "/apps/a.fgm", "00ff"));
  // HMAC-SHA256 of "/apps/a.fgm\n00ff" under the key bytes 00..1f.
  EXPECT_EQ(signature.size(), 64u);
  // The digits must be lowercase; 64 of them hold the 32 bytes of a SHA-256 result.
  EXPECT_EQ(signature.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(UFCScriptSignature::verify(signature, kKey, "/apps/a.fgm", "00ff"));
}

TEST(UFCScriptSignature, AnyChangeBreaksTheSignature) {
  std::string signature;
  ASSERT_TRUE(UFCScriptSignature::sign(signature, kKey, "/apps/a.fgm", "00ff"));
  std::string otherKey = kKey;
  // The first key byte turns from 00 into 10. The key stays well formed, so the refusal comes from
  // the signature and not from the key check.
  otherKey[0] = '1';
  std::string truncated = signature.substr(0, 63);
  std::string flipped = signature;
  // Picks a digit that differs from the present one whatever it is, so the text always changes and
  // stays valid hex.
  flipped[10] = flipped[10] == 'a' ? 'b' : 'a';
  struct Case {
    std::string signature, key, path, script;
  };
  // In the last row the signed text would be "/apps/a.fgm\n00\nff" instead of "/apps/a.fgm\n00ff":
  // the added line break keeps the two apart although the path and script characters are the same.
  const Case cases[] = {
      {signature, kKey, "/apps/b.fgm", "00ff"},   // other model
      {signature, kKey, "/apps/a.fgm", "00fe"},   // forged script
      {signature, otherKey, "/apps/a.fgm", "00ff"},
      {truncated, kKey, "/apps/a.fgm", "00ff"},
      {flipped, kKey, "/apps/a.fgm", "00ff"},
      {"", kKey, "/apps/a.fgm", "00ff"},
      // a path that takes part of the script
      {signature, kKey, "/apps/a.fgm\n00", "ff"},
  };
  for (const Case& c : cases) EXPECT_FALSE(UFCScriptSignature::verify(c.signature, c.key, c.path, c.script));
}

TEST(UFCScriptSignature, RefusesAKeyThatIsNotSixtyFourHexDigits) {
  std::string out = "unchanged";
  EXPECT_FALSE(UFCScriptSignature::sign(out, "abc", "/a", "00"));
  // This key has the right length, so only the check of the digits can refuse it; "abc" above
  // already fails on length.
  EXPECT_FALSE(UFCScriptSignature::sign(out, std::string(64, 'g'), "/a", "00"));
  EXPECT_FALSE(UFCScriptSignature::verify(out, "abc", "/a", "00"));
}
