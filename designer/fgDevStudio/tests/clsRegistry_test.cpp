// The registry accessor against a scratch user hive: reads by stored type with the fallback,
// writes by value type, the key operations and the errors with their exact texts.
#include "shell/clsRegistry.h"

#include "ShellTestSupport.h"
#include "shell/RaisedError.h"

namespace {

using shelltest::Registry;
using shelltest::ShellTest;
// The accessor is pointed at one value of a scratch user hive, and what it writes is checked
// through the lower Registry interface, and the other way round. Writing goes by the type set on
// the accessor, reading by the type found in the hive, with the fallback when nothing is there.
// Failed writes and deletes raise an error whose number, source and text are all compared.
constexpr auto kUser = Registry::Hive::CurrentUser;
const std::string kKey = "Software\\Test\\Accessor";

class RegistryAccessorTest : public ShellTest {
 protected:
  // Gives an accessor for one value under the test key. The type matters for writing; the tests
  // that only read leave it at the default.
  clsRegistry at(const std::string& name, int32_t type = clsRegistry::REG_SZ) const {
    clsRegistry registry;
    registry.ClassKey(HKEY_CURRENT_USER);
    registry.SectionKey(kKey);
    registry.ValueKey(name);
    registry.ValueType(type);
    return registry;
  }
  // Bypasses the accessor, so a mistake made alike in its writing and reading can't cancel out. A
  // missing value fails the test and yields an empty one.
  static Registry::Value stored(const std::string& name) {
    Registry::Value value;
    EXPECT_EQ(Registry::queryValue(kUser, kKey, name, value), Registry::Success) << name;
    return value;
  }
  // The raised source begins with the running program's file name without its extension, so it's
  // taken from the process and not written out.
  static std::string program() { return std::filesystem::read_symlink("/proc/self/exe").stem().string(); }
  // Fails if nothing is raised. Only RaisedError is caught; another exception goes on to the test
  // framework.
  static void expectRaised(const std::function<void()>& call, int32_t number, const std::string& description) {
    try {
      call();
      ADD_FAILURE() << "nothing raised";
    } catch (const RaisedError& error) {
      EXPECT_EQ(error.number(), number);
      EXPECT_EQ(error.source(), program() + ".cRegistry");
      EXPECT_EQ(error.description(), description);
    }
  }
};

TEST_F(RegistryAccessorTest, AMissingValueOrKeyReadsAsTheFallbackOfItsOwnKind) {
  clsRegistry registry = at("Missing");
  registry.Default(std::string("text"));
  EXPECT_EQ(registry.Value(), RegistryValue(std::string("text")));
  // The kind of the fallback decides the kind of the result: now a number, though the value type
  // is still text.
  registry.Default(7);
  EXPECT_EQ(registry.Value(), RegistryValue(7));
  registry.SectionKey("Software\\Nowhere");
  EXPECT_EQ(registry.Value(), RegistryValue(7));
  EXPECT_FALSE(registry.KeyExists());
  EXPECT_FALSE(std::filesystem::exists(userHive())) << "reading creates nothing";
}

// A reference is a name between two percent signs. "50% done" has a single sign and "%%" no name,
// so both stay plain. In "%%FG_SHELLTEST_ROOT%" the first sign is literal and the rest expands. An
// unknown variable still makes the text expandable but reads back unchanged.
TEST_F(RegistryAccessorTest, TextsAreStoredExpandableOnlyWhenTheyHoldAReference) {
  setenv("FG_SHELLTEST_ROOT", "/opt/fg", 1);
  const struct {
    std::string text;
    uint32_t type;
    std::string readBack;
  } cases[] = {
      {"%FG_SHELLTEST_ROOT%/bin", Registry::REG_EXPAND_SZ, "/opt/fg/bin"},
      {"50% done", Registry::REG_SZ, "50% done"},
      {"only %% here", Registry::REG_SZ, "only %% here"},
      {"%%FG_SHELLTEST_ROOT%", Registry::REG_EXPAND_SZ, "%/opt/fg"},
      {"%NO_SUCH_VARIABLE_HERE%/x", Registry::REG_EXPAND_SZ, "%NO_SUCH_VARIABLE_HERE%/x"},
      {"", Registry::REG_SZ, ""},
  };
  for (const auto& c : cases) {
    clsRegistry registry = at("Text");
    // Each pass overwrites the same value, so the stored type must change along with the text.
    registry.Value(c.text);
    EXPECT_EQ(stored("Text").type, c.type) << c.text;
    EXPECT_EQ(registry.Value(), RegistryValue(c.readBack)) << c.text;
  }
  unsetenv("FG_SHELLTEST_ROOT");
}

TEST_F(RegistryAccessorTest, NumbersAreDwordsAndATextUnderADwordTypeIsNotWritten) {
  clsRegistry flag = at("Flag", clsRegistry::REG_DWORD);
  flag.Value(1);
  EXPECT_EQ(stored("Flag").type, Registry::REG_DWORD);
  // A DWORD is stored with its lowest byte first.
  EXPECT_EQ(stored("Flag").data, (std::vector<uint8_t>{1, 0, 0, 0}));
  // The sign has to survive the way through an unsigned 32-bit value.
  flag.Value(-2);
  EXPECT_EQ(flag.Value(), RegistryValue(-2));

  clsRegistry text = at("Text", clsRegistry::REG_DWORD);
  // Nothing is raised, and the query below shows that no value was created either.
  EXPECT_NO_THROW(text.Value(std::string("12")));
  Registry::Value ignored;
  EXPECT_EQ(Registry::queryValue(kUser, kKey, "Text", ignored), Registry::FileNotFound);

  clsRegistry asText = at("Number", clsRegistry::REG_SZ);
  // The opposite mix does work: a number under a text type is stored as its decimal text.
  asText.Value(42);
  EXPECT_EQ(asText.Value(), RegistryValue(std::string("42")));
}

TEST_F(RegistryAccessorTest, AMultiStringIsWrittenAsItReadsBack) {
  // A string of one zero byte; inside a literal it would end the text early.
  const std::string nul(1, '\0');
  // Zero bytes separate the strings and the last one may be left out. Empty text gives an empty
  // list, not a list with one empty string.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"/srv/a" + nul + "/srv/b with blanks" + nul, {"/srv/a", "/srv/b with blanks"}},
      {"/srv/one", {"/srv/one"}},
      {"", {}},
  };
  for (const auto& [text, strings] : cases) {
    at("Folders", clsRegistry::REG_MULTI_SZ).Value(text);
    EXPECT_EQ(stored("Folders").type, Registry::REG_MULTI_SZ);
    std::vector<std::string> read;
    EXPECT_EQ(Registry::queryMultiString(kUser, kKey, "Folders", read), Registry::Success);
    EXPECT_EQ(read, strings);
    std::string expected;
    for (const std::string& one : strings) expected += one + nul;
    // Reading puts a zero byte after every string, so "/srv/one" comes back one byte longer than
    // it was written.
    EXPECT_EQ(at("Folders").Value(), RegistryValue(expected));
  }
}

