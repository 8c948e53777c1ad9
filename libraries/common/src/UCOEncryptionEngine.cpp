/*
 * Turns text into hex cipher text and back with a machine of three rotors, a reflector and a
 * plugboard, set up wholly from the key. The key is hashed, the hash seeds a generator, and
 * buildMachine draws wiring and start positions from it in a fixed order. transform then replaces
 * the bytes in place. With the same key it undoes itself, so encrypt and decrypt run the same pass
 * and differ in where the hex conversion stands.
 */
#include "UCOEncryptionEngine.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CCOLogicException.h"

namespace {

const char kModule[] = "UCOEncryptionEngine";

// Key schedule. Whatever writes a cipher text and whatever reads it must agree on these.
constexpr uint32_t kHashRotation = 7;
constexpr uint32_t kSeedMultiplier = 2891336453u;
constexpr uint32_t kSeedAddend = 0x9E3779B9u;
constexpr uint32_t kGeneratorMultiplier = 1664525u;
constexpr uint32_t kGeneratorAddend = 1013904223u;
constexpr int32_t kGeneratorModulus = 65521;

// Every "draw until" loop of the build must end. With an odd addend and a multiplier of the form
// 4k+1 the generator runs through all 2^32 states before it repeats, and a modulus above 255
// lets the states 0..255 yield every byte value, so each wanted byte comes within one period.
static_assert(kGeneratorAddend % 2 == 1, "generator must have a full period");
static_assert(kGeneratorMultiplier % 4 == 1, "generator must have a full period");
static_assert(kGeneratorModulus > 255, "every byte value must be drawable");
static_assert(kHashRotation > 0 && kHashRotation < 32, "rotation must move bits");

constexpr int kSize = 256;

// Rotates the running hash left and adds the next byte: "AB" gives 65, then 65 * 128 + 66 = 8386.
uint32_t keyHash(const std::string& key) {
  uint32_t hash = 0;
  for (char c : key) {
    // The byte counts as signed whatever the platform's char is, so 0xE9 adds -23 and not 233.
    const int32_t signedByte = static_cast<int8_t>(static_cast<unsigned char>(c));
    hash = ((hash << kHashRotation) | (hash >> (32 - kHashRotation))) +
           static_cast<uint32_t>(signedByte);
  }
  return hash;
}

class Generator {
 public:
  explicit Generator(uint32_t hash) : state_(hash * kSeedMultiplier + kSeedAddend) {}

  int32_t draw() {
    state_ = state_ * kGeneratorMultiplier + kGeneratorAddend;
    // States from 2^31 up turn negative here; the mask still gives 0 to 255, as -1 becomes 255. An
    // unsigned remainder would draw other values and so build another machine.
    const int32_t remainder = static_cast<int32_t>(state_) % kGeneratorModulus;
    return remainder & 0xFF;
  }

