/*
 * Checks the two managers that belong to a model: script blocks, reached by position, and dynamos,
 * reached by name without regard to case. Both lists keep an order of their own, so most tests
 * turn the manager into a list of scripts or names and compare that. Refused calls must report the
 * expected source and line and leave the list as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"

using fgtest::expectLogicException;
using fgtest::newModel;
using Lines = std::vector<std::string>;

namespace {

Lines scripts(const IFGScriptMgr& mgr) {
  std::vector<const IFGScriptBlock*> blocks;
  mgr.getBlocks(blocks);
  Lines texts;
  for (const IFGScriptBlock* block : blocks) texts.push_back(block->getScript());
  return texts;
}

Lines dynamoNames(const IFGDynamoMgr& mgr) {
  std::vector<const IFGDynamo*> dynamos;
  mgr.getDynamos(dynamos);
  Lines names;
  for (const IFGDynamo* dynamo : dynamos) names.push_back(dynamo->getName());
  return names;
}

// A script manager holding blocks whose scripts are A, B, C.
class ScriptMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Index -1 is out of range, which makes addBlock append, so the scripts end up in the order
    // written here.
    for (const char* text : {"A", "B", "C"}) mgr->addBlock(-1)->setScript(text);
  }
  // Declared before mgr because members are initialized in order of declaration and mgr is read
  // from this model.
  fgtest::ModelPtr model = newModel();
  IFGScriptMgr* mgr = model->getScriptMgr();
};

TEST(ScriptMgr, AddBlockInsertsWithinRangeElseAppends) {
  struct Case {
    int32_t index;
    // The scripts expected from first to last once N has been added.
    Lines after;
  };
  // Starting from blocks A, B each time; the new block's script is N.
  for (const Case& c : {Case{0, {"N", "A", "B"}}, Case{1, {"A", "N", "B"}},
                        Case{2, {"A", "B", "N"}}, Case{-1, {"A", "B", "N"}},
                        Case{5, {"A", "B", "N"}}, Case{INT32_MIN, {"A", "B", "N"}}}) {
    SCOPED_TRACE(c.index);
    auto model = newModel();
    IFGScriptMgr* mgr = model->getScriptMgr();
    mgr->addBlock(-1)->setScript("A");
    mgr->addBlock(-1)->setScript("B");
    IFGScriptBlock* added = mgr->addBlock(c.index);
    EXPECT_EQ("", added->getScript());
    EXPECT_EQ("", added->getCondition()->getText());
    added->setScript("N");
    EXPECT_EQ(c.after, scripts(*mgr));
  }
  // In an empty list, index 0 equals the size and appends the first block.
  auto model = newModel();
  model->getScriptMgr()->addBlock(0)->setScript("first");
  EXPECT_EQ(Lines{"first"}, scripts(*model->getScriptMgr()));
}

TEST_F(ScriptMgrTest, MoveBlockTable) {
  struct Case {
    int32_t from;
    int32_t to;
    Lines after;
    int line;  // 0: no exception
  };
  // The target is the position the block has after the move: 0 to 2 turns A, B, C into B, C, A. It
  // must be an existing position, so 3 is refused here although addBlock accepts it as an append.
  // The source is checked first, which is why 3 to 3 reports 51 and not 52.
  for (const Case& c : {Case{0, 2, {"B", "C", "A"}, 0}, Case{2, 0, {"C", "A", "B"}, 0},
                        Case{1, 1, {"A", "B", "C"}, 0}, Case{0, 1, {"B", "A", "C"}, 0},
                        Case{0, 3, {}, 52}, Case{3, 0, {}, 51}, Case{-1, 0, {}, 51},
                        Case{0, -1, {}, 52}, Case{3, 3, {}, 51}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    // The local model and mgr hide those of the fixture, so that one case cannot disturb the next.
    auto model = newModel();
    IFGScriptMgr* mgr = model->getScriptMgr();
    for (const char* text : {"A", "B", "C"}) mgr->addBlock(-1)->setScript(text);
    if (c.line != 0) {
      expectLogicException([&] { mgr->moveBlock(c.from, c.to); }, "CFGScriptMgr", c.line);
      EXPECT_EQ((Lines{"A", "B", "C"}), scripts(*mgr));
      continue;
    }
    mgr->moveBlock(c.from, c.to);
    EXPECT_EQ(c.after, scripts(*mgr));
  }
}

TEST_F(ScriptMgrTest, MovedBlockKeepsItsIdentity) {
  IFGScriptBlock* a = mgr->getBlock(0);
  a->getCondition()->addRelationalExpr("x", 1, "1", 1);
  mgr->moveBlock(0, 2);
  // The move must carry the block object itself, so a pointer obtained earlier still refers to the
  // same block in its new place.
  EXPECT_EQ(a, mgr->getBlock(2));
  EXPECT_EQ("x = 1", mgr->getBlock(2)->getCondition()->getText());
}

TEST_F(ScriptMgrTest, GetBlockChecksIndex) {
  EXPECT_EQ("B", mgr->getBlock(1)->getScript());
  expectLogicException([&] { mgr->getBlock(3); }, "CFGScriptMgr", 83);
  expectLogicException([&] { mgr->getBlock(-1); }, "CFGScriptMgr", 83);
  EXPECT_EQ((Lines{"A", "B", "C"}), scripts(*mgr));
}

TEST_F(ScriptMgrTest, RemoveBlockChecksIndex) {
  expectLogicException([&] { mgr->removeBlock(3); }, "CFGScriptMgr", 40);
  expectLogicException([&] { mgr->removeBlock(-1); }, "CFGScriptMgr", 40);
  EXPECT_EQ((Lines{"A", "B", "C"}), scripts(*mgr));
  mgr->removeBlock(1);
  EXPECT_EQ((Lines{"A", "C"}), scripts(*mgr));
  mgr->clear();
  EXPECT_TRUE(scripts(*mgr).empty());
  // After clear even index 0 is out of range, and removing it is an error, not a call without
  // effect.
  expectLogicException([&] { mgr->removeBlock(0); }, "CFGScriptMgr", 40);
}

TEST(DynamoMgr, NewDynamoHasOnlyItsName) {
  auto model = newModel();
  IFGDynamo* d = model->getDynamoMgr()->addDynamo("Customers");
  EXPECT_EQ("Customers", d->getName());
  // The getters return references, so the addresses of the fields can be gathered and checked in
  // one loop.
  for (const std::string* field :
       {&d->getDescription(), &d->getDSN(), &d->getUserID(), &d->getPassword(),
        &d->getConnectString(), &d->getSQL(), &d->getDataHeader(), &d->getDataRowFmt(),
        &d->getDataFooter(), &d->getHttpHeader()}) {
    EXPECT_EQ("", *field);
  }
}

TEST(DynamoMgr, SettersKeepEachFieldApart) {
  auto model = newModel();
  IFGDynamo* d = model->getDynamoMgr()->addDynamo("Q");
  // A different value goes into each field, so a setter or getter tied to the wrong field shows up
  // in the comparison.
  d->setDescription("1");
  d->setDSN("2");
  d->setUserID("3");
  d->setPassword("4");
  d->setConnectString("5");
  d->setSQL("6");
  d->setDataHeader("7");
  d->setDataRowFmt("8");
  d->setDataFooter("9");
  d->setHttpHeader("10");
  EXPECT_EQ((Lines{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}),
            (Lines{d->getDescription(), d->getDSN(), d->getUserID(), d->getPassword(),
                   d->getConnectString(), d->getSQL(), d->getDataHeader(), d->getDataRowFmt(),
                   d->getDataFooter(), d->getHttpHeader()}));
}

TEST(DynamoMgr, NamesAreUniqueIgnoringCaseAndKeepInsertionOrder) {
  auto model = newModel();
  IFGDynamoMgr* mgr = model->getDynamoMgr();
  for (const char* name : {"zeta", "q", "Alpha"}) mgr->addDynamo(name);
  expectLogicException([&] { mgr->addDynamo("Q"); }, "CFGDynamoMgr", 29);
  // Dynamos stay in the order they were added, unlike pages, which are sorted by name.
  EXPECT_EQ((Lines{"zeta", "q", "Alpha"}), dynamoNames(*mgr));
  EXPECT_EQ("Alpha", mgr->findDynamo("ALPHA")->getName());
  // The cast selects the const form of the lookup; a prefix of a name finds nothing.
  EXPECT_EQ(nullptr, static_cast<const IFGDynamoMgr*>(mgr)->findDynamo("alph"));
}

TEST(DynamoMgr, RemoveKeepsTheOthersInOrder) {
  auto model = newModel();
  IFGDynamoMgr* mgr = model->getDynamoMgr();
  for (const char* name : {"a", "b", "c"}) mgr->addDynamo(name);
  expectLogicException([&] { mgr->removeDynamo("d"); }, "CFGDynamoMgr", 49);
  mgr->removeDynamo("B");
  EXPECT_EQ((Lines{"a", "c"}), dynamoNames(*mgr));
  EXPECT_EQ(nullptr, mgr->findDynamo("b"));
  mgr->addDynamo("b");  // the name is free again
  // A name added again goes to the end and does not return to its former place.
  EXPECT_EQ((Lines{"a", "c", "b"}), dynamoNames(*mgr));
  mgr->clear();
  EXPECT_TRUE(dynamoNames(*mgr).empty());
  // Clearing must free the names too, or adding A after the earlier a would be refused.
  mgr->addDynamo("A");
  EXPECT_EQ(Lines{"A"}, dynamoNames(*mgr));
}

TEST(DynamoMgr, RenameTable) {
  struct Case {
    const char* oldName;
    const char* newName;
    int line;  // 0: no exception
    Lines after;
  };
  // Starting from dynamos q1, q2; the missing name is tested before the case-only change.
  for (const Case& c : {Case{"q1", "Q1", 0, {"q1", "q2"}}, Case{"Q1", "renamed", 0, {"renamed", "q2"}},
                        Case{"q9", "Q9", 70, {}}, Case{"q9", "new", 70, {}},
                        Case{"q1", "Q2", 77, {}}}) {
    SCOPED_TRACE(std::string(c.oldName) + " to " + c.newName);
    auto model = newModel();
    IFGDynamoMgr* mgr = model->getDynamoMgr();
    // The SQL text marks this dynamo, so it can be recognized after the rename.
    mgr->addDynamo("q1")->setSQL("one");
    mgr->addDynamo("q2");
    if (c.line != 0) {
      expectLogicException([&] { mgr->renameDynamo(c.oldName, c.newName); }, "CFGDynamoMgr",
                           c.line);
      EXPECT_EQ((Lines{"q1", "q2"}), dynamoNames(*mgr));
      continue;
    }
    mgr->renameDynamo(c.oldName, c.newName);
    EXPECT_EQ(c.after, dynamoNames(*mgr));
    // The renamed dynamo must keep its first place and its contents, so looking up the first
    // expected name gives the marked one.
    EXPECT_EQ("one", mgr->findDynamo(c.after[0])->getSQL());
  }
}

TEST(DynamoMgr, RenamedDynamoIsFoundOnlyByItsNewName) {
  auto model = newModel();
  IFGDynamoMgr* mgr = model->getDynamoMgr();
  mgr->addDynamo("old");
  mgr->renameDynamo("OLD", "New");
  EXPECT_EQ(nullptr, mgr->findDynamo("old"));
  ASSERT_NE(nullptr, mgr->findDynamo("new"));
  mgr->addDynamo("Old");  // the old name is free
  // Uniqueness is tested against the current name New, so NEW is refused while Old could be added.
  expectLogicException([&] { mgr->addDynamo("NEW"); }, "CFGDynamoMgr", 29);
}

}  // namespace
