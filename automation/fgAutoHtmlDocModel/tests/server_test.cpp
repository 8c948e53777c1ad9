// The server through the COM stand-in: registered with fgwregsvr into a private registry, the
// document created by class identifier, everything else reached from it, through the virtual
// tables and late-bound.
#include <string>
#include <vector>

#include "FGAUTOHTMLDOCMODELLib.h"
#include "platform/com/clienttest.h"

namespace {

using platform::ComPtr;
using platform::comtest::Bstr;
using platform::comtest::countOf;
using platform::comtest::take;
using platform::comtest::takeError;

// Reads one attribute of a form, field or option. An absent one gives "<missing>", so tests can
// tell it from an attribute that is present with an empty value.
template <class I>
std::string attribute(I* item, const std::string& name) {
  BSTR value = nullptr;
  // 99 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returns S_OK without
  // writing the flag is caught below.
  VARIANT_BOOL found = 99;
  EXPECT_EQ(item->GetAttribute(Bstr(name), &value, &found), S_OK);
  if (found != VARIANT_TRUE) {
    EXPECT_EQ(found, VARIANT_FALSE);
    SysFreeString(value);
    return "<missing>";
  }
  return take(value);
}

// The identifiers as the HTML form model's interface documents write them out, class by class.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenClasses = {
    {"HtmlDocument", "{53670848-B337-492A-A529-5BFD145D8DE8}"},
    {"HtmlForm", "{5876A04E-AA0D-4874-82E2-ACD18B661F0A}"},
    {"HtmlInput", "{7F5A5DC2-A1CE-4D21-BEC6-215D612E86CF}"},
    {"HtmlOption", "{40F2496E-1413-4417-AAA6-751F2124DC19}"},
    {"HtmlFormCollection", "{B8837E2D-593F-4795-AB80-65F2013C8BA6}"},
    {"HtmlInputCollection", "{285896C3-667D-4997-B15E-4BF4FBD8022F}"},
    {"HtmlOptionCollection", "{BBC70835-6772-4B9C-A9F3-EDFAEB6552C8}"},
};
// The order must match kWrittenClasses: the identifier test pairs the two lists by index, creating
// class i and asking it for interface i.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenInterfaces = {
    {"IHtmlDocument", "{32D3D837-C386-4F98-B301-8E8BF8933C74}"},
    {"IHtmlForm", "{9510FF5F-8EF0-40C1-A9D8-965F65E939C4}"},
    {"IHtmlInput", "{47DEDE62-7C4B-46D1-AD1D-D91EED215E87}"},
    {"IHtmlOption", "{35DB25FA-0274-43DC-822E-04510D89DF86}"},
    {"IHtmlFormCollection", "{2150108F-DB75-4C30-AB0A-509CDCCA378E}"},
    {"IHtmlInputCollection", "{EC648057-6F45-4548-9AAF-D79AC6EA72D4}"},
    {"IHtmlOptionCollection", "{71A2A90C-E044-4518-AC90-3C5EA8BB2899}"},
};

// Each test starts with the server registered by the base class and one fresh document. The
// helpers go through that document, so they can't be used once a test has reset it.
class HtmlServerTest : public platform::comtest::InprocServerTest {
 protected:
  HtmlServerTest() : InprocServerTest(FG_AUTOHTML_SERVER, "fg_autohtml") {}
  void SetUp() override {
    // A fatal failure inside the base SetUp only returns from that function. The wrapper ends this
    // one as well, so no object is created from a server that failed to register.
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    ASSERT_EQ(CoCreateInstance(CLSID_HtmlDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IHtmlDocument,
                               reinterpret_cast<void**>(document.put())),
              S_OK);
  }
  // Without this the fixture's reference would last until its destructor, which googletest runs
  // after TearDown.
  void releaseObjects() override { document.reset(); }

  // A file that can't be opened is not a COM error: the call still has to return S_OK and reports
  // the outcome in the flag. Only VARIANT_TRUE counts as opened, so an unwritten 99 gives false.
  bool parse(const std::string& path) {
    VARIANT_BOOL opened = 99;
    EXPECT_EQ(document->Parse(Bstr(path), &opened), S_OK);
    return opened == VARIANT_TRUE;
  }
  ComPtr<IHtmlFormCollection> forms() {
    ComPtr<IHtmlFormCollection> out;
    EXPECT_EQ(document->get_Forms(out.put()), S_OK);
    return out;
  }
  // The index counts from 0. When Item fails, the failure is recorded and the returned pointer is
  // whatever the call left in out, so callers pass only indexes they know to exist.
  ComPtr<IHtmlForm> form(int32_t index) {
    ComPtr<IHtmlForm> out;
    EXPECT_EQ(forms()->Item(index, out.put()), S_OK);
    return out;
  }
  static std::string page() { return std::string(FG_AUTOHTML_DATA) + "/order.htm"; }

  ComPtr<IHtmlDocument> document;
};

TEST_F(HtmlServerTest, StringResource100IsTheProjectName) { EXPECT_EQ(resourceString(100), "FgAutoHtmlDocModel"); }

