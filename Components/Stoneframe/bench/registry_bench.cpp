// N sets, then N gets of distinct values: the portable registry beside the registry stand-in
// behind RegistryManager, for each N given (default: 1,000 and 10,000), each in a fresh store.
// Prints operations per second of both and their ratio, each figure as soon as it is measured.
// A set of the stand-in appends to its hive's log; now and then it writes the hive whole, synced.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "RegistryManager.h"
#include "SFPortableRegistryManager.h"

namespace {

double perSecond(int count, const std::function<void(int)>& operation) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) operation(i);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  return count / seconds.count();
}

void report(const char* what, double figure) {
  std::printf("%-34s %12.1f\n", what, figure);
  std::fflush(stdout);
}

bool run(int count) {
  std::printf("%d distinct values\n", count);
  char pattern[] = "/tmp/fg-registry-bench-XXXXXX";
  if (!mkdtemp(pattern)) return false;
  std::string folder = pattern;
  setenv("KES_SF_REGISTRY", (folder + "/store.reg").c_str(), 1);
  setenv("FIELDGATE_REGISTRY_DIR", (folder + "/registry").c_str(), 1);

  SFPortableRegistryManager portable;
  portable.createKey("HKEY_LOCAL_MACHINE", "Bench");
  double portableSets = perSecond(count, [&](int i) {
    if (!portable.setValue(("value" + std::to_string(i)).c_str(), ("text" + std::to_string(i)).c_str())) std::abort();
  });
  report("portable registry sets/s", portableSets);
  double portableGets = perSecond(count, [&](int i) {
    std::string text;
    if (!portable.getValue(("value" + std::to_string(i)).c_str(), text)) std::abort();
  });
  report("portable registry gets/s", portableGets);

  RegistryManager standIn(true, false);
  standIn.appendSubKeyName("Bench");
  double standInSets = perSecond(count, [&](int i) {
    if (!standIn.setValue(("value" + std::to_string(i)).c_str(), ("text" + std::to_string(i)).c_str())) std::abort();
  });
  report("registry stand-in sets/s", standInSets);
  double standInGets = perSecond(count, [&](int i) {
    std::string text;
    if (!standIn.getValue(("value" + std::to_string(i)).c_str(), &text)) std::abort();
  });
  report("registry stand-in gets/s", standInGets);
  report("ratio portable/stand-in, sets", portableSets / standInSets);
  report("ratio portable/stand-in, gets", portableGets / standInGets);
  std::filesystem::remove_all(folder);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1000, 10000};
  for (int count : counts)
    if (count <= 0 || !run(count)) return 1;
  return 0;
}
