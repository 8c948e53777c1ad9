/*
 * Exercises the folder helpers and the temporary file manager on real files below a temporary
 * folder. The SFDir calls are static and report failure by returning false, so each of those tests
 * builds its own small tree and checks both the result and what is on disk. TFileManager is one
 * object for the whole process: it makes a private folder on demand, registers the files it
 * creates there, and removes all of it in cleanUp, after which it can be used again. Its base
 * folder comes from the TMP variable, which therefore has to be set before the first call for the
 * instance.
 */
#include "SFDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ExGeneric.h"
#include "ExManager.h"
#include "TempFolder.h"
#include "TFileManager.h"

namespace fs = std::filesystem;

namespace {

// Provides an empty folder for each test. The root path has no trailing separator, so the tests
// add their own.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root.empty()); }
  // Creates a file of one byte. A stream makes no folders, so the parent has to exist already.
  void touch(const std::string& path) { std::ofstream(temp.file(path)) << "x"; }
  TempFolder temp;
  const std::string root = temp.path();
};

TEST(SFDirStrip, TrailingSeparatorsGiveWayButABareRootStays) {
  struct Case {
    const char* path;
    const char* replacement;
    // The replacement is added after stripping, so "/a/b" and "/a/b//" both end as "/a/b/". A path
    // made of separators only is left alone, even when a replacement is given.
    const char* result;
  } cases[] = {{"/a/b///", "", "/a/b"}, {"/a/b", "/", "/a/b/"}, {"/a/b//", "/", "/a/b/"},
               {"/", "", "/"},          {"///", "/", "///"},   {"rel", "", "rel"}};
  for (const Case& c : cases) {
    std::string path = c.path;
    SFDir::stripTrailingSeparators(path, c.replacement);
    EXPECT_EQ(path, c.result) << c.path;
  }
}

TEST_F(Folder, ExistsComparesTypeBitsAndPermissions) {
  touch("f");
  // Set explicitly, because the mode of a new file depends on the process's umask.
  chmod((root + "/f").c_str(), 0640);
  EXPECT_TRUE(SFDir::exists(root.c_str(), S_IFDIR));
  EXPECT_TRUE(SFDir::exists((root + "/").c_str(), S_IFDIR)) << "a trailing separator is stripped";
  EXPECT_FALSE(SFDir::exists((root + "/f").c_str(), S_IFDIR));
  // The requested permissions need only be contained in the file's: 0640 also has group read,
  // which does not prevent the match. Owner execute is absent, so the next check fails.
  EXPECT_TRUE(SFDir::exists((root + "/f").c_str(), S_IFREG | S_IRUSR | S_IWUSR));
  EXPECT_FALSE(SFDir::exists((root + "/f").c_str(), S_IFREG | S_IXUSR));
  EXPECT_FALSE(SFDir::exists((root + "/f").c_str(), 0)) << "a mode without type bits never matches";
  EXPECT_TRUE(SFDir::exists("/", S_IFDIR));
  EXPECT_FALSE(SFDir::exists((root + "/none").c_str(), S_IFREG));
}

TEST_F(Folder, CreateDirAndCreatePath) {
  EXPECT_TRUE(SFDir::createDir(root.c_str())) << "an existing folder";
  EXPECT_FALSE(SFDir::createDir((root + "/a/b").c_str())) << "the parent is missing";
  // The doubled and the trailing separator must not count as empty folder names.
  EXPECT_TRUE(SFDir::createPath((root + "/a/b//c/").c_str()));
  EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));
  EXPECT_TRUE(SFDir::createPath((root + "/a/b").c_str())) << "every folder exists";
  EXPECT_FALSE(SFDir::createPath("/")) << "a bare root has no component";
  touch("file");
  // A regular file stands where a folder is needed, so the path cannot be completed.
  EXPECT_FALSE(SFDir::createPath((root + "/file/sub").c_str()));
}

TEST_F(Folder, TemporaryFoldersAreFreshAndPrivate) {
  std::string first, second;
  ASSERT_TRUE(SFDir::createTempDir((root + "//").c_str(), first));
  ASSERT_TRUE(SFDir::createTempDir(root.c_str(), second));
  EXPECT_NE(first, second) << "a folder of the predicted name is never reused";
  EXPECT_EQ(first.back(), '/');
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. It also shows that the doubled separator was reduced to one.
  EXPECT_EQ(first.rfind(root + "/", 0), 0u);
  // The comparison is exact: the owner has all rights, group and others have none.
  EXPECT_EQ(fs::status(first).permissions(), fs::perms::owner_all);
  EXPECT_FALSE(SFDir::createTempDir((root + "/missing").c_str(), first));
}

