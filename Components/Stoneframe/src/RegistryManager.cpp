/*
 * Reads, writes, lists and deletes the values of one registry key, given by a root, a sub key and,
 * on request, a base path from CRenditionInfo. Opening creates the key or checks that it exists
 * and then sets opened; the calls that follow work out hive and full path anew. Changing the root
 * or sub key closes the key and opens the new one, while the other calls open it when needed. A
 * failed registry call returns false, leaves its status in lastStatus and fills the error object
 * if there is one.
 */
#include "RegistryManager.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "CRenditionInfo.h"
#include "EFError.h"
#include "EFMessageSet.h"
#include "platform/registry.h"
#include "platform/syserr.h"

namespace {

using platform::Registry;

constexpr const char* kProductKey = "Tablon Web Reports\\6.0";
constexpr const char* kDefaultSubKey = "SOFTWARE\\Kestrin\\Tablon Web Reports\\6.0";
constexpr int32_t kInvalidHandle = 6;

// False, with hive unchanged, for a root other than these three; such a root cannot be opened.
bool hiveOf(HKEY root, Registry::Hive& hive) {
  if (root == HKEY_LOCAL_MACHINE) hive = Registry::Hive::LocalMachine;
  else if (root == HKEY_CURRENT_USER) hive = Registry::Hive::CurrentUser;
  else if (root == HKEY_CLASSES_ROOT) hive = Registry::Hive::ClassesRoot;
  else return false;
  return true;
}

// The system's error number for a registry status, so that its text can be told.
int errnoOf(int32_t status) {
  switch (status) {
    case Registry::FileNotFound: return ENOENT;
    case Registry::AccessDenied: return EACCES;
    case kInvalidHandle: return EBADF;
    case Registry::MoreData: return EMSGSIZE;
    case Registry::InvalidData:
    case Registry::InvalidParameter: return EINVAL;
    default: return EIO;
  }
}

std::string withoutLeadingBackslash(const char* text) {
  std::string out = text ? text : "";
  if (!out.empty() && out[0] == '\\') out.erase(0, 1);
  return out;
}

}  // namespace

RegistryManager::RegistryManager(bool isWritable, bool withRendition)
    : writable(isWritable), useRendition(withRendition) {
  if (useRendition) {
    CRenditionInfo info;
    baseKey = info.registryBase;
    company = info.company;
    renditionName = info.renditionName;
    subKey = kProductKey;
  } else {
    subKey = kDefaultSubKey;
  }
}

// Opens nothing; the first access does. With a rendition, name is relative to the rendition's base
// key and loses a leading backslash; without one it is the whole path below the root, taken as
// given.
RegistryManager::RegistryManager(HKEY rootKey, const char* name, bool isWritable, bool withRendition)
    : root(rootKey), keyHandle(rootKey), writable(isWritable), useRendition(withRendition) {
  if (useRendition) {
    CRenditionInfo info;
    baseKey = info.registryBase;
    company = info.company;
    renditionName = info.renditionName;
    subKey = name ? withoutLeadingBackslash(name) : kProductKey;
  } else {
    subKey = name ? name : kDefaultSubKey;
  }
}

RegistryManager::~RegistryManager() { closeCurrentKey(); }

std::string RegistryManager::getDefaultSubKey() const {
  // The result already contains the base path. Given to setSubKeyName on an object with a
  // rendition, it would put the base into fullPath twice.
  if (useRendition) return "SOFTWARE\\" + company + "\\" + renditionName + "\\" + kProductKey;
  return kDefaultSubKey;
}

