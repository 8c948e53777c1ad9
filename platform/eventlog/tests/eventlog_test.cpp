/*
 * Exercises message expansion, source registration, event delivery and table loading through the
 * public EventLog calls. One fixture captures events in memory through the sink; the other lets
 * them go to a file named by the environment variable and reads it back. Messages, sources, sink
 * and failure switches are shared by the whole process, so tests use their own message ids,
 * compare source counts with an earlier count and undo what they set.
 */
#include "platform/eventlog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/syserr.h"

using platform::EventLog;
using platform::EventRecord;
using platform::EventType;

namespace {

// Delivers events into records instead of syslog. A test that creates a source deregisters it
// itself, as TearDown resets only the sink and the switches.
class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EventLog::setCaptureSink([this](const EventRecord& r) { records.push_back(r); });
  }
  void TearDown() override {
    // The sink holds this fixture's address, so it has to go before the fixture does; left in
    // place, it would also keep events out of the file in the file tests.
    EventLog::setCaptureSink({});
    EventLog::setFailWrites(false);
    EventLog::setFailRegistrations(false);
  }
  std::vector<EventRecord> records;
};

struct ExpandCase {
  const char* message;
  std::vector<std::string> strings;
  const char* expected;
};

TEST(EventLogExpand, Table) {
  // Covers placeholders out of order, two-digit numbers, numbers without a string, which stay as
  // text, and percent signs that start no placeholder.
  const ExpandCase cases[] = {
      {"%1 has started.\r\n", {"Fieldgate"}, "Fieldgate has started.\r\n"},
      {"%1%n%2", {"a", "b"}, "a\r\nb"},
      {"%2-%1", {"a", "b"}, "b-a"},
      {"%10|%1", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten|1"},
      {"%16", {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "last"}, "last"},
      {"%3 missing", {"a"}, "%3 missing"},
      {"%12x", {"a"}, "%12x"},
      {"100%% sure", {}, "100% sure"},
      {"trailing %", {}, "trailing %"},
      {"%x and %0", {"a"}, "%x and %0"},
      // an insertion string is never expanded again
      {"%1", {"%2%n%%"}, "%2%n%%"},
      {"", {"a"}, ""},
  };
  uint32_t id = 0x7F000000;
  for (const ExpandCase& c : cases) {
    // Each case registers under a fresh id, so none can pass on the text of the one before. The
    // template is printed on failure to tell the cases apart.
    EventLog::registerMessage(++id, c.message);
    EXPECT_EQ(EventLog::expandMessage(id, c.strings), c.expected) << c.message;
  }
}

TEST(EventLogExpand, UnknownIdJoinsStrings) {
  // No test registers this id, so the strings are joined with CR LF, and no strings give an empty
  // text.
  EXPECT_EQ(EventLog::expandMessage(0x7EFFFFFF, {"one", "two"}), "one\r\ntwo");
  EXPECT_EQ(EventLog::expandMessage(0x7EFFFFFF, {}), "");
}

TEST(EventLogExpand, RegisteringAgainReplacesText) {
  EventLog::registerMessage(0x7E000001, "old %1");
  EventLog::registerMessage(0x7E000001, "new %1");
  EXPECT_EQ(EventLog::expandMessage(0x7E000001, {"x"}), "new x");
}

TEST_F(EventLogTest, CaptureRecordsEverything) {
  EventLog::registerMessage(0x7E000010, "%1 said %2");
  platform::EventSource* source = EventLog::registerSource("tester");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(EventLog::report(source, EventType::warning, 0x7E000010, {"he", "hi"}));
  // The source is gone before the record is examined, which works because the record carries its
  // own copy of the name.
  EXPECT_TRUE(EventLog::deregisterSource(source));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].source, "tester");
  EXPECT_EQ(records[0].type, EventType::warning);
  EXPECT_EQ(records[0].eventId, 0x7E000010u);
  EXPECT_EQ(records[0].strings, (std::vector<std::string>{"he", "hi"}));
  EXPECT_EQ(records[0].text, "he said hi");
}

