/*
 * Runs SFFile against real files in a temporary folder that the fixture makes afresh for each
 * test, and checks the outcome by a second route: the fixture's own read helper or
 * std::filesystem. Most calls are judged by their return value, while the opening constructor has
 * none and is judged by the exception it raises. The last tests deal with path text alone: the
 * long-path form of network names, and the rewriting SFFile applies to a path, which also depends
 * on a registry value.
 */
#include "SFFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ExGeneric.h"
#include "SFNetworkFileName.h"
#include "TempFolder.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root.empty()); }
  std::string path(const std::string& name) { return folder.file(name); }
  void write(const std::string& name, const std::string& text) { writeFile(path(name), text); }
  std::string read(const std::string& name) { return readFile(path(name)); }
  TempFolder folder;
  // Must stay below folder: members are initialised in the order of their declaration, and this
  // one asks folder for its path.
  const std::string root = folder.path();
};

TEST_F(Files, OpenReadWriteSeekAndLength) {
  SFFile file;
  EXPECT_TRUE(file.close()) << "nothing open";
  EXPECT_FALSE(file.write("x", 1));
  EXPECT_EQ(file.seek(0, SFFile::seekBegin), -1);
  ASSERT_TRUE(file.open(path("a").c_str(), SFFile::createNew, false, false));
  EXPECT_TRUE(file.write("hello world", 11));
  EXPECT_EQ(file.getLength(), 11u);
  EXPECT_EQ(file.seek(6, SFFile::seekBegin), 6);
  char buffer[16] = {};
  uint32_t done = 0;
  // Asks for 16 bytes where 5 are left after position 6: a short read is a success, and only the
  // count tells how much arrived.
  EXPECT_TRUE(file.read(buffer, sizeof buffer, &done));
  EXPECT_EQ(std::string(buffer, done), "world");
  EXPECT_TRUE(file.read(buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u) << "the end of the file";
  // seek returns the new position counted from the start: length 11 less 5 is 6.
  EXPECT_EQ(file.seek(-5, SFFile::seekEnd), 6);
  EXPECT_TRUE(file.close());

  SFFile again;
  EXPECT_FALSE(again.open(path("a").c_str(), SFFile::createNew, false, false));
  EXPECT_EQ(again.getName(), path("a")) << "the name tried is kept";
  EXPECT_FALSE(again.open(path("none").c_str(), SFFile::truncateExisting, false, false));
  EXPECT_FALSE(fs::exists(path("none")));
  ASSERT_TRUE(again.open(path("a").c_str(), SFFile::openExisting, true, false));
  EXPECT_FALSE(again.write("x", 1)) << "opened read-only";
}

TEST_F(Files, AppendCopiesTheRestInBlocks) {
  write("big", std::string(600, 'b'));
  write("empty", "");
  SFFile target(path("target").c_str(), SFFile::createAlways, false);
  SFFile empty(path("empty").c_str(), SFFile::openExisting, false);
  EXPECT_TRUE(target.append(empty));
  EXPECT_EQ(target.getLength(), 0u);
  SFFile big(path("big").c_str(), SFFile::openExisting, false);
  // append begins at the source's current position, not at its start, so 600 - 100 = 500 bytes
  // must arrive.
  big.seek(100, SFFile::seekBegin);
  EXPECT_TRUE(target.append(big));
  EXPECT_EQ(target.getLength(), 500u);
}

TEST_F(Files, TheOpeningConstructorRaisesAFileException) {
  try {
    SFFile file(path("none").c_str(), SFFile::openExisting, false);
    ADD_FAILURE() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->getExceptionName(), "File");
    EXPECT_NE(e->text.find("No such file"), std::string::npos) << e->text;
    // The exception is thrown as a pointer, so whoever catches it has to free it.
    delete e;
  }
}

