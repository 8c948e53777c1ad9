// The failure convention as a client sees it: each kind of exception inside a member becomes
// E_FAIL and error information with its fixed text, the interface's identifier and the class's
// program identifier as source. The kinds the model never throws are injected through this
// program's operator new, which the server's allocations go through as well.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "AutoModelTestSupport.h"
#include "CCOLogicException.h"
#include "platform/com/comerror.h"

namespace {

// The failures that allocate can raise in place of returning memory; None stands for a normal
// allocation. A test arms one kind just before a call into the server, the next throwing
// allocation on that thread raises it inside the member, and the test then compares the HRESULT
// and the error information with the matching row of kKinds.
enum class Injected { None, Logic, Runtime, Standard, Com, ComInterfaceCode, ComUnknownCode, Other };
// One flag for each thread, so arming it in a test can't make an allocation on another thread
// throw.
thread_local Injected armed = Injected::None;

}  // namespace

namespace {

// The first allocation after arming throws the armed exception, once.
void* allocate(std::size_t size) {
  // The flag is reset before the switch acts on it. Building the exception and turning it into
  // error information may allocate too, and those allocations must succeed or the injected
  // exception would be replaced by a second one.
  switch (std::exchange(armed, Injected::None)) {
    case Injected::None:
      break;
    case Injected::Logic:
      throw CCOLogicException("injected", 7);
    case Injected::Runtime:
      throw std::runtime_error("disk full");
    case Injected::Standard:
      throw std::bad_alloc();
    case Injected::Com:
      throw platform::ComError(E_OUTOFMEMORY);
    case Injected::ComInterfaceCode:
      // The client is expected to see this one as "IDispatch error #5": 0x80040205 minus
      // 0x80040200 is 5.
      throw platform::ComError(static_cast<HRESULT>(0x80040205u));
    case Injected::ComUnknownCode:
      // A code with no message text of its own, so the description falls back to "Unknown error"
      // and the code in hexadecimal.
      throw platform::ComError(static_cast<HRESULT>(0x80001234u));
    case Injected::Other:
      // An int derives from no exception class, so it can be caught by a catch-all handler but not
      // by one for std::exception.
      throw 42;
  }
  // malloc may return null for a size of zero, which would pass for exhausted memory here, while
  // operator new has to return a real pointer. Hence at least one byte is requested.
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

// Both throwing forms go through allocate, so a single object and an array can each set off the
// armed exception.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// The non-throwing forms inject nothing, but must pair with the deallocation below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
// All the forms of delete release with free because all the forms of new above take their memory
// from malloc. Changing one side alone would mismatch allocator and deallocator.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace fgautomodel {
namespace {

struct Kind {
  Injected injected;
  const char* text;
};
// The descriptions are compared whole, so punctuation and the line break that ends the
// out-of-memory text are part of what is checked. None has no row because it raises nothing.
const Kind kKinds[] = {
    {Injected::Logic, "CCOLogicException: injected line: 7."},
    {Injected::Runtime, "Unhandled runtime_error exception: disk full"},
    {Injected::Standard, "Unhandled standard exception: std::bad_alloc"},
    {Injected::Com,
     "Unhandled exception in compiler COM support class: There is too little memory to finish the "
     "operation.\r\n"},
    {Injected::ComInterfaceCode, "Unhandled exception in compiler COM support class: IDispatch error #5"},
    {Injected::ComUnknownCode, "Unhandled exception in compiler COM support class: Unknown error 0x80001234"},
    {Injected::Other, "Unrecognized exception."},
};

// Long enough that converting it allocates.
const std::string kLongText = "a description longer than any short-string buffer";

using ErrorsTest = AutoModelTest;

// A page is handed out by the server rather than created by the client, and its errors carry an
// empty source; the model's own errors, in the next test, name its program identifier.
TEST_F(ErrorsTest, EveryKindReachesAServerMadeObjectsCallerWithoutSource) {
  ComPtr<IFAPage> page = addPage("P", "before");
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.text);
    // Adding the page, or the previous round, may have left the model marked as modified. Starting
    // from a clear flag lets the check below show that the failed put didn't set it.
    clearModified();
    // Built before arming, since an allocation made for the argument could otherwise use up the
    // exception meant for the server.
    const Bstr text(kLongText);
    armed = kind.injected;
    const HRESULT hr = page->put_Description(text);
    // Disarmed straight after the call, even if the member allocated nothing. The checks that
    // follow allocate strings and would otherwise throw in the test itself.
    armed = Injected::None;
    EXPECT_EQ(hr, E_FAIL);
    const ErrorRecord error = takeError();
    ASSERT_TRUE(error.present);
    EXPECT_EQ(error.description, kind.text);
    EXPECT_EQ(error.guid, IID_IFAPage);
    EXPECT_EQ(error.source, "");
    EXPECT_FALSE(modified()) << "a failed member leaves the flag";
    EXPECT_EQ(read(page.get(), &IFAPage::get_Description), "before");
  }
}

TEST_F(ErrorsTest, EveryKindReachesTheModelsCallerWithItsProgramIdentifier) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.text);
    const Bstr text(kLongText);
    armed = kind.injected;
    const HRESULT hr = model->put_Description(text);
    armed = Injected::None;
    EXPECT_EQ(hr, E_FAIL);
    const ErrorRecord error = takeError();
    EXPECT_EQ(error.description, kind.text);
    EXPECT_EQ(error.guid, IID_IFAModel);
    EXPECT_EQ(error.source, "KestrinFieldgate.Model.mir2");
  }
  // None of the seven failed puts stored its text, so the description is still the empty one of a
  // new model.
  EXPECT_EQ(read(model.get(), &IFAModel::get_Description), "");
}

