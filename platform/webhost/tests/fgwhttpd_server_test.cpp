// The real application server behind both plug-in kinds, serving the sample application over
// HTTP: the same requests give the same pages through either kind.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "HostProcess.h"
#include "HttpClient.h"
#include "PluginFixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string urlEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The value of the first form field of that name (attributes as the server writes them).
std::string hiddenValue(const std::string& page, const std::string& name) {
  const std::string mark = "name=\"" + name + "\" value=\"";
  const size_t at = page.find(mark);
  if (at == std::string::npos) return "<none>";
  const size_t start = at + mark.size();
  const size_t end = page.find('"', start);
  return end == std::string::npos ? "<none>" : page.substr(start, end - start);
}

class RealServer : public ::testing::Test {
 protected:
  void SetUp() override {
    install.writeRendition(std::string("[Rendition]\r\nBase Rendition Company=") + PluginFixture::kCompany +
                           "\r\nBase Rendition Name=" + PluginFixture::kRendition + "\r\n");
    std::string programs = FG_PLUGIN_DIR;
    programs.pop_back();
    install.setPrograms(programs);
    for (const char* file : {"FGWAPP.so", "fgwappNSAPI.so", "FGWREP.so", "fgwrepNSAPI.so"}) install.copyPlugin(file);
    for (const char* file : {"libfgwCommon.so", "fgwAppStrings.txt", "fgwUserStrings.txt"})
      fs::copy_file(std::string(FG_PLUGIN_DIR) + file, install.programs() + file);
    app = install.root() + "app/";
    fs::copy(FG_EXAMPLE_DIR, app, fs::copy_options::recursive);
    model = app + "sample.fgm";
    ASSERT_EQ(platform::Registry::setMultiString(platform::Registry::Hive::LocalMachine, PluginFixture::productKey(),
                                                 "Application Folders", {app}),
              platform::Registry::Success);

    std::ofstream(install.root() + "odbcinst.ini")
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDontDLClose=1\n";
    std::ofstream(install.root() + "odbc.ini")
        << "[FieldgateSample]\nDriver=SQLite3\nDatabase=" << app << "sample.db\n";
    setenv("ODBCSYSINI", install.root().c_str(), 1);
    setenv("ODBCINI", (install.root() + "odbc.ini").c_str(), 1);

    std::ofstream(install.root() + "host.conf") << "port 0\naccess-log access.log\n"
                                                   "isapi /fgw/app programs/FGWAPP.so\n"
                                                   "nsapi /fgw/nsapp programs/fgwappNSAPI.so fgRequest\n"
                                                   "isapi /fgw/rep programs/FGWREP.so\n"
                                                   "nsapi /fgw/nsrep programs/fgwrepNSAPI.so fgRepRequest\n";
    // The server's libraries are unloaded before the host exits, and what their globals (the ODBC
    // driver manager's among them) still hold can no longer be traced: no leak check for this host.
    const char* asan = std::getenv("ASAN_OPTIONS");
    host.setEnvironment("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    ASSERT_TRUE(host.start({"--config", install.root() + "host.conf"}, install.programs(), install.root() + "err.txt"))
        << fileText(install.root() + "err.txt");
  }
  void TearDown() override {
    EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
  }

  std::string startQuery() const { return "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep"; }

  PluginFixture install;
  HostProcess host;
  std::string app;
  std::string model;
};

}  // namespace

TEST_F(RealServer, SameRequestsGiveTheSamePagesThroughBothPluginKinds) {
  const HttpReply entry = httpExchange(host.port(), {getRequest("/fgw/app" + startQuery())});
  ASSERT_EQ(entry.status, 200) << entry.body << fileText(install.root() + "err.txt");
  EXPECT_EQ(entry.header("Content-Type"), "text/html");
  EXPECT_EQ(hiddenValue(entry.body, "fgcurpage"), "Start");
  const std::string revision = hiddenValue(entry.body, "fgver");
  const std::string common = "fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgver=" + revision;
  const std::string onRegion = common + "&fgcurpage=Region";
  const std::string notes(99'000, 'n');
  const std::string big = onRegion + "&fgus_Name=Ann+Lee&Region=North&Notes=" + notes;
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
    EXPECT_EQ(isapi.body, nsapi.body);
    EXPECT_EQ(isapi.header("Content-Type"), nsapi.header("Content-Type"));
    EXPECT_NE(isapi.body.find(std::string("<h1 id=\"branch\">") + c.heading + "</h1>"), std::string::npos)
        << isapi.body;
  }
  const HttpReply regions = httpExchange(host.port(), cases[0].pieces("/fgw/nsapp"));
  for (const char* region : {"East", "North", "South", "West"})
    EXPECT_NE(regions.body.find(std::string("<option value=\"") + region + "\">"), std::string::npos) << regions.body;
  const HttpReply north = httpExchange(host.port(), cases[1].pieces("/fgw/nsapp"), 5ms);
  EXPECT_NE(north.body.find("<span id=\"who\">Ann Lee</span>"), std::string::npos);
  EXPECT_EQ(hiddenValue(north.body, "fgus_Notes"), notes);
  const HttpReply south = httpExchange(host.port(), cases[2].pieces("/fgw/app"));
  EXPECT_NE(south.body.find("your region is South."), std::string::npos) << south.body;
  EXPECT_NE(south.body.find("<span id=\"who\">Bo</span>"), std::string::npos);  // no CR left on the value
  const HttpReply themed = httpExchange(host.port(), cases[3].pieces("/fgw/app"));
  EXPECT_NE(themed.body.find("<span id=\"theme\">dark</span>"), std::string::npos) << themed.body;
}

TEST_F(RealServer, WalksToTheExitPage) {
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
    form += step.values;
    const HttpReply reply = httpExchange(
        host.port(), {postHead(step.path, "application/x-www-form-urlencoded", form.size()) + form});
    ASSERT_EQ(reply.status, 200);
    ASSERT_NE(reply.body.find(std::string("<h1 id=\"branch\">") + step.heading + "</h1>"), std::string::npos)
        << reply.body;
    page = reply.body;
  }
  EXPECT_NE(page.find("action=\"/fgw/rep\""), std::string::npos);
  EXPECT_NE(hiddenValue(page, "fgscript"), "<none>");
}

TEST_F(RealServer, EveryPluginBindsItsServer) {
#ifndef FG_REPORT_SERVER_BUILT
  GTEST_SKIP() << "no report server in this build";
#endif
  // Each failure to bind would have shown a notification, and notifications go to stderr.
  EXPECT_EQ(httpExchange(host.port(), {getRequest("/fgw/app" + startQuery())}).status, 200);
  const std::string errors = fileText(install.root() + "err.txt");
  EXPECT_EQ(errors.find("ServerProxy"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Cannot read rendition file"), std::string::npos) << errors;
}
