// The member tables of the server's interfaces, in place of its type library: names, DISPIDs,
// kinds, parameters with their defaults, help strings, in each interface's virtual-table order.
#include "FATypeLib.h"

#include "FGAUTOMODELLib.h"

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
// Plain input, which the caller must supply. Results are not listed as parameters; their type
// stands in the member row.
constexpr uint16_t kIn = platform::PARAMFLAG_FIN;
// Input that may be left out. The three flags belong together: FOPT allows the omission and
// FHASDEFAULT says that the row's last field holds the value to use instead.
constexpr uint16_t kOptional = platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOPT | platform::PARAMFLAG_FHASDEFAULT;

// The new value of a property put. It has no name because Automation passes it under the reserved
// DISPID_PROPERTYPUT, not by a name of its own. The string properties of the tables below share
// this row.
const DispParam kStringValue[] = {{nullptr, VT_BSTR, kIn, nullptr}};
// Shared by the model and the page collection, so renaming the parameter here changes it for
// clients of both that pass arguments by name.
const DispParam kPageNameParam[] = {{"PageName", VT_BSTR, kIn, nullptr}};
// Two strings of the same type, so nothing but the order tells old name from new in a call by
// position.
const DispParam kPageNameNewNameParams[] = {{"PageName", VT_BSTR, kIn, nullptr}, {"NewName", VT_BSTR, kIn, nullptr}};
const DispParam kFileNameParam[] = {{"FileName", VT_BSTR, kIn, nullptr}};
// VT_BOOL carries a VARIANT_BOOL, where true is -1, not 1; put_Deployable() depends on the exact
// value.
const DispParam kBoolValue[] = {{nullptr, VT_BOOL, kIn, nullptr}};
// VT_I4 is 32 bits wide, also for page positions, which the model keeps in 16 bits.
const DispParam kIntValue[] = {{nullptr, VT_I4, kIn, nullptr}};
// Defaults are written as text even for the integers. Optional parameters must come after the
// required ones, so a caller can stop early: Add with just a name places the page at 0, 0.
const DispParam kPageNameDescriptionXPosYPosParams[] = {{"PageName", VT_BSTR, kIn, nullptr}, {"Description", VT_BSTR, kOptional, ""}, {"XPos", VT_I4, kOptional, "0"}, {"YPos", VT_I4, kOptional, "0"}};
// A link has no name or index of its own; the ordered pair of pages identifies it, so swapping the
// two asks for another link.
const DispParam kFromPageToPageParams[] = {{"FromPage", VT_BSTR, kIn, nullptr}, {"ToPage", VT_BSTR, kIn, nullptr}};
// The operators travel as plain VT_I4 values, so the two enumerations further down document them
// but this row does not enforce them. Only logicalOp may be omitted, and then counts as 1.
const DispParam kVariableRelationalOpValueLogicalOpParams[] = {{"variable", VT_BSTR, kIn, nullptr}, {"relationalOp", VT_I4, kIn, nullptr}, {"value", VT_BSTR, kIn, nullptr}, {"logicalOp", VT_I4, kOptional, "1"}};
// Required, so Item and Remove cannot fall on a block by omission. The numbers count from 1.
const DispParam kIndexParam[] = {{"Index", VT_I4, kIn, nullptr}};
// Same name and type as above, but an omitted index means 1, which toModelIndex() turns into 0.
const DispParam kOptionalIndexParam[] = {{"Index", VT_I4, kOptional, "1"}};
// Both indexes count from 1 and both are required.
const DispParam kCurrentIndexNewIndexParams[] = {{"CurrentIndex", VT_I4, kIn, nullptr}, {"NewIndex", VT_I4, kIn, nullptr}};
const DispParam kDynamoNameNewNameParams[] = {{"DynamoName", VT_BSTR, kIn, nullptr}, {"NewName", VT_BSTR, kIn, nullptr}};
const DispParam kDynamoNameParam[] = {{"DynamoName", VT_BSTR, kIn, nullptr}};

