// How the four plug-ins find and bind their server, and what they do when that fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "PluginFixture.h"
#include "platform/isapi.h"
#include "platform/nsapi.h"

namespace {

// Sets up an installation in a PluginFixture, in most tests damages one part of it, and then loads
// a plug-in to see what it reports and whether it still serves. The plug-in binds its server while
// it loads, so the damage and the NotificationRecorder must both be in place before that. One
// table describes the four plug-ins, and serveOne() hides which of the two web server interfaces a
// plug-in has.
struct Plugin {
  const char* file;
  bool isapi;
  const char* title;
  // Start of the message for a server library that cannot be loaded; the path follows it directly.
  // The application and report proxies word it differently.
  const char* loadFailure;
  const char* server;
};

// Two plug-ins share each server library: the ISAPI and the NSAPI one of the same kind.
const Plugin kPlugins[] = {
    {"FGWAPP.so", true, "Fieldgate ServerProxy", "Failed loading library for ", "libfgwServer.so"},
    {"FGWREP.so", true, "Fieldgate RepServerProxy", "Failed LoadLibraryEx for ", "libfgwRepServer.so"},
    {"fgwappNSAPI.so", false, "Fieldgate ServerProxy", "Failed loading library for ", "libfgwServer.so"},
    {"fgwrepNSAPI.so", false, "Fieldgate RepServerProxy", "Failed LoadLibraryEx for ", "libfgwRepServer.so"},
};

// A client that takes every byte.
class SinkConnection : public platform::nsapi::Connection {
 public:
  // There is never a body to read, as serveOne() sends a GET.
  int read(char*, int) override { return platform::nsapi::IO_EOF; }
  int write(const char*, int size) override { return size; }
  bool startResponse(int, const std::string&, const platform::nsapi::ParameterBlock&) override { return true; }
  std::string lookUpHostName() override { return {}; }
};

// Serves one GET through the plug-in: true when the server answered.
bool serveOne(const LoadedLibrary& plugin, const Plugin& p) {
  if (p.isapi) {
    auto proc = plugin.symbol<platform::isapi::HttpExtensionProcFn>(platform::isapi::kHttpExtensionProc);
    FakeIsapiRequest request;
    request.query = "a=1";
    // A missing entry point counts as not served instead of being called through a null pointer.
    return proc != nullptr && proc(&request.ecb()) == platform::isapi::HSE_STATUS_SUCCESS;
  }
  auto service = plugin.symbol<platform::nsapi::ServiceFunction>(
      std::string(p.file) == "fgwappNSAPI.so" ? "fgRequest" : "fgRepRequest");
  SinkConnection connection;
  platform::nsapi::Session sn;
  sn.connection = &connection;
  platform::nsapi::Request rq;
  platform::nsapi::ParameterBlock pb;
  rq.reqpb.insert("method", "GET");
  return service != nullptr && service(&pb, &sn, &rq) == platform::nsapi::REQ_PROCEED;
}

// One way to damage an installation and what must be reported for it. The expected texts hold
// marks, because paths differ by fixture and wording by plug-in.
struct Failure {
  const char* name;
  // Runs on a complete installation, before the plug-in is loaded.
  std::function<void(PluginFixture&)> breakIt;
  // The texts expected, in order; "<library>" stands for the server library's path.
  std::vector<std::pair<std::string, std::string>> notifications;  // (title or "proxy", text)
  bool libraryStaysLoaded;
};

}  // namespace

TEST(ServerBinding, BindsThroughTheRenditionFileBesideThePluginAndTheRegistry) {
  for (const Plugin& p : kPlugins) {
    SCOPED_TRACE(p.file);
    PluginFixture fixture;
    NotificationRecorder notifications;
    fixture.install();
    // A rendition.cfg beside the server library names another installation: it must not count.
    std::ofstream(fixture.servers() + "rendition.cfg")
        << "[Rendition]\nBase Rendition Company=Other\nBase Rendition Name=Other\n";
    // Declared last and so destroyed first: the plug-in is unloaded while its installation and the
    // recorder still exist.
    LoadedLibrary plugin(fixture.copyPlugin(p.file));
    EXPECT_TRUE(serveOne(plugin, p));
    EXPECT_TRUE(isLoaded(fixture.servers() + p.server));
    EXPECT_TRUE(notifications.seen().empty());
  }
}