TEST_F(HtmlServerTest, IdentifiersAreTheWrittenOnes) {
  platform::comtest::expectWrittenIdentifiers("{3A52CC82-786E-4C2F-9D65-D9B5F4692239}", "1.0", kWrittenClasses, kWrittenInterfaces);
  // Every class has a factory: each answers its interface under the written identifiers.
  for (size_t i = 0; i < 7; ++i)
    platform::comtest::expectCreatedAs(kWrittenClasses[i], kWrittenInterfaces[i]);
}

TEST_F(HtmlServerTest, ReadsFormsFieldsAndOptionsOfAPage) {
  ASSERT_TRUE(parse(page()));
  ASSERT_EQ(countOf(forms().get()), 2);
  ComPtr<IHtmlForm> order = form(0);
  EXPECT_EQ(attribute(order.get(), "NAME"), "order");
  EXPECT_EQ(attribute(order.get(), "action"), "/cgi/order");
  ComPtr<IHtmlInputCollection> fields;
  ASSERT_EQ(order->get_Elements(fields.put()), S_OK);
  ASSERT_EQ(countOf(fields.get()), 4);
  ComPtr<IHtmlInput> customer, fruit, notes;
  ASSERT_EQ(fields->Item(0, customer.put()), S_OK);
  ASSERT_EQ(fields->Item(1, fruit.put()), S_OK);
  ASSERT_EQ(fields->Item(2, notes.put()), S_OK);
  // Entities pass through undecoded, from the parser to the client.
  EXPECT_EQ(attribute(customer.get(), "value"), "Ann &quot;A&quot; Lee");
  EXPECT_EQ(attribute(fruit.get(), "type"), "select");
  EXPECT_EQ(attribute(notes.get(), "type"), "textarea");
  ComPtr<IHtmlOptionCollection> options;
  ASSERT_EQ(fruit->get_Options(options.put()), S_OK);
  ASSERT_EQ(countOf(options.get()), 3);
  // The third option must have a value that is present and empty; an absent one would read
  // "<missing>" and fail.
  const char* values[] = {"a", "Red Apple", ""};
  for (int32_t i = 0; i < 3; ++i) {
    ComPtr<IHtmlOption> option;
    ASSERT_EQ(options->Item(i, option.put()), S_OK);
    EXPECT_EQ(attribute(option.get(), "Value"), values[i]);
  }
  // A text input has no options.
  ComPtr<IHtmlOptionCollection> none;
  ASSERT_EQ(customer->get_Options(none.put()), S_OK);
  EXPECT_EQ(countOf(none.get()), 0);
}

TEST_F(HtmlServerTest, MissingAttributeLeavesTheValueAlone) {
  ASSERT_TRUE(parse(page()));
  // The value is an in-out argument, so it goes in holding a string. The server may neither free
  // nor replace it when the attribute is absent, and it stays the caller's to release.
  BSTR value = platform::toBstr("kept");
  VARIANT_BOOL found = 99;
  EXPECT_EQ(form(0)->GetAttribute(Bstr("id"), &value, &found), S_OK);
  EXPECT_EQ(found, VARIANT_FALSE);
  EXPECT_EQ(take(value), "kept");
}

TEST_F(HtmlServerTest, ParseOfAMissingFileIsFalseAndAParseAppends) {
  EXPECT_FALSE(parse((root_ / "missing.htm").string()));
  // A folder exists as a path but can't be read as a page, so it must give false just like a
  // missing file.
  EXPECT_FALSE(parse(root_.string()));
  EXPECT_EQ(countOf(forms().get()), 0);
  ASSERT_TRUE(parse(page()));
  // A snapshot taken now does not see what the next parse adds; Count does.
  ComPtr<IUnknown> snapshot;
  ASSERT_EQ(forms()->get__NewEnum(snapshot.put()), S_OK);
  ASSERT_TRUE(parse(page()));
  EXPECT_EQ(countOf(forms().get()), 4);
  // Each parse of the page adds two forms, so index 2 is the first form of the second parse and
  // carries the same name as index 0.
  EXPECT_EQ(attribute(form(2).get(), "name"), "order");
  ComPtr<IEnumVARIANT> items;
  ASSERT_EQ(snapshot->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.put())), S_OK);
  VARIANT got[5];
  // Next fills only two of the five slots. The other three must be valid empty variants for the
  // VariantClear loop at the end.
  for (VARIANT& v : got) VariantInit(&v);
  ULONG fetched = 0;
  // Asking for more than is left gives S_FALSE with the number delivered: 5 asked, 2 held by the
  // snapshot.
  EXPECT_EQ(items->Next(5, got, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(got[0].vt, VT_DISPATCH);
  for (VARIANT& v : got) VariantClear(&v);
}

TEST_F(HtmlServerTest, CollectionsAreKeptItemsAreNew) {
  ASSERT_TRUE(parse(page()));
  // Both temporaries live until the comparison is done, so equal pointers mean one object and not
  // a freed address used again.
  EXPECT_EQ(forms().get(), forms().get());
  ComPtr<IHtmlForm> first = form(0);
  ComPtr<IHtmlForm> again = form(0);
  // Both items are still held here, so different pointers mean two objects; the next check shows
  // that they stand for the same form.
  EXPECT_NE(first.get(), again.get());
  EXPECT_EQ(attribute(first.get(), "name"), attribute(again.get(), "name"));
  ComPtr<IHtmlInputCollection> a, b;
  ASSERT_EQ(first->get_Elements(a.put()), S_OK);
  ASSERT_EQ(first->get_Elements(b.put()), S_OK);
  EXPECT_EQ(a.get(), b.get());
}

TEST_F(HtmlServerTest, ItemOutOfRangeFailsByTheConvention) {
  ASSERT_TRUE(parse(page()));
  // The page has two forms, so the valid indexes are 0 and 1. The loop tries one below, one past
  // the end and one far beyond.
  for (const int32_t index : {-1, 2, 1 << 30}) {
    ComPtr<IHtmlForm> none;
    EXPECT_EQ(forms()->Item(index, none.put()), E_FAIL) << index;
    EXPECT_FALSE(none);
    // Error information is kept per thread and a later call can replace it, so it is taken
    // straight after the failed one.
    const platform::comtest::ErrorRecord error = takeError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.guid, IID_IHtmlFormCollection);
    // rfind with position 0 tests only the start of the text, which leaves the line number after
    // the prefix free to change.
    EXPECT_EQ(error.description.rfind("CCOLogicException: HtmlCollection line: ", 0), 0u);
    EXPECT_EQ(error.source, "");
  }
}

