// The page and link collections and their item objects through the virtual table.
#include <climits>
#include <string>
#include <vector>

#include "AutoModelTestSupport.h"

namespace fgautomodel {
namespace {

using PagesLinksTest = AutoModelTest;

// Checks what a client sees when it adds, finds, removes and enumerates pages and links. Item
// objects are views onto shared model data, not copies, so a change made through one object is
// read back through another. Names match without regard to case, and a refused call leaves the
// modified flag alone, so tests call clearModified() before the step they judge. The two helpers
// flatten an enumerator into strings, which lets a test compare a whole sequence, order included,
// in one step.
std::vector<std::string> pageNames(IFAPageCollection* pages) {
  std::vector<std::string> names;
  ComPtr<IUnknown> enumerator;
  EXPECT_EQ(pages->get__NewEnum(enumerator.put()), S_OK);
  for (auto& page : elementsOf<IFAPage>(enumerator.get(), IID_IFAPage))
    names.push_back(read(page.get(), &IFAPage::get_Name));
  return names;
}

// Writes each link as from>to, for example A>C. It takes an enumerator instead of the collection
// so that a test can obtain one, change the model and only then read it.
std::vector<std::string> linkPairs(IUnknown* enumerator) {
  std::vector<std::string> pairs;
  for (auto& link : elementsOf<IFALink>(enumerator, IID_IFALink))
    pairs.push_back(read(link.get(), &IFALink::get_FromPage) + ">" + read(link.get(), &IFALink::get_ToPage));
  return pairs;
}

TEST_F(PagesLinksTest, PageItemFindsNamesInAnyCaseOrNothing) {
  addPage("Start", "first page", 10, 20);
  ComPtr<IFAPage> found;
  ASSERT_EQ(pages()->Item(Bstr("start"), found.put()), S_OK);
  ASSERT_TRUE(found);
  EXPECT_EQ(read(found.get(), &IFAPage::get_Name), "Start");
  EXPECT_EQ(read(found.get(), &IFAPage::get_Description), "first page");
  EXPECT_EQ(readInt(found.get(), &IFAPage::get_Left), 10);
  EXPECT_EQ(readInt(found.get(), &IFAPage::get_Top), 20);
  // The pointer starts as a non-null dummy, so the null check below proves that Item wrote to it.
  // A miss still returns S_OK, so a caller has to test the pointer and not the result code.
  IFAPage* missing = reinterpret_cast<IFAPage*>(0x1);
  EXPECT_EQ(pages()->Item(Bstr("Nowhere"), &missing), S_OK);
  EXPECT_EQ(missing, nullptr);
  EXPECT_FALSE(takeError().present);
  // Two lookups of one page: two objects that agree.
  ComPtr<IFAPage> again;
  ASSERT_EQ(pages()->Item(Bstr("START"), again.put()), S_OK);
  // Different addresses for one page mean that comparing pointers cannot tell whether two objects
  // stand for the same page.
  EXPECT_NE(again.get(), found.get());
  // The text is written through the second object and read through the first, which fails if
  // either one holds its own copy.
  ASSERT_EQ(again->put_Description(Bstr("changed")), S_OK);
  EXPECT_EQ(read(found.get(), &IFAPage::get_Description), "changed");
}

TEST_F(PagesLinksTest, PageAddDefaultsPositionsAndRefusals) {
  ComPtr<IFAPage> plain = addPage("Plain");
  EXPECT_EQ(read(plain.get(), &IFAPage::get_Description), "");
  EXPECT_EQ(readInt(plain.get(), &IFAPage::get_Left), 0);
  EXPECT_EQ(readInt(plain.get(), &IFAPage::get_Top), 0);
  // The file name is derived from the page name by appending .htm; a space in the name is kept, as
  // the next check shows.
  EXPECT_EQ(read(plain.get(), &IFAPage::get_HtmlFile), "Plain.htm");
  EXPECT_EQ(read(addPage("Order Form").get(), &IFAPage::get_HtmlFile), "Order Form.htm");

  // Positions keep the low 16 bits, read back with their sign.
  struct Position {
    int32_t put;
    int32_t reads;
  };
  // 70000 - 65536 = 4464. 32768 has only the top bit of 16 set and reads as -32768, 65535 has all
  // 16 set and reads as -1, and INT32_MIN has none of its low 16 bits set and reads as 0.
  const Position positions[] = {{70000, 4464}, {32768, -32768}, {-5, -5}, {65535, -1}, {INT32_MIN, 0}, {32767, 32767}};
  // Add narrows its positions just as the setters do: -70000 + 65536 = -4464.
  ComPtr<IFAPage> far = addPage("Far", "", 70000, -70000);
  EXPECT_EQ(readInt(far.get(), &IFAPage::get_Left), 4464);
  EXPECT_EQ(readInt(far.get(), &IFAPage::get_Top), -4464);
  for (const Position& p : positions) {
    // Cleared for each row, so that a mark left by the row before cannot satisfy the check at the
    // end.
    clearModified();
    EXPECT_EQ(far->put_Top(p.put), S_OK);
    EXPECT_EQ(readInt(far.get(), &IFAPage::get_Top), p.reads) << p.put;
    EXPECT_EQ(far->put_Left(p.put), S_OK);
    EXPECT_EQ(readInt(far.get(), &IFAPage::get_Left), p.reads) << p.put;
    EXPECT_TRUE(modified());
  }
  clearModified();
  EXPECT_EQ(far->put_Top(readInt(far.get(), &IFAPage::get_Top)), S_OK);
  EXPECT_TRUE(modified()) << "the current value still marks the model";

  clearModified();
  ComPtr<IFAPage> duplicate;
  // PLAIN collides with the existing Plain because names that differ only in case count as the
  // same page.
  EXPECT_EQ(pages()->Add(Bstr("PLAIN"), Bstr(""), 0, 0, duplicate.put()), E_FAIL);
  EXPECT_FALSE(duplicate);
  const ErrorRecord error = takeError();
  // Only the beginning of the message is compared; the text after the line marker is left open.
  EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGModel line: ")) << error.description;
  EXPECT_EQ(error.guid, IID_IFAPageCollection);
  EXPECT_EQ(error.source, "") << "objects the server makes carry no source";
  // Plain, Order Form and Far make three; the refused page has left nothing behind.
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 3);
  EXPECT_FALSE(modified());
}

TEST_F(PagesLinksTest, PageRemove) {
  addPage("A");
  addPage("B");
  // Each of the three links touches B at one end, and B2 is not a page at all. Removing B must
  // therefore bring the link count to 0.
  addLink("A", "B");
  addLink("B", "A");
  addLink("B", "B2");
  // The exit page names B, so the removal also has to empty this setting or it would point at a
  // page that is gone.
  ASSERT_EQ(model->put_ExitPage(Bstr("B")), S_OK);
  clearModified();
  EXPECT_EQ(pages()->Remove(Bstr("b")), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(read(model.get(), &IFAModel::get_ExitPage), "");
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 0) << "every link from or to the page goes";
  EXPECT_EQ(pageNames(pages().get()), std::vector<std::string>{"A"});

  clearModified();
  // The page is already gone, and removing an absent page is a failure, unlike removing an absent
  // link.
  EXPECT_EQ(pages()->Remove(Bstr("B")), E_FAIL);
  EXPECT_TRUE(startsWith(takeError().description, "CCOLogicException: CFGModel line: "));
  EXPECT_FALSE(modified());
}

TEST_F(PagesLinksTest, PageEnumerationIsASnapshotInNameOrder) {
  // Added out of order, so that a sorted result cannot be mistaken for insertion order.
  for (const char* name : {"delta", "Alpha", "charlie"}) addPage(name);
  ComPtr<IUnknown> before;
  // This enumerator is taken before Bravo is added and read afterwards. It must still yield three
  // names, while a fresh one yields four.
  ASSERT_EQ(pages()->get__NewEnum(before.put()), S_OK);
  addPage("Bravo");
  std::vector<std::string> earlier;
  for (auto& page : elementsOf<IFAPage>(before.get(), IID_IFAPage))
    earlier.push_back(read(page.get(), &IFAPage::get_Name));
  EXPECT_EQ(earlier, (std::vector<std::string>{"Alpha", "charlie", "delta"}));
  EXPECT_EQ(pageNames(pages().get()), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 4);
}

TEST_F(PagesLinksTest, LinksAddItemRemove) {
  clearModified();
  ComPtr<IFALink> link = addLink("A", "B");  // the pages need not exist
  EXPECT_TRUE(modified());
  EXPECT_EQ(read(link.get(), &IFALink::get_FromPage), "A");
  EXPECT_EQ(read(link.get(), &IFALink::get_ToPage), "B");
  ComPtr<IFAExpression> condition;
  // A new link already has a condition object; its text is merely empty, so callers get an object
  // and not null.
  ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
  EXPECT_EQ(read(condition.get(), &IFAExpression::get_Text), "");

  ComPtr<IFALink> found;
  // Both ends are matched without regard to case, and as with pages the result is a separate
  // object.
  ASSERT_EQ(links()->Item(Bstr("a"), Bstr("b"), found.put()), S_OK);
  EXPECT_TRUE(found);
  EXPECT_NE(found.get(), link.get());
  IFALink* none = reinterpret_cast<IFALink*>(0x1);
  EXPECT_EQ(links()->Item(Bstr("B"), Bstr("A"), &none), S_OK) << "a link has a direction";
  EXPECT_EQ(none, nullptr);

  clearModified();
  ComPtr<IFALink> duplicate;
  // The same pair in another case is a duplicate. The count of 1 below shows that the refused link
  // was not stored.
  EXPECT_EQ(links()->Add(Bstr("a"), Bstr("B"), duplicate.put()), E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGModel line: ")) << error.description;
  EXPECT_EQ(error.guid, IID_IFALinkCollection);
  EXPECT_FALSE(modified());
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 1);

  EXPECT_EQ(links()->Remove(Bstr("X"), Bstr("Y")), S_OK) << "a missing link is no failure";
  // The flag was still clear after the refused Add, so this mark comes from the removal that found
  // no link.
  EXPECT_TRUE(modified());
  EXPECT_EQ(links()->Remove(Bstr("A"), Bstr("B")), S_OK);
  EXPECT_EQ(readInt(links().get(), &IFALinkCollection::get_Count), 0);
}

TEST_F(PagesLinksTest, LinkEnumerationGroupsByFromPageInInsertionOrder) {
  addLink("B", "A");
  addLink("A", "C");
  addLink("B", "C");
  ComPtr<IUnknown> before;
  ASSERT_EQ(links()->get__NewEnum(before.put()), S_OK);
  addLink("A", "B");
  ComPtr<IUnknown> after;
  ASSERT_EQ(links()->get__NewEnum(after.put()), S_OK);
  // Groups come in name order, so A>C precedes B>A although B>A was added first. The link added
  // after this enumerator was taken does not appear in it.
  EXPECT_EQ(linkPairs(before.get()), (std::vector<std::string>{"A>C", "B>A", "B>C"}));
  // Within group A the order is that of insertion: A>C was added before A>B and stays ahead of it.
  EXPECT_EQ(linkPairs(after.get()), (std::vector<std::string>{"A>C", "A>B", "B>A", "B>C"}));
}

TEST_F(PagesLinksTest, ConditionOfOneLinkIsANewObjectEachTime) {
  ComPtr<IFALink> link = addLink("A", "B");
  ComPtr<IFAExpression> first;
  ComPtr<IFAExpression> second;
  ASSERT_EQ(link->get_Condition(first.put()), S_OK);
  ASSERT_EQ(link->get_Condition(second.put()), S_OK);
  EXPECT_NE(first.get(), second.get());
  // The part is added through the first object and read through the second. The trailing And joins
  // nothing yet, so the text is just x = 5.
  ASSERT_EQ(first->AddRelationalExpr(Bstr("x"), efaEqual, Bstr("5"), efaAnd), S_OK);
  EXPECT_EQ(read(second.get(), &IFAExpression::get_Text), "x = 5");
}

TEST_F(PagesLinksTest, QueryInterfaceAnswersItsFourInterfacesOnly) {
  ComPtr<IFAPage> page = addPage("A");
  for (const IID* iid : {&IID_IUnknown, &IID_IDispatch, &IID_IFAPage, &IID_ISupportErrorInfo}) {
    ComPtr<IUnknown> answer;
    EXPECT_EQ(page->QueryInterface(*iid, reinterpret_cast<void**>(answer.put())), S_OK);
  }
  for (const IID* iid : {&IID_IFALink, &IID_IFAModel, &IID_IEnumVARIANT, &IID_IClassFactory}) {
    // A failed QueryInterface must also set the result to null, which the non-null starting value
    // makes visible.
    IUnknown* answer = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(page->QueryInterface(*iid, reinterpret_cast<void**>(&answer)), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
  }
  ComPtr<ISupportErrorInfo> support = queryAs<ISupportErrorInfo>(page.get(), IID_ISupportErrorInfo);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFAPage), S_OK);
  // The object does implement IDispatch, but rich errors are announced for IFAPage and not for it.
  // S_FALSE is a success code, so a test with SUCCEEDED would not notice the difference.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFAModel), S_FALSE);
}

