/*
 * Checks how a report run drives the report product through automation calls and what it reports
 * when one of them fails. The fixture hands a fake product to runReportWithApplication; the fake
 * records the invoked members with their arguments and can be told to fail at one of them. The
 * tests then compare that record with the return code, the notifications, the debug texts and the
 * PDF file. The last tests call runReport instead, which has to find and create the product first,
 * through a factory if a test has set one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CCOLogicException.h"
#include "FGReportRun.h"
#include "RSFakeProduct.h"
#include "RSTestEnvironment.h"
#include "UFCInstallInfo.h"
#include "platform/com/activation.h"
#include "platform/registry.h"

namespace {

using Failure = RSFakeProduct::Failure;
using platform::Registry;

// Listed in the order of a successful run, because the whole list is compared with the recorded
// calls; the index of a name is thus also its index in calls().
const char* const kAllMembers[] = {"GetCatalogForReport", "OpenCatalog", "OpenReportNoExecute", "RunScript",
                                   "Reexecute", "PublishPDF", "Publish", "CloseReport", "Quit"};

class ReportRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    pdfPath_ = installation_.tempFolder() + "/fgReportTest.pdf";
  }
  void TearDown() override {
    // Removes a factory that a test has set, as its lambda may refer to product_, which is
    // destroyed after TearDown.
    setReportApplicationFactory({});
    CoUninitialize();
  }

  // Runs the script on a new fake application with fixed sign-on values and returns the run's
  // code: 0 for a published report, 1 for a refused sign-on and 2 for the other failures tested
  // here.
  int run(const std::string& script = "'##1\r\nSetMaxRows(5)\r\n") {
    IDispatch* application = nullptr;
    EXPECT_EQ(product_.createApplication(&application), S_OK);
    // Gives back the caller's reference when run is left, also by an exception, so a test can
    // expect no live objects afterwards.
    struct Release {
      IDispatch* object;
      ~Release() { object->Release(); }
    } release{application};
    return runReportWithApplication(application, "/reports/sales.rep", script, pdfPath_, "clerks", "secret1",
                                    "dbuser", "secret2");
  }

  RSTestInstallation installation_;
  RSFakeProduct product_;
  std::string pdfPath_;
};

TEST_F(ReportRunTest, PublishesThroughEveryMemberInOrderAndReleasesAll) {
  EXPECT_EQ(run(), 0);
  const std::vector<std::string> expected(std::begin(kAllMembers), std::end(kAllMembers));
  EXPECT_EQ(product_.memberNames(), expected);
  const auto calls = product_.calls();
  EXPECT_EQ(calls[0].arguments, std::vector<std::string>{"/reports/sales.rep"});
  // The catalog path is what the fake answered to the first call; the run must pass it on with
  // both pairs of sign-on values.
  EXPECT_EQ(calls[1].arguments,
            (std::vector<std::string>{"/catalogs/sales.cat", "clerks", "secret1", "dbuser", "secret2", "true"}));
  EXPECT_EQ(calls[2].arguments, std::vector<std::string>{"/reports/sales.rep"});
  EXPECT_EQ(calls[3].arguments, (std::vector<std::string>{"'##1\r\nSetMaxRows(5)\r\n", ""}));
  EXPECT_EQ(calls[6].arguments, std::vector<std::string>{pdfPath_});
  EXPECT_TRUE(std::filesystem::exists(pdfPath_));
  EXPECT_TRUE(installation_.notifications().empty());
  EXPECT_TRUE(installation_.debugTexts().empty());
  EXPECT_EQ(RSFakeProduct::liveObjects(), 0);
}

struct MemberFailureCase {
  const char* member;
  Failure failure;
  uint32_t messageId;
  bool withText;  // the message takes the product's description (or the default text)
  const char* debugText;
  int result;
  // Whether CloseReport must be among the invoked members. It is false while no report is open
  // yet, and also when the lookup of CloseReport itself fails.
  bool closesReport;
};

std::ostream& operator<<(std::ostream& out, const MemberFailureCase& c) {
  return out << c.member << "/" << static_cast<int>(c.failure);
}

class MemberFailureTest : public ReportRunTest, public ::testing::WithParamInterface<MemberFailureCase> {};

TEST_P(MemberFailureTest, ReportsOnceClosesWhatWasOpenedAndReturnsItsCode) {
  const MemberFailureCase& c = GetParam();
  product_.failMember(c.member, c.failure);
  EXPECT_EQ(run(), c.result);

  std::string message;
  // With withText the message carries the product's own description; a failure that has none, such
  // as invokeNoText or a wrong result from RunScript, takes message 1030 in its place.
  if (!c.withText) {
    message = rsAppMessage(c.messageId);
  } else if (c.failure == Failure::signOnRefused) {
    message = rsAppMessage(c.messageId, "sign on, please");
  } else if (c.failure == Failure::invoke) {
    message = rsAppMessage(c.messageId, ("fake failure of " + std::string(c.member)).c_str());
  } else {
    message = rsAppMessage(c.messageId, rsAppMessage(1030).c_str());
  }
  const auto notifications = installation_.notifications();
  // Just one notification may appear, although the run still has to quit the product after most of
  // these failures.
  ASSERT_EQ(notifications.size(), 1u);
  EXPECT_EQ(notifications[0].text, message);
  EXPECT_EQ(notifications[0].caption, rsAppMessage(1027));
  EXPECT_EQ(installation_.debugTexts(), std::vector<std::string>{c.debugText});

  const auto names = product_.memberNames();
  const bool closed = std::find(names.begin(), names.end(), "CloseReport") != names.end();
  EXPECT_EQ(closed, c.closesReport);
  // These two failures strike before the invocation, so the fake doesn't record the member. For
  // RunScript with lookup the count is 0, with invoke it is 1.
  const bool looked = c.failure != Failure::lookup && c.failure != Failure::unknownId;
  EXPECT_EQ(std::count(names.begin(), names.end(), c.member), looked ? 1 : 0);
  // Quit must end the calls in all rows but those where Quit itself can't be looked up. With Quit
  // and lookup both sides of the or are false, so the last name is expected to differ.
  const bool quitInvoked = std::string(c.member) != "Quit" || looked;
  EXPECT_EQ(names.back() == "Quit", quitInvoked);
  // The PDF stays when only CloseReport or Quit fails, since these rows have result 0.
  EXPECT_EQ(std::filesystem::exists(pdfPath_), c.result == 0);
  EXPECT_EQ(RSFakeProduct::liveObjects(), 0);
}

// clang-format off
const MemberFailureCase kMemberFailures[] = {
  {"GetCatalogForReport", Failure::lookup, 73, false, "GetIDsOfNames for GetCatalogForReport Failed", 2, false},
  {"GetCatalogForReport", Failure::unknownId, 74, false, "Unknown DispID for GetCatalogForReport", 2, false},
  {"GetCatalogForReport", Failure::invoke, 75, true, "Invoke for GetCatalogForReport Failed", 2, false},
  {"GetCatalogForReport", Failure::invokeNoText, 75, true, "Invoke for GetCatalogForReport Failed", 2, false},
  {"GetCatalogForReport", Failure::wrongResult, 76, false, "Return value of GetCatalogForReport not a BSTR", 2, false},
  {"OpenCatalog", Failure::lookup, 77, false, "GetIDsOfNames for OpenCatalog Failed", 2, false},
  {"OpenCatalog", Failure::unknownId, 78, false, "Unknown DispID for OpenCatalog", 2, false},
  {"OpenCatalog", Failure::signOnRefused, 79, true, "Invoke for OpenCatalog Failed", 1, false},
  {"OpenCatalog", Failure::invoke, 79, true, "Invoke for OpenCatalog Failed", 2, false},
  {"OpenCatalog", Failure::invokeNoText, 79, true, "Invoke for OpenCatalog Failed", 2, false},
  {"OpenReportNoExecute", Failure::lookup, 38, false, "GetIDsOfNames for OpenReportNoExecute Failed", 2, false},
  {"OpenReportNoExecute", Failure::unknownId, 39, false, "Unknown DispID for OpenReportNoExecute", 2, false},
  {"OpenReportNoExecute", Failure::invoke, 40, true, "Invoke for OpenReportNoExecute Failed", 2, false},
  {"OpenReportNoExecute", Failure::wrongResult, 41, false, "Return value of OpenReportNoExecute not IDispatch pointer", 2, false},
  {"RunScript", Failure::lookup, 44, false, "GetIDsOfNames for RunScript Failed", 2, true},
  {"RunScript", Failure::unknownId, 45, false, "Unknown DispID for RunScript", 2, true},
  {"RunScript", Failure::invoke, 46, true, "Invoke for RunScript Failed", 2, true},
  {"RunScript", Failure::wrongResult, 46, true, "Invoke for RunScript Failed", 2, true},
  {"Reexecute", Failure::lookup, 47, false, "GetIDsOfNames Reexecute Failed", 2, true},
  {"Reexecute", Failure::unknownId, 48, false, "Unknown DispID for Reexecute", 2, true},
  {"Reexecute", Failure::invoke, 49, true, "Invoke for Reexecute Failed", 2, true},
  {"PublishPDF", Failure::lookup, 50, false, "GetIDsOfNames for PublishPDF Failed", 2, true},
  {"PublishPDF", Failure::unknownId, 51, false, "Unknown DispID for PublishPDF", 2, true},
  {"PublishPDF", Failure::invoke, 52, true, "Invoke for PublishPDF Failed", 2, true},
  {"PublishPDF", Failure::wrongResult, 53, false, "Return value from PublishPDF not IDispatch pointer", 2, true},
  {"Publish", Failure::lookup, 54, false, "GetIDsOfNames for Publish Failed", 2, true},
  {"Publish", Failure::unknownId, 55, false, "Unknown DispID for Publish", 2, true},
  {"Publish", Failure::invoke, 56, true, "Invoke for Publish Failed", 2, true},
  // A failing close changes nothing: the report was published.
  {"CloseReport", Failure::lookup, 57, false, "GetIDsOfNames CloseReport Failed", 0, false},
  {"CloseReport", Failure::unknownId, 58, false, "Unknown DispID for CloseReport", 0, false},
  {"CloseReport", Failure::invoke, 59, true, "Invoke for CloseReport Failed", 0, true},
  {"Quit", Failure::lookup, 60, false, "GetIDsOfNames Quit Failed", 0, true},
  {"Quit", Failure::unknownId, 61, false, "Unknown DispID for Quit", 0, true},
  {"Quit", Failure::invoke, 62, true, "Invoke for Quit Failed", 0, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(EveryMember, MemberFailureTest, ::testing::ValuesIn(kMemberFailures));

// A script error stops the run after RunScript, so Reexecute, PublishPDF and Publish are missing
// from the calls, yet the report is closed.
TEST_F(ReportRunTest, ScriptErrorsGoToTheLogWithCrLfAndFailTheRun) {
  const std::string logPath = installation_.dataFolder() + "ScriptError.log";
  // The line already in the log must survive, which shows that the run appends.
  std::ofstream(logPath, std::ios::binary) << "/apps/app.fgm\r\n";
  // One line ends in a bare line feed and the other in CR LF; both must end in a single CR LF in
  // the log.
  product_.scriptErrors = "1,2,262,Unknown report command.\n1,3,266,Quoted.\r\n";
  EXPECT_EQ(run(), 2);
  std::ifstream in(logPath, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "/apps/app.fgm\r\n1,2,262,Unknown report command.\r\n1,3,266,Quoted.\r\n");
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(1028)});
  EXPECT_EQ(product_.memberNames(), (std::vector<std::string>{"GetCatalogForReport", "OpenCatalog",
                                                              "OpenReportNoExecute", "RunScript", "CloseReport",
                                                              "Quit"}));
}

TEST_F(ReportRunTest, AnUnwritableLogIsReportedWithItsPath) {
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Data Directory",
                      installation_.dataFolder() + "missing/folder");
  product_.scriptErrors = "1,1,262,Unknown report command.";
  EXPECT_EQ(run(), 2);
  const std::string logPath = installation_.dataFolder() + "missing/folder/ScriptError.log";
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(67, logPath.c_str())});
}

// The exception leaves the run at once: RunScript stays the last call, with no CloseReport or
// Quit. The references must still be given back, which the zero count checks.
TEST_F(ReportRunTest, AMissingDataDirectoryThrowsWithoutQuittingButReleasesEverything) {
  Registry::deleteValue(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Data Directory");
  product_.scriptErrors = "1,1,262,Unknown report command.";
  EXPECT_THROW(run(), CCOLogicException);
  const auto names = product_.memberNames();
  EXPECT_EQ(names.back(), "RunScript");
  EXPECT_EQ(RSFakeProduct::liveObjects(), 0);
}

// Without the value a dot and the rendition name are added to the base, here .Report Test; with it
// the value follows the base directly, so 7 gives no dot.
TEST_F(ReportRunTest, ProgramIdTakesTheRenditionValueUnchangedOrADotAndTheRendition) {
  const std::string base = UFCInstallInfo::getCompany() + "Tablon.Application";
  EXPECT_EQ(reportProductProgramId(), base + ".Report Test");
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Tablon Rendition", "7");
  EXPECT_EQ(reportProductProgramId(), base + "7");
}

TEST_F(ReportRunTest, SingleInstanceProductCreatesNothing) {
  bool created = false;
  // The flag tells whether the run got as far as creating a product; with Multiple Instances at 0
  // it must stop before.
  setReportApplicationFactory([&](IDispatch** out) {
    created = true;
    return product_.createApplication(out);
  });
  Registry::setDword(Registry::Hive::ClassesRoot, reportProductProgramId() + "\\Settings", "Multiple Instances", 0);
  EXPECT_EQ(runReport("/r.rep", "", pdfPath_, "", "", "", ""), 2);
  EXPECT_FALSE(created);
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(72)});
}

TEST_F(ReportRunTest, AnUnregisteredProductIsReportedAsSuch) {
  // No factory is set, so the program id itself has to be resolved, and this installation has no
  // registration for it.
  EXPECT_EQ(runReport("/r.rep", "", pdfPath_, "", "", "", ""), 2);
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(36)});
  EXPECT_EQ(installation_.debugTexts(), std::vector<std::string>{"CLSIDFromProgID Failed"});
}

TEST_F(ReportRunTest, AFailedCreationIsReportedAsSuch) {
  setReportApplicationFactory([](IDispatch** out) {
    *out = nullptr;
    return E_FAIL;
  });
  EXPECT_EQ(runReport("/r.rep", "", pdfPath_, "", "", "", ""), 2);
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(37)});
  EXPECT_EQ(installation_.debugTexts(), std::vector<std::string>{"CoCreateInstance Failed"});
}

}  // namespace
