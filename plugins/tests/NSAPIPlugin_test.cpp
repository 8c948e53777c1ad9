// The Netscape-style plug-ins loaded as the web server loads them, serving requests to the probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "PairList.h"
#include "PluginTest.h"
#include "platform/nsapi.h"

using namespace platform::nsapi;

namespace {

// The client side of one request: the body beyond the buffered part arrives in pieces.
class ScriptedConnection : public Connection {
 public:
  // Body bytes not yet read; read() takes them from the front, and once none are left it reports
  // the end of input.
  std::string pending;
  // Upper limit for one read; SIZE_MAX leaves only the caller's buffer size and the bytes left as
  // limits.
  size_t piece = SIZE_MAX;
  int reads = 0;
  std::string written;
  int starts = 0;
  int status = 0;
  // A copy made when the response starts, so a header added to the request's block afterwards does
  // not show up here.
  ParameterBlock headers;

  int read(char* buffer, int size) override {
    ++reads;
    if (pending.empty()) return IO_EOF;
    const size_t count = std::min({pending.size(), static_cast<size_t>(size), piece});
    pending.copy(buffer, count);
    pending.erase(0, count);
    return static_cast<int>(count);
  }
  // A short count is a valid result: a caller that took one call for the whole reply would lose
  // all after the fifth byte, and the comparisons of the full text would fail.
  int write(const char* data, int size) override {
    const int count = std::min(size, 5);  // takes a few bytes a call, so that callers repeat
    written.append(data, static_cast<size_t>(count));
    return count;
  }
  bool startResponse(int code, const std::string&, const ParameterBlock& responseHeaders) override {
    ++starts;
    status = code;
    headers = responseHeaders;
    return true;
  }
  // No name is found for the client, which is why the variables test expects REMOTE_HOST to be the
  // address 127.0.0.1.
  std::string lookUpHostName() override { return {}; }
};

// Holds everything one call of the service function needs. The session points at the connection
// member of the same object, so an Exchange must stay where it was built: a copy's session would
// still point at the first object's connection.
struct Exchange {
  ScriptedConnection connection;
  Session sn;
  Request rq;
  ParameterBlock pb;

  Exchange(const std::string& method, const std::string& query) {
    sn.connection = &connection;
    sn.client.insert("ip", "127.0.0.1");
    rq.reqpb.insert("method", method);
    rq.reqpb.insert("uri", "/fg/app");
    rq.reqpb.insert("protocol", "HTTP/1.1");
    // Without a query the entry is left out altogether instead of being stored empty.
    if (!query.empty()) rq.reqpb.insert("query", query);
  }
  // Splits the body between the session's buffer and the connection, as if the server had read
  // ahead while parsing the headers. With "a=1" and 2 buffered bytes, "a=" lies in the buffer and
  // "1" must be read. The content-length covers both parts.
  void post(const std::string& type, const std::string& body, size_t buffered, size_t piece = SIZE_MAX) {
    if (!type.empty()) rq.headers.insert("content-type", type);
    rq.headers.insert("content-length", std::to_string(body.size()));
    sn.inputBuffer = body.substr(0, std::min(buffered, body.size()));
    connection.pending = body.substr(sn.inputBuffer.size());
    connection.piece = piece;
  }
};

class NSAPIPlugin : public PluginTest {
 protected:
  NSAPIPlugin() : PluginTest("fgwrepNSAPI.so") {}

  void SetUp() override {
    PluginTest::SetUp();
    // Stops here if the base could not load the plug-in, since the lookup below needs it.
    if (HasFatalFailure()) return;
    // The two builds export their service function under different names.
    service = plugin->symbol<ServiceFunction>(isReport() ? "fgRepRequest" : "fgRequest");
    ASSERT_NE(service, nullptr);
  }

  // Returns only the body; status and headers stay in exchange.connection for the test to check.
  std::string serve(Exchange& exchange) {
    EXPECT_EQ(service(&exchange.pb, &exchange.sn, &exchange.rq), REQ_PROCEED);
    return exchange.connection.written;
  }

  ServiceFunction service = nullptr;
};

}  // namespace

TEST_P(NSAPIPlugin, GetHandsTheQueryOverAndStartsTheResponseOnce) {
  Exchange exchange("GET", "a=1&b=%41%42+c&probe-cookie=1");
  EXPECT_EQ(serve(exchange), serverLine() + "P a=1\nP b=AB c\nP probe-cookie=1\nsecond-headers=0\n");
  EXPECT_EQ(exchange.connection.starts, 1);
  EXPECT_EQ(exchange.connection.status, 200);
  const auto& headers = exchange.connection.headers.entries();
  // The cookies set before the headers, each its own header; the late one is not sent.
  ASSERT_EQ(headers.size(), 3u);
  // Cookies share one header name, so the block has to keep several entries of the same name, in
  // the order they were added.
  EXPECT_EQ(headers[0], (ParameterBlock::Entry{"Set-Cookie", "first=1; path=/fg"}));
  EXPECT_EQ(headers[1].second, "second=2; expires=Thu, 01 Jan 2037 00:00:00 GMT; domain=example.org; secure");
  EXPECT_EQ(headers[2], (ParameterBlock::Entry{"content-type", "text/plain"}));
  EXPECT_EQ(exchange.rq.srvhdrs.entries().size(), 4u);  // the late cookie only reached the block
}