TEST_F(PagesLinksTest, StringsCrossTheBoundaryByTheReplacementRule) {
  // A lone surrogate cannot be held by the model's 8-bit text: it comes back as U+FFFD.
  const std::u16string odd = std::u16string(u"Caf\u00E9 ") + char16_t(0xD800) + u"!";
  ComPtr<IFAPage> page = addPage("P");
  ASSERT_EQ(page->put_Description(Bstr(odd)), S_OK);
  BSTR back = nullptr;
  ASSERT_EQ(page->get_Description(&back), S_OK);
  // The accented letter survives the trip unchanged, and the single surrogate becomes a single
  // replacement character.
  EXPECT_EQ(platform::bstrView(back), u"Caf\u00E9 \uFFFD!");
  // A string returned through an out parameter belongs to the caller, who has to free it.
  SysFreeString(back);
  // An embedded NUL ends the text.
  ASSERT_EQ(page->put_Description(Bstr(std::u16string(u"before\0after", 12))), S_OK);
  // The literal is built with an explicit length of 12 (6 + 1 + 5) because a plain construction
  // would itself stop at the NUL. Only the first 6 characters come back.
  EXPECT_EQ(read(page.get(), &IFAPage::get_Description), "before");
  // A null string is an empty one.
  ASSERT_EQ(page->put_Description(nullptr), S_OK);
  EXPECT_EQ(read(page.get(), &IFAPage::get_Description), "");
}

}  // namespace
}  // namespace fgautomodel
