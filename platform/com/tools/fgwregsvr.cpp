// fgwregsvr: registers or unregisters an in-process server library by calling its own
// DllRegisterServer or DllUnregisterServer.
//   fgwregsvr [-u] [-s] library
// -u unregisters, -s prints nothing. Exit status: 0 done, 1 bad usage, 2 the library cannot be
// loaded, 3 it lacks the entry point, 4 the entry point failed.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/activation.h"
#include "platform/module.h"

namespace {

void usage() { std::fprintf(stderr, "usage: fgwregsvr [-u] [-s] library\n"); }

}  // namespace

int main(int argc, char** argv) {
  bool unregister = false;
  bool silent = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-u") == 0 || std::strcmp(arg, "/u") == 0) {
      unregister = true;
    } else if (std::strcmp(arg, "-s") == 0 || std::strcmp(arg, "/s") == 0) {
      silent = true;
    } else if (path.empty() && arg[0] != '-') {
      path = arg;
    } else {
      usage();
      return 1;
    }
  }
  if (path.empty()) {
    usage();
    return 1;
  }
  const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  platform::Module library;
  if (!library.open(path)) {
    if (!silent) std::fprintf(stderr, "fgwregsvr: cannot load %s: %s\n", path.c_str(), library.error().c_str());
    return 2;
  }
  auto entry = reinterpret_cast<DllRegisterServerFunction>(library.symbol(entryName));
  if (entry == nullptr) {
    if (!silent) std::fprintf(stderr, "fgwregsvr: %s has no %s\n", path.c_str(), entryName);
    return 3;
  }
  CoInitialize(nullptr);
  const HRESULT hr = entry();
  CoUninitialize();
  if (FAILED(hr)) {
    if (!silent)
      std::fprintf(stderr, "fgwregsvr: %s in %s failed with 0x%08X\n", entryName, path.c_str(),
                   static_cast<unsigned>(hr));
    return 4;
  }
  if (!silent) std::printf("%s in %s succeeded.\n", entryName, path.c_str());
  return 0;
}
