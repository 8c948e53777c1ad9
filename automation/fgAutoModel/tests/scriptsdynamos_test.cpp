// Script blocks counted from 1, and dynamos found by name.
#include <climits>
#include <string>
#include <vector>

#include "AutoModelTestSupport.h"

namespace fgautomodel {
namespace {

// Covers the two ordered lists a model keeps: script blocks, addressed by a position that starts
// at 1, and dynamos, addressed by a name in any case. Both are reached through a manager object
// whose collection works directly on the model, so a change made through one manager is seen
// through another. The block tests fill the list with known scripts, make one change and read the
// order back. fill() ends by clearing the modified flag, so a mark found later comes from the step
// under test.
class ScriptBlocksTest : public AutoModelTest {
 protected:
  // Blocks whose scripts are the given texts, in order.
  void fill(const std::vector<std::string>& scripts) {
    ComPtr<IFAScriptBlockCollection> list = blocks();
    for (const std::string& script : scripts) {
      ComPtr<IFAScriptBlock> block;
      // An index beyond the end appends, so the blocks keep the order of the given texts without
      // any counting.
      ASSERT_EQ(list->Add(INT32_MAX, block.put()), S_OK);
      ASSERT_EQ(block->put_Script(Bstr(script)), S_OK);
    }
    clearModified();
  }
  // Takes a new enumerator on each call, so the result is the order at that moment.
  std::vector<std::string> scripts() {
    std::vector<std::string> out;
    ComPtr<IUnknown> enumerator;
    EXPECT_EQ(blocks()->get__NewEnum(enumerator.put()), S_OK);
    for (auto& block : elementsOf<IFAScriptBlock>(enumerator.get(), IID_IFAScriptBlock))
      out.push_back(read(block.get(), &IFAScriptBlock::get_Script));
    return out;
  }
};

using Scripts = std::vector<std::string>;

TEST_F(ScriptBlocksTest, AddPutsTheBlockAtItsIndexOrAtTheEnd) {
  struct Case {
    int32_t index;
    Scripts order;
  };
  // With two blocks present, 1 and 2 insert before A and B, and 3 is the place just after the end.
  // Zero, negative and larger values also append, so Add refuses none of these indexes.
  const Case cases[] = {
      {1, {"new", "A", "B"}},  {2, {"A", "new", "B"}},   {3, {"A", "B", "new"}},         {0, {"A", "B", "new"}},
      {-3, {"A", "B", "new"}}, {100, {"A", "B", "new"}}, {INT32_MIN, {"A", "B", "new"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The rows share one model, so it is emptied before each of them.
    ASSERT_EQ(blocks()->Clear(), S_OK);
    fill({"A", "B"});
    ComPtr<IFAScriptBlock> added;
    ASSERT_EQ(blocks()->Add(c.index, added.put()), S_OK);
    ASSERT_EQ(added->put_Script(Bstr("new")), S_OK);
    EXPECT_EQ(scripts(), c.order);
    EXPECT_TRUE(modified());
  }
  // Left out, the index is 1.
  LateResult out;
  Late(blocks().get(), true).call(out, "Add", 2);
  ASSERT_EQ(out.hr, S_OK);
  // The last row left A, B, new in the list. An empty script in front can therefore only be the
  // block just added.
  EXPECT_EQ(scripts().front(), "");
}

TEST_F(ScriptBlocksTest, ItemAndRemoveOutOfRangeFailAndChangeNothing) {
  fill({"A", "B"});
  // With two blocks the valid positions are 1 and 2, so 0 and 3 are the nearest values outside on
  // either side.
  for (int32_t index : {0, 3, -1, INT32_MIN}) {
    SCOPED_TRACE(index);
    ComPtr<IFAScriptBlock> block;
    EXPECT_EQ(blocks()->Item(index, block.put()), E_FAIL);
    ErrorRecord error = takeError();
    EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGScriptMgr line: ")) << error.description;
    EXPECT_EQ(error.guid, IID_IFAScriptBlockCollection);
    EXPECT_EQ(blocks()->Remove(index), E_FAIL);
    // Taken again, so that the message checked next is that of Remove and not the one left by
    // Item.
    error = takeError();
    EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGScriptMgr line: ")) << error.description;
  }
  EXPECT_EQ(readInt(blocks().get(), &IFAScriptBlockCollection::get_Count), 2);
  EXPECT_FALSE(modified());
  ComPtr<IFAScriptBlock> second;
  ASSERT_EQ(blocks()->Item(2, second.put()), S_OK);
  EXPECT_EQ(read(second.get(), &IFAScriptBlock::get_Script), "B");
  // Removing position 1 moves the later blocks up, which leaves B as the only and first one.
  EXPECT_EQ(blocks()->Remove(1), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(scripts(), Scripts{"B"});
}

TEST_F(ScriptBlocksTest, MoveTakesTheBlockOutAndPutsItBack) {
  struct Case {
    int32_t from;
    int32_t to;
    HRESULT hr;
    Scripts order;
  };
  // The target counts positions after the block was taken out: moving 1 to 3 takes A from A, B, C,
  // leaves B, C and puts A third. Position 4 lies beyond the end and fails, where Add would
  // append.
  const Case cases[] = {
      {1, 3, S_OK, {"B", "C", "A"}},   {3, 1, S_OK, {"C", "A", "B"}},   {2, 2, S_OK, {"A", "B", "C"}},
      {1, 4, E_FAIL, {"A", "B", "C"}}, {0, 1, E_FAIL, {"A", "B", "C"}}, {INT32_MIN, 1, E_FAIL, {"A", "B", "C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    ASSERT_EQ(blocks()->Clear(), S_OK);
    fill({"A", "B", "C"});
    EXPECT_EQ(blocks()->Move(c.from, c.to), c.hr);
    EXPECT_EQ(scripts(), c.order);
    // A move from 2 to 2 leaves the order as it was but succeeds, so it is expected to mark the
    // model too. A refused move must not.
    EXPECT_EQ(modified(), c.hr == S_OK);
    if (FAILED(c.hr)) {
      EXPECT_EQ(takeError().guid, IID_IFAScriptBlockCollection);
    }
  }
}

TEST_F(ScriptBlocksTest, BlockObjectsStayOnTheirBlock) {
  fill({"A", "B"});
  ComPtr<IFAScriptBlock> first;
  ASSERT_EQ(blocks()->Item(1, first.put()), S_OK);
  ComPtr<IFAScriptBlock> added;
  // The new block goes in front and pushes A to position 2. The object obtained earlier must still
  // read A, so it is bound to the block and not to the index.
  ASSERT_EQ(blocks()->Add(1, added.put()), S_OK);
  EXPECT_EQ(read(first.get(), &IFAScriptBlock::get_Script), "A");
  ComPtr<IFAScriptBlock> newFirst;
  ASSERT_EQ(blocks()->Item(1, newFirst.put()), S_OK);
  EXPECT_EQ(read(newFirst.get(), &IFAScriptBlock::get_Script), "");
  // The list is now new, A, B, and this turns it into new, B, A. The object follows its block to
  // position 3.
  ASSERT_EQ(blocks()->Move(2, 3), S_OK);
  EXPECT_EQ(read(first.get(), &IFAScriptBlock::get_Script), "A");
  // The block's condition edits the block in place.
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(first->get_Condition(condition.put()), S_OK);
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("k"), efaGreaterThan, Bstr("1"), efaAnd), S_OK);
  ComPtr<IFAExpression> again;
  // A second condition object sees the added part, which it could not if the first one had edited
  // a copy.
  ASSERT_EQ(first->get_Condition(again.put()), S_OK);
  EXPECT_EQ(read(again.get(), &IFAExpression::get_Text), "k > 1");
}

TEST_F(ScriptBlocksTest, EachManagerHasItsOwnCollectionOverTheSameBlocks) {
  ComPtr<IFAScriptMgr> one;
  ComPtr<IFAScriptMgr> two;
  ASSERT_EQ(model->get_ScriptMgr(one.put()), S_OK);
  ASSERT_EQ(model->get_ScriptMgr(two.put()), S_OK);
  ComPtr<IFAScriptBlockCollection> a;
  ComPtr<IFAScriptBlockCollection> b;
  ComPtr<IFAScriptBlockCollection> c;
  ASSERT_EQ(one->get_ScriptBlocks(a.put()), S_OK);
  ASSERT_EQ(one->get_ScriptBlocks(b.put()), S_OK);
  ASSERT_EQ(two->get_ScriptBlocks(c.put()), S_OK);
  // One manager hands out the same collection object every time it is asked here, while a second
  // manager has a collection object of its own.
  EXPECT_EQ(a.get(), b.get());
  EXPECT_NE(a.get(), c.get());
  ComPtr<IFAScriptBlock> block;
  ASSERT_EQ(a->Add(1, block.put()), S_OK);
  // The block was added through the first manager's collection and is counted through the
  // second's, so the objects differ but the list is shared.
  EXPECT_EQ(readInt(c.get(), &IFAScriptBlockCollection::get_Count), 1);
  clearModified();
  EXPECT_EQ(c->Clear(), S_OK);
  EXPECT_EQ(c->Clear(), S_OK);
  EXPECT_TRUE(modified()) << "clearing an empty list still marks the model";
}

using DynamosTest = AutoModelTest;

// Pairs each text getter with its setter. The name is left out because it has no setter in this
// list and is changed by renaming. The tests number their texts by position, so writing and
// reading must walk the same sequence; the static vector is built once and keeps the returned
// reference valid.
const std::vector<std::pair<HRESULT (IFADynamo::*)(BSTR*), HRESULT (IFADynamo::*)(BSTR)>>& dynamoTexts() {
  static const std::vector<std::pair<HRESULT (IFADynamo::*)(BSTR*), HRESULT (IFADynamo::*)(BSTR)>> texts = {
      {&IFADynamo::get_Description, &IFADynamo::put_Description},
      {&IFADynamo::get_DSN, &IFADynamo::put_DSN},
      {&IFADynamo::get_UserID, &IFADynamo::put_UserID},
      {&IFADynamo::get_Password, &IFADynamo::put_Password},
      {&IFADynamo::get_ConnectString, &IFADynamo::put_ConnectString},
      {&IFADynamo::get_SQL, &IFADynamo::put_SQL},
      {&IFADynamo::get_DataHeader, &IFADynamo::put_DataHeader},
      {&IFADynamo::get_DataRowFmt, &IFADynamo::put_DataRowFmt},
      {&IFADynamo::get_DataFooter, &IFADynamo::put_DataFooter},
      {&IFADynamo::get_HttpHeader, &IFADynamo::put_HttpHeader},
  };
  return texts;
}

TEST_F(DynamosTest, AddGivesANamedEmptyDynamoAndEveryTextIsItsOwn) {
  ComPtr<IFADynamo> dynamo;
  ASSERT_EQ(dynamos()->Add(Bstr("Orders"), dynamo.put()), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(read(dynamo.get(), &IFADynamo::get_Name), "Orders");
  for (const auto& [get, put] : dynamoTexts()) EXPECT_EQ(read(dynamo.get(), get), "");
  // Each text lands in its own field, and a put marks the model even with the same text.
  int n = 0;
  // Gives the fields text 0 to text 9. If two setters shared a field, the later text would replace
  // the earlier one and the read below would differ.
  for (const auto& [get, put] : dynamoTexts()) {
    clearModified();
    EXPECT_EQ((dynamo.get()->*put)(Bstr("text " + std::to_string(n++))), S_OK);
    EXPECT_TRUE(modified());
  }
  // The counter starts over so that the second pass expects the same numbers, now read through
  // another object that was found under a differently cased name.
  n = 0;
  ComPtr<IFADynamo> found;
  ASSERT_EQ(dynamos()->Item(Bstr("orders"), found.put()), S_OK);
  for (const auto& [get, put] : dynamoTexts()) EXPECT_EQ(read(found.get(), get), "text " + std::to_string(n++));
  // A name that is not found gives S_OK and null; the dummy start value shows that the null was
  // written.
  IFADynamo* none = reinterpret_cast<IFADynamo*>(0x1);
  EXPECT_EQ(dynamos()->Item(Bstr("Missing"), &none), S_OK);
  EXPECT_EQ(none, nullptr);
}

TEST_F(DynamosTest, RefusalsChangeNothing) {
  ComPtr<IFADynamo> q;
  ASSERT_EQ(dynamos()->Add(Bstr("q"), q.put()), S_OK);
  ComPtr<IFADynamo> other;
  ASSERT_EQ(dynamos()->Add(Bstr("other"), other.put()), S_OK);
  ComPtr<IFADynamoMgr> manager;
  ASSERT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
  // Cleared once after the setup. The single check at the end then covers all four refused calls
  // together.
  clearModified();
  ComPtr<IFADynamo> duplicate;
  EXPECT_EQ(dynamos()->Add(Bstr("Q"), duplicate.put()), E_FAIL);
  ErrorRecord error = takeError();
  EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGDynamoMgr line: ")) << error.description;
  EXPECT_EQ(error.guid, IID_IFADynamoCollection);
  // An absent dynamo is an error for Remove, although Item treats it as an ordinary empty answer.
  EXPECT_EQ(dynamos()->Remove(Bstr("missing")), E_FAIL);
  EXPECT_EQ(takeError().guid, IID_IFADynamoCollection);
  EXPECT_EQ(manager->renameDynamo(Bstr("missing"), Bstr("x")), E_FAIL);
  // The error names the interface the call was made on, here the manager and not the collection.
  EXPECT_EQ(takeError().guid, IID_IFADynamoMgr);
  // The new name belongs to the other dynamo apart from its case, so the rename is refused. The
  // count of 2 shows that neither dynamo was lost.
  EXPECT_EQ(manager->renameDynamo(Bstr("q"), Bstr("OTHER")), E_FAIL);
  EXPECT_EQ(readInt(dynamos().get(), &IFADynamoCollection::get_Count), 2);
  EXPECT_FALSE(modified());
}

TEST_F(DynamosTest, RenameFollowsTheDynamoAndACaseChangeIsNoChange) {
  ComPtr<IFADynamo> dynamo;
  ASSERT_EQ(dynamos()->Add(Bstr("q1"), dynamo.put()), S_OK);
  ComPtr<IFADynamoMgr> manager;
  ASSERT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
  clearModified();
  EXPECT_EQ(manager->renameDynamo(Bstr("q1"), Bstr("Q1")), S_OK);
  EXPECT_TRUE(modified());
  // The rename to Q1 succeeded and marked the model, yet the stored name keeps its old spelling. A
  // caller cannot change only the case of a name this way.
  EXPECT_EQ(read(dynamo.get(), &IFADynamo::get_Name), "q1");
  // The dynamo is found under the other spelling, and the object obtained before the rename shows
  // the new name.
  EXPECT_EQ(manager->renameDynamo(Bstr("Q1"), Bstr("Totals")), S_OK);
  EXPECT_EQ(read(dynamo.get(), &IFADynamo::get_Name), "Totals");
}

TEST_F(DynamosTest, EnumerationInInsertionOrderAndManagersKeepTheirCollection) {
  // The names are not in alphabetical order, so the result below tells insertion order from the
  // sorted order that pages have.
  for (const char* name : {"Zeta", "Alpha", "Mid"}) {
    ComPtr<IFADynamo> dynamo;
    ASSERT_EQ(dynamos()->Add(Bstr(name), dynamo.put()), S_OK);
  }
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(dynamos()->get__NewEnum(enumerator.put()), S_OK);
  std::vector<std::string> names;
  for (auto& dynamo : elementsOf<IFADynamo>(enumerator.get(), IID_IFADynamo))
    names.push_back(read(dynamo.get(), &IFADynamo::get_Name));
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));

  ComPtr<IFADynamoMgr> manager;
  ASSERT_EQ(model->get_DynamoMgr(manager.put()), S_OK);
  ComPtr<IFADynamoCollection> first;
  ComPtr<IFADynamoCollection> second;
  ASSERT_EQ(manager->get_Dynamos(first.put()), S_OK);
  ASSERT_EQ(manager->get_Dynamos(second.put()), S_OK);
  // Repeated calls on one manager return the same collection object, as with the script blocks.
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(first->Remove(Bstr("ALPHA")), S_OK);
  EXPECT_EQ(readInt(first.get(), &IFADynamoCollection::get_Count), 2);
  ASSERT_EQ(first->Clear(), S_OK);
  // Cleared after the list was emptied, so only the next Clear, which finds nothing to remove, can
  // set the flag again.
  clearModified();
  EXPECT_EQ(first->Clear(), S_OK);
  EXPECT_TRUE(modified());
}

}  // namespace
}  // namespace fgautomodel
