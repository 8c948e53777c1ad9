// Every member through IDispatch::Invoke, once by name and once by the DISPIDs the interfaces fix,
// checked against what the virtual table then reads; and the member tables that stand in for the
// type library.
#include <string>
#include <vector>

#include "AutoModelTestSupport.h"
#include "FATypeLib.h"
#include "platform/com/safearray.h"

namespace fgautomodel {
namespace {

// Runs each of its tests twice: with the parameter true, members are called by name, and with
// false by DISPID. Helpers take both the name and the number, so one test body serves both runs,
// and a wrong number shows up in the ByDispid run. They check the HRESULT and the variant type
// before handing out a result, and the tests then confirm the effects through the virtual tables.
class LateBoundTest : public AutoModelTest, public ::testing::WithParamInterface<bool> {
 protected:
  Late late(IDispatch* object) const { return Late(object, GetParam()); }

  // Calls or reads a member that returns an object; the object, with its own reference.
  ComPtr<IDispatch> objectFrom(const Late& on, bool isGet, const std::string& name, DISPID id,
                               std::vector<VARIANT> args = {}) const {
    LateResult out;
    // A property read and a method call are different kinds of Invoke, so the caller has to say
    // which the member is. Parts, for instance, is a property that takes an argument.
    if (isGet) {
      on.get(out, name, id, std::move(args));
    } else {
      on.call(out, name, id, std::move(args));
    }
    EXPECT_EQ(out.hr, S_OK) << name << ": " << out.description;
    EXPECT_EQ(out.value->vt, VT_DISPATCH) << name;
    ComPtr<IDispatch> object = on.object(out);
    EXPECT_TRUE(object) << name;
    return object;
  }
  // For calls whose result doesn't matter: anything returned stays in the local LateResult.
  void callOk(const Late& on, const std::string& name, DISPID id, std::vector<VARIANT> args = {}) const {
    LateResult out;
    on.call(out, name, id, std::move(args));
    EXPECT_EQ(out.hr, S_OK) << name << ": " << out.description;
  }
  void putOk(const Late& on, const std::string& name, DISPID id, VARIANT value) const {
    EXPECT_EQ(on.put(name, id, value), S_OK) << name;
  }
  size_t enumerated(const Late& on) const {
    LateResult out;
    on.get(out, "_NewEnum", DISPID_NEWENUM);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(out.value->vt, VT_UNKNOWN);
    // The variant is a union, and punkVal is meaningful only under VT_UNKNOWN. Returning 0 makes
    // the caller's count comparison fail instead of following a wrong pointer.
    if (out.value->vt != VT_UNKNOWN) return 0;
    return elementsOf<IDispatch>(out.value->punkVal, IID_IDispatch).size();
  }
};

// Builds two pages, a link and a condition, reading each value back as it goes. It then stores the
// model, removes a page and loads the file into a second model, so that the closing checks can
// tell the live model from the saved one.
TEST_P(LateBoundTest, ModelPagesAndLinks) {
  const Late m = late(model.get());
  ComPtr<IDispatch> pageList = objectFrom(m, true, "Pages", 3);
  const Late p = late(pageList.get());
  // Arguments are listed in declaration order: name, description, XPos, YPos. Positions keep 16
  // bits, so 70000 comes back as 70000 - 65536 = 4464, while -5 fits and is unchanged.
  ComPtr<IDispatch> start = objectFrom(p, false, "Add", 2, {str("Start"), str("first"), i4(70000), i4(-5)});
  const Late page = late(start.get());
  EXPECT_EQ(page.getInt("Left", 2), 4464);
  EXPECT_EQ(page.getInt("Top", 1), -5);
  putOk(page, "Top", 1, i4(7));
  putOk(page, "Left", 2, i4(8));
  EXPECT_EQ(page.getText("Name", 3), "Start");
  putOk(page, "Description", 4, str("second"));
  EXPECT_EQ(page.getText("Description", 4), "second");
  // No file name was ever given; it is the page name with ".htm" added.
  EXPECT_EQ(page.getText("HtmlFile", 5), "Start.htm");
  // Leaves out everything but the name, so the description must default to empty text and the
  // position to 0.
  ComPtr<IDispatch> end = objectFrom(p, false, "Add", 2, {str("End")});
  EXPECT_EQ(late(end.get()).getInt("Left", 2), 0);
  EXPECT_EQ(late(end.get()).getText("Description", 4), "");
  // Item is the default member, DISPID_VALUE, and finds "Start" from "start". A Top of 7 shows
  // that the object found reflects the value put through the earlier one.
  ComPtr<IDispatch> found = objectFrom(p, false, "Item", DISPID_VALUE, {str("start")});
  EXPECT_EQ(late(found.get()).getInt("Top", 1), 7);
  EXPECT_EQ(p.getInt("Count", 1), 2);
  EXPECT_EQ(enumerated(p), 2u);

  putOk(m, "EntryPage", 1, str("Start"));
  EXPECT_EQ(m.getText("EntryPage", 1), "Start");
  putOk(m, "ExitPage", 4, str("End"));
  EXPECT_EQ(m.getText("ExitPage", 4), "End");
  putOk(m, "ErrorPage", 10, str("End"));
  EXPECT_EQ(m.getText("ErrorPage", 10), "End");
  putOk(m, "ReportToRun", 13, str("r.rpt"));
  EXPECT_EQ(m.getText("ReportToRun", 13), "r.rpt");
  putOk(m, "Description", 16, str("app"));
  EXPECT_EQ(m.getText("Description", 16), "app");
  putOk(m, "Deployable", 11, boolean(VARIANT_FALSE));
  LateResult flag;
  m.get(flag, "Deployable", 11);
  // The type is checked as well as the value: a Boolean must arrive as VT_BOOL, not as an integer
  // that happens to be zero.
  EXPECT_EQ(flag.value->vt, VT_BOOL);
  EXPECT_EQ(flag.value->boolVal, VARIANT_FALSE);
  LateResult dirty;
  m.get(dirty, "Modified", 14);
  // The flag is set by the changes made so far, and VARIANT_TRUE is -1, not 1.
  EXPECT_EQ(dirty.value->boolVal, VARIANT_TRUE);

  ComPtr<IDispatch> linkList = objectFrom(m, true, "Links", 5);
  const Late l = late(linkList.get());
  ComPtr<IDispatch> link = objectFrom(l, false, "Add", 2, {str("Start"), str("End")});
  EXPECT_EQ(late(link.get()).getText("FromPage", 1), "Start");
  EXPECT_EQ(late(link.get()).getText("ToPage", 2), "End");
  ComPtr<IDispatch> condition = objectFrom(late(link.get()), true, "Condition", 3);
  const Late e = late(condition.get());
  // The fourth argument is left out, so x gets the default AND. The OR passed with y in the next
  // call would join a third part, which is why the text contains no OR.
  callOk(e, "AddRelationalExpr", 1, {str("x"), i4(efaGreaterThan), str("5")});
  callOk(e, "AddRelationalExpr", 1, {str("y"), i4(efaEqual), str("1"), i4(efaOr)});
  EXPECT_EQ(e.getText("Text", 3), "x > 5 AND y = 1");
  ComPtr<IDispatch> part = objectFrom(e, true, "Parts", 4, {i4(2)});
  const Late pt = late(part.get());
  EXPECT_EQ(pt.getText("variable", 1), "y");
  EXPECT_EQ(pt.getInt("relationalOp", 2), efaEqual);
  EXPECT_EQ(pt.getText("value", 3), "1");
  EXPECT_EQ(pt.getInt("logicalOp", 4), efaOr);
  // The part is a detached copy, so these writes don't touch the condition, and an operator code
  // of 99 is taken without complaint.
  putOk(pt, "variable", 1, str("z"));
  putOk(pt, "relationalOp", 2, i4(99));
  putOk(pt, "value", 3, str("2"));
  putOk(pt, "logicalOp", 4, i4(0));
  EXPECT_EQ(pt.getInt("relationalOp", 2), 99);
  // A link is identified by its two page names together, again without regard to case.
  EXPECT_TRUE(objectFrom(l, false, "Item", DISPID_VALUE, {str("start"), str("end")}));
  EXPECT_EQ(l.getInt("Count", 1), 1);
  EXPECT_EQ(enumerated(l), 1u);
  // Removing a link that doesn't exist succeeds and changes nothing.
  callOk(l, "Remove", 3, {str("No"), str("Such")});

  LateResult names;
  m.call(names, "GetPagesFrom", 6, {str("Start")});
  ASSERT_EQ(names.hr, S_OK);
  ASSERT_EQ(names.value->vt, VT_ARRAY | VT_BSTR);
  int32_t upper = -1;
  EXPECT_EQ(SafeArrayGetUBound(names.value->parray, 1, &upper), S_OK);
  // The array holds one name, since Start has a single outgoing link. SafeArrayGetUBound gives the
  // last index rather than the count, and the array starts at 0, so 0 is right.
  EXPECT_EQ(upper, 0);
  // Drops the one link, which accounts for the link count of 0 checked at the end.
  callOk(m, "RemoveLinksFrom", 17, {str("Start")});
  callOk(m, "RenamePage", 7, {str("End"), str("Finish")});
  // Stored after the rename but before "Finish" is removed. The order matters for the counts
  // below: the file has two pages, the live model one.
  callOk(m, "Store", 9, {str((root_ / "late.fgm").string())});
  callOk(p, "Remove", 3, {str("Finish")});
  ComPtr<IFAModel> other = newModel();
  callOk(late(other.get()), "Load", 8, {str((root_ / "late.fgm").string())});

  // What the calls did, read through the virtual table.
  ComPtr<IFAPage> viaTable;
  // The page still has the description and Left put late-bound, so both routes reach the same
  // data.
  ASSERT_EQ(pages()->Item(Bstr("Start"), viaTable.put()), S_OK);
  EXPECT_EQ(read(viaTable.get(), &IFAPage::get_Description), "second");
  EXPECT_EQ(readInt(viaTable.get(), &IFAPage::get_Left), 8);
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 1);
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 0);
  ComPtr<IFAPageCollection> loadedPages;
  ASSERT_EQ(other->get_Pages(loadedPages.put()), S_OK);
  // The second model has both pages, including the one removed from the first after storing.
  EXPECT_EQ(readInt(loadedPages.get(), &IFAPageCollection::get_Count), 2);
  ComPtr<IFAPage> finish;
  ASSERT_EQ(loadedPages->Item(Bstr("Finish"), finish.put()), S_OK);
  EXPECT_TRUE(finish);
}

