// Concurrency of the error framework: reporting while loggers fail, locks shared by threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "CaptureLogger.h"
#include "EFErrorHandler.h"
#include "EFErrorProtocol.h"
#include "ExGeneric.h"
#include "ExManager.h"
#include "SFInternalId.h"
#include "TFGuard.h"
#include "TFMutex.h"

namespace {

// Fails every write and reports its own exception from inside the pass, as the framework's loggers do.
class FailingLogger : public EFLogger {
 public:
  FailingLogger() : EFLogger(false) {}
  bool write(const char* text, const char*, const char* component, int16_t severity, const char* swid,
             const char* detail, const char* timestamp) override {
    return write(text, component, severity, swid, detail, timestamp);
  }
  bool write(const char*, const char*, int16_t, const char*, const char*, const char*) override {
    // The report goes back into the protocol on the same thread while its pass over the loggers is
    // still running. A protocol that held a plain lock during the pass would block here, and one
    // that called this logger again would recurse without end.
    auto* e = new ExGeneric;
    e->setText("write failed");
    e->insertBacktrace("failinglogger", 1, "FailingLogger::write");
    ExManager::instance()->addException(e);
    // The true asks for the exception to be removed after the report. The check of the last
    // exception at the end of the test depends on that.
    ExManager::instance()->reportException(e, true);
    ++failures;
    return false;
  }
  std::atomic<int> failures{0};
};

// Runs f on a thread and fails the test, instead of hanging, when it does not end in time.
template <typename F>
std::future<void> run(F f) {
  return std::async(std::launch::async, f);
}

void expectEnds(std::future<void>& f) {
  ASSERT_EQ(f.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "deadlock";
  // Passes on an exception thrown on the other thread, which would otherwise go unnoticed.
  f.get();
}

TEST(ErrorProtocolMt, ReportingWhileALoggerFailsDoesNotDeadlock) {
  CaptureLogger capture;
  FailingLogger failing;
  EFErrorProtocol::instance()->insertLogger(&capture);
  EFErrorProtocol::instance()->insertLogger(&failing);
  auto* listed = new ExGeneric;
  listed->setText("listed");
  ExManager::instance()->addException(listed);

  constexpr int kRounds = 300;
  auto reporter = run([&] {
    // With false the exception stays listed, so each of the 300 rounds finds it again.
    for (int i = 0; i < kRounds; ++i) ExManager::instance()->reportExceptions(false, nullptr);
  });
  auto logger = run([&] {
    for (int i = 0; i < kRounds; ++i) {
      EFErrorHandler::instance()->writeLogProtocol("line", "Test", 4, nullptr, nullptr, nullptr);
    }
  });
  expectEnds(reporter);
  expectEnds(logger);

  // 300 lines and 300 reports of the one listed exception make 600 calls. A higher number would
  // mean that the logger was also called for its own failure reports.
  EXPECT_EQ(failing.failures.load(), 2 * kRounds) << "each line and each report reached the failing logger";
  // Every failure report reached the other logger, and the failing one was not called again for it.
  int failureReports = 0;
  for (const CapturedLine& line : capture.lines()) {
    if (line.text.find("Text: write failed;") != std::string::npos) ++failureReports;
  }
  EXPECT_EQ(failureReports, 2 * kRounds);
  EXPECT_EQ(ExManager::instance()->getLastException(-1), listed) << "the failures were removed";
  ExManager::instance()->reportExceptions();
  // Both loggers live on this test's stack, so the protocol has to forget them before the test
  // ends.
  EFErrorProtocol::instance()->removeLogger(&capture);
  EFErrorProtocol::instance()->removeLogger(&failing);
}

TEST(ErrorProtocolMt, WorkIdsBelongToTheirThreads) {
  CaptureLogger capture;
  EFErrorProtocol::instance()->insertLogger(&capture);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      const uint32_t id = static_cast<uint32_t>(gettid());
      // Each thread stores under its own thread id, so the four entries W0 to W3 exist side by
      // side.
      SFInternalId::getInstance()->swapSWID(id, "W" + std::to_string(t));
      for (int i = 0; i < 50; ++i) {
        EFErrorProtocol::instance()->writeLog(("T" + std::to_string(t)).c_str(), "c", 1, nullptr, nullptr, nullptr);
      }
      // The system may give the same thread id to a later thread, whose lines would then carry
      // this work id.
      SFInternalId::getInstance()->removeSWID(id);
    });
  }
  for (auto& thread : threads) thread.join();
  const auto lines = capture.lines();
  // Four threads with 50 lines each.
  ASSERT_EQ(lines.size(), 200u);
  for (const CapturedLine& line : lines) {
    // The thread's number is a single digit at the end of the text, and the whole expected line is
    // rebuilt from it: 2 gives " SWID=W2 -T2". A work id taken from another thread would not
    // match.
    const std::string t = line.text.substr(line.text.size() - 1);
    EXPECT_EQ(line.text, " SWID=W" + t + " -T" + t);
    EXPECT_EQ(line.swid, "W" + t);
  }
  EFErrorProtocol::instance()->removeLogger(&capture);
}

TEST(TFMutexMt, CountsUnderTheMutex) {
  TFMutex mutex(false);
  // A plain long on purpose: without the mutex, increments from the four threads could get lost
  // and the sum could fall short of 4 * 2000 = 8000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        // The guards end in reverse order, so other threads stay out until both locks are undone,
        // after the increment.
        TFGuard guard(mutex);
        TFGuard again(mutex);  // re-entrant
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 8000);
}

}  // namespace