TEST_F(Files, StaticOperations) {
  write("ro", "x");
  chmod(path("ro").c_str(), 0444);
  EXPECT_TRUE(SFFile::access(path("ro").c_str(), SFFile::accessExists));
  EXPECT_FALSE(SFFile::access(path("ro").c_str(), SFFile::accessWrite));
  EXPECT_FALSE(SFFile::access(path("ro").c_str(), SFFile::accessReadWrite));
  EXPECT_TRUE(SFFile::access(path("ro").c_str(), SFFile::accessRead));
  EXPECT_TRUE(SFFile::access(root.c_str(), SFFile::accessExists)) << "a folder is an entry";
  EXPECT_FALSE(SFFile::access(nullptr, SFFile::accessExists));
  EXPECT_FALSE(SFFile::access(path("none").c_str(), SFFile::accessExists));

  // The results tell the entries apart: 0 for a null or missing path, 1 for a folder, 2 for a
  // read-only file.
  EXPECT_EQ(SFFile::getFileAttribute(nullptr), 0);
  EXPECT_EQ(SFFile::getFileAttribute(path("none").c_str()), 0);
  EXPECT_EQ(SFFile::getFileAttribute(root.c_str()), 1);
  EXPECT_EQ(SFFile::getFileAttribute(path("ro").c_str()), 2);

  EXPECT_TRUE(SFFile::mkdir(path("d").c_str()));
  EXPECT_FALSE(SFFile::mkdir(path("d").c_str())) << "it exists";
  EXPECT_FALSE(SFFile::mkdir(path("x/y").c_str())) << "one level only";
  std::string longPath = "/tmp/" + std::string(256, 'l');
  ASSERT_EQ(longPath.size(), 261u);
  EXPECT_FALSE(SFFile::mkdir(longPath.c_str()));

  write("src", "content");
  // With true as the last argument an existing target makes copy fail; with false its content is
  // replaced.
  EXPECT_TRUE(SFFile::copy(path("src").c_str(), path("dst").c_str(), true));
  EXPECT_EQ(read("dst"), "content");
  EXPECT_FALSE(SFFile::copy(path("src").c_str(), path("dst").c_str(), true)) << "no overwrite";
  write("src", "other");
  EXPECT_TRUE(SFFile::copy(path("src").c_str(), path("dst").c_str(), false));
  EXPECT_EQ(read("dst"), "other");
  EXPECT_FALSE(SFFile::copy(nullptr, path("dst").c_str(), false));

  EXPECT_TRUE(SFFile::renameFile(path("dst").c_str(), path("moved").c_str()));
  EXPECT_TRUE(SFFile::truncate(path("moved").c_str()));
  EXPECT_EQ(read("moved"), "");
  EXPECT_FALSE(SFFile::truncate(path("none").c_str()));
  EXPECT_FALSE(fs::exists(path("none")));
  EXPECT_TRUE(SFFile::deleteFile(path("moved").c_str()));
  EXPECT_FALSE(SFFile::deleteFile(path("moved").c_str()));
}

TEST(SFNetworkFileNameTest, LongPathForms) {
  // A path with no leading backslash just gets the prefix, two leading backslashes are replaced by
  // the prefix and "UNC\", and a single leading one leaves the path as it is.
  EXPECT_EQ(SFNetworkFileName::convertUNCPathToLocal("file.txt"), "\\\\?\\file.txt");
  EXPECT_EQ(SFNetworkFileName::convertUNCPathToLocal("C:\\dir\\f"), "\\\\?\\C:\\dir\\f");
  EXPECT_EQ(SFNetworkFileName::convertUNCPathToLocal("\\\\server\\share\\f"), "\\\\?\\UNC\\server\\share\\f");
  EXPECT_EQ(SFNetworkFileName::convertUNCPathToLocal("\\dir\\f"), "\\dir\\f");
  EXPECT_EQ(SFNetworkFileName("x").getLocalPath(), "x");
}

class Normalizer : public SFFile {
 public:
  // Gives the test direct access to the path rewriting, so that no file has to be opened to see
  // its result.
  static std::string normalized(std::string path) { return normalizePath(path, false); }
};

TEST(SFFileNormalize, LongPathAndNetworkPrefixes) {
  char pattern[] = "/tmp/sffile-reg-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // Set before the first lookup, so that UNC_ROOT is sought in this new, empty folder.
  setenv("FIELDGATE_REGISTRY_DIR", pattern, 1);
  EXPECT_EQ(Normalizer::normalized("\\\\?\\/srv/data"), "/srv/data");
  EXPECT_EQ(Normalizer::normalized("//?//srv/data"), "/srv/data");
  EXPECT_EQ(Normalizer::normalized("/plain/path"), "/plain/path");
  EXPECT_EQ(Normalizer::normalized("UNC/server/share"), "/server/share") << "no UNC_ROOT: empty";
  ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::LocalMachine,
                                          "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0\\SF", "UNC_ROOT", "/mnt/unc"),
            0);
  // The lookup before this value was set found nothing, so this also shows that the empty result
  // is not kept. The separator after "UNC" may be a slash or a backslash.
  EXPECT_EQ(Normalizer::normalized("\\\\?\\UNC\\server/share"), "/mnt/unc/server/share");
  // The result may be longer than what came in: no fixed buffer limits it.
  std::string longName(5000, 'n');
  EXPECT_EQ(Normalizer::normalized("UNC/" + longName), "/mnt/unc/" + longName);
  unsetenv("FIELDGATE_REGISTRY_DIR");
  fs::remove_all(pattern);
}

}  // namespace
