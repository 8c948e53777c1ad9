#pragma once
// The bases of the objects over a model. Each holds a reference to its model's root and sets the
// root's Modified flag after every change it makes.
//   CComChildObject<I>: over the model itself or one of its managers, which live as long as the
//     model does.
//   CComItemObject<I>: over something that belongs to one item (a page, link, script block or
//     dynamo, or the condition inside a link or block); every use checks that the item is still
//     in the model and fails by the convention when it is not.
#include "CComRootObject.h"

template <class I>
class CComChildObject {
 protected:
  CComChildObject(CFARootRef root, I& wrapped) : root_(std::move(root)), wrapped_(wrapped) {}

  I& wrapped() const { return wrapped_; }
  const CFARootRef& rootRef() const { return root_; }
  CComRootObject& root() const { return *root_; }
  IFGModel& model() const { return root_->model(); }
  void setModified() const { root_->setModified(true); }

 private:
  CFARootRef root_;
  I& wrapped_;
};

template <class I>
class CComItemObject {
 protected:
  // owner is the item the wrapped object belongs to (the wrapped object itself for an item).
  CComItemObject(CFARootRef root, I& wrapped, FAItemKind kind, const void* owner)
      : root_(std::move(root)), wrapped_(wrapped), owner_(*root_, kind, owner) {}

  I& wrapped() const {
    if (!owner_.isLive()) CComRootObject::throwItemGone();
    return wrapped_;
  }
  const CFARootRef& rootRef() const { return root_; }
  CComRootObject& root() const { return *root_; }
  void setModified() const { root_->setModified(true); }

 private:
  CFARootRef root_;  // before owner_: the hold is let go while the root is still there
  I& wrapped_;
  CFATrackedItem owner_;
};
