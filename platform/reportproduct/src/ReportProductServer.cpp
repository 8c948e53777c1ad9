/*
 * Serves reports to COM automation clients through three objects: an application, a report and a
 * publisher. The client opens a catalog first, which fixes the connection string, then opens a
 * report of that catalog, may run scripts on it or execute it, and asks it for a publisher that
 * writes the PDF. Report and publisher share one OpenReport, so changes made through the report
 * show in what is published. The functions at the end create the application object and keep its
 * registry entries.
 */
#include "platform/reportproduct/ReportProductServer.h"

#include <strings.h>

#include <filesystem>
#include <memory>

#include "platform/com/bstr.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/errorinfo.h"
#include "platform/com/objectbase.h"
#include "platform/registry.h"
#include "platform/reportproduct/ReportCatalog.h"
#include "platform/reportproduct/ReportFile.h"
#include "platform/reportproduct/ReportModel.h"
#include "platform/reportproduct/ReportPdfWriter.h"

FG_COM_SERVER_MODULE()

namespace platform {

// The registry entries are written and recognised under this identifier, and fail names it as the
// source of errors.
const CLSID CLSID_ReportProductApplication = {
    0x3D0B7A52, 0x6E1F, 0x4C38, {0x9B, 0x41, 0x5A, 0x72, 0xE0, 0x13, 0xC6, 0x01}};

namespace {

const IID IID_IReportProductApplication = {
    0x3D0B7A52, 0x6E1F, 0x4C38, {0x9B, 0x41, 0x5A, 0x72, 0xE0, 0x13, 0xC6, 0x02}};
const IID IID_IReportProductReport = {0x3D0B7A52, 0x6E1F, 0x4C38, {0x9B, 0x41, 0x5A, 0x72, 0xE0, 0x13, 0xC6, 0x03}};
const IID IID_IReportProductPublisher = {
    0x3D0B7A52, 0x6E1F, 0x4C38, {0x9B, 0x41, 0x5A, 0x72, 0xE0, 0x13, 0xC6, 0x04}};

// The dispatch tables below bind to these methods by member pointer, so a changed signature needs
// a matching change in its parameter table and result type.
class IReportProductApplication : public IDispatch {
 public:
  virtual HRESULT GetCatalogForReport(BSTR reportPath, BSTR* catalogPath) = 0;
  virtual HRESULT OpenCatalog(BSTR catalogPath, BSTR userClass, BSTR userClassPassword, BSTR databaseUserId,
                              BSTR databasePassword, VARIANT_BOOL flag) = 0;
  virtual HRESULT OpenReportNoExecute(BSTR reportPath, IDispatch** report) = 0;
  virtual HRESULT Quit() = 0;
};

class IReportProductReport : public IDispatch {
 public:
  virtual HRESULT RunScript(BSTR script, BSTR* errorText, VARIANT_BOOL* ran) = 0;
  virtual HRESULT Reexecute() = 0;
  virtual HRESULT PublishPDF(IDispatch** publisher) = 0;
  virtual HRESULT CloseReport() = 0;
};

class IReportProductPublisher : public IDispatch {
 public:
  virtual HRESULT Publish(BSTR pdfPath) = 0;
};

constexpr uint16_t kIn = PARAMFLAG_FIN;
const DispParam kPathParam[] = {{"path", VT_BSTR, kIn, nullptr}};
// Listed in the order of the method's arguments. The last may be left out and then counts as -1,
// which is VARIANT_TRUE.
const DispParam kOpenCatalogParams[] = {{"catalog", VT_BSTR, kIn, nullptr},
                                        {"userClass", VT_BSTR, kIn, nullptr},
                                        {"userClassPassword", VT_BSTR, kIn, nullptr},
                                        {"databaseUserId", VT_BSTR, kIn, nullptr},
                                        {"databasePassword", VT_BSTR, kIn, nullptr},
                                        {"flag", VT_BOOL, kIn | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT, "-1"}};
// errorText goes both ways: the client passes a string variable by reference and RunScript
// replaces its content.
const DispParam kRunScriptParams[] = {{"script", VT_BSTR, kIn, nullptr},
                                      {"errorText", VT_BYREF | VT_BSTR, kIn | PARAMFLAG_FOUT, nullptr}};

using App = IReportProductApplication;
using Rep = IReportProductReport;
using Pub = IReportProductPublisher;

// The numbers are the dispatch identifiers by which clients call, so an existing one should keep
// its method. They need to be unique only within one table. The result type stands for the
// method's last pointer argument, and VT_EMPTY marks a method that has none.
const DispMember kAppMembers[] = {
    {"GetCatalogForReport", 1, DISPATCH_METHOD, kPathParam, VT_BSTR, false, "method GetCatalogForReport",
     dispThunk<&App::GetCatalogForReport>},
    {"OpenCatalog", 2, DISPATCH_METHOD, kOpenCatalogParams, VT_EMPTY, false, "method OpenCatalog",
     dispThunk<&App::OpenCatalog>},
    {"OpenReportNoExecute", 3, DISPATCH_METHOD, kPathParam, VT_DISPATCH, false, "method OpenReportNoExecute",
     dispThunk<&App::OpenReportNoExecute>},
    {"Quit", 4, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Quit", dispThunk<&App::Quit>},
};
const DispMember kReportMembers[] = {
    {"RunScript", 1, DISPATCH_METHOD, kRunScriptParams, VT_BOOL, false, "method RunScript",
     dispThunk<&Rep::RunScript>},
    {"Reexecute", 2, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Reexecute", dispThunk<&Rep::Reexecute>},
    {"PublishPDF", 3, DISPATCH_METHOD, {}, VT_DISPATCH, false, "method PublishPDF", dispThunk<&Rep::PublishPDF>},
    {"CloseReport", 4, DISPATCH_METHOD, {}, VT_EMPTY, false, "method CloseReport", dispThunk<&Rep::CloseReport>},
};
const DispMember kPublisherMembers[] = {
    {"Publish", 1, DISPATCH_METHOD, kPathParam, VT_EMPTY, false, "method Publish", dispThunk<&Pub::Publish>},
};
const DispInterface kAppTable = {"IReportProductApplication", &IID_IReportProductApplication,
                                 "Report Product Application Interface", kAppMembers};
const DispInterface kReportTable = {"IReportProductReport", &IID_IReportProductReport,
                                    "Report Product Report Interface", kReportMembers};
const DispInterface kPublisherTable = {"IReportProductPublisher", &IID_IReportProductPublisher,
                                       "Report Product PDF Publisher Interface", kPublisherMembers};

// Leaves the text as COM error information and returns the code, so a method can report and return
// in one statement. Sign-on failures pass their own code, by which a client can tell them from
// E_FAIL.
HRESULT fail(const IID& iid, const std::string& text, HRESULT hr = E_FAIL) {
  reportErrorInfo(CLSID_ReportProductApplication, iid, text);
  return hr;
}

// Brings different spellings of one file to the same string, so that catalog paths can be compared
// as text. Links are resolved as far as the path exists and the rest is only tidied:
// /data/./old/../a becomes /data/a if old is no link. When the file system gives an error the
// whole path is just tidied.
std::string normalPath(const std::string& path) {
  std::error_code ignored;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(path), ignored);
  if (p.empty()) p = std::filesystem::path(path).lexically_normal();
  return p.string();
}

// What a report and its publisher share: the model and where its data comes from.
struct OpenReport {
  OpenReport(ReportFile file, std::string connection) : model(std::move(file)), connectionString(std::move(connection)) {}
  ReportModel model;
  std::string connectionString;
  // Looked at by the report's methods but not by CPublisher, so a publisher obtained before
  // CloseReport can still write its file.
  bool closed = false;
};

// Holds a share of the OpenReport, so the model stays alive even if the client lets go of the
// report first.
class CPublisher : public ObjectRoot<SingleThreaded>, public DispatchImpl<IReportProductPublisher> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CPublisher(std::shared_ptr<OpenReport> report) : DispatchImpl(kPublisherTable), report_(std::move(report)) {}
  // COM tells objects apart by their IUnknown pointer, so the same address has to be given for it
  // at every request.
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IReportProductPublisher)
      return static_cast<IReportProductPublisher*>(this);
    return nullptr;
  }
  HRESULT Publish(BSTR pdfPath) override {
    const std::string path = fromBstr(pdfPath);
    if (path.empty()) return fail(IID_IReportProductPublisher, "No PDF file name was given.");
    std::string error;
    // A report is opened without running its query, so the first Publish may have to do it. Once
    // the model counts as executed, its present rows are drawn without asking the database again.
    if (!report_->model.executed() && !report_->model.execute(report_->connectionString, error))
      return fail(IID_IReportProductPublisher, error);
    if (!ReportPdfWriter::write(report_->model, path, error)) return fail(IID_IReportProductPublisher, error);
    return S_OK;
  }

