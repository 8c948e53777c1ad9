// A local server in a child process, reached through the proxy for late-bound calls.
#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "com_fixture.h"
#include "platform/com/calldeadline.h"
#include "platform/registry.h"

namespace {

using platform::Registry;
// Registers a test server program under this class id, starts it through CoCreateInstance and
// talks to it by late-bound calls, so that arguments, results and errors cross a process boundary.
// The fixture writes the registry entries; a test may replace the command line before it creates
// the object. The first cases check what travels and how it comes back. The later ones check the
// ways a server can fail: killed, hanging past a deadline, not starting or ending without an
// answer. Process ids let a test see whether the server is really gone.
const CLSID CLSID_Echo = {0x6A1C2E10, 0x3B5D, 0x4F60, {0x9A, 0x7B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x11}};

class LocalServerTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Quoted so that a path with spaces stays one program name.
    setServer(std::string("\"") + FG_COM_LOCALSERVER + "\"");
    ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, "Echo.Application\\CLSID", "",
                                  platform::guidToString(CLSID_Echo)),
              Registry::Success);
  }
  // Overwrites the key's default value, so a later call replaces the program for the creations
  // that follow.
  void setServer(const std::string& commandLine) {
    ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot,
                                  "CLSID\\" + platform::guidToString(CLSID_Echo) + "\\LocalServer32", "", commandLine),
              Registry::Success);
  }
  // Goes from program identifier to class id to object, as a script host would. A failure is only
  // recorded and gives null, so callers assert on the result before using it.
  IDispatch* start() {
    CLSID clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"Echo.Application", &clsid), S_OK);
    IDispatch* echo = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&echo)),
              S_OK);
    return echo;
  }
  static pid_t pidOf(IDispatch* echo) {
    VARIANT pid;
    VariantInit(&pid);
    // Returns 0 on failure; a caller that sends a signal must rule that out first, because kill
    // with 0 reaches the test's own process group.
    if (call(echo, u"Pid", DISPATCH_METHOD, {}, &pid) != S_OK) return 0;
    return static_cast<pid_t>(pid.lVal);
  }
  // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
  // has waited for still exists, so true also means that it was reaped.
  static bool processGone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }
};

TEST_F(LocalServerTest, AnswersLateBoundCalls) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  VARIANT result;
  VariantInit(&result);
  // The name is given in lower case here and as Concat below, so lookup ignores case. The literals
  // are split before the e because a hex escape would otherwise take it as another digit.
  ASSERT_EQ(call(echo, u"concat", DISPATCH_METHOD, {str("Gr\xC3\xBC"), str("\xC3\x9F" "e")}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(platform::fromBstr(result.bstrVal), "Gr\xC3\xBC\xC3\x9F" "e");
  VariantClear(&result);
  // Numbers are converted on the server's side to what its member takes.
  ASSERT_EQ(call(echo, u"Concat", DISPATCH_METHOD, {i4(4), str("2")}, &result), S_OK);
  EXPECT_EQ(platform::fromBstr(result.bstrVal), "42");
  VariantClear(&result);
  // Proves that the calls were answered in another process.
  EXPECT_NE(pidOf(echo), getpid());
  echo->Release();
}

TEST_F(LocalServerTest, ByReferenceStringComesBackChanged) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  BSTR errorText = SysAllocString(u"");  // empty on entry, as the report run passes it
  VARIANT args[2];
  // DISPPARAMS holds the arguments last first: the text to append is at index 0, the string to
  // change at index 1.
  args[0] = str(" more");
  VariantInit(&args[1]);
  args[1].vt = VT_BYREF | VT_BSTR;
  // The server cannot see this address, so the changed string has to be carried back and stored
  // here after the call.
  args[1].pbstrVal = &errorText;
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(echo->Invoke(idOf(echo, u"AppendTo"), IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result,
                         nullptr, nullptr),
            S_OK);
  EXPECT_EQ(platform::fromBstr(errorText), " more");
  EXPECT_EQ(result.vt, VT_BOOL);
  EXPECT_EQ(result.boolVal, VARIANT_TRUE);
  // Only this argument owns its string; the by-reference one points at errorText, which is freed
  // separately with whatever string the call left in it.
  VariantClear(&args[0]);
  SysFreeString(errorText);
  echo->Release();
}

