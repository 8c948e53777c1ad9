// 10,000 sets, then 10,000 gets of distinct values: the portable registry beside the registry
// stand-in behind RegistryManager. Prints operations per second of both and their ratio, each
// figure as soon as it is measured. The stand-in reads its whole hive on every get, so its gets
// may be limited to a number of seconds (second argument; 0, the default, runs all of them).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "RegistryManager.h"
#include "SFPortableRegistryManager.h"

namespace {

// Operations per second; with a limit, over the operations done within it (done tells how many).
double perSecond(int count, const std::function<void(int)>& operation, double limit = 0, int* done = nullptr) {
  auto start = std::chrono::steady_clock::now();
  int i = 0;
  std::chrono::duration<double> seconds{};
  for (; i < count; ++i) {
    operation(i);
    seconds = std::chrono::steady_clock::now() - start;
    if (limit > 0 && seconds.count() > limit) {
      ++i;
      break;
    }
  }
  if (done) *done = i;
  return i / seconds.count();
}

void report(const char* what, double figure) {
  std::printf("%-34s %12.1f\n", what, figure);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  double limit = argc > 2 ? std::atof(argv[2]) : 0;
  std::printf("%d distinct values\n", count);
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
  int gets = 0;
  double standInGets = perSecond(
      count,
      [&](int i) {
        std::string text;
        if (!standIn.getValue(("value" + std::to_string(i)).c_str(), &text)) std::abort();
      },
      limit, &gets);
  if (gets < count) std::printf("(stand-in gets: the first %d within %.0f s)\n", gets, limit);
  report("registry stand-in gets/s", standInGets);
  report("ratio portable/stand-in, sets", portableSets / standInSets);
  report("ratio portable/stand-in, gets", portableGets / standInGets);
  std::filesystem::remove_all(folder);
  return 0;
}
