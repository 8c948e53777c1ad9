// The application verifier over the real model and utility servers, the pages' files on disk
// and the data source lists of a scratch ODBC configuration and DMS file.
#include "editors/verifier/clsModelVerifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "OdbcScratch.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "platform/com/clienttest.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "modelservers_fixture.h"

namespace {

using modeltest::App;
using modeltest::Condition;

// Each table row builds a small application through the model server, stores it, runs the verifier
// over it and compares the findings, in order, with the expected list. The row also states the
// verdicts and what the run leaves in the model's deployable and modified flags. The data source
// names the dynamos are checked against come from configuration files that the fixture writes
// before each test. Two further tests cover the findings collection on its own and the verifier
// obtained through the installed editors, which are process-wide and are taken down again at the
// end.
constexpr int32_t W = clsModelVerifyError::kWarning;
constexpr int32_t E = clsModelVerifyError::kError;

// One finding as the verifier must report it. The id is compared with HelpID, and the position in
// the list counts as well, so a missing, extra or swapped finding fails the row.
struct Expected {
  int16_t id;
  int32_t severity;
  std::string context;
  std::string text;  // "{folder}" stands for the application's folder
};

// One case of the table. The defaults suit a model with errors: Verify returns false and the model
// isn't deployable. Rows without errors must therefore set their flags themselves.
struct Row {
  const char* what;
  std::function<void(App&)> build;
  std::vector<Expected> findings;
  // What the last Verify returns. A warning that isn't ignored makes this false while deployable
  // stays true, as in the row "warnings only".
  bool verify = false;
  // Checked twice, against the verifier's IsDeployable and against the flag the run leaves in the
  // model.
  bool deployable = false;
  bool ignoreWarnings = false;
  // All runs use the same verifier, so with 2 a finding left over from the first run would show up
  // as a mismatch.
  int runs = 1;
  bool storedDeployable = false;  // the flag of the stored model before the run
  // Verify must throw. The verify, deployable and findings members aren't looked at in such a row.
  bool fails = false;
};

// The quotes are part of the value, so finding 3012 shows the condition as size = "big".
const Condition kSizeBig = {{"size", 1, "\"big\""}};
// Two clauses that read as Country <> UK OR Age >= 18 in finding 3018: operator 2 is <>, operator
// 4 is >=, and the 2 that ends the first clause joins it to the next with OR.
const Condition kCountry = {{"Country", 2, "UK", 2}, {"Age", 4, "18"}};

// The build functions capture nothing and run later, each on a fresh App, so they can outlive this
// call. Findings about the application as a whole carry the context held in app.
std::vector<Row> rows() {
  const std::string app = "Application";
  return {
      {"an empty model",
       [](App&) {},
       {{3003, E, app, "The application must have an exit page."},
        {3004, E, app, "The application must have an entry page."},
        {3005, E, app, "The application must have an error page."},
        {3006, W, app, "No report has been specified to run with this application."}},
       false, false, false, 1, true},
      {"errors stay when warnings are ignored",
       [](App&) {},
       {{3003, E, app, "The application must have an exit page."},
        {3004, E, app, "The application must have an entry page."},
        {3005, E, app, "The application must have an error page."}},
       false, false, true, 1, true},
      {"a complete application", [](App& a) { a.complete(); }, {}, true, true},
      {"a deployable model stays unmodified", [](App& a) { a.complete(); }, {}, true, true, false, 1, true},
      {"warnings only", [](App& a) { a.complete().report(""); },
       {{3006, W, app, "No report has been specified to run with this application."}}, false, true, false, 1, true},
      {"warnings ignored", [](App& a) { a.complete().report(""); }, {}, true, true, true, 1, true},
      {"a relative report path is tested in the folder",
       [](App& a) { a.complete().report("reports/sales.rpt"); },
       {{3017, W, app, "The report {folder}/reports/sales.rpt does not exist."}}, false, true},
      {"a relative report path in a subfolder that exists",
       [](App& a) { a.complete().report("reports/sales.rpt").file("reports/sales.rpt"); }, {}, true, true},
      {"an absolute report path is tested unchanged",
       [](App& a) { a.complete().report("/nonexistent-fieldgate/sales.rpt").file("nonexistent-fieldgate/sales.rpt"); },
       {{3017, W, app, "The report /nonexistent-fieldgate/sales.rpt does not exist."}}, false, true},
      {"an absolute report path that exists",
       [](App& a) { a.complete().file("elsewhere/sales.rpt").report((a.folder() / "elsewhere/sales.rpt").string()); },
       {}, true, true},
      {"links to and from the error page give one finding",
       [](App& a) {
         // The conditions on Entry differ in their value, 1 and 2, which keeps finding 3012 out of
         // this row.
         a.frame().page("Mid").link("Entry", "Error", {{"x", 1, "1"}}).link("Entry", "Mid", {{"x", 1, "2"}});
         // The default link has to come after both conditional ones, or Entry would also get 3011.
         a.link("Entry", "Exit");
         // With Entry to Error this makes two links into the error page and one out of it, yet
         // 3007 comes once. The error page's only link is conditional, and still no 3010 is
         // expected for it.
         a.link("Mid", "Error", {{"y", 1, "1"}}).link("Mid", "Exit").link("Error", "Exit", {{"z", 1, "1"}});
       },
       {{3007, E, "Error page", "The error page cannot have any links to or from it."}}},
      {"links from the exit page", [](App& a) { a.complete().link("Exit", "Entry"); },
       {{3008, E, "Exit page", "The exit page cannot have any links from it."}}},
      {"a page without its HTML file",
       [](App& a) {
         // The false leaves out the HTML file. Orders is linked from Entry and leads to Exit, so
         // the file is the one thing wrong with it.
         a.frame().page("Orders", false).link("Entry", "Orders", kSizeBig).link("Entry", "Exit").link("Orders", "Exit");
       },
       {{3009, E, "Orders", "The HTML file Orders.htm does not exist."}}},
      {"no default link",
       [](App& a) {
         // Built page by page so that the conditional link is the only one Entry has. Exit and
         // Error have no links at all and get no 3010.
         a.page("Entry").page("Exit").page("Error").entry("Entry").exit("Exit").error("Error");
         a.report("r.rpt").file("r.rpt").link("Entry", "Exit", kSizeBig);
       },
       {{3010, W, "Entry", "This page has no default link specified."}}, false, true},
      {"a default link first",
       [](App& a) { a.complete().page("Mid").link("Entry", "Mid", kSizeBig).link("Mid", "Exit"); },
       {{3011, W, "Entry",
         "This page has some links defined below the default link.  The pages associated with these links cannotr be "
         "reached."}},
       false, true},
      {"a default link last",
       [](App& a) {
         // The same links as in the row before, but with the conditional one added first. The
         // order of the link calls is the order on the page, and it alone decides whether 3011
         // appears.
         a.page("Entry").page("Exit").page("Error").page("Mid").entry("Entry").exit("Exit").error("Error");
         a.report("r.rpt").file("r.rpt").link("Entry", "Mid", kSizeBig).link("Entry", "Exit").link("Mid", "Exit");
       },
       {}, true, true},
      {"a condition three times",
       [](App& a) {
         // Three links of Entry share one condition, and that gives a single 3012, not one for
         // each pair or repeat.
         a.page("Entry").page("Exit").page("Error").page("A").page("B").entry("Entry").exit("Exit").error("Error");
         // A and B each get a default link to Exit so that neither 3010 nor 3014 is added for
         // them.
         a.report("r.rpt").file("r.rpt").link("A", "Exit").link("B", "Exit");
         // The third link goes to the error page, which brings in 3007 too; it's listed before
         // 3012. The default link at the end keeps 3010 and 3011 away.
         a.link("Entry", "A", kSizeBig).link("Entry", "B", kSizeBig).link("Entry", "Error", kSizeBig).link("Entry", "Exit");
       },
       {{3007, E, "Error page", "The error page cannot have any links to or from it."},
        {3012, W, "Entry", "This page has two or more links with the same condition (size = \"big\")."}}},
      {"two default links at the end",
       [](App& a) {
         a.page("Entry").page("Exit").page("Error").page("A").page("B").entry("Entry").exit("Exit").error("Error");
         a.report("r.rpt").file("r.rpt").link("A", "Exit").link("B", "Exit");
         // The second default link lies below the first, but this is reported as a repeated
         // condition (3012) and not as 3011. A link without a condition is written as <DEFAULT> in
         // the text.
         a.link("Entry", "A", kCountry).link("Entry", "B").link("Entry", "Exit");
       },
       {{3012, W, "Entry", "This page has two or more links with the same condition (<DEFAULT>)."}}, false, true},
      {"a page that nothing links to", [](App& a) { a.complete().page("Lonely").link("Lonely", "Exit"); },
       {{3013, E, "Lonely", "This page cannot be reached."}}},
      {"pages that cannot reach the exit page",
       [](App& a) {
         // Entry itself reaches Exit, so only the two pages of the circle are reported.
         a.page("Entry").page("Exit").page("Error").page("DeadEnd").page("Loop").entry("Entry").exit("Exit");
         a.error("Error").report("r.rpt").file("r.rpt").link("Entry", "DeadEnd", kSizeBig).link("Entry", "Exit");
         // DeadEnd and Loop link just to each other. The search for Exit has to end on this circle
         // and then report both pages.
         a.link("DeadEnd", "Loop").link("Loop", "DeadEnd");
       },
       {{3014, E, "DeadEnd", "This page cannot reach the exit page."},
        {3014, E, "Loop", "This page cannot reach the exit page."}}},
      {"a dangling link is passed over",
       [](App& a) {
         // No page is called Ghost. The link to it brings no finding, and Entry still gets to Exit
         // through Mid.
         a.page("Entry").page("Exit").page("Error").page("Mid").entry("Entry").exit("Exit").error("Error");
         a.report("r.rpt").file("r.rpt").link("Entry", "Ghost", kSizeBig).link("Entry", "Mid").link("Mid", "Exit");
       },
       {}, true, true},
      {"a link to a page name in other letter case is passed over",
       [](App& a) {
         // The first link says "exit" while the page is "Exit". Mid gives Entry a proper way to
         // the exit page regardless.
         a.page("Entry").page("Exit").page("Error").page("Mid").entry("Entry").exit("Exit").error("Error");
         a.report("r.rpt").file("r.rpt").link("Entry", "exit", kSizeBig).link("Entry", "Mid").link("Mid", "Exit");
       },
       {}, true, true},
      {"dynamos against the data source lists",
       [](App& a) {
         // Both names are found although the scratch lists spell them Sales and Stock: letter case
         // doesn't matter in the name itself.
         a.complete().dynamo("Odbc", "sales", "select 1").dynamo("Dms", "DMS:stock", "select 2");
         // It does matter in the prefix. "DMS:Archive" is looked up, and reported, as Archive,
         // whereas "dms:Stock" is taken whole as a data source name and so isn't found.
         a.dynamo("NoDms", "DMS:Archive", "").dynamo("NoOdbc", "Nowhere", "").dynamo("OtherCase", "dms:Stock", "");
         // Mine stands only in user-odbc.ini, which doesn't count as existing here. SQL without a
         // source is the warning 3016; a dynamo with neither gives nothing.
         a.dynamo("UserOnly", "Mine", "").dynamo("SqlAlone", "", "select 3").dynamo("Nothing", "", "");
       },
       {{3015, E, "NoDms", "The specified DSN or Logical Database for this dynamo does not exist (Archive)."},
        {3015, E, "NoOdbc", "The specified DSN or Logical Database for this dynamo does not exist (Nowhere)."},
        {3015, E, "OtherCase", "The specified DSN or Logical Database for this dynamo does not exist (dms:Stock)."},
        {3015, E, "UserOnly", "The specified DSN or Logical Database for this dynamo does not exist (Mine)."},
        {3016, W, "SqlAlone",
         "This dynamo has no associated DSN or Logical Database but has specified SQL.  This SQL cannot be executed."}}},
      {"script blocks without script",
       [](App& a) { a.complete().script(kCountry, "").script({}, "").script({}, "").script(kSizeBig, "print 1"); },
       {{3018, W, "Country <> UK OR Age >= 18", "This condition has no script associated with it."},
        {3018, W, "", "This condition has no script associated with it."}},
       false, true},
      {"Verify twice", [](App& a) { a.complete().report(""); },
       {{3006, W, app, "No report has been specified to run with this application."}}, false, true, false, 2},
      {"a chain of 10,000 pages",
       [](App& a) {
         a.page("Exit").page("Error").exit("Exit").error("Error").report("r.rpt").file("r.rpt");
         std::string previous;
         // The names run from P10000 to P19999. The way from the entry page to Exit is 10,000
         // links long, so a search that called itself once per link would go that deep.
         for (int i = 0; i < 10000; ++i) {
           const std::string name = "P" + std::to_string(10000 + i);
           a.page(name);
           // Only the first page has no predecessor; it becomes the entry page instead of a link
           // target.
           if (previous.empty()) {
             a.entry(name);
           } else {
             a.link(previous, name);
           }
           previous = name;
         }
         // Without this last link no page of the chain could reach Exit and each would get 3014.
         a.link(previous, "Exit");
       },
       {}, true, true},
      {"a condition the model cannot write as text fails the run",
       [](App& a) { a.complete().page("Mid").link("Mid", "Exit", {{"x", 9, "1"}}); }, {}, false, false, false, 1, true,
       true},
  };
}

// Writes the data source lists that the dynamo row relies on: one ODBC name in odbc.ini, another
// in user-odbc.ini and one logical database.
class Verifier : public modeltest::ModelServers {
 protected:
  Verifier() : ModelServers("fg_verifier") {}
  void SetUp() override {
    // A failed ASSERT in the base only leaves the base's SetUp; this check stops here as well,
    // before files are written.
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    scratch.write("odbc.ini", "[ODBC Data Sources]\nSales=SQLite3\n\n[Sales]\nDriver=SQLite3\n");
    scratch.write("user-odbc.ini", "[ODBC Data Sources]\nMine=SQLite3\n\n[Mine]\nDriver=SQLite3\n");
    scratch.write("KESTRIN.INI", "[Databases]\nStock=stock.db;LOCAL;OR;\n");
  }
  const odbcscratch::Folder& scratch = odbcscratch::folder();
};

// Reads a flag through the given getter. The start value 1 is neither VARIANT_TRUE (-1) nor
// VARIANT_FALSE (0), so a getter that leaves it untouched or writes a plain 1 fails the test.
bool flag(IFAModel* model, HRESULT (IFAModel::*getter)(VARIANT_BOOL*)) {
  VARIANT_BOOL value = 1;
  EXPECT_EQ((model->*getter)(&value), S_OK);
  EXPECT_TRUE(value == VARIANT_TRUE || value == VARIANT_FALSE);
  return value == VARIANT_TRUE;
}

// Replaces the first placeholder only; 8 is the length of "{folder}". Text without one comes back
// unchanged.
std::string replaced(std::string text, const std::string& folder) {
  const size_t at = text.find("{folder}");
  if (at != std::string::npos) text.replace(at, 8, folder);
  return text;
}

TEST_F(Verifier, RulesInTheirOrder) {
  int number = 0;
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.what);
    // A folder for each row, so a report or page file of an earlier row can't hide a missing one.
    const std::filesystem::path folder = root_ / ("app" + std::to_string(++number));
    App app(folder);
    ASSERT_NO_THROW(row.build(app));
    // Stored with its flag, so that Modified tells whether the run changed it.
    ASSERT_EQ(app.model()->put_Deployable(platform::toVariantBool(row.storedDeployable)), S_OK);
    ASSERT_EQ(app.model()->Store(modeltest::Bstr((folder / "app.fgm").string())), S_OK);
    ASSERT_FALSE(flag(app.model(), &IFAModel::get_Modified));