TEST_P(NSAPIPlugin, GetWithoutQueryGivesNoParameters) {
  Exchange exchange("GET", "");
  EXPECT_EQ(serve(exchange), serverLine() + "second-headers=0\n");
}

TEST_P(NSAPIPlugin, PostBodyThatArrivesInPiecesIsReadWhole) {
  Exchange exchange("POST", "");
  const std::string big(99'990, 'x');
  // 8,192 of the 100,000 bytes are buffered; the remaining 91,808 come at most 4,000 at a time,
  // which takes 22 full reads and a 23rd for the last 3,808.
  exchange.post("application/x-www-form-urlencoded", "big=" + big + "&end=1", 8192, 4000);
  EXPECT_EQ(serve(exchange), serverLine() + "P big=" + big + "\nP end=1\nsecond-headers=0\n");
  EXPECT_GE(exchange.connection.reads, 23);
}

TEST_P(NSAPIPlugin, BodyDecodingFollowsLengthAndContentType) {
  struct Case {
    const char* type;
    std::string body;
    const char* length;  // null: as long as the body
    const char* parameters;
  } cases[] = {
      {"application/x-www-form-urlencoded", "a=1&b=2", nullptr, "P a=1\nP b=2\n"},
      {"Application/X-WWW-Form-Urlencoded", "a=1", nullptr, "P a=1\n"},
      {"application/x-www-form-urlencoded; charset=UTF-8", "a=1", nullptr, ""},
      {"text/plain", "a=1\r\nb=2\r\n", nullptr, "P a=1\nP b=2\n"},
      {"multipart/form-data", "a=1", nullptr, ""},
      {"", "a=1", nullptr, ""},                                     // no content-type header
      {"application/x-www-form-urlencoded", "a=1", "0", ""},
      {"application/x-www-form-urlencoded", "a=1", "-5", ""},
      {"application/x-www-form-urlencoded", "a=1", "10", ""},       // the body ends early
  };
  // Only the whole content type counts, in any letter case, and a zero or negative length gives no
  // parameters. With length 10 the connection ends after three bytes; "a=1" would parse, but an
  // incomplete body yields nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + (c.length ? c.length : ""));
    Exchange exchange("POST", "");
    exchange.post(c.type, c.body, 2);
    if (c.length != nullptr) {
      // Since a block can hold several entries of one name, the length set by post() has to go
      // before the other one is added.
      exchange.rq.headers.remove("content-length");
      exchange.rq.headers.insert("content-length", c.length);
    }
    EXPECT_EQ(serve(exchange), serverLine() + c.parameters + "second-headers=0\n");
  }
}

TEST_P(NSAPIPlugin, CookiesAndServerVariables) {
  Exchange exchange("GET",
                    "probe-var=SERVER_NAME,HTTP_ACCEPT_LANGUAGE,http_user_agent,SERVER_PORT,REMOTE_HOST,"
                    "GATEWAY_INTERFACE,QUERY_STRING,CONTENT_LENGTH,NOT_THERE");
  // No blank follows the semicolon here; the cookie parser accepts both forms.
  exchange.rq.headers.insert("cookie", "x=1;y=2");
  // SERVER_NAME is expected to be this value as it stands, port included, while SERVER_PORT has no
  // value.
  exchange.rq.headers.insert("host", "host.example:8080");
  exchange.rq.headers.insert("accept-language", "de");
  exchange.rq.headers.insert("user-agent", "probe");
  // Kept as sent, because QUERY_STRING must come back undecoded. The substr(10) below cuts off
  // "probe-var=", which is ten characters long.
  const std::string query = exchange.rq.reqpb.findValue("query");
  // A name without a value leaves the string untouched.
  EXPECT_EQ(serve(exchange), serverLine() + "P probe-var=" + query.substr(10) +
                                 "\nC x=1\nC y=2\n"
                                 "V SERVER_NAME=host.example:8080\nV HTTP_ACCEPT_LANGUAGE=de\nV http_user_agent=probe\n"
                                 "V SERVER_PORT!untouched\nV REMOTE_HOST=127.0.0.1\nV GATEWAY_INTERFACE=CGI/1.1\n"
                                 "V QUERY_STRING=" + query + "\nV CONTENT_LENGTH!untouched\nV NOT_THERE!untouched\n"
                                 "second-headers=0\n");
}

