/*
 * Keeps the list of live exceptions for all threads, oldest first, and reports them through the
 * error handler. The list owns its entries, and registered_ on each one tells its destructor
 * whether it must still unlist itself. One mutex guards both the list and the singleton; methods
 * call each other while holding it, so its holder must be able to lock it again.
 */
#include "ExManager.h"

#include <algorithm>

#include "EFErrorHandler.h"
#include "EFMutexes.h"
#include "ExGeneric.h"
#include "TFGuard.h"
#include "TFMutex.h"

namespace {
ExManager* gManager = nullptr;
}  // namespace

ExManager* ExManager::instance() {
  TFGuard guard(efManagerMutex());
  if (gManager == nullptr) gManager = new ExManager;
  return gManager;
}

void ExManager::destroyInstance() {
  TFGuard guard(efManagerMutex());
  delete gManager;
  gManager = nullptr;
}

ExManager::~ExManager() {
  TFGuard guard(efManagerMutex());
  while (!exceptions_.empty()) {
    ExGeneric* e = exceptions_.front();
    exceptions_.pop_front();
    // With the flag cleared, the destructor does not call back into the manager that is being
    // destroyed.
    e->registered_ = false;
    delete e;
  }
}

void ExManager::addException(ExGeneric* e) {
  if (e == nullptr) return;
  TFGuard guard(efManagerMutex());
  exceptions_.push_back(e);
  e->registered_ = true;
}

bool ExManager::existsException(int32_t threadId) {
  TFGuard guard(efManagerMutex());
  // -1 stands for every thread, here and in getLastException.
  if (threadId == -1) return !exceptions_.empty();
  return std::any_of(exceptions_.begin(), exceptions_.end(),
                     [&](ExGeneric* e) { return static_cast<int32_t>(e->threadId) == threadId; });
}

// Searches from the back, so the newest match wins. The list keeps ownership: the pointer is valid
// only until the exception is removed.
ExGeneric* ExManager::getLastException(int32_t threadId) {
  TFGuard guard(efManagerMutex());
  for (auto it = exceptions_.rbegin(); it != exceptions_.rend(); ++it) {
    if (threadId == -1 || static_cast<int32_t>((*it)->threadId) == threadId) return *it;
  }
  return nullptr;
}

void ExManager::removeException(ExGeneric* e) {
  TFGuard guard(efManagerMutex());
  const auto found = std::find(exceptions_.begin(), exceptions_.end(), e);
  // A pointer that is not listed is left alone, neither read nor deleted, so a second removal does
  // nothing.
  if (found == exceptions_.end()) return;
  exceptions_.erase(found);
  if (!e->registered_) return;  // its destructor is running
  e->registered_ = false;
  delete e;
}

// Takes e off the list without deleting it; whoever holds the pointer owns it from then on.
void ExManager::unRegisterException(ExGeneric* e) {
  TFGuard guard(efManagerMutex());
  const auto found = std::find(exceptions_.begin(), exceptions_.end(), e);
  if (found == exceptions_.end()) return;
  exceptions_.erase(found);
  e->registered_ = false;
}

// Moves every exception of the source's thread, not just source itself: with source on thread 12
// and target on 7, all entries of 12 now count as 7's.
void ExManager::transferExceptions(ExGeneric* target, ExGeneric* source) {
  if (target == nullptr || source == nullptr) return;
  TFGuard guard(efManagerMutex());
  const uint32_t from = source->threadId;
  const uint32_t to = target->threadId;
  if (from == to) return;
  for (ExGeneric* e : exceptions_) {
    if (e->threadId == from) e->threadId = to;
  }
}

void ExManager::reportException(ExGeneric* e, bool remove) {
  if (e == nullptr) return;
  TFGuard guard(efManagerMutex());
  // Logged before the removal, which may delete e.
  EFErrorHandler::instance()->logProtocol(e, 4, nullptr, nullptr);
  if (remove) removeException(e);
}

void ExManager::reportExceptions(bool clear, std::string* out) {
  TFGuard guard(efManagerMutex());
  // A copy: a logger that fails while we report adds its own exception to the list.
  const std::list<ExGeneric*> listed = exceptions_;
  for (ExGeneric* e : listed) {
    // Logging an earlier entry may have removed this one, so its pointer is checked against the
    // live list before it is used.
    if (std::find(exceptions_.begin(), exceptions_.end(), e) == exceptions_.end()) continue;
    if (out != nullptr) *out += e->getLogString();
    reportException(e, false);
  }
  if (!clear) return;
  while (!exceptions_.empty()) {
    ExGeneric* e = exceptions_.front();
    exceptions_.pop_front();
    e->registered_ = false;
    delete e;
  }
}

void ExManager::reportExceptions() { reportExceptions(true, nullptr); }
