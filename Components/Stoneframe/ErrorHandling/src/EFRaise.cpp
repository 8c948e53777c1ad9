/*
 * Builds exceptions on the heap, registers them with the manager and throws them by pointer. The
 * reporting functions end such a throw: they hand the pointer to the manager, which logs it and
 * deletes it. The two raising functions differ only in the type they allocate.
 */
#include "EFRaise.h"

#include <new>

#include "ExFile.h"
#include "ExGeneric.h"
#include "ExManager.h"
#include "ExMemory.h"

namespace {

[[noreturn]] void raise(ExGeneric* e, const std::string& text, int32_t errorCode, const char* file, int32_t line) {
  try {
    e->setText(text);
    e->errorCode = errorCode;
    e->insertBacktrace(file, line, text.c_str());
    ExManager::instance()->addException(e);
  } catch (const std::bad_alloc&) {
    // addException marks e as registered only after the list has taken it, so when an allocation
    // fails e is still unlisted and this delete does not go through the manager.
    delete e;
    throw ExMemory::instance();
  }
  throw e;
}

}  // namespace

void efRaise(const std::string& text, int32_t errorCode, const char* file, int32_t line) {
  ExGeneric* e = nullptr;
  try {
    e = new ExGeneric;
  } catch (const std::bad_alloc&) {
    throw ExMemory::instance();
  }
  raise(e, text, errorCode, file, line);
}

void efRaiseFile(const std::string& text, int32_t errorCode, const char* file, int32_t line) {
  ExGeneric* e = nullptr;
  try {
    e = new ExFile(0, 0);
  } catch (const std::bad_alloc&) {
    throw ExMemory::instance();
  }
  raise(e, text, errorCode, file, line);
}

void efReport(const std::string& text, int32_t errorCode, const char* file, int32_t line) noexcept {
  try {
    efRaise(text, errorCode, file, line);
  } catch (ExGeneric* e) {
    try {
      ExManager::instance()->reportException(e, true);
    } catch (...) {  // reporting must not make a destructor throw
    }
  }
}

void efStop(ExGeneric* e, const char* file, int32_t line, const char* operation) noexcept {
  if (e == nullptr) return;
  try {
    // ExMemory is one shared object, so no site's entry is added to it. The removal asked for
    // below does not delete it either, because raise never puts it in the manager's list.
    if (e != ExMemory::instance()) e->insertBacktrace(file, line, operation);
    ExManager::instance()->reportException(e, true);
  } catch (...) {  // reporting must not let the failure out of the stopping site
  }
}
