#pragma once
// What one FAModel object shares with every object it hands out: the model, the Modified flag
// and the list of items that handed-out objects stand for. Each of those objects holds a
// reference, so the model lives as long as any of them, and an object whose item was removed
// from the model learns so on its next call instead of touching freed memory.
#include <cstdint>
#include <utility>

class IFGModel;
class CComRootObject;

enum class FAItemKind : uint8_t { Page, Link, ScriptBlock, Dynamo };

// An object's hold on one model item: live until a sweep finds the item gone from the model.
class CFATrackedItem {
 public:
  CFATrackedItem(CComRootObject& root, FAItemKind kind, const void* item) noexcept;
  ~CFATrackedItem();
  CFATrackedItem(const CFATrackedItem&) = delete;
  CFATrackedItem& operator=(const CFATrackedItem&) = delete;

  bool isLive() const { return live_; }

 private:
  friend class CComRootObject;
  CComRootObject& root_;
  FAItemKind kind_;
  const void* item_;
  bool live_ = true;
  CFATrackedItem* prev_ = nullptr;
  CFATrackedItem* next_ = nullptr;
};

// Objects of one model are used from one thread (apartment), so the count is a plain integer.
class CComRootObject {
 public:
  // A root over a new empty model; the caller holds its one reference. Throws std::bad_alloc.
  static CComRootObject* create();
  CComRootObject(const CComRootObject&) = delete;
  CComRootObject& operator=(const CComRootObject&) = delete;

  void addRef() noexcept { ++refs_; }
  void release() noexcept {
    if (--refs_ == 0) delete this;
  }

  IFGModel& model() { return *model_; }
  bool isModified() const { return modified_; }
  void setModified(bool modified) { modified_ = modified; }

  // Call after anything that may have removed items: every tracked item that the model no
  // longer lists stops being live.
  void sweepRemovedItems() noexcept;

  // Throws the logic exception of a call on an item that is gone.
  [[noreturn]] static void throwItemGone();

 private:
  friend class CFATrackedItem;
  explicit CComRootObject(IFGModel* model) : model_(model) {}
  ~CComRootObject();
  void track(CFATrackedItem& item) noexcept;
  void untrack(CFATrackedItem& item) noexcept;

  IFGModel* model_;
  bool modified_ = false;
  uint32_t refs_ = 1;
  CFATrackedItem* tracked_ = nullptr;
};

// A counted reference to a root.
class CFARootRef {
 public:
  CFARootRef() = default;
  // Takes over the caller's reference.
  explicit CFARootRef(CComRootObject* owned) : root_(owned) {}
  CFARootRef(const CFARootRef& other) : root_(other.root_) {
    if (root_ != nullptr) root_->addRef();
  }
  CFARootRef& operator=(CFARootRef other) noexcept {
    std::swap(root_, other.root_);
    return *this;
  }
  ~CFARootRef() {
    if (root_ != nullptr) root_->release();
  }
  CComRootObject& operator*() const { return *root_; }
  CComRootObject* operator->() const { return root_; }

 private:
  CComRootObject* root_ = nullptr;
};

// Sweeps when it goes out of scope: declared before a removing model call, it sweeps whether the
// call returns or throws.
class CFASweepAfter {
 public:
  explicit CFASweepAfter(CComRootObject& root) : root_(root) {}
  ~CFASweepAfter() { root_.sweepRemovedItems(); }
  CFASweepAfter(const CFASweepAfter&) = delete;
  CFASweepAfter& operator=(const CFASweepAfter&) = delete;

 private:
  CComRootObject& root_;
};
