// Invoke builds its argument frame before any member's guard runs; a failed allocation there must
// come back as an HRESULT, not as an exception through the interface. A member of few parameters
// needs no allocation at all.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <span>

#include "platform/com/dispatchtable.h"
#include "platform/com/variant.h"

namespace {
std::atomic<bool> failAllocations{false};

[[gnu::noinline]] void* allocate(std::size_t size) {
  if (failAllocations.load()) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace {

using namespace platform;

int calls = 0;
HRESULT add(void*, VARIANT*) {
  ++calls;
  return S_OK;
}

constexpr DispParam kNumber = {"n", VT_I4, PARAMFLAG_FIN, nullptr};
const DispParam kParams[] = {kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber, kNumber};
// Add takes two numbers, AddMany ten: more than a frame holds without allocating.
const DispMember kMembers[] = {
    {"Add", 1, DISPATCH_METHOD, std::span<const DispParam>(kParams, 2), VT_EMPTY, false, "method Add", &add},
    {"AddMany", 2, DISPATCH_METHOD, kParams, VT_EMPTY, false, "method AddMany", &add}};
const DispInterface kTable = {"IAdder", &IID_IUnknown, "Adder", kMembers};

HRESULT callWithoutMemory(DISPID id, uint32_t count) {
  VARIANT args[10];
  for (VARIANT& v : args) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 1;
  }
  DISPPARAMS params{args, nullptr, count, 0};
  failAllocations = true;
  const HRESULT hr = dispatchInvoke(kTable, nullptr, id, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  failAllocations = false;
  return hr;
}

TEST(DispatchInvoke, AFailedAllocationIsAnHresult) {
  EXPECT_EQ(callWithoutMemory(2, 10), E_OUTOFMEMORY);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(callWithoutMemory(1, 2), S_OK);
  EXPECT_EQ(calls, 1);
}

}  // namespace
