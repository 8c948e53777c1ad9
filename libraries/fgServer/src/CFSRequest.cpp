#include "CFSRequest.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "AFSPageGenerator.h"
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
#include "UFCUtility.h"
#include "UFSServerObjects.h"
#include "platform/notify.h"
#include "platform/registry.h"

namespace {

// Used when "Max Request Parameters" is not set: every parameter comes back as a hidden field.
constexpr uint32_t kDefaultMaxParameters = 1000;

// The registry keeps the hive parsed and checks that it is current, so reading on every request
// sees a changed setting at once and costs little.
uint32_t maxRequestParameters() {
  uint32_t limit = kDefaultMaxParameters;
  if (platform::Registry::queryDword(platform::Registry::Hive::LocalMachine, UFCProductKey::getPath(),
                                     "Max Request Parameters", limit) != platform::Registry::Success)
    limit = kDefaultMaxParameters;
  return limit;
}

// A notification shows at most this much of the collected messages.
constexpr size_t kNotificationLimit = 1024;
constexpr size_t kNotificationKept = 1020;

}  // namespace

CFSRequest::CFSRequest(CWBHttpRequest& request) : errorHandler_(this), state_(request), request_(&request) {}

CFSRequest::~CFSRequest() {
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
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 3, e.what());
  } catch (const std::exception& e) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 4, e.what());
  } catch (std::exception* e) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 4, e != nullptr ? e->what() : "");
    delete e;
  } catch (...) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, 5);
  }
  return writeFailureReply();
}

bool CFSRequest::serve() {
  // Checked before anything of the request is used, so no page carries them back.
  const uint32_t limit = maxRequestParameters();
  request_->setParameterLimit(limit);
  if (request_->hasTooManyParameters()) {
    UFCUtility::reportAppError(errorHandler_, ICOErrorHandler::ecoError, FS_MSG_TOO_MANY_PARAMETERS,
                               static_cast<int>(std::min<uint32_t>(limit, INT32_MAX)));
    return writePlainErrorPage(0);
  }
  state_.readFromRequest();
  const bool forceReload = state_.isTestMode() && !state_.isVersionGiven();
  modelEntry_ = UFSServerObjects::modelCache().getModelEntry(state_.getModelPath(), errorHandler_, forceReload);
  if (modelEntry_ == nullptr) return writePlainErrorPage(0);

  const IFGModel& model = getModel();
  const auto revision = static_cast<uint32_t>(model.getRevision());
  // A page of an older revision is no error of the server: nothing is reported.
  if (state_.isVersionGiven() && state_.getVersion() != revision) return writeErrorPage(3);
  state_.setVersion(revision);

  const IFGPage* page = findNextPage();
  if (page == nullptr) return writeErrorPage(0);
  if (UCOStringUtils::cmpNoCase(page->getName(), model.getExitPage()) && !buildReportScript())
    return writeErrorPage(0);

  CFSPageGenerator generator(*this);
  const bool generated = generator.generate(pageFilePath(*page));
  pageBytes_ = std::max(pageBytes_, generator.getPage().size());
  if (!generated) return writeErrorPage(0);
  return generator.send();
}

size_t CFSRequest::transientBytes() {
  // A node of the parameter list costs about this much besides its texts.
  constexpr size_t kNodeBytes = 96;
  size_t bytes = pageBytes_;
  for (const auto& [name, value] : request_->getParameters()) bytes += name.size() + value.size() + kNodeBytes;
  return bytes;
}

std::string CFSRequest::pageFilePath(const IFGPage& page) const {
  return modelEntry_->getBaseDirectory() + page.getHtmlFile();
}

bool CFSRequest::writeErrorPage(uint32_t messageId) {
  if (modelEntry_ != nullptr) {
    if (messageId == 0) messageId = 2;
    const IFGModel& model = getModel();
    const IFGPage* errorPage = model.findPage(model.getErrorPage());
    if (errorPage != nullptr) {
      errorMessage_ = UFCStringRes::getUserString(request_->getContext(), messageId);
      CFSPageGenerator generator(*this);
      const bool generated = generator.generate(pageFilePath(*errorPage));
      pageBytes_ = std::max(pageBytes_, generator.getPage().size());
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
    std::string shown = messages;
    if (shown.size() >= kNotificationLimit) shown = shown.substr(0, kNotificationKept) + "...";
    platform::Notifier::show(UFCStringRes::getAppString(3001), shown);
  }
  std::string entry;
  UCOStringUtils::sprintf(entry, "%s: \"%s\", %s: \"%s\", %s: 0x%08X\n\n%s", UFCStringRes::getAppString(3002).c_str(),
                          state_.getModelPath().c_str(), UFCStringRes::getAppString(3003).c_str(),
                          state_.getCurrentPage().c_str(), UFCStringRes::getAppString(3004).c_str(),
                          static_cast<unsigned>(gettid()), messages.c_str());
  errorHandler_.getEventLogHandler().notify(entry.c_str(), errorHandler_.getHighestSeverity(), nullptr);
}