TEST_F(RegistryAccessorTest, ReadsFollowTheStoredTypeNotTheValueType) {
  // The highest byte is stored first here, so 0, 0, 0, 0x14 reads as 20.
  ASSERT_EQ(Registry::setValue(kUser, kKey, "Big", {Registry::REG_DWORD_BIG_ENDIAN, {0, 0, 0, 0x14}}),
            Registry::Success);
  ASSERT_EQ(Registry::setMultiString(kUser, kKey, "Multi", {"a", "bc"}), Registry::Success);
  ASSERT_EQ(Registry::setValue(kUser, kKey, "Blob", {Registry::REG_BINARY, {1, 2, 3}}), Registry::Success);
  ASSERT_EQ(Registry::setValue(kUser, kKey, "Short", {Registry::REG_DWORD, {1, 2}}), Registry::Success);
  EXPECT_EQ(at("Big").Value(), RegistryValue(20));
  // The length 5 is needed because of the zero bytes: a, 0, b, c, 0.
  EXPECT_EQ(at("Multi", clsRegistry::REG_DWORD).Value(), RegistryValue(std::string("a\0bc\0", 5)));
  EXPECT_EQ(at("Blob").Value(), RegistryValue(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(at("Short").Value(), RegistryValue(std::vector<uint8_t>{1, 2})) << "a damaged DWORD is bytes";
}

TEST_F(RegistryAccessorTest, WriteFailuresRaiseTheirNumbersWithTheValueInTheText) {
  clsRegistry badPath = at("Name");
  // The doubled backslash leaves an empty key name in the middle of the path, so it fails at the
  // key. The -2147483647 in the text is HKEY_CURRENT_USER, 0x80000001, as a signed number.
  badPath.SectionKey("Software\\\\Empty");
  expectRaised([&] { badPath.Value(std::string("v")); }, clsRegistry::kErrorKey,
               "Failed to set registry value Key: '-2147483647',Section: 'Software\\\\Empty',Key: 'Name' to value: 'v'");
  // Type 3 is REG_BINARY. The key is fine but a number can't be written under that type, hence the
  // other error number.
  clsRegistry binary = at("Name", 3);
  expectRaised([&] { binary.Value(5); }, clsRegistry::kErrorSetValue,
               "Failed to set registry value Key: '-2147483647',Section: '" + kKey + "',Key: 'Name' to value: '5'");
  clsRegistry machine = at("Name");
  machine.ClassKey(HKEY_LOCAL_MACHINE);
  machine.SectionKey("SOFTWARE\\\\x");
  expectRaised([&] { machine.Value(std::string("v")); }, clsRegistry::kErrorKey,
               "Failed to set registry value Key: '-2147483646',Section: 'SOFTWARE\\\\x',Key: 'Name' to value: 'v'");
}

TEST_F(RegistryAccessorTest, DeleteKeyRemovesOneKeyAndRaisesWhenItCannot) {
  // Gives the test key a sub-key, which is what makes deleting it fail.
  ASSERT_EQ(Registry::createKey(kUser, kKey + "\\Leaf"), Registry::Success);
  clsRegistry registry = at("");
  expectRaised([&] { registry.DeleteKey(); }, clsRegistry::kErrorKey,
               "Failed to delete registry Key: '-2147483647',Section: '" + kKey);
  EXPECT_EQ(Registry::keyExists(kUser, kKey + "\\Leaf"), Registry::Success) << "a key with sub-keys stays whole";

  registry.SectionKey(kKey + "\\Leaf");
  EXPECT_TRUE(registry.DeleteKey());
  EXPECT_FALSE(registry.KeyExists());
  // The key is gone after the first call, and deleting a missing key raises too.
  expectRaised([&] { registry.DeleteKey(); }, clsRegistry::kErrorKey,
               "Failed to delete registry Key: '-2147483647',Section: '" + kKey + "\\Leaf");
}

TEST_F(RegistryAccessorTest, EnumerationsListNamesInOrderAndAMissingKeyAsEmpty) {
  // Values are listed in the order they were written, while sub-keys come sorted: b, A, c below is
  // returned as A, b, c.
  for (const char* name : {"Zeta", "Alpha", "Mid"}) ASSERT_EQ(Registry::setDword(kUser, kKey, name, 1), Registry::Success);
  for (const char* name : {"b", "A", "c"}) ASSERT_EQ(Registry::createKey(kUser, kKey + "\\" + name), Registry::Success);
  clsRegistry registry = at("");
  // The old entry and the count of -1 must be replaced, not added to.
  std::vector<std::string> names{"stale"};
  int32_t count = -1;
  EXPECT_TRUE(registry.EnumerateValues(names, count));
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(registry.EnumerateSections(names, count));
  EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(count, 3);

  // The first key exists but is empty and the second doesn't exist; both count as success with
  // nothing listed.
  for (const std::string& key : {kKey + "\\A", std::string("Software\\Nowhere")}) {
    registry.SectionKey(key);
    EXPECT_TRUE(registry.EnumerateSections(names, count)) << key;
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(registry.EnumerateValues(names, count)) << key;
    EXPECT_EQ(count, 0);
  }
}

TEST_F(RegistryAccessorTest, TheSharedAccessorIsOneObject) {
  EXPECT_EQ(&modGlobal::gRegistry(), &modGlobal::gRegistry());
  EXPECT_EQ(&modGlobal::gUtility(), &modGlobal::gUtility());
}

}  // namespace
