// Logging settings from the registry turning the default loggers on and off.
#include <gtest/gtest.h>

#include <fstream>

#include "EFCentralLogMsg.h"
#include "EFErrorHandler.h"
#include "EFErrorProtocol.h"
#include "SFLoggingInfo.h"
#include "TempFolder.h"
#include "platform/eventlog.h"
#include "platform/registry.h"

using platform::Registry;

namespace {

// The path ends with a separator so that a logger name can be appended directly: "FILE" gives the
// key ending in LOGGERS\FILE.
const char kLoggers[] = "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0\\LOGGERS\\";

// Gives each test its own registry directory and log folder inside one temporary folder, and
// collects event log records in memory. A test writes its settings first and then builds the
// SFLoggingInfo that is to see them.
class LoggingInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("FIELDGATE_REGISTRY_DIR", folder.file("registry").c_str(), 1);
    setenv("KES_SF_RENDITION_PATH", folder.path().c_str(), 1);
    // The sink captures this fixture by pointer, so it must be taken out again before the fixture
    // is destroyed.
    platform::EventLog::setCaptureSink([this](const platform::EventRecord& r) { events.push_back(r); });
  }
  // The sink goes first, so nothing reported during the clean-up reaches events. The logging is
  // taken down while the variables still point into the temporary folder.
  void TearDown() override {
    platform::EventLog::setCaptureSink({});
    SFLoggingInfo::cleanup();
    unsetenv("FIELDGATE_REGISTRY_DIR");
    unsetenv("KES_SF_RENDITION_PATH");
  }
  // A failed ASSERT leaves only this helper, not the calling test. The test then goes on, but is
  // still marked as failed.
  void setText(const std::string& logger, const std::string& name, const std::string& value) {
    ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine, kLoggers + logger, name, value), Registry::Success);
  }
  // Stores a real number. The type matters, because a numeric setting stored as text is read as 0.
  void setNumber(const std::string& logger, const std::string& name, uint32_t value) {
    ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, kLoggers + logger, name, value), Registry::Success);
  }
  // Counts the records by reading until an extraction fails. The comma expression reads first and
  // then tests the stream, so the failed read at the end is not counted. A missing file gives 0.
  size_t centralRecords() {
    std::ifstream in(folder.file("TWRMessage.log"), std::ios::binary);
    size_t count = 0;
    for (EFCentralLogMsg msg; in >> msg, static_cast<bool>(in);) ++count;
    return count;
  }

  TempFolder folder;
  std::vector<platform::EventRecord> events;
};

TEST_F(LoggingInfoTest, EnabledValues) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"yes", true}, {"Y", true}, {"y", true}, {"N", false}, {"no", false}, {"1", false}, {"", false}};
  for (const auto& c : cases) {
    // The same value is overwritten on each round, so a new object is built after each write.
    setText("FILE", "Enabled", c.value);
    SFLoggingInfo info(false);
    EXPECT_EQ(info.fileLoggerEnabled(), c.on) << c.value;
  }
  // Only the FILE key was written, so the event and debug loggers show that a missing setting
  // means off.
  SFLoggingInfo info(false);
  EXPECT_FALSE(info.eventLoggerEnabled()) << "absent";
  EXPECT_FALSE(info.debugLoggerEnabled());
}

TEST_F(LoggingInfoTest, ValuesAndTheirDefaults) {
  SFLoggingInfo empty(false);
  EXPECT_EQ(empty.fileLoggerSeverityFilter(), 0);
  EXPECT_EQ(empty.fileLoggerDirectory(), "");
  EXPECT_EQ(empty.fileLoggerMaxSize(), 0);
  EXPECT_EQ(empty.mailLoggerMailToList(), "");
  // The text "15" must come back as 0, not be converted to 15.
  setText("EVENT", "SeverityFilter", "15");
  // The mail and debug filters differ, 8 against 2, so a getter reading the other logger's key
  // would be noticed.
  setNumber("MAIL", "SeverityFilter", 8);
  setNumber("DEBUG", "SeverityFilter", 2);
  setText("FILE", "Directory", "/var/log/x");
  setText("FILE", "Filename", "x.log");
  setNumber("FILE", "MinLogSize", 1024);
  setNumber("FILE", "MaxLogSize", 4096);
  setText("MAIL", "MailToList", "ops@example.org");
  SFLoggingInfo info(false);
  EXPECT_EQ(info.eventLoggerSeverityFilter(), 0) << "a string is not a number";
  EXPECT_EQ(info.mailLoggerSeverityFilter(), 8);
  EXPECT_EQ(info.debugLoggerSeverityFilter(), 2) << "its own key";
  EXPECT_EQ(info.fileLoggerDirectory(), "/var/log/x");
  EXPECT_EQ(info.fileLoggerFilename(), "x.log");
  EXPECT_EQ(info.fileLoggerMinSize(), 1024);
  EXPECT_EQ(info.fileLoggerMaxSize(), 4096);
  EXPECT_EQ(info.mailLoggerMailToList(), "ops@example.org");
  // The mail getter has just read from another key. Reading a FILE value again shows that the
  // object did not stay there.
  EXPECT_EQ(info.fileLoggerFilename(), "x.log") << "the getters put the key back";
}

