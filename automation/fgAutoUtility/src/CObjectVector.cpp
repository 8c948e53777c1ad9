// ObjectVector: a one-based vector of object references. Every non-null entry holds one
// reference, taken when it is stored and given back however it leaves.
#include <algorithm>
#include <vector>

#include "CCOLogicException.h"
#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "UtilityTypeLib.h"
#include "platform/com/automationobject.h"
#include "platform/com/comptr.h"
#include "platform/com/enumvariant.h"

namespace {

constexpr const char* kSource = "ObjectVector";
constexpr int32_t kMaxSize = 1073741823;

// Ends the method by throwing, so it belongs inside guarded. Each call site passes a different
// number, which tells the failed checks apart.
[[noreturn]] void refuse(int line) { throw CCOLogicException(kSource, line); }

class CObjectVector : public platform::AutomationObject<IObjectVector> {
 public:
  CObjectVector() : AutomationObject(kIObjectVectorTable, CLSID_ObjectVector) {}
  ~CObjectVector() override {
    for (IUnknown* entry : entries_) {
      if (entry != nullptr) entry->Release();
    }
  }

  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    try {
      platform::SnapshotBuilder snapshot;
      snapshot.reserve(entries_.size());
      for (IUnknown* entry : entries_) {
        IDispatch* object = nullptr;
        // An entry that is null or has no IDispatch is added as null and not skipped. This method
        // does not use guarded: any exception on the way becomes E_OUTOFMEMORY.
        if (entry != nullptr && FAILED(entry->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))))
          object = nullptr;
        snapshot.add(object);
      }
      return snapshot.enumerate(pVal);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
  }
  HRESULT Item(int32_t Index, IUnknown** ppItem) override {
    if (ppItem == nullptr) return E_POINTER;
    *ppItem = nullptr;
    return guarded([&] {
      // Indexes run from 1 to size(). A null entry at a valid index is no error: the call succeeds
      // and hands out null.
      if (!valid(Index)) refuse(80);
      *ppItem = handOut(entries_[static_cast<size_t>(Index - 1)]);
      return S_OK;
    });
  }
  HRESULT Clear() override {
    return guarded([&] {
      releaseAll();
      return S_OK;
    });
  }
  HRESULT Insert(IUnknown* Item, int32_t Index, int32_t n) override {
    return guarded([&] {
      // One past the end is allowed and appends: with three entries, Index may be 1 to 4. The
      // arguments are checked before the n == 0 exit, so a bad index is refused even when nothing
      // would be inserted.
      if (Index < 1 || Index > size() + 1) refuse(253);
      if (Item == nullptr) refuse(254);
      if (n < 0) refuse(255);
      if (n == 0) return S_OK;
      // Room is made first, so the insert cannot fail for lack of memory. Each of the n copies
      // then takes its own reference: n = 3 means three AddRef calls.
      makeRoomFor(static_cast<size_t>(n));
      entries_.insert(entries_.begin() + (Index - 1), static_cast<size_t>(n), Item);
      for (int32_t i = 0; i < n; ++i) Item->AddRef();
      return S_OK;
    });
  }
  HRESULT get_Empty(VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = platform::toVariantBool(entries_.empty());
    return S_OK;
  }
  HRESULT PushBack(IUnknown* Item) override {
    return guarded([&] {
      if (Item == nullptr) refuse(109);
      makeRoomFor(1);
      entries_.push_back(Item);
      Item->AddRef();
      return S_OK;
    });
  }
  HRESULT get_Size(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = size();
    return S_OK;
  }
  HRESULT get_MaxSize(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = kMaxSize;
    return S_OK;
  }
  HRESULT Resize(int32_t n) override {
    return guarded([&] {
      if (n < 0) refuse(138);
      const auto wanted = static_cast<size_t>(n);
      // Growing fills the new places with null, so readers of entries_ must allow for null.
      // Shrinking releases the entries past n.
      if (wanted > entries_.size()) {
        makeRoomFor(wanted - entries_.size());
        entries_.resize(wanted, nullptr);
      } else {
        releaseRange(wanted, entries_.size());
      }
      return S_OK;
    });
  }
  HRESULT At(int32_t Index, IUnknown** ppItem) override { return Item(Index, ppItem); }
  HRESULT get_Capacity(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = static_cast<int32_t>(entries_.capacity());
    return S_OK;
  }
  HRESULT Reserve(int32_t n) override {
    return guarded([&] {
      if (n < 0) refuse(157);
      // Only ever grows the capacity; a smaller n changes nothing.
      if (static_cast<size_t>(n) > entries_.capacity()) entries_.reserve(static_cast<size_t>(n));
      return S_OK;
    });
  }
  HRESULT get_Front(IUnknown** pVal) override {
    // On an empty vector this succeeds with null, as get_Back does, where Item(1) would be
    // refused.
    if (pVal == nullptr) return E_POINTER;
    *pVal = entries_.empty() ? nullptr : handOut(entries_.front());
    return S_OK;
  }
  HRESULT get_Back(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = entries_.empty() ? nullptr : handOut(entries_.back());
    return S_OK;
  }
  HRESULT PopBack() override {
    return guarded([&] {
      if (!entries_.empty()) releaseRange(entries_.size() - 1, entries_.size());
      return S_OK;
    });
  }
  HRESULT SwapItems(int32_t FirstIndex, int32_t SecondIndex) override {
    return guarded([&] {
      if (!valid(FirstIndex)) refuse(214);
      if (!valid(SecondIndex)) refuse(215);
      // Only the pointers change places, so no reference counts change.
      std::swap(entries_[static_cast<size_t>(FirstIndex - 1)], entries_[static_cast<size_t>(SecondIndex - 1)]);
      return S_OK;
    });
  }
  // The range form removes [FirstIndex, LastIndex): an empty range (LastIndex not above
  // FirstIndex) removes nothing.
  HRESULT Erase(int32_t FirstIndex, int32_t LastIndex) override {
    // A LastIndex below 1 selects the single form. With five entries, Erase(2, 0) removes entry 2,
    // and Erase(2, 4) removes entries 2 and 3. On an empty vector the call succeeds whatever the
    // indexes are.
    return guarded([&] {
      if (entries_.empty()) return S_OK;
      if (!valid(FirstIndex)) refuse(230);
      const auto first = static_cast<size_t>(FirstIndex - 1);
      if (LastIndex < 1) {
        releaseRange(first, first + 1);
        return S_OK;
      }
      if (LastIndex > size()) refuse(233);
      const auto last = static_cast<size_t>(LastIndex - 1);
      if (last > first) releaseRange(first, last);
      return S_OK;
    });
  }
  HRESULT Copy(IObjectVector* VectorToCopy) override {
    return guarded([&] {
      if (VectorToCopy == nullptr) refuse(273);
      // Copying the vector onto itself keeps it as it is.
      if (sameObject(VectorToCopy)) return S_OK;
      // The old entries go before the source is read, so a failure further on leaves only the
      // items copied up to then.
      releaseAll();
      int32_t count = 0;
      if (FAILED(VectorToCopy->get_Size(&count))) refuse(277);
      for (int32_t index = 1; index <= count; ++index) {
        IUnknown* item = nullptr;
        if (FAILED(VectorToCopy->Item(index, &item))) refuse(280);
        // Holds the reference that Item returned while makeRoomFor may throw; detach then passes
        // it to the vector without another AddRef.
        platform::ComPtr<IUnknown> held(item);
        makeRoomFor(1);
        entries_.push_back(held.detach());
      }
      return S_OK;
    });
  }
  HRESULT MoveItem(int32_t CurrentIndex, int32_t NewIndex) override {
    return guarded([&] {
      if (!valid(CurrentIndex)) refuse(293);
      if (!valid(NewIndex)) refuse(294);
      const auto from = entries_.begin() + (CurrentIndex - 1);
      const auto to = entries_.begin() + (NewIndex - 1);
      if (from < to) {
        // The entries between the two places shift by one and keep their order. From A B C D,
        // MoveItem(1, 3) gives B C A D, and MoveItem(4, 2) gives A D B C. References stay as they
        // are.
        std::rotate(from, from + 1, to + 1);
      } else if (to < from) {
        std::rotate(to, from, from + 1);
      }
      return S_OK;
    });
  }

 private:
  int32_t size() const { return static_cast<int32_t>(entries_.size()); }
  bool valid(int32_t index) const { return index >= 1 && index <= size(); }
  static IUnknown* handOut(IUnknown* entry) {
    if (entry != nullptr) entry->AddRef();
    return entry;
  }
  // Grows by the vector rule (size + max(size, k)) before an insertion of k that does not fit,
  // so a failure to allocate leaves the vector as it was.
  void makeRoomFor(size_t k) {
    // Compares the free room with k, which cannot overflow as size + k could. A full vector of 4
    // grows to 8 for k = 1 and to 14 for k = 10.
    if (entries_.capacity() - entries_.size() >= k) return;
    entries_.reserve(entries_.size() + std::max(entries_.size(), k));
  }
  void releaseRange(size_t first, size_t last) {
    // The copy is made before anything is erased, so if it cannot be allocated the vector is
    // unchanged. The capacity stays as it was after the erase.
    std::vector<IUnknown*> gone(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                                entries_.begin() + static_cast<std::ptrdiff_t>(last));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                   entries_.begin() + static_cast<std::ptrdiff_t>(last));
    // Released after the vector is consistent: a release may run code that uses this vector.
    for (IUnknown* entry : gone) {
      if (entry != nullptr) entry->Release();
    }
  }
  void releaseAll() { releaseRange(0, entries_.size()); }
  // COM identity is decided by the IUnknown pointers, since interface pointers to one object may
  // differ. If the query fails, the other vector is treated as a different object.
  bool sameObject(IObjectVector* other) {
    IUnknown* identity = nullptr;
    if (FAILED(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)))) return false;
    const bool same = identity == static_cast<IUnknown*>(static_cast<IObjectVector*>(this));
    identity->Release();
    return same;
  }

  // Plain pointers, so the references are counted by hand: code that adds or removes an entry must
  // pair it with AddRef or Release.
  std::vector<IUnknown*> entries_;
};

}  // namespace

HRESULT getObjectVectorClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CObjectVector>(iid, out); }
