// The five error texts of the failure convention and the error information they become.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "CCOLogicException.h"
#include "platform/com/automationguard.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/errorinfo.h"

namespace {

// The class must have no program identifier: an empty registry of its own, whatever the build's
// default registry holds after a demo or a browser stage registered the servers there.
class EmptyRegistry final : public ::testing::Environment {
 public:
  // Runs once before the first test, so the registry folder is already in the environment when a
  // test body looks up a program identifier.
  void SetUp() override {
    // mkdtemp writes the unique name over the six X characters, so the template has to be a
    // writable array.
    char folder[] = "/tmp/fg_automationguard_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    // setenv copies the value, so the local array may go out of scope; the 1 replaces a value that
    // was already set.
    setenv("FIELDGATE_REGISTRY_DIR", folder, 1);
  }
  void TearDown() override {
    // With an error_code argument remove_all reports file system errors there instead of throwing,
    // so a leftover folder does not fail the run.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::string folder_;
};
// Registers the environment during static initialisation, before the tests run. The framework
// takes ownership of the pointer, and the comma expression gives the constant its value.
const bool kEmptyRegistry = (::testing::AddGlobalTestEnvironment(new EmptyRegistry), true);

const CLSID kClass = {0x1977CF26, 0x1C24, 0x447D, {0x81, 0xC8, 0xFC, 0x96, 0x00, 0xCA, 0x2C, 0xFF}};
const IID kInterface = {0x443FAB00, 0x7358, 0x4D6F, {0xAE, 0xF6, 0x13, 0x52, 0x31, 0xD7, 0x17, 0x77}};

// Runs body under the guard as kClass and kInterface, checks the fields that are the same for each
// failure and returns the description, the one that differs. A plain function pointer is enough
// because lambdas without captures convert to it.
std::string descriptionOfFailure(HRESULT (*body)()) {
  (void)kEmptyRegistry;
  const HRESULT hr = platform::automationCall(kClass, kInterface, body);
  EXPECT_EQ(hr, E_FAIL);
  IErrorInfo* info = nullptr;
  // No expected text equals this marker, so a missing record shows up as a mismatch in the calling
  // test.
  if (GetErrorInfo(0, &info) != S_OK) return "<none>";
  GUID guid = GUID_NULL;
  info->GetGUID(&guid);
  // The record names the interface that reported the failure, not its class.
  EXPECT_EQ(guid, kInterface);
  BSTR source = nullptr;
  info->GetSource(&source);
  EXPECT_EQ(platform::fromBstr(source), "") << "a class without a registered program identifier";
  SysFreeString(source);
  BSTR helpFile = nullptr;
  info->GetHelpFile(&helpFile);
  EXPECT_EQ(SysStringLen(helpFile), 0u);
  SysFreeString(helpFile);
  BSTR description = nullptr;
  info->GetDescription(&description);
  std::string text = platform::fromBstr(description);
  SysFreeString(description);
  info->Release();
  return text;
}

struct Case {
  HRESULT (*body)();
  const char* text;
};

// The derived types show the order of the handlers: range_error takes the runtime_error wording,
// while invalid_argument and bad_alloc take the one for std::exception. For the numbered case,
// 0x80040205 less 0x80040200 gives 5.
TEST(AutomationGuard, EachKindOfExceptionGivesItsText) {
  const Case cases[] = {
      {[]() -> HRESULT { throw CCOLogicException("UFGModel", 310); }, "CCOLogicException: UFGModel line: 310."},
      {[]() -> HRESULT { throw std::runtime_error("no disk"); }, "Unhandled runtime_error exception: no disk"},
      {[]() -> HRESULT { throw std::range_error("too far"); }, "Unhandled runtime_error exception: too far"},
      {[]() -> HRESULT { throw std::invalid_argument("bad"); }, "Unhandled standard exception: bad"},
      {[]() -> HRESULT { throw std::bad_alloc(); }, "Unhandled standard exception: std::bad_alloc"},
      {[]() -> HRESULT { throw platform::ComError(E_OUTOFMEMORY); },
       "Unhandled exception in compiler COM support class: There is too little memory to finish the operation.\r\n"},
      {[]() -> HRESULT { throw platform::ComError(static_cast<HRESULT>(0x80040205u)); },
       "Unhandled exception in compiler COM support class: IDispatch error #5"},
      {[]() -> HRESULT { throw platform::ComError(static_cast<HRESULT>(0x8007ABCDu)); },
       "Unhandled exception in compiler COM support class: Unknown error 0x8007ABCD"},
      {[]() -> HRESULT { throw 42; }, "Unrecognized exception."},
      {[]() -> HRESULT { throw "text"; }, "Unrecognized exception."},
  };
  for (const Case& c : cases) EXPECT_EQ(descriptionOfFailure(c.body), c.text);
}

TEST(AutomationGuard, ANormalEndKeepsTheResultAndSetsNothing) {
  // Drops whatever record an earlier test left on this thread; otherwise the last check could find
  // it.
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(platform::automationCall(kClass, kInterface, [] { return S_FALSE; }), S_FALSE);
  // A failure code that is returned rather than thrown passes through unchanged and leaves no
  // error information.
  EXPECT_EQ(platform::automationCall(kClass, kInterface, [] { return E_OUTOFMEMORY; }), E_OUTOFMEMORY);
  IErrorInfo* info = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
}

TEST(AutomationGuard, ComErrorMessagesOfTheRanges) {
  EXPECT_EQ(platform::ComError(E_FAIL).errorMessage(), "The operation failed.\r\n");
  EXPECT_EQ(platform::ComError(static_cast<HRESULT>(0x80040200u)).errorMessage(), "IDispatch error #0");
  // The last code of the numbered range: 0x8004FFFF less 0x80040200 is 0xFDFF, or 65023. The next
  // code up falls outside it.
  EXPECT_EQ(platform::ComError(static_cast<HRESULT>(0x8004FFFFu)).errorMessage(), "IDispatch error #65023");
  EXPECT_EQ(platform::ComError(static_cast<HRESULT>(0x80050000u)).errorMessage(), "Unknown error 0x80050000");
  EXPECT_EQ(platform::systemMessage(static_cast<HRESULT>(0x80050000u)), "");
}

}  // namespace
