// The installation that `cmake --install` lays out under a prefix: the programs folder with its
// libraries, plug-ins, programs, string tables and default rendition.cfg, and nothing of the build
// tree. Served from there, with the registry in its default place beside the programs folder, the
// sample application runs through both plug-in kinds to the published PDF.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "HttpClient.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Fields = std::vector<std::pair<std::string, std::string>>;

std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string quotedArg(const std::string& text) { return "'" + text + "'"; }

// Runs a shell command; its standard output, and its exit status in status.
std::string run(const std::string& command, int& status) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  if (!pipe) {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  const int raw = pclose(pipe.release());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string urlEncoded(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string htmlDecoded(std::string text) {
  for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"},
                                  {"&#39;", "'"}, {"&amp;", "&"}}) {
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), c);
  }
  return text;
}

// The text between before and the next delimiter; empty when before is missing.
std::string between(const std::string& page, const std::string& before, char delimiter) {
  const size_t at = page.find(before);
  if (at == std::string::npos) return {};
  const size_t start = at + before.size();
  const size_t end = page.find(delimiter, start);
  return end == std::string::npos ? std::string() : page.substr(start, end - start);
}

// The hidden fields of a page in page order, as a browser submits them.
Fields hiddenFields(const std::string& page) {
  Fields fields;
  const std::string mark = "<input type=\"hidden\" name=\"";
  for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
    const std::string rest = page.substr(at);
    fields.emplace_back(htmlDecoded(between(rest, mark, '"')), htmlDecoded(between(rest, "value=\"", '"')));
  }
  return fields;
}

// The installed web server, started as a service manager would: from its own folder, with no
// library path of the build tree.
class InstalledHost {
 public:
  ~InstalledHost() { stop(); }

  bool start(const std::string& program, const std::string& config, const std::string& errorFile) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {program, "--config", config};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    output_ = fds[0];
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    // Its first line names the port: "fgwhttpd: serving http://127.0.0.1:PORT/".
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{output_, POLLIN, 0};
      char c = 0;
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 || read(output_, &c, 1) != 1)
        return false;
      line += c;
    }
    const size_t colon = line.rfind(':');
    if (line.find("serving http://") == std::string::npos || colon == std::string::npos) return false;
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
    return port_ != 0;
  }

  // Stops the host; its exit status, or -1 when it crashed.
  int stop() {
    if (output_ >= 0) close(output_);
    output_ = -1;
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, 0);
    pid_ = -1;
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  uint16_t port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  uint16_t port_ = 0;
};

// The build's programs folder is an installation too: started from there, the host and its
// plug-ins find a rendition.cfg (the build's default, or what scripts/demo wrote over it).
TEST(BuildTree, ProgramsFolderHasARenditionFile) {
  const fs::path programs = fs::path(FG_BUILD_DIR) / "programs";
  const std::string rendition = fileText(programs / "rendition.cfg");
  EXPECT_NE(rendition.find("Base Rendition Company="), std::string::npos) << rendition;
  EXPECT_NE(rendition.find("Base Rendition Name="), std::string::npos) << rendition;

  std::string pattern = fs::temp_directory_path() / "fgbuildtree-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // A registry of its own: the plug-ins find no server there, which they say in their own words.
  setenv("FIELDGATE_REGISTRY_DIR", (root / "registry").c_str(), 1);
  setenv("FIELDGATE_EVENTLOG_FILE", (root / "events.log").c_str(), 1);
  std::ofstream(root / "host.conf") << "port 0\nlisten 127.0.0.1\naccess-log off\n"
                                    << "isapi /fgw/app " << (programs / "FGWAPP.so").string() << "\n"
                                    << "nsapi /fgw/nsapp " << (programs / "fgwappNSAPI.so").string() << " fgRequest\n";
  const fs::path errors = root / "host.err";
  {
    InstalledHost host;
    ASSERT_TRUE(host.start(programs / "fgwhttpd", root / "host.conf", errors)) << fileText(errors);
    EXPECT_EQ(host.stop(), 0) << fileText(errors);
  }
  const std::string said = fileText(errors);
  unsetenv("FIELDGATE_REGISTRY_DIR");
  std::error_code ec;
  fs::remove_all(root, ec);
  EXPECT_NE(said.find("Cannot find Programs value in registry"), std::string::npos) << said;
  EXPECT_EQ(said.find("Cannot read rendition file"), std::string::npos) << said;
}

class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = fs::temp_directory_path() / "fginstall-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    prefix = root / "prefix";
    programs = prefix / "programs";
    int status = 0;
    const std::string output = run(quotedArg(FG_CMAKE_COMMAND) + " --install " + quotedArg(FG_BUILD_DIR) +
                                       " --prefix " + quotedArg(prefix) + " 2>&1",
                                   status);
    ASSERT_EQ(status, 0) << output;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  fs::path root;
  fs::path prefix;
  fs::path programs;
};