// Takes script blocks and then dynamos through their life late-bound, and uses the virtual tables
// to confirm that both collections end up empty.
TEST_P(LateBoundTest, ScriptBlocksAndDynamos) {
  const Late m = late(model.get());
  ComPtr<IDispatch> scripts = objectFrom(m, true, "ScriptMgr", 12);
  ComPtr<IDispatch> blockList = objectFrom(late(scripts.get()), true, "ScriptBlocks", 1);
  const Late b = late(blockList.get());
  // The index is left out and defaults to 1, the first position.
  ComPtr<IDispatch> first = objectFrom(b, false, "Add", 2);
  putOk(late(first.get()), "Script", 2, str("SET A"));
  EXPECT_EQ(late(first.get()).getText("Script", 2), "SET A");
  ComPtr<IDispatch> condition = objectFrom(late(first.get()), true, "Condition", 1);
  callOk(late(condition.get()), "AddRelationalExpr", 1, {str("k"), i4(efaLessThan), str("3"), i4(efaAnd)});
  callOk(late(condition.get()), "Clear", 2);
  // Index 2 is one past the only block, so the new block goes to the end.
  ComPtr<IDispatch> second = objectFrom(b, false, "Add", 2, {i4(2)});
  putOk(late(second.get()), "Script", 2, str("SET B"));
  EXPECT_EQ(b.getInt("Count", 1), 2);
  // Moves "SET A" from place 1 to place 2, and "SET B" slides down to place 1, where the next
  // lines find it.
  callOk(b, "Move", 5, {i4(1), i4(2)});
  ComPtr<IDispatch> atOne = objectFrom(b, false, "Item", DISPID_VALUE, {i4(1)});
  EXPECT_EQ(late(atOne.get()).getText("Script", 2), "SET B");
  EXPECT_EQ(enumerated(b), 2u);
  // Takes away "SET B", now first, and leaves "SET A" for Clear to remove.
  callOk(b, "Remove", 4, {i4(1)});
  EXPECT_EQ(b.getInt("Count", 1), 1);
  callOk(b, "Clear", 3);
  EXPECT_EQ(readInt(blocks().get(), &IFAScriptBlockCollection::get_Count), 0);

  ComPtr<IDispatch> dynamoMgr = objectFrom(m, true, "DynamoMgr", 15);
  const Late d = late(dynamoMgr.get());
  ComPtr<IDispatch> dynamoList = objectFrom(d, true, "Dynamos", 1);
  const Late c = late(dynamoList.get());
  ComPtr<IDispatch> dynamo = objectFrom(c, false, "Add", 2, {str("Q")});
  const Late dy = late(dynamo.get());
  // In DISPID order. The properties are numbered 2 to 11, so the text for a DISPID is at id - 2;
  // Password, with DISPID 5, is at index 3.
  const char* texts[] = {"Description", "DSN",        "UserID",     "Password",   "ConnectString",
                         "SQL",         "DataHeader", "DataRowFmt", "DataFooter", "HttpHeader"};
  // All ten are written before any is read, and each value contains its property's name. Two
  // properties sharing storage, or a swapped DISPID, would therefore give a wrong text in the
  // second loop.
  for (DISPID id = 2; id <= 11; ++id) putOk(dy, texts[id - 2], id, str(std::string("v") + texts[id - 2]));
  for (DISPID id = 2; id <= 11; ++id) EXPECT_EQ(dy.getText(texts[id - 2], id), std::string("v") + texts[id - 2]);
  callOk(d, "renameDynamo", 2, {str("Q"), str("R")});
  // The object obtained before the rename stays attached to its dynamo and reports the new name.
  EXPECT_EQ(dy.getText("Name", 1), "R");
  EXPECT_TRUE(objectFrom(c, false, "Item", DISPID_VALUE, {str("r")}));
  EXPECT_EQ(c.getInt("Count", 1), 1);
  EXPECT_EQ(enumerated(c), 1u);
  ComPtr<IFADynamo> viaTable;
  ASSERT_EQ(dynamos()->Item(Bstr("R"), viaTable.put()), S_OK);
  EXPECT_EQ(read(viaTable.get(), &IFADynamo::get_SQL), "vSQL");
  callOk(c, "Remove", 3, {str("R")});
  // The collection is empty already after the Remove, so this also shows that Clear succeeds with
  // nothing to clear.
  callOk(c, "Clear", 4);
  EXPECT_EQ(readInt(dynamos().get(), &IFADynamoCollection::get_Count), 0);
}

