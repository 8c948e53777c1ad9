/*
 * Makes work ids from the local time and the computer name and caches them by a numeric key. One
 * mutex guards the singleton and the table.
 */
#include "SFInternalId.h"

#include "EFMutexes.h"
#include "SFSystem.h"
#include "TFGuard.h"

namespace {
SFInternalId* gInternalId = nullptr;
}  // namespace

SFInternalId::SFInternalId() : machine_(sfsys::computerName()) {}

SFInternalId* SFInternalId::getInstance() {
  TFGuard guard(efInternalIdMutex());
  if (gInternalId == nullptr) gInternalId = new SFInternalId;
  return gInternalId;
}

void SFInternalId::destroyInstance() {
  TFGuard guard(efInternalIdMutex());
  delete gInternalId;
  gInternalId = nullptr;
}

std::string SFInternalId::generateSWID(uint32_t key) {
  TFGuard guard(efInternalIdMutex());
  // 17 digits of time and at most 15 characters of name: 32 characters at most for a four-digit
  // year.
  std::string swid = sfsys::localTimeText(true) + machine_;
  // Key 0 means do not cache. emplace keeps an id already stored under the key, whereas swapSWID
  // replaces it.
  if (key != 0) swids_.emplace(key, swid);
  return swid;
}

void SFInternalId::removeSWID(uint32_t key) {
  TFGuard guard(efInternalIdMutex());
  swids_.erase(key);
}

void SFInternalId::swapSWID(uint32_t key, const std::string& swid) {
  TFGuard guard(efInternalIdMutex());
  swids_[key] = swid;
}

std::string SFInternalId::getCachedSWID(uint32_t key) {
  TFGuard guard(efInternalIdMutex());
  const auto found = swids_.find(key);
  return found == swids_.end() ? std::string() : found->second;
}

void SFInternalId::setCachedSWID(uint32_t key, const std::string& swid) {
  TFGuard guard(efInternalIdMutex());
  swids_.emplace(key, swid);
}