TEST_F(LoggingInfoTest, DefaultSetupInstallsWhatTheSettingsTurnOn) {
  setText("FILE", "Directory", folder.path());
  setText("FILE", "Enabled", "Yes");
  setText("FILE", "Filename", "file.log");
  // The filter is a bit mask: 4 lets the severity 4 message through and holds back the one with
  // severity 2.
  setNumber("FILE", "SeverityFilter", 4);
  setNumber("FILE", "MinLogSize", 1024);
  setNumber("FILE", "MaxLogSize", 4096);
  setText("EVENT", "Enabled", "y");
  setNumber("EVENT", "SeverityFilter", 4);
  setText("MAIL", "Enabled", "no");
  SFLoggingInfo info(false);
  // The mask 15 is 8+4+2+1, so the central log takes both messages below, while the file and event
  // loggers take only the first.
  info.defaultSetup("MyApp", 15);
  EFErrorHandler::instance()->writeLogProtocol("an error", "Comp", 4, nullptr, nullptr, nullptr);
  EFErrorHandler::instance()->writeLogProtocol("a warning", "Comp", 2, nullptr, nullptr, nullptr);
  EXPECT_EQ(centralRecords(), 2u);
  std::ifstream in(folder.file("TWRMessage.log"), std::ios::binary);
  EFCentralLogMsg first;
  in >> first;
  EXPECT_EQ(first.product, "Tablon Web Reports");
  EXPECT_EQ(first.application, "MyApp");
  const std::string file = readFile(folder.file("file.log"));
  EXPECT_NE(file.find("TWR:MyApp:CompError: "), std::string::npos) << file;
  EXPECT_EQ(file.find("a warning"), std::string::npos) << "the file logger's filter";
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].source, "TWR:MyApp");

  // The sizes are bytes: a file that would pass 4096 is cut to its last 1024.
  for (int i = 0; i < 80; ++i) {
    // Each message carries 60 characters of text, so 80 of them add at least 4800 bytes and the
    // 4096 limit must be reached at least once.
    EFErrorHandler::instance()->writeLogProtocol(std::string(60, 'x').c_str(), "Comp", 4, nullptr, nullptr, nullptr);
  }
  EXPECT_LE(readFile(folder.file("file.log")).size(), 4096u);
  EXPECT_GT(readFile(folder.file("file.log")).size(), 1024u);

  // Severity 4 has no bit in common with the mask 2, so the count stays at the 2 earlier records
  // plus the 80 from the loop.
  SFLoggingInfo::setCentralSeverityFilter(2);
  EFErrorHandler::instance()->writeLogProtocol("masked", "Comp", 4, nullptr, nullptr, nullptr);
  EXPECT_EQ(centralRecords(), 82u) << "the central log now takes warnings only";
}

TEST_F(LoggingInfoTest, LoggersOffWriteOnlyTheCentralLog) {
  setText("FILE", "Directory", folder.path());
  // Directory and file name are both valid, so only this switch keeps the file from being written.
  setText("FILE", "Enabled", "N");
  setText("FILE", "Filename", "file.log");
  setText("EVENT", "Enabled", "");
  SFLoggingInfo info(false);
  info.defaultSetup("MyApp", 15);
  EFErrorHandler::instance()->writeLogProtocol("an error", "Comp", 4, nullptr, nullptr, nullptr);
  EXPECT_EQ(centralRecords(), 1u);
  EXPECT_TRUE(events.empty());
  // Opening for input never creates a file, so a bad stream here shows that the logger made none.
  EXPECT_FALSE(std::ifstream(folder.file("file.log")).good());
}

TEST_F(LoggingInfoTest, CentralFilterAfterCleanupChangesNothing) {
  setText("FILE", "Directory", folder.path());
  {
    SFLoggingInfo info(false);
    info.defaultSetup("MyApp", 15);
  }
  // Had the filter of 0 reached a live log, the error written next would be masked and the count
  // would be 0.
  SFLoggingInfo::setCentralSeverityFilter(0);  // the setup's object is gone: nothing
  EFErrorHandler::instance()->writeLogProtocol("still", "Comp", 4, nullptr, nullptr, nullptr);
  EXPECT_EQ(centralRecords(), 1u);
  SFLoggingInfo again(false);
  again.defaultSetup("MyApp", 15);
  EFErrorProtocol::destroyInstance();  // without cleanup
  SFLoggingInfo::setCentralSeverityFilter(4);  // must not reach the deleted log
  // Cleaning up must also work when the protocol was destroyed beforehand, and more than once,
  // since TearDown calls it again.
  SFLoggingInfo::cleanup();
  SFLoggingInfo::setCentralSeverityFilter(4);
}

}  // namespace