TEST_F(EventLogTest, RegistrationRefusals) {
  // The count covers the whole process, so the test compares it with its starting value rather
  // than with zero.
  const int32_t before = EventLog::registeredSourceCount();
  EXPECT_EQ(EventLog::registerSource(""), nullptr);
  EXPECT_EQ(platform::lastError(), EINVAL);
  EventLog::setFailRegistrations(true);
  EXPECT_EQ(EventLog::registerSource("tester"), nullptr);
  EXPECT_NE(platform::lastError(), 0);
  EXPECT_EQ(EventLog::registeredSourceCount(), before);
}

TEST_F(EventLogTest, UnknownSourcesAreRefused) {
  EXPECT_FALSE(EventLog::report(nullptr, EventType::error, 1, {}));
  EXPECT_EQ(platform::lastError(), EINVAL);
  EXPECT_FALSE(EventLog::deregisterSource(nullptr));
  platform::EventSource* source = EventLog::registerSource("tester");
  // Taken while the source is live, so the count after removal must be exactly one lower.
  const int32_t live = EventLog::registeredSourceCount();
  ASSERT_TRUE(EventLog::deregisterSource(source));
  EXPECT_EQ(EventLog::registeredSourceCount(), live - 1);
  // the address of a source that is gone no longer writes
  EXPECT_FALSE(EventLog::report(source, EventType::error, 1, {"x"}));
  // The pointer dangles here; that is allowed because the log only looks its address up among the
  // live sources.
  EXPECT_FALSE(EventLog::deregisterSource(source));
  EXPECT_TRUE(records.empty());
}

TEST_F(EventLogTest, FailedWritesSaySo) {
  platform::EventSource* source = EventLog::registerSource("tester");
  EventLog::setFailWrites(true);
  // Cleared first, so that a nonzero value afterwards must come from the refused report.
  platform::setLastError(0);
  EXPECT_FALSE(EventLog::report(source, EventType::error, 1, {"x"}));
  EXPECT_NE(platform::lastError(), 0);
  EventLog::setFailWrites(false);
  // The failure switch does not touch the source, which can report again as soon as the switch is
  // off.
  EXPECT_TRUE(EventLog::report(source, EventType::error, 1, {"x"}));
  EventLog::deregisterSource(source);
  // Only the second report arrives: the switch is checked before the sink is called.
  EXPECT_EQ(records.size(), 1u);
}