 private:
  std::shared_ptr<OpenReport> report_;
};

class CReport : public ObjectRoot<SingleThreaded>, public DispatchImpl<IReportProductReport> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CReport(std::shared_ptr<OpenReport> report) : DispatchImpl(kReportTable), report_(std::move(report)) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IReportProductReport)
      return static_cast<IReportProductReport*>(this);
    return nullptr;
  }
  // There are three outcomes. A clean run gives true and an empty errorText; a script with
  // complaints still returns S_OK, but with false and the complaints in errorText; a failure that
  // yields no such lines becomes a COM error, and errorText is left alone.
  HRESULT RunScript(BSTR script, BSTR* errorText, VARIANT_BOOL* ran) override {
    if (report_->closed) return fail(IID_IReportProductReport, "The report is closed.");
    std::string lines;
    std::string error;
    const bool ok = report_->model.runScript(ReportModel::defaultParserPath(), fromBstr(script), lines, error);
    if (!ok && lines.empty()) return fail(IID_IReportProductReport, error);
    // The incoming string of an in-out argument is the method's to free; overwriting the pointer
    // without this would leak it.
    SysFreeString(*errorText);
    *errorText = toBstr(lines);
    *ran = toVariantBool(ok && lines.empty());
    return S_OK;
  }
  // Runs the query whether or not it has run before, unlike Publish, which is how a client gets
  // fresh rows.
  HRESULT Reexecute() override {
    if (report_->closed) return fail(IID_IReportProductReport, "The report is closed.");
    std::string error;
    if (!report_->model.execute(report_->connectionString, error)) return fail(IID_IReportProductReport, error);
    return S_OK;
  }
  // Writes nothing yet: the file is made when the client calls Publish on the object returned
  // here.
  HRESULT PublishPDF(IDispatch** publisher) override {
    if (report_->closed) return fail(IID_IReportProductReport, "The report is closed.");
    ComObject<CPublisher>* made = nullptr;
    const HRESULT hr = makeObject<CPublisher>(&made, report_);
    if (FAILED(hr)) return hr;
    *publisher = made;
    return S_OK;
  }
  HRESULT CloseReport() override {
    // Only sets the mark, so a second call does no harm. The model is freed when the last object
    // sharing it goes.
    report_->closed = true;
    return S_OK;
  }

 private:
  std::shared_ptr<OpenReport> report_;
};

