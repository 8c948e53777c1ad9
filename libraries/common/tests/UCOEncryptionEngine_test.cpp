/*
 * Exercises a keyed byte cipher whose encrypt writes two lowercase hex digits for each text byte
 * and whose decrypt turns them back. Small helpers turn the out-parameter calls into return values
 * and convert between raw bytes and hex, so a test can compare either form. Fixed answers pin the
 * exact output, while seeded random runs check properties that must hold for other keys and texts.
 * The remaining tests settle what happens to the output string: encrypt appends to it, decrypt
 * replaces it, and a rejected call leaves it as it was.
 */
#include "UCOEncryptionEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "CCOLogicException.h"

namespace {

using namespace std::string_literals;

// encrypt appends, so the result is the cipher text alone only because out starts empty.
std::string encrypted(const std::string& text, const std::string& key) {
  std::string out;
  UCOEncryptionEngine::encrypt(out, text, key);
  return out;
}

std::string decrypted(const std::string& hex, const std::string& key) {
  std::string out;
  UCOEncryptionEngine::decrypt(out, hex, key);
  return out;
}

// pair has room for two digits and the NUL. The cast keeps a negative char from being
// sign-extended to int: 0xE9 must print as e9, not as the start of ffffffe9.
std::string hexOf(const std::string& bytes) {
  std::string hex;
  char pair[3];
  for (char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  return hex;
}

// Expects valid hex, since std::stoi throws on a pair without a leading digit. The bound i + 1 <
// size() drops an unpaired last digit and, unlike size() - 1, does not wrap around on empty input.
std::string bytesOf(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

std::string allByteValues() {
  std::string text;
  for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  return text;
}

// Draws as int because the standard does not define uniform_int_distribution for char types. The
// generator comes by reference, so each call continues the sequence instead of repeating it.
std::string randomBytes(std::mt19937& random, size_t length) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(byte(random));
  return text;
}

bool isLowerHex(const std::string& text) {
  return text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(UCOEncryptionEngine, KnownAnswers) {
  // Cipher texts travel between the application server and the report server, so the
  // key schedule must never drift.
  struct Case { std::string key, plain, cipher; };
  // The s suffix keeps the NUL in "\0\xff"; as a plain literal the text would end before its first
  // byte. Those two bytes give four digits, such as 941b, and the 20-byte report line gives 40.
  const Case cases[] = {
      {"/apps/demo/demo.fgm", "", ""},
      {"/apps/demo/demo.fgm", "1,1,Report \"Sales\"\r\n", "57744dfb40a2910ec6dc29c128f6630f6a67f769"},
      {"/apps/demo/demo.fgm", "\0\xff"s, "941b"},
      {"/apps/demo/demo.fgm", std::string(32, 'a'),
       "671480315eb52a6a65620d88fbf6f55c909e3e010feab2dc320711d9789c44f9"},
      {"k", "1,1,Report \"Sales\"\r\n", "d86a23722b5ba01818de7c747d5b746850f2e372"},
      {"k", "\0\xff"s, "c079"},
      {"k", std::string(32, 'a'), "3b278201d6f48ebf0a7ef856005b21cd4686b2e84d3ff35e121269154110f4af"},
      {"\xC3\xA9t\xE9", "1,1,Report \"Sales\"\r\n", "c03001bd3a167747e5d2967affebac55bc2dbbc4"},
      {"\xC3\xA9t\xE9", "\0\xff"s, "6cd6"},
      {"\xC3\xA9t\xE9", std::string(32, 'a'),
       "23d1279772b6958ffe2c0a06c2ebc727412ff21c13cc3dbdde4b9e41796cdd57"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encrypted(c.plain, c.key), c.cipher) << c.key;
    EXPECT_EQ(decrypted(c.cipher, c.key), c.plain) << c.key;
  }
}

TEST(UCOEncryptionEngine, ManyRandomKeysBuildAndRoundTrip) {
  // Every build of the machine must end, whatever the key; a key schedule that cannot reach
  // some byte value would hang here.
  std::mt19937 random(4711);
  // Starts at 1 because an empty key is rejected with an exception.
  std::uniform_int_distribution<size_t> keyLength(1, 80);
  std::uniform_int_distribution<size_t> textLength(0, 300);
  const std::string everyByte = allByteValues();
  for (int round = 0; round < 3000; ++round) {
    const std::string key = randomBytes(random, keyLength(random));
    // Putting all 256 byte values in front means that even a random part of length 0 leaves a text
    // that covers each value once.
    const std::string text = everyByte + randomBytes(random, textLength(random));
    const std::string cipher = encrypted(text, key);
    // The length and digit checks come first and are fatal: bytesOf needs valid hex, and the loop
    // below indexes cipherBytes by positions in text.
    ASSERT_EQ(cipher.size(), 2 * text.size());
    ASSERT_TRUE(isLowerHex(cipher)) << cipher;
    const std::string cipherBytes = bytesOf(cipher);
    for (size_t i = 0; i < text.size(); ++i) {
      // No byte may encipher to itself, at whatever position it stands.
      ASSERT_NE(cipherBytes[i], text[i]) << "byte " << i << " maps to itself, round " << round;
    }
    ASSERT_EQ(decrypted(cipher, key), text) << "round " << round;
  }
}

TEST(UCOEncryptionEngine, EncipheringAndDecipheringRunTheSameTransform) {
  const std::string key = "/srv/apps/sales.fgm";
  const std::string text = "1,1,Report \"Sales\"\r\n" + allByteValues();
  // Feeding plain bytes to decrypt as hex must give the same bytes that encrypt produces, so the
  // transform is its own inverse. The text is 20 + 256 = 276 bytes long, which takes the
  // comparison past position 256.
  EXPECT_EQ(decrypted(hexOf(text), key), bytesOf(encrypted(text, key)));
}

TEST(UCOEncryptionEngine, SameInputSameOutputAndEveryKeyByteMatters) {
  const std::string text = "select * from orders";
  const std::string key = "/apps/a\xE9.fgm";
  const std::string cipher = encrypted(text, key);
  // A second call with equal input must not be influenced by the first.
  EXPECT_EQ(encrypted(text, key), cipher);
  for (size_t i = 0; i < key.size(); ++i) {
    std::string changed = key;
    // Flipping the lowest bit is the smallest change to a key byte. The cast is needed because ^
    // yields an int.
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_NE(encrypted(text, changed), cipher) << "key byte " << i;
  }
}

TEST(UCOEncryptionEngine, KeyBytesAboveSevenBitsCountAsNegative) {
  // Signed bytes: 0x01 then 0x80 hashes to (1 << 7) - 128 = 0, the hash of a single NUL;
  // taken as unsigned bytes it would equal the hash of 0x02 then 0x00 instead.
  const std::string text = "some script text";
  // With the s suffix "\0" is a key of one byte; without it the key would be empty and encrypt
  // would throw.
  EXPECT_EQ(encrypted(text, "\x01\x80"s), encrypted(text, "\0"s));
  // Read as unsigned, both keys would come to 256: (1 << 7) + 128 and (2 << 7) + 0.
  EXPECT_NE(encrypted(text, "\x01\x80"s), encrypted(text, "\x02\0"s));
}

TEST(UCOEncryptionEngine, LongRunsDoNotRepeatWithTheFastRotor) {
  const std::string text(3 * 65536, 'a');
  const std::string cipher = bytesOf(encrypted(text, "k"));
  size_t differences = 0;
  // Compares each cipher byte with the one 256 places later. The text is a single repeated letter,
  // so a cipher with period 256 would give 0 differences; more than half of the 196608 positions
  // must differ.
  for (size_t i = 0; i + 256 < cipher.size(); ++i) differences += cipher[i] != cipher[i + 256];
  EXPECT_GT(differences, cipher.size() / 2);
  EXPECT_EQ(decrypted(hexOf(cipher), "k"), text);
}

TEST(UCOEncryptionEngine, EncryptAppends) {
  std::string out;
  UCOEncryptionEngine::encrypt(out, "abc", "key");
  const std::string first = out;
  // The same text gives the same digits again, so a call starts from the key and does not continue
  // where the last one stopped.
  UCOEncryptionEngine::encrypt(out, "abc", "key");
  EXPECT_EQ(out, first + first);
  UCOEncryptionEngine::encrypt(out, "", "key");
  EXPECT_EQ(out, first + first);
}

TEST(UCOEncryptionEngine, DecryptReplaces) {
  std::string out = "old content";
  UCOEncryptionEngine::decrypt(out, encrypted("new", "key"), "key");
  EXPECT_EQ(out, "new");
  UCOEncryptionEngine::decrypt(out, "", "key");
  EXPECT_EQ(out, "");
}

TEST(UCOEncryptionEngine, BadInputThrows) {
  struct Case { const char* what; bool encrypt; std::string text, key; };
  // The rows with a NUL are four bytes long, so it is the NUL and not an odd length that gets them
  // rejected. An empty key is refused even when there is no text to encipher.
  const Case cases[] = {
      {"encrypt, empty key", true, "abc", ""},
      {"encrypt, empty key and text", true, "", ""},
      {"decrypt, empty key", false, "00", ""},
      {"decrypt, odd length", false, "abc", "key"},
      {"decrypt, one digit", false, "a", "key"},
      {"decrypt, NUL inside", false, "ab\0d"s, "key"},
      {"decrypt, NUL at the end", false, "ab\0\0"s, "key"},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    try {
      if (c.encrypt) {
        UCOEncryptionEngine::encrypt(out, c.text, c.key);
      } else {
        UCOEncryptionEngine::decrypt(out, c.text, c.key);
      }
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const CCOLogicException& e) {
      EXPECT_STREQ(e.getFileName(), "UCOEncryptionEngine") << c.what;
      EXPECT_GT(e.getLineNumber(), 0) << c.what;
    }
    // The exception must leave the caller's string untouched, in both directions.
    EXPECT_EQ(out, "kept") << c.what;
  }
}

TEST(UCOEncryptionEngine, PairsThatAreNotHexGiveTheirValidLeadingPart) {
  struct Case { std::string odd, same; };
  // A pair is read like a number with optional blank and sign, and stops at the first character
  // that is no hex digit: "1z" gives 1, "zz" gives 0. "-f" is -15, whose low byte is 256 - 15 =
  // 241, or f1.
  const Case cases[] = {
      {"zz", "00"}, {"1z", "01"}, {"AB", "ab"}, {"Fe", "fe"}, {" f", "0f"},
      {"+f", "0f"}, {"-f", "f1"}, {"0x", "00"}, {"\xff\x80", "00"},
  };
  const std::string key = "key";
  for (const Case& c : cases) {
    // The 00 and 11 around the pair show that an odd pair still fills exactly one position and
    // does not shift what follows.
    EXPECT_EQ(decrypted("00" + c.odd + "11", key), decrypted("00" + c.same + "11", key)) << c.odd;
  }
}

// Deciphering reads text posted by a browser: arbitrary input must never crash.
TEST(UCOEncryptionEngine, FuzzDecrypt) {
  std::mt19937 random(1207);
  std::uniform_int_distribution<size_t> length(0, 64);
  std::uniform_int_distribution<int> coin(0, 3);
  const std::string hexish = "0123456789abcdefABCDEFxX+- \t";
  std::uniform_int_distribution<size_t> pick(0, hexish.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    const size_t n = length(random);
    std::string text;
    // One round in four uses arbitrary bytes; the others draw from characters that number parsing
    // treats specially, so they get deeper into the decoder.
    if (coin(random) == 0) {
      text = randomBytes(random, n);
    } else {
      for (size_t i = 0; i < n; ++i) text += hexish[pick(random)];
    }
    const std::string key = randomBytes(random, 1 + n % 7);
    // Only an odd length or a NUL makes the input invalid; strlen falls short of size() when a NUL
    // is present. Characters that are not hex digits do not count against it.
    const bool valid = text.size() % 2 == 0 && std::strlen(text.c_str()) == text.size();
    std::string out = "before";
    try {
      UCOEncryptionEngine::decrypt(out, text, key);
      ASSERT_TRUE(valid) << hexOf(text);
      ASSERT_EQ(out.size(), text.size() / 2);
    } catch (const CCOLogicException&) {
      ASSERT_FALSE(valid) << hexOf(text);
      ASSERT_EQ(out, "before");
    }
  }
}

}  // namespace
