/*
 * Drives the report product through late-bound IDispatch calls, from creating its application
 * object to publishing a PDF. runReport checks the registry, creates the application and hands it
 * to runReportWithApplication, which opens the catalog, opens the report, runs the script,
 * executes the report and publishes it, in that order because each step works on what the one
 * before it left. The calls go through callMember, which reports its own failures, so the callers
 * only choose the return code. Once the application exists, every return passes through
 * closeAndReturn, so the product is told to quit after a failure as well as after a success.
 */
#include "FGReportRun.h"

#include <mutex>
#include <vector>

#include "FGRepLocations.h"
#include "FGRepServerError.h"
#include "FGReportFiles.h"
#include "UFCInstallInfo.h"
#include "UFCStringRes.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace {

using platform::Registry;

constexpr uint32_t kDefaultErrorText = 1030;
constexpr uint32_t kScriptErrorsLogged = 1028;
constexpr uint32_t kScriptLogFailed = 67;
constexpr uint32_t kSingleInstance = 72;
constexpr uint32_t kProgIdFailed = 36;
constexpr uint32_t kCreateFailed = 37;

// What each member's failures are reported as: message id and diagnostic text for a failed
// lookup, an unknown identifier, a failed invocation and a result of the wrong type.
struct CFGMemberTexts {
  const char* name;
  uint32_t lookupId;
  const char* lookupText;
  uint32_t unknownId;
  const char* unknownText;
  uint32_t invokeId;
  const char* invokeText;
  // An id of 0 with a null text marks a member whose result nobody checks; the pair must not be
  // passed to fail().
  uint32_t resultId;
  const char* resultText;
};

const CFGMemberTexts kGetCatalogForReport{"GetCatalogForReport", 73, "GetIDsOfNames for GetCatalogForReport Failed",
                                          74, "Unknown DispID for GetCatalogForReport",
                                          75, "Invoke for GetCatalogForReport Failed",
                                          76, "Return value of GetCatalogForReport not a BSTR"};
const CFGMemberTexts kOpenCatalog{"OpenCatalog", 77, "GetIDsOfNames for OpenCatalog Failed",
                                  78, "Unknown DispID for OpenCatalog",
                                  79, "Invoke for OpenCatalog Failed", 0, nullptr};
const CFGMemberTexts kOpenReportNoExecute{"OpenReportNoExecute", 38, "GetIDsOfNames for OpenReportNoExecute Failed",
                                          39, "Unknown DispID for OpenReportNoExecute",
                                          40, "Invoke for OpenReportNoExecute Failed",
                                          41, "Return value of OpenReportNoExecute not IDispatch pointer"};
// The result entry repeats the invocation entry on purpose of reporting: a script call that
// answers VARIANT_FALSE is reported with the same message 46 as one whose Invoke failed.
const CFGMemberTexts kRunScript{"RunScript", 44, "GetIDsOfNames for RunScript Failed",
                                45, "Unknown DispID for RunScript",
                                46, "Invoke for RunScript Failed", 46, "Invoke for RunScript Failed"};
const CFGMemberTexts kReexecute{"Reexecute", 47, "GetIDsOfNames Reexecute Failed", 48, "Unknown DispID for Reexecute",
                                49, "Invoke for Reexecute Failed", 0, nullptr};
const CFGMemberTexts kPublishPDF{"PublishPDF", 50, "GetIDsOfNames for PublishPDF Failed",
                                 51, "Unknown DispID for PublishPDF",
                                 52, "Invoke for PublishPDF Failed",
                                 53, "Return value from PublishPDF not IDispatch pointer"};
const CFGMemberTexts kPublish{"Publish", 54, "GetIDsOfNames for Publish Failed", 55, "Unknown DispID for Publish",
                              56, "Invoke for Publish Failed", 0, nullptr};
const CFGMemberTexts kCloseReport{"CloseReport", 57, "GetIDsOfNames CloseReport Failed",
                                  58, "Unknown DispID for CloseReport",
                                  59, "Invoke for CloseReport Failed", 0, nullptr};
