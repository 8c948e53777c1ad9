/*
 * Serves one application request, from its parameters to the page sent back. process() wraps
 * serve(), which checks the parameters, reads the state, gets the model entry from the cache,
 * selects the next page and generates it. The order matters: getModel() needs the entry, and the
 * page selection needs both the model and the state. Failures are collected in errorHandler_,
 * while the reply falls back from the model's error page to a plain one. The destructor writes out
 * the collected messages and then releases the entry.
 */
#include "CFSRequest.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "AFSPageGenerator.h"
#include "CCOEventLogErrorHandler.h"
#include "CCOLogicException.h"
#include "CFSModelCache.h"
#include "CFSPageGenerator.h"
#include "CWBHttpRequest.h"
#include "IFGModel.h"
#include "IFGPage.h"
#include "IFSModelEntry.h"
#include "IWBHttpContext.h"
#include "UCOStringUtils.h"
#include "FSMessageIds.h"
#include "UFCProductKey.h"
#include "UFCStringRes.h"
#include "UFCMachineSetting.h"
#include "UFCUtility.h"
#include "UFSServerObjects.h"
#include "platform/notify.h"
#include "platform/registry.h"

namespace {

// Used when "Max Request Parameters" is not set: every parameter comes back as a hidden field.
constexpr uint32_t kDefaultMaxParameters = 1000;
// Used when "Max Echoed State Bytes" is not set: twice what a body at the web host's default
// limit echoes unescaped, and a quarter of what it echoes as entities.
constexpr uint32_t kDefaultMaxEchoedStateBytes = 8 * 1024 * 1024;

// The fallback is assigned again after a failed query, so nothing the call may have left in value
// is used.
uint32_t readDword(const char* name, uint32_t fallback) {
  uint32_t value = fallback;
  if (platform::Registry::queryDword(platform::Registry::Hive::LocalMachine, UFCProductKey::getPath(), name, value) !=
      platform::Registry::Success)
    value = fallback;
  return value;
}

struct RequestSettings {
  uint32_t maxParameters = kDefaultMaxParameters;
  uint32_t maxEchoedStateBytes = kDefaultMaxEchoedStateBytes;
  std::vector<std::string> reportServers;
  // A "Max Request Body" left from the time the servers read it.
  bool requestBodyLimitLeft = false;
};

RequestSettings readRequestSettings() {
  RequestSettings settings;
  settings.maxParameters = readDword("Max Request Parameters", kDefaultMaxParameters);
  settings.maxEchoedStateBytes = readDword("Max Echoed State Bytes", kDefaultMaxEchoedStateBytes);
  if (platform::Registry::queryMultiString(platform::Registry::Hive::LocalMachine, UFCProductKey::getPath(),
                                           "Report Servers", settings.reportServers) != platform::Registry::Success)
    settings.reportServers.clear();
  platform::Registry::Value bodyLimit;
  // Only the presence of the value counts; its contents are not looked at.
  settings.requestBodyLimitLeft =
      platform::Registry::queryValue(platform::Registry::Hive::LocalMachine, UFCProductKey::getPath(),
                                     "Max Request Body", bodyLimit) == platform::Registry::Success;
  return settings;
}

// Read on every request: a changed setting shows at once.
RequestSettings requestSettings() {
  // Made once, on the first call, and never deleted, so no destructor runs for it at process exit.
  static auto* const kept = new UFCMachineSetting<RequestSettings, RequestSettings (*)()>(&readRequestSettings);
  return kept->get();
}

// A notification shows at most this much of the collected messages.
constexpr size_t kNotificationLimit = 1024;
// 1020 bytes and the three dots make 1023, which stays below kNotificationLimit.
constexpr size_t kNotificationKept = 1020;

}  // namespace

// The handler only stores the this pointer here, as the request is still under construction.
CFSRequest::CFSRequest(CWBHttpRequest& request) : errorHandler_(this), state_(request), request_(&request) {}

CFSRequest::~CFSRequest() {
  // An exception leaving a destructor would end the process. Each step has its own try block, so a
  // failed report does not keep the entry from being released.
  try {
    reportErrors();
  } catch (...) {
  }
  IFSModelEntry* entry = modelEntry_;
  modelEntry_ = nullptr;
  if (entry == nullptr) return;
  try {
    entry->release();
  } catch (...) {
  }
}

