// What one request may cost: its number of parameters, and the memory it leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "FSGenTestSupport.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGModel.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

class RequestLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    app_.addPage("start", "<form method=\"post\">start</form>");
    app_.addPage("oops", "<p><%GetErrorMsg()%></p><form>oops</form>");
    app_.model().setEntryPage("start");
    app_.model().setErrorPage("oops");
    ASSERT_TRUE(app_.store());
  }

  // fgapp and count - 1 more parameters of valueSize bytes each.
  FSTestContext request(size_t count, size_t valueSize = 0) const {
    FSTestContext context;
    context.param("fgapp", app_.modelPath());
    for (size_t i = 1; i < count; ++i) context.param("p" + std::to_string(i), std::string(valueSize, 'v'));
    return context;
  }

  // A REG_DWORD of the product key; 0 removes it.
  static void setLimit(const char* name, uint32_t limit) {
    if (limit == 0) {
      Registry::deleteValue(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), name);
      return;
    }
    ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), name, limit),
              Registry::Success);
  }

  FSTestRecorder recorder_;
  FSTestApp app_;
};

size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The settings are read on every request, and kept while the hive stands: one changed by another
// process, or by this one, applies to the very next request.
TEST_F(RequestLimits, ALimitChangedElsewhereAppliesToTheNextRequest) {
  const auto inChild = [](uint32_t limit) {
    const pid_t child = fork();
    if (child == 0)
      _exit(Registry::setDword(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Max Request Parameters",
                               limit) == Registry::Success
                ? 0
                : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const struct {
    const char* what;
    std::function<bool()> change;
    bool served;  // six parameters
  } steps[] = {
      {"this process sets 5", [] { return Registry::setDword(Registry::Hive::LocalMachine, FSTestRecorder::productKey(),
                                                             "Max Request Parameters", 5) == Registry::Success; },
       false},
      {"another process sets 6", [&] { return inChild(6); }, true},
      {"another process sets 5", [&] { return inChild(5); }, false},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.change()) << step.what;
    for (int twice = 0; twice < 2; ++twice) {
      FSTestContext context = request(6);
      ASSERT_TRUE(context.serve());
      EXPECT_EQ(context.body.find("name=\"fgus_p1\"") != std::string::npos, step.served) << step.what;
    }
  }
}

TEST_F(RequestLimits, MoreParametersThanTheLimitGetThePlainErrorPage) {
  struct Case {
    uint32_t limit;  // 0: not set
    size_t count;
    bool served;
  };
  const Case cases[] = {{0, 1000, true}, {0, 1001, false}, {5, 5, true}, {5, 6, false}, {2000, 1500, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.count));
    recorder_.clear();
    setLimit("Max Request Parameters", c.limit);
    FSTestContext context = request(c.count);
    ASSERT_TRUE(context.serve());
    if (c.served) {
      EXPECT_NE(context.body.find("name=\"fgus_p1\""), std::string::npos);
      EXPECT_TRUE(recorder_.events().empty()) << fsgen::allText(recorder_.events());
      continue;
    }
    // Not even the model's error page: its forms would carry every parameter back.
    EXPECT_EQ(context.body, fsgen::plainErrorPage(fsUserString(2)));
    EXPECT_TRUE(fsgen::logged(recorder_.events(), fsAppMessage(91, c.limit == 0 ? 1000 : static_cast<int>(c.limit))))
        << fsgen::allText(recorder_.events());
  }
}

// Every form of a page echoes the request as escaped hidden fields: a body of quotes would come
// back many times its size.
TEST_F(RequestLimits, EchoedStateBeyondItsLimitGetsThePlainErrorPage) {
  struct Case {
    uint32_t limit;  // 0: not set
    std::string value;
    bool served;
  };
  const Case cases[] = {
      {0, std::string(1024 * 1024, 'v'), true},
      {0, std::string(1536 * 1024, '"'), false},  // 9 MiB of entities
      {2000, std::string(200, '"'), true},
      {2000, std::string(400, '"'), false},
      {2000, std::string(1700, '&'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.value.size()) + c.value.substr(0, 1));
    recorder_.clear();
    setLimit("Max Echoed State Bytes", c.limit);
    FSTestContext context = request(1);
    context.param("answer", c.value);
    ASSERT_TRUE(context.serve());
    if (c.served) {
      EXPECT_NE(context.body.find("name=\"fgus_answer\""), std::string::npos);
      EXPECT_TRUE(recorder_.events().empty()) << fsgen::allText(recorder_.events());
      continue;
    }
    // Not the model's error page either: its forms would echo the same state.
    EXPECT_EQ(context.body, fsgen::plainErrorPage(fsUserString(2)));
    const std::string limit = std::to_string(c.limit == 0 ? 8 * 1024 * 1024 : c.limit);
    const std::string events = fsgen::allText(recorder_.events());
    EXPECT_NE(events.find("more than the " + limit + " bytes that \"Max Echoed State Bytes\" allows"), std::string::npos)
        << events;
  }
}

// The web host keeps its own body limit now: a value left in the registry is named once.
TEST_F(RequestLimits, ARequestBodyLimitLeftInTheRegistryIsNamedOnce) {
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Max Request Body", 10),
            Registry::Success);
  FSTestContext first = request(3, 20);
  ASSERT_TRUE(first.serve());
  EXPECT_NE(first.body.find("name=\"fgus_p2\""), std::string::npos) << "the old limit is not applied";
  EXPECT_TRUE(fsgen::logged(recorder_.events(), fsAppMessage(99))) << fsgen::allText(recorder_.events());
  recorder_.clear();
  FSTestContext second = request(3, 20);
  ASSERT_TRUE(second.serve());
  EXPECT_TRUE(recorder_.events().empty()) << fsgen::allText(recorder_.events());
}

// A web server serves requests on many threads; what one large request allocated must not stay
// with its thread afterwards.
TEST_F(RequestLimits, MemoryOfALargeRequestIsGivenBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator keeps freed memory on purpose";
#endif
  constexpr size_t kValueSize = 8 * 1024;
  FSTestContext warm = request(10);
  ASSERT_TRUE(warm.serve());
  for (int round = 0; round < 3; ++round) {
    FSTestContext context = request(1000, kValueSize);
    const size_t before = residentBytes();
    std::thread([&context] { context.serve(); }).join();
    ASSERT_NE(context.body.find("name=\"fgus_p999\""), std::string::npos);
    EXPECT_GT(context.body.size(), 999 * kValueSize);
    // The request built about 8 MB of parameters and 8 MB of page; the body the test keeps is
    // its own.
    const size_t after = residentBytes();
    EXPECT_LT(after, before + context.body.capacity() + 4 * 1024 * 1024)
        << "round " << round << ": " << before << " -> " << after;
  }
}

}  // namespace