const CFGMemberTexts kQuit{"Quit", 60, "GetIDsOfNames Quit Failed", 61, "Unknown DispID for Quit",
                           62, "Invoke for Quit Failed", 0, nullptr};

// The callers compare with done. Only the OpenCatalog step looks at signOnRefused separately;
// anywhere else it counts as a plain failure.
enum class CFGCallResult { done, lookupFailed, invokeFailed, signOnRefused };

#ifdef FG_TEST_SEAMS
// Guards theFactory. runReport copies the function under the lock and calls the copy after letting
// go, so a slow factory does not block a thread that sets another one.
std::mutex theFactoryLock;
std::function<HRESULT(IDispatch**)> theFactory;
#endif

// Holds one interface reference and gives it up on every way out.
class CFGDispatchRef {
 public:
  CFGDispatchRef() = default;
  // Takes over the reference the caller already has; there is no AddRef, so the caller must not
  // release it as well.
  explicit CFGDispatchRef(IDispatch* object) : object_(object) {}
  CFGDispatchRef(const CFGDispatchRef&) = delete;
  CFGDispatchRef& operator=(const CFGDispatchRef&) = delete;
  ~CFGDispatchRef() {
    if (object_ != nullptr) object_->Release();
  }
  // Gives up the reference held so far and takes over the new one, again without AddRef.
  void reset(IDispatch* object) {
    if (object_ != nullptr) object_->Release();
    object_ = object;
  }
  IDispatch* get() const { return object_; }

 private:
  IDispatch* object_ = nullptr;
};

// For failures that have a fixed message. Those that carry the product's own description call
// reportRepServerError directly with the text.
void fail(uint32_t id, const char* debugText) {
  writeDebugOutput(debugText);
  reportRepServerError(id);
}

// Writes the fields directly, so value must be empty on entry: a BSTR already in it would be
// overwritten without being freed.
void setString(platform::Variant& value, const std::string& text) {
  value->vt = VT_BSTR;
  value->bstrVal = platform::toBstr(text);
}

// One late-bound method call with the arguments in their written order. Every failure is
// reported here.
CFGCallResult callMember(IDispatch* object, const CFGMemberTexts& member, std::vector<VARIANT*> arguments,
                         VARIANT* result, const std::string& defaultText) {
  // A local copy is needed because GetIDsOfNames takes pointers to writable characters; it has to
  // live until that call returns.
  std::u16string wideName = platform::utf8ToUtf16(member.name);
  OLECHAR* names[1] = {wideName.data()};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id))) {
    fail(member.lookupId, member.lookupText);
    return CFGCallResult::lookupFailed;
  }
  // A server may answer with success and still leave the id unknown. Without this check Invoke
  // would be called with DISPID_UNKNOWN and fail with a less exact message.
  if (id == DISPID_UNKNOWN) {
    fail(member.unknownId, member.unknownText);
    return CFGCallResult::lookupFailed;
  }
  // The argument block holds the last argument first; the values stay owned by the caller.
  std::vector<VARIANTARG> block;
  block.reserve(arguments.size());
  // The copies are shallow and share their BSTRs with the caller's values, so the block must not
  // be cleared. For OpenCatalog, readOnly, written last, lands in block[0] and catalog, written
  // first, in block[5].
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) block.push_back(**it);
  DISPPARAMS parameters{block.empty() ? nullptr : block.data(), nullptr, static_cast<uint32_t>(block.size()), 0};
  EXCEPINFO exception{};
  uint32_t argumentError = 0;
  const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, result,
                                    &exception, &argumentError);
  if (SUCCEEDED(hr)) {
    // Frees any strings the server put into the structure although the call succeeded.
    platform::clearExcepInfo(&exception);
    return CFGCallResult::done;
  }
  std::string text = defaultText;
  bool signOnRefused = false;
  // The exception structure has a meaning only for this code. Any other failure, such as a wrong
  // argument count, keeps defaultText and can never count as a refused sign-on.
  if (hr == DISP_E_EXCEPTION) {
    // A server may postpone filling in the structure, so this has to run before the description
    // and the scode are read.
    if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
    const std::string description = platform::fromBstr(exception.bstrDescription);
    if (!description.empty()) text = description;
    signOnRefused = exception.scode == kSignOnRefused;
  }
  // Comes after the description was copied into text, since it frees the BSTR that the description
  // was read from.
  platform::clearExcepInfo(&exception);
  writeDebugOutput(member.invokeText);
  reportRepServerError(member.invokeId, text.c_str());
  return signOnRefused ? CFGCallResult::signOnRefused : CFGCallResult::invokeFailed;
}

