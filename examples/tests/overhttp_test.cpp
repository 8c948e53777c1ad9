// The sample application behind the real web host over loopback, sent what a browser of an
// attacker or an unlucky installation would send: each request ends as the servers promise, in
// bounded time, and says why in the event log.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "ReportOverHttp.h"

using namespace std::chrono_literals;
using namespace report_over_http;

namespace {

using platform::Registry;

class SampleOverHttp : public ReportOverHttp {
 protected:
  std::string entryQuery(const std::string& finalAction) const {
    return "?fgapp=" + urlEncoded(model) + "&fgfinal=" + urlEncoded(finalAction) + "&fgpt_fgReport=" + urlEncoded(report);
  }
  std::string events() const { return fileText(install.root() + "events.log"); }
  size_t eventCount(const std::string& text) const {
    const std::string log = events();
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }
  // Start, Region, the branch, the exit page: the reply to the last post.
  HttpReply walk(const std::string& finalAction) {
    std::string page = get(std::string(kIsapi.app) + entryQuery(finalAction)).body;
    HttpReply reply;
    for (const char* value : {"Name=Di", "Region=North", ""}) {
      Fields fields = hiddenFields(page);
      const std::string pair = value;
      if (!pair.empty()) fields.emplace_back(pair.substr(0, pair.find('=')), pair.substr(pair.find('=') + 1));
      reply = post(kIsapi.app, fields);
      page = reply.body;
    }
    return reply;
  }
  std::string ownUrl(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(host.port()) + path; }
};

// Every hidden field echoes a request value escaped: a quote comes back as six bytes, in each form.
TEST_F(SampleOverHttp, AFloodOfQuotesGetsThePlainErrorPageInsteadOfAPageManyTimesItsSize) {
  const std::string body = "fgapp=" + model + "\r\nfgfinal=/fgw/rep\r\nq=" + std::string(4'000'000, '"') + "\r\n";
  const HttpReply reply = httpExchange(host.port(), {postHead(kIsapi.app, "text/plain", body.size()) + body});
  ASSERT_EQ(reply.status, 200);
  EXPECT_LT(reply.body.size(), 1000u);
  EXPECT_EQ(reply.body.find("&quot;"), std::string::npos);
  EXPECT_EQ(eventCount("bytes that \"Max Echoed State Bytes\" allows"), 1u) << events();
  // A form's ordinary state still comes back.
  const HttpReply start = get(std::string(kIsapi.app) + entryQuery("/fgw/rep") + "&Note=" + std::string(1000, 'n'));
  EXPECT_NE(start.body.find("name=\"fgus_Note\""), std::string::npos) << start.body;
}

// The exit page's form carries the answers and the signed script: only to this server or a
// report server of the installation, however the final action is written.
TEST_F(SampleOverHttp, TheExitPagePostsOnlyToThisServerOrAListedReportServer) {
  ASSERT_EQ(Registry::setMultiString(Registry::Hive::LocalMachine, PluginFixture::productKey(), "Report Servers",
                                     {"reports.example"}),
            Registry::Success);
  const struct {
    std::string action;
    bool posted;
  } cases[] = {
      {"/fgw/rep", true},
      {ownUrl("/fgw/rep"), true},
      {"https://reports.example/fgw/rep", true},
      {"//evil.example/x", false},
      {"/\\evil.example/x", false},
      {"http:\\\\evil.example/x", false},
      {"http://evil.example/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    const HttpReply reply = walk(c.action);
    ASSERT_EQ(reply.status, 200);
    if (c.posted) {
      EXPECT_EQ(htmlDecoded(quoted("\"", reply.body, "<form method=\"post\" action=\"")), c.action) << reply.body;
      EXPECT_NE(reply.body.find("name=\"fgscript\""), std::string::npos);
      continue;
    }
    EXPECT_NE(reply.body.find("Something went wrong"), std::string::npos) << reply.body;
    // The error page's form posts back to the page's own address.
    EXPECT_EQ(reply.body.find("action="), std::string::npos) << reply.body;
  }
  EXPECT_EQ(eventCount("refuses a final action"), 4u) << events();
}

TEST_F(SampleOverHttp, ANulInAParameterDropsThatParameterAlone) {
  const std::string query = "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&Bad=x%00y&Name=Ann";
  const HttpReply got = get(std::string(kIsapi.app) + query);
  const Fields fields = hiddenFields(got.body);
  EXPECT_EQ(fieldValue(fields, "fgus_Name"), "Ann") << got.body;
  EXPECT_EQ(fieldValue(fields, "fgus_Bad"), "<none>");
  const HttpReply posted = httpExchange(
      host.port(), {postHead(kIsapi.app, "application/x-www-form-urlencoded", query.size() - 1) + query.substr(1)});
  EXPECT_EQ(fieldValue(hiddenFields(posted.body), "fgus_Name"), "Ann") << posted.body;
}

TEST_F(SampleOverHttp, AnEmptyScriptKeyFailsTheExitPageAtOnceAndSaysWhy) {
  const std::string keyFile =
      std::filesystem::path(Registry::hiveFile(Registry::Hive::LocalMachine)).parent_path() / "script.key";
  std::ofstream{keyFile};
  std::filesystem::permissions(keyFile, std::filesystem::perms(0600));
  const auto start = std::chrono::steady_clock::now();
  const HttpReply reply = walk("/fgw/rep");
  // Three requests; an empty key used to hold the last one two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_NE(reply.body.find("Something went wrong"), std::string::npos) << reply.body;
  EXPECT_EQ(eventCount("is empty or not 64 hexadecimal digits"), 1u) << events();
}

TEST_F(SampleOverHttp, ABodyLimitLeftInTheRegistryIsNamedOnce) {
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, PluginFixture::productKey(), "Max Request Body", 10),
            Registry::Success);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(get(std::string(kIsapi.app) + entryQuery("/fgw/rep") + "&Name=" + std::string(50, 'x')).status, 200);
  EXPECT_EQ(eventCount("\"Max Request Body\" in the registry is no longer read"), 1u) << events();
}

// The sample's data source waits half a minute for a locked file; the query time-out is shorter.
TEST_F(SampleOverHttp, ALockedDatabaseEndsTheRegionListAtTheQueryTimeOut) {
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, PluginFixture::productKey(), "Query Timeout Seconds", 1),
            Registry::Success);
  Fields fields = hiddenFields(get(std::string(kIsapi.app) + entryQuery("/fgw/rep")).body);
  fields.emplace_back("Name", "Di");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((app + "sample.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  auto reply = std::async(std::launch::async, [&] { return post(kIsapi.app, fields); });
  const bool answered = reply.wait_for(15s) == std::future_status::ready;
  const auto took = std::chrono::steady_clock::now() - start;
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_TRUE(answered);
  EXPECT_LT(took, 3s);
  EXPECT_NE(reply.get().body.find("Something went wrong"), std::string::npos);
  EXPECT_EQ(eventCount("did not finish within its query time-out of 1 seconds"), 1u) << events();
  // Unlocked, the list is there again.
  EXPECT_NE(post(kIsapi.app, fields).body.find("<option value=\"North\">"), std::string::npos);
}

}  // namespace