TEST_F(Installation, LaysOutTheProgramsFolderAndNothingElse) {
  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(prefix)) top.insert(entry.path().filename());
  EXPECT_EQ(top, std::set<std::string>{"programs"});

  std::set<std::string> installed;
  for (const auto& entry : fs::directory_iterator(programs)) installed.insert(entry.path().filename());
  for (const char* file : {"libfgwcore.so", "libfgwCommon.so", "libfgwModel.so", "libfgwFileInput.so",
                           "libfgwFileOutput.so", "libfgwODBC.so", "libfgwDMS.so", "libfgwServer.so",
                           "libfgwRepServer.so", "libfgwCmdParser.so", "FGWAPP.so", "FGWREP.so", "fgwappNSAPI.so",
                           "fgwrepNSAPI.so", "fgwhttpd", "fgwreportproduct", "fgwregsvr", "fgwAppStrings.txt",
                           "fgwUserStrings.txt", "rendition.cfg", "sfmsg"})
    EXPECT_EQ(installed.count(file), 1u) << file;
  // Whatever the build makes elsewhere (tests, fixtures, benchmarks) is no part of it.
  for (const std::string& file : installed) {
    EXPECT_EQ(file.find("_test"), std::string::npos) << file;
    EXPECT_EQ(file.find("probe"), std::string::npos) << file;
    EXPECT_EQ(file.find("fixture"), std::string::npos) << file;
  }
  EXPECT_EQ(fileText(programs / "rendition.cfg"),
            "[Rendition]\r\nBase Rendition Company=Fieldgate\r\nBase Rendition Name=Standard\r\n");
  for (const char* table : {"fgwAppStrings.txt", "fgwUserStrings.txt", "sfmsg"})
    EXPECT_EQ(fileText(programs / table), fileText(fs::path(FG_BUILD_DIR) / "programs" / table)) << table;

  // Every library, plug-in and program finds the system's libraries beside itself, none in the
  // build tree.
  for (const std::string& file : installed) {
    if (file.ends_with(".txt") || file.ends_with(".cfg") || file == "sfmsg") continue;
    int status = 0;
    const std::string libraries = run("env -u LD_LIBRARY_PATH ldd " + quotedArg(programs / file) + " 2>&1", status);
    EXPECT_EQ(status, 0) << file << "\n" << libraries;
    EXPECT_EQ(libraries.find("not found"), std::string::npos) << file << "\n" << libraries;
    EXPECT_EQ(libraries.find(FG_BUILD_DIR), std::string::npos) << file << "\n" << libraries;
  }
}

// An installer's umask of 000 must not leave folders or programs that every user may change.
TEST_F(Installation, KeepsItsModesUnderAnOpenUmask) {
  const fs::path open = root / "open";
  int status = 0;
  const std::string output = run("umask 000 && " + quotedArg(FG_CMAKE_COMMAND) + " --install " +
                                     quotedArg(FG_BUILD_DIR) + " --prefix " + quotedArg(open / "prefix") + " 2>&1",
                                 status);
  ASSERT_EQ(status, 0) << output;
  size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(open)) {
    const fs::perms mode = entry.symlink_status().permissions();
    ++seen;
    EXPECT_EQ(mode & (fs::perms::group_write | fs::perms::others_write), fs::perms::none) << entry.path();
    if (entry.is_directory()) {
      EXPECT_EQ(mode, fs::perms(0755)) << entry.path();
    }
  }
  EXPECT_GT(seen, 20u);
}