INSTANTIATE_TEST_SUITE_P(ByNameAndByDispid, LateBoundTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Supplies the suffix of the test names, so a failure report says which
                           // way of calling broke.
                           return std::string(info.param ? "ByName" : "ByDispid");
                         });

// The member tables, written out: name, DISPID, kind, parameters (name=default), hidden flag and
// help string, in virtual-table order.
std::vector<std::string> dump(const platform::DispInterface& table) {
  // Turns a table into one line of text for each member, so that a mismatch can be read in the
  // test output. For example, a method with DISPID 2 and an optional index becomes: Add 2 method
  // (Index=1) "Add an empty ScriptBlock".
  std::vector<std::string> lines;
  for (const platform::DispMember& member : table.members) {
    std::string line = std::string(member.name) + " " + std::to_string(member.id) + " " +
                       (member.kind == DISPATCH_PROPERTYGET   ? "get"
                        : member.kind == DISPATCH_PROPERTYPUT ? "put"
                                                              : "method");
    line += " (";
    for (size_t i = 0; i < member.params.size(); ++i) {
      const platform::DispParam& param = member.params[i];
      if (i > 0) line += ",";
      // A null parameter name is printed as nothing, because appending a null pointer to a string
      // is undefined.
      line += param.name != nullptr ? param.name : "";
      // The default value is read only when the flag says there is one. A default of empty text
      // shows as a bare equals sign, as in "Description=".
      if (param.flags & platform::PARAMFLAG_FHASDEFAULT) line += std::string("=") + param.defaultValue;
    }
    line += ")";
    if (member.hidden) line += " hidden";
    line += " \"" + std::string(member.helpString) + "\"";
    lines.push_back(line);
  }
  return lines;
}

