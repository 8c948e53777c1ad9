/*
 * Writes and removes the registry entries through which COM classes, type libraries and their
 * interfaces are found, and looks up class objects in a module's table. Registration deletes a
 * class, interface or library version key before writing it and stops at the first failure,
 * leaving what was written so far. Unregistration carries on past failures and reports the first
 * one. The overloads that take a type library handle the classes first and the library second.
 */
#include <cstdio>
#include <vector>

#include "platform/com/objectbase.h"
#include "platform/com/typelib.h"
#include "platform/registry.h"

namespace platform {

namespace {

constexpr auto kClasses = Registry::Hive::ClassesRoot;

// Packs a registry status into the Win32 form of an HRESULT: the low 16 bits go below 0x8007, so a
// failing status of 5 becomes 0x80070005.
HRESULT fromStatus(int32_t status) {
  if (status == Registry::Success) return S_OK;
  return static_cast<HRESULT>(0x80070000u | (static_cast<uint32_t>(status) & 0xFFFFu));
}

// Deleting a key that is not there is no failure.
HRESULT removeKey(const std::string& path) {
  const int32_t status = Registry::deleteKey(kClasses, path);
  return status == Registry::FileNotFound ? S_OK : fromStatus(status);
}

// Nothing is rolled back when a step fails, so the class can be left half registered. Running it
// again is enough to recover, as it begins by deleting the class key.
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
  // An entry that names no threading model is registered as Apartment.
  hr = fromStatus(Registry::setString(kClasses, key + "\\InprocServer32", "ThreadingModel",
                                      entry.threadingModel != nullptr ? entry.threadingModel : "Apartment"));
  if (FAILED(hr)) return hr;
  // Only the versioned program identifier gets a key of its own, so only it resolves.
  if (entry.progId != nullptr) {
    hr = fromStatus(Registry::setString(kClasses, entry.progId, "", entry.description));
    if (FAILED(hr)) return hr;
    // Leads from the program identifier back to the class id; the ProgID value above leads the
    // other way.
    hr = fromStatus(Registry::setString(kClasses, std::string(entry.progId) + "\\CLSID", "", clsid));
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// Major 2 and minor 1 give "2.1". The text is part of the key path, so registering and
// unregistering must both build it here to meet at the same key.
std::string versionText(const TypeLibrary& library) {
  return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

std::string typeLibKey(const TypeLibrary& library) { return "TypeLib\\" + guidToString(*library.libid); }

// The class of the standard marshaler of automation interfaces.
const char* const kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

// Stores which marshaler carries the interface between apartments or processes, and the library id
// and version that describe it.
HRESULT registerInterface(const TypeLibInterface& entry, const TypeLibrary& library) {
  const std::string key = "Interface\\" + guidToString(*entry.table->iid);
  HRESULT hr = removeKey(key);
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key, "", entry.table->name));
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key + "\\ProxyStubClsid32", "", kAutomationMarshaler));
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key + "\\TypeLib", "", guidToString(*library.libid)));
  if (FAILED(hr)) return hr;
  return fromStatus(Registry::setString(kClasses, key + "\\TypeLib", "Version", versionText(library)));
}

}  // namespace

// Searches in table order and returns a pointer into the library's own list, valid only as long as
// that list. Null means the library doesn't describe the interface.
const TypeLibInterface* findTypeLibInterface(const TypeLibrary& library, const IID& iid) {
  for (const TypeLibInterface& entry : library.interfaces) {
    if (*entry.table->iid == iid) return &entry;
  }
  return nullptr;
}

// Only this version's key is replaced, so other registered versions of the same library stay. The
// interfaces come last, and each then points at this version.
HRESULT registerTypeLibrary(const TypeLibrary& library, const std::string& modulePath) {
  const std::string key = typeLibKey(library) + "\\" + versionText(library);
  HRESULT hr = removeKey(key);
  if (FAILED(hr)) return hr;
  // The name stands in where the library has no help text.
  const char* title = library.helpString != nullptr ? library.helpString : library.name;
  hr = fromStatus(Registry::setString(kClasses, key, "", title));
  if (FAILED(hr)) return hr;
  hr = fromStatus(Registry::setString(kClasses, key + "\\FLAGS", "", "0"));
  if (FAILED(hr)) return hr;
  const size_t slash = modulePath.rfind('/');
  // The folder of the module: "/opt/a/lib.so" gives "/opt/a", "/lib.so" gives "/" because cutting
  // at position 0 would leave nothing, and "lib.so" gives ".".
  const std::string helpFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : modulePath.substr(0, slash);
  hr = fromStatus(Registry::setString(kClasses, key + "\\HELPDIR", "", helpFolder));
  if (FAILED(hr)) return hr;
  char lcid[16];
  // The locale becomes a key name in hexadecimal without prefix, so 1033 is written as "409" and 0
  // as "0". Eight digits and the terminator fit well within the buffer.
  std::snprintf(lcid, sizeof lcid, "%x", static_cast<unsigned>(library.lcid));
  hr = fromStatus(Registry::setString(kClasses, key + "\\" + lcid + "\\win32", "", modulePath));
  if (FAILED(hr)) return hr;
  for (const TypeLibInterface& entry : library.interfaces) {
    hr = registerInterface(entry, library);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT unregisterTypeLibrary(const TypeLibrary& library) {
  HRESULT result = S_OK;
  // Remembers the first failure only; later ones don't replace it, and the remaining removals
  // still run.
  auto keep = [&result](HRESULT hr) {
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  };
  for (const TypeLibInterface& entry : library.interfaces)
    keep(removeKey("Interface\\" + guidToString(*entry.table->iid)));
  keep(removeKey(typeLibKey(library) + "\\" + versionText(library)));
  std::vector<std::string> versions;
  // The library key is shared by all versions, so it goes only when none is left. This version
  // must be deleted before the listing, or the list would not come back empty. If the listing
  // fails, the key stays.
  if (Registry::subKeys(kClasses, typeLibKey(library), versions) == Registry::Success && versions.empty())
    keep(removeKey(typeLibKey(library)));
  return result;
}

// The first entry with the class id decides, and the search ends there even if that entry has no
// getClassObject. The out pointer is null on the failures reported from here.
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

// Stops at the first class that fails; the classes before it stay registered.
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
    // The program identifier has a key outside the class key, so it needs a removal of its own,
    // which is tried even if the class key could not be removed.
    if (entry.progId != nullptr) {
      hr = removeKey(entry.progId);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  return result;
}

}  // namespace platform

namespace platform {

HRESULT serverRegister(std::span<const ServerClass> classes, const TypeLibrary& library,
                       const std::string& modulePath) {
  const HRESULT hr = serverRegister(classes, modulePath);
  // The library isn't touched unless all classes were registered.
  if (FAILED(hr)) return hr;
  return registerTypeLibrary(library, modulePath);
}

HRESULT serverUnregister(std::span<const ServerClass> classes, const TypeLibrary& library) {
  // Both removals run whatever the first one returns. If both fail, the classes' error is the one
  // reported.
  const HRESULT classesResult = serverUnregister(classes);
  const HRESULT libraryResult = unregisterTypeLibrary(library);
  return FAILED(classesResult) ? classesResult : libraryResult;
}

}  // namespace platform
