// The real application server behind both plug-in kinds, serving the sample application over
// HTTP: the same requests give the same pages through either kind.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
// Without the servers or the sample application in the build, one skipped test stands in for the
// suite. Otherwise the sample runs behind one host that offers it through two plug-in kinds, at
// /fgw/app and /fgw/nsapp. One test sends the same requests to both and compares the pages,
// another switches between the kinds from page to page, and the last looks for failed bindings in
// the host's error output. Later requests are built from values that the server put into the
// hidden fields of earlier pages.
TEST(RealServer, NeedsTheWholeRunTime) { GTEST_SKIP() << "no servers or sample application in this build"; }
#else
#include "ReportOverHttp.h"

using namespace std::chrono_literals;
using namespace report_over_http;

namespace {

// The value of the first form field of that name (attributes as the server writes them).
std::string hiddenValue(const std::string& page, const std::string& name) {
  const std::string mark = "name=\"" + name + "\" value=\"";
  const size_t at = page.find(mark);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + mark.size();
  const size_t end = page.find('"', start);
  return end == std::string::npos ? "<none>" : page.substr(start, end - start);
}

// The sample's installation with both plug-in kinds; these tests stop at the exit page.
class RealServer : public ReportOverHttp {
 protected:
  // The path in fgfinal is /fgw/rep in encoded form; it comes back as the action of the exit
  // page's form.
  std::string startQuery() const { return "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep"; }
};

}  // namespace

