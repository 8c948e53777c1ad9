// The error handler's lines, the logger protocol and work ids.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>

#include "CaptureLogger.h"
#include "EFError.h"
#include "EFErrorHandler.h"
#include "EFErrorProtocol.h"
#include "SFInternalId.h"

namespace {

// Puts a capturing logger into the shared protocol for each test. The protocol gets only the
// address of capture, which dies with the fixture, so TearDown has to take it out again; otherwise
// a later test would write to a dead logger.
class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { EFErrorProtocol::instance()->insertLogger(&capture); }
  void TearDown() override { EFErrorProtocol::instance()->removeLogger(&capture); }
  CaptureLogger capture;
};

// '#' in the pattern stands for one digit, everything else for itself.
bool matchesDigits(const std::string& text, const std::string& pattern) {
  // Equal lengths let one index serve both texts and make the match cover the whole text: "##:#"
  // accepts "12:5" but not "12:55".
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps isdigit defined for bytes above 127, which a signed char would pass as
    // negative numbers.
    if (pattern[i] == '#' ? std::isdigit(static_cast<unsigned char>(text[i])) == 0 : text[i] != pattern[i]) return false;
  }
  return true;
}

// Lower-case digits without a prefix or padding, so 1235 gives "4d3"; the eight digits of the
// largest value fit the buffer with room to spare.
std::string hex(uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%x", value);
  return buffer;
}

TEST_F(ErrorHandlerTest, LineHasThePrefixTextAndSuffix) {
  EFErrorHandler::instance()->writeLogProtocol("hello", "Comp", 2, nullptr, "ignored", nullptr);
  ASSERT_EQ(capture.lines().size(), 1u);
  const CapturedLine line = capture.lines()[0];
  // For process 1234 and thread 1235 on HOST the prefix reads " HOST, 1234(4d3), ", with the
  // process id in decimal and the thread id in hexadecimal.
  const std::string expectedStart =
      " " + EFErrorHandler::getMachine() + ", " + std::to_string(getpid()) + "(" + hex(gettid()) + "), ";
  EXPECT_EQ(line.text.substr(0, expectedStart.size()), expectedStart);
  // After the prefix, only the time, the text and a newline may follow, up to the last character,
  // so the argument "ignored" cannot have slipped into the line.
  EXPECT_TRUE(matchesDigits(line.text.substr(expectedStart.size()), "####/##/## ##:##:##.###; hello\n"))
      << line.text;
  EXPECT_EQ(line.component, "Comp");
  EXPECT_EQ(line.severity, 2);
  EXPECT_EQ(line.swid, "<null>");
}

TEST_F(ErrorHandlerTest, ErrorReportGoesToErrorHandlerComponent) {
  EFError error("bad", 5);
  EFErrorHandler::instance()->logProtocol(&error, 8, nullptr, "given-swid");
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].component, "ErrorHandler");
  EXPECT_EQ(capture.lines()[0].swid, "given-swid");
  // Searched for instead of compared as a whole, because the prefix and time in front differ from
  // run to run.
  EXPECT_NE(capture.lines()[0].text.find("; " + error.getLogString() + "\n"), std::string::npos);
}

TEST_F(ErrorHandlerTest, EmptyProtocolFallsBackToTheDefault) {
  // A derived type lets the test make a protocol of its own beside the shared one.
  struct Open : EFErrorProtocol {};
  Open empty;
  // The protocol passed in has no logger, so the line has to reach the shared one, where capture
  // sits.
  EFErrorHandler::instance()->writeLogProtocol("x", "c", 4, &empty, nullptr, nullptr);
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST_F(ErrorHandlerTest, AssertTextHasNoPrefix) {
  EFErrorHandler::instance()->dbgAssert("x>0", "a.cpp", 12);
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0].text, "Assert(x>0) at line 12 of file a.cpp");
  EXPECT_EQ(capture.lines()[0].severity, 4);
  EXPECT_EQ(capture.lines()[0].component, "<null>");
}

