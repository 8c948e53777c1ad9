// Two report requests at once over real HTTP: the report server runs one report at a time and
// answers the other at once with its busy message.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
TEST(ReportOverHttp, NeedsTheWholeRunTime) { GTEST_SKIP() << "no report server or report product in this build"; }
#else
#include "ReportOverHttp.h"

using namespace report_over_http;
using namespace std::chrono_literals;

TEST_F(ReportOverHttp, OfTwoReportRequestsAtOnceOneGetsTheBusyMessage) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "the host serves one request at a time here";
  const Fields north = hiddenFields(walkToExit(kIsapi, "Ann", "North"));
  const Fields south = hiddenFields(walkToExit(kNsapi, "Bo", "South"));

  // The report that gets the report lock waits on the database until the test lets it go, so
  // the other request meets a busy report server, whichever comes first.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((app + "sample.db").c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  auto first = std::async(std::launch::async, [&] { return post(kIsapi.report, north); });
  auto second = std::async(std::launch::async, [&] { return post(kNsapi.report, south); });
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (first.wait_for(10ms) != std::future_status::ready && second.wait_for(0ms) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const HttpReply replies[] = {first.get(), second.get()};

  const std::string busy = appMessage(63);
  int busyCount = 0;
  for (const HttpReply& reply : replies) {
    ASSERT_EQ(reply.status, 200);
    if (reply.body == busy) {
      ++busyCount;
      continue;
    }
    EXPECT_NE(pdfText(fetchRedirected(reply)).find("Amount"), std::string::npos);
  }
  EXPECT_EQ(busyCount, 1) << replies[0].body << "\n---\n" << replies[1].body;
  // The lock is free again.
  EXPECT_NE(post(kIsapi.report, north).body.find("window.location.replace"), std::string::npos);
}

#endif
