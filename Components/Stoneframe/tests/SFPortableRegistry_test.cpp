/*
 * Checks the portable registry, a single binary file with an index, through
 * SFPortableRegistryManager. A test first selects a root and key with createKey, and the value
 * calls that follow act on that key until the next createKey. Results are checked in three ways:
 * by reading back through the manager, by comparing the file's bytes with a hex fixture, and by
 * walking the index with a reader that shares no code with the manager's calls. Later tests fork
 * processes to contend for the file or to make a write fail, forge paths with equal checksums, and
 * feed in damaged stores that must be refused unchanged.
 */
#include "SFPortableRegistry_test.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>
#include <random>
#include <set>

#include "ExGeneric.h"
#include "ExManager.h"
#include "SFPortableRegistryLock.h"
#include "SFPortableRegistryManager.h"

using namespace sfregtest;

namespace {

class PortableRegistry : public StoreFolder {
 protected:
  std::string exported(SFPortableRegistryManager& registry) {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    registry.exportRegistry(out, nullptr, nullptr, nullptr);
    // Closing comes first: open_memstream sets text and size reliably only after a flush or close.
    // The buffer then belongs to the caller, hence the free.
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
  }
  // A damaged store: listing, deleting the key and exporting fail cleanly and leave the file as it was.
  void expectListingsRefused(SFPortableRegistryManager& registry, const std::vector<uint8_t>& bytes) {
    int32_t index = 0;
    std::string name;
    EXPECT_FALSE(registry.enumValues(&index, name, nullptr, nullptr, nullptr));
    EXPECT_FALSE(registry.deleteKey());
    FILE* sink = std::fopen("/dev/null", "w");
    try {
      registry.exportRegistry(sink, nullptr, nullptr, nullptr);
      ADD_FAILURE() << "export raises";
    } catch (ExGeneric* e) {
      EXPECT_NE(e->text, "");
      EXPECT_NE(e->text, "Read Lock failed.") << "the store's fault is told, not a lock failure";
      delete e;
    }
    std::fclose(sink);
    // Compares the whole file, so even a change to a counter or a free-space entry made before the
    // refusal would show.
    EXPECT_EQ(readBytes(store), bytes) << "a damaged store is left as it was";
  }
};

TEST_F(PortableRegistry, ReadsTheStoreWrittenByHand) {
  writeBytes(store, hexFixture("three-values.reg.hex"));
  SFPortableRegistryManager registry;
  registry.createKey("R", "K");
  std::string text;
  int32_t number = 0;
  EXPECT_TRUE(registry.getValue("A", text));
  EXPECT_EQ(text, "x");
  EXPECT_TRUE(registry.getValue("B", number));
  EXPECT_EQ(number, 42);
  EXPECT_TRUE(registry.getValue("c", text));
  EXPECT_EQ(text, "yz");
  // getValue is overloaded on the type of its target and fails on a mismatch; it does not convert.
  EXPECT_FALSE(registry.getValue("A", number)) << "a text is not a number";
  EXPECT_FALSE(registry.getValue("B", text)) << "a number is not a text";
  EXPECT_FALSE(registry.getValue("D", text));
}

TEST_F(PortableRegistry, WritesTheBytesOfTheLayout) {
  SFPortableRegistryManager registry;
  registry.createKey("R", "K");
  ASSERT_TRUE(registry.setValue("A", "x"));
  ASSERT_TRUE(registry.setValue("B", 42));
  ASSERT_TRUE(registry.setValue("C", "yz"));
  // Reading back alone would miss a layout change made to reader and writer alike; comparing with
  // fixed bytes catches it.
  EXPECT_EQ(readBytes(store), hexFixture("three-values.reg.hex"));
}

TEST_F(PortableRegistry, PathsCompareWithoutCaseAndKeepTheLastCase) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "Loggers\\File");
  ASSERT_TRUE(registry.setValue("MaxLogSize", 1));
  registry.createKey("hkey_local_machine", "LOGGERS\\FILE");
  ASSERT_TRUE(registry.setValue("maxlogsize", 512));
  int32_t number = 0;
  registry.createKey("HKEY_LOCAL_MACHINE", "loggers\\file");
  EXPECT_TRUE(registry.getValue("MAXLOGSIZE", number));
  EXPECT_EQ(number, 512);
  // The casing comes from the second setValue, which replaced the first value under the same path.
  // The later createKey in lower case only selects the key and leaves the stored casing alone. 512
  // is 200 in hexadecimal.
  EXPECT_EQ(exported(registry), "REGEDIT4\n\n[hkey_local_machine\\LOGGERS\\FILE]\n\"maxlogsize\"=dword:00000200\n");
}

