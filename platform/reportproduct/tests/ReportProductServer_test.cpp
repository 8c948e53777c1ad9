// The automation objects, in this process and through the local server program.
#include <stdlib.h>

#include <gtest/gtest.h>

#include "DispatchCall.h"
#include "ReportTestFixture.h"
#include "platform/registry.h"
#include "platform/reportproduct/ReportCatalog.h"
#include "platform/reportproduct/ReportProductServer.h"

namespace {

using platform::Registry;

// Exercises the report automation objects through late-bound calls by name, first inside the test
// process and then in a separate server process found through the registry. The usual path runs
// from the application object to an open catalog, a report, a script, the query and a PDF
// publisher, and fullRun takes it in that order for both settings. Failures are read from the
// exception details of a call, whereas refused script commands come back in a by-reference string.
// All tests share a registry folder set through the environment, which the child programs use as
// well.
class ReportProductServerTest : public ReportTestFixture {
 protected:
  // The base class runs first because the registry path is built from folder_. The variable must
  // be set before COM starts or a child program is launched, so that both sides use this test's
  // own registry.
  void SetUp() override {
    ReportTestFixture::SetUp();
    setenv("FIELDGATE_REGISTRY_DIR", (folder_ + "/registry").c_str(), 1);
    prepareChildSanitizers();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  // Undoes SetUp in reverse, so COM shuts down while the registry folder is still set.
  void TearDown() override {
    CoUninitialize();
    unsetenv("FIELDGATE_REGISTRY_DIR");
  }

  // Needs no registration. The caller owns the returned reference and must release it.
  static IDispatch* inProcess() {
    IDispatch* app = nullptr;
    EXPECT_EQ(platform::createReportProductApplication(&app), S_OK);
    return app;
  }
  // The arguments go by position: catalog, user class and its password, then the database user and
  // password, then a flag. The result is returned unchecked so that tests of failures can examine
  // it.
  static CallResult openCatalog(IDispatch* app, const std::string& catalog, const std::string& userClass = "",
                                const std::string& password = "") {
    return invoke(app, "OpenCatalog",
                  {textArg(catalog), textArg(userClass), textArg(password), textArg("dbuser"), textArg("dbpass"),
                   boolArg(true)},
                  nullptr);
  }
  static IDispatch* openReport(IDispatch* app, const std::string& report) {
    platform::Variant result;
    const CallResult call = invoke(app, "OpenReportNoExecute", {textArg(report)}, &result);
    EXPECT_EQ(call.hr, S_OK) << call.description;
    if (result->vt != VT_DISPATCH) return nullptr;
    IDispatch* out = result->pdispVal;
    // The variant holds its own reference to the report. This one belongs to the caller and keeps
    // the report alive once the variant is gone.
    out->AddRef();
    return out;
  }
  // RunScript with the error text by reference, empty on entry.
  static CallResult runScript(IDispatch* report, const std::string& script, std::string& errorText, bool& ran) {
    // The called side may free this string and put another in its place, so the variable is read
    // and freed only after the call. The variant merely points to it and must not be cleared as an
    // owner.
    BSTR text = SysAllocString(u"");
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_BSTR;
    byRef.pbstrVal = &text;
    platform::Variant result;
    const CallResult call = invoke(report, "RunScript", {textArg(script), byRef}, &result);
    errorText = platform::fromBstr(text);
    SysFreeString(text);
    // A COM true is -1, not 1, so any nonzero value counts, and a result of another type counts as
    // not run.
    ran = result->vt == VT_BOOL && result->boolVal != 0;
    return call;
  }

  // The whole run of the report server over app; returns the PDF's text.
  std::string fullRun(IDispatch* app, const std::string& script) {
    // Both files must exist before the call for the catalog: the report names sales.cat, and
    // canonical() below fails on a missing file.
    const std::string report = salesReport();
    salesCatalog();
    platform::Variant catalog;
    CallResult call = invoke(app, "GetCatalogForReport", {textArg(report)}, &catalog);
    EXPECT_EQ(call.hr, S_OK) << call.description;
    EXPECT_EQ(catalog->vt, VT_BSTR);
    EXPECT_EQ(platform::fromBstr(catalog->bstrVal), std::filesystem::canonical(folder_ + "/sales.cat").string());
    call = openCatalog(app, platform::fromBstr(catalog->bstrVal));
    EXPECT_EQ(call.hr, S_OK) << call.description;
    IDispatch* rep = openReport(app, report);
    // Without a report the remaining calls have no target. The empty text then fails the caller's
    // searches for expected words.
    if (rep == nullptr) return std::string();
    std::string errors;
    bool ran = false;
    EXPECT_EQ(runScript(rep, script, errors, ran).hr, S_OK);
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(ran);
    // The script only changes the report's settings; this call fetches the rows that the PDF will
    // show.
    EXPECT_EQ(invoke(rep, "Reexecute", {}, nullptr).hr, S_OK);
    platform::Variant publisher;
    EXPECT_EQ(invoke(rep, "PublishPDF", {}, &publisher).hr, S_OK);
    EXPECT_EQ(publisher->vt, VT_DISPATCH);
    const std::string pdf = folder_ + "/fgReport0.pdf";
    if (publisher->vt == VT_DISPATCH) {
      call = invoke(publisher->pdispVal, "Publish", {textArg(pdf)}, nullptr);
      EXPECT_EQ(call.hr, S_OK) << call.description;
    }
    // The report is closed before the application quits, and its reference is released after both.
    // The application's reference stays with the caller.
    EXPECT_EQ(invoke(rep, "CloseReport", {}, nullptr).hr, S_OK);
    EXPECT_EQ(invoke(app, "Quit", {}, nullptr).hr, S_OK);
    rep->Release();
    EXPECT_EQ(qpdfCheck(pdf), 0);
    return pdfText(pdf);
  }

  // The two blocks work on one report: South rows only, with amount added and sorted ascending.
  // Plums, the smaller amount, must therefore come before Apples with 200.
  static constexpr const char* kScript =
      "'##1\r\nGetQuery().AndFilterBy(\"region = 'South'\")\r\nGetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
      "'##2\r\nGetQuery().SortBy(\"amount\", \"Ascending\")\r\n";
};

TEST_F(ReportProductServerTest, InProcessRunPublishesTheSelectedRows) {
  IDispatch* app = inProcess();
  ASSERT_NE(app, nullptr);
  const std::string text = fullRun(app, kScript);
  app->Release();
  EXPECT_LT(text.find("Plums"), text.find("Apples")) << text;
  // The amount 200 appears only if the column added by the script reached the PDF, and the missing
  // North shows that the filter did.
  EXPECT_NE(text.find("200"), std::string::npos);
  EXPECT_EQ(text.find("North"), std::string::npos);
}

TEST_F(ReportProductServerTest, SignOnFailuresAreTheirOwnCode) {
  // Produces a complete catalog line with the password in stored form, ready to be placed in the
  // file.
  const std::string passwordLine = platform::ReportCatalog::newPasswordLine("open sesame");
  const std::string catalog = salesCatalog("userclass=Managers\n" + passwordLine + "\n");
  const std::string broken = write("broken.cat", "datasource=Sales\npassword=plain\n");
  // A wrong class and a wrong password give the same message, so the caller cannot tell which one
  // failed. Class names ignore case, as "managers" is accepted, but passwords do not, as "open
  // sesamE" is refused. Unreadable or malformed catalogs give the general E_FAIL instead of the
  // sign-on code.
  const struct {
    std::string catalog, userClass, password;
    HRESULT scode;
    std::string description;
  } cases[] = {
      {catalog, "", "", platform::kReportSignOnFailed, "The catalog needs a sign-on."},
      {catalog, "Managers", "", platform::kReportSignOnFailed, "The user class or its password is wrong."},
      {catalog, "Managers", "open sesamE", platform::kReportSignOnFailed, "The user class or its password is wrong."},
      {catalog, "Clerks", "open sesame", platform::kReportSignOnFailed, "The user class or its password is wrong."},
      {catalog, "managers", "open sesame", S_OK, ""},
      {broken, "", "", E_FAIL, broken + ": line 2: the password must be stored as sha256:<salt>:<hash>"},
      {folder_ + "/none.cat", "", "", E_FAIL, "cannot read the catalog file " + folder_ + "/none.cat"},
  };
  for (const auto& c : cases) {
    // A new application for each case keeps an earlier sign-on from affecting a later one.
    IDispatch* app = inProcess();
    const CallResult call = openCatalog(app, c.catalog, c.userClass, c.password);
    if (c.scode == S_OK) {
      EXPECT_EQ(call.hr, S_OK) << c.userClass << " " << call.description;
    } else {
      // The call itself returns only the general exception code. The specific one travels in the
      // exception details, as scode.
      EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(call.scode, c.scode) << c.userClass;
      EXPECT_EQ(call.description, c.description);
      EXPECT_EQ(call.description.find("sesame"), std::string::npos);
    }
    app->Release();
  }
}

TEST_F(ReportProductServerTest, MisuseGivesDescribedFailures) {
  IDispatch* app = inProcess();
  const std::string report = salesReport();
  salesCatalog();
  const std::string other = write("other.cat", "datasource=Sales\n");
  platform::Variant result;
  CallResult call = invoke(app, "OpenReportNoExecute", {textArg(report)}, &result);
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(call.description, "No catalog is open.");
  // Asking for a report's catalog works before any catalog is open, so the failure here concerns
  // the missing report file.
  call = invoke(app, "GetCatalogForReport", {textArg(folder_ + "/none.rep")}, &result);
  EXPECT_EQ(call.description, "cannot read the report file " + folder_ + "/none.rep");

  // This catalog names the same data source, yet the report is refused: what counts is the catalog
  // file, not the source behind it.
  ASSERT_EQ(openCatalog(app, other).hr, S_OK);
  call = invoke(app, "OpenReportNoExecute", {textArg(report)}, &result);
  EXPECT_EQ(call.description, "The report belongs to another catalog.");

  // The extra "./" makes the path differ as text from the one the report leads to, and the report
  // must still open. Opening this catalog also takes the place of the previous one.
  ASSERT_EQ(openCatalog(app, folder_ + "/./sales.cat").hr, S_OK);
  IDispatch* rep = openReport(app, report);
  ASSERT_NE(rep, nullptr);
  std::string errors;
  bool ran = true;
  EXPECT_EQ(runScript(rep, "'##4\r\n\r\nGetQuery().AddColumn(\"secret\", \"x\")\r\n", errors, ran).hr, S_OK);
  EXPECT_EQ(errors, "4,2,258,AddColumn\n");
  EXPECT_FALSE(ran);

  platform::Variant publisher;
  ASSERT_EQ(invoke(rep, "PublishPDF", {}, &publisher).hr, S_OK);
  call = invoke(publisher->pdispVal, "Publish", {textArg("")}, nullptr);
  EXPECT_EQ(call.description, "No PDF file name was given.");
  // Publishing without Reexecute runs the query first.
  EXPECT_EQ(invoke(publisher->pdispVal, "Publish", {textArg(folder_ + "/direct.pdf")}, nullptr).hr, S_OK);
  // Figs is among the unfiltered rows, so the query did run and the refused command left the
  // report usable.
  EXPECT_NE(pdfText(folder_ + "/direct.pdf").find("Figs"), std::string::npos);

  EXPECT_EQ(invoke(rep, "CloseReport", {}, nullptr).hr, S_OK);
  // The reference is still held, so the object exists after closing but answers with a described
  // failure.
  call = invoke(rep, "Reexecute", {}, nullptr);
  EXPECT_EQ(call.description, "The report is closed.");
  rep->Release();
  app->Release();
}

TEST_F(ReportProductServerTest, LocalServerRegisteredUnderTheProgramIdentifier) {
  const std::string progId = "KestrinTablon.Application.fg1";
  // Put in front of a shell command, this sets the registry folder for the program started there.
  // The trailing space separates it from the program's path.
  const std::string registry = "FIELDGATE_REGISTRY_DIR='" + folder_ + "/registry' ";
  ASSERT_EQ(std::system((registry + FG_REPPROD_PROGRAM + " -register " + progId).c_str()), 0);
  std::string command;
  // The empty value name reads the key's default value, where COM looks for the server's command
  // line. The path is stored in quotes so that spaces in it would not split it.
  ASSERT_EQ(Registry::queryString(Registry::Hive::ClassesRoot,
                                  "CLSID\\" + platform::guidToString(platform::CLSID_ReportProductApplication) +
                                      "\\LocalServer32",
                                  "", command),
            Registry::Success);
  EXPECT_EQ(command, std::string("\"") + FG_REPPROD_PROGRAM + "\"");

  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(platform::utf8ToUtf16(progId).c_str(), &clsid), S_OK);
  EXPECT_EQ(clsid, platform::CLSID_ReportProductApplication);
  IDispatch* app = nullptr;
  // Asking for a local server alone rules out an in-process object, so the calls below cross a
  // process boundary.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&app)), S_OK);
  const std::string text = fullRun(app, kScript);
  EXPECT_LT(text.find("Plums"), text.find("Apples")) << text;
  // A sign-on failure keeps its code across the process boundary.
  const std::string guarded =
      write("guarded.cat", "datasource=Sales\nuserclass=M\n" + platform::ReportCatalog::newPasswordLine("pw") + "\n");
  // fullRun has already called Quit, but the reference held here keeps the application answering
  // until it is released.
  const CallResult call = openCatalog(app, guarded, "M", "nope");
  EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(call.scode, platform::kReportSignOnFailed);
  app->Release();

