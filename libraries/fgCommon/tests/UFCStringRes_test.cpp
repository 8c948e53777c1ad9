/*
 * Checks the numbered texts: lookup in the two table files, the failure text for an unknown id,
 * and the formatting done by reportAppError. The fixture writes the rendition file, and each test
 * then decides which tables lie in the folder before or after loading. Expected texts are read
 * from the built tables with platform::StringTable or spelled out in small fixture files. Reported
 * errors end in a RecordingHandler, whose notices are compared in the order of the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CommonCopy.h"
#include "FCMessageIds.h"
#include "platform/strings.h"

namespace {

struct Notice {
  std::string text;
  ICOErrorHandler::Severity severity;
  ICOErrorContext* context;
};

class RecordingHandler : public ICOErrorHandler {
 public:
  bool notify(const char* message, Severity severity, ICOErrorContext* context) override {
    // The message is copied into a std::string, so the notice does not depend on the caller's
    // buffer after the call.
    notices.push_back({message, severity, context});
    return true;
  }
  std::vector<Notice> notices;
};

// The id is part of the text, so a failure text kept for one id and returned for another would be
// noticed.
std::string appFailure(uint32_t id) {
  return "UFCStringRes::getAppString - Failed to load string resource [" + std::to_string(id) + "].";
}
std::string userFailure(uint32_t id) {
  return "UFCStringRes::getUserString - Failed to load string resource [" + std::to_string(id) + "].";
}

platform::StringTable builtTable(const char* name) {
  platform::StringTable table;
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a failed load the
  // test goes on with this table but is already marked as failed.
  EXPECT_TRUE(table.load(std::string(FG_PROGRAMS_DIR) + name)) << table.error();
  return table;
}

class UFCStringResTest : public ::testing::Test {
 protected:
  // Runs before each test body loads the copy, so the facts are found and no notification about a
  // missing rendition file arises.
  void SetUp() override { copy.writeRenditionFile("Acme", "Pro"); }
  CommonCopy copy;
  UnusedContext context;
};

}  // namespace

TEST_F(UFCStringResTest, TextsComeFromTheTablesOfTheProgramsFolder) {
  copy.copyBuiltTables();
  ASSERT_TRUE(copy.load()) << copy.error();
  const platform::StringTable app = builtTable("fgwAppStrings.txt");
  const platform::StringTable user = builtTable("fgwUserStrings.txt");
  // The range takes in ids without an entry on purpose: for those find gives null and the accessor
  // must return the failure text with that id.
  for (uint32_t id = 0; id <= 4000; ++id) {
    const std::string* text = app.find(id);
    EXPECT_EQ(copy.getAppString(id), text != nullptr ? *text : appFailure(id)) << id;
  }
  for (uint32_t id = 0; id <= 20; ++id) {
    const std::string* text = user.find(id);
    EXPECT_EQ(copy.getUserString(context, id), text != nullptr ? *text : userFailure(id)) << id;
  }
  EXPECT_EQ(copy.getAppString(IDS_DMS_PREFIX), "DMS:");
  // The 21 user string lookups above were all given this context, and its flag must still be
  // unset.
  EXPECT_FALSE(context.used);
}

TEST_F(UFCStringResTest, ReportAppErrorFormatsTheNumberedText) {
  copy.copyBuiltTables();
  ASSERT_TRUE(copy.load()) << copy.error();
  RecordingHandler handler;
  // The percent sign sits in the argument, not in the format, so it must come through unchanged.
  copy.reportAppError(handler, ICOErrorHandler::ecoError, IDS_FILE_NOT_FOUND, "/apps/a 100%.fgm");
  // Two placeholders of different kinds: the number 2 and the tag name must be taken in this
  // order.
  copy.reportAppError(handler, ICOErrorHandler::ecoError, 14, 2, "GetUserVar");
  copy.reportAppError(handler, ICOErrorHandler::ecoWarning, IDS_DMS_CALL_FAILED, 7, "queue text");
  // Without arguments the text must equal the plain lookup of id 5.
  copy.reportAppError(handler, ICOErrorHandler::ecoError, 5);
  const std::vector<Notice> expected = {
      {"The file \"/apps/a 100%.fgm\" does not exist or is not a regular file.", ICOErrorHandler::ecoError, nullptr},
      {"Argument 2 of the run-time tag \"GetUserVar\" has the wrong form.", ICOErrorHandler::ecoError, nullptr},
      {"The DMS call returned 7: queue text", ICOErrorHandler::ecoWarning, nullptr},
      {copy.getAppString(5), ICOErrorHandler::ecoError, nullptr},
  };
  // Stops here on a wrong count, since the loop indexes both vectors by the same position.
  ASSERT_EQ(handler.notices.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(handler.notices[i].text, expected[i].text);
    EXPECT_EQ(handler.notices[i].severity, expected[i].severity);
    EXPECT_EQ(handler.notices[i].context, nullptr);
  }
}

TEST_F(UFCStringResTest, MissingTablesGiveTheFailureTextsAndAreTriedAgain) {
  ASSERT_TRUE(copy.load()) << copy.error();
  EXPECT_EQ(copy.getAppString(7), appFailure(7));
  EXPECT_EQ(copy.getUserString(context, 2), userFailure(2));

  // The failure text has no placeholder left, so the path argument is not used.
  RecordingHandler handler;
  copy.reportAppError(handler, ICOErrorHandler::ecoError, IDS_FILE_NOT_FOUND, "/apps/a.fgm");
  ASSERT_EQ(handler.notices.size(), 1u);
  EXPECT_EQ(handler.notices[0].text, appFailure(7));

  // The tables arrive after failed lookups and must now be found, so a failed load is not
  // remembered. The rendition facts behave differently: they are read once and kept.
  copy.copyBuiltTables();
  EXPECT_EQ(copy.getAppString(IDS_DMS_PREFIX), "DMS:");
  EXPECT_EQ(copy.getUserString(context, 2), *builtTable("fgwUserStrings.txt").find(2));
}

TEST_F(UFCStringResTest, TextsOfAnyLengthAndFailureTextsPerId) {
  // Table texts have no limit of 255 characters like the rendition values; 300 must come back
  // whole.
  const std::string long300(300, 'x');
  const std::string long253(253, 'y');
  copy.writeFile("fgwAppStrings.txt",
                 "# fixture\n"
                 "0\tzero\n"
                 "1\t" + long300 + "\n"
                 "2\t" + long253 + "\n"
                 "4\ttab\\there\\r\\nnext \\\"q\\\" \\\\ \\xC3\\xA9\n"
                 "5\t100%% sure of %s\n"
                 "4294967295\tlast\n");
  copy.writeFile("fgwUserStrings.txt", "1\tuser one\n");
  ASSERT_TRUE(copy.load()) << copy.error();

  struct Case {
    uint32_t id;
    std::string text;
  };
  // Id 5 is not in this list because its text is a format; it is checked through reportAppError
  // below.
  const Case cases[] = {
      {0, "zero"},
      {1, long300},
      {2, long253},
      {3, appFailure(3)},
      {4, "tab\there\r\nnext \"q\" \\ \xC3\xA9"},
      {6, appFailure(6)},
      {4294967295u, "last"},
  };
  for (const Case& c : cases) EXPECT_EQ(copy.getAppString(c.id), c.text) << c.id;
  EXPECT_EQ(copy.getUserString(context, 1), "user one");
  EXPECT_EQ(copy.getUserString(context, 0), userFailure(0));

  RecordingHandler handler;
  // In "100%% sure of %s" the doubled percent sign becomes one and "it" fills the placeholder.
  copy.reportAppError(handler, ICOErrorHandler::ecoError, 5, "it");
  ASSERT_EQ(handler.notices.size(), 1u);
  EXPECT_EQ(handler.notices[0].text, "100% sure of it");
}

TEST_F(UFCStringResTest, AMalformedTableCountsAsMissing) {
  copy.writeFile("fgwAppStrings.txt", "1\tgood\nnot a line of the table\n");
  copy.writeFile("fgwUserStrings.txt", "1\tuser one\n");
  ASSERT_TRUE(copy.load()) << copy.error();
  EXPECT_EQ(copy.getAppString(1), appFailure(1));
  EXPECT_EQ(copy.getUserString(context, 1), "user one");
}
