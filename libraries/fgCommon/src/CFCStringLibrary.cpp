/*
 * Loads a string table from the programs folder at the first lookup and publishes it through an
 * atomic pointer, so later lookups skip the lock. The object owns the table and deletes it at the
 * end.
 */
#include "CFCStringLibrary.h"

#include <memory>

#include "CFCMutexLock.h"
#include "UFCInstallInfo.h"

CFCStringLibrary::~CFCStringLibrary() { delete table_.load(std::memory_order_acquire); }

const std::string* CFCStringLibrary::find(uint32_t id) {
  const platform::StringTable* table = loaded();
  if (table == nullptr) return nullptr;
  const std::string* text = table->find(id);
  if (text == nullptr || text->empty()) return nullptr;
  return text;
}

const platform::StringTable* CFCStringLibrary::loaded() {
  const platform::StringTable* table = table_.load(std::memory_order_acquire);
  if (table != nullptr) return table;
  CFCMutexLock guard(lock_);
  // Another thread may have loaded the table while this one waited for the lock.
  table = table_.load(std::memory_order_acquire);
  if (table != nullptr) return table;
  // A failed load is not remembered: the next call tries again.
  auto fresh = std::make_unique<platform::StringTable>();
  if (!fresh->load(UFCInstallInfo::getProgramsPath() + fileName_)) return nullptr;
  table = fresh.release();
  // Release pairs with the acquire loads: whoever sees the pointer sees a filled table.
  table_.store(table, std::memory_order_release);
  return table;
}
