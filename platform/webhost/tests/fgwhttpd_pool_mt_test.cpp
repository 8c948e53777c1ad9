// Plug-in calls on the host's worker pool: calls that block hold up neither files nor other
// calls, and a full pool answers 503 at once. The extension under test holds each call until
// the test closes the connection the call opened to it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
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

namespace {

// Drives a real host whose plug-in connects back to a listener in the test, which lets the test
// decide how long a call keeps its worker. HoldListener accepts these connections and keeps them
// open; closing them lets the calls finish. The fixture writes the configuration with the limits
// under test, starts the host and opens the client connections. A typical test waits in awaitCall
// until its calls are known to run, checks what the host still serves, and releases the calls
// before it reads their replies.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Where held calls report in.
class HoldListener {
 public:
  HoldListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still zero, so bind picks a free one and getsockname reads it back
    // for port_. The long backlog lets many calls connect before the test accepts the first of
    // them.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 512) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no listener";
    port_ = ntohs(address.sin_port);
  }
  ~HoldListener() {
    releaseAll();
    if (fd_ >= 0) ::close(fd_);
  }
  uint16_t port() const { return port_; }
  // Waits for the next call to report in; false when none does in time.
  bool awaitCall(std::chrono::milliseconds timeout = 20s) {
    pollfd p{fd_, POLLIN, 0};
    // Polling first puts a limit on the wait, since accept4 alone would block until a call came. A
    // timeout gives 0 and an error a negative value; both count as no call.
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    const int call = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (call < 0) return false;
    // The descriptor has to stay open here: closing it is what ends the call.
    held_.push_back(call);
    return true;
  }
  size_t held() const { return held_.size(); }
  // Lets go only of the calls that awaitCall has accepted. One that connects later, such as a call
  // that was queued, stays held until it is accepted and released in its turn.
  void releaseAll() {
    for (const int call : held_) ::close(call);
    held_.clear();
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> held_;
};

class FgwhttpdPool : public ::testing::Test {
 protected:
  // The settings are whole lines, each with its newline, and are appended to the lines that every
  // test shares. An empty string leaves the host's defaults in place.
  void startHost(const std::string& settings) {
    fs::create_directories(install.root() + "web");
    std::ofstream(install.root() + "web/a.txt") << "static";
    std::ofstream(install.root() + "host.conf") << "port 0\naccess-log access.log\nisapi /hold " FG_HOLD_PLUGIN "\n"
                                                << "static /web web\n" << settings;
    ASSERT_TRUE(host.start({"--config", install.root() + "host.conf"}, install.programs(), install.root() + "err.txt"))
        << fileText(install.root() + "err.txt");
  }
  // Returns as soon as the request is sent. Only a successful awaitCall shows that the call has a
  // worker, and the caller must keep the connection to read the reply later.
  std::unique_ptr<RawConnection> holdingCall() {
    auto client = std::make_unique<RawConnection>(host.port());
    client->send(getRequest("/hold?hold=" + std::to_string(holds.port())));
    return client;
  }
  static std::string replyOf(RawConnection& client) {
    std::string reply;
    // The result is not looked at, so callers judge the reply by its text; an empty one fails in
    // answered().
    client.readToClose(reply, 20s);
    return reply;
  }
  // With every worker held and one place left in the queue, two more calls: the one that comes
  // second is refused. The other, now sure to be queued, comes back; null when neither was refused.
  std::unique_ptr<RawConnection> queueOneRefuseOne(std::string& refused) {
    auto first = holdingCall();
    auto second = holdingCall();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // The host may take the two requests in either order, so both connections are watched in turn.
    // With every worker held a queued call cannot answer, so the first connection with something
    // to read is the refused one.
    while (std::chrono::steady_clock::now() < deadline) {
      if (first->readable(5ms)) {
        refused = replyOf(*first);
        return second;
      }
      if (second->readable(5ms)) {
        refused = replyOf(*second);
        return first;
      }
    }
    // After 20 seconds without a refusal, refused is left as it was and both connections close.
    return nullptr;
  }
  // A match at position 0 makes this a test of the status line's start, so a status quoted further
  // on in a body does not count.
  static bool answered(const std::string& reply, int status) {
    return reply.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0) == 0;
  }

  // Members are destroyed in reverse order: the listener goes first and releases calls still held,
  // then the host goes, and last the installation that its files are in.
  PluginFixture install;
  HostProcess host;
  HoldListener holds;
};

}  // namespace