TEST(ServerBinding, EachFailureGivesOneNotificationAndErrorStatuses) {
  using R = platform::Registry;
  // A rendition file that is missing or lacks its section is reported twice, first for the file
  // and then by the proxy; the other cases give the proxy's message alone.
  const Failure failures[] = {
      {"no rendition file",
       [](PluginFixture& f) { std::remove((f.programs() + "rendition.cfg").c_str()); },
       {{"Fieldgate Server", "Cannot read rendition file: <programs>rendition.cfg"},
        {"proxy", "Cannot find Programs value in registry"}},
       false},
      {"rendition file without its section",
       [](PluginFixture& f) { f.writeRendition("[Other]\nBase Rendition Company=Fieldgate Test\n"); },
       {{"Fieldgate Server", "Cannot read rendition file: <programs>rendition.cfg"},
        {"proxy", "Cannot find Programs value in registry"}},
       false},
      {"no Programs value",
       [](PluginFixture&) {
         R::deleteValue(R::Hive::LocalMachine, PluginFixture::locationsKey(), "Programs");
       },
       {{"proxy", "Cannot find Programs value in registry"}},
       false},
      {"Programs of another type",
       [](PluginFixture& f) { f.setPrograms(f.servers(), R::REG_EXPAND_SZ); },
       {{"proxy", "Cannot find Programs value in registry"}},
       false},
      {"no server library",
       [](PluginFixture& f) {
         // Both servers are removed, so that the same case fits all four plug-ins.
         std::remove((f.servers() + "libfgwServer.so").c_str());
         std::remove((f.servers() + "libfgwRepServer.so").c_str());
       },
       {{"proxy", "<load failure><library>"}},
       false},
      {"a file that is no library",
       [](PluginFixture& f) {
         // Here the file exists and the loading itself fails, yet the message is the same as for a
         // missing file.
         std::ofstream(f.servers() + "libfgwServer.so") << "not a library";
         std::ofstream(f.servers() + "libfgwRepServer.so") << "not a library";
       },
       {{"proxy", "<load failure><library>"}},
       false},
  };
  for (const Plugin& p : kPlugins) {
    for (const Failure& failure : failures) {
      SCOPED_TRACE(std::string(p.file) + ": " + failure.name);
      PluginFixture fixture;
      fixture.install();
      failure.breakIt(fixture);
      NotificationRecorder notifications;
      LoadedLibrary plugin(fixture.copyPlugin(p.file));
      // A failed binding must not keep the plug-in from loading; it stays loaded and answers
      // requests with an error.
      ASSERT_TRUE(plugin.loaded());
      EXPECT_FALSE(serveOne(plugin, p));
      // The second request shows that an unbound plug-in goes on refusing. The notifications are
      // fetched only afterwards, so one raised by a request would be counted too.
      EXPECT_FALSE(serveOne(plugin, p));

      const auto seen = notifications.seen();
      // Must be an ASSERT: with more notifications than expected, the loop would index past the
      // end of the expected list.
      ASSERT_EQ(seen.size(), failure.notifications.size());
      for (size_t i = 0; i < seen.size(); ++i) {
        std::string title = failure.notifications[i].first;
        if (title == "proxy") title = p.title;
        std::string text = failure.notifications[i].second;
        // Replaces the first occurrence of a mark and leaves a text without it alone. For
        // FGWREP.so, "<load failure><library>" becomes "Failed LoadLibraryEx for " and the full
        // path of libfgwRepServer.so.
        const auto replace = [&](const std::string& mark, const std::string& with) {
          const size_t at = text.find(mark);
          if (at != std::string::npos) text.replace(at, mark.size(), with);
        };
        replace("<programs>", fixture.programs());
        replace("<load failure>", p.loadFailure);
        replace("<library>", fixture.servers() + p.server);
        EXPECT_EQ(seen[i].caption, title);
        EXPECT_EQ(seen[i].text, text);
      }
    }
  }
}

TEST(ServerBinding, AMissingEntryPointLeavesTheApplicationPluginUnboundWithTheLibraryLoaded) {
  for (const Plugin& p : kPlugins) {
    // Only the plug-ins of the application server are tested here, one for each interface.
    if (std::string(p.server) != "libfgwServer.so") continue;
    SCOPED_TRACE(p.file);
    PluginFixture fixture;
    fixture.install();
    fixture.installProbe(/*incomplete=*/true);
    NotificationRecorder notifications;
    const std::string library = fixture.servers() + p.server;
    {
      // The inner block ends the plug-in's life before the last check. While it is loaded the
      // server library stays loaded too, although unbound; once it is gone, so is the library.
      LoadedLibrary plugin(fixture.copyPlugin(p.file));
      EXPECT_FALSE(serveOne(plugin, p));
      const auto seen = notifications.seen();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].caption, p.title);
      EXPECT_EQ(seen[0].text, "Failed GetProcAddress for " + fixture.servers() + p.server);
      EXPECT_TRUE(isLoaded(library));
      if (p.isapi) {
        // Unbound, a mandatory unload is granted without calling into the server.
        auto terminate = plugin.symbol<platform::isapi::TerminateExtensionFn>(platform::isapi::kTerminateExtension);
        EXPECT_TRUE(terminate(platform::isapi::HSE_TERM_MUST_UNLOAD));
        EXPECT_EQ(probeShutDownCount(library), 0);
      }
    }
    EXPECT_FALSE(isLoaded(library));
  }
}
