/*
 * Tests CCOEventLogObject and the error handler that writes through it, by catching events in a
 * capture sink instead of reading a system log. The fixture collects each event in records, and
 * the tests compare id, type, strings and the finished text. Switches in platform::EventLog make
 * registration or writing fail. They are static, so TearDown sets them back for the next test.
 */
#include "CCOEventLogObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCOEventLogErrorHandler.h"
#include "CCOLogicException.h"
#include "platform/eventlog.h"

namespace {

using platform::EventRecord;
using platform::EventType;
using Strings = std::vector<std::string>;

// The ids expected for reported text, for the start event and for the finish event.
constexpr uint32_t kText = 0x20000064;
constexpr uint32_t kStarted = 0x20000065;
constexpr uint32_t kFinished = 0x20000066;

class EventLogObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EventLog::setCaptureSink([this](const EventRecord& r) { records.push_back(r); });
  }
  void TearDown() override {
    // The sink writes into this fixture's records, so it must not outlast the fixture.
    platform::EventLog::setCaptureSink({});
    platform::EventLog::setFailWrites(false);
    platform::EventLog::setFailRegistrations(false);
  }
  std::vector<EventRecord> records;
};

// Fills up with empty strings to the 16 that a text event carries, however few lines the text has.
Strings padded(Strings lines) {
  lines.resize(16);
  return lines;
}

TEST_F(EventLogObjectTest, StartAndStopEvents) {
  { CCOEventLogObject log("Fieldgate", true); }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].source, "Fieldgate");
  EXPECT_EQ(records[0].eventId, kStarted);
  EXPECT_EQ(records[0].type, EventType::information);
  EXPECT_EQ(records[0].strings, Strings{"Fieldgate"});
  EXPECT_EQ(records[0].text, "Fieldgate has started.\r\n");
  EXPECT_EQ(records[1].eventId, kFinished);
  EXPECT_EQ(records[1].type, EventType::information);
  EXPECT_EQ(records[1].text, "Fieldgate finished.\r\n");
}

TEST_F(EventLogObjectTest, NoStartAndStopEventsWhenNotAsked) {
  { CCOEventLogObject log("Fieldgate", false); }
  EXPECT_TRUE(records.empty());
}

// A text is cut at \n alone: a \r before it stays in the string, and a lone \r does not cut. Lines
// after the sixteenth are dropped.
TEST_F(EventLogObjectTest, TextIsCutIntoSixteenLines) {
  struct Case {
    std::string text;
    Strings strings;
  };
  Strings twenty;
  std::string twentyText;
  for (int i = 1; i <= 20; ++i) {
    twenty.push_back("line " + std::to_string(i));
    // No break after the last line, so the text has exactly 20 lines.
    twentyText += "line " + std::to_string(i) + (i < 20 ? "\n" : "");
  }
  const Case cases[] = {
      {"one", padded({"one"})},
      {"a\nb\nc", padded({"a", "b", "c"})},
      {"a\r\nb\r\n", padded({"a\r", "b\r", ""})},
      {"ends\n", padded({"ends", ""})},
      {"", padded({})},
      {"\n\n", padded({"", "", ""})},
      {twentyText, Strings(twenty.begin(), twenty.begin() + 16)},
      {"lone\rCR", padded({"lone\rCR"})},
  };
  CCOEventLogObject log("Fieldgate", false);
  for (const Case& c : cases) {
    // Cleared so that the size check below sees the event of this case alone.
    records.clear();
    EXPECT_TRUE(log.reportEvent(c.text, CCOEventLogObject::eltError));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].eventId, kText);
    EXPECT_EQ(records[0].strings, c.strings) << c.text;
  }
}

TEST_F(EventLogObjectTest, TextEventShowsOneLinePerString) {
  CCOEventLogObject log("Fieldgate", false);
  EXPECT_TRUE(log.reportEvent("a\nb\nc", CCOEventLogObject::eltWarning));
  std::string expected = "a\r\nb\r\nc";
  // Sixteen strings have 15 breaks between them: two are in the text above and 13 are added here.
  // The one after the loop ends the message.
  for (int i = 0; i < 13; ++i) expected += "\r\n";
  expected += "\r\n";
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, expected);
}

// Values outside the three known types, negative ones included, are written as information.
TEST_F(EventLogObjectTest, EventTypes) {
  struct Case {
    int32_t type;
    EventType expected;
  };
  const Case cases[] = {{0, EventType::error},       {1, EventType::warning},
                        {2, EventType::information}, {3, EventType::information},
                        {-1, EventType::information}, {0x7FFFFFFF, EventType::information}};
  CCOEventLogObject log("Fieldgate", false);
  for (const Case& c : cases) {
    records.clear();
    EXPECT_TRUE(log.reportEvent("x", static_cast<CCOEventLogObject::EventLogType>(c.type)));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, c.expected) << c.type;
  }
}