const IFGModel& CFSRequest::getModel() const { return *modelEntry_->getModel(); }

bool CFSRequest::process() {
  try {
    return serve();
  } catch (const CCOLogicException& e) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 2, e.getFileName(), e.getLineNumber());
  } catch (const std::runtime_error& e) {
    // The first matching handler wins, so this one has to stand before the one for std::exception,
    // its base class.
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 3, e.what());
  } catch (const std::exception& e) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 4, e.what());
  } catch (std::exception* e) {
    // An exception thrown as a pointer has to be deleted by whoever catches it, and its text must
    // be read before that.
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 4, e != nullptr ? e->what() : "");
    delete e;
  } catch (...) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 5);
  }
  // Reached only after an exception; a normal return of serve(), true or false, has already left
  // the function.
  return writeFailureReply();
}

bool CFSRequest::serve() {
  const RequestSettings settings = requestSettings();
  // Said once a process: the web host enforces its own limit, whatever the registry holds.
  static std::atomic<bool> bodyLimitNoted{false};
  // exchange() returns the earlier value, so only one of several simultaneous requests logs this.
  // It goes straight to the event log and so stays out of the messages collected for the request.
  if (settings.requestBodyLimitLeft && !bodyLimitNoted.exchange(true)) {
    CCOEventLogErrorHandler log(UFSServerObjects::eventLog());
    UFCUtility::reportAppError(log, ICOErrorHandler::ecoWarning, FS_MSG_REQUEST_BODY_SETTING_MOVED);
  }
  reportServers_ = settings.reportServers;
  // The member starts at 0, which even the smallest field text exceeds, so it must be set before
  // echoedStateFits() is called.
  maxEchoedStateBytes_ = settings.maxEchoedStateBytes;
  // Checked before anything of the request is used, so no page carries them back.
  const uint32_t limit = settings.maxParameters;
  request_->setParameterLimit(limit);
  if (request_->hasTooManyParameters()) {
    // The message takes an int: a limit of 3000000000 is shown as 2147483647.
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, FS_MSG_TOO_MANY_PARAMETERS,
                               static_cast<int>(std::min<uint32_t>(limit, INT32_MAX)));
    return writePlainErrorPage(0);
  }
  state_.readFromRequest();
  // Every page, the model's error page too, carries the state back in each of its forms.
  if (!echoedStateFits()) return writePlainErrorPage(0);
  // A test request without a version asks the cache for a reload. The pages it gets carry the
  // version in their hidden fields, so the requests that follow from their forms do not ask again.
  const bool forceReload = state_.isTestMode() && !state_.isVersionGiven();
  modelEntry_ = UFSServerObjects::modelCache().getModelEntry(state_.getModelPath(), errorHandler_, forceReload);
  if (modelEntry_ == nullptr) return writePlainErrorPage(0);

  const IFGModel& model = getModel();
  const auto revision = static_cast<uint32_t>(model.getRevision());
  // A page of an older revision is no error of the server: nothing is reported.
  if (state_.isVersionGiven() && state_.getVersion() != revision) return writeErrorPage(3);
  // From here on the hidden fields carry the revision, so a form sent after the model has changed
  // is caught by the comparison above.
  state_.setVersion(revision);

  const IFGPage* page = findNextPage();
  if (page == nullptr) return writeErrorPage(0);
  if (UCOStringUtils::cmpNoCase(page->getName(), model.getExitPage())) {
    // The script must be in the state before the page is generated, because onFormEnd() writes the
    // state's fields into the forms.
    if (!buildReportScript()) return writeErrorPage(0);
    // The exit page carries the script, which may hold request values, instead.
    if (!echoedStateFits()) return writePlainErrorPage(0);
  }

  CFSPageGenerator generator(*this);
  // The page is generated before it is sent, so a failure here can still be answered with an error
  // page. Its size is recorded even when generation fails.
  const bool generated = generator.generate(pageFilePath(*page));
  pageBytes_ = std::max(pageBytes_, generator.getPage().size());
  if (!generated) return writeErrorPage(0);
  return generator.send();
}

