/*
 * Sets up a private installation for each test, starts the host on it and acts as the browser.
 * SetUp() writes files, registry values and ODBC settings first, since the host is started last
 * and inherits the environment. walkToExit() carries each page's hidden fields into the next post
 * and returns the exit page, whose form leads to the report plug-in. fetchRedirected() then takes
 * the reply with the redirect and returns the PDF bytes, which pdfText() turns into text.
 */
#pragma once
// The sample application served by fgwhttpd with both plug-in kinds, the application server,
// the report server and the report product's own local server over the sample's SQLite
// database: an installation of the test's own, and a browser's walk from the start page to the
// exit page and on to the published PDF.
#include <signal.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HostProcess.h"
#include "HttpClient.h"
#include "PluginFixture.h"

namespace report_over_http {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A file that cannot be opened reads as empty, so this can be used in failure messages without a
// check.
inline std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

inline std::string run(const std::string& command) {
  // The unique_ptr calls pclose() on every way out, which also waits for the command. Its exit
  // status is dropped, so callers judge by the output.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

inline std::string urlEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned char matters: isalnum() must not get a negative value, and the shift below must
  // give an index from 0 to 15. A slash is 0x2F and becomes %2F, a blank becomes %20, and UTF-8
  // text is encoded byte by byte.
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

inline std::string htmlDecoded(const std::string& text) {
  static const std::pair<const char*, char> entities[] = {
      {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#39;", '\''}};
  std::string out;
  // One pass decodes one level: "&amp;lt;" becomes "&lt;" and not "<", because the scan goes on
  // after the replaced entity. Entities outside the table are copied as they are.
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (const auto& [entity, c] : entities) {
      if (text.compare(i, std::char_traits<char>::length(entity), entity) != 0) continue;
      out += c;
      // One less than the entity's length, as the loop adds the last step itself.
      i += std::char_traits<char>::length(entity) - 1;
      replaced = true;
      break;
    }
    if (!replaced) out += text[i];
  }
  return out;
}

// The hidden fields of a page, in page order, as a browser submits them.
inline Fields hiddenFields(const std::string& page) {
  Fields fields;
  // The match is literal, so a field is found only when its attributes come as type, then name,
  // with value after them.
  const std::string mark = "<input type=\"hidden\" name=\"";
  for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
    const size_t nameStart = at + mark.size();
    const size_t nameEnd = page.find('"', nameStart);
    const size_t valueStart = page.find("value=\"", nameEnd) + 7;
    const size_t valueEnd = page.find('"', valueStart);
    // Decoding comes after the cut: a quote inside a value is written &quot; in the page and so
    // cannot end the value early.
    fields.emplace_back(htmlDecoded(page.substr(nameStart, nameEnd - nameStart)),
                        htmlDecoded(page.substr(valueStart, valueEnd - valueStart)));
  }
  return fields;
}

inline std::string fieldValue(const Fields& fields, const std::string& name) {
  for (const auto& [key, value] : fields)
    if (key == name) return value;
  // A missing field is thus told apart from one with an empty value. Of several with the same name
  // the first counts.
  return "<none>";
}

// The text after before, up to the next between. For a page with action="/fgw/rep" and before
// ending in action=" the result is /fgw/rep. It is empty when either mark is missing.
inline std::string quoted(const std::string& between, const std::string& page, const std::string& before) {
  const size_t at = page.find(before);
  if (at == std::string::npos) return {};
  const size_t start = at + before.size();
  const size_t end = page.find(between, start);
  return end == std::string::npos ? std::string() : page.substr(start, end - start);
}

inline std::string appString(const std::string& stringsFile, int id) {
  std::istringstream lines(fileText(stringsFile));
  // The tab belongs to the prefix, so that id 12 does not match the line of id 123.
  const std::string prefix = std::to_string(id) + "\t";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  return "<no string " + std::to_string(id) + ">";
}

// The two plug-in pairs the sample can be walked through.
struct Plugins {
  const char* app;
  const char* report;
};
// These paths must agree with the isapi and nsapi lines that SetUp() writes to host.conf.
constexpr Plugins kIsapi{"/fgw/app", "/fgw/rep"};
constexpr Plugins kNsapi{"/fgw/nsapp", "/fgw/nsrep"};

class ReportOverHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    install.writeRendition(std::string("[Rendition]\r\nBase Rendition Company=") + PluginFixture::kCompany +
                           "\r\nBase Rendition Name=" + PluginFixture::kRendition + "\r\n");
    std::string programs = FG_PLUGIN_DIR;
    // FG_PLUGIN_DIR ends in a slash, since file names are appended to it directly below. The slash
    // is taken off for setPrograms().
    programs.pop_back();
    install.setPrograms(programs);
    for (const char* file : {"FGWAPP.so", "fgwappNSAPI.so", "FGWREP.so", "fgwrepNSAPI.so"}) install.copyPlugin(file);
    for (const char* file : {"libfgwCommon.so", "fgwAppStrings.txt", "fgwUserStrings.txt"})
      fs::copy_file(std::string(FG_PLUGIN_DIR) + file, install.programs() + file);
    app = install.root() + "app/";
    // The test works on a copy, so what it writes to sample.db does not change the example
    // directory.
    fs::copy(FG_EXAMPLE_DIR, app, fs::copy_options::recursive);
    model = app + "sample.fgm";
    report = app + "sample.rep";
    web = install.root() + "web/";
    data = install.root() + "data/";
    temp = web + "Fieldgate/Temp/";
    // This creates web/ along with the folders below it, which the static line in host.conf serves
    // as /fgweb. A file temp/fgReport1.pdf is therefore reached as
    // /fgweb/Fieldgate/Temp/fgReport1.pdf.
    fs::create_directories(temp);
    fs::create_directories(data);

    using platform::Registry;
    const auto hklm = Registry::Hive::LocalMachine;
    const std::string base = std::string("SOFTWARE\\") + PluginFixture::kCompany + "\\" + PluginFixture::kRendition;
    const std::string product = PluginFixture::productKey();
    ASSERT_EQ(Registry::setMultiString(hklm, product, "Application Folders", {app}), Registry::Success);
    ASSERT_EQ(Registry::setMultiString(hklm, product, "Report Folders", {app}), Registry::Success);
    ASSERT_EQ(Registry::setString(hklm, product, "Data Directory", data), Registry::Success);
    ASSERT_EQ(Registry::setString(hklm, PluginFixture::locationsKey(), "Webcontent", web), Registry::Success);
    // The alias must be the name that host.conf gives to the web folder, or the published links
    // would not lead to it.
    ASSERT_EQ(Registry::setString(hklm, base + "\\Web Aliases", "Webcontent", "fgweb"), Registry::Success);
    const std::string programId = std::string(PluginFixture::kCompany) + "Tablon.Application." + PluginFixture::kRendition;
    const std::string registration = std::string("'") + FG_REPPROD_PROGRAM + "' -register '" + programId + "'";
    // The single quotes keep paths and names with blanks together in the shell.
    ASSERT_EQ(std::system(registration.c_str()), 0) << registration;

    // A generous busy timeout: a report held up by a locked database waits rather than fails.
    std::ofstream(install.root() + "odbcinst.ini")
        << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\nDontDLClose=1\n";
    std::ofstream(install.root() + "odbc.ini")
        << "[FieldgateSample]\nDriver=SQLite3\nDatabase=" << app << "sample.db\nTimeout=30000\n";
    // ODBCSYSINI names the folder that holds odbcinst.ini, while ODBCINI names the file itself.
    // Both are set in the test process, and start() copies its environment to the host, so they
    // must be set before that.
    setenv("ODBCSYSINI", install.root().c_str(), 1);
    setenv("ODBCINI", (install.root() + "odbc.ini").c_str(), 1);

    // Port 0 lets the system choose a free port, so tests can run side by side. host.port() gives
    // the real one after start().
    std::ofstream(install.root() + "host.conf") << "port 0\nlisten 127.0.0.1\naccess-log access.log\n"
                                                   "isapi /fgw/app programs/FGWAPP.so\n"
                                                   "nsapi /fgw/nsapp programs/fgwappNSAPI.so fgRequest\n"
                                                   "isapi /fgw/rep programs/FGWREP.so\n"
                                                   "nsapi /fgw/nsrep programs/fgwrepNSAPI.so fgRepRequest\n"
                                                   "static /fgweb web\n";
    // The host unloads the servers before it exits, and the report product exits as its client
    // lets go: what their globals (the ODBC driver manager's among them) still hold cannot be
    // traced then, so no leak check for these processes.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The option goes after the inherited ones because the last setting of a flag wins. With
    // "verbosity=1" inherited, the host gets "verbosity=1:detect_leaks=0".
    host.setEnvironment("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    host.setEnvironment("FIELDGATE_EVENTLOG_FILE", install.root() + "events.log");
    // start() returns once the port is known, so requests can follow at once. install.programs()
    // is the library path because libfgwCommon.so was copied there.
    ASSERT_TRUE(host.start({"--config", install.root() + "host.conf"}, install.programs(), install.root() + "err.txt"))
        << fileText(install.root() + "err.txt");
  }
  void TearDown() override {
    // Anything but a normal exit with 0 fails the test, including a crash or a host that does not
    // end in time, which both give -1.
    EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
    unsetenv("ODBCSYSINI");
    unsetenv("ODBCINI");
  }

  // What a browser sends: the Host header names the port.
  HttpReply get(const std::string& target) {
    return httpExchange(host.port(), {"GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
                                      "\r\nConnection: close\r\n\r\n"});
  }
  HttpReply post(const std::string& target, const Fields& fields) {
    std::string body;
    // Gives, for example, Name=Ann%20Lee&Region=North. Names and values are encoded separately, so
    // that & and = inside them cannot be taken for separators.
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + urlEncoded(name) + "=" + urlEncoded(value);
    return httpExchange(host.port(), {"POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                      std::to_string(host.port()) +
                                      "\r\nConnection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body});
  }

  // Start, Region, the branch, the exit page: the exit page's text.
  std::string walkToExit(const Plugins& plugins, const std::string& name, const std::string& region) {
    // fgfinal names the plug-in that the exit page's form will post to, which is checked at the
    // end of the walk.
    const HttpReply entry = get(std::string(plugins.app) + "?fgapp=" + urlEncoded(model) + "&fgfinal=" +
                                urlEncoded(plugins.report) + "&fgpt_fgReport=" + urlEncoded(report));
    EXPECT_EQ(entry.status, 200) << fileText(install.root() + "err.txt");
    std::string page = entry.body;
    const struct {
      const char* field;
      std::string value;
      std::string heading;
    } steps[] = {{"Name", name, "Where do you sell, " + name + "?"},
                 {"Region", region, region == "North" ? "North" : "Elsewhere"},
                 {nullptr, "", "Thank you"}};
    for (const auto& step : steps) {
      // The hidden fields come from the page just received, so each post depends on the reply
      // before it. The last step adds no field of its own.
      Fields fields = hiddenFields(page);
      if (step.field != nullptr) fields.emplace_back(step.field, step.value);
      const HttpReply reply = post(plugins.app, fields);
      // The checks are EXPECT and not ASSERT because a fatal assertion needs a function that
      // returns void.
      EXPECT_EQ(reply.status, 200);
      EXPECT_NE(reply.body.find("<h1 id=\"branch\">" + step.heading + "</h1>"), std::string::npos) << reply.body;
      page = reply.body;
    }
    EXPECT_EQ(quoted("\"", page, "<form method=\"post\" action=\""), plugins.report);
    return page;
  }

  // The PDF the redirect page sends the browser to; empty when there is none.
  std::string fetchRedirected(const HttpReply& reply) {
    const std::string url = htmlDecoded(quoted("\"", reply.body, "<a href=\""));
    // A path on the server that answered: the request's Host names no other.
    EXPECT_EQ(url.rfind("/fgweb/Fieldgate/Temp/fgReport", 0), 0u) << reply.body;
    EXPECT_NE(reply.body.find("window.location.replace('"), std::string::npos) << reply.body;
    // The checks above do not stop the function. An absolute address or one starting with "//"
    // would name another server, and get() can ask only this host, so nothing is fetched.
    if (url.rfind("/", 0) != 0 || url.rfind("//", 0) == 0) return {};
    const HttpReply pdf = get(url);
    EXPECT_EQ(pdf.status, 200) << url;
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    return pdf.body;
  }

  // pdftotext of the PDF, after qpdf has checked it.
  std::string pdfText(const std::string& pdf) {
    const std::string path = install.root() + "fetched.pdf";
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before qpdf opens it.
    std::ofstream(path, std::ios::binary) << pdf;
    EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
    return run("pdftotext -layout '" + path + "' - 2>/dev/null");
  }

  size_t publishedCount() const {
    size_t count = 0;
    // The comparison adds 1 or 0. Only .pdf files directly in temp are counted, not those in
    // subfolders.
    for (const auto& entry : fs::directory_iterator(temp)) count += entry.path().extension() == ".pdf";
    return count;
  }
  std::string appMessage(int id) const { return appString(install.programs() + "fgwAppStrings.txt", id); }

  // Members are destroyed in reverse order, so a host still running is killed before install is
  // destroyed.
  PluginFixture install;
  HostProcess host;
  // Filled in by SetUp(). app, web, data and temp are folders and end in a slash, as file names
  // are appended directly; model and report are files in app.
  std::string app;
  std::string model;
  std::string report;
  std::string web;
  std::string data;
  std::string temp;
};

}  // namespace report_over_http