TEST_P(NSAPIPlugin, HeaderLinesBecomeResponseHeaders) {
  struct Case {
    std::string lines;
    bool started;
    std::vector<ParameterBlock::Entry> headers;
  } cases[] = {
      {"content-type: text/html\r\n", true, {{"content-type", "text/html"}}},
      {"content-type: text/html\r\nx-two:\t  2\r\n\r\n", true, {{"content-type", "text/html"}, {"x-two", "2"}}},
      {"content-type: a\r\ncontent-type: b\r\n", true, {{"content-type", "b"}}},
      {"no colon here", true, {}},
      {"content-type: text/html", false, {}},  // no line end: the reply fails
  };
  // Blanks and tabs before a value are skipped, and a repeated content-type replaces the earlier
  // one. Text without a colon adds no header but does not stop the response, whereas a header line
  // without its line end does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Exchange exchange("GET", "probe-headers=" + c.lines);
    // The probe passes its parameter through as the header lines; URL-encode what must be.
    std::string query = "probe-headers=";
    // Only characters used in the cases are encoded. A case with "%", "&" or "=" would need more
    // branches: the first starts an escape, the second ends the value and the third makes
    // decodeUrlToken refuse it.
    for (const char ch : c.lines) {
      if (ch == '\r') query += "%0D";
      else if (ch == '\n') query += "%0A";
      else if (ch == '\t') query += "%09";
      else if (ch == ' ') query += "+";
      else query += ch;
    }
    // Drops the raw query given to the constructor, so that the encoded one is the only entry.
    exchange.rq.reqpb.remove("query");
    exchange.rq.reqpb.insert("query", query);
    // Called directly because serve() expects REQ_PROCEED, and one case must be aborted.
    const int result = service(&exchange.pb, &exchange.sn, &exchange.rq);
    EXPECT_EQ(result, c.started ? REQ_PROCEED : REQ_ABORTED);
    EXPECT_EQ(exchange.connection.starts, c.started ? 1 : 0);
    if (c.started) {
      EXPECT_EQ(exchange.connection.headers.entries(), c.headers);
    }
  }
}

TEST_P(NSAPIPlugin, ServerFailureAndExceptionsAbortTheRequest) {
  for (const char* query : {"probe-fail=1", "probe-throw=1"}) {
    SCOPED_TRACE(query);
    Exchange exchange("GET", query);
    EXPECT_EQ(service(&exchange.pb, &exchange.sn, &exchange.rq), REQ_ABORTED);
    // The failure comes before any header is sent, so the client has not been given a status of
    // 200.
    EXPECT_EQ(exchange.connection.starts, 0);
  }
}

TEST_P(NSAPIPlugin, NeverShutsTheServerDown) {
  const std::string server = serverLibrary();
  Exchange exchange("GET", "");
  serve(exchange);
  // Asked while the server library is still loaded. Unloading the plug-in then frees that library
  // through the proxy's destructor, without a shut-down call.
  EXPECT_EQ(probeShutDownCount(server), 0);
  plugin->unload();
  EXPECT_FALSE(isLoaded(server));
}

// The first six characters leave out the dot, which a test name may not contain.
INSTANTIATE_TEST_SUITE_P(BothServers, NSAPIPlugin, ::testing::Values("fgwappNSAPI.so", "fgwrepNSAPI.so"),
                         [](const auto& info) { return std::string(info.param).substr(0, 6); });

// Runs for both plug-ins although it stands below the instantiation; GoogleTest includes
// parameterized tests defined on either side of it.
TEST_P(NSAPIPlugin, PostVariablesComeFromTheHeadersAndTheBodyIsReadOnce) {
  Exchange exchange("POST", "");
  const std::string body = "a=1&probe-var=CONTENT_LENGTH,CONTENT_TYPE,REQUEST_METHOD&probe-again=1";
  // Of the 70 bytes the first 10, "a=1&probe-", are buffered, and the other 60 arrive in nine
  // reads of at most 7. The cuts fall inside names and values, so the parts must be joined before
  // they are decoded.
  exchange.post("application/x-www-form-urlencoded", body, 10, 7);
  EXPECT_EQ(serve(exchange), serverLine() +
                                 "P a=1\nP probe-var=CONTENT_LENGTH,CONTENT_TYPE,REQUEST_METHOD\nP probe-again=1\n"
                                 "V CONTENT_LENGTH=" + std::to_string(body.size()) +
                                 "\nV CONTENT_TYPE=application/x-www-form-urlencoded\nV REQUEST_METHOD=POST\n"
                                 "again=0\nsecond-headers=0\n");
}