TEST_F(Folder, ReadDirListsByPatternWithoutRecursion) {
  SFDir::createPath((root + "/sub/deeper").c_str());
  touch("a.log");
  touch("b.txt");
  touch("sub/c.log");
  std::list<std::string> files, dirs;
  // The pattern applies to files only, since "sub" is listed without matching it. The file
  // sub/c.log does match but is left out, because subfolders are not entered.
  ASSERT_TRUE(SFDir::readDir(root.c_str(), &files, "\\.log$", &dirs, nullptr));
  EXPECT_EQ(files, std::list<std::string>{"a.log"});
  EXPECT_EQ(dirs, std::list<std::string>{"sub"});
  std::list<std::string> only;
  ASSERT_TRUE(SFDir::readDir((root + "/").c_str(), nullptr, nullptr, &only, nullptr));
  EXPECT_EQ(only, std::list<std::string>{"sub"}) << "dirs only: no files";
  // Emptied first, so the comparison holds whether readDir appends to a list or replaces it.
  files.clear();
  ASSERT_TRUE(SFDir::readDir(root.c_str(), &files, nullptr, nullptr, nullptr));
  EXPECT_EQ(files, (std::list<std::string>{"a.log", "b.txt"}));
  // With neither a file list nor a folder list there is nothing to fill, and the call is refused.
  EXPECT_FALSE(SFDir::readDir(root.c_str(), nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(SFDir::readDir("", &files, nullptr, nullptr, nullptr));
  EXPECT_FALSE(SFDir::readDir((root + "/none").c_str(), &files, nullptr, nullptr, nullptr));
  EXPECT_FALSE(SFDir::readDir(root.c_str(), &files, "(", nullptr, nullptr)) << "a broken pattern";
}

TEST_F(Folder, RemoveDirTakesEverythingButFollowsNoLink) {
  std::string outside = root + "/outside";
  SFDir::createPath((outside + "/keep").c_str());
  touch("outside/keep/precious");
  SFDir::createPath((root + "/tree/a/b").c_str());
  touch("tree/x");
  touch("tree/a/b/y");
  // The link lies inside the tree and points out of it. Removal has to delete the link itself and
  // leave the folder behind it untouched.
  fs::create_directory_symlink(outside, root + "/tree/link");
  EXPECT_TRUE(SFDir::removeDir((root + "/tree").c_str()));
  EXPECT_FALSE(fs::exists(root + "/tree"));
  EXPECT_TRUE(fs::exists(outside + "/keep/precious"));
  EXPECT_FALSE(SFDir::removeDir((root + "/tree").c_str()));
}

// Points TMP at the test's folder, so that the manager works there.
class TempFiles : public Folder {
 protected:
  void SetUp() override {
    Folder::SetUp();
    setenv("TMP", root.c_str(), 1);
  }
  void TearDown() override { unsetenv("TMP"); }
};

// One manager per process: everything about it is one test.
TEST_F(TempFiles, NamesRegistersAndCleansUp) {
  TFileManager* manager = TFileManager::instance();
  EXPECT_EQ(manager->getBaseDir(), root);
  // The first file gets the plain prefix. When that name is taken a number is added, starting at
  // 6666 and rising by one, so three calls give p, p6666 and p6667.
  std::string first = manager->createFile("p");
  std::string second = manager->createFile("p");
  std::string third = manager->createFile("p");
  fs::path folder = fs::path(first).parent_path();
  EXPECT_EQ(fs::path(first).filename(), "p.TMP");
  EXPECT_EQ(fs::path(second).filename(), "p6666.TMP");
  EXPECT_EQ(fs::path(third).filename(), "p6667.TMP");
  EXPECT_EQ(folder.parent_path(), fs::path(root));
  EXPECT_EQ(folder.filename().string().rfind("tbn" + std::to_string(getpid()), 0), 0u);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);
  // A prefix that would lead out of the manager's folder gives an empty name instead of a file.
  EXPECT_EQ(manager->createFile("../escape"), "");

  std::string loose = manager->getTempFileName();
  EXPECT_EQ(fs::path(loose).parent_path(), folder);
  // The file already exists when its name is returned, so the name is reserved.
  EXPECT_TRUE(fs::exists(loose));

  // A registered file that is already gone is reported and the clean-up goes on.
  fs::remove(second);
  manager->cleanUp();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(third));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(ExManager::instance()->existsException(-1)) << "the failure was reported and removed";

  // The folder is made again, under a new name, when it is needed after a clean-up.
  std::string again = manager->createFile("q");
  EXPECT_TRUE(fs::exists(again));
  // The names differ, so a path kept from before the clean-up never points into the new folder.
  EXPECT_NE(fs::path(again).parent_path(), folder);

  try {
    manager->deleteFile((root + "/none").c_str());
    ADD_FAILURE() << "no raise";
  } catch (ExGeneric* e) {
    // The exception is thrown as a pointer, and the catcher owns it and has to delete it.
    EXPECT_EQ(e->getExceptionName(), "File");
    delete e;
  }
  // The manager outlives the fixture, so its last file and folder are removed while the temporary
  // folder still exists.
  manager->cleanUp();
}

}  // namespace
