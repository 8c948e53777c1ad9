// The web server calls a plug-in on many threads at once; each request keeps to its own context.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "PluginFixture.h"
#include "platform/isapi.h"

using namespace platform::isapi;

// Eight threads send 50 requests each through one loaded plug-in and thus through its single
// proxy. Each request carries its own id in body and cookie and looks for both in its reply, so
// data crossing between contexts is noticed. The threads only count mismatches; the total is
// checked after all have joined.
TEST(PluginConcurrency, ConcurrentRequestsThroughTheSharedProxy) {
  PluginFixture fixture;
  fixture.install();
  LoadedLibrary plugin(fixture.copyPlugin("FGWAPP.so"));
  auto proc = plugin.symbol<HttpExtensionProcFn>(kHttpExtensionProc);
  ASSERT_NE(proc, nullptr);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        FakeIsapiRequest request;
        const std::string id = std::to_string(t) + "." + std::to_string(i);
        request.method = "POST";
        request.contentType = "application/x-www-form-urlencoded";
        // The padding grows from 0 to 4,753 bytes, which varies the number of reads.
        request.body = "id=" + id + "&pad=" + std::string(static_cast<size_t>(i) * 97, 'p');
        request.available = 10;
        request.readChunk = 333;
        request.variables = {{"HTTP_COOKIE", "who=" + id}};
        // The closing line feed keeps id 1.1 from matching 1.10.
        const bool ok = proc(&request.ecb()) == HSE_STATUS_SUCCESS &&
                        request.written.find("P id=" + id + "\n") != std::string::npos &&
                        request.written.find("C who=" + id + "\n") != std::string::npos;
        if (!ok) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