TEST_F(PortableRegistry, BooleanAndNegativeNumbers) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  ASSERT_TRUE(registry.setValue("Off", 0));
  ASSERT_TRUE(registry.setValue("Minus", -1));
  bool flag = true;
  EXPECT_TRUE(registry.getValue("Off", flag));
  EXPECT_FALSE(flag);
  // Any number but zero reads as true, so -1 does too; the export shows its 32-bit pattern,
  // ffffffff.
  EXPECT_TRUE(registry.getValue("Minus", flag));
  EXPECT_TRUE(flag);
  int32_t number = 0;
  EXPECT_TRUE(registry.getValue("Minus", number));
  EXPECT_EQ(number, -1);
  EXPECT_NE(exported(registry).find("\"Minus\"=dword:ffffffff\n"), std::string::npos);
}

TEST_F(PortableRegistry, ExportsTheUsersRootAndEscapes) {
  SFPortableRegistryManager registry;
  EXPECT_EQ(exported(registry), "REGEDIT4\n");
  registry.createKey("HKEY_LOCAL_MACHINE", "LOGGERS\\FILE");
  ASSERT_TRUE(registry.setValue("MaxLogSize", 512));
  registry.createKey("HKEY_CURRENT_USER", "LOGGERS\\FILE");
  ASSERT_TRUE(registry.setValue("Enabled", "Y"));
  // A name in angle brackets is the root of one user. This one belongs to somebody else, so the
  // export must leave it out.
  registry.createKey("<somebody-else>", "LOGGERS");
  ASSERT_TRUE(registry.setValue("Hidden", "1"));
  registry.createKey("HKEY_LOCAL_MACHINE", "");
  // An empty key still gets its backslash in the section title, and quotes and backslashes are
  // escaped in the value's text and quotes in its name.
  ASSERT_TRUE(registry.setValue("Say \"hi\"", "C:\\dir \"q\""));
  EXPECT_EQ(exported(registry),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\LOGGERS\\FILE]\n\"Enabled\"=\"Y\"\n"
            "\n[HKEY_LOCAL_MACHINE\\LOGGERS\\FILE]\n\"MaxLogSize\"=dword:00000200\n"
            "\n[HKEY_LOCAL_MACHINE\\]\n\"Say \\\"hi\\\"\"=\"C:\\\\dir \\\"q\\\"\"\n");
}

TEST_F(PortableRegistry, OnlyTheExactUserKeySelectsTheUsersRoot) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_CURRENT_USER", "K");
  ASSERT_TRUE(registry.setValue("V", "mine"));
  // Only the upper-case spelling is mapped to the current user's root; in lower case it is an
  // ordinary root without this value. Naming the user's root directly, as below, reaches the value
  // again.
  registry.createKey("hkey_current_user", "K");
  std::string text;
  EXPECT_FALSE(registry.getValue("V", text));
  registry.createKey(("<" + registry.getUserName() + ">").c_str(), "k");
  EXPECT_TRUE(registry.getValue("v", text));
  EXPECT_EQ(text, "mine");
}