    clsModelVerifier verifier;
    verifier.IgnoreWarnings(row.ignoreWarnings);
    // Sets the known state that the pointer must have again after the run, whether it returns or
    // throws.
    ASSERT_TRUE(platform::setScreenMousePointer(platform::mousepointer::kDefault));
    // Here the model can't turn operator 9 into text. The exception must leave the pointer
    // restored and the stored flag as it was, with the model unmodified.
    if (row.fails) {
      EXPECT_THROW(verifier.Verify(app.model(), folder.string()), std::runtime_error);
      EXPECT_EQ(platform::screenMousePointer(), platform::mousepointer::kDefault) << "the pointer comes back";
      EXPECT_EQ(flag(app.model(), &IFAModel::get_Deployable), row.storedDeployable);
      EXPECT_FALSE(flag(app.model(), &IFAModel::get_Modified));
      continue;
    }
    // Starts as the opposite of what's expected, so the check can't pass unless Verify has
    // supplied the value.
    bool result = !row.verify;
    for (int run = 0; run < row.runs; ++run) result = verifier.Verify(app.model(), folder.string());
    EXPECT_EQ(result, row.verify);
    EXPECT_EQ(platform::screenMousePointer(), platform::mousepointer::kDefault) << "the pointer comes back";
    EXPECT_EQ(verifier.IsDeployable(), row.deployable);
    EXPECT_EQ(verifier.IgnoreWarnings(), row.ignoreWarnings);
    EXPECT_EQ(flag(app.model(), &IFAModel::get_Deployable), row.deployable);
    // Modified may be set only if the flag really changed: true to false for the empty model, but
    // not for true to true.
    EXPECT_EQ(flag(app.model(), &IFAModel::get_Modified), row.deployable != row.storedDeployable);