// Calls a member that takes no arguments and whose result is not looked at.
bool callPlain(IDispatch* object, const CFGMemberTexts& member, const std::string& defaultText) {
  // Gives the server a place for a return value, which is then dropped with this object.
  platform::Variant result;
  return callMember(object, member, {}, &result, defaultText) == CFGCallResult::done;
}

// Takes the object out of a result that must be one.
bool takeObject(platform::Variant& result, CFGDispatchRef& target) {
  // A VT_DISPATCH result may still hold a null pointer. It is refused too, because the callers go
  // on to call members on the object.
  if (result->vt != VT_DISPATCH || result->pdispVal == nullptr) return false;
  // Detaching moves the reference instead of sharing it: target becomes its one owner, and result
  // has nothing left to release.
  VARIANT taken = result.detach();
  target.reset(taken.pdispVal);
  return true;
}

// Closes what was opened; failures are reported and change nothing.
int closeAndReturn(IDispatch* application, IDispatch* openReport, const std::string& defaultText, int code) {
  // The report is closed before the application quits. Callers pass a null openReport while no
  // report is open. Neither outcome is looked at, so the code passed in is what the caller gets.
  // The references themselves are released later, by their holders.
  if (openReport != nullptr) callPlain(openReport, kCloseReport, defaultText);
  callPlain(application, kQuit, defaultText);
  return code;
}

// The registry value is used as it stands, so it must bring its own leading dot; only the fallback
// adds one.
std::string renditionSuffix() {
  std::string suffix;
  if (Registry::queryString(Registry::Hive::LocalMachine, getProductRegistryKey(), "Tablon Rendition", suffix) ==
      Registry::Success)
    return suffix;
  return "." + UFCInstallInfo::getRendition();
}

// Appends the product's script errors to the script error log and reports where they went.
void logScriptErrors(const std::string& errors) {
  // The error text itself goes only to the log file. The reported message says that it was logged
  // or, when appending failed, names the path that could not be written.
  const std::string logPath = joinPath(getDataDirectory(), "ScriptError.log");
  if (appendToLog(logPath, errors)) {
    reportRepServerError(kScriptErrorsLogged);
  } else {
    reportRepServerError(kScriptLogFailed, logPath.c_str());
  }
}

}  // namespace

std::string reportProductProgramId() {
  return UFCInstallInfo::getCompany() + "Tablon.Application" + renditionSuffix();
}

#ifdef FG_TEST_SEAMS
// Takes effect for the next runReport. A run that has already copied the previous function keeps
// using it.
void setReportApplicationFactory(std::function<HRESULT(IDispatch**)> factory) {
  std::lock_guard<std::mutex> guard(theFactoryLock);
  theFactory = std::move(factory);
}
#endif