TEST_F(Installation, ServesTheSampleApplicationThroughBothPluginKinds) {
  const fs::path app = root / "app";
  fs::copy(FG_EXAMPLE_DIR, app, fs::copy_options::recursive);
  // The registry in its default place, beside the programs folder; the host's libraries only
  // from their own folder.
  unsetenv("FIELDGATE_REGISTRY_DIR");
  unsetenv("LD_LIBRARY_PATH");
  setenv("FIELDGATE_EVENTLOG_FILE", (root / "events.log").c_str(), 1);
  // What the host's and the report product's globals hold when they exit is no leak of this
  // test (the ODBC driver manager's among them).
  const char* asan = std::getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", (std::string(asan != nullptr ? asan : "") + ":detect_leaks=0").c_str(), 1);

  int status = 0;
  const std::string example = quotedArg(programs / "fgw_example");
  std::string output = run(example + " register " + quotedArg(app) + " " + quotedArg(root / "web") + " " +
                               quotedArg(root / "data") + " 2>&1",
                           status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_TRUE(fs::exists(prefix / "registry" / "machine.reg")) << output;
  std::string programId = run(example + " report-program-id", status);
  ASSERT_EQ(status, 0);
  if (!programId.empty() && programId.back() == '\n') programId.pop_back();
  EXPECT_EQ(programId, "FieldgateTablon.Application.Standard");
  output = run(quotedArg(programs / "fgwreportproduct") + " -register " + quotedArg(programId) + " 2>&1", status);
  ASSERT_EQ(status, 0) << output;

  std::ofstream(root / "odbcinst.ini") << "[SQLite3]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                          "DontDLClose=1\n";
  std::ofstream(root / "odbc.ini") << "[FieldgateSample]\nDriver=SQLite3\nDatabase=" << (app / "sample.db").string()
                                   << "\nTimeout=30000\n";
  setenv("ODBCSYSINI", root.c_str(), 1);
  setenv("ODBCINI", (root / "odbc.ini").c_str(), 1);
  std::ofstream(root / "host.conf") << "port 0\nlisten 127.0.0.1\naccess-log off\n"
                                    << "isapi /fgw/app " << (programs / "FGWAPP.so").string() << "\n"
                                    << "isapi /fgw/rep " << (programs / "FGWREP.so").string() << "\n"
                                    << "nsapi /fgw/nsapp " << (programs / "fgwappNSAPI.so").string() << " fgRequest\n"
                                    << "nsapi /fgw/nsrep " << (programs / "fgwrepNSAPI.so").string()
                                    << " fgRepRequest\n"
                                    << "static /fgweb " << (root / "web").string() << "\n";
  InstalledHost host;
  const fs::path errors = root / "host.err";
  ASSERT_TRUE(host.start(programs / "fgwhttpd", root / "host.conf", errors)) << fileText(errors);

  const auto get = [&](const std::string& target) {
    return httpExchange(host.port(), {"GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                      std::to_string(host.port()) + "\r\nConnection: close\r\n\r\n"});
  };
  const auto post = [&](const std::string& target, const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) body += (body.empty() ? "" : "&") + urlEncoded(name) + "=" + urlEncoded(value);
    return httpExchange(host.port(),
                        {postHead(target, "application/x-www-form-urlencoded", body.size()) + body});
  };

  const struct {
    const char* app;
    const char* report;
    const char* region;
  } kinds[] = {{"/fgw/app", "/fgw/rep", "North"}, {"/fgw/nsapp", "/fgw/nsrep", "West"}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.app);
    HttpReply reply = get(std::string(kind.app) + "?fgapp=" + urlEncoded((app / "sample.fgm").string()) +
                          "&fgfinal=" + urlEncoded(kind.report) +
                          "&fgpt_fgReport=" + urlEncoded((app / "sample.rep").string()));
    ASSERT_EQ(reply.status, 200) << fileText(errors);
    const struct {
      const char* field;
      const char* value;
      std::string heading;
    } steps[] = {{"Name", "Ann", "Where do you sell, Ann?"},
                 {"Region", kind.region, kind.region == std::string("North") ? "North" : "Elsewhere"},
                 {nullptr, nullptr, "Thank you"}};
    for (const auto& step : steps) {
      Fields fields = hiddenFields(reply.body);
      if (step.field != nullptr) fields.emplace_back(step.field, step.value);
      reply = post(kind.app, fields);
      ASSERT_EQ(reply.status, 200) << fileText(errors);
      ASSERT_NE(reply.body.find("<h1 id=\"branch\">" + step.heading + "</h1>"), std::string::npos) << reply.body;
    }
    ASSERT_EQ(between(reply.body, "<form method=\"post\" action=\"", '"'), kind.report);

    // The exit page's report request ends in a page that sends the browser to the PDF.
    reply = post(kind.report, hiddenFields(reply.body));
    ASSERT_EQ(reply.status, 200) << reply.body << fileText(errors);
    std::string url = htmlDecoded(between(reply.body, "<a href=\"", '"'));
    // The page names the report by its path on this server, with or without scheme and host.
    if (url.starts_with("http://")) url.erase(0, url.find('/', 7));
    ASSERT_TRUE(url.starts_with("/fgweb/Fieldgate/Temp/fgReport")) << reply.body;
    const HttpReply pdf = get(url);
    EXPECT_EQ(pdf.status, 200) << url;
    EXPECT_EQ(pdf.header("Content-Type"), "application/pdf");
    EXPECT_TRUE(pdf.body.starts_with("%PDF-")) << url;
  }
  EXPECT_EQ(host.stop(), 0) << fileText(errors);
  EXPECT_EQ(fileText(errors).find("Cannot read rendition file"), std::string::npos) << fileText(errors);
  // A walk that went right leaves the operator nothing to look at: no warning, no error.
  const std::string events = fileText(root / "events.log");
  EXPECT_NE(events.find("Fieldgate has started."), std::string::npos) << events;
  EXPECT_EQ(events.find("\twarning\t"), std::string::npos) << events;
  EXPECT_EQ(events.find("\terror\t"), std::string::npos) << events;
}

}  // namespace