using Dump = std::vector<std::string>;

TEST(MemberTables, ModelAndCollections) {
  // The whole list is compared, so a member that is added, dropped or moved fails the test as
  // surely as a changed DISPID. A property that can be read and written takes two lines with the
  // same DISPID, one for get and one for put.
  EXPECT_EQ(dump(kFAModelTable),
            (Dump{"EntryPage 1 get () \"property EntryPage\"",
                  "EntryPage 1 put () \"property EntryPage\"",
                  "Pages 3 get () \"property Pages\"",
                  "ExitPage 4 get () \"property ExitPage\"",
                  "ExitPage 4 put () \"property ExitPage\"",
                  "Links 5 get () \"property Links\"",
                  "GetPagesFrom 6 method (PageName) \"method GetPagesFrom\"",
                  "RenamePage 7 method (PageName,NewName) \"Rename the specified page.\"",
                  "Load 8 method (FileName) \"Load the model from a file.\"",
                  "Store 9 method (FileName) \"Store the model using the specified filename\"",
                  "ErrorPage 10 get () \"property ErrorPage\"",
                  "ErrorPage 10 put () \"property ErrorPage\"",
                  "Deployable 11 get () \"property Deployable\"",
                  "Deployable 11 put () \"property Deployable\"",
                  "ScriptMgr 12 get () \"property ScriptMgr\"",
                  "ReportToRun 13 get () \"property ReportToRun\"",
                  "ReportToRun 13 put () \"property ReportToRun\"",
                  "Modified 14 get () \"If this property is true then the model has been modified\"",
                  "DynamoMgr 15 get () \"property DynamoMgr\"",
                  "Description 16 get () \"property Description\"",
                  "Description 16 put () \"property Description\"",
                  "RemoveLinksFrom 17 method (PageName) \"method RemoveLinksFrom\""}));
  // The lines follow the table, not the numbers: _NewEnum, with DISPID -4, comes last. The
  // defaults shown for Add are what late-bound callers get when they leave those arguments out.
  EXPECT_EQ(dump(kFAPageCollectionTable),
            (Dump{"Item 0 method (PageName) \"method Item\"", "Count 1 get () \"property Count\"",
                  "Add 2 method (PageName,Description=,XPos=0,YPos=0) \"method Add\"",
                  "Remove 3 method (PageName) \"method Remove\"", "_NewEnum -4 get () \"property _NewEnum\""}));
  EXPECT_EQ(dump(kFAPageTable),
            (Dump{"Top 1 get () \"property Top\"", "Top 1 put () \"property Top\"", "Left 2 get () \"property Left\"",
                  "Left 2 put () \"property Left\"", "Name 3 get () \"property Name\"",
                  "Description 4 get () \"property Description\"", "Description 4 put () \"property Description\"",
                  "HtmlFile 5 get () \"property HtmlFile\""}));
  EXPECT_EQ(dump(kFALinkCollectionTable),
            (Dump{"Item 0 method (FromPage,ToPage) \"method Item\"", "Count 1 get () \"property Count\"",
                  "Add 2 method (FromPage,ToPage) \"method Add\"",
                  "Remove 3 method (FromPage,ToPage) \"method Remove\"", "_NewEnum -4 get () \"property _NewEnum\""}));
  EXPECT_EQ(dump(kFALinkTable), (Dump{"FromPage 1 get () \"property FromPage\"", "ToPage 2 get () \"property ToPage\"",
                                      "Condition 3 get () \"property Condition\""}));
}