TEST_F(HtmlServerTest, ItemsOutliveTheirDocument) {
  ASSERT_TRUE(parse(page()));
  ComPtr<IHtmlForm> order = form(0);
  ComPtr<IHtmlFormCollection> collection = forms();
  // From here the form and the collection have to keep the parsed data alive themselves. The
  // form's fields are first asked for after this point, so data not yet handed out must survive as
  // well.
  document.reset();
  EXPECT_EQ(attribute(order.get(), "name"), "order");
  EXPECT_EQ(countOf(collection.get()), 2);
  ComPtr<IHtmlInputCollection> fields;
  ASSERT_EQ(order->get_Elements(fields.put()), S_OK);
  EXPECT_EQ(countOf(fields.get()), 4);
}

TEST_F(HtmlServerTest, ObjectsMadeByClassIdentifierHaveNothingBehindThem) {
  ComPtr<IHtmlForm> lone;
  ASSERT_EQ(CoCreateInstance(CLSID_HtmlForm, nullptr, CLSCTX_INPROC_SERVER, IID_IHtmlForm,
                             reinterpret_cast<void**>(lone.put())),
            S_OK);
  EXPECT_EQ(attribute(lone.get(), "name"), "<missing>");
  ComPtr<IHtmlInputCollection> fields;
  // A form without a page behind it still hands out a collection, an empty one, so clients need no
  // null check; Item then fails even for index 0.
  ASSERT_EQ(lone->get_Elements(fields.put()), S_OK);
  EXPECT_EQ(countOf(fields.get()), 0);
  ComPtr<IHtmlInput> none;
  EXPECT_EQ(fields->Item(0, none.put()), E_FAIL);
  ComPtr<IHtmlOptionCollection> options;
  ASSERT_EQ(CoCreateInstance(CLSID_HtmlOptionCollection, nullptr, CLSCTX_INPROC_SERVER, IID_IHtmlOptionCollection,
                             reinterpret_cast<void**>(options.put())),
            S_OK);
  EXPECT_EQ(countOf(options.get()), 0);
  ComPtr<ISupportErrorInfo> support;
  ASSERT_EQ(options->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(support.put())), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IHtmlOptionCollection), S_OK);
  // Only the object's own interface reports rich errors; the IDispatch it derives from does not.
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST_F(HtmlServerTest, LateBoundByNameWithAnInOutValue) {
  ASSERT_TRUE(parse(page()));
  // detach passes the temporary's reference on to target, which releases it later. Using get here
  // would leave two owners of one reference.
  ComPtr<IDispatch> target(form(1).detach());
  EXPECT_EQ(platform::comtest::dispIdOf(target.get(), "GetAttribute"), 1);
  BSTR value = nullptr;
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  // Invoke takes its arguments in reverse order, so args[0] is the second parameter, the value
  // passed by reference, and args[1] is the attribute name.
  args[0].vt = VT_BYREF | VT_BSTR;
  args[0].pbstrVal = &value;
  args[1].vt = VT_BSTR;
  args[1].bstrVal = platform::toBstr("NAME");
  DISPPARAMS params = {args, nullptr, 2, 0};
  platform::Variant result;
  ASSERT_EQ(target->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            S_OK);
  // Late-bound callers get the found flag as the result of the call, while the value comes back
  // through the reference.
  EXPECT_EQ(result->vt, VT_BOOL);
  EXPECT_EQ(result->boolVal, VARIANT_TRUE);
  EXPECT_EQ(take(value), "second");
  // This variant owns the name string. args[0] only points at value, whose string take has already
  // dealt with.
  VariantClear(&args[1]);
}

}  // namespace