TEST_F(ErrorsTest, InvokeReportsTheFailureInItsExceptionRecord) {
  addPage("Start");
  LateResult out;
  // "START" collides with "Start" because page names are compared without regard to case. Through
  // Invoke the HRESULT is the general DISP_E_EXCEPTION, and the member's own E_FAIL moves into the
  // scode of the exception record.
  Late(pages().get(), true).call(out, "Add", 2, {str("START")});
  EXPECT_EQ(out.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(out.scode, E_FAIL);
  EXPECT_TRUE(startsWith(out.description, "CCOLogicException: CFGModel line: ")) << out.description;
  EXPECT_EQ(out.source, "");
  LateResult onModel;
  Late(model.get(), false).put("EntryPage", 1, str("Nowhere"));
  // No page called "Gone" was added, so the rename fails. The record comes from the model this
  // time and therefore names a source, unlike the one from the page collection above.
  Late(model.get(), false).call(onModel, "RenamePage", 7, {str("Gone"), str("New")});
  EXPECT_EQ(onModel.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(onModel.source, "KestrinFieldgate.Model.mir2");
}

TEST_F(ErrorsTest, InvokeClearsEarlierErrorInformationTheVirtualTableKeepsIt) {
  addPage("Start");
  ComPtr<IFAPage> duplicate;
  ASSERT_EQ(pages()->Add(Bstr("Start"), Bstr(""), 0, 0, duplicate.put()), E_FAIL);
  EXPECT_EQ(readInt(pages().get(), &IFAPageCollection::get_Count), 1);
  ErrorRecord kept = takeError();
  EXPECT_TRUE(kept.present) << "a success through the virtual table leaves the earlier record";
  // takeError has consumed the first record, so a second refusal leaves a new one for the Invoke
  // half of the test to clear.
  ASSERT_EQ(pages()->Add(Bstr("Start"), Bstr(""), 0, 0, duplicate.put()), E_FAIL);
  LateResult out;
  Late(pages().get(), true).get(out, "Count", 1);
  ASSERT_EQ(out.hr, S_OK);
  EXPECT_FALSE(takeError().present) << "a call through Invoke starts afresh";
}

TEST_F(ErrorsTest, InterfaceSupportsErrorInfoForItsOwnInterfaceOnly) {
  ComPtr<IFALink> link = addLink("A", "B");
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
  ComPtr<IFAExpressionPart> part;
  ASSERT_EQ(CoCreateInstance(CLSID_FAExpressionPart, nullptr, CLSCTX_INPROC_SERVER, IID_IFAExpressionPart,
                             reinterpret_cast<void**>(part.put())),
            S_OK);
  // Pairs an object with the one interface for which it should claim rich error information.
  struct Case {
    IUnknown* object;
    const IID* own;
  };
  const Case cases[] = {
      {model.get(), &IID_IFAModel}, {pages().get(), &IID_IFAPageCollection}, {links().get(), &IID_IFALinkCollection},
      {link.get(), &IID_IFALink},   {condition.get(), &IID_IFAExpression},   {part.get(), &IID_IFAExpressionPart}};
  for (const Case& c : cases) {
    ComPtr<ISupportErrorInfo> support = queryAs<ISupportErrorInfo>(c.object, IID_ISupportErrorInfo);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.own), S_OK);
    // S_FALSE is expected even though each of these interfaces derives from IDispatch: the answer
    // is about the exact identifier, not about inheritance.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    // IFAPage serves as the foreign interface, which works because no page is among the cases. A
    // page added to the list would have to be tested against some other identifier.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IFAPage), S_FALSE);
  }
}

}  // namespace
}  // namespace fgautomodel