TEST(MemberTables, ConditionsScriptsAndDynamos) {
  // The default of 1 for logicalOp is the AND that a late-bound call gets without a fourth
  // argument. Parts is the one member in these tables that is marked hidden.
  EXPECT_EQ(dump(kFAExpressionTable),
            (Dump{"AddRelationalExpr 1 method (variable,relationalOp,value,logicalOp=1) \"method AddRelationalExpr\"",
                  "Clear 2 method () \"method Clear\"", "Text 3 get () \"The string representation of the expression\"",
                  "Parts 4 get (Index) hidden \"property Parts\""}));
  // Member names begin with a small letter while their help strings begin with a capital. Name
  // lookup ignores case, but this comparison doesn't.
  EXPECT_EQ(dump(kFAExpressionPartTable),
            (Dump{"variable 1 get () \"property Variable\"", "variable 1 put () \"property Variable\"",
                  "relationalOp 2 get () \"property RelationalOp\"", "relationalOp 2 put () \"property RelationalOp\"",
                  "value 3 get () \"property Value\"", "value 3 put () \"property Value\"",
                  "logicalOp 4 get () \"property LogicalOp\"", "logicalOp 4 put () \"property LogicalOp\""}));
  EXPECT_EQ(dump(kFAScriptMgrTable), (Dump{"ScriptBlocks 1 get () \"property ScriptBlocks\""}));
  EXPECT_EQ(dump(kFAScriptBlockCollectionTable),
            (Dump{"Item 0 method (Index) \"method Item\"", "Count 1 get () \"property Count\"",
                  "Add 2 method (Index=1) \"Add an empty ScriptBlock\"", "Clear 3 method () \"method Clear\"",
                  "Remove 4 method (Index) \"method Remove\"", "Move 5 method (CurrentIndex,NewIndex) \"method Move\"",
                  "_NewEnum -4 get () \"property _NewEnum\""}));
  EXPECT_EQ(dump(kFAScriptBlockTable),
            (Dump{"Condition 1 get () \"property Condition\"", "Script 2 get () \"property Script\"",
                  "Script 2 put () \"property Script\""}));
  EXPECT_EQ(dump(kFADynamoMgrTable), (Dump{"Dynamos 1 get () \"property Dynamos\"",
                                           "renameDynamo 2 method (DynamoName,NewName) \"method renameDynamo\""}));
  EXPECT_EQ(dump(kFADynamoCollectionTable),
            (Dump{"Item 0 method (DynamoName) \"method Item\"", "Count 1 get () \"property Count\"",
                  "Add 2 method (DynamoName) \"method Add\"", "Remove 3 method (DynamoName) \"method Remove\"",
                  "Clear 4 method () \"method Clear\"", "_NewEnum -4 get () \"property _NewEnum\""}));
  // Name has a get and no put, since a dynamo is renamed through the manager's renameDynamo. The
  // other ten properties follow one pattern, so their lines are generated: 1 + 10 * 2 = 21 in all.
  Dump dynamo{"Name 1 get () \"property Name\""};
  DISPID id = 2;
  for (const char* name : {"Description", "DSN", "UserID", "Password", "ConnectString", "SQL", "DataHeader",
                           "DataRowFmt", "DataFooter", "HttpHeader"}) {
    dynamo.push_back(std::string(name) + " " + std::to_string(id) + " get () \"property " + name + "\"");
    dynamo.push_back(std::string(name) + " " + std::to_string(id) + " put () \"property " + name + "\"");
    // Advances once for each property, not for each line, because get and put share a DISPID.
    ++id;
  }
  EXPECT_EQ(dump(kFADynamoTable), dynamo);
}