 private:
  uint32_t state_;
};

struct Machine {
  int32_t rotor[3][kSize];
  int32_t inverse[3][kSize];
  int32_t reflector[kSize];
  int32_t turnover[3];
  int32_t position[3];
  int32_t plugboard[kSize];
  int32_t pairCount;
};

// Pairs up all 256 values, so the table is its own inverse. Marking first before second is drawn
// keeps a value from being paired with itself.
void buildReflector(Generator& generator, Machine& m) {
  bool taken[kSize] = {};
  for (int pair = 0; pair < kSize / 2; ++pair) {
    int32_t first;
    do first = generator.draw(); while (taken[first]);
    taken[first] = true;
    int32_t second;
    do second = generator.draw(); while (taken[second]);
    taken[second] = true;
    m.reflector[first] = second;
    m.reflector[second] = first;
  }
}

// Yields a permutation, since each value from 255 down to 0 gets a free entry; buildMachine relies
// on that to invert the table.
void buildRotor(Generator& generator, int32_t* table) {
  bool taken[kSize] = {};
  for (int32_t value = kSize - 1; value >= 0; --value) {
    int32_t entry;
    do entry = generator.draw(); while (taken[entry]);
    taken[entry] = true;
    table[entry] = value;
  }
}

void buildPlugboard(Generator& generator, Machine& m) {
  for (int32_t i = 0; i < kSize; ++i) m.plugboard[i] = i;
  // At most 127 pairs use 254 entries, so the loops below still find free ones.
  m.pairCount = generator.draw() & 0x7F;
  for (int32_t pair = 0; pair < m.pairCount; ++pair) {
    int32_t first;
    do first = generator.draw(); while (m.plugboard[first] != first);
    int32_t second;
    // first still maps to itself at this point and looks free, hence the extra comparison.
    do second = generator.draw(); while (m.plugboard[second] != second || second == first);
    m.plugboard[first] = second;
    m.plugboard[second] = first;
  }
}

// The order of the draws is part of the cipher: swap two steps and existing cipher text no longer
// decrypts.
void buildMachine(const std::string& key, Machine& m) {
  Generator generator(keyHash(key));
  buildReflector(generator, m);
  for (int r = 2; r >= 0; --r) buildRotor(generator, m.rotor[r]);
  for (int r = 0; r < 3; ++r) {
    // Needs the absolute values, so it must run before the displacement step below.
    for (int32_t x = 0; x < kSize; ++x) m.inverse[r][m.rotor[r][x]] = x;
  }
  for (int r = 2; r >= 0; --r) m.turnover[r] = generator.draw();
  for (int r = 2; r >= 0; --r) m.position[r] = generator.draw();
  buildPlugboard(generator, m);
  // Displacement form: each entry holds how far the wiring moves its input.
  for (int r = 0; r < 3; ++r) {
    for (int32_t x = 0; x < kSize; ++x) {
      // Entry 250 holding 3 becomes (3 - 250) & 0xFF = 9; transform gets back (250 + 9) & 0xFF =
      // 3.
      m.rotor[r][x] = (m.rotor[r][x] - x) & 0xFF;
      m.inverse[r][x] = (m.inverse[r][x] - x) & 0xFF;
    }
  }
}

// Runs every byte of text through the machine, in place.
void transform(Machine& m, unsigned char* text, size_t length) {
  // The positions move with the byte count and not with the text, so both directions meet the same
  // ones at the same index.
  int32_t p[3] = {m.position[0], m.position[1], m.position[2]};
  bool doubleStep = false;
  for (size_t i = 0; i < length; ++i) {
    p[0] = (p[0] + 1) & 0xFF;
    if (p[0] == m.turnover[0]) p[1] = (p[1] + 1) & 0xFF;
    if (doubleStep) {
      p[1] = (p[1] + 1) & 0xFF;
      p[2] = (p[2] + 1) & 0xFF;
      doubleStep = false;
    }
    // Takes effect at the next byte, where rotor 1 leaves its turnover and takes rotor 2 along.
    if (p[1] == m.turnover[1]) doubleStep = true;

    int32_t e = m.plugboard[text[i]];
    // The way back uses the inverse tables in reverse order. As reflector and plugboard are their
    // own inverses, the whole path maps an output back to its input.
    for (int r = 0; r < 3; ++r) e = (e + m.rotor[r][(e + p[r]) & 0xFF]) & 0xFF;
    e = m.reflector[e];
    for (int r = 2; r >= 0; --r) e = (e + m.inverse[r][(e + p[r]) & 0xFF]) & 0xFF;
    text[i] = static_cast<unsigned char>(m.plugboard[e]);
  }
}

// The value of one two-character pair, read like strtol with base 16 reads it.
unsigned char hexPairValue(char high, char low) {
  // Characters that are not hex digits raise no error: "1g" gives 1 and "zz" gives 0.
  const char pair[3] = {high, low, '\0'};
  return static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
}

}  // namespace

// Appends to out, and leaves it as it is for empty text. An empty key throws even then.
void UCOEncryptionEngine::encrypt(std::string& out, const std::string& plainText,
                                  const std::string& key) {
  if (key.empty()) throw CCOLogicException(kModule, __LINE__);
  if (plainText.empty()) return;
  Machine machine;
  buildMachine(key, machine);
  std::string bytes(plainText);
  transform(machine, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  static const char kDigits[] = "0123456789abcdef";
  out.reserve(out.size() + 2 * bytes.size());
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
}

// Replaces out, unlike encrypt, and does so last, so that a throw leaves the old content in place.
void UCOEncryptionEngine::decrypt(std::string& out, const std::string& hexText,
                                  const std::string& key) {
  if (key.empty()) throw CCOLogicException(kModule, __LINE__);
  if (hexText.size() % 2 != 0) throw CCOLogicException(kModule, __LINE__);
  // A shorter strlen means an embedded NUL character, which is refused.
  if (std::strlen(hexText.c_str()) != hexText.size()) throw CCOLogicException(kModule, __LINE__);
  std::string bytes(hexText.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(hexPairValue(hexText[2 * i], hexText[2 * i + 1]));
  }
  if (!bytes.empty()) {
    Machine machine;
    buildMachine(key, machine);
    transform(machine, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
  }
  out = bytes;
}