// Unknown severities become errors here, whereas unknown event types passed to reportEvent become
// information.
TEST_F(EventLogObjectTest, HandlerTypesBySeverity) {
  struct Case {
    int32_t severity;
    EventType expected;
  };
  const Case cases[] = {{ICOErrorHandler::ecoInformation, EventType::information},
                        {ICOErrorHandler::ecoWarning, EventType::warning},
                        {ICOErrorHandler::ecoError, EventType::error},
                        {ICOErrorHandler::ecoFatal, EventType::error},
                        {-1, EventType::error},
                        {9, EventType::error}};
  CCOEventLogObject log("Fieldgate", false);
  CCOEventLogErrorHandler handler(log);
  for (const Case& c : cases) {
    records.clear();
    EXPECT_TRUE(handler.notify("first\nsecond", static_cast<ICOErrorHandler::Severity>(c.severity), nullptr));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, c.expected) << c.severity;
    EXPECT_EQ(records[0].strings, padded({"first", "second"}));
  }
}

// A null message must throw before anything is written; the exception names the handler.
TEST_F(EventLogObjectTest, HandlerRejectsANullMessage) {
  CCOEventLogObject log("Fieldgate", false);
  CCOEventLogErrorHandler handler(log);
  try {
    handler.notify(nullptr, ICOErrorHandler::ecoError, nullptr);
    FAIL() << "no exception";
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "CCOEventLogErrorHandler");
  }
  EXPECT_TRUE(records.empty());
}

// Handler and copy refer to the caller's log object and do not make one of their own.
TEST_F(EventLogObjectTest, HandlerCopiesShareTheSource) {
  CCOEventLogObject log("Fieldgate", false);
  CCOEventLogErrorHandler handler(log);
  const CCOEventLogErrorHandler copy(handler);
  EXPECT_EQ(&handler.getEventLog(), &log);
  EXPECT_EQ(&copy.getEventLog(), &log);
}

TEST_F(EventLogObjectTest, FailedRegistrationWritesNothing) {
  const int32_t before = platform::EventLog::registeredSourceCount();
  // Must be set before the constructor runs, as that is where the source is registered.
  platform::EventLog::setFailRegistrations(true);
  {
    CCOEventLogObject log("Fieldgate", true);
    // Switched off again at once, so the failures below come from the missing registration and not
    // from the switch. They also show that it is not tried again later.
    platform::EventLog::setFailRegistrations(false);
    CCOEventLogErrorHandler handler(log);
    EXPECT_FALSE(log.reportEvent("x", CCOEventLogObject::eltError));
    EXPECT_FALSE(handler.notify("x", ICOErrorHandler::ecoError, nullptr));
    EXPECT_EQ(platform::EventLog::registeredSourceCount(), before);
  }
  EXPECT_EQ(platform::EventLog::registeredSourceCount(), before);
  EXPECT_TRUE(records.empty());
}

// A refused write comes back as false from both the log and the handler, and the object works
// again as soon as writes succeed.
TEST_F(EventLogObjectTest, RefusedWriteIsReported) {
  CCOEventLogObject log("Fieldgate", false);
  CCOEventLogErrorHandler handler(log);
  platform::EventLog::setFailWrites(true);
  EXPECT_FALSE(log.reportEvent("x", CCOEventLogObject::eltError));
  EXPECT_FALSE(handler.notify("x", ICOErrorHandler::ecoWarning, nullptr));
  platform::EventLog::setFailWrites(false);
  EXPECT_TRUE(handler.notify("x", ICOErrorHandler::ecoWarning, nullptr));
  // Three attempts but one record: the two refused ones left nothing behind.
  EXPECT_EQ(records.size(), 1u);
}

// The count goes up by one with the constructor and back down with the destructor.
TEST_F(EventLogObjectTest, SourceRegisteredForItsLifetime) {
  const int32_t before = platform::EventLog::registeredSourceCount();
  {
    CCOEventLogObject log("Fieldgate", false);
    EXPECT_EQ(platform::EventLog::registeredSourceCount(), before + 1);
  }
  EXPECT_EQ(platform::EventLog::registeredSourceCount(), before);
}

// Start and finish events are asked for, yet without a name nothing is registered or written.
TEST_F(EventLogObjectTest, EmptyOrNullNameRegistersNothing) {
  const int32_t before = platform::EventLog::registeredSourceCount();
  CCOEventLogObject empty("", true);
  CCOEventLogObject null(nullptr, true);
  EXPECT_FALSE(empty.reportEvent("x", CCOEventLogObject::eltError));
  EXPECT_FALSE(null.reportEvent("x", CCOEventLogObject::eltError));
  EXPECT_EQ(platform::EventLog::registeredSourceCount(), before);
  // Both objects are still alive here, so this covers the missing start events and the two refused
  // reports.
  EXPECT_TRUE(records.empty());
}

}  // namespace
