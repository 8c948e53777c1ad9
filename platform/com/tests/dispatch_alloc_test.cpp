// Invoke builds its argument frame before any member's guard runs; a failed allocation there must
// come back as an HRESULT, not as an exception through the interface.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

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

const DispParam kParams[] = {{"a", VT_I4, PARAMFLAG_FIN, nullptr}, {"b", VT_I4, PARAMFLAG_FIN, nullptr}};
const DispMember kMembers[] = {{"Add", 1, DISPATCH_METHOD, kParams, VT_EMPTY, false, "method Add", &add}};
const DispInterface kTable = {"IAdder", &IID_IUnknown, "Adder", kMembers};

TEST(DispatchInvoke, AFailedAllocationIsAnHresult) {
  VARIANT args[2];
  for (VARIANT& v : args) {
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 1;
  }
  DISPPARAMS params{args, nullptr, 2, 0};
  failAllocations = true;
  HRESULT hr = dispatchInvoke(kTable, nullptr, 1, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
  failAllocations = false;
  EXPECT_EQ(hr, E_OUTOFMEMORY);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(dispatchInvoke(kTable, nullptr, 1, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(calls, 1);
}

}  // namespace