bool CFSRequest::echoedStateFits() {
  // The fields are written out only to be measured, escapes and markup included, and the text is
  // then dropped; onFormEnd() writes them anew. A size equal to the limit still fits.
  std::string fields;
  state_.writeHiddenFields(fields);
  pageBytes_ = std::max(pageBytes_, fields.size());
  if (fields.size() <= maxEchoedStateBytes_) return true;
  UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, FS_MSG_ECHOED_STATE_TOO_LARGE,
                             std::to_string(fields.size()).c_str(),
                             static_cast<int>(std::min<uint32_t>(maxEchoedStateBytes_, INT32_MAX)));
  return false;
}

size_t CFSRequest::transientBytes() {
  // A node of the parameter list costs about this much besides its texts.
  constexpr size_t kNodeBytes = 96;
  // Starts from the largest page or field text so far. A parameter with a 5-byte name and a
  // 20-byte value then adds 5 + 20 + 96 = 121.
  size_t bytes = pageBytes_;
  for (const auto& [name, value] : request_->getParameters()) bytes += name.size() + value.size() + kNodeBytes;
  return bytes;
}

std::string CFSRequest::pageFilePath(const IFGPage& page) const {
  // Joined without a separator, so one of the two parts has to bring it.
  return modelEntry_->getBaseDirectory() + page.getHtmlFile();
}

bool CFSRequest::writeErrorPage(uint32_t messageId) {
  if (modelEntry_ != nullptr) {
    if (messageId == 0) messageId = 2;
    const IFGModel& model = getModel();
    // Looked up directly and not through findNextPage(), so showing the error page does not change
    // the state's current page.
    const IFGPage* errorPage = model.findPage(model.getErrorPage());
    if (errorPage != nullptr) {
      // Set before generating, as the GetErrorMsg tag reads it while the page is built.
      errorMessage_ = UFCStringRes::getUserString(request_->getContext(), messageId);
      CFSPageGenerator generator(*this);
      const bool generated = generator.generate(pageFilePath(*errorPage));
      pageBytes_ = std::max(pageBytes_, generator.getPage().size());
      // A page that cannot be generated or sent falls through to the plain reply below.
      if (generated && generator.send()) return true;
    }
  }
  return writePlainErrorPage(messageId);
}

bool CFSRequest::writePlainErrorPage(uint32_t messageId) {
  if (messageId == 0) messageId = 2;
  const std::string text = "\r\n" + UFCStringRes::getUserString(request_->getContext(), messageId) + "\r\n";
  if (!request_->sendHtmlHeader()) return false;
  return request_->getContext().write(text.data(), static_cast<int>(text.size()));
}

// process() calls this outside its try block, so everything is caught here. It uses neither the
// model nor a page generator, either of which may have been what failed.
bool CFSRequest::writeFailureReply() {
  try {
    if (!request_->sendHtmlHeader()) return false;
    const std::string text = UFCStringRes::getUserString(request_->getContext(), 2);
    return request_->getContext().write(text.data(), static_cast<int>(text.size()));
  } catch (...) {
    return false;
  }
}

void CFSRequest::reportErrors() {
  const std::string& messages = errorHandler_.getMessages();
  if (messages.empty()) return;
  if (state_.isTestMode()) {
    // Only this copy is shortened; the event log entry below gets the messages in full.
    std::string shown = messages;
    if (shown.size() >= kNotificationLimit) shown = shown.substr(0, kNotificationKept) + "...";
    platform::Notifier::show(UFCStringRes::getAppString(3001), shown);
  }
  std::string entry;
  // Temporaries behind these c_str() pointers live until the end of the full expression, so they
  // can be passed straight in.
  UCOStringUtils::sprintf(entry, "%s: \"%s\", %s: \"%s\", %s: 0x%08X\n\n%s", UFCStringRes::getAppString(3002).c_str(),
                          state_.getModelPath().c_str(), UFCStringRes::getAppString(3003).c_str(),
                          state_.getCurrentPage().c_str(), UFCStringRes::getAppString(3004).c_str(),
                          static_cast<unsigned>(gettid()), messages.c_str());
  // Goes to the event log handler directly; notify() of errorHandler_ itself would only add to the
  // collected messages.
  errorHandler_.getEventLogHandler().notify(entry.c_str(), errorHandler_.getHighestSeverity(), nullptr);
}
