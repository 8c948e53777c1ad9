/*
 * Checks storing a model against real files in a temporary folder: the exact bytes, the raised
 * revision, loading back, and what remains after a failure. Successful stores are compared with
 * golden hex fixtures or with bytes at known offsets. Failing ones must report one message, leave
 * the model's revision alone, and keep the old file and the folder's listing as they were. Cases
 * that depend on permissions or a file size limit run through helpers whose callback returns 0 for
 * success and a different number for each broken expectation.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "../../fgFileInput/tests/ModelFileTestSupport.h"
#include "UFGFileInput.h"
#include "UFGFileOutput.h"

using namespace fgtest;
using Lines = std::vector<std::string>;

namespace {

class Store : public ::testing::Test {
 protected:
  // Declared before path, whose initializer uses it; members are initialized in declaration order.
  TempDir dir;
  std::string path = dir.file("app.fgm");
  ModelPtr model = newModel();
  RecordingHandler handler;
};

// The 137 bytes are the 96-byte header and 41 of body: revision, page count, description and
// report (4 each), the deployable byte, three page names (12), and the link, block and dynamo
// counts (12). The revision goes from 0 to 1.
TEST_F(Store, EmptyModelIsTheGoldenFile) {
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  EXPECT_TRUE(handler.messages.empty());
  const std::string bytes = readFile(path);
  EXPECT_EQ(137u, bytes.size());
  EXPECT_EQ(readHexFixture("empty.fgm.hex"), bytes);
  EXPECT_EQ(1, model->getRevision());
}

// The expected 7 means that buildSmallModel leaves the revision at 6.
TEST_F(Store, SmallModelIsTheGoldenFileAndLoadsBack) {
  buildSmallModel(*model);
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  EXPECT_EQ(readHexFixture("small.fgm.hex"), readFile(path));
  EXPECT_EQ(7, model->getRevision());

  auto loaded = newModel();
  ASSERT_TRUE(UFGFileInput::load(path, *loaded, handler));
  EXPECT_TRUE(handler.messages.empty());
  EXPECT_EQ(describe(*model), describe(*loaded));
}

TEST_F(Store, EachStoreRaisesTheRevision) {
  model->setRevision(7);
  for (int32_t expected : {8, 9}) {
    ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
    EXPECT_EQ(expected, model->getRevision());
    // The revision follows the 96-byte header directly. The explicit length 3 is needed because a
    // plain literal would end at its first zero byte.
    EXPECT_EQ(std::string("\0\0\0", 3) + static_cast<char>(expected), readFile(path).substr(96, 4));
  }
}

// INT32_MAX is 7fffffff; one more is 80000000, which reads back as INT32_MIN.
TEST_F(Store, RevisionWrapsAroundAt32Bits) {
  model->setRevision(INT32_MAX);
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  EXPECT_EQ(INT32_MIN, model->getRevision());
  EXPECT_EQ(std::string("\x80\0\0\0", 4), readFile(path).substr(96, 4));
  auto loaded = newModel();
  ASSERT_TRUE(UFGFileInput::load(path, *loaded, handler));
  EXPECT_EQ(INT32_MIN, loaded->getRevision());
}

TEST_F(Store, LongStringsCarryTheirByteCount) {
  model->setDescription(std::string(300, 'd'));
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  // With no pages, the description starts at 104: 96 of header, 4 of revision, 4 of page count.
  // Its length 300 is 0x012c, and 4 + 300 gives the 304 bytes compared.
  EXPECT_EQ(std::string("\0\0\x01\x2c", 4) + std::string(300, 'd'), readFile(path).substr(104, 304));
}

// Removing the page also empties the exit page setting, so the file holds an empty name, not that
// of a page it lacks.
TEST_F(Store, RemovedExitPageStoresAndLoadsBack) {
  model->addPage("Last");
  model->setExitPage("Last");
  model->removePage("Last");
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  auto loaded = newModel();
  ASSERT_TRUE(UFGFileInput::load(path, *loaded, handler));
  EXPECT_EQ("", loaded->getExitPage());
}

TEST_F(Store, ReplacesTheOldFileWhollyAndKeepsItsPermissions) {
  // Longer than the 137 bytes of the new file, so a leftover tail would show.
  writeFile(path, std::string(5000, 'x'));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0640));
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  EXPECT_EQ(readHexFixture("empty.fgm.hex"), readFile(path));
  struct stat status {};
  ASSERT_EQ(0, ::stat(path.c_str(), &status));
  EXPECT_EQ(0640u, status.st_mode & 07777);
  EXPECT_EQ(Lines{"app.fgm"}, dir.entries());  // no temporary file left behind
}

TEST_F(Store, ThroughASymbolicLinkReplacesTheFileItNames) {
  ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0755));
  const std::string real = dir.file("real/app.fgm");
  writeFile(real, "old");
  ASSERT_EQ(0, ::symlink(real.c_str(), path.c_str()));
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  struct stat status {};
  // lstat looks at the link itself. A rename onto path instead of the resolved target would have
  // turned the link into a regular file.
  ASSERT_EQ(0, ::lstat(path.c_str(), &status));
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(readHexFixture("empty.fgm.hex"), readFile(real));
  // The temporary file is made beside the real file, so this is the folder where a leftover would
  // be.
  EXPECT_EQ(Lines{"app.fgm"}, TempDir::listFolder(dir.file("real")));
}

// A dangling link names the file to make: the link stays and its target appears.
TEST_F(Store, ThroughADanglingSymbolicLinkCreatesTheFileItNames) {
  ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0755));
  // Relative texts count from the folder holding the link: in the chain, real/c-link says "c.fgm"
  // and so leads to real/c.fgm, not to the c.fgm link it was reached from.
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, its text
    std::string created;
  } cases[] = {
      {"absolute", {{"a.fgm", dir.file("real/a.fgm")}}, "real/a.fgm"},
      {"relative", {{"b.fgm", "real/b.fgm"}}, "real/b.fgm"},
      {"chain", {{"c.fgm", "real/c-link"}, {"real/c-link", "c.fgm"}}, "real/c.fgm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, text] : c.links) ASSERT_EQ(0, ::symlink(text.c_str(), dir.file(link).c_str()));
    const std::string stored = dir.file(c.links.front().first);
    // A new model for each case starts at revision 0, so each file must equal the same golden one.
    auto fresh = newModel();
    ASSERT_TRUE(UFGFileOutput::store(stored, *fresh, handler));
    EXPECT_TRUE(handler.messages.empty());
    for (const auto& [link, text] : c.links) {
      struct stat status {};
      ASSERT_EQ(0, ::lstat(dir.file(link).c_str(), &status));
      EXPECT_TRUE(S_ISLNK(status.st_mode)) << link;
    }
    EXPECT_EQ(readHexFixture("empty.fgm.hex"), readFile(dir.file(c.created)));
  }
  // Sorted because a folder lists its entries in no fixed order. The c-link entry is the middle
  // link of the chain; the other three are the created files.
  EXPECT_EQ((Lines{"a.fgm", "b.fgm", "c-link", "c.fgm"}), [&] {
    Lines names = TempDir::listFolder(dir.file("real"));
    std::sort(names.begin(), names.end());
    return names;
  }());
}

// A link into a missing folder or a loop of links names no file that can be made.
TEST_F(Store, SymbolicLinksToNoPossibleFileLeaveEverythingAsItWas) {
  // This link resolves to a name, but no temporary file can be created in the missing folder. The
  // loop below fails earlier, when following links gives up after 40 hops.
  ASSERT_EQ(0, ::symlink(dir.file("missing/app.fgm").c_str(), path.c_str()));
  ASSERT_EQ(0, ::symlink("loop-b", dir.file("loop-a").c_str()));
  ASSERT_EQ(0, ::symlink("loop-a", dir.file("loop-b").c_str()));
  for (const std::string& target : {path, dir.file("loop-a")}) {
    SCOPED_TRACE(target);
    // The handler is shared by both rounds, and exactly one message is expected in each.
    handler.messages.clear();
    EXPECT_FALSE(UFGFileOutput::store(target, *model, handler));
    expectOneMessage(handler, IDS_FILE_OPEN_FAILED, target);
    EXPECT_EQ(0, model->getRevision());
    struct stat status {};
    ASSERT_EQ(0, ::lstat(target.c_str(), &status));
    EXPECT_TRUE(S_ISLNK(status.st_mode));
  }
  Lines names = dir.entries();
  std::sort(names.begin(), names.end());
  EXPECT_EQ((Lines{"app.fgm", "loop-a", "loop-b"}), names);
}

// A read-only file in a folder the caller may write: renaming over it would succeed, but the
// caller may not write the file, so it stays as it was.
TEST_F(Store, ReadOnlyFileIsNotReplaced) {
  buildSmallModel(*model);
  ASSERT_TRUE(UFGFileOutput::store(path, *model, handler));
  const std::string old = readFile(path);
  // Opens the folder to everyone, so creating and renaming files there would work and the refusal
  // can come only from the file's own mode.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0777));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
  const std::string expected = messageText(IDS_FILE_OPEN_FAILED, path);
  const int result = runUnprivileged([&] {
    RecordingHandler child;
    // Makes the model differ from the stored file, so a wrongly made replacement would show in the
    // comparison below.
    model->getDynamoMgr()->addDynamo("more");
    if (UFGFileOutput::store(path, *model, child)) return 1;
    if (child.messages.size() != 1 || child.messages[0].first != expected) return 2;
    return model->getRevision() == 7 ? 0 : 3;
  });
  EXPECT_EQ(0, result);
  EXPECT_EQ(old, readFile(path));
  EXPECT_EQ(Lines{"app.fgm"}, dir.entries());

  // Whoever may write the file anyway (root) replaces it, as opening it for writing would.
  if (::geteuid() == 0) {
    EXPECT_TRUE(UFGFileOutput::store(path, *model, handler));
    EXPECT_EQ(8, model->getRevision());
    struct stat status {};
    ASSERT_EQ(0, ::stat(path.c_str(), &status));
    // The replacement takes over even the read-only mode.
    EXPECT_EQ(0444u, status.st_mode & 07777);
  }
}

TEST_F(Store, UnopenablePathsLeaveEverythingAsItWas) {
  ASSERT_EQ(0, ::mkdir(dir.file("folder").c_str(), 0755));
  // The first target fails when the temporary file is opened, the second because it exists and is
  // not a regular file.
  for (const std::string& target : {dir.file("missing/app.fgm"), dir.file("folder")}) {
    SCOPED_TRACE(target);
    handler.messages.clear();
    EXPECT_FALSE(UFGFileOutput::store(target, *model, handler));
    expectOneMessage(handler, IDS_FILE_OPEN_FAILED, target);
    EXPECT_EQ(0, model->getRevision());
  }
  EXPECT_EQ(Lines{"folder"}, dir.entries());
  EXPECT_TRUE(TempDir::listFolder(dir.file("folder")).empty());
}

TEST_F(Store, ReadOnlyFolderLeavesTheOldFileUntouched) {
  const std::string folder = dir.file("ro");
  const std::string target = folder + "/app.fgm";
  ASSERT_EQ(0, ::mkdir(folder.c_str(), 0755));
  buildSmallModel(*model);
  ASSERT_TRUE(UFGFileOutput::store(target, *model, handler));
  const std::string old = readFile(target);
  // Lets the unprivileged caller reach the inner folder, so the failure comes from that folder's
  // missing write permission.
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  ASSERT_EQ(0, ::chmod(folder.c_str(), 0555));
  ASSERT_EQ(0, ::chmod(target.c_str(), 0666));  // the file itself could be rewritten in place
  const std::string expected = messageText(IDS_FILE_OPEN_FAILED, target);
  // The file's 0666 mode passes the access check, but the temporary file cannot be created in the
  // 0555 folder. There is no fallback to rewriting in place.
  const int result = runUnprivileged([&] {
    RecordingHandler child;
    model->getDynamoMgr()->addDynamo("more");
    if (UFGFileOutput::store(target, *model, child)) return 1;
    if (child.messages.size() != 1 || child.messages[0].first != expected) return 2;
    return model->getRevision() == 7 ? 0 : 3;
  });
  EXPECT_EQ(0, result);
  EXPECT_EQ(old, readFile(target));
  EXPECT_EQ(Lines{"app.fgm"}, TempDir::listFolder(folder));
}

// A full disk, played by a limit on the size of files this process may write.
TEST_F(Store, FullDiskLeavesTheOldFileUntouched) {
  auto big = newModel();
  // Each page takes 19 to 22 bytes, about 87000 in all, so the 16 KiB buffer is flushed several
  // times before commit.
  for (int i = 0; i < 4000; ++i) big->addPage("Page " + std::to_string(i))->setDescription("d");
  ASSERT_TRUE(UFGFileOutput::store(path, *big, handler));
  const std::string old = readFile(path);
  ASSERT_GT(old.size(), 70000u);

  // Limits that fail the first write, a later one and the very last bytes.
  for (rlim_t limit : {rlim_t{0}, rlim_t{100}, rlim_t{70000}, rlim_t{old.size() - 1}}) {
    SCOPED_TRACE(limit);
    const std::string expected = messageText(IDS_MODEL_WRITE_FAILED, path);
    const int result = runInChild([&] {
      // By default this signal ends the process. Ignored, it lets write fail with an error, as a
      // full disk would.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit size{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) return 4;
      RecordingHandler child;
      // A recognizable value, so a revision raised despite the failure would read 42.
      big->setRevision(41);
      if (UFGFileOutput::store(path, *big, child)) return 1;
      if (child.messages.size() != 1 || child.messages[0].first != expected) return 2;
      return big->getRevision() == 41 ? 0 : 3;
    });
    EXPECT_EQ(0, result);
    EXPECT_EQ(old, readFile(path));
    // The partly written temporary file must be gone as well; the CFGOutputFile destructor unlinks
    // it.
    EXPECT_EQ(Lines{"app.fgm"}, dir.entries());
  }
}

}  // namespace