TEST_F(FgwhttpdPool, BlockedCallsHoldUpNeitherFilesNorOtherCalls) {
  // As many blocked calls as the machine has cores used to stop every URL.
  const unsigned blocked = std::max(2u, std::thread::hardware_concurrency());
  // Two workers stay free: with 8 cores, 8 of 10 are held and the other call still finds one.
  startHost("worker-threads " + std::to_string(blocked + 2) + "\n");
  std::vector<std::unique_ptr<RawConnection>> calls;
  for (unsigned i = 0; i < blocked; ++i) calls.push_back(holdingCall());
  // Until every call has reported in, a file could be served early, before the workers are really
  // blocked, and the test would prove nothing.
  for (unsigned i = 0; i < blocked; ++i) ASSERT_TRUE(holds.awaitCall()) << i;

  const HttpReply file = httpExchange(host.port(), {getRequest("/web/a.txt")});
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "static");
  const HttpReply other = httpExchange(host.port(), {getRequest("/hold?other=1")});
  EXPECT_EQ(other.status, 200);
  EXPECT_EQ(other.body, "done other=1\n");

  holds.releaseAll();
  for (auto& call : calls) EXPECT_TRUE(answered(replyOf(*call), 200));
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
}

TEST_F(FgwhttpdPool, FullPoolAndQueueAnswer503AtOnce) {
  // Of four calls sent, two run, one waits in the queue and one is refused. The maximum equals the
  // starting number, so the pool cannot grow out of the shortage.
  startHost("worker-threads 2\nmax-worker-threads 2\nworker-queue 1\n");
  std::vector<std::unique_ptr<RawConnection>> running;
  for (int i = 0; i < 2; ++i) running.push_back(holdingCall());
  // Both calls must have left the queue before more are sent. Otherwise one of them could still
  // take its only place, and both later calls would be refused.
  ASSERT_TRUE(holds.awaitCall());
  ASSERT_TRUE(holds.awaitCall());

  std::string refused;
  const std::unique_ptr<RawConnection> queued = queueOneRefuseOne(refused);
  ASSERT_NE(queued, nullptr);
  EXPECT_TRUE(answered(refused, 503)) << refused;
  // The queue still holds its one call, so a further one is refused as well, while a static file
  // needs no place in it.
  EXPECT_EQ(httpExchange(host.port(), {getRequest("/hold?more=1")}).status, 503);
  EXPECT_EQ(httpExchange(host.port(), {getRequest("/web/a.txt")}).status, 200);
  // Nothing to read means that the queued call was neither refused nor answered while both workers
  // were held.
  EXPECT_FALSE(queued->readable(0ms));

  // Freed workers take the queued call, and then new ones again.
  holds.releaseAll();
  for (auto& call : running) EXPECT_TRUE(answered(replyOf(*call), 200));
  // The queued call connects to the listener only once a worker has taken it, after the first
  // release, so it needs a release of its own.
  ASSERT_TRUE(holds.awaitCall());
  holds.releaseAll();
  EXPECT_TRUE(answered(replyOf(*queued), 200));
  const HttpReply after = httpExchange(host.port(), {getRequest("/hold?after=1")});
  EXPECT_EQ(after.status, 200);
  EXPECT_EQ(after.body, "done after=1\n");
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
}

TEST_F(FgwhttpdPool, StopFinishesRunningAndQueuedCalls) {
  startHost("worker-threads 1\nmax-worker-threads 1\nworker-queue 1\n");
  auto running = holdingCall();
  ASSERT_TRUE(holds.awaitCall());
  std::string refused;
  const std::unique_ptr<RawConnection> queued = queueOneRefuseOne(refused);
  ASSERT_NE(queued, nullptr);
  // The signal comes while one call runs and another waits. Both must still be answered with 200,
  // and the host must end with status 0, which it returns only when no calls are left at the end
  // of the grace period.
  host.signal(SIGTERM);
  holds.releaseAll();
  EXPECT_TRUE(answered(replyOf(*running), 200));
  // The single worker takes the queued call although the host is already stopping.
  ASSERT_TRUE(holds.awaitCall());
  holds.releaseAll();
  EXPECT_TRUE(answered(replyOf(*queued), 200));
  EXPECT_EQ(host.wait(), 0) << fileText(install.root() + "err.txt");
}

TEST_F(FgwhttpdPool, CallsThatNeedNoStalledResourceDoNotQueueBehindIt) {
  // Every worker waits on something stalled (a locked database, say); the pool grows meanwhile.
  constexpr int kStalled = 64;
  // The 64 held calls take up all the workers configured here, so a plain call is answered only if
  // the host finds it another thread.
  startHost("worker-threads 64\n");
  std::vector<std::unique_ptr<RawConnection>> calls;
  for (int i = 0; i < kStalled; ++i) calls.push_back(holdingCall());
  for (int i = 0; i < kStalled; ++i) ASSERT_TRUE(holds.awaitCall()) << i;

  for (int round = 0; round < 3; ++round) {
    // The held calls are released only after the loop, so a plain call that had to wait for one of
    // them would go far past the 500 ms.
    const auto start = std::chrono::steady_clock::now();
    const HttpReply plain = httpExchange(host.port(), {getRequest("/hold?plain=" + std::to_string(round))});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, "done plain=" + std::to_string(round) + "\n");
    EXPECT_LT(took, 500ms) << round;
  }
  holds.releaseAll();
  for (auto& call : calls) EXPECT_TRUE(answered(replyOf(*call), 200));
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
}