TEST_F(PortableRegistry, EnumeratesTheKeysValuesInOrderAndRefusesSmallBuffers) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  int32_t index = 0;
  std::string name;
  SFPortableRegistryItem::registrytype type{};
  EXPECT_FALSE(registry.enumValues(&index, name, &type, nullptr, nullptr));
  ASSERT_TRUE(registry.setValue("b", 7));
  ASSERT_TRUE(registry.setValue("A", "text"));
  // The backslash puts this value in the subkey K\Sub, so listing K must skip it, just as it skips
  // the value in Other.
  ASSERT_TRUE(registry.setValue("Sub\\C", "below"));
  registry.createKey("HKEY_LOCAL_MACHINE", "Other");
  ASSERT_TRUE(registry.setValue("Z", "elsewhere"));
  registry.createKey("HKEY_LOCAL_MACHINE", "K");

  unsigned char data[8] = {};
  uint32_t size = sizeof data;
  ASSERT_TRUE(registry.enumValues(&index, name, &type, data, &size));
  EXPECT_EQ(name, "A");
  EXPECT_EQ(type, SFPortableRegistryItem::typeString);
  // size goes in as the buffer's capacity and comes back as the length of the data, here 4, with
  // no terminator counted.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), "text");
  size = sizeof data;
  ASSERT_TRUE(registry.enumValues(&index, name, &type, data, &size));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(type, SFPortableRegistryItem::typeLong);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(data[0], 7);
  EXPECT_FALSE(registry.enumValues(&index, name, &type, data, &size));
  // Each value listed moves the index on by one, and the call that finds no more leaves it at 2.
  EXPECT_EQ(index, 2);

  // A value longer than the buffer is refused and nothing past the buffer is touched.
  index = 0;
  // The value at index 0 is "text", 4 bytes, against a stated capacity of 3. The last two bytes
  // are guards that show a write past the limit, and size must stay 3 rather than report the
  // length needed.
  unsigned char small[5] = {0, 0, 0, 0xAA, 0xBB};
  size = 3;
  EXPECT_FALSE(registry.enumValues(&index, name, &type, small, &size));
  EXPECT_EQ(small[0], 0);
  EXPECT_EQ(small[3], 0xAA);
  EXPECT_EQ(size, 3u);
}

TEST_F(PortableRegistry, DeleteValueAndDeleteKey) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  ASSERT_TRUE(registry.setValue("A", "1"));
  ASSERT_TRUE(registry.setValue("B", "2"));
  registry.createKey("HKEY_LOCAL_MACHINE", "Keep");
  // Has the same name as a value in K, so it shows that deleting K goes by the key and not by the
  // value's name.
  ASSERT_TRUE(registry.setValue("A", "3"));
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  EXPECT_TRUE(registry.deleteValue("a"));
  EXPECT_FALSE(registry.deleteValue("A"));
  EXPECT_TRUE(registry.deleteKey());
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  std::string text;
  EXPECT_FALSE(registry.getValue("B", text));
  EXPECT_TRUE(registry.deleteKey()) << "a key without values";
  registry.createKey("HKEY_LOCAL_MACHINE", "Keep");
  EXPECT_TRUE(registry.getValue("A", text));
  EXPECT_EQ(text, "3");
  EXPECT_EQ(checkIndex(readBytes(store)), "");
}

TEST_F(PortableRegistry, ManyValuesKeepTheIndexSound) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "Bulk");
  // A fixed seed gives the same sequence on every run, so a failure can be repeated. Taking the
  // remainder directly avoids the standard distributions, whose results differ between libraries.
  std::mt19937 random(20261226);
  std::map<std::string, std::string> model;
  for (int i = 0; i < 5000; ++i) {
    std::string name = "v" + std::to_string(i);
    ASSERT_TRUE(registry.setValue(name.c_str(), name.c_str()));
    model[name] = name;
  }
  for (int round = 0; round < 4000; ++round) {
    // Only v0 to v4999 exist at the start, so drawing from 6000 names also deletes missing values
    // and adds new ones.
    std::string name = "v" + std::to_string(random() % 6000);
    if (random() % 3 == 0) {
      // erase returns how many entries it removed, so the registry must report success exactly
      // when the model held the name.
      EXPECT_EQ(registry.deleteValue(name.c_str()), model.erase(name) == 1) << name;
    } else {
      std::string value = "r" + std::to_string(round);
      ASSERT_TRUE(registry.setValue(name.c_str(), value.c_str()));
      model[name] = value;
    }
  }
  std::vector<uint8_t> bytes = readBytes(store);
  std::map<uint32_t, int32_t> entries;
  // The mass of inserts and deletes makes nodes fill up and run low; the walk then checks their
  // key counts, the depth of the leaves and the order of the keys.
  EXPECT_EQ(checkIndex(bytes, &entries), "");
  EXPECT_EQ(entries.size(), model.size());
  for (const auto& [name, value] : model) {
    std::string text;
    ASSERT_TRUE(registry.getValue(name.c_str(), text)) << name;
    ASSERT_EQ(text, value);
  }
  int32_t index = 0;
  std::string name;
  size_t listed = 0;
  while (registry.enumValues(&index, name, nullptr, nullptr, nullptr)) ++listed;
  EXPECT_EQ(listed, model.size());
  EXPECT_TRUE(registry.deleteKey());
  EXPECT_EQ(checkIndex(readBytes(store), &entries), "");
  EXPECT_EQ(word(readBytes(store), 284), 0xFFFFFFFFu) << "an emptied tree has no root";
}

