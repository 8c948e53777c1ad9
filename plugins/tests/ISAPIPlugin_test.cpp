// The IIS-style plug-ins loaded as the web server loads them, serving requests to the probe.
#include <gtest/gtest.h>

#include <string>

#include "PluginTest.h"

using namespace platform::isapi;

namespace {

// Each test takes a freshly loaded plug-in from PluginTest, passes a FakeIsapiRequest to an
// exported entry point and compares the complete reply with the text expected from the probe
// server. In that text a P line is a parameter, a C line a cookie and a V line a server variable,
// so a lost, added or reordered item fails the comparison. SetUp looks up the request entry point
// once, and serve() expects it to succeed. The suite runs for both FGWAPP.so and FGWREP.so.
class ISAPIPlugin : public PluginTest {
 protected:
  ISAPIPlugin() : PluginTest("FGWREP.so") {}

  void SetUp() override {
    PluginTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so without this check the next
    // line could use a plug-in that was not loaded.
    if (HasFatalFailure()) return;
    proc = plugin->symbol<HttpExtensionProcFn>(kHttpExtensionProc);
    ASSERT_NE(proc, nullptr);
  }

  // Uses EXPECT because ASSERT macros need a function that returns void; after a bad status the
  // reply is still compared.
  std::string serve(FakeIsapiRequest& request) {
    EXPECT_EQ(proc(&request.ecb()), HSE_STATUS_SUCCESS);
    return request.written;
  }

  HttpExtensionProcFn proc = nullptr;
};

}  // namespace

TEST_P(ISAPIPlugin, ReportsItsVersionAndDescription) {
  auto version = plugin->symbol<GetExtensionVersionFn>(kGetExtensionVersion);
  ASSERT_NE(version, nullptr);
  ExtensionVersion info;
  EXPECT_TRUE(version(&info));
  // Written as a number, so that a change to HSE_VERSION_2_0 would show here.
  EXPECT_EQ(info.version, 0x20000u);
  EXPECT_STREQ(info.description, isReport() ? "fgRep ISAPI Extension" : "fgApp ISAPI Extension");
  EXPECT_TRUE(notifications.seen().empty());
}

TEST_P(ISAPIPlugin, GetHandsTheQueryOverAndSendsHeadersOnce) {
  FakeIsapiRequest request;
  // %41 and %42 decode to the bytes A and B and the plus to a blank, hence "AB c".
  request.query = "a=1&b=%41%42+c&probe-cookie=1";
  EXPECT_EQ(serve(request), serverLine() + "P a=1\nP b=AB c\nP probe-cookie=1\nsecond-headers=0\n");
  EXPECT_EQ(request.headerCalls, 1);
  // Cookies queued before the headers come first; the one queued after them never arrives.
  EXPECT_EQ(request.headerBlock,
            "Set-Cookie: first=1; path=/fg\r\n"
            "Set-Cookie: second=2; expires=Thu, 01 Jan 2037 00:00:00 GMT; domain=example.org; secure\r\n"
            "content-type: text/plain\r\n\r\n");
}

