// From the sample application's exit page to a PDF over real HTTP: fgwhttpd with both plug-in
// kinds, the application server, the report server and the report product's own local server.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
// Without the example directory or the report product in the build, one skipped test stands in for
// the suite. Otherwise each test walks the sample application to its exit page, posts that page's
// hidden fields to the report plug-in, and follows the redirect in the reply to the text of the
// PDF. The tests differ in what they change on the way: the choices made, the posted fields, the
// catalog or the report file. Where a report must not run, they check that the reply has no
// redirect and that nothing was published.
TEST(ReportOverHttp, NeedsTheWholeRunTime) { GTEST_SKIP() << "no report server or report product in this build"; }
#else
#include "ReportOverHttp.h"

using namespace report_over_http;

TEST_F(ReportOverHttp, TheExitPageEndsInAPdfOfTheRowsTheChoicesSelect) {
  const struct {
    Plugins plugins;
    const char* name;
    const char* region;
    std::vector<std::string> rows;  // in the report's order
    std::vector<std::string> absent;
    const char* title;
  } cases[] = {
      {kIsapi, "Ann Lee", "North", {"Apples", "Pears", "Cherries"}, {"Figs", "Quinces", "Grapes"},
       "sales of the northern office"},
      {kNsapi, "Bo", "South", {"Quinces", "Plums"}, {"Apples", "Figs", "Grapes", "Lemons"}, "sales by region"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.plugins.report) + " " + c.region);
    const std::string exitPage = walkToExit(c.plugins, c.name, c.region);
    const HttpReply reply = post(c.plugins.report, hiddenFields(exitPage));
    ASSERT_EQ(reply.status, 200);
    const std::string text = pdfText(fetchRedirected(reply));
    EXPECT_NE(text.find(c.title), std::string::npos) << text;
    EXPECT_NE(text.find("Prepared for"), std::string::npos) << text;
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
    // Each row must be found no earlier than the one before it. A missing row sets last to npos,
    // so the rows after it are then reported as out of order too; the first failure is the one
    // that counts.
    size_t last = 0;
    for (const std::string& row : c.rows) {
      const size_t at = text.find(row);
      EXPECT_NE(at, std::string::npos) << row << "\n" << text;
      EXPECT_GE(at, last) << row << " out of order\n" << text;
      last = at;
    }
    // The title alone would not show that the selection was applied; rows left out by the choices
    // must be missing from the text.
    for (const std::string& row : c.absent) EXPECT_EQ(text.find(row), std::string::npos) << row << "\n" << text;
  }
  // The log is checked once after both runs, so a script error in either of them fails the test.
  EXPECT_FALSE(fs::exists(data + "ScriptError.log"));
}

TEST_F(ReportOverHttp, AForgedRequestIsRefusedAndNothingRuns) {
  // The exit page is fetched once and every forgery starts from its fields, so each differs from
  // the genuine request in a single field.
  const Fields exitFields = hiddenFields(walkToExit(kIsapi, "Cy", "West"));
  const std::string script = fieldValue(exitFields, "fgscript");
  // The forgeries change the character at index 1 of the script and at index 63 of the signature;
  // the two size checks keep these indexes in range.
  ASSERT_GT(script.size(), 2u);
  const std::string signature = fieldValue(exitFields, "fgsig");
  ASSERT_EQ(signature.size(), 64u);
  // A '0' becomes '1' and any other digit becomes '0', so the result always differs and is still
  // hexadecimal: "a3" changed at 1 gives "a0".
  auto flipped = [](std::string hex, size_t at) {
    hex[at] = hex[at] == '0' ? '1' : '0';
    return hex;
  };
  const struct {
    const char* what;
    const char* field;
    std::string value;  // "<drop>": the field is left out
  } forgeries[] = {
      {"a changed script", "fgscript", flipped(script, 1)},
      {"a changed signature", "fgsig", flipped(signature, 63)},
      {"no signature", "fgsig", "<drop>"},
  };
  for (const auto& forgery : forgeries) {
    SCOPED_TRACE(forgery.what);
    Fields fields;
    for (const auto& [name, value] : exitFields) {
      if (name != forgery.field) fields.emplace_back(name, value);
      else if (forgery.value != "<drop>") fields.emplace_back(name, forgery.value);
    }
    // The log keeps the messages of earlier forgeries. Searching from its former size makes sure
    // that this request wrote one of its own.
    const size_t eventsBefore = fileText(install.root() + "events.log").size();
    const HttpReply reply = post(kIsapi.report, fields);
    ASSERT_EQ(reply.status, 200);
    // The page carries only message 1029; message 1033 is looked for in the events log.
    EXPECT_NE(reply.body.find(appMessage(1029)), std::string::npos) << reply.body;
    EXPECT_EQ(reply.body.find("window.location"), std::string::npos);
    EXPECT_NE(fileText(install.root() + "events.log").find(appMessage(1033), eventsBefore), std::string::npos);
  }
  // The report file is not signed: one outside the report folders counts as missing.
  const std::string outside = install.root() + "elsewhere/";
  fs::create_directories(outside);
  // The catalog is copied along with the report, so the folder is the only thing wrong with this
  // request.
  for (const char* file : {"sample.rep", "sample.cat"}) fs::copy_file(app + file, outside + file);
  Fields elsewhere;
  for (const auto& [name, value] : exitFields) elsewhere.emplace_back(name, name == "fgReport" ? outside + "sample.rep" : value);
  const HttpReply missing = post(kIsapi.report, elsewhere);
  // Message 1032 is a format string. Only the text before its %s is compared, since the rest
  // depends on what is filled in.
  const std::string format = appMessage(1032);
  EXPECT_NE(missing.body.find(format.substr(0, format.find("%s"))), std::string::npos) << missing.body;
  EXPECT_EQ(missing.body.find("window.location"), std::string::npos);
  // This has to come before the genuine request below, which does publish a report.
  EXPECT_EQ(publishedCount(), 0u);
  // The genuine request still runs.
  EXPECT_NE(pdfText(fetchRedirected(post(kIsapi.report, exitFields))).find("Grapes"), std::string::npos);
}

