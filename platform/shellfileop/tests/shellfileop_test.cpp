/*
 * Runs the file operations on real folders and checks the returned status, the aborted flag and
 * what is left on disk. Each ShellFileOp test gets its own temporary folder with a work area for
 * sources and targets and a home area that XDG_DATA_HOME points to, so the home trash lands inside
 * it. The tests that need a second file system use /dev/shm and skip themselves if it is missing,
 * not writable or on the same device.
 */
#include "platform/shellfileop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::fileop;

namespace {

// Each name gets its own NUL and one more ends the list, so {"a", "b"} becomes "a\0b\0\0".
std::string list(std::initializer_list<std::string> names) {
  std::string text;
  for (const auto& name : names) text += name + '\0';
  return text + '\0';
}

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // operation under test starts.
  std::ofstream(path, std::ios::binary) << text;
}

class TempFolder {
 public:
  explicit TempFolder(const fs::path& under = fs::temp_directory_path()) {
    std::string pattern = (under / "fgfileop-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why pattern is a local, writable
    // string.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code keeps a failed cleanup from throwing out of the destructor.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

class ShellFileOp : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = folder_.path() / "home";
    fs::create_directories(home_);
    // The trash code reads this variable on every delete, so it must be set before the first run.
    setenv("XDG_DATA_HOME", home_.c_str(), 1);
    work_ = folder_.path() / "work";
    fs::create_directories(work_);
  }
  void TearDown() override { unsetenv("XDG_DATA_HOME"); }

  fs::path p(const std::string& name) const { return work_ / name; }
  FileOperationResult run(int32_t op, std::initializer_list<std::string> from, std::initializer_list<std::string> to,
                          uint16_t flags) {
    return shellFileOperation(op, list(from), to.size() ? list(to) : std::string(), flags);
  }

  // Its destructor runs after TearDown and removes the home and work areas with everything in
  // them.
  TempFolder folder_;
  fs::path home_, work_;
};

TEST(NameList, SplitsAtNulsAndStopsAtTheEmptyNameOrTheEnd) {
  // The lengths are given explicitly because a string built from a bare literal would stop at the
  // first NUL.
  struct Case {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {std::string("a\0b\0\0", 5), {"a", "b"}},
      {std::string("a\0b", 3), {"a", "b"}},  // no ending: bounded by the length
      {std::string("a\0\0c\0\0", 6), {"a"}},
      {std::string("\0", 1), {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitNameList(c.text), c.names) << c.text.size();
}

TEST_F(ShellFileOp, CopiesIntoAFolderAndToANewName) {
  writeFile(p("a.htm"), "A");
  fs::create_directory(p("dest"));
  EXPECT_EQ(run(FO_COPY, {p("a.htm")}, {p("dest")}, FOF_ALLOWUNDO | FOF_FILESONLY).status, 0);
  EXPECT_EQ(readFile(p("dest/a.htm")), "A");
  // One plain source and a target that does not exist: the target is taken as the new file name,
  // not as a folder to create.
  EXPECT_EQ(run(FO_COPY, {p("a.htm")}, {p("b.htm")}, 0).status, 0);
  EXPECT_EQ(readFile(p("b.htm")), "A");
  EXPECT_EQ(readFile(p("a.htm")), "A");
}

TEST_F(ShellFileOp, AnExistingTargetIsKeptUnlessReplacingIsConfirmed) {
  writeFile(p("a.htm"), "new");
  writeFile(p("b.htm"), "old");
  // Neither replacing nor renaming is allowed here, so the old file stays and the call reports
  // aborted with status 0.
  auto kept = run(FO_COPY, {p("a.htm")}, {p("b.htm")}, FOF_SILENT);
  EXPECT_EQ(kept.status, 0);
  EXPECT_TRUE(kept.aborted);
  EXPECT_EQ(readFile(p("b.htm")), "old");

  auto replaced = run(FO_COPY, {p("a.htm")}, {p("b.htm")}, FOF_NOCONFIRMATION);
  EXPECT_EQ(replaced.status, 0);
  EXPECT_FALSE(replaced.aborted);
  EXPECT_EQ(readFile(p("b.htm")), "new");

  // b.htm exists by now, so the copy goes to the first free numbered name and b.htm is left alone.
  auto renamed = run(FO_COPY, {p("a.htm")}, {p("b.htm")}, FOF_RENAMEONCOLLISION);
  EXPECT_EQ(renamed.status, 0);
  EXPECT_EQ(readFile(p("b (2).htm")), "new");
}

TEST_F(ShellFileOp, WildcardsWithFilesOnlySkipFolders) {
  writeFile(p("one.htm"), "1");
  writeFile(p("two.htm"), "2");
  writeFile(p("three.txt"), "3");
  fs::create_directory(p("sub.htm"));
  // The folder "out" does not exist yet; the wildcard makes transfer create it. "sub.htm" matches
  // the pattern but is dropped as a folder.
  EXPECT_EQ(run(FO_COPY, {p("*.htm")}, {p("out")}, FOF_FILESONLY).status, 0);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(p("out"))) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.htm", "two.htm"}));
}

TEST_F(ShellFileOp, CopiesAFolderWithoutFollowingItsLinks) {
  fs::create_directories(p("tree/sub"));
  writeFile(p("tree/sub/f"), "F");
  // The link holds an absolute path and is made before its target exists; the copy must carry the
  // same link text.
  fs::create_symlink(folder_.path() / "outside", p("tree/link"));
  fs::create_directory(folder_.path() / "outside");
  writeFile(folder_.path() / "outside/secret", "S");
  EXPECT_EQ(run(FO_COPY, {p("tree")}, {p("copy")}, 0).status, 0);
  EXPECT_EQ(readFile(p("copy/sub/f")), "F");
  EXPECT_TRUE(fs::is_symlink(p("copy/link")));
  EXPECT_EQ(fs::read_symlink(p("copy/link")), folder_.path() / "outside");
  // "tree/sub" is a folder, so the target becomes "tree/sub/tree", which lies inside the source.
  EXPECT_EQ(run(FO_COPY, {p("tree")}, {p("tree/sub")}, 0).status, EINVAL);  // into itself
}

TEST_F(ShellFileOp, MovesAndRenames) {
  writeFile(p("a"), "A");
  EXPECT_EQ(run(FO_MOVE, {p("a")}, {p("b")}, 0).status, 0);
  EXPECT_FALSE(fs::exists(p("a")));
  EXPECT_EQ(readFile(p("b")), "A");

  EXPECT_EQ(run(FO_RENAME, {p("b")}, {p("c")}, FOF_NOERRORUI | FOF_NOCONFIRMATION).status, 0);
  EXPECT_EQ(readFile(p("c")), "A");
  writeFile(p("d"), "D");
  // FOF_NOCONFIRMATION does not let a rename replace a file, and both files must come through
  // unchanged.
  EXPECT_EQ(run(FO_RENAME, {p("c")}, {p("d")}, FOF_NOERRORUI | FOF_NOCONFIRMATION).status, EEXIST);
  EXPECT_EQ(readFile(p("c")), "A");
  EXPECT_EQ(readFile(p("d")), "D");
}

TEST_F(ShellFileOp, MovesAcrossFileSystems) {
  struct stat shm, tmp;
  // On a shared device a plain rename would do the move and the copying path would go untested.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(work_.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system at hand";
  TempFolder other("/dev/shm");
  fs::create_directories(p("tree/sub"));
  writeFile(p("tree/sub/f"), "F");
  // The rename fails with EXDEV here, so the tree is copied, link and file alike, and the source
  // is then removed.
  EXPECT_EQ(run(FO_MOVE, {p("tree")}, {other.path() / "moved"}, 0).status, 0);
  EXPECT_FALSE(fs::exists(p("tree")));
  EXPECT_EQ(readFile(other.path() / "moved/sub/f"), "F");
}

TEST_F(ShellFileOp, ErrorsNameTheirCause) {
  EXPECT_EQ(run(FO_DELETE, {p("missing")}, {}, FOF_SILENT).status, ENOENT);
  EXPECT_EQ(run(FO_COPY, {p("missing")}, {p("x")}, 0).status, ENOENT);
  // The unknown code is refused with EINVAL before the missing source is looked at, which would
  // have given ENOENT.
  EXPECT_EQ(run(9, {p("x")}, {}, 0).status, EINVAL);
  // Two NULs are a list whose first name is empty, so no source is left after splitting.
  EXPECT_EQ(shellFileOperation(FO_DELETE, std::string("\0\0", 2), {}, 0).status, EINVAL);
}

TEST_F(ShellFileOp, PermanentDeleteRemovesALinkNotItsTarget) {
  fs::create_directories(p("tree/sub"));
  writeFile(p("tree/sub/f"), "F");
  fs::create_directory(folder_.path() / "outside");
  writeFile(folder_.path() / "outside/keep", "K");
  fs::create_directory_symlink(folder_.path() / "outside", p("tree/link"));
  // Without FOF_ALLOWUNDO the tree is removed directly and does not pass through the trash.
  EXPECT_EQ(run(FO_DELETE, {p("tree")}, {}, FOF_SILENT).status, 0);
  EXPECT_FALSE(fs::exists(p("tree")));
  EXPECT_EQ(readFile(folder_.path() / "outside/keep"), "K");
}

// Must use the same format and local time as the deletion date in the trash entry, since the two
// are compared as text.
std::string timeText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

void expectTrashInfo(const fs::path& info, const std::string& recordedPath, std::time_t before) {
  std::string text = readFile(info);
  std::string head = "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=";
  // Fatal, because the date below is cut out by position and means nothing if the head differs.
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  ASSERT_EQ(text.back(), '\n') << text;
  std::string date = text.substr(head.size(), text.size() - head.size() - 1);
  bool inRange = false;
  // The clock may tick during the delete, so any second from before up to now is accepted.
  for (std::time_t t = before; t <= std::time(nullptr); ++t) inRange = inRange || date == timeText(t);
  EXPECT_TRUE(inRange) << date;
}

TEST_F(ShellFileOp, DeleteWithUndoGoesToTheHomeTrash) {
  writeFile(p("page one.htm"), "1");
  std::time_t before = std::time(nullptr);
  ASSERT_EQ(run(FO_DELETE, {p("page one.htm")}, {}, FOF_SILENT | FOF_ALLOWUNDO).status, 0);
  EXPECT_FALSE(fs::exists(p("page one.htm")));
  fs::path trash = home_ / "Trash";
  EXPECT_EQ(readFile(trash / "files/page one.htm"), "1");
  // The trash records the folder with its links resolved, so the expected path has to be canonical
  // as well.
  std::string real = fs::canonical(work_).string();
  // Only the recorded path is escaped, with a space as %20; the names in files/ and info/ keep the
  // space.
  expectTrashInfo(trash / "info/page one.htm.trashinfo", real + "/page%20one.htm", before);
  EXPECT_EQ(fs::status(trash / "info/page one.htm.trashinfo").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A second delete of the same name gets its own entry.
  writeFile(p("page one.htm"), "2");
  ASSERT_EQ(run(FO_DELETE, {p("page one.htm")}, {}, FOF_SILENT | FOF_ALLOWUNDO).status, 0);
  // The number follows the whole name, extension included, unlike the "name (2).ext" form used for
  // copies.
  EXPECT_EQ(readFile(trash / "files/page one.htm.2"), "2");
  expectTrashInfo(trash / "info/page one.htm.2.trashinfo", real + "/page%20one.htm", before);
}

TEST_F(ShellFileOp, DeleteWithUndoOnAnotherFileSystemUsesItsTopTrash) {
  struct stat shm, home;
  if (::stat("/dev/shm", &shm) != 0 || ::stat(home_.c_str(), &home) != 0 || shm.st_dev == home.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system at hand";
  TempFolder other("/dev/shm");
  writeFile(other.path() / "gone.htm", "G");
  std::time_t before = std::time(nullptr);
  ASSERT_EQ(shellFileOperation(FO_DELETE, list({(other.path() / "gone.htm").string()}), {}, FOF_ALLOWUNDO).status, 0);
  // The home trash is on another device, so the entry is expected in the per-user folder at the
  // top of /dev/shm.
  fs::path trash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::geteuid()));
  // Outside the home trash the path is recorded relative to the top folder, without a leading
  // slash.
  std::string relative = fs::relative(other.path(), "/dev/shm").string() + "/gone.htm";
  // Entries of other runs may share the trash: find ours by its recorded path.
  bool found = false;
  for (const auto& entry : fs::directory_iterator(trash / "info")) {
    if (readFile(entry.path()).find("Path=" + relative + "\n") == std::string::npos) continue;
    found = true;
    expectTrashInfo(entry.path(), relative, before);
    // stem drops only ".trashinfo", so "gone.htm.2.trashinfo" leads to "gone.htm.2" in files/.
    std::string name = entry.path().stem().string();
    EXPECT_EQ(readFile(trash / "files" / name), "G");
    // This trash lies outside the temporary folders and would outlive the test, so its entry is
    // removed by hand.
    fs::remove(trash / "files" / name);
    fs::remove(entry.path());
  }
  EXPECT_TRUE(found);
}

}  // namespace
