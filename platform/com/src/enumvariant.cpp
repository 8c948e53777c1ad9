#include "platform/com/enumvariant.h"

#include <atomic>
#include <memory>
#include <new>

namespace platform {

namespace {

struct Snapshot {
  std::vector<VARIANT> elements;
  ~Snapshot() {
    for (VARIANT& element : elements) VariantClear(&element);
  }
};

class SnapshotEnum final : public IEnumVARIANT {
 public:
  SnapshotEnum(std::shared_ptr<Snapshot> snapshot, size_t position)
      : snapshot_(std::move(snapshot)), position_(position) {}
  SnapshotEnum(const SnapshotEnum&) = delete;
  SnapshotEnum& operator=(const SnapshotEnum&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IEnumVARIANT) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IEnumVARIANT*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (items == nullptr && count > 0) return E_INVALIDARG;
    ULONG done = 0;
    const std::vector<VARIANT>& elements = snapshot_->elements;
    while (done < count && position_ < elements.size()) {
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
  ~SnapshotEnum() = default;

  std::atomic<uint32_t> refs_{0};
  std::shared_ptr<Snapshot> snapshot_;
  size_t position_;
};

}  // namespace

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
