// fgwhttpd over real HTTP on loopback, with the four plug-ins bound to the probe server.
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "HttpClient.h"
#include "PluginFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {

// A file that does not exist yields an empty string, not an error. The polling loops below depend
// on this, since they read logs and probe files that the host may not have created yet.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// These match the mounts in config(): the first half names the plug-in interface, and the last
// part tells which server name the probe reports.
const char* const kPluginPaths[] = {"/isapi/app", "/nsapi/app", "/isapi/rep", "/nsapi/rep"};

// Each test gets its own install tree and a host that is not yet running, so that it can choose
// its configuration. host is declared after install and is therefore destroyed first.
class Fgwhttpd : public ::testing::Test {
 protected:
  // Prepares the tree and the environment but starts nothing. The probe variables have to be set
  // here, before any startHost(), because a process gets its environment when it starts.
  void SetUp() override {
    install.install();
    for (const char* plugin : {"FGWAPP.so", "FGWREP.so", "fgwappNSAPI.so", "fgwrepNSAPI.so"})
      install.copyPlugin(plugin);
    fs::create_directories(install.root() + "web/sub");
    // The 13 bytes of this page are the size that the access log test expects, and its text marks
    // a complete static reply in many tests.
    std::ofstream(install.root() + "web/page.html") << "<p>static</p>";
    std::ofstream(install.root() + "web/sub/index.html") << "index";
    std::ofstream(install.root() + "secret.txt") << "secret";
    // The target exists and is readable, so a 404 for link.txt cannot come from a dangling link.
    fs::create_symlink(install.root() + "secret.txt", install.root() + "web/link.txt");
    setenv("PROBE_SHUTDOWN_FILE", (install.root() + "shutdown.txt").c_str(), 1);
    setenv("PROBE_BUSY_FILE", (install.root() + "busy.txt").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("PROBE_SHUTDOWN_FILE");
    unsetenv("PROBE_BUSY_FILE");
  }

  // Port 0 lets the system pick a free port, which the tests then take from host.port(). The text
  // ends with a newline so that a test can append further directives to it.
  std::string config() const {
    return "# test host\n"
           "port 0\n"
           "access-log access.log\n"
           "isapi /isapi/app programs/FGWAPP.so\n"
           "nsapi /nsapi/app programs/fgwappNSAPI.so fgRequest\n"
           "isapi /isapi/rep programs/FGWREP.so\n"
           "nsapi /nsapi/rep programs/fgwrepNSAPI.so fgRepRequest\n"
           "static /web web\n";
  }

  // The assertion needs a void function, and when it fails it leaves only this helper: the calling
  // test carries on. What the host wrote to stderr is shown as the reason.
  void startHost(const std::string& configText, std::vector<std::string> extra = {}) {
    std::ofstream(install.root() + "fgwhttpd.conf") << configText;
    std::vector<std::string> arguments = {"--config", install.root() + "fgwhttpd.conf"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    ASSERT_TRUE(host.start(arguments, install.programs(), install.root() + "stderr.txt"))
        << fileText(install.root() + "stderr.txt");
  }
  void startHost() { startHost(config()); }

  // Lines of the access log once it holds count of them (they are written as requests complete).
  std::vector<std::string> logLines(const std::string& file, size_t count) {
    // Rereads the whole file every 5 ms for up to 20 s. On a timeout it returns what it has, and
    // it can also return more than count lines, so callers check the size themselves.
    std::vector<std::string> lines;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    do {
      lines.clear();
      std::istringstream log(fileText(install.root() + file));
      for (std::string line; std::getline(log, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return lines;
  }

  // Each extra header must bring its own CRLF, as in "X-Probe: yes\r\n".
  HttpReply get(const std::string& target, const std::string& headers = {}) {
    return httpExchange(host.port(), {getRequest(target, headers)});
  }

  PluginFixture install;
  HostProcess host;
};

// What the probe read, without the line that names the server.
std::string parametersOf(const HttpReply& reply) {
  // For example, "server=app\nP a=1\nsecond-headers=0\n" becomes "P a=1\nsecond-headers=0\n". A
  // body without a newline comes back whole, so a failed comparison still shows it.
  const size_t first = reply.body.find('\n');
  return first == std::string::npos ? reply.body : reply.body.substr(first + 1);
}

}  // namespace

// Runs one table against all four mounts, so the two plug-in interfaces are held to identical
// results for the same bytes.
TEST_F(Fgwhttpd, SameRequestTableThroughBothPluginKinds) {
  startHost();
  const std::string big(99'990, 'x');
  // 4 bytes of "big=", 99,990 of value and 6 of "&end=1" make exactly 100,000, which the next
  // assertion pins down.
  const std::string bigBody = "big=" + big + "&end=1";
  ASSERT_EQ(bigBody.size(), 100'000u);
  struct Case {
    const char* name;
    // Each piece is sent on its own with a 5 ms pause, so the host has to put a body together from
    // several reads.
    std::vector<std::string> pieces;
    std::string expected;
  };
  for (const char* path : kPluginPaths) {
    const std::string p = path;
    // The large body is cut at 30,000 and 70,000, both inside the value of big. The lengths given
    // as numbers must match their bodies: "first=1\r\n" is 9 bytes and "second=x y\r\n" is 12,
    // hence 21. In the refused cases the pairs read before the bad one are kept, and z=9 after it
    // is dropped.
    const Case cases[] = {
        {"GET with a query", {getRequest(p + "?a=1&b=%41%42+c&a=2")}, "P a=1\nP b=AB c\nP a=2\n"},
        {"urlencoded POST in pieces",
         {postHead(p, "application/x-www-form-urlencoded", bigBody.size()), bigBody.substr(0, 30'000),
          bigBody.substr(30'000, 40'000), bigBody.substr(70'000)},
         "P big=" + big + "\nP end=1\n"},
        {"text/plain POST", {postHead(p, "text/plain", 21) + "first=1\r\nsecond=x y\r\n"}, "P first=1\nP second=x y\n"},
        {"cookies", {getRequest(p + "?c=3", "Cookie: s=1; t=two;u=3\r\n")}, "P c=3\nC s=1\nC t=two\nC u=3\n"},
        {"a=b=c stops the list", {getRequest(p + "?ok=1&a=b=c&z=9")}, "P ok=1\n"},
        {"%00 is refused", {getRequest(p + "?ok=1&a=%00")}, "P ok=1\n"},
        {"multipart gives nothing", {postHead(p, "multipart/form-data", 3) + "a=1"}, ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(p + ": " + c.name);
      const HttpReply reply = httpExchange(host.port(), c.pieces, 5ms);
      ASSERT_TRUE(reply.received);
      EXPECT_EQ(reply.status, 200);
      EXPECT_EQ(reply.header("Content-Type"), "text/plain");
      // The probe ends its reply with the second-headers line, so comparing the whole rest of the
      // body also catches surplus parameters.
      EXPECT_EQ(parametersOf(reply), c.expected + "second-headers=0\n");
      // "server=app\n" and "server=rep\n" are both 11 characters long, so one substr serves either
      // name.
      EXPECT_EQ(reply.body.substr(0, 11), p.find("/app") != std::string::npos ? "server=app\n" : "server=rep\n");
    }
  }
}

TEST_F(Fgwhttpd, CookiesServerVariablesAndFailures) {
  startHost();
  for (const char* path : kPluginPaths) {
    const std::string p = path;
    SCOPED_TRACE(p);
    // The X-Probe request header is read back under its CGI-style name HTTP_X_PROBE, while
    // REQUEST_METHOD comes from the request line.
    const HttpReply reply = get(p + "?probe-cookie=1&probe-var=REQUEST_METHOD,HTTP_X_PROBE", "X-Probe: yes\r\n");
    ASSERT_TRUE(reply.received);
    // The comparison covers order and count as well: two cookies must arrive as two separate
    // headers, not joined into one.
    EXPECT_EQ(reply.headersNamed("Set-Cookie"),
              (std::vector<std::string>{"first=1; path=/fg",
                                        "second=2; expires=Thu, 01 Jan 2037 00:00:00 GMT; domain=example.org; secure"}));
    EXPECT_NE(reply.body.find("V REQUEST_METHOD=GET\nV HTTP_X_PROBE=yes\n"), std::string::npos) << reply.body;

    // A reported failure and a thrown exception must look the same to the client. As the loop then
    // goes on to the next mount, the same host must also have survived both.
    for (const char* failure : {"?probe-fail=1", "?probe-throw=1"}) {
      const HttpReply failed = get(p + failure);
      EXPECT_TRUE(failed.received);
      EXPECT_EQ(failed.status, 500) << failure;
    }
  }
}

TEST_F(Fgwhttpd, StaticFilesStayInsideTheirFolder) {
  startHost();
  struct Case {
    const char* target;
    int status;
    // A null body means that only the status is compared, as the wording of error pages is not
    // fixed here.
    const char* body;
  } cases[] = {
      {"/web/page.html", 200, "<p>static</p>"},
      {"/web/sub/", 200, "index"},
      {"/web//sub/./index.html", 200, "index"},
      {"/web/missing.html", 404, nullptr},
      {"/web/../secret.txt", 404, nullptr},
      {"/web/%2e%2e/secret.txt", 404, nullptr},
      {"/web/link.txt", 404, nullptr},  // a link that leads out of the folder
      {"/web/page.html%00.txt", 400, nullptr},
      {"/elsewhere", 404, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const HttpReply reply = get(c.target);
    ASSERT_TRUE(reply.received);
    EXPECT_EQ(reply.status, c.status);
    if (c.body != nullptr) {
      EXPECT_EQ(reply.body, c.body);
    }
    // The word is both the content of the file outside the folder and part of some targets, so an
    // error page that echoed the requested path would fail here too.
    EXPECT_EQ(reply.body.find("secret"), std::string::npos);
  }
  EXPECT_EQ(get("/web/page.html").header("Content-Type"), "text/html");
  // The folder exists and so does the page, so it is the method alone that earns the 405.
  const HttpReply post = httpExchange(host.port(), {postHead("/web/page.html", "text/plain", 0)});
  EXPECT_EQ(post.status, 405);
}

// Covers the limit from three sides on both interfaces: a declared length one byte over, an
// undeclared length that grows past it, and a body of exactly the limit.
TEST_F(Fgwhttpd, BodyOverTheLimitIsRefusedBeforeItIsReadAndTheHostGoesOn) {
  startHost(config() + "max-request-body 150000\n");
  for (const char* path : {"/isapi/app", "/nsapi/app"}) {
    const std::string p = path;
    SCOPED_TRACE(p);
    // Only the head is sent: the answer must come without the body.
    const HttpReply refused =
        httpExchange(host.port(), {postHead(p, "application/x-www-form-urlencoded", 150'001)});
    ASSERT_TRUE(refused.received);
    EXPECT_EQ(refused.status, 413);
    // A body without a declared length is counted as it arrives.
    const std::string chunk(100'000, 'y');
    // Each chunk of 100,000 bytes is below the limit of 150,000 and only their sum exceeds it, so
    // the count has to run across chunks. std::hex stays in force on the stream, which is why both
    // sizes come out as 186a0.
    std::ostringstream chunked;
    chunked << "POST " << p << " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            << "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n"
            << std::hex << chunk.size() << "\r\n" << chunk << "\r\n" << chunk.size() << "\r\n" << chunk << "\r\n0\r\n\r\n";
    EXPECT_EQ(httpExchange(host.port(), {chunked.str()}).status, 413);
    // At the limit it is served, and so is everything after.
    const std::string body = "a=" + std::string(149'998, 'z');
    const HttpReply served = httpExchange(host.port(), {postHead(p, "application/x-www-form-urlencoded", body.size()), body});
    EXPECT_EQ(served.status, 200);
    // 11 for the server line, 2 for "P ", the 150,000 bytes of the pair, 1 for its newline and 17
    // for "second-headers=0\n" make 150,031.
    EXPECT_EQ(served.body.size(), 11 + 2 + body.size() + 1 + 17);
    EXPECT_EQ(get(p + "?after=1").status, 200);
  }
}

TEST_F(Fgwhttpd, DefaultLimitIsFourMebibytes) {
  // A web server's limit is its own: the product's registry does not set it.
  ASSERT_EQ(platform::Registry::setDword(platform::Registry::Hive::LocalMachine, PluginFixture::productKey(),
                                         "Max Request Body", 10),
            platform::Registry::Success);
  startHost();
  // The head declares 4,194,305 bytes, one over the limit, and no body follows. The next request
  // sends its full 8 bytes: "a=1\r\n" is 5 and "b=\n" is 3.
  EXPECT_EQ(httpExchange(host.port(), {postHead("/isapi/app", "text/plain", 4 * 1024 * 1024 + 1)}).status, 413);
  EXPECT_EQ(httpExchange(host.port(), {postHead("/isapi/app", "text/plain", 8) + "a=1\r\nb=\n"}).status, 200);
}

TEST_F(Fgwhttpd, SigtermLetsTheSlowRequestFinishThenUnloadsThePlugins) {
  startHost();
  // Both requests must overlap, so each runs on a thread of its own. If an assertion below ends
  // the test early, the destructors of these futures still wait for the requests to finish.
  auto slow = std::async(std::launch::async, [&] { return get("/isapi/app?probe-sleep=600&x=1"); });
  auto slowNs = std::async(std::launch::async, [&] { return get("/nsapi/app?probe-sleep=600&y=2"); });
  // Both requests are inside the server once it has noted them.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The signal may go out only after both plug-ins have written their line. Sent sooner, it could
  // reach the host before a request does, and the test would no longer cover requests in progress.
  while (fileText(install.root() + "busy.txt") != "busy\nbusy\n" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(fileText(install.root() + "busy.txt"), "busy\nbusy\n");
  host.signal(SIGTERM);
  const HttpReply reply = slow.get();
  const HttpReply replyNs = slowNs.get();
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find("P x=1\n"), std::string::npos);
  EXPECT_EQ(replyNs.status, 200);
  EXPECT_NE(replyNs.body.find("P y=2\n"), std::string::npos);
  // An exit status of 0 shows that the host ended by itself after the signal, with both replies
  // already delivered.
  EXPECT_EQ(host.wait(), 0);
  // Only the IIS-style plug-ins shut their server down.
  std::string shutDowns = fileText(install.root() + "shutdown.txt");
  // The order in which the two plug-ins are unloaded is left open, but each must write its name
  // exactly once.
  EXPECT_TRUE(shutDowns == "app\nrep\n" || shutDowns == "rep\napp\n") << shutDowns;
}

TEST_F(Fgwhttpd, WritesOneAccessLogLinePerRequest) {
  startHost();
  EXPECT_EQ(get("/web/page.html").status, 200);
  EXPECT_EQ(get("/web/none").status, 404);
  EXPECT_EQ(get("/isapi/app?q=1").status, 200);
  // Stopping the host first means that the log is complete when it is read, so exactly three lines
  // can be demanded without polling.
  EXPECT_EQ(host.stop(SIGINT), 0);
  // Lines are written as requests complete, which need not be the order of the replies.
  std::istringstream log(fileText(install.root() + "access.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  // Each pattern starts at the bracket that closes the time stamp, so the time itself is not
  // compared. Only the static page has a fixed size, 13; the other two patterns stop before
  // theirs.
  for (const char* expected : {"] \"GET /web/page.html HTTP/1.1\" 200 13", "] \"GET /web/none HTTP/1.1\" 404 ",
                               "] \"GET /isapi/app?q=1 HTTP/1.1\" 200 "}) {
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(expected) != std::string::npos; });
    ASSERT_NE(line, lines.end()) << expected;
    // rfind with position 0 looks at the start of the string only, which makes it a prefix test.
    EXPECT_EQ(line->rfind("127.0.0.1 - - [", 0), 0u) << *line;
  }
}

// Sends request lines with quotes, backslashes, control bytes and a byte above ASCII, then checks
// how each appears in the log. Quotes and backslashes gain a backslash, and the other bytes become
// \x and two hex digits, such as \x1b for the escape that would start a terminal colour.
TEST_F(Fgwhttpd, LoggedFieldsCannotForgeOrColourLines) {
  startHost();
  struct Case {
    std::string request;
    const char* logged;  // the request line as the log shows it
  } cases[] = {
      {"GET /isapi/app?q=\"1\" HTTP/1.1", "GET /isapi/app?q=\\\"1\\\" HTTP/1.1"},
      {"GET /web/a\\b\x1b[31mred HTTP/1.1", "GET /web/a\\\\b\\x1b[31mred HTTP/1.1"},
      {"GET /web/x\r127.0.0.1 - - [forged] HTTP/1.1", "GET /web/x\\x0d127.0.0.1 - - [forged] HTTP/1.1"},
      {"G\x7f\x01T /web/page.html HTTP/1.1", "G\\x7f\\x01T /web/page.html HTTP/1.1"},
      {"GET /web/\xff HTTP/1.1", "GET /web/\\xff HTTP/1.1"},
  };
  for (const Case& c : cases) {
    // The request goes out byte for byte as the table has it. Only the start of the reply matters,
    // since some of these lines are not valid HTTP and the table does not fix their status.
    RawConnection client(host.port());
    ASSERT_TRUE(client.send(c.request + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string reply;
    EXPECT_TRUE(client.readToClose(reply, 20s));
    EXPECT_EQ(reply.rfind("HTTP/1.1 ", 0), 0u) << reply;
  }
  const std::vector<std::string> lines = logLines("access.log", std::size(cases));
  ASSERT_EQ(lines.size(), std::size(cases));
  for (const Case& c : cases) {
    const std::string logged = std::string("] \"") + c.logged + "\" ";
    // Exactly one match per case, together with the line total checked above, leaves no room for a
    // line made up by the CR in the third request.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(logged) != std::string::npos; }),
              1)
        << c.logged;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("127.0.0.1 - - [", 0), 0u) << line;
    // Bytes from 0x80 up fail this test whether char is signed or not: they are either negative or
    // above 0x7e.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char ch) { return ch >= 0x20 && ch < 0x7f; })) << line;
  }
}

// Follows a log rotation from rename to SIGHUP. Each phase puts its own word in the query, so that
// afterwards every log line can be assigned to the phase that caused it.
TEST_F(Fgwhttpd, SighupReopensTheAccessLog) {
  startHost();
  EXPECT_EQ(get("/web/page.html?before").status, 200);
  ASSERT_EQ(logLines("access.log", 1).size(), 1u);
  // A rename does not affect a descriptor that is already open, so the host keeps writing to the
  // same file under its new name until it reopens the log.
  fs::rename(install.root() + "access.log", install.root() + "access.log.1");
  EXPECT_EQ(get("/web/page.html?moved").status, 200);
  ASSERT_EQ(logLines("access.log.1", 2).size(), 2u);  // still the old file, wherever it went
  host.signal(SIGHUP);
  // The host takes the signal in its own time: requests until one lands in the new file, and
  // none of them lost on the way.
  int after = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Lines may still reach the old file while the signal is pending, so the requests are counted.
  // An absent new file and an empty one both read as empty and keep the loop going.
  do {
    ASSERT_EQ(get("/web/page.html?after").status, 200) << fileText(install.root() + "stderr.txt");
    ++after;
  } while (fileText(install.root() + "access.log").empty() && std::chrono::steady_clock::now() < deadline);
  // The logs are compared only after the host has ended, when no more lines can arrive.
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "stderr.txt");
  const std::string fresh = fileText(install.root() + "access.log");
  const std::string old = fileText(install.root() + "access.log.1");
  const auto count = [](const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count(fresh, "?after "), 1);
  // As many newlines as "?after " matches means that the new file holds nothing from the earlier
  // phases.
  EXPECT_EQ(count(fresh, "\n"), count(fresh, "?after "));
  // For example, if 5 requests were sent and 2 were logged in the old file, the new one must hold
  // the other 3. A lost line makes the sum too small, a doubled one too large.
  EXPECT_EQ(count(fresh, "?after ") + count(old, "?after "), after);
  EXPECT_EQ(count(old, "?before ") + count(old, "?moved "), 2);
}

// Sends requests whose end two HTTP parsers could place differently. The refused ones must get a
// single error answer and a closed connection, so that the bytes behind them are never taken for a
// request.
TEST_F(Fgwhttpd, FramingThatServersCouldReadApartIsRefusedAndClosed) {
  startHost();
  // The blank line that ends the header is left out on purpose: each case adds its own framing
  // headers and then closes the header itself.
  const std::string post = "POST /isapi/app HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/plain\r\n";
  // Placed right behind each refused request. If the host went on to parse it, a second status
  // line or the word "smuggled" would appear in what the client reads.
  const std::string smuggled = "GET /isapi/app?smuggled=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Cases that expect 200 ask for the connection to close or use HTTP/1.0, as the client reads
  // until the close. The one with a NUL needs the s suffix, because a plain literal converted to a
  // string would end at that byte. A length with too many digits counts as too large, 413, while
  // one that is no number at all is a 400.
  struct Case {
    const char* name;
    std::string request;
    int status;  // 400, 413: and the host closes the connection by itself
  } cases[] = {
      {"two lengths", post + "Content-Length: 4\r\nContent-Length: 40\r\n\r\na=1\n" + smuggled, 400},
      {"length and chunked", post + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"chunked and length", post + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"HTTP/1.1 without Host", "GET /web/page.html HTTP/1.1\r\n\r\n" + smuggled, 400},
      {"two Hosts", "GET /web/page.html HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n" + smuggled, 400},
      {"one length twice", post + "Connection: close\r\nContent-Length: 4\r\nContent-Length: 4\r\n\r\na=1\n", 200},
      {"chunked alone", post + "Connection: close\r\nTransfer-Encoding: chunked\r\n\r\n4\r\na=1\n\r\n0\r\n\r\n", 200},
      {"HTTP/1.0 without Host", "GET /web/page.html HTTP/1.0\r\n\r\n", 200},
      {"blank before a colon", "GET /web/page.html HTTP/1.1\r\nHost: a\r\nX-A : 1\r\n\r\n" + smuggled, 400},
      {"folded line", "GET /web/page.html HTTP/1.1\r\nHost: a\r\nX-A: 1\r\n folded\r\n\r\n" + smuggled, 400},
      {"other coding", post + "Transfer-Encoding: gzip\r\n\r\n" + smuggled, 400},
      {"coding before chunked", post + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n" + smuggled, 400},
      {"chunked twice", post + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" + smuggled,
       400},
      {"bare CR in a value", "GET /web/page.html HTTP/1.1\r\nHost: a\r\nX-A: 1\r2\r\n\r\n" + smuggled, 400},
      {"CR in the target", "GET /web/page\r.html HTTP/1.1\r\nHost: a\r\n\r\n" + smuggled, 400},
      {"NUL in the target", "GET /web/page.html\0.txt HTTP/1.1\r\nHost: a\r\n\r\n"s + smuggled, 400},
      {"HTTP/1.2 without Host", "GET /web/page.html HTTP/1.2\r\n\r\n" + smuggled, 400},
      {"unreadable length", post + "Content-Length: 4x\r\n\r\na=1\n" + smuggled, 400},
      {"negative length", post + "Content-Length: -1\r\n\r\n" + smuggled, 400},
      {"length beyond any number", post + "Content-Length: 99999999999999999999999\r\n\r\n" + smuggled, 413},
      {"blanks after a colon", "GET /web/page.html HTTP/1.1\r\nHost: a\r\nX-A:\t 1\r\nConnection: close\r\n\r\n", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection client(host.port());
    ASSERT_TRUE(client.send(c.request));
    std::string reply;
    // This fails if the host answers but leaves the connection open, because the client itself
    // never closes first.
    ASSERT_TRUE(client.readToClose(reply, 20s)) << reply;
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << reply;
    // One answer, and nothing of a second request.
    EXPECT_EQ(reply.find("HTTP/1.", 1), std::string::npos) << reply;
    EXPECT_EQ(reply.find("smuggled"), std::string::npos) << reply;
    if (c.status == 200) {
      // The accepted cases must also be read correctly: the POSTs must deliver their 4-byte body
      // as a=1 and the GETs must return the page.
      EXPECT_TRUE(reply.find("P a=1\n") != std::string::npos || reply.find("<p>static</p>") != std::string::npos)
          << reply;
    }
  }
  EXPECT_EQ(get("/isapi/app?after=1").status, 200);
}

// Covers the deadline at each stage of a connection: before the first byte, within the request
// line, the header and the body, and between two requests.
TEST_F(Fgwhttpd, SlowClientsAreCutOffAtTheirDeadlines) {
  startHost(config() + "header-timeout 1\nbody-timeout 2\n");
  // Each client trickles a byte at a time, far slower than its deadline allows.
  struct Case {
    const char* name;
    std::string opening;  // sent at once
    std::string trickle;  // then a byte every 100 ms, until the host closes
  } cases[] = {
      {"idle", "", ""},
      {"request line", "GET /web/page.html", std::string(200, 'x')},
      {"header", "GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: " + std::string(200, 'x')},
      {"body", postHead("/isapi/app", "text/plain", 500), std::string(500, 'b')},
      {"idle after a reply", "GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", ""},
  };
  struct Outcome {
    bool closed = false;
    std::chrono::milliseconds after{0};
    std::string received;
  };
  // Sized before the threads start and never resized. Each thread writes only its own element, and
  // the elements are read after the joins, so no lock is needed.
  std::vector<Outcome> outcomes(std::size(cases));
  // All clients run at once, which keeps the test near the longest deadline instead of their sum.
  // Checks made before the joins below must not be fatal ones: returning with a joinable thread
  // would terminate the process.
  std::vector<std::thread> clients;
  for (size_t i = 0; i < std::size(cases); ++i) {
    clients.emplace_back([&, i] {
      const auto start = std::chrono::steady_clock::now();
      RawConnection client(host.port());
      Outcome& outcome = outcomes[i];
      // Leaves closed at false, so a failed send shows up as a failed expectation after the join.
      if (!client.send(cases[i].opening)) return;
      // The NULs added at the end stand for rounds that only wait. They give clients with nothing
      // to trickle up to 200 rounds of 100 ms, about 20 s, in which to notice the close.
      for (const char byte : cases[i].trickle + std::string(200, '\0')) {
        // This wait also sets the pace of the trickle. For the client that idles after a reply it
        // returns as soon as the page arrives, and readToClose() below then waits for the close.
        if (client.readable(100ms)) break;  // the host's answer or its close
        if (byte != '\0' && !client.send(std::string(1, byte))) break;
      }
      outcome.closed = client.readToClose(outcome.received, 20s);
      outcome.after = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    });
  }
  // Meanwhile a brisk client is served as ever, and so is one that pauses within its deadline.
  EXPECT_EQ(get("/web/page.html").status, 200);
  // The 300 ms pause falls inside the header but well within its limit of 1 s, so being slow alone
  // is no ground for a cut.
  EXPECT_EQ(httpExchange(host.port(), {"GET /web/page.html HTTP/1.1\r\n", "Host: 127.0.0.1\r\nConnection: close\r\n\r\n"},
                         300ms)
                .status,
            200);
  for (std::thread& client : clients) client.join();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_TRUE(outcomes[i].closed);
    // Not before the deadline, and long before the client would have finished.
    EXPECT_GE(outcomes[i].after, 900ms);
    EXPECT_LT(outcomes[i].after, 15s);
    // The plug-in would echo the trickled bytes as a parameter starting with b, so this shows that
    // the unfinished body never reached it.
    EXPECT_EQ(outcomes[i].received.find("P b"), std::string::npos);
  }
  // Index 4 is the last case, "idle after a reply": the page must come first and the close only
  // afterwards. Inserting a case before it shifts this index.
  EXPECT_EQ(outcomes[4].received.rfind("HTTP/1.1 200 ", 0), 0u);
  EXPECT_EQ(host.stop(SIGTERM), 0);
}

TEST_F(Fgwhttpd, OneClientCannotTakeEveryConnection) {
  startHost(config() + "max-connections-per-client 3\n");
  const std::string keepAlive = "GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::vector<std::unique_ptr<RawConnection>> open;
  // Waiting for the page proves that the host has accepted and counted each connection before the
  // next one is opened.
  for (int i = 0; i < 3; ++i) {
    open.push_back(std::make_unique<RawConnection>(host.port()));
    std::string reply;
    ASSERT_TRUE(open.back()->send(keepAlive));
    ASSERT_TRUE(open.back()->readUntil("<p>static</p>", reply, 20s)) << reply;
  }
  // Refused again and again, and logged once.
  for (int i = 0; i < 5; ++i) {
    RawConnection fourth(host.port());
    // The result is ignored because the host may already have closed the connection. What counts
    // is that it closes without sending a byte.
    fourth.send(keepAlive);
    std::string refused;
    EXPECT_TRUE(fourth.readToClose(refused, 20s));
    EXPECT_EQ(refused, "");
  }
  const std::string errors = fileText(install.root() + "stderr.txt");
  // Five refusals but one line: a client that keeps trying must not fill the error output.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("127.0.0.1 holds 3 connections (max-connections-per-client)"), std::string::npos) << errors;
  // Another client is served meanwhile.
  RawConnection other(host.port(), "127.0.0.2");
  std::string reply;
  ASSERT_TRUE(other.send(keepAlive));
  EXPECT_TRUE(other.readUntil("<p>static</p>", reply, 20s)) << reply;
  // A place given up is a place again, once the host has seen it go.
  open.pop_back();
  // The host learns of the closed connection in its own time, so early attempts may still be
  // refused and are repeated for up to 20 s.
  bool served = false;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!served && std::chrono::steady_clock::now() < deadline) {
    RawConnection again(host.port());
    std::string text;
    served = again.send(keepAlive) && again.readUntil("<p>static</p>", text, 20s);
  }
  EXPECT_TRUE(served);
}

TEST_F(Fgwhttpd, ServesFarMoreConnectionsThanSelectCouldWatch) {
  // Well above 1024, the number of descriptors an fd_set holds in glibc.
  constexpr size_t kConnections = 1500;
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The 200 extra descriptors leave room for files other than the connections. The soft limit can
  // be raised only up to the hard one, so a lower hard limit skips the test.
  if (limit.rlim_max < kConnections + 200) GTEST_SKIP() << "this machine allows too few open files";
  // Raised before the host starts, since a child process inherits the limits of its parent. The
  // maximum keeps a soft limit that is already higher.
  limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, kConnections + 200);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  // All connections come from one address, so the limit per client is set to 0, which lets them
  // all in.
  startHost(config() + "max-connections-per-client 0\n");
  // Every connection is answered and stays open, so the host holds them all at once.
  std::vector<std::unique_ptr<RawConnection>> open;
  for (size_t i = 0; i < kConnections; ++i) {
    open.push_back(std::make_unique<RawConnection>(host.port()));
    std::string reply;
    ASSERT_TRUE(open.back()->send("GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
    ASSERT_TRUE(open.back()->readUntil("<p>static</p>", reply, 20s)) << i << reply;
  }
  EXPECT_EQ(get("/isapi/app?fresh=1").status, 200);
  std::string reply;
  // A held connection must not only stay open but also serve a second request, here on the newest
  // one.
  ASSERT_TRUE(open.back()->send("GET /isapi/app?last=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  EXPECT_TRUE(open.back()->readUntil("P last=1\n", reply, 20s)) << reply;
}

TEST_F(Fgwhttpd, CommandLineWinsOverTheFileAndBadSetupsAreRefused) {
  startHost(config(), {"--listen", "127.0.0.1", "--port", "0"});
  EXPECT_EQ(get("/web/page.html").status, 200);
  EXPECT_EQ(host.stop(SIGTERM), 0);

  struct Case {
    std::vector<std::string> arguments;
    // 2 stands for a bad option or an unreadable configuration, 1 for a well-formed start that
    // fails when the host comes to listen.
    int status;
    const char* message;
  } cases[] = {
      {{"--bogus", "1"}, 2, "unknown option --bogus"},
      {{"--port"}, 2, "--port needs a value"},
      {{"--port", "70000"}, 2, "bad port 70000"},
      {{"--config", "/nonexistent.conf"}, 2, "cannot read configuration file /nonexistent.conf"},
      {{"--listen", "localhost", "--port", "0"}, 1, "bad listen address localhost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    HostProcess refused;
    EXPECT_FALSE(refused.start(c.arguments, install.programs(), install.root() + "stderr.txt"));
    EXPECT_EQ(refused.exitStatus(), c.status);
    EXPECT_NE(fileText(install.root() + "stderr.txt").find(c.message), std::string::npos)
        << fileText(install.root() + "stderr.txt");
  }
  // Each entry is one faulty setup. In the worker-queue case, 2 + 4294967295 would wrap to 1 in 32
  // bits, so a check of the sum alone could let it through.
  for (const char* bad : {"isapi /x\n", "nsapi /x programs/FGWAPP.so\n", "static relative web\n", "port x\n",
                          "colour blue\n", "isapi /x programs/none.so\n",
                          "worker-threads 0\n", "header-timeout x\n", "max-request-body -1\n", "max-connections\n", "nsapi /x programs/fgwappNSAPI.so nothing\n",
                          // Too large to make sense, or to add up without wrapping.
                          "worker-threads 4097\n", "worker-threads 2\nworker-queue 4294967295\n", "max-worker-threads 0\n",
                          "max-reply-memory 0\n", "stop-grace 3601\n", "max-connections 4294967295\n"}) {
    SCOPED_TRACE(bad);
    // Opening the stream truncates the file, so each round tests its own fault and nothing from
    // the round before.
    std::ofstream(install.root() + "bad.conf") << "port 0\n" << bad;
    HostProcess refused;
    EXPECT_FALSE(refused.start({"--config", install.root() + "bad.conf"}, install.programs(),
                               install.root() + "stderr.txt"));
    EXPECT_NE(refused.exitStatus(), 0);
  }
}

namespace {

// Sockets the host holds open, from /proc.
int socketsOf(const HostProcess& host) {
  // Each entry in fd is a link, and for a socket its target reads "socket:[number]". A descriptor
  // that closes between the listing and the read sets error and is skipped, so the count is a
  // snapshot.
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(host.pid()) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().rfind("socket:", 0) == 0) ++count;
  }
  return count;
}

long switchesOf(const HostProcess& host) {
  // Adds up the voluntary context switches of all threads. A thread makes one when it blocks, so
  // the growth of the sum shows how often threads were woken and went back to sleep. Threads that
  // have ended no longer count.
  long total = 0;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(host.pid()) + "/task", error)) {
    // The prefix is 24 characters long, and the number follows it after blank space that atol
    // skips. Matching at position 0 keeps out the nonvoluntary line, which contains the same
    // words.
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
  }
  return total;
}

}  // namespace

TEST_F(Fgwhttpd, ManyConnectionsFromOneAddressByDefault) {
  // Behind a proxy every user comes from one address.
  constexpr int kConnections = 300;
  startHost();
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < kConnections; ++i) {
    open.push_back(std::make_unique<RawConnection>(host.port()));
    std::string reply;
    ASSERT_TRUE(open.back()->send("GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
    ASSERT_TRUE(open.back()->readUntil("<p>static</p>", reply, 20s)) << i << reply;
  }
  EXPECT_EQ(host.stop(SIGTERM), 0);
  // Comparing the entire output also proves that no notice about a client at its limit was
  // written.
  EXPECT_EQ(fileText(install.root() + "stderr.txt"), "fgwhttpd: stopping\n");
}

TEST_F(Fgwhttpd, RequestsTooLargeForTheServerAreAnsweredAndFreed) {
  startHost();
  // query(3) gives "?p0=1&p1=1&p2=1", so query(256) ends with p255, the parameter looked for
  // below.
  const auto query = [](int count) {
    std::string text = "?";
    for (int i = 0; i < count; ++i) text += (i == 0 ? "p" : "&p") + std::to_string(i) + "=1";
    return text;
  };
  // 600 parameters come to 4,090 bytes, well under the 8,000 that are accepted below, so it is
  // their number and not the length that gets this query refused.
  const std::string many = query(600);
  // At the bounds it is served, above them refused; files and plug-ins alike.
  EXPECT_EQ(get("/web/page.html" + query(256)).status, 200);
  const HttpReply atBound = get("/isapi/app" + query(256));
  EXPECT_EQ(atBound.status, 200);
  EXPECT_NE(atBound.body.find("P p255=1\n"), std::string::npos);
  EXPECT_EQ(get("/web/page.html?" + std::string(8000, 'a')).status, 200);
  // The unmapped /none gets 414 and not 404, which shows that the size is judged before the path
  // is looked up.
  for (const std::string& target : {"/web/page.html" + many, "/isapi/app" + many, "/nsapi/app" + many, "/none" + many,
                                   "/web/page.html?" + std::string(9000, 'a')}) {
    RawConnection client(host.port());
    ASSERT_TRUE(client.send(getRequest(target)));
    std::string reply;
    ASSERT_TRUE(client.readToClose(reply, 20s)) << target.substr(0, 40);
    EXPECT_EQ(reply.rfind("HTTP/1.1 414 ", 0), 0u) << reply;
  }
  // Thousands of them leave neither memory nor requests behind.
  const auto send = [&](int count) {
    for (int i = 0; i < count; ++i) {
      const HttpReply reply = get("/web/page.html" + many);
      if (reply.status != 414) return false;
    }
    return true;
  };
  // The first 300 let the host's memory reach its working size, so that the baseline does not
  // count one-time allocations as growth.
  ASSERT_TRUE(send(300));
  const long before = host.residentKiB();
  ASSERT_TRUE(send(4000));
  if (kResidentMemoryIsTelling) {  // else the sanitizer's leak check at the host's end sees to it
    // Keeping just the 4,090 bytes of each query would add almost 16,000 KiB over 4,000 requests,
    // far above the 4,096 allowed here.
    EXPECT_LT(host.residentKiB() - before, 4 * 1024) << "KiB kept after 4000 requests of " << many.size() << " bytes";
  }
  EXPECT_EQ(get("/web/page.html").status, 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.stop(SIGTERM), 0);
  // A refused request still counted as running would hold up the stop, so the time is checked as
  // well as the exit status.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(Fgwhttpd, SecondHostOnAPortInUseIsRefused) {
  startHost();
  // Uses the same configuration file but the first host's real port on the command line, which
  // overrides the file's port 0.
  HostProcess second;
  EXPECT_FALSE(second.start({"--config", install.root() + "fgwhttpd.conf", "--port", std::to_string(host.port())},
                            install.programs(), install.root() + "second.txt"));
  EXPECT_EQ(second.exitStatus(), 1);
  EXPECT_NE(fileText(install.root() + "second.txt")
                .find("cannot listen on 127.0.0.1 port " + std::to_string(host.port()) + ": Address already in use"),
            std::string::npos)
      << fileText(install.root() + "second.txt");
  EXPECT_EQ(get("/web/page.html").status, 200);
}

TEST_F(Fgwhttpd, ConnectionsSlowestToSendTheirHeaderMakeRoomNearTheCap) {
  // Slow clients from many addresses, each under any per-address limit, fill every place.
  constexpr int kCap = 120;
  startHost(config() + "max-connections " + std::to_string(kCap) + "\nheader-timeout 20\n");
  // The sockets open before any client connects, such as the listening one, are the baseline for
  // the count below.
  const int idle = socketsOf(host);
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kCap; ++i) {
    const std::string from = "127.0.0." + std::to_string(2 + i % 8);
    slow.push_back(std::make_unique<RawConnection>(host.port(), from.c_str()));
    // The blank line that ends the header is missing, so each connection stays in the header stage
    // and holds its place.
    ASSERT_TRUE(slow.back()->send("GET /web/page.html HTTP/1.1\r\nHost: 127.0.0.1\r\n")) << i;
  }
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (socketsOf(host) < idle + kCap && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(socketsOf(host), idle + kCap);
  // A new client gets in long before the slow ones reach their deadline, and is served at once.
  bool served = false;
  std::chrono::steady_clock::duration took{};
  deadline = std::chrono::steady_clock::now() + 10s;
  // The 10 s window is half the header timeout of 20 s, so a place gained within it cannot come
  // from a slow client running out of time.
  while (!served && std::chrono::steady_clock::now() < deadline) {
    const auto start = std::chrono::steady_clock::now();
    const HttpReply reply = get("/web/page.html");
    // Overwritten on each attempt, so in the end it holds the time of the one that was served,
    // without the refused tries before it.
    took = std::chrono::steady_clock::now() - start;
    served = reply.status == 200;
    if (!served) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(served);
  EXPECT_LT(took, 1s);
  // A slow client becomes readable only when the host has answered or closed it. Some must have
  // made way, but not all: room is made as needed, not by dropping everyone.
  const auto closed = std::count_if(slow.begin(), slow.end(), [](const auto& client) { return client->readable(0ms); });
  EXPECT_GT(closed, 0);
  EXPECT_LT(closed, kCap);
}

TEST_F(Fgwhttpd, ThreadsFollowTheCpusTheHostMayUse) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 8) GTEST_SKIP() << "too few cores to tell";
  // Has to come before startHost(), so that the host already finds the restriction when it decides
  // how many threads to start.
  host.runOnOneCpu();
  startHost(config() + "worker-threads 1\n");
  EXPECT_EQ(get("/web/page.html").status, 200);
  // The machine has at least 8 cores, so one thread per core plus the worker would already exceed
  // this bound.
  EXPECT_LE(host.threads(), 8);
}

TEST_F(Fgwhttpd, ANewConnectionWakesOneThread) {
  if (std::thread::hardware_concurrency() < 8) GTEST_SKIP() << "too few cores to tell";
  startHost(config() + "access-log off\n");
  constexpr int kConnections = 500;
  // One request goes ahead of the baseline so that work done only for the first one is not
  // counted.
  EXPECT_EQ(get("/web/page.html").status, 200);
  const long before = switchesOf(host);
  for (int i = 0; i < kConnections; ++i) ASSERT_EQ(get("/web/page.html").status, 200);
  // An average over 500 connections, rounded down, so single stray wake-ups vanish. If all threads
  // of a host with 8 or more woke for each connection, the result would be above the 5 allowed.
  const long perConnection = (switchesOf(host) - before) / kConnections;
  EXPECT_LE(perConnection, 5) << "threads woken per connection";
}
