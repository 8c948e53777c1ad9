/*
 * Defines the framework's exception types and how they tie in with the manager's list. An
 * exception that is deleted while registered takes itself out of that list. The memory exception
 * is a single static object, made at load.
 */
#include "ExGeneric.h"

#include "ExFile.h"
#include "ExManager.h"
#include "ExMemory.h"

ExGeneric::ExGeneric() = default;

// Only the EFError part is copied; the registration belongs to the listed object and is not taken
// over.
ExGeneric::ExGeneric(const ExGeneric& other) : EFError(other) {}

ExGeneric& ExGeneric::operator=(const ExGeneric& other) {
  EFError::operator=(other);
  return *this;
}

ExGeneric::~ExGeneric() {
  if (!registered_) return;
  // Cleared before the call because removeException deletes an entry whose flag is still set; this
  // way it only unlists the object and the destructor does not run twice.
  registered_ = false;
  ExManager::instance()->removeException(this);
}

std::string ExGeneric::getExceptionName() { return "Generic"; }

bool ExGeneric::getErrorMessage(std::string, unsigned long*) { return false; }

void ExGeneric::addDetail(std::string) {}

void ExGeneric::reportException() {}

ExFile::ExFile(int32_t first, int32_t second) : second_(second), first_(first) {}

std::string ExFile::getExceptionName() { return "File"; }

std::string ExFile::getLogString() { return EFError::getLogString(); }

bool ExFile::isKindOf(int16_t) { return false; }

namespace {
// Built when the library loads, so it can be thrown when nothing can be allocated.
ExMemory& memoryInstance() {
  static ExMemory& instance = *ExMemory::instance();
  return instance;
}
const bool kMemoryBuilt = (memoryInstance(), true);
}  // namespace

ExMemory* ExMemory::instance() {
  static ExMemory theInstance;
  return &theInstance;
}

// Nothing to free: the instance has static storage.
void ExMemory::destroyInstance() {}

std::string ExMemory::getExceptionName() { return "Memory"; }