TEST_F(LocalServerTest, FailureArrivesAsExceptionRecord) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  EXCEPINFO exception{};
  EXPECT_EQ(call(echo, u"Fail", DISPATCH_METHOD, {str("catalog refused")}, nullptr, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_FAIL);
  EXPECT_EQ(platform::fromBstr(exception.bstrDescription), "catalog refused");
  EXPECT_EQ(platform::fromBstr(exception.bstrSource), "");  // the class has no program identifier
  // Frees the strings that the exception record received from the call.
  platform::clearExcepInfo(&exception);
  EXPECT_EQ(idOf(echo, u"NoSuchMember"), DISPID_UNKNOWN);
  // Asked directly as well, because idOf gives only an id and hides the HRESULT.
  OLECHAR* names[] = {const_cast<OLECHAR*>(u"NoSuchMember")};
  // Starts at 0 so that the check below shows the failed lookup wrote DISPID_UNKNOWN.
  DISPID id = 0;
  EXPECT_EQ(echo->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);
  echo->Release();
}

TEST_F(LocalServerTest, ObjectsAndArraysTravel) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  VARIANT child;
  VariantInit(&child);
  ASSERT_EQ(call(echo, u"Child", DISPATCH_METHOD, {str("report")}, &child), S_OK);
  ASSERT_EQ(child.vt, VT_DISPATCH);
  ASSERT_NE(child.pdispVal, nullptr);
  // Fetched while echo is still held, for the check at the end that the process has gone.
  const pid_t pid = pidOf(echo);
  echo->Release();  // the child object keeps the server
  VARIANT name;
  VariantInit(&name);
  ASSERT_EQ(call(child.pdispVal, u"Name", DISPATCH_PROPERTYGET, {}, &name), S_OK);
  EXPECT_EQ(platform::fromBstr(name.bstrVal), "report");
  VariantClear(&name);

  // The array's lower bound is 1, so the loop index is also the element index; the values 100, 200
  // and 300 add up to 600.
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 1, 3);
  for (int32_t i = 1; i <= 3; ++i) {
    int32_t value = i * 100;
    SafeArrayPutElement(numbers, &i, &value);
  }
  VARIANT array;
  VariantInit(&array);
  array.vt = VT_ARRAY | VT_I4;
  array.parray = numbers;
  VARIANT sum;
  VariantInit(&sum);
  ASSERT_EQ(call(child.pdispVal, u"Sum", DISPATCH_METHOD, {array}, &sum), S_OK);
  EXPECT_DOUBLE_EQ(sum.dblVal, 600.0);

  VARIANT texts;
  VariantInit(&texts);
  ASSERT_EQ(call(child.pdispVal, u"Numbers", DISPATCH_METHOD, {i4(2)}, &texts), S_OK);
  ASSERT_EQ(texts.vt, VT_ARRAY | VT_BSTR);
  int32_t index = 1;
  BSTR second = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts.parray, &index, &second), S_OK);
  EXPECT_EQ(platform::fromBstr(second), "n1");
  // SafeArrayGetElement hands out a copy of the string, which is freed apart from the array.
  SysFreeString(second);
  VariantClear(&texts);

  // An object of the client cannot be handed to the server.
  VARIANT object;
  VariantInit(&object);
  object.vt = VT_DISPATCH;
  // Borrows child's pointer without a reference, so only child is cleared afterwards.
  object.pdispVal = child.pdispVal;
  DISPPARAMS params = {&object, nullptr, 1, 0};
  EXPECT_EQ(child.pdispVal->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_TYPEMISMATCH);
  VariantClear(&child);
  // The last proxy gone, the server process ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The server ends on its own some time after the last release, so the test polls for up to five
  // seconds.
  while (!processGone(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(processGone(pid));
}

TEST_F(LocalServerTest, KilledServerFailsTheNextCallWithinASecond) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  VARIANT child;
  VariantInit(&child);
  ASSERT_EQ(call(echo, u"Child", DISPATCH_METHOD, {str("c")}, &child), S_OK);
  const pid_t pid = pidOf(echo);
  ASSERT_GT(pid, 0);
  // The id is looked up while the server lives, so the call after the kill tests Invoke itself and
  // not the name lookup.
  const DISPID concat = idOf(echo, u"Concat");
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  const auto before = std::chrono::steady_clock::now();
  VARIANT args[2] = {str("a"), str("b")};
  DISPPARAMS params = {args, nullptr, 2, 0};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(echo->Invoke(concat, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            RPC_E_DISCONNECTED);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  // A failed call leaves the result empty, so there is nothing to clear.
  EXPECT_EQ(result.vt, VT_EMPTY);
  // Every later call, on any object of that server, fails at once too.
  EXPECT_EQ(idOf(child.pdispVal, u"Name"), DISPID_UNKNOWN);
  // With the server dead the name lookup already fails, so the helper reports an unknown name, not
  // a lost connection.
  EXPECT_EQ(call(echo, u"Pid", DISPATCH_METHOD, {}, &result), DISP_E_UNKNOWNNAME);
  VariantClear(&args[0]);
  VariantClear(&args[1]);
  VariantClear(&child);
  echo->Release();
}

TEST_F(LocalServerTest, ACallPastItsDeadlineEndsTheServer) {
  IDispatch* echo = start();
  ASSERT_NE(echo, nullptr);
  const pid_t pid = pidOf(echo);
  ASSERT_GT(pid, 0);
  VARIANT result;
  VariantInit(&result);
  {
    // One limit covers all calls in the scope together: Concat uses a little of the 300
    // milliseconds, and Hang runs into what is left.
    platform::CallDeadline deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    // Calls that answer in time are not touched.
    EXPECT_EQ(call(echo, u"Concat", DISPATCH_METHOD, {str("a"), str("b")}, &result), S_OK);
    VariantClear(&result);
    EXPECT_FALSE(deadline.expired());
    EXPECT_EQ(call(echo, u"Hang", DISPATCH_METHOD, {}, &result), RPC_E_TIMEOUT);
    EXPECT_TRUE(deadline.expired());
  }
  // Checked without polling: the process must already be gone when the timed-out call has
  // returned.
  EXPECT_TRUE(processGone(pid));
  // The server is gone for every later call, deadline or not.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_NE(call(echo, u"Pid", DISPATCH_METHOD, {}, &result), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  echo->Release();
}

TEST_F(LocalServerTest, ACreationPastItsDeadlineEndsTheProgram) {
  // A program that starts but never answers.
  setServer("/bin/sh -c \"exec sleep 60\"");
  // Far from its own limit of 60 seconds, yet it must report expiry once the inner one has cut a
  // call short.
  platform::CallDeadline outer(std::chrono::steady_clock::now() + std::chrono::seconds(60));
  {
    // The nearer limit of the two decides, so creation fails after 300 milliseconds.
    platform::CallDeadline inner(std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
    IDispatch* echo = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_Echo, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&echo)),
              RPC_E_TIMEOUT);
    EXPECT_EQ(echo, nullptr);
    EXPECT_TRUE(inner.expired());
  }
  EXPECT_TRUE(outer.expired());
}