    std::vector<std::string> found, expected;
    for (const auto& finding : verifier.ModelErrors()) {
      // Both lists become lines of the form "id severity [context] text", so one comparison covers
      // content and order and a failure prints readably.
      found.push_back(std::to_string(finding->HelpID) + " " + std::to_string(finding->Severity) + " [" +
                      finding->Context + "] " + finding->ErrorText);
    }
    for (const Expected& finding : row.findings) {
      expected.push_back(std::to_string(finding.id) + " " + std::to_string(finding.severity) + " [" + finding.context +
                         "] " + replaced(finding.text, folder.string()));
    }
    EXPECT_EQ(found, expected);
  }
}

// The findings collection keeps the order of adding and never two that are the same.
TEST(VerifyErrors, SameFindingsAreKeptOnceAndKeysFindThem) {
  clsModelVerifyErrors errors;
  const auto first = errors.Add(2, "Text", "Page", 3013);
  // Adding an equal finding gives back the object already held. This is why the two script blocks
  // without a condition in the table lead to one finding.
  EXPECT_EQ(errors.Add(2, "Text", "Page", 3013), first);
  const auto other = errors.Add(2, "Text", "page", 3013, "k");
  EXPECT_NE(other, first) << "letter case of the context counts";
  // Severity and id count too, so this and the next Add make four distinct findings.
  errors.Add(1, "Text", "Page", 3013);
  errors.Add(2, "Text", "Page", 3014);
  EXPECT_EQ(errors.Count(), 4);
  EXPECT_EQ(errors.Item("k"), other);
  // Positions start at 1; with four entries, 5 is past the end.
  EXPECT_EQ(errors.Item(1), first);
  EXPECT_THROW(errors.Item(5), std::out_of_range);
  // The finding is new but its key is taken. The refused call must add nothing, which the count of
  // 3 further down depends on.
  EXPECT_THROW(errors.Add(2, "Else", "Page", 3013, "k"), std::invalid_argument);

  errors.Remove(1);
  // The finding is still read through first after its removal, so what Add returned must outlive
  // the entry in the collection.
  EXPECT_FALSE(errors.Exists(*first));
  EXPECT_NE(errors.Add(2, "Text", "Page", 3013), first) << "a removed finding may be added again";
  errors.Remove("k");
  // Four, less the first, plus the one added again, less "k".
  EXPECT_EQ(errors.Count(), 3);
  EXPECT_THROW(errors.Remove("k"), std::out_of_range);
  errors.Clear();
  EXPECT_EQ(errors.Count(), 0);
  EXPECT_FALSE(errors.Exists(*other));
}

