// Reads a damaged store with every operation of the portable registry: none may crash, leak,
// hang or write outside the store.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "ExGeneric.h"
#include "ExManager.h"
#include "SFPortableRegistryManager.h"

namespace {

// The path is built once per process, and KES_SF_REGISTRY is set in the same step, so this must
// run before a registry is constructed. The process id keeps parallel fuzzing processes off each
// other's store.
std::string storePath() {
  static std::string path = [] {
    const char* folder = getenv("TMPDIR");
    std::string store = std::string(folder ? folder : "/tmp") + "/fuzz-store-" + std::to_string(getpid()) + ".reg";
    setenv("KES_SF_REGISTRY", store.c_str(), 1);
    return store;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = storePath();
  FILE* store = std::fopen(path.c_str(), "wb");
  if (!store) return 0;
  std::fwrite(data, 1, size, store);
  std::fclose(store);
  {
    SFPortableRegistryManager registry;
    registry.createKey("R", "K");
    std::string text;
    int32_t number = 0;
    registry.getValue("A", text);
    registry.getValue("B", number);
    int32_t index = 0;
    std::string name;
    SFPortableRegistryItem::registrytype type{};
    unsigned char buffer[64];
    uint32_t capacity = sizeof buffer;
    // A successful call overwrites capacity with the value's length, so it is reset before the
    // next one. The bound of 64 ends the loop even if a damaged store keeps yielding values.
    for (int i = 0; i < 64 && registry.enumValues(&index, name, &type, buffer, &capacity); ++i)
      capacity = sizeof buffer;
    FILE* sink = std::fopen("/dev/null", "w");
    try {
      registry.exportRegistry(sink, nullptr, nullptr, nullptr);
    } catch (ExGeneric* e) {
      // The exception is thrown as a pointer, so the catcher must free it or each failed export
      // would count as a leak.
      delete e;
    }
    std::fclose(sink);
    // Changes come after the reads, which thus see the input's own values.
    registry.setValue("C", "fuzz");
    registry.setValue("A", 7);
    registry.deleteValue("B");
    registry.deleteKey();
  }
  // The block above has already destroyed the registry, so its destructor still finds the manager
  // in place.
  ExManager::destroyInstance();
  return 0;
}