// Sends events down the real path, with no sink installed. The folder name contains the process
// id, so test processes running at the same time do not read each other's lines.
class EventLogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("fg_eventlog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    path = dir / "events.log";
    ::setenv("FIELDGATE_EVENTLOG_FILE", path.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("FIELDGATE_EVENTLOG_FILE");
    std::filesystem::remove_all(dir);
  }
  // A missing file gives an empty list, and the line feed that ends the last event adds no extra
  // entry.
  std::vector<std::string> lines() const {
    std::ifstream in(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  std::filesystem::path dir;
  std::filesystem::path path;
};

TEST_F(EventLogFileTest, OneLinePerEventWithEscapes) {
  EventLog::registerMessage(0x7E000020, "%1%n%2\r\n");
  platform::EventSource* source = EventLog::registerSource("file tester");
  // The template expands to the first string, CR LF, then "line" followed by CR CR LF. The
  // trailing CR CR LF is cut, while the inner CR LF, the tab and the backslash become escapes.
  ASSERT_TRUE(EventLog::report(source, EventType::error, 0x7E000020, {"a\\b\tc", "line\r"}));
  // With an empty second string the text is "second" and two CR LF pairs, all of them trailing, so
  // only the word is left.
  ASSERT_TRUE(EventLog::report(source, EventType::information, 0x7E000020, {"second", ""}));
  EventLog::deregisterSource(source);
  const std::vector<std::string> got = lines();
  ASSERT_EQ(got.size(), 2u);
  // <time>\t<source>\t<type>\t<id>\t<text>
  const std::string tail1 = "\tfile tester\terror\t0x7E000020\ta\\\\b\\tc\\r\\nline";
  const std::string tail2 = "\tfile tester\tinformation\t0x7E000020\tsecond";
  // Stops the test before the subtraction below could wrap around on a line shorter than the
  // expected tail.
  ASSERT_GE(got[0].size(), tail1.size());
  EXPECT_EQ(got[0].substr(got[0].size() - tail1.size()), tail1);
  EXPECT_EQ(got[1].substr(got[1].size() - tail2.size()), tail2);
  // The time is compared by shape only: 24 characters, so the first tab is at index 24 and the "Z"
  // just before it.
  EXPECT_EQ(got[0].find('\t'), 24u) << got[0];  // 2026-12-21T14:30:00.123Z
  EXPECT_EQ(got[0][23], 'Z');
}

// Opening the log creates a missing file but not a missing folder, so the ENOENT of open must come
// through as the last error.
TEST_F(EventLogFileTest, UnwritableFileFailsTheWrite) {
  ::setenv("FIELDGATE_EVENTLOG_FILE", (dir / "no such folder" / "events.log").c_str(), 1);
  platform::EventSource* source = EventLog::registerSource("file tester");
  platform::setLastError(0);
  EXPECT_FALSE(EventLog::report(source, EventType::warning, 1, {"x"}));
  EXPECT_EQ(platform::lastError(), ENOENT);
  EventLog::deregisterSource(source);
}

TEST_F(EventLogFileTest, CaptureKeepsRecordsOutOfTheFile) {
  std::vector<EventRecord> captured;
  // Captures a local by reference, so the sink is removed again below before that vector goes out
  // of scope.
  EventLog::setCaptureSink([&](const EventRecord& r) { captured.push_back(r); });
  platform::EventSource* source = EventLog::registerSource("file tester");
  EXPECT_TRUE(EventLog::report(source, EventType::warning, 1, {"x"}));
  EventLog::deregisterSource(source);
  EventLog::setCaptureSink({});
  EXPECT_EQ(captured.size(), 1u);
  // The file is created on the first write, so its absence shows that nothing tried to write.
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace

namespace {

TEST(EventLogTable, LoadsAMessageTableFile) {
  const std::string path = std::filesystem::temp_directory_path() / ("evtable-" + std::to_string(getpid()));
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before it is loaded. The content mixes CR LF and LF line ends, a comment and a blank
  // line.
  std::ofstream(path, std::ios::binary) << "# framework messages\r\n70001\t%1\\r\\n\r\n\n70002\ttab\\there \\\\ %2\n";
  ASSERT_TRUE(EventLog::loadMessageTable(path));
  EXPECT_EQ(EventLog::expandMessage(70001, {"text"}), "text\r\n");
  EXPECT_EQ(EventLog::expandMessage(70002, {"a", "b"}), "tab\there \\ b");
  // The good line comes first on purpose: it has parsed by the time the second, which has no tab,
  // fails the load.
  std::ofstream(path, std::ios::binary) << "70003\tfine\nnot a line\n";
  EXPECT_FALSE(EventLog::loadMessageTable(path));
  // Had 70003 been registered, the result would be "fine"; the joined string "x" shows the id is
  // still unknown.
  EXPECT_EQ(EventLog::expandMessage(70003, {"x"}), "x") << "a malformed table registers nothing";
  std::ofstream(path, std::ios::binary) << "70004\tbad \\q\n";
  EXPECT_FALSE(EventLog::loadMessageTable(path));
  std::filesystem::remove(path);
  EXPECT_FALSE(EventLog::loadMessageTable(path));
  EXPECT_EQ(platform::lastError(), ENOENT);
}

}  // namespace