TEST_F(FgwhttpdPool, ACallThatWaitsHoldsUpNoOtherConnectionOfItsLoop) {
  // On one CPU the host has one event loop, and its thread runs the calls of its connections.
  host.runOnOneCpu();
  startHost("");
  const std::string keepAlive = " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  RawConnection open(host.port());
  std::string received;
  ASSERT_TRUE(open.send("GET /web/a.txt" + keepAlive));
  // The first reply is read to its end, so none of it is left to be taken for the answer to a
  // later request on this connection.
  ASSERT_TRUE(open.readUntil("static", received, 20s));
  auto held = holdingCall();
  ASSERT_TRUE(holds.awaitCall());

  // The connection that was open before and a new one, for a file and for a call.
  const struct {
    const char* what;
    std::string request;
    std::string answer;
  } cases[] = {
      {"file, open connection", "GET /web/a.txt" + keepAlive, "static"},
      {"call, open connection", "GET /hold?open=1" + keepAlive, "done open=1\n"},
      {"file, new connection", getRequest("/web/a.txt"), "static"},
      {"call, new connection", getRequest("/hold?new=1"), "done new=1\n"},
  };
  std::unique_ptr<RawConnection> fresh;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawConnection* client = &open;
    // A request with the word close in it gets a connection of its own; the others share the one
    // opened before the call was held. The clock starts after this line, so the time to connect is
    // not counted.
    if (c.request.find("close") != std::string::npos) client = (fresh = std::make_unique<RawConnection>(host.port())).get();
    const auto start = std::chrono::steady_clock::now();
    // Without this, "static" from an earlier reply would satisfy the next search for it at once.
    received.clear();
    ASSERT_TRUE(client->send(c.request));
    EXPECT_TRUE(client->readUntil(c.answer, received, 20s)) << received;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  }
  holds.releaseAll();
  EXPECT_TRUE(answered(replyOf(*held), 200));
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
}

TEST_F(FgwhttpdPool, StopEndsAfterTheGraceWhateverCallsDo) {
  startHost("stop-grace 1\n");
  auto runaway = holdingCall();
  ASSERT_TRUE(holds.awaitCall());
  // The clock starts before the signal, so the time measured cannot come out shorter than the
  // grace period itself.
  const auto start = std::chrono::steady_clock::now();
  host.signal(SIGTERM);
  const int status = host.wait();
  const auto took = std::chrono::steady_clock::now() - start;
  // The call is never released, so stop() gives up after one second and main ends the process with
  // status 1. The lower bound on the time shows that the grace was granted, the upper one that it
  // was kept.
  EXPECT_EQ(status, 1) << fileText(install.root() + "err.txt");
  EXPECT_GE(took, 1s);
  EXPECT_LT(took, 10s);
  EXPECT_NE(fileText(install.root() + "err.txt").find("plug-in calls still running"), std::string::npos);
  std::string rest;
  EXPECT_TRUE(runaway->readToClose(rest, 20s));  // the connection ended with the host
}

TEST_F(FgwhttpdPool, SlowReadersOfLargeRepliesStayWithinTheReplyCap) {
  // Replies of 8 MiB under a cap of 32 MiB: 4 of the 16 readers are served and 12 get 503.
  constexpr long kReply = 8l << 20;
  constexpr long kCap = 32l << 20;
  constexpr int kReaders = 16;
  startHost("max-reply-memory " + std::to_string(kCap) + "\n");
  // Measured before the first reader, so that only the growth caused by the replies is compared
  // with the cap.
  const long baseline = host.residentKiB();
  ASSERT_GT(baseline, 0);
  // One after another, each reads the start of its reply and then nothing more.
  std::vector<std::unique_ptr<RawConnection>> readers;
  int served = 0;
  int refused = 0;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<RawConnection>(host.port(), "127.0.0.1", 4096));
    ASSERT_TRUE(readers.back()->send(getRequest("/hold?big=" + std::to_string(kReply))));
    std::string start;
    // Reading stops once the status line is in, which tells served from refused; most of an 8 MiB
    // reply is then still unread.
    ASSERT_TRUE(readers.back()->readUntil("\r\n", start, 20s)) << i;
    served += answered(start, 200) ? 1 : 0;
    refused += answered(start, 503) ? 1 : 0;
  }
  const long held = host.residentKiB() - baseline;
  EXPECT_EQ(served, kCap / kReply);
  EXPECT_EQ(refused, kReaders - kCap / kReply);
  if (kResidentMemoryIsTelling) {
    // The cap plus 16 MiB for everything else comes to 49152 KiB. All 16 replies together would
    // take 131072 KiB.
    EXPECT_LT(held, (kCap + (16l << 20)) / 1024) << "KiB held for " << served << " slow readers";
  }
  // Once the readers go, the room is there again.
  readers.clear();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  HttpReply again;
  for (;;) {
    again = httpExchange(host.port(), {getRequest("/hold?big=100")});
    // The host may need a moment to notice that the readers have gone, so a 503 is tried again
    // until the deadline; any other status ends the loop.
    if (again.status != 503 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body.size(), 100u);
  EXPECT_EQ(host.stop(SIGTERM), 0) << fileText(install.root() + "err.txt");
}