TEST_F(PortableRegistry, TwoProcessesLoseNoValue) {
  auto child = [](const char* prefix) {
    pid_t pid = fork();
    // The parent returns here with the child's id; everything below runs only in the child.
    if (pid != 0) return pid;
    int failures = 0;
    {
      SFPortableRegistryManager registry;
      registry.createKey("HKEY_LOCAL_MACHINE", "Shared");
      for (int i = 0; i < 500; ++i) {
        std::string name = prefix + std::to_string(i);
        if (!registry.setValue(name.c_str(), i)) ++failures;
      }
    }
    // _exit ends the child without returning into the test, whose teardown would remove the folder
    // that both processes still use. It also runs no destructors, which is why the manager lives
    // in the inner block and is gone by now.
    _exit(failures == 0 ? 0 : 1);
  };
  pid_t first = child("first");
  // Started before the first child is waited for, so that the two can write at the same time.
  pid_t second = child("second");
  for (pid_t pid : {first, second}) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "Shared");
  for (const char* prefix : {"first", "second"})
    for (int i = 0; i < 500; ++i) {
      int32_t number = -1;
      std::string name = prefix + std::to_string(i);
      ASSERT_TRUE(registry.getValue(name.c_str(), number)) << name;
      ASSERT_EQ(number, i);
    }
  EXPECT_EQ(checkIndex(readBytes(store)), "");
  EXPECT_TRUE(std::filesystem::exists(folder + "/store.lok")) << "the lock file sits beside the store";
}

// CRC-32 of text, and four bytes that, appended to text, give the sum target.
uint32_t crcTable(uint32_t n) {
  // Works out one entry of the usual CRC-32 table bit by bit. 0u - (n & 1u) is all ones when the
  // low bit is set and zero otherwise, so the polynomial is mixed in without a branch: 2 merely
  // becomes 1 in the first step, and that 1 becomes the polynomial in the second.
  for (int k = 0; k < 8; ++k) n = (n >> 1) ^ (0xEDB88320u & (0u - (n & 1u)));
  return n;
}

uint32_t crc32Of(const std::string& text) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : text) c = crcTable((c ^ b) & 0xFF) ^ (c >> 8);
  return ~c;
}

std::string forgeSuffix(const std::string& text, uint32_t target) {
  uint8_t index[4];
  // Undoes the final inversion to get the register the four bytes must end in, then works
  // backwards. No two table entries share a top byte, so the register's top byte tells which entry
  // the last step used.
  uint32_t r = ~target;
  for (int k = 3; k >= 0; --k) {
    for (uint32_t j = 0; j < 256; ++j)
      if ((crcTable(j) >> 24) == (r >> 24)) index[k] = static_cast<uint8_t>(j);
    // Takes the entry out again and shifts back. The low byte is unknown and left zero, but only
    // top bytes are read, and four steps use up just the four known ones.
    r = (r ^ crcTable(index[k])) << 8;
  }
  uint32_t reg = ~crc32Of(text);
  std::string suffix;
  for (int k = 0; k < 4; ++k) {
    // A step picks its entry by the register's low byte XOR the input byte, so this is the byte
    // that picks the wanted entry. Running forwards from the text's own register makes the suffix
    // fit this text.
    suffix.push_back(static_cast<char>((reg ^ index[k]) & 0xFF));
    reg = crcTable(index[k]) ^ (reg >> 8);
  }
  return suffix;
}

