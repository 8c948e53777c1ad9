/*
 * Answers one web request for a report. UFGRepServer_ProcessRequest wraps serveReport, which
 * limits the parameters, takes the process-wide report lock, checks the signature, deciphers the
 * script and checks the report path; only then does runAndAnswer run the product and turn its
 * result into a page. An empty reply means failure throughout: the steps report the cause and
 * leave the reply alone, and the entry point sends the general error page instead. The checks must
 * keep their order, because each one vouches for what the next one uses.
 */
#include "UFGRepServer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "CCOEventLogObject.h"
#include "CCOLogicException.h"
#include "CFCStringLogErrorHandler.h"
#include "CFGSignOn.h"
#include "CWBHttpRequest.h"
#include "FGRepLocations.h"
#include "FGRepPages.h"
#include "FGRepServerError.h"
#include "FGReportFiles.h"
#include "FGReportLock.h"
#include "FGReportRun.h"
#include "IWBHttpContext.h"
#include "UCOEncryptionEngine.h"
#include "UCOStringUtils.h"
#include "UFCProductKey.h"
#include "UFCScriptSignature.h"
#include "UFCStringRes.h"
#include "UFCUtility.h"
#include "platform/com/activation.h"
#include "platform/com/calldeadline.h"

namespace {

constexpr uint32_t kBusy = 63;
constexpr uint32_t kLinkText = 1025;
constexpr uint32_t kNoReportNamed = 1031;
constexpr uint32_t kReportMissing = 1032;
constexpr uint32_t kSignatureRefused = 1033;
constexpr uint32_t kLogicError = 2;
constexpr uint32_t kRuntimeError = 3;
constexpr uint32_t kStandardError = 4;
constexpr uint32_t kUnknownError = 35;
constexpr uint32_t kTooManyParameters = 91;
constexpr uint32_t kReportTimedOut = 92;
constexpr uint32_t kNothingPublished = 93;

CCOEventLogObject theEventLog("Fieldgate", false);

// COM on this thread for the time of one report run.
class CFGComScope {
 public:
  // S_FALSE, for a thread that already has COM, counts as success and needs its own
  // CoUninitialize. A refused initialisation must not be undone, hence the flag.
  CFGComScope() : initialised_(SUCCEEDED(CoInitialize(nullptr))) {}
  CFGComScope(const CFGComScope&) = delete;
  CFGComScope& operator=(const CFGComScope&) = delete;
  ~CFGComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

// A parameter that getParameter does not fill in comes back as an empty string, so callers test
// for empty.
std::string parameter(CWBHttpRequest& request, const char* name) {
  std::string value;
  request.getParameter(name, value);
  return value;
}

bool isTestMode(CWBHttpRequest& request) { return UCOStringUtils::cmpNoCase(parameter(request, "fgmode"), "test"); }

// The exit page signs the model path and the cipher text; nothing of a request whose signature
// does not hold is deciphered or run.
bool signatureHolds(const std::string& modelPath, const std::string& cipherText, const std::string& signature) {
  CFCStringLogErrorHandler keyErrors;
  std::string key;
  // An empty signature is refused before the key is read. A key that cannot be read and a
  // signature that does not match end in the same log entry.
  if (!signature.empty() && UFCProductKey::getScriptKey(key, keyErrors) &&
      UFCScriptSignature::verify(signature, key, modelPath, cipherText))
    return true;
  std::string entry = UFCStringRes::getAppString(kSignatureRefused);
  // Tells a key problem from a plain mismatch, in the event log only; the browser gets the general
  // error page for both.
  if (!keyErrors.getErrorMsg().empty()) entry += "\r\n\r\n" + keyErrors.getErrorMsg();
  theEventLog.reportEvent(entry, CCOEventLogObject::eltError);
  return false;
}

// A report file the request may name: one that exists and, when "Report Folders" is set, lies
// in one of them.
bool reportFileAllowed(const std::string& reportPath) {
  if (!UFCUtility::fileExists(reportPath)) return false;
  std::vector<std::string> folders;
  if (!getReportFolders(folders)) return true;
  return isInsideFolders(reportPath, folders);
}

// Fills reply for a published report and for a needed sign-on. On any other result it stays empty,
// and the failure has already been reported.
void runAndAnswer(CWBHttpRequest& request, const CFGSignOn& signOn, const std::string& reportPath,
                  const std::string& script, std::string& reply) {
  const std::string folder = getWebTempFolder();
  const std::string fileName = nextReportFileName(folder);
  const std::string pdfPath = joinPath(folder, fileName);
  // Lives longer than the run, so runReport has released its COM references before CoUninitialize.
  CFGComScope com;
  const std::string linkText = UFCStringRes::getAppString(kLinkText);
  const std::string url = getWebTempUrl() + "/" + fileName;
  const uint32_t timeout = getReportTimeoutSeconds();
  int result = kReportFailed;
  {
    // A product that hangs without dying would hold the one-report lock for good.
    platform::CallDeadline deadline(std::chrono::steady_clock::now() + std::chrono::seconds(timeout));
    result = runReport(reportPath, script, pdfPath, signOn.userClass, signOn.userClassPassword,
                       signOn.databaseUserId, signOn.databasePassword);
    // An expired deadline overrules any result, even a published one or a request for sign-on. The
    // cast is capped because a timeout above INT32_MAX would turn negative: 4294967295 is reported
    // as 2147483647.
    if (deadline.expired()) {
      reportRepServerError(kReportTimedOut, static_cast<int>(std::min<uint32_t>(timeout, INT32_MAX)));
      result = kReportFailed;
    }
  }
  // A full disk can leave the product's file short or empty: never send the browser there.
  if (result == kReportPublished && !isPublished(pdfPath)) {
    reportRepServerError(kNothingPublished, pdfPath.c_str());
    result = kReportFailed;
  }
  // Comes after both checks that can still turn a published result into a failure, so their
  // leftovers are removed too.
  if (result != kReportPublished) removeUnpublished(folder, fileName);
  if (result == kReportPublished) {
    // The reply is set before old files are deleted. The new file's name is passed along so that
    // the deletion spares it.
    reply = redirectPage(url, linkText);
    deleteOldReportFiles(folder, fileName, std::chrono::minutes(getReportRetentionMinutes()),
                         std::filesystem::file_time_type::clock::now());
    return;
  }
  if (result == kReportNeedsSignOn) writeSignOnForm(request, signOn, reply);
}

void serveReport(CWBHttpRequest& request, std::string& reply) {
  // The sign-on form would carry every parameter back.
  const uint32_t limit = getMaxRequestParameters();
  // The limit has to be in place before the count is checked. This happens ahead of the lock, so
  // an oversized request never keeps another one out.
  request.setParameterLimit(limit);
  if (request.hasTooManyParameters()) {
    reportRepServerError(kTooManyParameters, static_cast<int>(std::min<uint32_t>(limit, INT32_MAX)));
    return;
  }
  // Does not wait: a second request is told at once that a report is running.
  if (!acquireReportLock()) {
    reply = UFCStringRes::getAppString(kBusy);
    return;
  }
  // Built only once the lock is held. Any earlier, its destructor would release the other
  // request's report on the busy return above.
  CFGReportLockGuard lock;

  CFGSignOn signOn;
  signOn.userClass = parameter(request, "fgUserClass");
  signOn.userClassPassword = parameter(request, "fgUserClassPassword");
  signOn.databaseUserId = parameter(request, "fgDatabaseUserId");
  signOn.databasePassword = parameter(request, "fgDatabasePassword");

  const std::string reportPath = parameter(request, "fgReport");
  const std::string modelPath = parameter(request, "fgApp");
  const std::string cipherText = parameter(request, "fgScript");
  if (!signatureHolds(modelPath, cipherText, parameter(request, "fgsig"))) return;
  std::string script;
  // Uses the same modelPath that the signature covers, so a changed path is refused before it gets
  // here.
  UCOEncryptionEngine::decrypt(script, cipherText, modelPath);

  if (reportPath.empty() || !reportFileAllowed(reportPath)) {
    std::string message;
    if (reportPath.empty()) {
      message = UFCStringRes::getAppString(kNoReportNamed);
    } else {
      const std::string format = UFCStringRes::getAppString(kReportMissing);
      // The path is text from the request and goes into a page, so it is encoded first.
      UCOStringUtils::sprintf(message, format.c_str(), UCOStringUtils::formValueEncode(reportPath).c_str());
    }
    // The script may hold what the author alone should see.
    reply = missingReportPage(message, isTestMode(request) ? script : std::string());
    return;
  }
  runAndAnswer(request, signOn, reportPath, script, reply);
}

}  // namespace

// Returns false only for a null context or when an exception escapes the inner handlers, for
// instance while sending. A failed report still returns true, with a page.
extern "C" bool UFGRepServer_ProcessRequest(IWBHttpContext* context) {
  if (context == nullptr) return false;
  try {
    CWBHttpRequest request(*context);
    std::string reply;
    try {
      serveReport(request, reply);
    } catch (const CCOLogicException& error) {
      reportRepServerError(kLogicError, error.getFileName(), error.getLineNumber());
    } catch (const std::runtime_error& error) {
      // Must stand before the std::exception handler: that is the base class and would catch these
      // as well, with the other message.
      reportRepServerError(kRuntimeError, error.what());
    } catch (const std::exception& error) {
      reportRepServerError(kStandardError, error.what());
    } catch (std::exception* error) {
      // Catches exceptions thrown as pointers. They are deleted here, so they must have been
      // created with new.
      reportRepServerError(kStandardError, error != nullptr ? error->what() : "");
      delete error;
    } catch (...) {
      reportRepServerError(kUnknownError);
    }
    request.sendHtmlHeader();
    // An exception does not clear the reply: if deleting old files throws after the redirect page
    // was set, the redirect is still sent.
    if (reply.empty()) reply = errorPage();
    context->write(reply.data(), static_cast<int>(reply.size()));
    return true;
  } catch (...) {
    return false;
  }
}

extern "C" void UFGRepServer_ShutDown() {}