// The returns before the application exists have nothing to close. From then on
// runReportWithApplication does the closing, and this function only gives up its reference.
int runReport(const std::string& reportPath, const std::string& script, const std::string& pdfPath,
              const std::string& userClass, const std::string& userClassPassword, const std::string& databaseUserId,
              const std::string& databasePassword) {
  const std::string programId = reportProductProgramId();
  // The preset 1 lets the run go ahead when the value is missing or not a DWORD, because
  // readRegistryDword leaves the number alone then. Only a stored 0 stops the run.
  uint32_t instances = 1;
  readRegistryDword(Registry::Hive::ClassesRoot, programId + "\\Settings", "Multiple Instances", instances);
  if (instances == 0) {
    reportRepServerError(kSingleInstance);
    return kReportFailed;
  }

  // Stays empty when no test factory is compiled in or set, which selects the registered product
  // below.
  std::function<HRESULT(IDispatch**)> factory;
#ifdef FG_TEST_SEAMS
  {
    std::lock_guard<std::mutex> guard(theFactoryLock);
    factory = theFactory;
  }
#endif
  IDispatch* created = nullptr;
  if (factory) {
    // Success with a null object is treated as a failure, since the object is used without further
    // checks.
    if (FAILED(factory(&created)) || created == nullptr) {
      fail(kCreateFailed, "CoCreateInstance Failed");
      return kReportFailed;
    }
  } else {
    const std::u16string wideId = platform::utf8ToUtf16(programId);
    CLSID classId{};
    if (FAILED(CLSIDFromProgID(wideId.c_str(), &classId))) {
      fail(kProgIdFailed, "CLSIDFromProgID Failed");
      return kReportFailed;
    }
    // CLSCTX_LOCAL_SERVER asks for the product in a process of its own, so a crash there surfaces
    // here as a failed call and does not take this process down.
    if (FAILED(CoCreateInstance(classId, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&created))) ||
        created == nullptr) {
      fail(kCreateFailed, "CoCreateInstance Failed");
      return kReportFailed;
    }
  }
  // Takes over the one reference that creation returned and releases it after the run has already
  // sent Quit.
  CFGDispatchRef application(created);
  return runReportWithApplication(application.get(), reportPath, script, pdfPath, userClass, userClassPassword,
                                  databaseUserId, databasePassword);
}

