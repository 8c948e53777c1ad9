// A model built through the automation objects, stored, and loaded into a new model object
// comes back item by item; the file the server writes is the one the model libraries read.
#include <fstream>
#include <string>
#include <vector>

#include "../../../libraries/fgModel/tests/ModelTestSupport.h"
#include "AutoModelTestSupport.h"
#include "CFCStringLogErrorHandler.h"
#include "UFGFileInput.h"

namespace fgautomodel {
namespace {

using Lines = std::vector<std::string>;

// Flattens a model into lines of text, so that two models can be compared as lists. The same lines
// are also compared with those of fgtest::describe, so wording and order must be kept in step with
// that function. Conditions are read part by part from index 1 until a null part marks the end,
// which get_Parts reports with S_OK. The tests store a model, read the file back both through the
// automation objects and directly through the model library, and expect equal results, including
// equal messages for a damaged file.
std::string describeCondition(IFAExpression* condition) {
  std::string text;
  for (int32_t index = 1;; ++index) {
    ComPtr<IFAExpressionPart> part;
    EXPECT_EQ(condition->get_Parts(index, part.put()), S_OK);
    if (!part) break;
    FARelationalOp relational = efaEqual;
    FALogicalOp logical = efaAnd;
    part->get_relationalOp(&relational);
    part->get_logicalOp(&logical);
    text += "(" + read(part.get(), &IFAExpressionPart::get_variable) + "," + std::to_string(relational) + "," +
            read(part.get(), &IFAExpressionPart::get_value) + "," + std::to_string(logical) + ")";
  }
  return text;
}

// What the model object shows, in the lines the model library's tests describe a model with
// (all but the revision, which the interface does not show).
Lines describe(IFAModel* model) {
  Lines lines;
  VARIANT_BOOL deployable = 0;
  EXPECT_EQ(model->get_Deployable(&deployable), S_OK);
  // VARIANT_TRUE is -1, so the value is compared and written as 1 or 0 instead of being printed as
  // it is.
  lines.push_back("deployable " + std::to_string(deployable == VARIANT_TRUE ? 1 : 0));
  lines.push_back("entry [" + read(model, &IFAModel::get_EntryPage) + "] exit [" +
                  read(model, &IFAModel::get_ExitPage) + "] error [" + read(model, &IFAModel::get_ErrorPage) + "]");
  lines.push_back("report [" + read(model, &IFAModel::get_ReportToRun) + "] description [" +
                  read(model, &IFAModel::get_Description) + "]");
  ComPtr<IFAPageCollection> pages;
  EXPECT_EQ(model->get_Pages(pages.put()), S_OK);
  ComPtr<IUnknown> enumerator;
  EXPECT_EQ(pages->get__NewEnum(enumerator.put()), S_OK);
  // Pages are enumerated by name, so the model of build() lists Done, Order, Start whatever the
  // order of adding. The first page added shows as page [Start] 10,-20 followed by its
  // description.
  for (auto& page : elementsOf<IFAPage>(enumerator.get(), IID_IFAPage)) {
    lines.push_back("page [" + read(page.get(), &IFAPage::get_Name) + "] " +
                    std::to_string(readInt(page.get(), &IFAPage::get_Left)) + "," +
                    std::to_string(readInt(page.get(), &IFAPage::get_Top)) + " [" +
                    read(page.get(), &IFAPage::get_Description) + "]");
  }
  ComPtr<IFALinkCollection> links;
  EXPECT_EQ(model->get_Links(links.put()), S_OK);
  EXPECT_EQ(links->get__NewEnum(enumerator.put()), S_OK);
  for (auto& link : elementsOf<IFALink>(enumerator.get(), IID_IFALink)) {
    ComPtr<IFAExpression> condition;
    EXPECT_EQ(link->get_Condition(condition.put()), S_OK);
    // The condition goes on the link's own line. Its operators are written as enumeration numbers,
    // so a link without a condition ends in a blank.
    lines.push_back("link " + read(link.get(), &IFALink::get_FromPage) + ">" + read(link.get(), &IFALink::get_ToPage) +
                    " " + describeCondition(condition.get()));
  }
  ComPtr<IFAScriptMgr> scripts;
  EXPECT_EQ(model->get_ScriptMgr(scripts.put()), S_OK);
  ComPtr<IFAScriptBlockCollection> blocks;
  EXPECT_EQ(scripts->get_ScriptBlocks(blocks.put()), S_OK);
  EXPECT_EQ(blocks->get__NewEnum(enumerator.put()), S_OK);
  for (auto& block : elementsOf<IFAScriptBlock>(enumerator.get(), IID_IFAScriptBlock)) {
    ComPtr<IFAExpression> condition;
    EXPECT_EQ(block->get_Condition(condition.put()), S_OK);
    // A script can contain line breaks, so one entry may span several printed lines. It still
    // counts as one element when lists are compared.
    lines.push_back("block " + describeCondition(condition.get()) + " [" +
                    read(block.get(), &IFAScriptBlock::get_Script) + "]");
  }
  ComPtr<IFADynamoMgr> dynamoMgr;
  EXPECT_EQ(model->get_DynamoMgr(dynamoMgr.put()), S_OK);
  ComPtr<IFADynamoCollection> dynamos;
  EXPECT_EQ(dynamoMgr->get_Dynamos(dynamos.put()), S_OK);
  EXPECT_EQ(dynamos->get__NewEnum(enumerator.put()), S_OK);
  for (auto& d : elementsOf<IFADynamo>(enumerator.get(), IID_IFADynamo)) {
    IFADynamo* p = d.get();
    // The fields have a fixed order with bars between them, so a value that lands in the wrong
    // field changes the line.
    lines.push_back("dynamo [" + read(p, &IFADynamo::get_Name) + "|" + read(p, &IFADynamo::get_Description) + "|" +
                    read(p, &IFADynamo::get_DSN) + "|" + read(p, &IFADynamo::get_UserID) + "|" +
                    read(p, &IFADynamo::get_Password) + "|" + read(p, &IFADynamo::get_ConnectString) + "|" +
                    read(p, &IFADynamo::get_SQL) + "|" + read(p, &IFADynamo::get_DataHeader) + "|" +
                    read(p, &IFADynamo::get_DataRowFmt) + "|" + read(p, &IFADynamo::get_DataFooter) + "|" +
                    read(p, &IFADynamo::get_HttpHeader) + "]");
  }
  return lines;
}

class RoundTripTest : public AutoModelTest {
 protected:
  // A small application with something in every field.
  void build() {
    // The description holds UTF-8 bytes beyond ASCII, and the top position is negative, so both
    // encoding and sign have to survive the file.
    addPage("Start", "Welcome \xC3\xA9t\xC3\xA9", 10, -20);
    // These are the limits of a signed 16-bit position, the largest and smallest values that are
    // kept without being narrowed.
    addPage("Order", "", 32767, -32768);
    addPage("Done", "last");
    // Written in another case than the page's own name; whatever the model shows for it must be
    // the same after loading.
    ASSERT_EQ(model->put_EntryPage(Bstr("start")), S_OK);
    ASSERT_EQ(model->put_ExitPage(Bstr("Done")), S_OK);
    ASSERT_EQ(model->put_ErrorPage(Bstr("Order")), S_OK);
    ASSERT_EQ(model->put_ReportToRun(Bstr("reports/orders.rpt")), S_OK);
    ASSERT_EQ(model->put_Description(Bstr("Order entry")), S_OK);
    ASSERT_EQ(model->put_Deployable(VARIANT_FALSE), S_OK);
    ComPtr<IFAExpression> condition;
    // The link object is a temporary that ends with this statement, while its condition is used on
    // the next lines. The condition must therefore stay usable without the object it came from.
    ASSERT_EQ(addLink("Start", "Order")->get_Condition(condition.put()), S_OK);
    // Two parts with different joining operators. The operator of the last part joins nothing, but
    // it is described as well and so has to be stored.
    ASSERT_EQ(condition->AddRelationalExpr(Bstr("qty"), efaGreaterThanEqual, Bstr("10"), efaOr), S_OK);
    ASSERT_EQ(condition->AddRelationalExpr(Bstr("kind"), efaNotEqual, Bstr("x"), efaAnd), S_OK);
    addLink("Start", "Done");
    addLink("Order", "Done");
    ComPtr<IFAScriptBlock> block;
    ASSERT_EQ(blocks()->Add(1, block.put()), S_OK);
    // The carriage return and line feed inside the script must come back unchanged.
    ASSERT_EQ(block->put_Script(Bstr("SET A\r\nSET B")), S_OK);
    ASSERT_EQ(block->get_Condition(condition.put()), S_OK);
    ASSERT_EQ(condition->AddRelationalExpr(Bstr("qty"), efaLessThan, Bstr("3"), efaAnd), S_OK);
    // This second block gets neither script nor condition, to show that an empty block is not
    // dropped on the way.
    ASSERT_EQ(blocks()->Add(2, block.put()), S_OK);
    ComPtr<IFADynamo> dynamo;
    ASSERT_EQ(dynamos()->Add(Bstr("items"), dynamo.put()), S_OK);
    int n = 0;
    // Walks the ten setters and gives each its own text, field 0 to field 9, so that two swapped
    // fields cannot go unnoticed.
    for (auto put : {&IFADynamo::put_Description, &IFADynamo::put_DSN, &IFADynamo::put_UserID, &IFADynamo::put_Password,
                     &IFADynamo::put_ConnectString, &IFADynamo::put_SQL, &IFADynamo::put_DataHeader,
                     &IFADynamo::put_DataRowFmt, &IFADynamo::put_DataFooter, &IFADynamo::put_HttpHeader})
      ASSERT_EQ((dynamo.get()->*put)(Bstr("field " + std::to_string(n++))), S_OK);
    // A dynamo with nothing but a name, the counterpart of the fully filled one.
    ASSERT_EQ(dynamos()->Add(Bstr("empty"), dynamo.put()), S_OK);
  }
};

TEST_F(RoundTripTest, StoredModelLoadsBackItemByItem) {
  build();
  const Lines built = describe(model.get());
  // 3 lines for the model itself, 3 pages, 3 links, 2 blocks and 2 dynamos make 13. A failed
  // assertion inside build() leaves only that function, so this count also catches a model that
  // was built halfway.
  ASSERT_EQ(built.size(), 13u);
  EXPECT_TRUE(modified());
  const std::string file = (root_ / "app.fgm").string();
  ASSERT_EQ(model->Store(Bstr(file)), S_OK);
  // A successful store clears the flag that building the model had set.
  EXPECT_FALSE(modified());

  ComPtr<IFAModel> loaded = newModel();
  ASSERT_EQ(loaded->Load(Bstr(file)), S_OK);
  EXPECT_EQ(describe(loaded.get()), built);

  // The model library reads the same file to the same items.
  auto direct = fgtest::newModel();
  CFCStringLogErrorHandler handler;
  ASSERT_TRUE(UFGFileInput::load(file, *direct, handler)) << handler.getErrorMsg();
  Lines library = fgtest::describe(*direct);
  // The library's description begins with the revision, which the interface does not show. It is
  // checked here and then dropped, so that the remaining lines match one to one.
  EXPECT_EQ(library.front(), "revision 1") << "the store raised the revision";
  library.erase(library.begin());
  EXPECT_EQ(library, built);
}

TEST_F(RoundTripTest, DamagedFileFailsWithTheReadersCollectedMessages) {
  const std::string file = (root_ / "damaged.fgm").string();
  build();
  ASSERT_EQ(model->Store(Bstr(file)), S_OK);
  std::string bytes;
  {
    // The inner block closes the stream before the file is written again.
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bytes.resize(bytes.size() / 2);  // cut inside the body
  { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; }

  CFCStringLogErrorHandler expected;
  auto direct = fgtest::newModel();
  // The library reads the damaged file first, and its collected messages become the expected text.
  // The test thus does not depend on their wording.
  ASSERT_FALSE(UFGFileInput::load(file, *direct, expected));

  ComPtr<IFAModel> loaded = newModel();
  EXPECT_EQ(loaded->Load(Bstr(file)), E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_FALSE(error.description.empty());
  EXPECT_EQ(error.description, expected.getErrorMsg());
  EXPECT_EQ(error.guid, IID_IFAModel);
  // Starts as true, so that the false expected below must have been written by the call. A failed
  // load does not leave the model marked as modified.
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(loaded->get_Modified(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // What the reader got before the cut stays.
  Lines partial = fgtest::describe(*direct);
  // Drops the revision line, as in the comparison of complete models.
  partial.erase(partial.begin());
  const Lines shown = describe(loaded.get());
  // Only the number of lines is compared here, not their text.
  EXPECT_EQ(shown.size(), partial.size());
}

TEST_F(RoundTripTest, HttpHeaderGoesIntoTheFile) {
  ComPtr<IFADynamo> dynamo;
  ASSERT_EQ(dynamos()->Add(Bstr("d"), dynamo.put()), S_OK);
  ASSERT_EQ(dynamo->put_HttpHeader(Bstr("Content-Type: text/plain")), S_OK);
  const std::string file = (root_ / "header.fgm").string();
  ASSERT_EQ(model->Store(Bstr(file)), S_OK);
  auto direct = fgtest::newModel();
  CFCStringLogErrorHandler handler;
  ASSERT_TRUE(UFGFileInput::load(file, *direct, handler));
  // Read through the library and not through a second automation object, which shows that the
  // header is in the file itself.
  EXPECT_EQ(direct->getDynamoMgr()->findDynamo("d")->getHttpHeader(), "Content-Type: text/plain");
}

}  // namespace
}  // namespace fgautomodel
