// Damaged lengths and counts must fail the read before anything is allocated for them. This
// program replaces the global allocation functions to see the largest single request.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "ModelFileTestSupport.h"
#include "UFGFileInput.h"

namespace {
std::atomic<size_t> largestRequest{0};

void* allocate(size_t size) {
  size_t seen = largestRequest.load();
  while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

using namespace fgtest;

namespace {

TEST(LoadAllocation, DamagedSizesAllocateNothingForThemselves) {
  struct Case {
    const char* title;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"page count", FileBytes().header().u32(0).u32(0xFFFFFFFF).page("A").bytes()},
      {"name length", FileBytes().header().u32(0).u32(1).u32(0xFFFFFFF0).bytes()},
      {"name length just beyond the end",
       FileBytes().header().u32(0).u32(1).u32(200000).str(std::string(199995, 'n')).bytes()},
      {"part count",
       FileBytes().header().u32(0).u32(0).settings().u32(1).str("A").str("B")
           .u32(0x7FFFFFFF).bytes()},
      {"dynamo field length",
       FileBytes().header().u32(0).u32(0).settings().u32(0).u32(0).u32(1).str("Q")
           .u32(0x80000000).bytes()},
  };
  TempDir dir;
  const std::string path = dir.file("damaged.fgm");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    writeFile(path, c.bytes);
    ModelPtr model = newModel();
    RecordingHandler handler;
    largestRequest = 0;
    EXPECT_FALSE(UFGFileInput::load(path, *model, handler));
    // The reader's own buffers aside, nothing near the damaged size was asked for.
    EXPECT_LT(largestRequest.load(), c.bytes.size() + 128 * 1024);
    expectOneMessage(handler, IDS_MODEL_READ_FAILED, path);
  }
}

}  // namespace