// The application must not be null. It is told to quit on every return, so it cannot be used for a
// second run, although the reference stays with the caller.
int runReportWithApplication(IDispatch* application, const std::string& reportPath, const std::string& script,
                             const std::string& pdfPath, const std::string& userClass,
                             const std::string& userClassPassword, const std::string& databaseUserId,
                             const std::string& databasePassword) {
  // Fetched once for all calls: the text reported when a failure brings no description of its own.
  const std::string defaultText = UFCStringRes::getAppString(kDefaultErrorText);

  // Declared outside the blocks because two calls use it: GetCatalogForReport and
  // OpenReportNoExecute.
  platform::Variant reportArgument;
  setString(reportArgument, reportPath);
  std::string catalogPath;
  {
    platform::Variant result;
    if (callMember(application, kGetCatalogForReport, {&reportArgument}, &result, defaultText) !=
        CFGCallResult::done)
      return closeAndReturn(application, nullptr, defaultText, kReportFailed);
    if (result->vt != VT_BSTR) {
      fail(kGetCatalogForReport.resultId, kGetCatalogForReport.resultText);
      return closeAndReturn(application, nullptr, defaultText, kReportFailed);
    }
    // Copied out because the BSTR belongs to result, which ends with this block.
    catalogPath = platform::fromBstr(result->bstrVal);
  }

  {
    platform::Variant catalog, user, userPassword, databaseUser, databasePasswordArgument, readOnly, result;
    setString(catalog, catalogPath);
    setString(user, userClass);
    setString(userPassword, userClassPassword);
    setString(databaseUser, databaseUserId);
    setString(databasePasswordArgument, databasePassword);
    readOnly->vt = VT_BOOL;
    // VARIANT_TRUE is -1. A C++ true would store 1, which a server that compares with VARIANT_TRUE
    // would not take as true.
    readOnly->boolVal = VARIANT_TRUE;
    const CFGCallResult opened =
        callMember(application, kOpenCatalog,
                   {&catalog, &user, &userPassword, &databaseUser, &databasePasswordArgument, &readOnly}, &result,
                   defaultText);
    // Tested before the general failure below, which would otherwise swallow it, and the user
    // would never be asked for sign-on values. The refusal has been reported by now, and the
    // application still quits.
    if (opened == CFGCallResult::signOnRefused)
      return closeAndReturn(application, nullptr, defaultText, kReportNeedsSignOn);
    if (opened != CFGCallResult::done) return closeAndReturn(application, nullptr, defaultText, kReportFailed);
  }

  // Outlives the blocks because the later steps and closeAndReturn need it. The publisher is
  // declared after it and is therefore released before it, both after CloseReport and Quit have
  // been sent.
  CFGDispatchRef report;
  {
    platform::Variant result;
    if (callMember(application, kOpenReportNoExecute, {&reportArgument}, &result, defaultText) !=
        CFGCallResult::done)
      return closeAndReturn(application, nullptr, defaultText, kReportFailed);
    if (!takeObject(result, report)) {
      fail(kOpenReportNoExecute.resultId, kOpenReportNoExecute.resultText);
      return closeAndReturn(application, nullptr, defaultText, kReportFailed);
    }
  }

  {
    platform::Variant scriptArgument, result;
    setString(scriptArgument, script);
    // Passed by reference, so the server may free this string and put another in its place. The
    // pointer must therefore be read again after the call. A VT_BYREF variant does not own what it
    // points to, which is why the string is freed by hand below.
    BSTR errors = platform::toBstr("");
    VARIANT errorArgument;
    VariantInit(&errorArgument);
    errorArgument.vt = VT_BYREF | VT_BSTR;
    errorArgument.pbstrVal = &errors;
    const CFGCallResult ran =
        callMember(report.get(), kRunScript, {&scriptArgument, &errorArgument}, &result, defaultText);
    const std::string errorText = platform::fromBstr(errors);
    // Freed ahead of the checks, so that none of their returns leaks it.
    SysFreeString(errors);
    if (ran != CFGCallResult::done) return closeAndReturn(application, report.get(), defaultText, kReportFailed);
    // Error text counts as a failure even when the call succeeded and returned true.
    if (!errorText.empty()) {
      logScriptErrors(errorText);
      return closeAndReturn(application, report.get(), defaultText, kReportFailed);
    }
    // Only an explicit false is a failure. An empty result or one of another type lets the run go
    // on.
    if (result->vt == VT_BOOL && result->boolVal == VARIANT_FALSE) {
      writeDebugOutput(kRunScript.resultText);
      reportRepServerError(kRunScript.resultId, defaultText.c_str());
      return closeAndReturn(application, report.get(), defaultText, kReportFailed);
    }
  }

  // Reached only when the script ran without errors, so nothing is published from a report whose
  // script failed.
  if (!callPlain(report.get(), kReexecute, defaultText))
    return closeAndReturn(application, report.get(), defaultText, kReportFailed);

  CFGDispatchRef publisher;
  {
    platform::Variant result;
    if (callMember(report.get(), kPublishPDF, {}, &result, defaultText) != CFGCallResult::done)
      return closeAndReturn(application, report.get(), defaultText, kReportFailed);
    if (!takeObject(result, publisher)) {
      fail(kPublishPDF.resultId, kPublishPDF.resultText);
      return closeAndReturn(application, report.get(), defaultText, kReportFailed);
    }
  }

  {
    platform::Variant pdfArgument, result;
    setString(pdfArgument, pdfPath);
    if (callMember(publisher.get(), kPublish, {&pdfArgument}, &result, defaultText) != CFGCallResult::done)
      return closeAndReturn(application, report.get(), defaultText, kReportFailed);
  }

  // The PDF has been published by now, so a failing CloseReport or Quit is reported but the run
  // still counts as kReportPublished.
  return closeAndReturn(application, report.get(), defaultText, kReportPublished);
}