TEST_F(LocalServerTest, ServerThatDoesNotStartFailsCreation) {
  IDispatch* echo = nullptr;
  // The path does not exist, so no program can be run at all.
  setServer((root_ / "no-such-program").string());
  EXPECT_EQ(CoCreateInstance(CLSID_Echo, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&echo)),
            CO_E_SERVER_EXEC_FAILURE);
  // A program that ends without answering.
  setServer("/bin/true");
  // The program ends at once; the time check shows that creation notices this and does not sit out
  // a long wait for an answer.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(CoCreateInstance(CLSID_Echo, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&echo)),
            CO_E_SERVER_EXEC_FAILURE);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  EXPECT_EQ(echo, nullptr);
}

TEST_F(LocalServerTest, ProxyRefusesAggregationAndOtherInterfaces) {
  IUnknown* object = nullptr;
  // Only a non-null value is needed: the fixture is no COM object, so the refusal has to come
  // before any call through this pointer.
  IUnknown* outer = reinterpret_cast<IUnknown*>(this);
  EXPECT_EQ(CoCreateInstance(CLSID_Echo, outer, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_Echo, nullptr, CLSCTX_LOCAL_SERVER, IID_IEnumVARIANT,
                             reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  // The class has only a LocalServer32 entry, so a request limited to in-process servers finds
  // nothing.
  EXPECT_EQ(CoCreateInstance(CLSID_Echo, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