class CReportProductApplication : public ObjectRoot<SingleThreaded>, public DispatchImpl<IReportProductApplication> {
 public:
  static constexpr bool allowsAggregation = false;
  CReportProductApplication() : DispatchImpl(kAppTable) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IReportProductApplication)
      return static_cast<IReportProductApplication*>(this);
    return nullptr;
  }

  // Works without an open catalog, so a client can ask which catalog a report needs and pass the
  // answer to OpenCatalog. The path is normalised in the same way there.
  HRESULT GetCatalogForReport(BSTR reportPath, BSTR* catalogPath) override {
    ReportFile report;
    std::string error;
    if (!ReportFile::read(fromBstr(reportPath), report, error)) return fail(IID_IReportProductApplication, error);
    *catalogPath = toBstr(normalPath(report.catalogPath));
    return S_OK;
  }

  // The members are set only after every check has passed, so a failed call leaves the catalog
  // opened before it in force. The unnamed flag has no effect.
  HRESULT OpenCatalog(BSTR catalogPath, BSTR userClass, BSTR userClassPassword, BSTR databaseUserId,
                      BSTR databasePassword, VARIANT_BOOL) override {
    ReportCatalog catalog;
    std::string error;
    const std::string path = normalPath(fromBstr(catalogPath));
    if (!ReportCatalog::read(path, catalog, error)) return fail(IID_IReportProductApplication, error);
    const std::string givenClass = fromBstr(userClass);
    // Tested ahead of the password so that a missing sign-on gets its own message, though the code
    // is the same as for a wrong one.
    if (catalog.wantsSignOn() && givenClass.empty())
      return fail(IID_IReportProductApplication, "The catalog needs a sign-on.", kReportSignOnFailed);
    // Also asked when the catalog wants no sign-on; the catalog decides what it accepts then.
    if (!catalog.signOnAccepted(givenClass, fromBstr(userClassPassword)))
      return fail(IID_IReportProductApplication, "The user class or its password is wrong.", kReportSignOnFailed);
    catalogPath_ = path;
    connectionString_ =
        ReportModel::connectionString(catalog.dataSource, fromBstr(databaseUserId), fromBstr(databasePassword));
    return S_OK;
  }

  // Needs a successful OpenCatalog first, because the report takes its connection string from
  // there.
  HRESULT OpenReportNoExecute(BSTR reportPath, IDispatch** out) override {
    if (catalogPath_.empty()) return fail(IID_IReportProductApplication, "No catalog is open.");
    ReportFile report;
    std::string error;
    if (!ReportFile::read(fromBstr(reportPath), report, error)) return fail(IID_IReportProductApplication, error);
    // Both sides went through normalPath, so a relative or linked spelling of the open catalog
    // still matches.
    if (normalPath(report.catalogPath) != catalogPath_)
      return fail(IID_IReportProductApplication, "The report belongs to another catalog.");
    std::shared_ptr<OpenReport> open;
    // No exception may cross a COM method, so a failed allocation is turned into a result code.
    // The report gets its own copy of the connection string; a later OpenCatalog does not redirect
    // it.
    try {
      open = std::make_shared<OpenReport>(std::move(report), connectionString_);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    ComObject<CReport>* made = nullptr;
    const HRESULT hr = makeObject<CReport>(&made, open);
    if (FAILED(hr)) return hr;
    *out = made;
    return S_OK;
  }

  // The process ends when the client lets go of its last object.
  HRESULT Quit() override {
    // With the path empty, OpenReportNoExecute refuses until a catalog is opened again. Reports
    // already open go on working with their own copies.
    catalogPath_.clear();
    connectionString_.clear();
    return S_OK;
  }

 private:
  // Empty means that no catalog is open; set and cleared together with connectionString_.
  std::string catalogPath_;
  std::string connectionString_;
};

}  // namespace

