/*
 * Finds the server of a COM class in the registry, obtains its class factory and makes objects
 * with it. CoCreateInstance goes through CoGetClassObject, which reads the class key and either
 * loads a library and calls its entry point or asks for a factory of a local server process.
 * Loaded libraries stay in a table shared by the process under one lock until
 * CoFreeUnusedLibraries drops them. Each thread must call CoInitializeEx before it asks for a
 * class object, and balance each successful call with CoUninitialize.
 */
#include "platform/com/activation.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "localproxy.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {

using platform::Registry;

// One thread's initialisation state: count is the number of open CoInitializeEx calls, and mode
// means something only while count is above zero.
struct Apartment {
  uint32_t count = 0;
  uint32_t mode = 0;
};

thread_local Apartment apartment;

// A loaded server and its entry points. getClassObject is not null for an entry in the table;
// canUnloadNow may be null, and such a library is never dropped.
struct Library {
  platform::Module module;
  DllGetClassObjectFunction getClassObject = nullptr;
  DllCanUnloadNowFunction canUnloadNow = nullptr;
};

// Held while a library's DllGetClassObject runs, so that CoFreeUnusedLibraries cannot unload it
// in between; recursive because a server may create other objects from there.
std::recursive_mutex& librariesLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Keyed by the path as the registry spells it, so two spellings of one file make two entries. The
// caller holds librariesLock() while using the table.
std::map<std::string, std::unique_ptr<Library>>& libraries() {
  static auto* table = new std::map<std::string, std::unique_ptr<Library>>();  // outlives static destructors
  return *table;
}

std::string classKey(REFCLSID clsid) { return "CLSID\\" + platform::guidToString(clsid); }

// The caller holds librariesLock().
HRESULT loadLibrary(const std::string& path, DllGetClassObjectFunction& entry) {
  auto& table = libraries();
  auto found = table.find(path);
  if (found != table.end()) {
    entry = found->second->getClassObject;
    return S_OK;
  }
  auto library = std::make_unique<Library>();
  // The table gets its entry only after both checks have passed, so a failed load leaves no trace
  // and the next request tries again.
  if (!library->module.open(path)) return CO_E_DLLNOTFOUND;
  library->getClassObject = reinterpret_cast<DllGetClassObjectFunction>(library->module.symbol("DllGetClassObject"));
  library->canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(library->module.symbol("DllCanUnloadNow"));
  if (library->getClassObject == nullptr) return CO_E_ERRORINDLL;
  entry = library->getClassObject;
  table.emplace(path, std::move(library));
  return S_OK;
}

}  // namespace

// The first call on a thread fixes the mode. A repeat with the same mode answers S_FALSE, which is
// a success and must be balanced too; a different mode is refused without being counted.
HRESULT CoInitializeEx(void*, uint32_t mode) {
  if (apartment.count > 0) {
    if (apartment.mode != mode) return RPC_E_CHANGED_MODE;
    ++apartment.count;
    return S_FALSE;
  }
  apartment.mode = mode;
  apartment.count = 1;
  return S_OK;
}

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// A surplus call is ignored, so the count cannot wrap below zero. The last balanced call also
// drops the thread's pending error information.
void CoUninitialize() {
  if (apartment.count == 0) return;
  if (--apartment.count == 0) SetErrorInfo(0, nullptr);
}

// Reads the default value of the CLSID key below the program identifier. A missing key and a
// malformed identifier in it give the same CO_E_CLASSSTRING.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr || clsid == nullptr) return E_INVALIDARG;
  const std::string name = platform::utf16ToUtf8(std::u16string_view(progId));
  if (name.empty()) return CO_E_CLASSSTRING;
  std::string text;
  if (Registry::queryString(Registry::Hive::ClassesRoot, name + "\\CLSID", "", text) != Registry::Success)
    return CO_E_CLASSSTRING;
  return platform::guidFromString(text, *clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, OLECHAR** progId) {
  if (progId == nullptr) return E_INVALIDARG;
  *progId = nullptr;
  std::string text;
  if (Registry::queryString(Registry::Hive::ClassesRoot, classKey(clsid), "ProgID", text) != Registry::Success)
    return REGDB_E_CLASSNOTREG;
  const std::u16string wide = platform::utf8ToUtf16(text);
  // One extra character for the terminator. The caller owns the string and releases it with
  // CoTaskMemFree.
  auto* out = static_cast<OLECHAR*>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (out == nullptr) return E_OUTOFMEMORY;
  wide.copy(out, wide.size());
  out[wide.size()] = u'\0';
  *progId = out;
  return S_OK;
}

// The in-process server goes first when context allows both kinds. If its library is registered
// but fails to load, that error is returned and the local server is not tried; only a missing or
// empty registration moves on to it.
HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_INVALIDARG;
  *object = nullptr;
  if (apartment.count == 0) return CO_E_NOTINITIALIZED;
  std::string path;
  if ((context & CLSCTX_INPROC_SERVER) &&
      Registry::queryString(Registry::Hive::ClassesRoot, classKey(clsid) + "\\InprocServer32", "", path) ==
          Registry::Success &&
      !path.empty()) {
    std::lock_guard<std::recursive_mutex> lock(librariesLock());
    DllGetClassObjectFunction entry = nullptr;
    const HRESULT hr = loadLibrary(path, entry);
    if (FAILED(hr)) return hr;
    return entry(clsid, iid, object);
  }
  std::string commandLine;
  if ((context & CLSCTX_LOCAL_SERVER) &&
      Registry::queryString(Registry::Hive::ClassesRoot, classKey(clsid) + "\\LocalServer32", "", commandLine) ==
          Registry::Success &&
      !commandLine.empty()) {
    return platform::createLocalServerFactory(clsid, commandLine, iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory was needed for this one object, so its reference is given back whether or not
  // CreateInstance succeeded.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::recursive_mutex> lock(librariesLock());
  auto& table = libraries();
  for (auto it = table.begin(); it != table.end();) {
    DllCanUnloadNowFunction canUnload = it->second->canUnloadNow;
    // S_OK is the server's word that nothing of it is in use. S_FALSE keeps the library, and erase
    // returns the next entry, so the loop goes on without a stale iterator.
    if (canUnload != nullptr && canUnload() == S_OK) {
      it = table.erase(it);
    } else {
      ++it;
    }
  }
}

// malloc(0) may return null, which a caller would take for lack of memory, so an empty request
// gets one byte.
void* CoTaskMemAlloc(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(void* memory) { std::free(memory); }
