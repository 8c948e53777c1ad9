// Parsers on several threads at once share nothing: each sees exactly what it sees alone.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "CmdParserRecorder.h"

namespace {

// Mixes calls, errors and two markers, so that a position or text shared between parsers would
// change the events.
const char* const kScript =
    "'##1\r\n"
    "GetQuery().AddColumn(\"Region\", \"Region\")\r\n"
    "GetQuery().SetMaxRows(1234567)\r\n"
    "'##3\r\n"
    "GetReportObject(\"Title\").SetText(Title)\r\n"
    "GetColumnTitle(\"Region\").SetText(\"Area\")\r\n"
    "Unknown(1)\r\n";

TEST(CmdParserThreads, ParsersOnSeveralThreadsAreIndependent) {
  std::vector<std::string> alone;
  {
    cmdparser_test::ParserRun run;
    alone = run.parse(kScript);
  }
  // One call for AddColumn, two errors for the long number, an error and a call for the unquoted
  // text, one title call and two errors for Unknown.
  ASSERT_EQ(alone.size(), 8u);

  constexpr int kThreads = 4;
  std::vector<std::vector<std::string>> seen(kThreads);
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it; each thread counts in its own element, read after
    // the join.
    threads.emplace_back([&, t] {
      cmdparser_test::ParserRun run;
      for (int i = 0; i < 200; ++i) {
        if (run.parse(kScript) != alone) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