TEST(MemberTables, TypeLibraryIdentityAndOrder) {
  EXPECT_STREQ(kFGAUTOMODELLib.name, "FGAUTOMODELLib");
  EXPECT_EQ(platform::guidToString(*kFGAUTOMODELLib.libid), "{7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}");
  EXPECT_EQ(kFGAUTOMODELLib.majorVersion, 1);
  EXPECT_EQ(kFGAUTOMODELLib.minorVersion, 0);
  EXPECT_EQ(kFGAUTOMODELLib.lcid, 0u);
  EXPECT_STREQ(kFGAUTOMODELLib.helpString, "Fieldgate Type Library 1.0");
  std::vector<std::string> order;
  for (const platform::TypeLibInterface& entry : kFGAUTOMODELLib.interfaces) {
    order.push_back(entry.table->name);
    // Masking and comparing with the full constant demands that every bit of it is set; a plain
    // non-zero test would pass with just one.
    EXPECT_EQ(entry.flags & platform::kDualInterfaceFlags, platform::kDualInterfaceFlags) << entry.table->name;
    // An equality of two conditions: the expression part's interface must be hidden, and no other
    // may be.
    EXPECT_EQ((entry.flags & platform::TYPEFLAG_FHIDDEN) != 0, entry.table == &kFAExpressionPartTable);
  }
  // The sequence of the interfaces in the library is checked too, so a new interface has to be
  // added here in its right place.
  EXPECT_EQ(order,
            (std::vector<std::string>{"IFAModel", "IFAPageCollection", "IFAPage", "IFALinkCollection", "IFALink",
                                      "IFAExpression", "IFAExpressionPart", "IFAScriptMgr", "IFAScriptBlockCollection",
                                      "IFAScriptBlock", "IFADynamoMgr", "IFADynamoCollection", "IFADynamo"}));
  EXPECT_STREQ(kFAModelTable.helpString, "Fieldgate Model Interface");
  EXPECT_STREQ(kFAScriptMgrTable.helpString, "Fieldgate ScriptManager Interface");
  // Asserted rather than expected, because the lines below index both entries.
  ASSERT_EQ(kFGAUTOMODELLib.enums.size(), 2u);
  EXPECT_EQ(platform::guidToString(*kFGAUTOMODELLib.enums[0].guid), "{389BD2FE-986B-4F35-A02C-659AF79E56C1}");
  EXPECT_STREQ(kFGAUTOMODELLib.enums[0].helpString, "FARelationalOp enum");
  EXPECT_EQ(kFGAUTOMODELLib.enums[0].values.size(), 6u);
  EXPECT_EQ(platform::guidToString(*kFGAUTOMODELLib.enums[1].guid), "{4AF8A8A1-BC13-40C6-A282-10C37FD48E02}");
  EXPECT_EQ(kFGAUTOMODELLib.enums[1].values.size(), 2u);
}