TEST_F(PortableRegistry, APathWithTheSameSumNeitherReplacesNorReadsAnother) {
  const std::string prefix = "HKEY_LOCAL_MACHINE\\K\\";
  // Summed in upper case, although the value is stored as "first" below, because paths are
  // compared without case.
  uint32_t target = crc32Of(prefix + "FIRST");
  std::string colliding;
  for (int attempt = 0; colliding.empty(); ++attempt) {
    std::string stem = "X" + std::to_string(attempt);
    std::string suffix = forgeSuffix(prefix + stem, target);
    bool usable = true;
    // A zero byte would end the C string, a backslash would name a subkey, and a lower-case letter
    // would change when case is folded and spoil the sum. A failed try moves on to the next stem,
    // X0, X1 and so on, which gives another suffix.
    for (char c : suffix) usable = usable && c != 0 && c != '\\' && !(c >= 'a' && c <= 'z');
    if (usable) colliding = stem + suffix;
  }
  ASSERT_EQ(crc32Of(prefix + colliding), target);

  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  ASSERT_TRUE(registry.setValue("first", "kept"));
  std::string text;
  EXPECT_FALSE(registry.getValue(colliding.c_str(), text));
  // The index finds an entry for this sum, so the call has to compare the path itself and refuse;
  // otherwise "first" would be overwritten.
  EXPECT_FALSE(registry.setValue(colliding.c_str(), "intruder"));
  EXPECT_FALSE(registry.deleteValue(colliding.c_str()));
  EXPECT_TRUE(registry.getValue("FIRST", text));
  EXPECT_EQ(text, "kept");
  EXPECT_FALSE(ExManager::instance()->existsException(-1)) << "the refusal was reported and removed";
}