TEST_P(ISAPIPlugin, PostBodyThatArrivesInPiecesIsReadWhole) {
  FakeIsapiRequest request;
  request.method = "POST";
  request.contentType = "application/x-www-form-urlencoded";
  // 4 bytes of "big=", 99,990 of x and 6 of "&end=1" make the 100,000 checked below.
  const std::string big(99'990, 'x');
  request.body = "big=" + big + "&end=1";
  ASSERT_EQ(request.body.size(), 100'000u);
  // 49,152 bytes are there at the start; the other 50,848 need six reads of at most 10,000 bytes.
  request.available = 48 * 1024;
  request.readChunk = 10'000;
  EXPECT_EQ(serve(request), serverLine() + "P big=" + big + "\nP end=1\nsecond-headers=0\n");
  EXPECT_GE(request.reads, 6);
}

TEST_P(ISAPIPlugin, BodyDecodingFollowsTheContentType) {
  struct Case {
    const char* method;
    const char* type;
    const char* body;
    const char* parameters;
  } cases[] = {
      {"POST", "application/x-www-form-urlencoded", "a=1&b=2", "P a=1\nP b=2\n"},
      {"POST", "APPLICATION/X-WWW-FORM-URLENCODED", "a=1", "P a=1\n"},
      {"POST", "application/x-www-form-urlencoded; charset=UTF-8", "a=1", ""},
      {"POST", "text/plain", "a=1\r\nb=2\r\n", "P a=1\nP b=2\n"},
      {"POST", "multipart/form-data", "a=1", ""},
      {"POST", "", "a=1", ""},
      {"PUT", "application/x-www-form-urlencoded", "a=1", ""},
      {"post", "application/x-www-form-urlencoded", "a=1", ""},
  };
  // The type is matched without regard to case but as a whole, so a charset suffix gives no
  // parameters; the method must be exactly POST. A body that is not decoded still leaves the
  // request successful.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.type);
    FakeIsapiRequest request;
    request.method = c.method;
    request.contentType = c.type;
    request.body = c.body;
    EXPECT_EQ(serve(request), serverLine() + c.parameters + "second-headers=0\n");
  }
}

TEST_P(ISAPIPlugin, FailedBodyReadGivesNoParameters) {
  FakeIsapiRequest request;
  request.method = "POST";
  request.contentType = "application/x-www-form-urlencoded";
  request.body = "a=1&b=2";
  // The three bytes at hand are "a=1", a complete pair by themselves; a failed read must discard
  // them too.
  request.available = 3;
  request.failReads = true;
  EXPECT_EQ(serve(request), serverLine() + "second-headers=0\n");
}

TEST_P(ISAPIPlugin, CookiesAndServerVariables) {
  FakeIsapiRequest request;
  // Commas mean nothing to the query parser, so the whole list arrives as one parameter value.
  request.query = "probe-var=SERVER_NAME,HTTP_ACCEPT_LANGUAGE,NOT_THERE,EMPTY&probe-again=1";
  request.variables = {{"HTTP_COOKIE", "x=1; y=2"}, {"SERVER_NAME", "host.example"},
                       {"HTTP_ACCEPT_LANGUAGE", "de"}, {"EMPTY", ""}};
  // A name the server lacks leaves the string empty; so does an empty value.
  EXPECT_EQ(serve(request), serverLine() +
                                "P probe-var=SERVER_NAME,HTTP_ACCEPT_LANGUAGE,NOT_THERE,EMPTY\nP probe-again=1\n"
                                "C x=1\nC y=2\n"
                                "V SERVER_NAME=host.example\nV HTTP_ACCEPT_LANGUAGE=de\nV NOT_THERE!\nV EMPTY=\n"
                                "again=2\nsecond-headers=0\n");
}

TEST_P(ISAPIPlugin, WritesRepeatUntilEveryByteIsOutNulBytesIncluded) {
  FakeIsapiRequest request;
  request.query = "probe-nul=1";
  // The length 4 is needed: built from the bare literal, the string would end at its NUL.
  EXPECT_EQ(serve(request), serverLine() + "P probe-nul=1\nsecond-headers=0\n" + std::string("n\0l\n", 4));
}

TEST_P(ISAPIPlugin, ServerFailureAndExceptionsGiveTheErrorStatus) {
  // A false result and an exception both end as the error status; the catch in HttpExtensionProc
  // keeps the exception from reaching the web server.
  for (const char* query : {"probe-fail=1", "probe-throw=1"}) {
    SCOPED_TRACE(query);
    FakeIsapiRequest request;
    request.query = query;
    EXPECT_EQ(proc(&request.ecb()), HSE_STATUS_ERROR);
  }
  EXPECT_EQ(proc(nullptr), HSE_STATUS_ERROR);
}

TEST_P(ISAPIPlugin, AdvisoryUnloadIsDeclinedAndMandatoryUnloadShutsTheServerDown) {
  auto terminate = plugin->symbol<TerminateExtensionFn>(kTerminateExtension);
  ASSERT_NE(terminate, nullptr);
  const std::string server = serverLibrary();
  EXPECT_FALSE(terminate(HSE_TERM_ADVISORY_UNLOAD));
  EXPECT_EQ(probeShutDownCount(server), 0);
  EXPECT_TRUE(terminate(HSE_TERM_MUST_UNLOAD));
  EXPECT_EQ(probeShutDownCount(server), 1);
  // Unloading the plug-in frees the server library.
  plugin->unload();
  EXPECT_FALSE(isLoaded(server));
}

// Test names may not contain a dot, so only the first six characters are kept, such as FGWAPP.
INSTANTIATE_TEST_SUITE_P(BothServers, ISAPIPlugin, ::testing::Values("FGWAPP.so", "FGWREP.so"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });
