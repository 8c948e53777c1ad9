#include "EFErrorProtocol.h"

#include <algorithm>
#include <vector>

#include "EFLogger.h"
#include "EFMutexes.h"
#include "SFInternalId.h"
#include "SFSystem.h"
#include "TFGuard.h"

namespace {

EFErrorProtocol* gProtocol = nullptr;

// The loggers this thread is inside of. A logger that fails reports its failure from inside its
// own write; the report's pass then skips that logger instead of calling it again and again.
thread_local std::vector<const EFLogger*> tActive;

class ActiveLogger {
 public:
  explicit ActiveLogger(const EFLogger* logger) { tActive.push_back(logger); }
  ~ActiveLogger() { tActive.pop_back(); }
  ActiveLogger(const ActiveLogger&) = delete;
  ActiveLogger& operator=(const ActiveLogger&) = delete;
};

bool isActive(const EFLogger* logger) { return std::find(tActive.begin(), tActive.end(), logger) != tActive.end(); }

}  // namespace

EFErrorProtocol* EFErrorProtocol::instance() {
  TFGuard guard(efProtocolSingletonMutex());
  if (gProtocol == nullptr) gProtocol = new EFErrorProtocol;
  return gProtocol;
}

void EFErrorProtocol::destroyInstance() {
  TFGuard guard(efProtocolSingletonMutex());
  delete gProtocol;
  gProtocol = nullptr;
}

EFErrorProtocol::~EFErrorProtocol() {
  TFGuard guard(mutex_);
  while (!loggers_.empty()) {
    EFLogger* logger = loggers_.front();
    loggers_.pop_front();
    if (logger->isOwned()) delete logger;
  }
}

bool EFErrorProtocol::insertLogger(EFLogger* logger) {
  TFGuard guard(mutex_);
  loggers_.push_back(logger);
  return true;
}

void EFErrorProtocol::removeLogger(EFLogger* logger) {
  TFGuard guard(mutex_);
  const auto found = std::find(loggers_.begin(), loggers_.end(), logger);
  if (found != loggers_.end()) loggers_.erase(found);
}

bool EFErrorProtocol::isEmpty() {
  TFGuard guard(mutex_);
  return loggers_.empty();
}

bool EFErrorProtocol::writeLog(const char* text, const char* component, int16_t severity, const char* swid,
                               const char* detail, const char* timestamp) {
  // The manager's mutex comes first on every path, also here where no exception is reported yet:
  // a logger that fails inside the pass takes it to report, and a report holds it while it takes
  // the list's mutex.
  TFGuard managerGuard(efManagerMutex());
  std::string cached;
  std::string marked;
  if (swid == nullptr) {
    cached = SFInternalId::getInstance()->getCachedSWID(sfsys::currentThreadId());
    if (!cached.empty()) {
      marked = " SWID=" + cached + " -" + (text == nullptr ? "" : text);
      text = marked.c_str();
      swid = cached.c_str();
    }
  }
  TFGuard guard(mutex_);
  const std::list<EFLogger*> loggers = loggers_;
  for (EFLogger* logger : loggers) {
    if (isActive(logger)) continue;
    ActiveLogger active(logger);
    logger->write(text, component, severity, swid, detail, timestamp);
  }
  return false;
}

bool EFErrorProtocol::writeLog(const char* text, const char* extraText, const char* component, int16_t severity,
                               const char* swid, const char* detail, const char* timestamp) {
  TFGuard managerGuard(efManagerMutex());
  TFGuard guard(mutex_);
  const std::list<EFLogger*> loggers = loggers_;
  for (EFLogger* logger : loggers) {
    if (isActive(logger)) continue;
    ActiveLogger active(logger);
    logger->write(text, extraText, component, severity, swid, detail, timestamp);
  }
  return false;
}