const char* RegistryManager::getRootName() const {
  static const struct {
    HKEY key;
    const char* name;
  } names[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},         {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
               {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},       {HKEY_USERS, "HKEY_USERS"},
               {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"}, {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
               {HKEY_DYN_DATA, "HKEY_DYN_DATA"}};
  for (const auto& entry : names)
    if (entry.key == root) return entry.name;
  return nullptr;
}

// With a rendition, baseKey "SOFTWARE\A\B" and subKey "C\6.0" give "SOFTWARE\A\B\C\6.0"; without
// one subKey stands alone.
std::string RegistryManager::fullPath() const { return (useRendition ? baseKey + "\\" : std::string()) + subKey; }

void RegistryManager::resetError() {
  if (!error) return;
  error->errorCode = 0;
  error->setText("");
}

void RegistryManager::recordFailure(int32_t status) {
  lastStatus = status;
  if (!error) return;
  // The text is that of the mapped system error, while errorCode keeps the registry's own number:
  // AccessDenied is told with the text for EACCES.
  platform::setLastError(errnoOf(status));
  error->setText(EFMessageSet::systemError());
  error->errorCode = status;
}

void RegistryManager::closeCurrentKey() {
  keyHandle = nullptr;
  opened = false;
}

bool RegistryManager::openCurrentKey() {
  closeCurrentKey();
  std::string path = fullPath();
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  // A writable object creates a missing key, a read-only one fails on it. A root without a hive
  // fails before the registry is asked.
  int32_t status = !hiveOf(root, hive) ? kInvalidHandle
                   : writable          ? Registry::createKey(hive, path)
                                       : Registry::keyExists(hive, path);
  lastStatus = status;
  if (status != 0) {
    recordFailure(status);
    return false;
  }
  keyHandle = root;
  opened = true;
  return true;
}

bool RegistryManager::ensureOpen() {
  // Tried again at each access while the key is closed, so a key that appears later is still
  // found.
  if (!opened) openCurrentKey();
  return opened && keyHandle;
}

bool RegistryManager::setHKEYRoot(HKEY newRoot) {
  closeCurrentKey();
  root = newRoot;
  // The new root stays set even when opening fails; later accesses then try it again.
  return openCurrentKey();
}

bool RegistryManager::setSubKeyName(const char* name) {
  closeCurrentKey();
  subKey = withoutLeadingBackslash(name);
  return openCurrentKey();
}

bool RegistryManager::appendSubKeyName(const char* name) {
  closeCurrentKey();
  subKey = subKey + "\\" + (name ? name : "");
  return openCurrentKey();
}

bool RegistryManager::getValue(const char* name, uint32_t* value) {
  if (!ensureOpen()) return false;
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  // The result needs no check: ensureOpen succeeds only for a root that hiveOf accepts.
  hiveOf(root, hive);
  Registry::Value stored;
  int32_t status = Registry::queryValue(hive, fullPath(), name ? name : "", stored);
  lastStatus = status;
  if (status != 0) {
    recordFailure(status);
    return false;
  }
  // A value of another type gives false with lastStatus 0 and no error recorded, which tells it
  // from a missing value. A null value pointer makes the call a mere test.
  if (stored.type != Registry::REG_DWORD || stored.data.size() != 4) return false;
  if (value) std::memcpy(value, stored.data.data(), 4);
  return true;
}

bool RegistryManager::getValue(const char* name, int32_t* value) {
  uint32_t number = 0;
  if (!getValue(name, &number)) return false;
  if (value) *value = static_cast<int32_t>(number);
  return true;
}

bool RegistryManager::getValue(const char* name, bool* value) {
  uint32_t number = 0;
  if (!getValue(name, &number)) return false;
  if (value) *value = number != 0;
  return true;
}

bool RegistryManager::getValue(const char* name, std::string* value) {
  if (!ensureOpen()) return false;
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  Registry::Value stored;
  int32_t status = Registry::queryValue(hive, fullPath(), name ? name : "", stored);
  lastStatus = status;
  if (status != 0) {
    recordFailure(status);
    return false;
  }
  if (stored.type != Registry::REG_SZ && stored.type != Registry::REG_MULTI_SZ) return false;
  std::string text(stored.data.begin(), stored.data.end());
  // Cuts at the first zero byte, so a REG_MULTI_SZ of "a", "b" gives "a". Data without a zero byte
  // is taken whole.
  if (value) *value = text.substr(0, text.find('\0'));
  return true;
}

bool RegistryManager::setValue(const char* name, uint32_t value) {
  // A read-only object refuses before anything is touched, so lastStatus and the error keep what
  // the call before left.
  if (!writable || !ensureOpen()) return false;
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  int32_t status = Registry::setDword(hive, fullPath(), name ? name : "", value);
  lastStatus = status;
  if (status != 0) recordFailure(status);
  return status == 0;
}

bool RegistryManager::setValue(const char* name, const char* text) {
  if (!writable || !ensureOpen()) return false;
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  int32_t status = Registry::setString(hive, fullPath(), name ? name : "", text ? text : "");
  lastStatus = status;
  if (status != 0) recordFailure(status);
  return status == 0;
}

bool RegistryManager::deleteValue(const char* name) {
  if (!writable || !ensureOpen()) return false;
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  int32_t status = Registry::deleteValue(hive, fullPath(), name ? name : "");
  lastStatus = status;
  if (status != 0) recordFailure(status);
  return status == 0;
}

bool RegistryManager::deleteKey() {
  if (!writable) return false;
  resetError();
  if (!ensureOpen()) return false;
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  int32_t status = Registry::deleteKey(hive, fullPath());
  lastStatus = status;
  if (status != 0) recordFailure(status);
  return status == 0;
}

// Gives the value at *index and moves the index on, so a caller starts at 0 and repeats until
// false; lastStatus then tells the end (NoMoreItems, not recorded as an error) from a failure.
// With null data only the size is told, but the index moves on all the same.
bool RegistryManager::enumValues(int32_t* index, std::string& name, registryvaluetype* type, unsigned char* data,
                                 uint32_t* size) {
  if (!index || !ensureOpen()) return false;
  name.clear();
  resetError();
  Registry::Hive hive = Registry::Hive::LocalMachine;
  hiveOf(root, hive);
  std::string valueName;
  Registry::Value stored;
  int32_t status =
      *index < 0 ? Registry::NoMoreItems
                 : Registry::enumValue(hive, fullPath(), static_cast<uint32_t>(*index), valueName, stored);
  if (status == 0 && valueName.size() >= 1024) status = Registry::MoreData;
  std::vector<uint8_t> bytes = stored.data;
  // Strings get a terminating zero, which counts in the size: stored bytes "abc" need a buffer of
  // 4. A smaller buffer, or data without size, ends in MoreData with *size unchanged.
  if (status == 0 && (stored.type == Registry::REG_SZ || stored.type == Registry::REG_EXPAND_SZ)) bytes.push_back(0);
  if (status == 0 && data && (!size || *size < bytes.size())) status = Registry::MoreData;
  lastStatus = status;
  if (status == Registry::NoMoreItems) return false;
  if (status != 0) {
    recordFailure(status);
    return false;
  }
  if (data) std::memcpy(data, bytes.data(), bytes.size());
  if (size) *size = static_cast<uint32_t>(bytes.size());
  if (stored.type == Registry::REG_SZ) {
    if (type) *type = regString;
  } else if (stored.type == Registry::REG_DWORD) {
    if (type) *type = regDword;
  } else {
    // Other types, REG_EXPAND_SZ among them, give false although data and size are filled. The
    // index stays and name is empty, so a caller going on past such a value raises the index
    // itself.
    if (type) *type = regOther;
    return false;
  }
  ++*index;
  name = valueName;
  return true;
}
