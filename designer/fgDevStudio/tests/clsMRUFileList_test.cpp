// The recent files list: order, capacity, letter case, captions, and its values in the registry.
#include "shell/clsMRUFileList.h"

#include "ShellTestSupport.h"
#include "shell/RaisedError.h"
#include "shell/clsRegistry.h"

namespace {

using shelltest::Registry;
using shelltest::ShellTest;
namespace fs = std::filesystem;
constexpr auto kUser = Registry::Hive::CurrentUser;
const std::string kKey = "Software\\Test\\MRU List";

// Positions run from 1 to FileCount, the newest file first, so the result is in the reverse order
// of listOf's argument.
std::vector<std::string> entries(const clsMRUFileList& list) {
  std::vector<std::string> files;
  for (int32_t i = 1; i <= list.FileCount(); ++i) files.push_back(list.File(i));
  return files;
}

clsMRUFileList listOf(int32_t capacity, const std::vector<std::string>& oldestFirst) {
  clsMRUFileList list;
  // The capacity has to be set before any file is added: a new list has capacity 0 and would hold
  // none of them.
  list.MaxFileCount(capacity);
  for (const std::string& file : oldestFirst) list.AddFile(file);
  return list;
}

TEST(RecentFilesTest, AddingPutsTheFileFirstAndMovesAListedOneUp) {
  // A listed file moves instead of appearing twice: adding /a to /c, /b, /a gives /a, /c, /b. The
  // match ignores letter case, also outside ASCII, but the spelling given last is kept. With five
  // entries at capacity 5, adding /6 drops /1.
  const struct {
    const char* what;
    std::vector<std::string> before;  // oldest first
    std::string added;
    std::vector<std::string> after;   // newest first
  } cases[] = {
      {"new file", {"/a", "/b"}, "/c", {"/c", "/b", "/a"}},
      {"third moves to the top", {"/a", "/b", "/c"}, "/a", {"/a", "/c", "/b"}},
      {"already first", {"/a", "/b"}, "/b", {"/b", "/a"}},
      {"other letter case, stored as given now", {"/apps/a.FGM", "/b"}, "/Apps/A.fgm", {"/Apps/A.fgm", "/b"}},
      {"non-ASCII letter case", {"/m/\xC3\xA9t\xC3\xA9.fgm", "/b"}, "/M/\xC3\x89T\xC3\x89.fgm", {"/M/\xC3\x89T\xC3\x89.fgm", "/b"}},
      {"a full list drops its oldest", {"/1", "/2", "/3", "/4", "/5"}, "/6", {"/6", "/5", "/4", "/3", "/2"}},
  };
  for (const auto& c : cases) {
    clsMRUFileList list = listOf(5, c.before);
    list.AddFile(c.added);
    EXPECT_EQ(entries(list), c.after) << c.what;
  }
  clsMRUFileList none;
  none.AddFile("/a");
  EXPECT_EQ(none.FileCount(), 0) << "capacity 0 holds nothing";
}

TEST(RecentFilesTest, ChangingTheCapacityKeepsTheEntriesThatFit) {
  clsMRUFileList list = listOf(5, {"/1", "/2", "/3", "/4"});
  // Shrinking drops from the old end, so /4 and /3 stay.
  list.MaxFileCount(2);
  EXPECT_EQ(entries(list), (std::vector<std::string>{"/4", "/3"}));
  // Growing again brings nothing back; it only makes room, which the next file uses without
  // pushing one out.
  list.MaxFileCount(4);
  EXPECT_EQ(list.FileCount(), 2);
  list.AddFile("/5");
  EXPECT_EQ(entries(list), (std::vector<std::string>{"/5", "/4", "/3"}));
}

TEST(RecentFilesTest, CaptionsNumberTheEntryAsItsAccelerator) {
  clsMRUFileList list = listOf(5, {"/apps/Sales.fgm", "/apps/Other.fgm"});
  // Sales was added first and so stands second. The number after the ampersand is the entry's
  // position.
  EXPECT_EQ(list.MenuCaption(2), "&2   /apps/Sales.fgm");
  try {
    // Position 6 lies beyond the capacity of 5 and must raise error 9; the next line is reached
    // only if nothing is thrown.
    list.File(6);
    ADD_FAILURE() << "outside the capacity";
  } catch (const RaisedError& error) {
    EXPECT_EQ(error.number(), 9);
  }
}

class RecentFilesStoreTest : public ShellTest {
 protected:
  clsRegistry& registry() {
    // The registry object is shared by the whole program, so hive and section are set on each use
    // and not taken as left by earlier code.
    clsRegistry& shared = modGlobal::gRegistry();
    shared.ClassKey(HKEY_CURRENT_USER);
    shared.SectionKey(kKey);
    return shared;
  }
  static Registry::Value stored(const std::string& name) {
    Registry::Value value;
    // The outcome is not checked: for a missing value the caller gets whatever the value object
    // then holds, and its comparison fails.
    Registry::queryValue(kUser, kKey, name, value);
    return value;
  }
};

TEST_F(RecentFilesStoreTest, SavingWritesCapacityCountAndEntriesAndLeavesOlderOnes) {
  // An entry beyond the three about to be saved, to show that Save writes its own values and
  // deletes none.
  ASSERT_EQ(Registry::setString(kUser, kKey, "MRUFile4", "/from/before.fgm"), Registry::Success);
  clsMRUFileList list = listOf(5, {"/a/1.fgm", "/a/2.fgm", "/a/3.fgm"});
  EXPECT_TRUE(list.Save(registry()));
  // Numbers are stored as four bytes, lowest first, so 5 becomes 5, 0, 0, 0. The text below is
  // stored without a closing zero.
  EXPECT_EQ(stored("MRUMaxCount").data, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(stored("MRUCount").data, (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(stored("MRUFile1").data, (std::vector<uint8_t>{'/', 'a', '/', '3', '.', 'f', 'g', 'm'}));
  EXPECT_EQ(stored("MRUFile3").type, Registry::REG_SZ);
  EXPECT_EQ(stored("MRUFile4").type, Registry::REG_SZ) << "a stale entry stays";

  // This list starts with capacity 0, so Load must take over the stored capacity for the entries
  // to fit. The stored count of 3 keeps the stale fourth entry out.
  clsMRUFileList loaded;
  EXPECT_TRUE(loaded.Load(registry()));
  EXPECT_EQ(loaded.MaxFileCount(), 5);
  EXPECT_EQ(entries(loaded), (std::vector<std::string>{"/a/3.fgm", "/a/2.fgm", "/a/1.fgm"}));
}

TEST_F(RecentFilesStoreTest, LoadingTakesWhatIsThereWithinTheCapacity) {
  clsMRUFileList untouched = listOf(3, {"/kept"});
  // A missing key counts as success and leaves both entries and capacity alone. Loading must not
  // create the hive's file either.
  EXPECT_TRUE(untouched.Load(registry())) << "no key: nothing changes";
  EXPECT_EQ(entries(untouched), (std::vector<std::string>{"/kept"}));
  EXPECT_FALSE(fs::exists(userHive()));

  // The stored count of 4 exceeds the capacity of 2, so only two entries are read. MRUFile2 was
  // never written and keeps its place as an empty name.
  ASSERT_EQ(Registry::setDword(kUser, kKey, "MRUMaxCount", 2), Registry::Success);
  ASSERT_EQ(Registry::setDword(kUser, kKey, "MRUCount", 4), Registry::Success);
  ASSERT_EQ(Registry::setString(kUser, kKey, "MRUFile1", "/one"), Registry::Success);
  clsMRUFileList list;
  EXPECT_TRUE(list.Load(registry()));
  EXPECT_EQ(entries(list), (std::vector<std::string>{"/one", ""})) << "count cut to the capacity; a gap reads empty";
}

}  // namespace
