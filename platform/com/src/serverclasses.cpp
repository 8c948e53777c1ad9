#include "platform/com/objectbase.h"
#include "platform/registry.h"

namespace platform {

namespace {

constexpr auto kClasses = Registry::Hive::ClassesRoot;

HRESULT fromStatus(int32_t status) {
  if (status == Registry::Success) return S_OK;
  return static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(status) & 0xFFFFu));
}

// Deleting a key that is not there is no failure.
HRESULT removeKey(const std::string& path) {
  const int32_t status = Registry::deleteKey(kClasses, path);
  return status == Registry::FileNotFound ? S_OK : fromStatus(status);
}

HRESULT registerClass(const ServerClass& entry, const std::string& modulePath) {
  const std::string clsid = guidToString(*entry.clsid);
  const std::string key = "CLSID\\" + clsid;
  // The class key is written afresh, with everything below it.
  HRESULT hr = removeKey(key);
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key, "", entry.description));
  if (FAILED(hr)) return hr;
  if (entry.progId != nullptr) {
    hr = fromStatus(Registry::setString(kClasses, key, "ProgID", entry.progId));
    if (FAILED(hr)) return hr;
  }
  if (entry.versionIndependentProgId != nullptr) {
    hr = fromStatus(Registry::setString(kClasses, key, "VersionIndependentProgID", entry.versionIndependentProgId));
    if (FAILED(hr)) return hr;
  }
  if (entry.programmable) {
    hr = fromStatus(Registry::createKey(kClasses, key + "\\Programmable"));
    if (FAILED(hr)) return hr;
  }
  hr = fromStatus(Registry::setString(kClasses, key + "\\InprocServer32", "", modulePath));
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key + "\\InprocServer32", "ThreadingModel",
                                      entry.threadingModel != nullptr ? entry.threadingModel : "Apartment"));
  if (FAILED(hr)) return hr;
  // Only the versioned program identifier gets a key of its own, so only it resolves.
  if (entry.progId != nullptr) {
    hr = fromStatus(Registry::setString(kClasses, entry.progId, "", entry.description));
    if (FAILED(hr)) return hr;
    hr = fromStatus(Registry::setString(kClasses, std::string(entry.progId) + "\\CLSID", "", clsid));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT serverGetClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  for (const ServerClass& entry : classes) {
    if (*entry.clsid != clsid) continue;
    if (entry.getClassObject == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    return entry.getClassObject(iid, out);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT serverRegister(std::span<const ServerClass> classes, const std::string& modulePath) {
  for (const ServerClass& entry : classes) {
    const HRESULT hr = registerClass(entry, modulePath);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT serverUnregister(std::span<const ServerClass> classes) {
  HRESULT result = S_OK;
  for (const ServerClass& entry : classes) {
    HRESULT hr = removeKey("CLSID\\" + guidToString(*entry.clsid));
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    if (entry.progId != nullptr) {
      hr = removeKey(entry.progId);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

}  // namespace platform
