/*
 * Sends signed report requests through the server and checks the page, the published file, the
 * calls on the product and the logged messages. Each request has an RSTestContext, which
 * signedRequest fills with report, model, script and signature; a test may then alter it or add
 * parameters before serve runs it. The product behind it is a fake, created by a factory that the
 * fixture sets and clears. Several tests finish with a second, ordinary request, because the lock
 * that lets one report run at a time must be free again after a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FGReportRun.h"
#include "RSFakeProduct.h"
#include "RSTestContext.h"
#include "RSTestEnvironment.h"
#include "UCOStringUtils.h"
#include "UFCScriptSignature.h"
#include "UFGRepServer.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using Failure = RSFakeProduct::Failure;
using platform::Registry;

const char* const kModel = "/apps/sales/app.fgm";
const char* const kScript = "'##1\r\nSetMaxRows(5)\r\n";

// The page a browser gets for several kinds of failure; it names no cause, so the tests look for
// the cause in the notifications and events.
std::string errorPage() {
  return "<html>\r\n<head></head>\r\n<body>\r\n\r\n" + rsAppMessage(1029) + "\r\n\r\n</body>\r\n</html>\r\n";
}

// Returns each entry of the folder without looking at its extension, so leftovers of other kinds
// count as well.
std::vector<std::string> pdfFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = installation_.files().writeFile("reports/sales.rep", "report");
    // The factory refers to product_, so TearDown has to clear it before the fixture's members are
    // destroyed.
    setReportApplicationFactory([this](IDispatch** out) { return product_.createApplication(out); });
  }
  void TearDown() override { setReportApplicationFactory({}); }

  // Fills the fixture's single context. A test that sends a further request makes a context of its
  // own, so pages and parameters don't mix.
  RSTestContext& request(const std::string& reportPath, const std::string& script = kScript) {
    installation_.signedRequest(context_, reportPath, kModel, script);
    return context_;
  }

  RSTestInstallation installation_;
  RSFakeProduct product_;
  RSTestContext context_;
  std::string report_;
};

TEST_F(RequestTest, PublishedReportRedirectsToItsUnguessableFile) {
  context_.serverVariables["SERVER_NAME"] = "reports.example";
  ASSERT_TRUE(request(report_).serve());
  EXPECT_EQ(context_.headers, "content-type: text/html\r\n");
  const auto files = pdfFiles(installation_.tempFolder());
  ASSERT_EQ(files.size(), 1u);
  const std::string& name = files[0];
  // The name is the 8 letters of fgReport, 32 hex digits and the 4 characters of .pdf, 44 in all.
  ASSERT_EQ(name.size(), 8u + 32u + 4u);
  EXPECT_EQ(name.substr(0, 8), "fgReport");
  // The first character from position 8 on that isn't a hex digit must be the dot at 8 + 32 = 40.
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), 40u);
  const std::string url = "/content/Fieldgate/Temp/" + name;
  EXPECT_EQ(context_.body, "<html><head></head><body onLoad=\"window.location.replace('" + url +
                               "')\">\r\n<a href=\"" + url + "\">" + rsAppMessage(1025) +
                               "</a>\r\n\r\n</body>\r\n</html>\r\n");
  const auto calls = product_.calls();
  EXPECT_EQ(calls[0].arguments, std::vector<std::string>{report_});
  // The product must get the script in clear, as it was before signedRequest enciphered it.
  EXPECT_EQ(calls[3].arguments[0], kScript);
}

// Whatever host and port the request names, the browser stays on this server.
TEST_F(RequestTest, TheRedirectIsAPathOnThisServer) {
  const struct {
    const char* name;
    const char* port;  // nullptr: no SERVER_PORT
  } cases[] = {
      {"evil.example", "8080"},
      {"x');alert(1);('\"><b>", nullptr},
      {"", nullptr},
      {"[::1]:8083", "8083"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RSTestContext context;
    context.serverVariables["SERVER_NAME"] = c.name;
    context.serverVariables["HTTP_HOST"] = c.name;
    if (c.port != nullptr) context.serverVariables["SERVER_PORT"] = c.port;
    installation_.signedRequest(context, report_, kModel, kScript);
    ASSERT_TRUE(context.serve());
    EXPECT_NE(context.body.find("window.location.replace('/content/Fieldgate/Temp/fgReport"), std::string::npos)
        << context.body;
    EXPECT_NE(context.body.find("<a href=\"/content/Fieldgate/Temp/fgReport"), std::string::npos) << context.body;
    // An empty string is found at position 0 of any text, so the check would fail for the empty
    // name.
    if (*c.name != '\0') {
      EXPECT_EQ(context.body.find(c.name), std::string::npos);
    }
  }
  // An alias written with a leading slash still gives a path, not a host.
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::registryBase() + "\\Web Aliases",
                      "Webcontent", "//evil.example");
  // A browser takes what follows two leading slashes as a host, so the alias must be cut down to
  // one slash.
  RSTestContext slashes;
  installation_.signedRequest(slashes, report_, kModel, kScript);
  ASSERT_TRUE(slashes.serve());
  EXPECT_NE(slashes.body.find("<a href=\"/evil.example/Fieldgate/Temp/fgReport"), std::string::npos) << slashes.body;
}

// Serving a report also clears old ones out of the folder. A file goes when its name starts with
// fgReport, in upper or lower case, and it is older than the limit; other.pdf is old but has
// another name.
TEST_F(RequestTest, OldReportsGoByAgeAndYoungOnesStay) {
  const std::string folder = installation_.tempFolder() + "/";
  for (const char* name : {"fgReport1.pdf", "FGREPORTold.PDF", "fgReportyoung.pdf", "other.pdf"})
    std::ofstream(folder + name) << "x";
  // With no limit set, 31 minutes is too old and 29 below is still young.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(31);
  fs::last_write_time(folder + "fgReport1.pdf", old);
  fs::last_write_time(folder + "FGREPORTold.PDF", old);
  fs::last_write_time(folder + "other.pdf", old);
  fs::last_write_time(folder + "fgReportyoung.pdf", fs::file_time_type::clock::now() - std::chrono::minutes(29));
  ASSERT_TRUE(request(report_).serve());
  EXPECT_FALSE(fs::exists(folder + "fgReport1.pdf"));
  EXPECT_FALSE(fs::exists(folder + "FGREPORTold.PDF"));
  EXPECT_TRUE(fs::exists(folder + "fgReportyoung.pdf"));
  EXPECT_TRUE(fs::exists(folder + "other.pdf"));
  EXPECT_EQ(pdfFiles(folder).size(), 3u);

  Registry::setDword(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Retention Minutes", 5);
  // With the limit at 5 minutes an age of 6 is too old, though the same file has just passed under
  // the default.
  fs::last_write_time(folder + "fgReportyoung.pdf", fs::file_time_type::clock::now() - std::chrono::minutes(6));
  RSTestContext second;
  installation_.signedRequest(second, report_, kModel, kScript);
  ASSERT_TRUE(second.serve());
  EXPECT_FALSE(fs::exists(folder + "fgReportyoung.pdf"));
  // The first user's report is younger than five minutes: it stays for its browser.
  EXPECT_EQ(pdfFiles(folder).size(), 3u);
}

TEST_F(RequestTest, MissingOrWrongSignatureRunsNothingAndIsLogged) {
  struct Case {
    const char* name;
    std::function<void(RSTestContext&)> spoil;
  };
  // Each case spoils one part after the signing. The positions rest on the order in which
  // signedRequest adds the parameters: the model at 1, the script at 2 and the signature last.
  // Flipping the lowest bit, or swapping a 0 for a 1, makes sure that the value really changes.
  const Case cases[] = {
      {"missing", [](RSTestContext& c) { c.parameters.pop_back(); }},
      {"empty", [](RSTestContext& c) { c.parameters.back().second.clear(); }},
      {"wrong", [](RSTestContext& c) { c.parameters.back().second[0] ^= 1; }},
      {"other script", [](RSTestContext& c) { c.parameters[2].second[0] = c.parameters[2].second[0] == '0' ? '1' : '0'; }},
      {"other model", [](RSTestContext& c) { c.parameters[1].second += "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installation_.clearRecords();
    RSTestContext context;
    installation_.signedRequest(context, report_, kModel, kScript);
    c.spoil(context);
    ASSERT_TRUE(context.serve());
    EXPECT_EQ(context.body, errorPage());
    // The signature has to be checked before the product is used, so the fake must have seen no
    // call.
    EXPECT_TRUE(product_.calls().empty());
    const auto events = installation_.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, platform::EventType::error);
    EXPECT_NE(events[0].text.find(rsAppMessage(1033)), std::string::npos);
  }
  EXPECT_TRUE(pdfFiles(installation_.tempFolder()).empty());
}

TEST_F(RequestTest, MoreParametersThanTheLimitGetTheErrorPage) {
  struct Case {
    uint32_t limit;  // 0: not set
    size_t extra;    // parameters besides the four of the request
    bool served;
  };
  // The four signed parameters count as well: 4 + 996 = 1000 just fits the default limit and 997
  // goes over it; with a limit of 10, 6 extra fit and 7 don't.
  for (const Case& c : {Case{0, 996, true}, Case{0, 997, false}, Case{10, 7, false}, Case{10, 6, true}}) {
    SCOPED_TRACE(std::to_string(c.limit) + "/" + std::to_string(c.extra));
    installation_.clearRecords();
    if (c.limit == 0) {
      Registry::deleteValue(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Max Request Parameters");
    } else {
      Registry::setDword(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Max Request Parameters",
                         c.limit);
    }
    RSTestContext context;
    installation_.signedRequest(context, report_, kModel, kScript);
    for (size_t i = 0; i < c.extra; ++i) context.param("x" + std::to_string(i), "v");
    // The fake collects calls over all cases, so a refused request is checked by an unchanged
    // count, not by an empty list.
    const size_t before = product_.calls().size();
    ASSERT_TRUE(context.serve());
    if (c.served) {
      EXPECT_NE(context.body.find("window.location.replace"), std::string::npos);
      continue;
    }
    EXPECT_EQ(context.body, errorPage());
    EXPECT_EQ(product_.calls().size(), before);
    const auto texts = installation_.notificationTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], rsAppMessage(91, c.limit == 0 ? 1000 : static_cast<int>(c.limit)));
  }
}

// A product that says it published, but whose file is missing or empty (a full disk): the
// browser is not sent to it and nothing of it stays.
TEST_F(RequestTest, AMissingOrEmptyPublishedFileIsAFailedReport) {
  struct Case {
    const char* name;
    bool writes;
    const char* text;
  };
  for (const Case& c : {Case{"missing", false, ""}, Case{"empty", true, ""}}) {
    SCOPED_TRACE(c.name);
    installation_.clearRecords();
    product_.publishWrites = c.writes;
    product_.publishedText = c.text;
    // The fake also leaves a temporary file behind, and the folder must be empty all the same.
    product_.leavesTemporary = true;
    RSTestContext context;
    installation_.signedRequest(context, report_, kModel, kScript);
    ASSERT_TRUE(context.serve());
    EXPECT_EQ(context.body, errorPage());
    EXPECT_TRUE(pdfFiles(installation_.tempFolder()).empty());
    const auto texts = installation_.notificationTexts();
    ASSERT_EQ(texts.size(), 1u);
    // The message holds details that aren't known here, so only its first 40 characters are
    // compared and the folder is looked for separately.
    EXPECT_EQ(texts[0].rfind(rsAppMessage(93, "").substr(0, 40), 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find(installation_.tempFolder()), std::string::npos) << texts[0];
  }
  // The lock is free again.
  product_.publishWrites = true;
  product_.publishedText = "%PDF-1.4 fake\n";
  product_.leavesTemporary = false;
  RSTestContext next;
  installation_.signedRequest(next, report_, kModel, kScript);
  ASSERT_TRUE(next.serve());
  EXPECT_NE(next.body.find("window.location.replace"), std::string::npos);
}

// A key that other local users can read may have been used to forge the script.
TEST_F(RequestTest, AKeyFileOthersCanReadSignsNothing) {
  const std::string keyFile = fs::path(Registry::hiveFile(Registry::Hive::LocalMachine)).parent_path() / "script.key";
  ASSERT_TRUE(fs::exists(keyFile));
  // Adds the two read rights and keeps the owner's, so the server itself could still read the key.
  fs::permissions(keyFile, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  ASSERT_TRUE(request(report_).serve());
  EXPECT_EQ(context_.body, errorPage());
  EXPECT_TRUE(product_.calls().empty());
  const auto events = installation_.events();
  // One event has to carry both the refusal and its reason with the path of the key file.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].text.find(rsAppMessage(1033)), std::string::npos);
  EXPECT_NE(events[0].text.find(rsAppMessage(80, keyFile.c_str())), std::string::npos) << events[0].text;
}

TEST_F(RequestTest, UndecipherableScriptGivesTheErrorPageAndFreesTheLock) {
  // Signed as the exit page would sign it, so the cipher itself is what fails: no key.
  std::string signature;
  // The model is empty here because the request below sends no model parameter; the signature has
  // to match what the server computes from the request.
  ASSERT_TRUE(UFCScriptSignature::sign(signature, RSTestInstallation::kScriptKey, "", "abc"));
  context_.param("fgReport", report_).param("fgScript", "abc").param("fgsig", signature);
  ASSERT_TRUE(context_.serve());
  EXPECT_EQ(context_.body, errorPage());
  EXPECT_TRUE(product_.calls().empty());
  const std::string internal = rsAppMessage(2, "x", 0);
  const auto texts = installation_.notificationTexts();
  ASSERT_EQ(texts.size(), 1u);
  // Only the first 10 characters are compared, as the names and numbers after them may differ.
  EXPECT_EQ(texts[0].substr(0, 10), internal.substr(0, 10));

  RSTestContext next;
  installation_.signedRequest(next, report_, kModel, kScript);
  ASSERT_TRUE(next.serve());
  EXPECT_NE(next.body.find("window.location.replace"), std::string::npos);
}

TEST_F(RequestTest, MissingReportPagesShowTheScriptOnlyInTestMode) {
  const std::string script = "'##1\nSetTitle(\"<b>\")\n";
  struct Case {
    std::string report;
    bool testMode;
  };
  const Case cases[] = {{"", false}, {"", true}, {"/no/such<report>.rep", false}, {"/no/such<report>.rep", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report + (c.testMode ? " test" : ""));
    RSTestContext context;
    installation_.signedRequest(context, c.report, kModel, script);
    // The mode is added after the signing, and the request must still be accepted.
    if (c.testMode) context.param("FGMODE", "Test");
    ASSERT_TRUE(context.serve());
    const std::string message = c.report.empty() ? rsAppMessage(1031)
                                                 : rsAppMessage(1032, "/no/such&lt;report&gt;.rep");
    // Line feeds turn into br tags, and quotes and angle brackets into entities; outside test mode
    // nothing of the script is shown.
    const std::string shown = c.testMode ? "'##1<br>SetTitle(&quot;&lt;b&gt;&quot;)<br>" : "";
    EXPECT_EQ(context.body, "<html>\r\n<head></head>\r\n<body>\r\n\r\n" + message + "<br>\r\n" + shown +
                                "\r\n\r\n</body>\r\n</html>\r\n");
  }
  EXPECT_TRUE(product_.calls().empty());
}

TEST_F(RequestTest, ReportFoldersRestrictTheReportsARequestMayName) {
  const std::string outside = installation_.files().writeFile("private/payroll.rep", "report");
  Registry::setMultiString(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Folders",
                           {"/nowhere", installation_.files().path() + "reports"});
  // As text this path begins with the allowed folder, but it leads to the private one; it has to
  // be resolved before it is compared.
  const std::string escaping = installation_.files().path() + "reports/../private/payroll.rep";
  for (const std::string& path : {outside, escaping}) {
    SCOPED_TRACE(path);
    RSTestContext context;
    installation_.signedRequest(context, path, kModel, kScript);
    ASSERT_TRUE(context.serve());
    // The refusal uses the message for a missing report, so the page doesn't tell that the file
    // exists.
    EXPECT_NE(context.body.find(rsAppMessage(1032, path.c_str())), std::string::npos);
  }
  EXPECT_TRUE(product_.calls().empty());

  ASSERT_TRUE(request(report_).serve());
  EXPECT_NE(context_.body.find("window.location.replace"), std::string::npos);

  // A value of the wrong type allows no folder at all.
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Folders", "/");
  // Read as a folder, the slash would cover every path, so a refusal shows that the value isn't
  // used.
  RSTestContext refused;
  installation_.signedRequest(refused, report_, kModel, kScript);
  ASSERT_TRUE(refused.serve());
  EXPECT_NE(refused.body.find(rsAppMessage(1032, report_.c_str())), std::string::npos);
}

TEST_F(RequestTest, SignOnRefusalShowsTheFormWithoutTheSignOnValues) {
  product_.failMember("OpenCatalog", Failure::signOnRefused);
  // Two names differ in case from those the form uses, so the server has to match them without
  // regard to case.
  request(report_).param("fgUserClass", "clerks\"<x>").param("FGUSERCLASSPASSWORD", "pw1")
      .param("fgdatabaseuserid", "db").param("fgDatabasePassword", "pw2").param("region", "north&south");
  ASSERT_TRUE(context_.serve());
  const std::string& page = context_.body;
  EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n<title>" + rsUserString(4) + "</title>", 0), 0u);
  // The sign-on values must not be among the hidden fields; the form has separate inputs for them.
  size_t hidden = 0;
  for (size_t at = page.find("type=\"hidden\""); at != std::string::npos; at = page.find("type=\"hidden\"", at + 1))
    ++hidden;
  EXPECT_EQ(hidden, 5u);  // fgApp, fgReport, fgScript, fgsig, region
  EXPECT_NE(page.find("<input type=\"hidden\" name=\"region\" value=\"north&amp;south\">\r\n"), std::string::npos);
  EXPECT_NE(page.find("<input type=\"hidden\" name=\"fgReport\" value=\"" + report_ + "\">"), std::string::npos);
  EXPECT_NE(page.find("name=\"fgUserClass\" value=\"clerks&quot;&lt;x&gt;\">"), std::string::npos);
  EXPECT_NE(page.find("name=\"fgDatabaseUserId\" value=\"db\">"), std::string::npos);
  // The user names are filled in again, but a password must not be sent back in the page.
  EXPECT_EQ(page.find("pw1"), std::string::npos);
  EXPECT_EQ(page.find("pw2"), std::string::npos);
  EXPECT_NE(page.find("<input type=\"submit\" value=\"" + rsUserString(8) + "\""), std::string::npos);
  // No report was opened, so Quit follows the refused OpenCatalog without a CloseReport.
  EXPECT_EQ(product_.memberNames(), (std::vector<std::string>{"GetCatalogForReport", "OpenCatalog", "Quit"}));
}

TEST_F(RequestTest, OtherCatalogFailuresGiveTheErrorPage) {
  for (Failure failure : {Failure::invoke, Failure::invokeNoText, Failure::lookup}) {
    // Each pass has its own fake, so one failure setting can't carry over. The factory refers to
    // this local object and is replaced in the next pass or cleared by TearDown before it is used
    // again.
    RSFakeProduct product;
    product.failMember("OpenCatalog", failure);
    setReportApplicationFactory([&product](IDispatch** out) { return product.createApplication(out); });
    RSTestContext context;
    installation_.signedRequest(context, report_, kModel, kScript);
    ASSERT_TRUE(context.serve());
    EXPECT_EQ(context.body, errorPage());
  }
}

TEST_F(RequestTest, SignOnValuesServeOneRequestOnly) {
  request(report_).param("fgUserClass", "clerks").param("fgUserClassPassword", "pw");
  ASSERT_TRUE(context_.serve());
  RSTestContext later;
  installation_.signedRequest(later, report_, kModel, kScript);
  ASSERT_TRUE(later.serve());
  const auto calls = product_.calls();
  std::vector<std::vector<std::string>> catalogs;
  for (const auto& call : calls)
    if (call.member == "OpenCatalog") catalogs.push_back(call.arguments);
  ASSERT_EQ(catalogs.size(), 2u);
  EXPECT_EQ(catalogs[0][1], "clerks");
  EXPECT_EQ(catalogs[0][2], "pw");
  // The four sign-on arguments are empty, between the catalog path and the closing true.
  EXPECT_EQ(catalogs[1], (std::vector<std::string>{"/catalogs/sales.cat", "", "", "", "", "true"}));
}

TEST_F(RequestTest, ScriptErrorLandsInTheDataDirectoryLog) {
  product_.scriptErrors = "1,2,262,Unknown report command.\n";
  ASSERT_TRUE(request(report_).serve());
  EXPECT_EQ(context_.body, errorPage());
  std::ifstream in(installation_.dataFolder() + "ScriptError.log", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "1,2,262,Unknown report command.\r\n");
  EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{rsAppMessage(1028)});
}

TEST_F(RequestTest, MissingWebContentIsAnInternalErrorAndFreesTheLock) {
  Registry::deleteValue(Registry::Hive::LocalMachine, RSTestInstallation::registryBase() + "\\Rendition Locations",
                        "Webcontent");
  ASSERT_TRUE(request(report_).serve());
  EXPECT_EQ(context_.body, errorPage());
  const auto texts = installation_.notificationTexts();
  ASSERT_EQ(texts.size(), 1u);
  const std::string internal = rsAppMessage(2, "UFGRepServer", 0);
  // Leaves the last two characters out of the comparison, so that part of the message may differ.
  EXPECT_EQ(texts[0].rfind(internal.substr(0, internal.size() - 2), 0), 0u);
  EXPECT_TRUE(product_.calls().empty());

  // Published files go to Fieldgate/Temp below this folder, so it is found two levels above the
  // temporary folder.
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::registryBase() + "\\Rendition Locations",
                      "Webcontent", fs::path(installation_.tempFolder()).parent_path().parent_path().string());
  RSTestContext next;
  installation_.signedRequest(next, report_, kModel, kScript);
  ASSERT_TRUE(next.serve());
  EXPECT_NE(next.body.find("window.location.replace"), std::string::npos);
}

TEST_F(RequestTest, EveryKindOfExceptionIsReportedAndTheLockIsFreeAgain) {
  using Throw = RSTestContext::Throw;
  const struct {
    Throw kind;
    std::string message;
  } cases[] = {
      {Throw::logic, rsAppMessage(2, "RSTestContext", 7)},
      {Throw::runtime, rsAppMessage(3, "runtime text")},
      {Throw::standard, rsAppMessage(4, "logic text")},
      {Throw::pointer, rsAppMessage(4, "pointer text")},
      {Throw::other, rsAppMessage(35)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    installation_.clearRecords();
    RSTestContext context;
    installation_.signedRequest(context, report_, kModel, kScript);
    // The context throws while the parameters are read. The message depends on the type, and a
    // thrown pointer is reported under the same number as a standard exception; the browser gets
    // the usual error page.
    context.throwOnParameters = c.kind;
    ASSERT_TRUE(context.serve());
    EXPECT_EQ(context.headers, "content-type: text/html\r\n");
    EXPECT_EQ(context.body, errorPage());
    EXPECT_EQ(installation_.notificationTexts(), std::vector<std::string>{c.message});
  }
  ASSERT_TRUE(request(report_).serve());
  EXPECT_NE(context_.body.find("window.location.replace"), std::string::npos);
}

TEST_F(RequestTest, AFailedWriteStillReturnsTrueAndNullContextFalse) {
  // A response that can't be written doesn't change the result, while a null context gives false.
  context_.failWrites = true;
  EXPECT_TRUE(request(report_).serve());
  EXPECT_FALSE(UFGRepServer_ProcessRequest(nullptr));
}

}  // namespace
