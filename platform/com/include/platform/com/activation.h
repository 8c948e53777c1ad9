#pragma once
// Apartments, class lookup and object creation. Classes are found under HKEY_CLASSES_ROOT of the
// registry stand-in: "CLSID\{...}\InprocServer32" names a library loaded in the process,
// "CLSID\{...}\LocalServer32" a program started as a child process and reached through a proxy.
#include <cstdint>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

enum CLSCTX : uint32_t {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
  CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

enum COINIT : uint32_t {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
};

// Each thread counts its initialisations: S_OK the first time, S_FALSE after that,
// RPC_E_CHANGED_MODE when the mode differs from the thread's first.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, uint32_t mode);
// The last one on a thread also releases that thread's error information.
void CoUninitialize();

// CO_E_CLASSSTRING when the program identifier has no "CLSID" key.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
HRESULT ProgIDFromCLSID(REFCLSID clsid, OLECHAR** progId);

// CO_E_NOTINITIALIZED on a thread without CoInitialize; REGDB_E_CLASSNOTREG when the class has no
// server of the asked kinds; CO_E_DLLNOTFOUND or CO_E_ERRORINDLL for a library that cannot be
// loaded or lacks DllGetClassObject; CO_E_SERVER_EXEC_FAILURE when a local server does not start.
HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void* serverInfo, REFIID iid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** object);
// Unloads the libraries whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The task allocator (strings handed out by ProgIDFromCLSID and the like).
void* CoTaskMemAlloc(size_t size);
void CoTaskMemFree(void* memory);

// Entry points of an in-process server library.
extern "C" {
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
}