TEST_F(ErrorHandlerTest, WorkIdOfTheThreadMarksItsLines) {
  EFErrorProtocol::instance()->writeLog("plain", "c", 1, nullptr, nullptr, nullptr);
  const uint32_t me = static_cast<uint32_t>(gettid());
  // Ties a new work id to this thread's id, under which writeLog() has to find it.
  const std::string swid = SFInternalId::getInstance()->generateSWID(me);
  EFErrorProtocol::instance()->writeLog("marked", "c", 1, nullptr, nullptr, nullptr);
  // A work id given by the caller wins over the thread's own and leaves the text unmarked.
  EFErrorProtocol::instance()->writeLog("own", "c", 1, "mine", nullptr, nullptr);
  // Needed for the last check, and also because later tests on this thread would otherwise get
  // marked lines.
  SFInternalId::getInstance()->removeSWID(me);
  EFErrorProtocol::instance()->writeLog("plain again", "c", 1, nullptr, nullptr, nullptr);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "plain");
  EXPECT_EQ(lines[0].swid, "<null>");
  EXPECT_EQ(lines[1].text, " SWID=" + swid + " -marked");
  EXPECT_EQ(lines[1].swid, swid);
  EXPECT_EQ(lines[2].text, "own");
  EXPECT_EQ(lines[2].swid, "mine");
  EXPECT_EQ(lines[3].text, "plain again");
}

TEST(SFInternalId, StoresOnlyWhereTheRulesSay) {
  SFInternalId* ids = SFInternalId::getInstance();
  // Thread id 0 stores nothing: the new id is returned, but the lookup further down stays empty.
  const std::string fresh = ids->generateSWID(0);
  EXPECT_TRUE(matchesDigits(fresh.substr(0, 17), "#################")) << fresh;
  EXPECT_EQ(fresh.substr(17), EFErrorHandler::getMachine());
  EXPECT_EQ(ids->getCachedSWID(0), "");
  // Of the three calls that can write an entry, only swapSWID() replaces one. setCachedSWID() and
  // generateSWID() fill a free slot and leave a taken one alone, although generateSWID() still
  // returns its new id.
  ids->setCachedSWID(5, "first");
  EXPECT_NE(ids->generateSWID(5), "first");
  EXPECT_EQ(ids->getCachedSWID(5), "first") << "an existing entry stays";
  ids->setCachedSWID(5, "second");
  EXPECT_EQ(ids->getCachedSWID(5), "first");
  ids->swapSWID(5, "third");
  EXPECT_EQ(ids->getCachedSWID(5), "third");
  ids->removeSWID(5);
  EXPECT_EQ(ids->getCachedSWID(5), "");
  SFInternalId::destroyInstance();
  // The old pointer is dead after destroyInstance(), so it has to be fetched anew.
  ids = SFInternalId::getInstance();
  EXPECT_EQ(ids->getCachedSWID(5), "");
}

TEST(EFErrorProtocol, RemovalAndOwnershipOnDestroy) {
  bool ownedDeleted = false;
  bool borrowedDeleted = false;
  // Made with new, because the protocol deletes a logger that is marked as owned. The borrowed one
  // below can live on the stack.
  auto* owned = new CaptureLogger(true, &ownedDeleted);
  CaptureLogger borrowed(false, &borrowedDeleted);
  CaptureLogger removed;
  EFErrorProtocol* protocol = EFErrorProtocol::instance();
  protocol->insertLogger(owned);
  protocol->insertLogger(&borrowed);
  protocol->insertLogger(&removed);
  protocol->removeLogger(&removed);
  CaptureLogger never;
  // Removing a logger that was never inserted must leave the others in place.
  protocol->removeLogger(&never);
  // This form carries a text and an extra text, which CaptureLogger joins to "xe". One call is
  // enough to tell the inserted loggers from the removed one.
  protocol->writeLog("x", "e", "c", 1, nullptr, nullptr, nullptr);
  EXPECT_EQ(borrowed.lines().size(), 1u);
  EXPECT_EQ(borrowed.lines()[0].text, "xe");
  EXPECT_TRUE(removed.lines().empty());
  EFErrorProtocol::destroyInstance();
  EXPECT_TRUE(ownedDeleted);
  EXPECT_FALSE(borrowedDeleted);
  // The next call to instance() has to make a fresh protocol, without the loggers of the old one.
  EXPECT_NE(EFErrorProtocol::instance(), nullptr);
  EXPECT_TRUE(EFErrorProtocol::instance()->isEmpty());
}

TEST(EFErrorHandler, IdsAsText) {
  EFErrorHandler* handler = EFErrorHandler::instance();
  EXPECT_EQ(handler->getThreadId(), hex(gettid()));
  handler->setThreadID(0xabc);
  EXPECT_EQ(EFErrorHandler::getProcessId(), std::to_string(getpid()));
  EXPECT_LE(EFErrorHandler::getMachine().size(), 15u);
  EFErrorHandler::destroyInstance();
  EXPECT_NE(EFErrorHandler::instance(), nullptr);
}

}  // namespace
