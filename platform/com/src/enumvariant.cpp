/*
 * Hands out a fixed list of VARIANTs through IEnumVARIANT. SnapshotBuilder collects object
 * references, enumerate moves them into createSnapshotEnum, and the enumerator copies them out to
 * callers. Clones share one Snapshot by shared_ptr and keep their own position, so the elements
 * are cleared when the last enumerator over them goes away.
 */
#include "platform/com/enumvariant.h"

#include <memory>
#include <new>

#include "platform/com/standaloneobject.h"

namespace platform {

namespace {

struct Snapshot {
  // The snapshot owns these values. It is shared by pointer, since a copied struct would clear the
  // same contents twice.
  std::vector<VARIANT> elements;
  ~Snapshot() {
    for (VARIANT& element : elements) VariantClear(&element);
  }
};

class SnapshotEnum final : public StandaloneObject<IEnumVARIANT, IID_IEnumVARIANT> {
 public:
  SnapshotEnum(std::shared_ptr<Snapshot> snapshot, size_t position)
      : snapshot_(std::move(snapshot)), position_(position) {}

  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (items == nullptr && count > 0) return E_INVALIDARG;
    ULONG done = 0;
    const std::vector<VARIANT>& elements = snapshot_->elements;
    while (done < count && position_ < elements.size()) {
      // The slot counts as uninitialised memory, while VariantCopy clears its destination first
      // and so needs a valid empty VARIANT.
      VariantInit(&items[done]);
      const HRESULT hr = VariantCopy(&items[done], &elements[position_]);
      if (FAILED(hr)) {
        for (ULONG i = 0; i < done; ++i) VariantClear(&items[i]);
        return hr;
      }
      ++done;
      ++position_;
    }
    if (fetched != nullptr) *fetched = done;
    return done == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    const size_t size = snapshot_->elements.size();
    const size_t left = size - position_;
    // Compared with what is left, so that position_ stays within the list: with 5 elements at
    // position 3, Skip(4) stops at 5 with S_FALSE, while Skip(2) also reaches 5 but returns S_OK.
    if (count > left) {
      position_ = size;
      return S_FALSE;
    }
    position_ += count;
    return S_OK;
  }
  HRESULT Reset() override {
    position_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (out == nullptr) return E_POINTER;
    auto* copy = new (std::nothrow) SnapshotEnum(snapshot_, position_);
    *out = copy;
    if (copy == nullptr) return E_OUTOFMEMORY;
    copy->AddRef();
    return S_OK;
  }

 private:
  ~SnapshotEnum() override = default;

  std::shared_ptr<Snapshot> snapshot_;
  size_t position_;
};

}  // namespace

// Takes over the elements on every path: a failure clears them here or through the Snapshot, so
// the caller has nothing left to clear.
HRESULT createSnapshotEnum(std::vector<VARIANT>&& elements, IUnknown** out) {
  if (out == nullptr) {
    for (VARIANT& element : elements) VariantClear(&element);
    return E_POINTER;
  }
  *out = nullptr;
  std::shared_ptr<Snapshot> snapshot;
  try {
    snapshot = std::make_shared<Snapshot>();
    snapshot->elements = std::move(elements);
  } catch (...) {
    for (VARIANT& element : elements) VariantClear(&element);
    return E_OUTOFMEMORY;
  }
  auto* enumerator = new (std::nothrow) SnapshotEnum(std::move(snapshot), 0);
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  enumerator->AddRef();
  *out = enumerator;
  return S_OK;
}

}  // namespace platform

namespace platform {

SnapshotBuilder::~SnapshotBuilder() {
  for (VARIANT& element : elements_) VariantClear(&element);
}

// Takes over the caller's reference without an AddRef; it is released even when push_back throws.
void SnapshotBuilder::add(IDispatch* object) {
  VARIANT element;
  VariantInit(&element);
  element.vt = VT_DISPATCH;
  element.pdispVal = object;
  try {
    elements_.push_back(element);
  } catch (...) {
    VariantClear(&element);
    throw;
  }
}

HRESULT SnapshotBuilder::enumerate(IUnknown** out) {
  std::vector<VARIANT> elements;
  // Leaves the builder empty, so its destructor cannot clear values that the enumerator now owns.
  elements.swap(elements_);
  return createSnapshotEnum(std::move(elements), out);
}

}  // namespace platform
