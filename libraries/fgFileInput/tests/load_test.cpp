#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ModelFileTestSupport.h"
#include "UFGFileInput.h"

using namespace fgtest;
using Lines = std::vector<std::string>;

namespace {

class Load : public ::testing::Test {
 protected:
  // Writes bytes to a file and loads it into model.
  bool load(const std::string& bytes) {
    writeFile(path, bytes);
    return UFGFileInput::load(path, *model, handler);
  }
  Lines emptyModel() const { return describe(*newModel()); }

  TempDir dir;
  std::string path = dir.file("app.fgm");
  ModelPtr model = newModel();
  RecordingHandler handler;
};

TEST_F(Load, EmptyModelFixture) {
  ASSERT_TRUE(load(readHexFixture("empty.fgm.hex")));
  EXPECT_TRUE(handler.messages.empty());
  auto expected = newModel();
  expected->setRevision(1);
  EXPECT_EQ(describe(*expected), describe(*model));
}

TEST_F(Load, SmallModelFixtureGivesEveryItemBack) {
  ASSERT_TRUE(load(readHexFixture("small.fgm.hex")));
  EXPECT_TRUE(handler.messages.empty());
  auto expected = newModel();
  buildSmallModel(*expected);
  expected->setRevision(7);
  EXPECT_EQ(describe(*expected), describe(*model));
  // A few items by their own operations as well.
  EXPECT_EQ(-1, model->findPage("order")->getLeft());
  EXPECT_EQ(-2, model->findPage("Done")->getTop());
  EXPECT_EQ("start", model->getEntryPage());
  EXPECT_FALSE(model->isDeployable());
  EXPECT_EQ("qty >= 10 AND kind <> x",
            model->findLink("Start", "Order")->getCondition()->getText());
  EXPECT_EQ("SET A", model->getScriptMgr()->getBlock(0)->getScript());
  EXPECT_EQ("h", model->getDynamoMgr()->findDynamo("items")->getHttpHeader());
}

TEST_F(Load, EveryTruncationFailsCleanly) {
  const std::string golden = readHexFixture("small.fgm.hex");
  for (size_t length = 0; length < golden.size(); ++length) {
    SCOPED_TRACE(length);
    model = newModel();
    handler.messages.clear();
    EXPECT_FALSE(load(golden.substr(0, length)));
    expectOneMessage(handler, length < 96 ? IDS_MODEL_HEADER_INVALID : IDS_MODEL_READ_FAILED, path);
    if (length == 96) {
      EXPECT_EQ(emptyModel(), describe(*model));
    }
  }
}

TEST_F(Load, CutInsideTheDynamoKeepsWhatWasRead) {
  const std::string golden = readHexFixture("small.fgm.hex");
  // The dynamo record takes the last 82 bytes: cutting 60 keeps its name, its description and
  // part of its DSN.
  EXPECT_FALSE(load(golden.substr(0, golden.size() - 60)));
  expectOneMessage(handler, IDS_MODEL_READ_FAILED, path);
  const IFGDynamo* dynamo = model->getDynamoMgr()->findDynamo("Items");
  ASSERT_NE(nullptr, dynamo);
  EXPECT_EQ("d", dynamo->getDescription());
  EXPECT_EQ(2u, [&] {
    std::vector<const IFGScriptBlock*> blocks;
    model->getScriptMgr()->getBlocks(blocks);
    return blocks.size();
  }());
  EXPECT_EQ("Shop", model->getDescription());
}

TEST_F(Load, HeaderChecks) {
  struct Case {
    const char* title;
    size_t offset;
    std::string replacement;
    bool loads;
    unsigned message;
  };
  for (const Case& c : {Case{"magic first byte", 0, "f", false, IDS_MODEL_HEADER_INVALID},
                        Case{"magic last byte", 15, "g", false, IDS_MODEL_HEADER_INVALID},
                        Case{"minor 0003", 68, "0003", false, IDS_MODEL_VERSION_UNSUPPORTED},
                        Case{"major 0002", 64, "0002", false, IDS_MODEL_VERSION_UNSUPPORTED},
                        Case{"major with blank", 64, " 001", false, IDS_MODEL_VERSION_UNSUPPORTED},
                        Case{"product name", 16, "XY", true, 0},
                        Case{"version name", 48, "9.9", true, 0},
                        Case{"build number", 72, "9999", true, 0},
                        Case{"reserved", 90, "junk", true, 0}}) {
    SCOPED_TRACE(c.title);
    std::string bytes = readHexFixture("empty.fgm.hex");
    bytes.replace(c.offset, c.replacement.size(), c.replacement);
    model = newModel();
    handler.messages.clear();
    EXPECT_EQ(c.loads, load(bytes));
    if (c.loads) {
      EXPECT_TRUE(handler.messages.empty());
      EXPECT_EQ(1, model->getRevision());
    } else {
      expectOneMessage(handler, c.message, path);
      EXPECT_EQ(emptyModel(), describe(*model));
    }
  }
}

TEST_F(Load, BytesAfterTheLastDynamoAreIgnored) {
  EXPECT_TRUE(load(readHexFixture("empty.fgm.hex") + "trailing"));
  EXPECT_TRUE(handler.messages.empty());
}

TEST_F(Load, MissingFileOrFolderIsNotFound) {
  EXPECT_FALSE(UFGFileInput::load(dir.file("none.fgm"), *model, handler));
  expectOneMessage(handler, IDS_FILE_NOT_FOUND, dir.file("none.fgm"));
  handler.messages.clear();
  EXPECT_FALSE(UFGFileInput::load(dir.path(), *model, handler));
  expectOneMessage(handler, IDS_FILE_NOT_FOUND, dir.path());
}

TEST_F(Load, UnreadableFileCannotBeOpened) {
  writeFile(path, readHexFixture("empty.fgm.hex"));
  ASSERT_EQ(0, ::chmod(dir.path().c_str(), 0755));
  ASSERT_EQ(0, ::chmod(path.c_str(), 0));
  const std::string expected = messageText(IDS_FILE_OPEN_FAILED, path);
  const int result = runUnprivileged([&] {
    RecordingHandler child;
    const bool loaded = UFGFileInput::load(path, *model, child);
    if (loaded) return 1;
    if (child.messages.size() != 1 || child.messages[0].first != expected) return 2;
    return 0;
  });
  EXPECT_EQ(0, result);
}

TEST_F(Load, ModelIsNotClearedFirst) {
  model->addPage("Mine");
  model->setDescription("old");
  model->setDeployable(false);
  ASSERT_TRUE(load(readHexFixture("empty.fgm.hex")));
  EXPECT_NE(nullptr, model->findPage("Mine"));
  EXPECT_EQ("", model->getDescription());  // the file's settings overwrite the model's
  EXPECT_TRUE(model->isDeployable());
}

TEST_F(Load, StoredCodesAndFlagsAreTakenAsRead) {
  FileBytes file;
  file.header().u32(0xFFFFFFFE).u32(1).str("P").u16(0x8000).u16(0x7FFF).str("");
  file.str("").str("").u8(0x7F).str("").str("").str("");  // any nonzero flag is true
  file.u32(1).str("P").str("Q").u32(1).str("v").u16(65535).str("w").u16(0);
  file.u32(0).u32(0);
  ASSERT_TRUE(load(file.bytes()));
  EXPECT_EQ(-2, model->getRevision());
  EXPECT_EQ(INT16_MIN, model->findPage("P")->getLeft());
  EXPECT_EQ(INT16_MAX, model->findPage("P")->getTop());
  EXPECT_TRUE(model->isDeployable());
  const IFGExpressionPart* part = model->findLink("P", "Q")->getCondition()->getPart(0);
  ASSERT_NE(nullptr, part);
  EXPECT_EQ(65535, part->getRelationalOp());
  EXPECT_EQ(0, part->getLogicalOp());
}

// Files that break the model's own rules: the reader reports them as damaged files.
TEST_F(Load, ModelContractFailuresAreReadFailures) {
  struct Case {
    const char* title;
    std::string bytes;
    Lines pagesKept;
  };
  const auto pagesOf = [](const IFGModel& m) {
    std::vector<const IFGPage*> pages;
    m.getPages(pages);
    Lines names;
    for (const IFGPage* p : pages) names.push_back(p->getName());
    return names;
  };
  const std::vector<Case> cases{
      {"duplicate page", FileBytes().header().u32(0).u32(2).page("A").page("a").bytes(), {"A"}},
      {"entry page missing",
       FileBytes().header().u32(0).u32(1).page("A").settings("B").bytes(), {"A"}},
      {"exit page missing",
       FileBytes().header().u32(0).u32(1).page("A").settings("A", "X").bytes(), {"A"}},
      {"error page missing",
       FileBytes().header().u32(0).u32(1).page("A").settings("", "", "X").bytes(), {"A"}},
      {"duplicate link",
       FileBytes().header().u32(0).u32(0).settings().u32(2).str("A").str("B").u32(0)
           .str("a").str("b").u32(0).bytes(), {}},
      {"duplicate dynamo",
       FileBytes().header().u32(0).u32(0).settings().u32(0).u32(0).u32(2)
           .str("Q").str("").str("").str("").str("").str("").str("").str("").str("").str("")
           .str("").str("q").bytes(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    model = newModel();
    handler.messages.clear();
    bool loaded = true;
    EXPECT_NO_THROW(loaded = load(c.bytes));
    EXPECT_FALSE(loaded);
    expectOneMessage(handler, IDS_MODEL_READ_FAILED, path);
    EXPECT_EQ(c.pagesKept, pagesOf(*model));
  }
}

TEST_F(Load, SameFileTwiceIntoOneModelIsAReadFailure) {
  ASSERT_TRUE(load(readHexFixture("small.fgm.hex")));
  const Lines once = describe(*model);
  bool loaded = true;
  EXPECT_NO_THROW(loaded = UFGFileInput::load(path, *model, handler));
  EXPECT_FALSE(loaded);
  expectOneMessage(handler, IDS_MODEL_READ_FAILED, path);
  EXPECT_EQ(once, describe(*model));  // the first page of the file was refused
}

// Lengths and counts beyond the end of the file fail before anything is allocated for them
// (under ASan an allocation of gigabytes would abort the test).
TEST_F(Load, OversizedLengthsAndCountsFail) {
  struct Case {
    const char* title;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"page count", FileBytes().header().u32(0).u32(0xFFFFFFFF).page("A").bytes()},
      {"page count one too many", FileBytes().header().u32(0).u32(10).page("A").bytes()},
      {"name length", FileBytes().header().u32(0).u32(1).u32(0xFFFFFFF0).bytes()},
      {"name length one beyond the end",
       FileBytes().header().u32(0).u32(1).u32(4).u8('a').u8('b').u8('c').bytes()},
      {"description length", FileBytes().header().u32(0).u32(0).u32(0x7FFFFFFF).bytes()},
      {"link count", FileBytes().header().u32(0).u32(0).settings().u32(0x10000000).bytes()},
      {"part count",
       FileBytes().header().u32(0).u32(0).settings().u32(1).str("A").str("B")
           .u32(0xFFFFFFFF).bytes()},
      {"block count",
       FileBytes().header().u32(0).u32(0).settings().u32(0).u32(0xFFFFFFFF).bytes()},
      {"dynamo count",
       FileBytes().header().u32(0).u32(0).settings().u32(0).u32(0).u32(0xFFFFFFFF).bytes()},
      {"dynamo field length",
       FileBytes().header().u32(0).u32(0).settings().u32(0).u32(0).u32(1).str("Q")
           .u32(0xFFFFFFFF).bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    model = newModel();
    handler.messages.clear();
    EXPECT_FALSE(load(c.bytes));
    expectOneMessage(handler, IDS_MODEL_READ_FAILED, path);
  }
}

TEST_F(Load, LengthThatEndsExactlyAtTheEndIsRead) {
  // The last field of the file takes exactly the bytes that remain.
  FileBytes file;
  file.header().u32(3).u32(0).settings().u32(0).u32(0).u32(1).str("Q");
  for (int i = 0; i < 9; ++i) file.str("");
  file.str("last");
  ASSERT_TRUE(load(file.bytes()));
  EXPECT_EQ("last", model->getDynamoMgr()->findDynamo("Q")->getHttpHeader());
}

}  // namespace