// Same set-up under a suite name of its own.
class Editors : public Verifier {};

// The editors the designer installs verify for real; without the shell's application object their
// windows report themselves missing.
TEST_F(Editors, TheInstalledEditorsVerify) {
  // Replaces the editors for the whole process, so the test has to put them back at the end.
  clsDesignerEditors::Install();
  std::unique_ptr<IModelVerifier> verifier = DesignerEditors().NewModelVerifier();
  ASSERT_NE(dynamic_cast<clsModelVerifier*>(verifier.get()), nullptr);
  {
    App app(root_ / "app");
    app.complete();
    EXPECT_TRUE(verifier->Verify(app.model(), app.folder().string()));
    // Set through the interface, it must reach the real verifier: the empty report path below
    // would otherwise give 3006 and a false result.
    verifier->IgnoreWarnings(true);
    app.report("");
    EXPECT_TRUE(verifier->Verify(app.model(), app.folder().string()));
  }

  // No application object was given.
  auto user = std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  // The scripted boxes record each dialog instead of showing it; both calls below get a null
  // application object.
  platform::msgbox::setBackend(user);
  EXPECT_EQ(DesignerEditors().AppVerifyDisplay(nullptr, *verifier, true), 2);
  EXPECT_EQ(DesignerEditors().PagePropertiesDisplay(nullptr, "Entry"), 0);
  EXPECT_EQ(user->forms.size(), 2u) << "each says so in the error dialog";
  platform::msgbox::setBackend(nullptr);
  // The verifier came from the installed editors and is released before they are.
  verifier.reset();
  SetDesignerEditors(nullptr);
}

}  // namespace