using NamedArgumentsTest = AutoModelTest;

TEST_F(NamedArgumentsTest, ParameterNamesResolveAndNamedArgumentsLandInPlace) {
  ComPtr<IFAPageCollection> list = pages();
  // The first entry is the member and the rest are its parameters. Their case differs from the
  // declared names on purpose, as lookup ignores it. GetIDsOfNames takes non-const strings, hence
  // the casts.
  OLECHAR* names[] = {const_cast<OLECHAR*>(u"add"), const_cast<OLECHAR*>(u"YPos"), const_cast<OLECHAR*>(u"pagename")};
  DISPID ids[3] = {};
  ASSERT_EQ(list->GetIDsOfNames(IID_NULL, names, 3, LOCALE_USER_DEFAULT, ids), S_OK);
  EXPECT_EQ(ids[0], 2);
  // A parameter's identifier is its position counted from 0: PageName 0, Description 1, XPos 2,
  // YPos 3.
  EXPECT_EQ(ids[1], 3);
  EXPECT_EQ(ids[2], 0);
  // Add(YPos:=9, PageName:="N"): named arguments in any order, the rest by default.
  VARIANT args[2] = {i4(9), str("N")};
  // Labels args entry by entry: 3 says that the 9 is YPos, and 0 that "N" is PageName.
  DISPID named[2] = {3, 0};
  // The two counts are all arguments and named arguments. They are equal here, so nothing is
  // passed by position.
  DISPPARAMS params = {args, named, 2, 2};
  platform::Variant result;
  ASSERT_EQ(list->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  // The caller still owns its arguments after Invoke, so the string has to be freed here. The
  // integer beside it holds nothing to release.
  VariantClear(&args[1]);
  ComPtr<IFAPage> page;
  ASSERT_EQ(list->Item(Bstr("N"), page.put()), S_OK);
  // YPos arrives as Top although it was passed first, and XPos, which was left out, gives a Left
  // of 0.
  EXPECT_EQ(readInt(page.get(), &IFAPage::get_Top), 9);
  EXPECT_EQ(readInt(page.get(), &IFAPage::get_Left), 0);
  // Names must match in full: RenamePage exists, but its beginning alone isn't found.
  OLECHAR* unknown[] = {const_cast<OLECHAR*>(u"Rename")};
  EXPECT_EQ(model->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
}

}  // namespace
}  // namespace fgautomodel