HRESULT createReportProductApplication(IDispatch** out) {
  return createObject<CReportProductApplication>(IID_IDispatch, reinterpret_cast<void**>(out));
}

HRESULT reportProductClassFactory(IClassFactory** out) {
  return classFactoryOf<CReportProductApplication>(IID_IClassFactory, reinterpret_cast<void**>(out));
}

// Links both ways: the program identifier leads to the class, and the class names the identifier
// and the program to start. Registering a second identifier rebuilds the class entry, which then
// names the newest one and its program.
HRESULT registerReportProduct(const std::string& progId, const std::string& programPath) {
  if (progId.empty() || programPath.empty()) return E_INVALIDARG;
  using R = Registry;
  const std::string classKey = "CLSID\\" + guidToString(CLSID_ReportProductApplication);
  const std::string description = "Report Product Application";
  // Clears values left by an earlier registration. The result is not looked at, since there may be
  // no such key yet.
  R::deleteKey(R::Hive::ClassesRoot, classKey);
  // Stops at the first value that cannot be set; what was written before it stays. The program
  // path is quoted so that one with spaces is read as a single name.
  const bool ok = R::setString(R::Hive::ClassesRoot, progId, "", description) == R::Success &&
                  R::setString(R::Hive::ClassesRoot, progId + "\\CLSID", "",
                               guidToString(CLSID_ReportProductApplication)) == R::Success &&
                  R::setString(R::Hive::ClassesRoot, classKey, "", description) == R::Success &&
                  R::setString(R::Hive::ClassesRoot, classKey, "ProgID", progId) == R::Success &&
                  R::setString(R::Hive::ClassesRoot, classKey + "\\LocalServer32", "",
                               "\"" + programPath + "\"") == R::Success;
  return ok ? S_OK : SELFREG_E_CLASS;
}

namespace {

// Whether the program identifier's key names this stand-in's class.
bool namesOurClass(const std::string& progId) {
  std::string clsid;
  return Registry::queryString(Registry::Hive::ClassesRoot, progId + "\\CLSID", "", clsid) == Registry::Success &&
         clsid == guidToString(CLSID_ReportProductApplication);
}

}  // namespace

// Every rendition registers its own identifier for the one class: the class entry goes with the
// last of them, and a key that names another class is not ours to remove.
HRESULT unregisterReportProduct(const std::string& progId) {
  using R = Registry;
  // Nothing to remove counts as success, so unregistering twice is harmless.
  if (progId.empty() || !namesOurClass(progId)) return S_OK;
  // Has to come before the search below, or the identifier being removed could be found as the
  // remaining one.
  R::deleteKey(R::Hive::ClassesRoot, progId);
  std::vector<std::string> keys;
  R::subKeys(R::Hive::ClassesRoot, "", keys);
  std::string remaining;
  for (const std::string& key : keys) {
    // CLSID is the container of all classes, not a program identifier.
    if (key == "CLSID" || !namesOurClass(key)) continue;
    remaining = key;
    break;
  }
  const std::string classKey = "CLSID\\" + guidToString(CLSID_ReportProductApplication);
  if (remaining.empty()) {
    R::deleteKey(R::Hive::ClassesRoot, classKey);
    return S_OK;
  }
  // The class entry must not go on naming a removed identifier. With A and then B registered it
  // names B: removing B changes it to A, while removing A leaves it as it is. Registry names
  // ignore case, hence strcasecmp.
  std::string named;
  R::queryString(R::Hive::ClassesRoot, classKey, "ProgID", named);
  if (strcasecmp(named.c_str(), progId.c_str()) == 0) R::setString(R::Hive::ClassesRoot, classKey, "ProgID", remaining);
  return S_OK;
}

}  // namespace platform