TEST_F(RealServer, SameRequestsGiveTheSamePagesThroughBothPluginKinds) {
  const HttpReply entry = httpExchange(host.port(), {getRequest("/fgw/app" + startQuery())});
  ASSERT_EQ(entry.status, 200) << entry.body << fileText(install.root() + "err.txt");
  EXPECT_EQ(entry.header("Content-Type"), "text/html");
  EXPECT_EQ(hiddenValue(entry.body, "fgcurpage"), "Start");
  // Taken from the entry page and sent with every later request, so the test does not depend on a
  // particular value.
  const std::string revision = hiddenValue(entry.body, "fgver");
  const std::string common = "fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgver=" + revision;
  const std::string onRegion = common + "&fgcurpage=Region";
  // Makes the body far larger than the other cases, about 33,000 bytes in its first piece and
  // 66,000 in the second.
  const std::string notes(99'000, 'n');
  const std::string big = onRegion + "&fgus_Name=Ann+Lee&Region=North&Notes=" + notes;
  // This form has one name=value pair on each line, ended by CR and LF, and its values are not
  // encoded: the model path and /fgw/rep go in as they are.
  const std::string plain = "fgapp=" + model + "\r\nfgcurpage=Region\r\nfgfinal=/fgw/rep\r\nfgver=" + revision +
                            "\r\nfgus_Name=Bo\r\nRegion=South\r\n";

  struct Case {
    const char* name;
    std::string target;  // after the plug-in's path, for a GET
    std::string type;    // POST: the content type of the body
    std::string body;
    std::string cookie;
    const char* heading;
    std::vector<std::string> pieces(const std::string& path) const {
      // An empty type stands for a GET with the query in target. A POST is sent as its head, the
      // first third of the body and the rest, so the plug-in has to put the body together from
      // several reads.
      if (type.empty()) return {getRequest(path + target, cookie)};
      return {postHead(path, type, body.size(), cookie), body.substr(0, body.size() / 3),
              body.substr(body.size() / 3)};
    }
  };
  const Case cases[] = {
      {"GET with a query", "?" + common + "&fgcurpage=Start&Name=Ann", "", "", "", "Where do you sell, Ann?"},
      {"urlencoded POST in pieces", "", "application/x-www-form-urlencoded", big, "", "North"},
      {"text/plain POST", "", "text/plain", plain, "", "Elsewhere"},
      {"cookies", "", "application/x-www-form-urlencoded", onRegion + "&fgus_Name=Cy&Region=West",
       "Cookie: x=1;theme=dark\r\n", "Elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HttpReply isapi = httpExchange(host.port(), c.pieces("/fgw/app"), 5ms);
    const HttpReply nsapi = httpExchange(host.port(), c.pieces("/fgw/nsapp"), 5ms);
    ASSERT_EQ(isapi.status, 200);
    ASSERT_EQ(nsapi.status, 200);
    // The two bodies are compared with each other first, so checking one of them for the heading
    // is enough. The heading rules out that both kinds gave the same error page.
    EXPECT_EQ(isapi.body, nsapi.body);
    EXPECT_EQ(isapi.header("Content-Type"), nsapi.header("Content-Type"));
    EXPECT_NE(isapi.body.find(std::string("<h1 id=\"branch\">") + c.heading + "</h1>"), std::string::npos)
        << isapi.body;
  }
  // From here on the cases are picked by index, so changing their order in the table would break
  // these checks.
  const HttpReply regions = httpExchange(host.port(), cases[0].pieces("/fgw/nsapp"));
  for (const char* region : {"East", "North", "South", "West"})
    EXPECT_NE(regions.body.find(std::string("<option value=\"") + region + "\">"), std::string::npos) << regions.body;
  const HttpReply north = httpExchange(host.port(), cases[1].pieces("/fgw/nsapp"), 5ms);
  EXPECT_NE(north.body.find("<span id=\"who\">Ann Lee</span>"), std::string::npos);
  // All 99,000 characters have to come back in the hidden field, which shows that nothing was cut
  // off on the way in or out.
  EXPECT_EQ(hiddenValue(north.body, "fgus_Notes"), notes);
  const HttpReply south = httpExchange(host.port(), cases[2].pieces("/fgw/app"));
  EXPECT_NE(south.body.find("your region is South."), std::string::npos) << south.body;
  EXPECT_NE(south.body.find("<span id=\"who\">Bo</span>"), std::string::npos);  // no CR left on the value
  // The theme is the second cookie in the header and has no space after the semicolon before it;
  // it must be found all the same.
  const HttpReply themed = httpExchange(host.port(), cases[3].pieces("/fgw/app"));
  EXPECT_NE(themed.body.find("<span id=\"theme\">dark</span>"), std::string::npos) << themed.body;
}

TEST_F(RealServer, WalksToTheExitPage) {
  // The walk enters through one kind and then alternates. The posted form carries what was entered
  // before, so either kind can go on from a page of the other.
  const HttpReply entry = httpExchange(host.port(), {getRequest("/fgw/nsapp" + startQuery())});
  std::string page = entry.body;
  const struct Step {
    const char* path;
    const char* values;
    const char* heading;
  } steps[] = {
      {"/fgw/app", "&Name=Di", "Where do you sell, Di?"},
      {"/fgw/nsapp", "&Region=North", "North"},
      {"/fgw/app", "", "Thank you"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.heading);
    // What a browser posts: the hidden fields of the page's form and the values entered.
    std::string form;
    for (const char* name : {"fgapp", "fgcurpage", "fgfinal", "fgver", "fgus_Name", "fgus_Region"}) {
      const std::string value = hiddenValue(page, name);
      if (value != "<none>") form += std::string(form.empty() ? "" : "&") + name + "=" + urlEncoded(value);
    }
    // The values are already encoded and begin with their own &, so they can simply be appended.
    // The last step enters nothing.
    form += step.values;
    const HttpReply reply = httpExchange(
        host.port(), {postHead(step.path, "application/x-www-form-urlencoded", form.size()) + form});
    ASSERT_EQ(reply.status, 200);
    // A wrong page ends the test here, since the next step takes its fields from this one.
    ASSERT_NE(reply.body.find(std::string("<h1 id=\"branch\">") + step.heading + "</h1>"), std::string::npos)
        << reply.body;
    page = reply.body;
  }
  // The exit page must post to the path given as fgfinal at the start and must carry the script
  // for the report.
  EXPECT_NE(page.find("action=\"/fgw/rep\""), std::string::npos);
  EXPECT_NE(hiddenValue(page, "fgscript"), "<none>");
}

TEST_F(RealServer, EveryPluginBindsItsServer) {
  // Each failure to bind would have shown a notification, and notifications go to stderr.
  EXPECT_EQ(httpExchange(host.port(), {getRequest("/fgw/app" + startQuery())}).status, 200);
  // Read only after the request, so that messages written while it was served are included. Other
  // output does not matter; just the two texts below count as a failure.
  const std::string errors = fileText(install.root() + "err.txt");
  EXPECT_EQ(errors.find("ServerProxy"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Cannot read rendition file"), std::string::npos) << errors;
}
#endif
