/*
 * Owns the model and keeps an intrusive doubly linked list of the items that handed-out objects
 * stand for. A CFATrackedItem links itself in when built and out when destroyed. After a removal,
 * the sweep compares the tracked addresses with those the model still lists and marks the missing
 * ones as no longer live, without ever dereferencing them.
 */
#include "CComRootObject.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "CCOLogicException.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "IFGScriptMgr.h"
#include "UFGModelFactory.h"

namespace {
constexpr const char* kSource = "CComRootObject";
}  // namespace

CFATrackedItem::CFATrackedItem(CComRootObject& root, FAItemKind kind, const void* item) noexcept
    : root_(root), kind_(kind), item_(item) {
  root_.track(*this);
}

CFATrackedItem::~CFATrackedItem() {
  // A swept item is already unlinked and has null neighbours. Untracking it again would take the
  // list-head branch and set tracked_ to null, losing every other tracked item.
  if (live_) root_.untrack(*this);
}

CComRootObject* CComRootObject::create() {
  // The unique_ptr frees the model if allocating the root throws; release() follows only once the
  // root owns it.
  std::unique_ptr<IFGModel> model(&UFGModelFactory::createModel());
  auto* root = new CComRootObject(model.get());
  model.release();
  return root;
}

CComRootObject::~CComRootObject() { delete model_; }

void CComRootObject::track(CFATrackedItem& item) noexcept {
  item.next_ = tracked_;
  if (tracked_ != nullptr) tracked_->prev_ = &item;
  tracked_ = &item;
}

void CComRootObject::untrack(CFATrackedItem& item) noexcept {
  if (item.prev_ != nullptr) {
    item.prev_->next_ = item.next_;
  } else {
    tracked_ = item.next_;
  }
  if (item.next_ != nullptr) item.next_->prev_ = item.prev_;
  item.prev_ = item.next_ = nullptr;
}

void CComRootObject::sweepRemovedItems() noexcept {
  if (tracked_ == nullptr) return;
  // Indexed by FAItemKind, Page 0 to Dynamo 3. A new kind needs a larger array and its own branch
  // below, or its items would be swept as gone.
  bool wanted[4] = {};
  for (const CFATrackedItem* item = tracked_; item != nullptr; item = item->next_)
    wanted[static_cast<int>(item->kind_)] = true;

  // The addresses of the items the model still has, of the kinds that are tracked.
  std::vector<const void*> live;
  bool listed = true;
  try {
    if (wanted[static_cast<int>(FAItemKind::Page)]) {
      std::vector<IFGPage*> pages;
      model_->getPages(pages);
      live.insert(live.end(), pages.begin(), pages.end());
    }
    if (wanted[static_cast<int>(FAItemKind::Link)]) {
      std::vector<IFGLink*> links;
      model_->getLinks(links);
      live.insert(live.end(), links.begin(), links.end());
    }
    if (wanted[static_cast<int>(FAItemKind::ScriptBlock)]) {
      std::vector<IFGScriptBlock*> blocks;
      model_->getScriptMgr()->getBlocks(blocks);
      live.insert(live.end(), blocks.begin(), blocks.end());
    }
    if (wanted[static_cast<int>(FAItemKind::Dynamo)]) {
      std::vector<IFGDynamo*> dynamos;
      model_->getDynamoMgr()->getDynamos(dynamos);
      live.insert(live.end(), dynamos.begin(), dynamos.end());
    }
    std::sort(live.begin(), live.end());
  } catch (...) {
    // Without the list nothing can be vouched for: every tracked item counts as gone.
    listed = false;
  }

  CFATrackedItem* item = tracked_;
  while (item != nullptr) {
    // Read before untrack, which clears the item's next_ pointer.
    CFATrackedItem* next = item->next_;
    if (!listed || !std::binary_search(live.begin(), live.end(), item->item_)) {
      untrack(*item);
      item->live_ = false;
    }
    item = next;
  }
}

void CComRootObject::throwItemGone() { throw CCOLogicException(kSource, __LINE__); }