TEST_F(ReportOverHttp, ACatalogWantingSignOnShowsTheFormThenTheReport) {
  // The product itself makes the password line, so the test needs to know no more of its form than
  // the prefix. The quoted EOF keeps the shell from expanding anything in the input.
  const std::string passwordLine =
      run(std::string("'") + FG_REPPROD_PROGRAM + "' -hash-password <<'EOF'\nsesame\nEOF\n");
  ASSERT_EQ(passwordLine.rfind("password=sha256:", 0), 0u) << passwordLine;
  // Opening the file empties it, so these lines replace the catalog. The stream is a temporary
  // that closes at the end of the statement, before the first request needs the file.
  std::ofstream(app + "sample.cat") << "datasource=FieldgateSample\nuserclass=Managers\n" << passwordLine;

  const HttpReply first = post(kNsapi.report, hiddenFields(walkToExit(kNsapi, "Di", "East")));
  ASSERT_NE(first.body.find("name=\"fgUserClassPassword\""), std::string::npos) << first.body;
  // The form has to carry the report and the signed script along, or the second post would have
  // nothing to run.
  const Fields carried = hiddenFields(first.body);
  for (const char* name : {"fgReport", "fgapp", "fgscript", "fgsig"})
    EXPECT_NE(fieldValue(carried, name), "<none>") << name;

  // The form has no action: it posts back to the report plug-in, its hidden fields and the
  // sign-on values together.
  Fields wrong = carried;
  wrong.emplace_back("fgUserClass", "Managers");
  wrong.emplace_back("fgUserClassPassword", "open sesame");
  const HttpReply refused = post(kNsapi.report, wrong);
  EXPECT_NE(refused.body.find("name=\"fgUserClassPassword\""), std::string::npos) << refused.body;
  // The form comes back with the user class filled in, but the password that was typed must not be
  // anywhere in the page.
  EXPECT_NE(refused.body.find("name=\"fgUserClass\" value=\"Managers\""), std::string::npos);
  EXPECT_EQ(refused.body.find("open sesame"), std::string::npos);
  EXPECT_EQ(publishedCount(), 0u);

  // The second try starts from the refused page and not from the first form, which shows that a
  // refusal keeps the carried fields intact.
  Fields right = hiddenFields(refused.body);
  right.emplace_back("fgUserClass", "Managers");
  right.emplace_back("fgUserClassPassword", "sesame");
  const std::string text = pdfText(fetchRedirected(post(kNsapi.report, right)));
  // Figs belong to the East region chosen above and Apples to North, so the choices have survived
  // both sign-on posts.
  EXPECT_NE(text.find("Figs"), std::string::npos) << text;
  EXPECT_EQ(text.find("Apples"), std::string::npos) << text;
}

TEST_F(ReportOverHttp, AScriptErrorLandsInTheScriptErrorLog) {
  // The report no longer has the field that the sample's script sorts by.
  std::ofstream(report) << "catalog=sample.cat\ntitle=Sales\nquery=SELECT region, product FROM sales\n"
                           "column=region|Region\ncolumn=product|Product\n";
  const HttpReply reply = post(kIsapi.report, hiddenFields(walkToExit(kIsapi, "Ed", "West")));
  ASSERT_EQ(reply.status, 200);
  EXPECT_NE(reply.body.find(appMessage(1029)), std::string::npos) << reply.body;
  EXPECT_EQ(reply.body.find("window.location"), std::string::npos);
  // Block 1, its third line, the query command that failed.
  EXPECT_EQ(fileText(data + "ScriptError.log"), "1,3,258,SortBy\r\n");
  EXPECT_EQ(publishedCount(), 0u);
}

#endif
