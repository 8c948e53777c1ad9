// Many browsers at once: every plug-in path under concurrent load, each reply the right one.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostProcess.h"
#include "HttpClient.h"
#include "PluginFixture.h"

namespace fs = std::filesystem;

// Runs one host with four plug-in paths and a static folder, and has 12 threads send it 25 plug-in
// requests each, every one followed by a request for the static file. Each plug-in request carries
// an id of its own that the reply must echo, so a reply that reached the wrong connection is
// counted as wrong. The host is stopped before the access log is read, and the log must then hold
// one whole line for each request.
TEST(FgwhttpdConcurrency, ParallelRequestsGetTheirOwnReplies) {
  PluginFixture install;
  install.install();
  for (const char* plugin : {"FGWAPP.so", "FGWREP.so", "fgwappNSAPI.so", "fgwrepNSAPI.so"}) install.copyPlugin(plugin);
  fs::create_directories(install.root() + "web");
  std::ofstream(install.root() + "web/a.txt") << "static";
  std::ofstream(install.root() + "host.conf") << "port 0\naccess-log access.log\n"
                                                 "isapi /i/app programs/FGWAPP.so\n"
                                                 "nsapi /n/app programs/fgwappNSAPI.so fgRequest\n"
                                                 "isapi /i/rep programs/FGWREP.so\n"
                                                 "nsapi /n/rep programs/fgwrepNSAPI.so fgRepRequest\n"
                                                 "static /web web\n";
  HostProcess host;
  ASSERT_TRUE(host.start({"--config", install.root() + "host.conf"}, install.programs(), install.root() + "err.txt"));

  const char* const paths[] = {"/i/app", "/n/app", "/i/rep", "/n/rep"};
  constexpr int kThreads = 12;
  constexpr int kRequests = 25;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // Adding t makes the threads start on different plug-ins. An even t sends its GETs to the
        // /i paths and its POSTs to the /n paths, an odd t the other way round, so both methods
        // reach all four.
        const std::string path = paths[(t + i) % 4];
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        // Only an odd i posts this body, so the fill runs from 100 to 2300 bytes.
        const std::string body = "id=" + id + "&fill=" + std::string(static_cast<size_t>(100 * i), 'f');
        const HttpReply reply =
            i % 2 == 0 ? httpExchange(host.port(), {getRequest(path + "?id=" + id, "Cookie: c=" + id + "\r\n")})
                       : httpExchange(host.port(), {postHead(path, "application/x-www-form-urlencoded", body.size()),
                                                    body});
        // The newline ends the id in the search: without it, the reply to 1-12 would also pass for
        // 1-1. Only the GETs send a cookie, so a POST is excused from that check.
        const bool right = reply.status == 200 && reply.body.find("P id=" + id + "\n") != std::string::npos &&
                           (i % 2 == 1 || reply.body.find("C c=" + id + "\n") != std::string::npos);
        const HttpReply file = httpExchange(host.port(), {getRequest("/web/a.txt")});
        if (!right || file.body != "static") ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(host.stop(SIGTERM), 0);

  // Written at once from many threads, each line whole: one request's client, time and status.
  std::ifstream log(install.root() + "access.log");
  int lines = 0;
  for (std::string line; std::getline(log, line);) {
    ++lines;
    EXPECT_EQ(line.rfind("127.0.0.1 - - [", 0), 0u) << line;
    // A second bracket would mean that two entries ran together in one line.
    EXPECT_EQ(std::count(line.begin(), line.end(), '['), 1) << line;
    EXPECT_NE(line.find("\" 200 "), std::string::npos) << line;
  }
  // 12 threads, 25 rounds and two requests a round make 600 lines.
  EXPECT_EQ(lines, kThreads * kRequests * 2);
}
