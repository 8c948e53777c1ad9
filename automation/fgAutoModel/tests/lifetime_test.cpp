// Objects used after their item was removed or after their model object was released, reference
// counts, and unloading. The sanitizer tree runs these too: a call on a removed item must fail,
// never touch freed memory.
#include <dlfcn.h>

#include <string>

#include "AutoModelTestSupport.h"

namespace fgautomodel {
namespace {

using LifetimeTest = AutoModelTest;

// A call on an object whose item is gone fails by the convention with the server's own text.
void expectGone(HRESULT hr, const IID& iid) {
  // The argument is evaluated before this body runs, so the error record taken next belongs to the
  // call under test; no other server call may come between the two.
  EXPECT_EQ(hr, E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CComRootObject line: ")) << error.description;
  // The guid names the interface the failing call went through, so each caller passes the
  // interface of the object it called, not that of the removed parent.
  EXPECT_EQ(error.guid, iid);
  EXPECT_EQ(error.source, "");
}

// Removing page A must end three objects at once: the page, the link that starts at it, and the
// condition of that link. The link from B to C touches A at neither end and serves as the control.
TEST_F(LifetimeTest, PageLinkAndConditionAfterTheirPageWasRemoved) {
  ComPtr<IFAPage> page = addPage("A");
  addPage("B");
  ComPtr<IFALink> link = addLink("A", "B");
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
  ComPtr<IFALink> unrelated = addLink("B", "C");

  ASSERT_EQ(pages()->Remove(Bstr("A")), S_OK);
  BSTR text = nullptr;
  expectGone(page->get_Name(&text), IID_IFAPage);
  // A failed getter hands out no string, so the variable keeps its null and there is nothing to
  // free.
  EXPECT_EQ(text, nullptr);
  expectGone(page->put_Top(5), IID_IFAPage);
  expectGone(link->get_FromPage(&text), IID_IFALink);
  ComPtr<IFAExpression> lateCondition;
  // Asking a dead link for its condition fails in the link, hence the link's interface id. The
  // condition fetched before the removal fails in its own right, with the expression's id.
  expectGone(link->get_Condition(lateCondition.put()), IID_IFALink);
  expectGone(condition->AddRelationalExpr(Bstr("x"), efaEqual, Bstr("1"), efaAnd), IID_IFAExpression);
  EXPECT_EQ(read(unrelated.get(), &IFALink::get_ToPage), "C") << "what was not removed still works";

  // A page of the same name added later is another page: the old object stays gone.
  ComPtr<IFAPage> again = addPage("A");
  // The old object does not find its page again by name: a page A exists once more, yet this call
  // still fails.
  expectGone(page->put_Left(1), IID_IFAPage);
  EXPECT_EQ(read(again.get(), &IFAPage::get_Name), "A");
}

TEST_F(LifetimeTest, LinkAfterRemoveAndAfterRemoveLinksFrom) {
  ComPtr<IFALink> removed = addLink("A", "B");
  ComPtr<IFALink> fromA = addLink("A", "C");
  ComPtr<IFALink> kept = addLink("C", "A");
  // RemoveLinksFrom spares links whose target page is missing, so C has to be a page. Without this
  // line the link from A to C would survive the call below and the last expectGone would fail.
  addPage("C");
  // A link is removed by both of its ends: A to B goes, while A to C, with the same start, stays
  // usable.
  ASSERT_EQ(links()->Remove(Bstr("A"), Bstr("B")), S_OK);
  BSTR text = nullptr;
  expectGone(removed->get_ToPage(&text), IID_IFALink);
  EXPECT_EQ(read(fromA.get(), &IFALink::get_ToPage), "C");
  ASSERT_EQ(model->RemoveLinksFrom(Bstr("A")), S_OK);
  expectGone(fromA->get_ToPage(&text), IID_IFALink);
  // This link has A as its target, not as its start, so RemoveLinksFrom("A") leaves it alone.
  EXPECT_EQ(read(kept.get(), &IFALink::get_FromPage), "C");
}

TEST_F(LifetimeTest, ScriptBlockAndItsConditionAfterRemoveAndClear) {
  ComPtr<IFAScriptBlock> first;
  ComPtr<IFAScriptBlock> second;
  ASSERT_EQ(blocks()->Add(1, first.put()), S_OK);
  ASSERT_EQ(blocks()->Add(2, second.put()), S_OK);
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(first->get_Condition(condition.put()), S_OK);
  ASSERT_EQ(blocks()->Remove(1), S_OK);
  expectGone(first->put_Script(Bstr("x")), IID_IFAScriptBlock);
  // The condition belongs to its block and goes with it, although it was fetched earlier and is
  // still referenced here.
  expectGone(condition->Clear(), IID_IFAExpression);
  // The second block must still answer at this point, so that its failure further down can only
  // come from Clear on the collection.
  EXPECT_EQ(second->put_Script(Bstr("kept")), S_OK);
  ASSERT_EQ(blocks()->Clear(), S_OK);
  BSTR text = nullptr;
  expectGone(second->get_Script(&text), IID_IFAScriptBlock);
}

TEST_F(LifetimeTest, DynamoAfterRemoveAndClear) {
  ComPtr<IFADynamo> one;
  ComPtr<IFADynamo> two;
  ASSERT_EQ(dynamos()->Add(Bstr("one"), one.put()), S_OK);
  ASSERT_EQ(dynamos()->Add(Bstr("two"), two.put()), S_OK);
  // Added as "one" and removed as "ONE": the lookup ignores case.
  ASSERT_EQ(dynamos()->Remove(Bstr("ONE")), S_OK);
  BSTR text = nullptr;
  expectGone(one->get_SQL(&text), IID_IFADynamo);
  EXPECT_EQ(read(two.get(), &IFADynamo::get_Name), "two");
  ASSERT_EQ(dynamos()->Clear(), S_OK);
  expectGone(two->put_DSN(Bstr("x")), IID_IFADynamo);
}

TEST_F(LifetimeTest, EverythingHandedOutKeepsTheModelAfterItsModelObjectIsReleased) {
  ComPtr<IFAPage> page = addPage("A", "kept");
  ComPtr<IFAPageCollection> pageList = pages();
  ComPtr<IFAScriptMgr> scripts;
  ASSERT_EQ(model->get_ScriptMgr(scripts.put()), S_OK);
  ComPtr<IFADynamoCollection> dynamoList = dynamos();
  addLink("A", "B");
  ComPtr<IUnknown> linkEnum;
  ASSERT_EQ(links()->get__NewEnum(linkEnum.put()), S_OK);

  // From here on, calls go only through objects fetched earlier, so one that does not keep the
  // underlying model alive itself would show up below.
  model.reset();  // the designer lets go of the model object first

  EXPECT_EQ(read(page.get(), &IFAPage::get_Description), "kept");
  EXPECT_EQ(page->put_Left(3), S_OK);
  // Only A counts: addLink("A", "B") created no page B, so the Add that follows brings in a new
  // name.
  EXPECT_EQ(readInt(pageList.get(), &IFAPageCollection::get_Count), 1);
  ComPtr<IFAPage> added;
  EXPECT_EQ(pageList->Add(Bstr("B"), Bstr(""), 0, 0, added.put()), S_OK);
  ComPtr<IFAScriptBlockCollection> blockList;
  // The manager can still produce a collection that was not asked for while the model object
  // existed.
  ASSERT_EQ(scripts->get_ScriptBlocks(blockList.put()), S_OK);
  EXPECT_EQ(readInt(blockList.get(), &IFAScriptBlockCollection::get_Count), 0);
  ComPtr<IFADynamo> dynamo;
  EXPECT_EQ(dynamoList->Add(Bstr("d"), dynamo.put()), S_OK);
  auto elements = elementsOf<IFALink>(linkEnum.get(), IID_IFALink);
  ASSERT_EQ(elements.size(), 1u);
  // The elements hold references of their own, so the enumerator can go before they are used.
  linkEnum.reset();
  EXPECT_EQ(read(elements[0].get(), &IFALink::get_ToPage), "B") << "an element outlives its enumerator";
}

TEST_F(LifetimeTest, CanUnloadOnlyWhenNothingIsLeft) {
  // RTLD_NOLOAD gives a handle only if the server is already in the process, so a null here means
  // it was not loaded. The handle still counts as a reference to the library and needs the dlclose
  // at the end.
  void* library = dlopen(FG_AUTOMODEL_SERVER, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(library, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // The fixture's model object is alive, which alone is enough to refuse unloading.
  EXPECT_EQ(canUnload(), S_FALSE);

  ComPtr<IFAPage> page = addPage("A");
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(pages()->get__NewEnum(enumerator.put()), S_OK);
  // Two holders remain after this: the page object and the enumerator. They are released one at a
  // time, so each check depends on what is still left.
  model.reset();
  EXPECT_EQ(canUnload(), S_FALSE) << "a page object is left";
  page.reset();
  EXPECT_EQ(canUnload(), S_FALSE) << "the enumerator's element is left";
  enumerator.reset();
  EXPECT_EQ(canUnload(), S_OK);

  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_FAModel, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(1), S_OK);
  // The factory is released before the check, so that the lock alone accounts for the S_FALSE.
  factory->Release();
  EXPECT_EQ(canUnload(), S_FALSE) << "a lock on the server";
  ASSERT_EQ(CoGetClassObject(CLSID_FAModel, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // The unlock goes through a newly fetched factory: the lock count belongs to the server, not to
  // the factory object that raised it.
  EXPECT_EQ(factory->LockServer(0), S_OK);
  factory->Release();
  EXPECT_EQ(canUnload(), S_OK);
  // Balances the dlopen above; without it the library would stay loaded after the test.
  dlclose(library);
}

// Raw pointers are used here because the checks need the exact counts that AddRef and Release
// return.
TEST_F(LifetimeTest, ReferenceCountsBalance) {
  // The model object holds its page collection; every hand-out adds one reference.
  IFAPageCollection* list = nullptr;
  ASSERT_EQ(model->get_Pages(&list), S_OK);
  // One reference from the model, one from get_Pages and one from this AddRef make 3.
  EXPECT_EQ(list->AddRef(), 3u);
  EXPECT_EQ(list->Release(), 2u);
  // The remaining reference is the model's. The raw pointer stays usable below only because the
  // model object lives until the test ends.
  EXPECT_EQ(list->Release(), 1u);
  // A made-anew object has exactly the caller's reference.
  IFAPage* page = nullptr;
  ASSERT_EQ(list->Add(Bstr("A"), Bstr(""), 0, 0, &page), S_OK);
  IDispatch* asDispatch = nullptr;
  ASSERT_EQ(page->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&asDispatch)), S_OK);
  // QueryInterface raised the count from 1 to 2 and this brings it back to 1, so both interfaces
  // share one counter. The 0 that follows shows that the collection keeps no reference to the page
  // object.
  EXPECT_EQ(asDispatch->Release(), 1u);
  EXPECT_EQ(page->Release(), 0u);
  // The enumerator's elements and what Next hands out are separate references.
  IUnknown* enumerator = nullptr;
  // The page object is gone but its page is still in the model, so the enumerator has one element
  // to give.
  ASSERT_EQ(list->get__NewEnum(&enumerator), S_OK);
  ComPtr<IEnumVARIANT> items = queryAs<IEnumVARIANT>(enumerator, IID_IEnumVARIANT);
  enumerator->Release();
  VARIANT element;
  VariantInit(&element);
  // A null count pointer is allowed because exactly one element is requested.
  ASSERT_EQ(items->Next(1, &element, nullptr), S_OK);
  // The enumerator's reference, the one in the VARIANT and this AddRef make 3. The Release takes
  // back the last, and VariantClear gives up the VARIANT's own.
  EXPECT_EQ(element.pdispVal->AddRef(), 3u);
  element.pdispVal->Release();
  VariantClear(&element);
}

TEST_F(LifetimeTest, AFullSessionOfCallsLeavesNothingBehind) {
  // Everything below is released by the end of the test; the fixture then checks that the
  // library unloads.
  ComPtr<IFAPage> start = addPage("Start");
  addPage("End");
  ComPtr<IFALink> link = addLink("Start", "End");
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("a"), efaEqual, Bstr("1"), efaAnd), S_OK);
  ComPtr<IFAExpressionPart> part;
  // The part just added is reached with index 1, not 0.
  ASSERT_EQ(condition->get_Parts(1, part.put()), S_OK);
  ComPtr<IFAScriptBlock> block;
  ASSERT_EQ(blocks()->Add(1, block.put()), S_OK);
  ComPtr<IFADynamo> dynamo;
  ASSERT_EQ(dynamos()->Add(Bstr("d"), dynamo.put()), S_OK);
  platform::Variant names;
  ASSERT_EQ(model->GetPagesFrom(Bstr("Start"), &names), S_OK);
  // Each detach gives up its reference to the new pointer without releasing it, so the array owns
  // exactly one per collection.
  const ComPtr<IDispatch> lists[] = {ComPtr<IDispatch>(pages().detach()), ComPtr<IDispatch>(links().detach()),
                                     ComPtr<IDispatch>(blocks().detach()), ComPtr<IDispatch>(dynamos().detach())};
  for (const ComPtr<IDispatch>& list : lists) {
    LateResult out;
    Late(list.get(), false).get(out, "_NewEnum", DISPID_NEWENUM);
    ASSERT_EQ(out.hr, S_OK);
    ASSERT_EQ(out.value->vt, VT_UNKNOWN);
    // Each collection was given at least one item above, so an empty result means its enumerator
    // failed to deliver.
    EXPECT_FALSE(elementsOf<IDispatch>(out.value->punkVal, IID_IDispatch).empty());
  }
  const std::string file = (root_ / "session.fgm").string();
  ASSERT_EQ(model->Store(Bstr(file)), S_OK);
  // The failing load takes the error path with many objects still held. It must leave the pages in
  // place, or the Remove that follows would fail.
  ASSERT_EQ(model->Load(Bstr(file + ".missing")), E_FAIL);
  ASSERT_EQ(pages()->Remove(Bstr("Start")), S_OK);
  BSTR text = nullptr;
  // The page object outlives its page here, so a removed item that is still referenced is part of
  // what must be cleaned up.
  EXPECT_EQ(start->get_Name(&text), E_FAIL);
}

}  // namespace
}  // namespace fgautomodel