  ASSERT_EQ(std::system((registry + FG_REPPROD_PROGRAM + " -unregister " + progId).c_str()), 0);
  // With the identifier gone the lookup must fail, which shows that unregistering removed it from
  // the same registry.
  EXPECT_EQ(CLSIDFromProgID(platform::utf8ToUtf16(progId).c_str(), &clsid), CO_E_CLASSSTRING);
}

TEST_F(ReportProductServerTest, UnregisteringOneIdentifierKeepsTheOthers) {
  const std::string registry = "FIELDGATE_REGISTRY_DIR='" + folder_ + "/registry' ";
  // Returns the raw status of std::system, where 0 means that the program ran and exited with 0.
  const auto program = [&](const std::string& arguments) {
    return std::system((registry + FG_REPPROD_PROGRAM + " " + arguments).c_str());
  };
  const std::string classKey = "CLSID\\" + platform::guidToString(platform::CLSID_ReportProductApplication);
  // Finding the identifier is not enough: it must also lead to this application's class.
  const auto classOf = [](const std::string& progId) {
    CLSID clsid = GUID_NULL;
    return CLSIDFromProgID(platform::utf8ToUtf16(progId).c_str(), &clsid) == S_OK &&
           clsid == platform::CLSID_ReportProductApplication;
  };
  const auto serverKept = [&] {
    std::string command;
    return Registry::queryString(Registry::Hive::ClassesRoot, classKey + "\\LocalServer32", "", command) ==
           Registry::Success;
  };
  // Both identifiers lead to the same class, so its server entry is shared and must outlast the
  // removal of either one alone.
  ASSERT_EQ(program("-register KestrinTablon.Application.one"), 0);
  ASSERT_EQ(program("-register KestrinTablon.Application.two"), 0);
  // Another program's identifier that happens to be named.
  ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, "Other.Application\\CLSID", "", "{00000000-0000-0000-0000-000000000001}"),
            Registry::Success);

  ASSERT_EQ(program("-unregister KestrinTablon.Application.two"), 0);
  EXPECT_FALSE(classOf("KestrinTablon.Application.two"));
  EXPECT_TRUE(classOf("KestrinTablon.Application.one"));
  EXPECT_TRUE(serverKept());
  // The class key names one of its identifiers. After "two" is removed, it must name the one that
  // remains.
  std::string named;
  EXPECT_EQ(Registry::queryString(Registry::Hive::ClassesRoot, classKey, "ProgID", named), Registry::Success);
  EXPECT_EQ(named, "KestrinTablon.Application.one");

  // This identifier leads to another class, so it is left in place. The program still exits with
  // 0, and the shared server entry stays.
  ASSERT_EQ(program("-unregister Other.Application"), 0);
  EXPECT_EQ(Registry::keyExists(Registry::Hive::ClassesRoot, "Other.Application"), Registry::Success);
  EXPECT_TRUE(serverKept());

  ASSERT_EQ(program("-unregister KestrinTablon.Application.one"), 0);
  EXPECT_FALSE(classOf("KestrinTablon.Application.one"));
  // Removing the last identifier takes the whole class key with it, since no name leads to the
  // server any more.
  EXPECT_EQ(Registry::keyExists(Registry::Hive::ClassesRoot, classKey), Registry::FileNotFound);
}

TEST_F(ReportProductServerTest, ProgramUsageAndPasswordLines) {
  // std::system returns a wait status, from which the exit code must be extracted. Started without
  // arguments, the program exits with 1.
  EXPECT_EQ(WEXITSTATUS(std::system((std::string(FG_REPPROD_PROGRAM) + " 2>/dev/null").c_str())), 1);
  // The password comes through standard input. echo adds a newline, which must not count as part
  // of it, because the sign-on below succeeds with "top secret" alone.
  const std::string line = run("echo 'top secret' | " + std::string(FG_REPPROD_PROGRAM) + " -hash-password");
  platform::ReportCatalog catalog;
  std::string error;
  // Parsing the printed line as part of a catalog shows that it can be pasted into a file
  // unchanged.
  ASSERT_TRUE(platform::ReportCatalog::parse("datasource=S\nuserclass=U\n" + line, catalog, error)) << error;
  EXPECT_TRUE(catalog.signOnAccepted("U", "top secret"));
  EXPECT_EQ(line.find("top secret"), std::string::npos);
}

}  // namespace