TEST_F(PortableRegistry, AFailedReplacementKeepsTheOldValue) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  ASSERT_TRUE(registry.setValue("V", "old"));
  // Taken after the old value is stored, so the limit set in the child equals the file's present
  // size.
  auto size = static_cast<rlim_t>(std::filesystem::file_size(store));
  pid_t pid = fork();
  if (pid == 0) {
    // The file may not grow: the new record cannot be written.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error and does not kill the process.
    // The limit holds for the child alone, so the parent can still use the store.
    rlimit limit{size, size};
    setrlimit(RLIMIT_FSIZE, &limit);
    SFPortableRegistryManager writer;
    writer.createKey("HKEY_LOCAL_MACHINE", "K");
    // The exit code is turned round: 0 means that setValue failed, as it should.
    _exit(writer.setValue("V", std::string(400, 'n').c_str()) ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the set must report its failure";
  std::string text;
  EXPECT_TRUE(registry.getValue("V", text));
  EXPECT_EQ(text, "old");
}

TEST_F(PortableRegistry, ALockHeldElsewhereEndsInReadLockFailed) {
  SFPortableRegistryManager registry;
  registry.createKey("HKEY_LOCAL_MACHINE", "K");
  ASSERT_TRUE(registry.setValue("V", "x"));
  int toParent[2], fromParent[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(fromParent), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // Opened without O_CREAT, so the lock file must already be there; the setValue above has made
    // it.
    int fd = open((folder + "/store.lok").c_str(), O_RDWR);
    // Starts zeroed: the range begins at byte 0 of the file, and an F_OFD_SETLK call requires
    // l_pid to be 0.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_len = 10;
    char byte = fcntl(fd, F_OFD_SETLK, &range) == 0 ? 'y' : 'n';
    (void)!write(toParent[1], &byte, 1);
    (void)!read(fromParent[0], &byte, 1);
    _exit(0);
  }
  char byte = 0;
  // Waits until the child reports that it holds the lock; without this the read below could come
  // first and succeed.
  ASSERT_EQ(read(toParent[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  // Shortens the wait between attempts, so that giving up takes little time. The setting is not
  // tied to one manager, so a longer pause is put back afterwards.
  sfportableregistry::setLockPause(std::chrono::milliseconds(1));
  std::string text;
  try {
    registry.getValue("V", text);
    ADD_FAILURE() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "Read Lock failed.");
    delete e;
  }
  sfportableregistry::setLockPause(std::chrono::milliseconds(999));
  ASSERT_EQ(write(fromParent[1], "u", 1), 1);
  // The child's exit closes its descriptor and so drops the lock; waiting for it makes sure the
  // lock is gone before the next read.
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(registry.getValue("V", text)) << "free again";
  EXPECT_EQ(text, "x");
  ExManager::destroyInstance();
}

// Every node of a damaged index points all its children at the next one, 17 levels deep: a listing
// walking every path would take 21^16 visits.
TEST_F(PortableRegistry, AnIndexWhoseNodesAreSharedIsRefusedWithoutWalkingEveryPath) {
  std::vector<uint8_t> bytes = hexFixture("three-values.reg.hex");
  auto put = [&](size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  constexpr int levels = 17;
  const size_t first = bytes.size();
  // A block is 252 bytes: a length word and a 248-byte node, made of the key count (4), 21 child
  // offsets (84), 20 record offsets (80) and 20 keys (80).
  bytes.resize(first + levels * 252);
  for (int level = 0; level < levels; ++level) {
    size_t block = first + static_cast<size_t>(level) * 252;
    put(block, 252);
    size_t node = block + 4;
    bool leaf = level == levels - 1;
    put(node, 20);
    // Adding 252 to a node's offset gives the node in the next block, so all 21 children are the
    // same node. The last level has -1 in every child, which marks a leaf.
    for (int i = 0; i <= 20; ++i) put(node + 4 + 4 * i, leaf ? 0xFFFFFFFFu : static_cast<uint32_t>(node + 252));
    for (int i = 0; i < 20; ++i) put(node + 88 + 4 * i, 328);  // the record of "R\K\A"
    for (int i = 0; i < 20; ++i) put(node + 168 + 4 * i, static_cast<uint32_t>(i));
  }
  put(4, static_cast<uint32_t>(bytes.size()));  // end of the allocated area
  put(284, static_cast<uint32_t>(first + 4));   // the root: the first shared node
  writeBytes(store, bytes);
  SFPortableRegistryManager registry;
  registry.createKey("R", "K");
  expectListingsRefused(registry, bytes);
  ExManager::destroyInstance();
}

struct Damage {
  const char* what;
  size_t offset;
  std::vector<uint8_t> bytes;  // written at offset; empty: the file is cut at offset
};

// GoogleTest finds this by argument lookup and prints the description in its messages, not the raw
// bytes of the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.what; }

class DamagedStore : public PortableRegistry, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStore, FailsCleanlyAndChangesNothing) {
  std::vector<uint8_t> bytes = hexFixture("three-values.reg.hex");
  const Damage& damage = GetParam();
  // Overwriting does not lengthen the data, so a patch has to end inside the fixture; the furthest
  // one covers bytes 356 to 359.
  if (damage.bytes.empty())
    bytes.resize(damage.offset);
  else
    std::copy(damage.bytes.begin(), damage.bytes.end(), bytes.begin() + static_cast<long>(damage.offset));
  writeBytes(store, bytes);
  SFPortableRegistryManager registry;
  registry.createKey("R", "K");
  std::string text;
  EXPECT_FALSE(registry.getValue("A", text));
  EXPECT_FALSE(registry.setValue("A", "new"));
  EXPECT_FALSE(registry.deleteValue("B"));
  expectListingsRefused(registry, bytes);
  // Unlike the export, which raises to its caller, the three value calls report failure by
  // returning false, and no exception may stay registered after them.
  EXPECT_FALSE(ExManager::instance()->existsException(-1)) << "the failed operations left nothing behind";
}

// Patches are little-endian and go to fixed places in the fixture. 284 is the base record, whose
// first word is the root's offset, and 356 is a node's key count, where 200 is far above the limit
// of 20. {0xF0, 0xFF, 0xFF, 0x7F} is 0x7FFFFFF0, so close to the largest signed 32-bit number that
// adding a size to it could overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedStore,
    ::testing::Values(Damage{"older free-space list", 8, {92, 0, 0, 0}}, Damage{"bad list size", 8, {0, 0, 0, 0}},
                      Damage{"bad magic", 12, {0x34, 0x12}}, Damage{"header cut short", 100, {}},
                      Damage{"33 extents", 12 + 4 + 256, {33, 0, 0, 0}},
                      Damage{"end before the data", 4, {0x10, 0, 0, 0}},
                      Damage{"end past the file", 4, {0xF0, 0xFF, 0xFF, 0x7F}},
                      Damage{"base record version", 284 + 8, {1, 0, 0, 0}},
                      Damage{"root outside the file", 284, {0, 0, 0, 0x7f}},
                      Damage{"node with 200 keys", 356, {200, 0, 0, 0}}),
    [](const auto& info) {
      // Test names may not contain spaces, so only letters and digits are kept: "33 extents"
      // becomes "33extents". Descriptions must still differ after that, as GoogleTest rejects
      // duplicate names.
      std::string name;
      for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name.push_back(*c);
      return name;
    });

}  // namespace
