/*
 * Counts the starts of the services layer and keeps the items of the running start behind one
 * lock. The first start stores its items, a later one with the same product and ini file raises
 * the count, and the end that brings the count to 0 clears the items, so that the next start may
 * bring others. Lookups read the same record. The Windows folder needs no start: it comes from the
 * environment or from the library's place.
 */
#include "platform/kessvc.h"

#include <cstdarg>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "internal.h"
#include "platform/module.h"

namespace platform::kessvc {

namespace {

struct Services {
  std::mutex lock;
  int32_t starts = 0;
  std::map<int32_t, std::string> items;
  int32_t injectedFailure = 0;
};

// Never destroyed: callers end their start from their own exit-time destructors.
Services& services() {
  static Services* instance = new Services;
  return *instance;
}

}  // namespace

int32_t servicesProcessInitialize(const Item* items) {
  Services& s = services();
  std::lock_guard<std::mutex> guard(s.lock);
  // The armed failure is spent before the list is looked at, so it hits one call, even one with a
  // null list.
  if (s.injectedFailure != 0) {
    const int32_t code = s.injectedFailure;
    s.injectedFailure = 0;
    return code;
  }
  if (items == nullptr) return badItemList;
  std::map<int32_t, std::string> given;
  for (const Item* item = items; item->key != itemEnd; ++item) {
    if (item->value == nullptr) return badItemList;
    given[item->key] = item->value;
  }
  // operator[] adds an empty text for an absent key, so an absent and an empty ini file are
  // refused alike.
  if (given[itemIniFile].empty()) return badItemList;
  if (s.starts > 0) {
    if (given[itemProduct] != s.items[itemProduct] || given[itemIniFile] != s.items[itemIniFile]) {
      return alreadyStarted;
    }
    // The remaining items of a repeated start are not stored; the first start's values stay until
    // the count is back at 0.
    ++s.starts;
  } else {
    s.items = std::move(given);
    s.starts = 1;
  }
  queueThreadText("Services started.");
  return ok;
}

int32_t servicesProcessInitialize(int32_t key, ...) {
  std::vector<Item> items;
  va_list args;
  va_start(args, key);
  while (key != itemEnd) {
    items.push_back({key, va_arg(args, const char*)});
    key = va_arg(args, int32_t);
  }
  va_end(args);
  // The other overload stops at this key, so the vector must end with it.
  items.push_back({itemEnd, nullptr});
  return servicesProcessInitialize(items.data());
}

int32_t servicesProcessTerminate(int32_t flags) {
  Services& s = services();
  std::lock_guard<std::mutex> guard(s.lock);
  if (flags != 0 || s.starts == 0) return 1;
  if (--s.starts == 0) s.items.clear();
  return ok;
}

bool servicesStarted() {
  Services& s = services();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.starts > 0;
}

std::string serviceItem(ItemKey key) {
  Services& s = services();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.starts == 0) return {};
  const auto found = s.items.find(key);
  return found == s.items.end() ? std::string() : found->second;
}

std::string windowsFolder() {
  const char* configured = std::getenv("FIELDGATE_WINDOWS_DIR");
  if (configured != nullptr && *configured != '\0') {
    // "/srv/win//" becomes "/srv/win", while "/" alone stays as it is.
    std::string folder = configured;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  static const int anchor = 0;  // any object of this library tells where the library lies
  return moduleFolder(&anchor) + "../windows";
}

void injectInitializeFailure(int32_t code) {
  Services& s = services();
  std::lock_guard<std::mutex> guard(s.lock);
  s.injectedFailure = code;
}

}  // namespace platform::kessvc