// A property that can be written has two rows with the same name and DISPID, told apart by the
// kind: assigning EntryPage looks for id 1 with DISPATCH_PROPERTYPUT and so finds the second row.
// Ids are not row numbers; 2 is unused here. Clients may have ids compiled in, so a new member
// needs a fresh id, and its row must stand where its method stands in the interface. VT_EMPTY
// marks a member with no result.
const DispMember kFAModelMembers[] = {
    {"EntryPage", 1, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property EntryPage", dispThunk<&IFAModel::get_EntryPage>},
    {"EntryPage", 1, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property EntryPage", dispThunk<&IFAModel::put_EntryPage>},
    {"Pages", 3, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Pages", dispThunk<&IFAModel::get_Pages>},
    {"ExitPage", 4, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ExitPage", dispThunk<&IFAModel::get_ExitPage>},
    {"ExitPage", 4, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property ExitPage", dispThunk<&IFAModel::put_ExitPage>},
    {"Links", 5, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Links", dispThunk<&IFAModel::get_Links>},
    {"GetPagesFrom", 6, DISPATCH_METHOD, kPageNameParam, VT_VARIANT, false, "method GetPagesFrom", dispThunk<&IFAModel::GetPagesFrom>},
    {"RenamePage", 7, DISPATCH_METHOD, kPageNameNewNameParams, VT_EMPTY, false, "Rename the specified page.", dispThunk<&IFAModel::RenamePage>},
    {"Load", 8, DISPATCH_METHOD, kFileNameParam, VT_EMPTY, false, "Load the model from a file.", dispThunk<&IFAModel::Load>},
    {"Store", 9, DISPATCH_METHOD, kFileNameParam, VT_EMPTY, false, "Store the model using the specified filename", dispThunk<&IFAModel::Store>},
    {"ErrorPage", 10, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ErrorPage", dispThunk<&IFAModel::get_ErrorPage>},
    {"ErrorPage", 10, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property ErrorPage", dispThunk<&IFAModel::put_ErrorPage>},
    {"Deployable", 11, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "property Deployable", dispThunk<&IFAModel::get_Deployable>},
    {"Deployable", 11, DISPATCH_PROPERTYPUT, kBoolValue, VT_EMPTY, false, "property Deployable", dispThunk<&IFAModel::put_Deployable>},
    {"ScriptMgr", 12, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property ScriptMgr", dispThunk<&IFAModel::get_ScriptMgr>},
    {"ReportToRun", 13, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ReportToRun", dispThunk<&IFAModel::get_ReportToRun>},
    {"ReportToRun", 13, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property ReportToRun", dispThunk<&IFAModel::put_ReportToRun>},
    {"Modified", 14, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "If this property is true then the model has been modified", dispThunk<&IFAModel::get_Modified>},
    {"DynamoMgr", 15, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property DynamoMgr", dispThunk<&IFAModel::get_DynamoMgr>},
    {"Description", 16, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Description", dispThunk<&IFAModel::get_Description>},
    {"Description", 16, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Description", dispThunk<&IFAModel::put_Description>},
    {"RemoveLinksFrom", 17, DISPATCH_METHOD, kPageNameParam, VT_EMPTY, false, "method RemoveLinksFrom", dispThunk<&IFAModel::RemoveLinksFrom>},
};
// Name and HtmlFile have a get row alone, which makes them read-only to clients. Top and Left
// accept 32 bits but keep 16, as CFAPage does the narrowing.
const DispMember kFAPageMembers[] = {
    {"Top", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Top", dispThunk<&IFAPage::get_Top>},
    {"Top", 1, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, false, "property Top", dispThunk<&IFAPage::put_Top>},
    {"Left", 2, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Left", dispThunk<&IFAPage::get_Left>},
    {"Left", 2, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, false, "property Left", dispThunk<&IFAPage::put_Left>},
    {"Name", 3, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Name", dispThunk<&IFAPage::get_Name>},
    {"Description", 4, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Description", dispThunk<&IFAPage::get_Description>},
    {"Description", 4, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Description", dispThunk<&IFAPage::put_Description>},
    {"HtmlFile", 5, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property HtmlFile", dispThunk<&IFAPage::get_HtmlFile>},
};
// Two ids here are reserved by Automation. 0 is DISPID_VALUE, the default member, so Pages("Home")
// means Pages.Item("Home"); -4 is DISPID_NEWENUM, which For Each asks for. Changing either would
// break those forms while calls by name went on working.
const DispMember kFAPageCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kPageNameParam, VT_DISPATCH, false, "method Item", dispThunk<&IFAPageCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IFAPageCollection::get_Count>},
    {"Add", 2, DISPATCH_METHOD, kPageNameDescriptionXPosYPosParams, VT_DISPATCH, false, "method Add", dispThunk<&IFAPageCollection::Add>},
    {"Remove", 3, DISPATCH_METHOD, kPageNameParam, VT_EMPTY, false, "method Remove", dispThunk<&IFAPageCollection::Remove>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum", dispThunk<&IFAPageCollection::get__NewEnum>},
};
// There are no put rows: a link's ends are fixed once it is made, so redirecting one means
// removing it and adding another.
const DispMember kFALinkMembers[] = {
    {"FromPage", 1, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property FromPage", dispThunk<&IFALink::get_FromPage>},
    {"ToPage", 2, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ToPage", dispThunk<&IFALink::get_ToPage>},
    {"Condition", 3, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Condition", dispThunk<&IFALink::get_Condition>},
};
// Item, Add and Remove share one parameter list, so the pair that adds a link also finds and
// removes it.
const DispMember kFALinkCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kFromPageToPageParams, VT_DISPATCH, false, "method Item", dispThunk<&IFALinkCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IFALinkCollection::get_Count>},
    {"Add", 2, DISPATCH_METHOD, kFromPageToPageParams, VT_DISPATCH, false, "method Add", dispThunk<&IFALinkCollection::Add>},
    {"Remove", 3, DISPATCH_METHOD, kFromPageToPageParams, VT_EMPTY, false, "method Remove", dispThunk<&IFALinkCollection::Remove>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum", dispThunk<&IFALinkCollection::get__NewEnum>},
};
// Parts is the one property get in these tables that takes an argument, so clients read it as
// Parts(1). Text has no put row; the expression is changed through AddRelationalExpr and Clear.
const DispMember kFAExpressionMembers[] = {
    {"AddRelationalExpr", 1, DISPATCH_METHOD, kVariableRelationalOpValueLogicalOpParams, VT_EMPTY, false, "method AddRelationalExpr", dispThunk<&IFAExpression::AddRelationalExpr>},
    {"Clear", 2, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Clear", dispThunk<&IFAExpression::Clear>},
    {"Text", 3, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "The string representation of the expression", dispThunk<&IFAExpression::get_Text>},
    {"Parts", 4, DISPATCH_PROPERTYGET, kIndexParam, VT_DISPATCH, true, "property Parts", dispThunk<&IFAExpression::get_Parts>},
};
// Condition is read-only as a property, but what it returns is an expression object with its own
// members for changing the condition.
const DispMember kFAScriptBlockMembers[] = {
    {"Condition", 1, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Condition", dispThunk<&IFAScriptBlock::get_Condition>},
    {"Script", 2, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Script", dispThunk<&IFAScriptBlock::get_Script>},
    {"Script", 2, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Script", dispThunk<&IFAScriptBlock::put_Script>},
};
// The blocks are reached in two steps, ScriptMgr and then ScriptBlocks; this table adds nothing
// else.
const DispMember kFAScriptMgrMembers[] = {
    {"ScriptBlocks", 1, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property ScriptBlocks", dispThunk<&IFAScriptMgr::get_ScriptBlocks>},
};
// Blocks go by number, where pages go by name, so the Item, Add and Remove rows take an index. Add
// has the optional form: Add() and Add(1) mean the same. Move has no counterpart in the other
// collections, which are not addressed by position.
const DispMember kFAScriptBlockCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kIndexParam, VT_DISPATCH, false, "method Item", dispThunk<&IFAScriptBlockCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IFAScriptBlockCollection::get_Count>},
    {"Add", 2, DISPATCH_METHOD, kOptionalIndexParam, VT_DISPATCH, false, "Add an empty ScriptBlock", dispThunk<&IFAScriptBlockCollection::Add>},
    {"Clear", 3, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Clear", dispThunk<&IFAScriptBlockCollection::Clear>},
    {"Remove", 4, DISPATCH_METHOD, kIndexParam, VT_EMPTY, false, "method Remove", dispThunk<&IFAScriptBlockCollection::Remove>},
    {"Move", 5, DISPATCH_METHOD, kCurrentIndexNewIndexParams, VT_EMPTY, false, "method Move", dispThunk<&IFAScriptBlockCollection::Move>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum", dispThunk<&IFAScriptBlockCollection::get__NewEnum>},
};
// The member names start in lower case, matching the interface methods, while their help strings
// do not. Each of the four properties has both a get and a put row, so a part can be filled in
// field by field after it is created.
const DispMember kFAExpressionPartMembers[] = {
    {"variable", 1, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Variable", dispThunk<&IFAExpressionPart::get_variable>},
    {"variable", 1, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Variable", dispThunk<&IFAExpressionPart::put_variable>},
    {"relationalOp", 2, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property RelationalOp", dispThunk<&IFAExpressionPart::get_relationalOp>},
    {"relationalOp", 2, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, false, "property RelationalOp", dispThunk<&IFAExpressionPart::put_relationalOp>},
    {"value", 3, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Value", dispThunk<&IFAExpressionPart::get_value>},
    {"value", 3, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Value", dispThunk<&IFAExpressionPart::put_value>},
    {"logicalOp", 4, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property LogicalOp", dispThunk<&IFAExpressionPart::get_logicalOp>},
    {"logicalOp", 4, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, false, "property LogicalOp", dispThunk<&IFAExpressionPart::put_logicalOp>},
};
// Renaming sits on the manager because the dynamo's own Name has no put row.
const DispMember kFADynamoMgrMembers[] = {
    {"Dynamos", 1, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Dynamos", dispThunk<&IFADynamoMgr::get_Dynamos>},
    {"renameDynamo", 2, DISPATCH_METHOD, kDynamoNameNewNameParams, VT_EMPTY, false, "method renameDynamo", dispThunk<&IFADynamoMgr::renameDynamo>},
};
// Ids hold within one interface only: Remove is 3 and Clear is 4 here, but the script block
// collection has them the other way round. Copying rows between the two tables would mix up the
// calls.
const DispMember kFADynamoCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kDynamoNameParam, VT_DISPATCH, false, "method Item", dispThunk<&IFADynamoCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IFADynamoCollection::get_Count>},
    {"Add", 2, DISPATCH_METHOD, kDynamoNameParam, VT_DISPATCH, false, "method Add", dispThunk<&IFADynamoCollection::Add>},
    {"Remove", 3, DISPATCH_METHOD, kDynamoNameParam, VT_EMPTY, false, "method Remove", dispThunk<&IFADynamoCollection::Remove>},
    {"Clear", 4, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Clear", dispThunk<&IFADynamoCollection::Clear>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum", dispThunk<&IFADynamoCollection::get__NewEnum>},
};
// Name is the one property without a put row. The others come in get and put pairs, so the 11 ids
// take 21 rows. The put rows use kStringValue throughout, as these properties are all strings.
const DispMember kFADynamoMembers[] = {
    {"Name", 1, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Name", dispThunk<&IFADynamo::get_Name>},
    {"Description", 2, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Description", dispThunk<&IFADynamo::get_Description>},
    {"Description", 2, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Description", dispThunk<&IFADynamo::put_Description>},
    {"DSN", 3, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property DSN", dispThunk<&IFADynamo::get_DSN>},
    {"DSN", 3, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property DSN", dispThunk<&IFADynamo::put_DSN>},
    {"UserID", 4, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property UserID", dispThunk<&IFADynamo::get_UserID>},
    {"UserID", 4, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property UserID", dispThunk<&IFADynamo::put_UserID>},
    {"Password", 5, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Password", dispThunk<&IFADynamo::get_Password>},
    {"Password", 5, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Password", dispThunk<&IFADynamo::put_Password>},
    {"ConnectString", 6, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ConnectString", dispThunk<&IFADynamo::get_ConnectString>},
    {"ConnectString", 6, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property ConnectString", dispThunk<&IFADynamo::put_ConnectString>},
    {"SQL", 7, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property SQL", dispThunk<&IFADynamo::get_SQL>},
    {"SQL", 7, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property SQL", dispThunk<&IFADynamo::put_SQL>},
    {"DataHeader", 8, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property DataHeader", dispThunk<&IFADynamo::get_DataHeader>},
    {"DataHeader", 8, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property DataHeader", dispThunk<&IFADynamo::put_DataHeader>},
    {"DataRowFmt", 9, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property DataRowFmt", dispThunk<&IFADynamo::get_DataRowFmt>},
    {"DataRowFmt", 9, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property DataRowFmt", dispThunk<&IFADynamo::put_DataRowFmt>},
    {"DataFooter", 10, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property DataFooter", dispThunk<&IFADynamo::get_DataFooter>},
    {"DataFooter", 10, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property DataFooter", dispThunk<&IFADynamo::put_DataFooter>},
    {"HttpHeader", 11, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property HttpHeader", dispThunk<&IFADynamo::get_HttpHeader>},
    {"HttpHeader", 11, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property HttpHeader", dispThunk<&IFADynamo::put_HttpHeader>},
};

}  // namespace

// These tables are defined outside the unnamed namespace because the classes in other files pass
// them to their AutomationObject base. A const object at this level is local to its file by
// default, so each needs its extern declaration from FATypeLib.h to be in sight here. Name, IID
// and members must belong to the same interface, since a mismatch would still compile.
const platform::DispInterface kFAModelTable = {"IFAModel", &IID_IFAModel, "Fieldgate Model Interface", kFAModelMembers};
const platform::DispInterface kFAPageTable = {"IFAPage", &IID_IFAPage, "Fieldgate Page Interface", kFAPageMembers};
// Used by CFAPageCollection, while the table above serves the single page; their ids overlap, with
// 1 meaning Count here and Top there.
const platform::DispInterface kFAPageCollectionTable = {"IFAPageCollection", &IID_IFAPageCollection, "Fieldgate PageCollection Interface", kFAPageCollectionMembers};
const platform::DispInterface kFALinkTable = {"IFALink", &IID_IFALink, "Fieldgate Link Interface", kFALinkMembers};
const platform::DispInterface kFALinkCollectionTable = {"IFALinkCollection", &IID_IFALinkCollection, "Fieldgate LinkCollection Interface", kFALinkCollectionMembers};
// Serves the conditions of both links and script blocks, as the two newFAExpression() makers hand
// out the same interface.
const platform::DispInterface kFAExpressionTable = {"IFAExpression", &IID_IFAExpression, "Fieldgate Expression Interface", kFAExpressionMembers};
const platform::DispInterface kFAScriptBlockTable = {"IFAScriptBlock", &IID_IFAScriptBlock, "Fieldgate ScriptBlock Interface", kFAScriptBlockMembers};
const platform::DispInterface kFAScriptMgrTable = {"IFAScriptMgr", &IID_IFAScriptMgr, "Fieldgate ScriptManager Interface", kFAScriptMgrMembers};
const platform::DispInterface kFAScriptBlockCollectionTable = {"IFAScriptBlockCollection", &IID_IFAScriptBlockCollection, "Fieldgate ScriptBlockCollection Interface", kFAScriptBlockCollectionMembers};
// Describes one of the two kinds of object that clients create directly; it needs no root to be
// made.
const platform::DispInterface kFAExpressionPartTable = {"IFAExpressionPart", &IID_IFAExpressionPart, "Fieldgate ExpressionPart Interface", kFAExpressionPartMembers};
const platform::DispInterface kFADynamoMgrTable = {"IFADynamoMgr", &IID_IFADynamoMgr, "Fieldgate DynamoManager Interface", kFADynamoMgrMembers};
const platform::DispInterface kFADynamoCollectionTable = {"IFADynamoCollection", &IID_IFADynamoCollection, "Fieldgate DynamoCollection Interface", kFADynamoCollectionMembers};
const platform::DispInterface kFADynamoTable = {"IFADynamo", &IID_IFADynamo, "Fieldgate Dynamo Interface", kFADynamoMembers};

namespace {

// The interfaces the type library publishes, in an order of its own: a collection comes before its
// item, unlike in the definitions above. A new table must be added here too, because defining it
// does not list it. The hidden flag on IFAExpressionPart keeps it out of object browsers and does
// not stop clients from using it.
const platform::TypeLibInterface kInterfaces[] = {
    {&kFAModelTable, platform::kDualInterfaceFlags},
    {&kFAPageCollectionTable, platform::kDualInterfaceFlags},
    {&kFAPageTable, platform::kDualInterfaceFlags},
    {&kFALinkCollectionTable, platform::kDualInterfaceFlags},
    {&kFALinkTable, platform::kDualInterfaceFlags},
    {&kFAExpressionTable, platform::kDualInterfaceFlags},
    {&kFAExpressionPartTable, platform::kDualInterfaceFlags | platform::TYPEFLAG_FHIDDEN},
    {&kFAScriptMgrTable, platform::kDualInterfaceFlags},
    {&kFAScriptBlockCollectionTable, platform::kDualInterfaceFlags},
    {&kFAScriptBlockTable, platform::kDualInterfaceFlags},
    {&kFADynamoMgrTable, platform::kDualInterfaceFlags},
    {&kFADynamoCollectionTable, platform::kDualInterfaceFlags},
    {&kFADynamoTable, platform::kDualInterfaceFlags},
};

// Names for the relationalOp values. The numbers come from the shared constants, so the library
// and the C++ code cannot drift apart, but a new operator needs its own entry here to be visible
// to clients.
const platform::TypeLibEnumValue kRelationalOps[] = {
    {"efaEqual", efaEqual},       {"efaNotEqual", efaNotEqual},         {"efaGreaterThan", efaGreaterThan},
    {"efaGreaterThanEqual", efaGreaterThanEqual}, {"efaLessThan", efaLessThan}, {"efaLessThanEqual", efaLessThanEqual},
};
// Names for the logicalOp values. The default in the parameter list of AddRelationalExpr is the
// text "1", not one of these constants, so it would not follow if their values changed.
const platform::TypeLibEnumValue kLogicalOps[] = {{"efaAnd", efaAnd}, {"efaOr", efaOr}};
// Gives each group of values its type name and GUID. The groups are listed beside the interfaces,
// since members declare their operators as VT_I4 and do not refer to these types.
const platform::TypeLibEnum kEnums[] = {
    {"FARelationalOp", &GUID_FARelationalOp, "FARelationalOp enum", kRelationalOps},
    {"FALogicalOp", &GUID_FALogicalOp, "FALogicalOp enum", kLogicalOps},
};

}  // namespace

// Brings the interfaces and enumerations together under one library id; FAServer.cpp passes it to
// the entry points. Defined outside the unnamed namespace for that use. The version 1, 0 is
// repeated as text in the help string, so the two have to be changed together.
const platform::TypeLibrary kFGAUTOMODELLib = {
    "FGAUTOMODELLib", &LIBID_FGAUTOMODELLib, 1, 0, 0, "Fieldgate Type Library 1.0", kInterfaces, kEnums};
