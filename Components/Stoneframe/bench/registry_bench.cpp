// 10,000 sets, then 10,000 gets of distinct values: the portable registry beside the registry
// stand-in behind RegistryManager. Prints operations per second of both and their ratio.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "RegistryManager.h"
#include "SFPortableRegistryManager.h"

namespace {

double perSecond(int count, const std::function<void(int)>& operation) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) operation(i);
  std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return count / seconds.count();
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  char pattern[] = "/tmp/fg-registry-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string folder = pattern;
  setenv("KES_SF_REGISTRY", (folder + "/store.reg").c_str(), 1);
  setenv("FIELDGATE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);

  SFPortableRegistryManager portable;
  portable.createKey("HKEY_LOCAL_MACHINE", "Bench");
  double portableSets = perSecond(count, [&](int i) {
    if (!portable.setValue(("value" + std::to_string(i)).c_str(), ("text" + std::to_string(i)).c_str())) std::abort();
  });
  double portableGets = perSecond(count, [&](int i) {
    std::string text;
    if (!portable.getValue(("value" + std::to_string(i)).c_str(), text)) std::abort();
  });

  RegistryManager standIn(true, false);
  standIn.appendSubKeyName("Bench");
  double standInSets = perSecond(count, [&](int i) {
    if (!standIn.setValue(("value" + std::to_string(i)).c_str(), ("text" + std::to_string(i)).c_str())) std::abort();
  });
  double standInGets = perSecond(count, [&](int i) {
    std::string text;
    if (!standIn.getValue(("value" + std::to_string(i)).c_str(), &text)) std::abort();
  });

  std::printf("%d distinct values\n", count);
  std::printf("%-22s %14s %14s\n", "", "sets/s", "gets/s");
  std::printf("%-22s %14.0f %14.0f\n", "portable registry", portableSets, portableGets);
  std::printf("%-22s %14.0f %14.0f\n", "registry stand-in", standInSets, standInGets);
  std::printf("%-22s %14.2f %14.2f\n", "ratio portable/stand-in", portableSets / standInSets,
              portableGets / standInGets);
  std::filesystem::remove_all(folder);
  return 0;
}
