// FAScriptMgr, FAScriptBlockCollection and FAScriptBlock: the report script blocks of a model,
// counted from 1 here and from 0 in the model.
#include <vector>

#include "CComChildObject.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGModel.h"
#include "IFGScriptBlock.h"
#include "IFGScriptMgr.h"
#include "platform/com/automationobject.h"

namespace {

// Adds one step between the model and its script blocks: it makes the block collection on first
// use and keeps it for later reads.
class CFAScriptMgr : public platform::AutomationObject<IFAScriptMgr>, public CComChildObject<IFGScriptMgr> {
 public:
  explicit CFAScriptMgr(const CFARootRef& root)
      : AutomationObject(kFAScriptMgrTable, CLSID_FAScriptMgr), CComChildObject(root, *root->model().getScriptMgr()) {}
  // blocks_ is null if nobody read ScriptBlocks.
  ~CFAScriptMgr() override {
    if (blocks_ != nullptr) blocks_->Release();
  }

  HRESULT get_ScriptBlocks(IFAScriptBlockCollection** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      // Two references are in play after the first read: the maker's, kept in blocks_, and the one
      // added below for the caller. A failed make returns before AddRef(), and pVal stays null.
      if (blocks_ == nullptr) {
        const HRESULT hr = newFAScriptBlockCollection(rootRef(), &blocks_);
        if (FAILED(hr)) return hr;
      }
      blocks_->AddRef();
      *pVal = blocks_;
      return S_OK;
    });
  }

 private:
  IFAScriptBlockCollection* blocks_ = nullptr;
};

// Turns each 1-based index into the model's 0-based one on the way in and leaves range checks to
// the model. It wraps the script manager itself, so collections from different managers of one
// root show the same blocks.
class CFAScriptBlockCollection : public platform::AutomationObject<IFAScriptBlockCollection>,
                                 public CComChildObject<IFGScriptMgr> {
 public:
  explicit CFAScriptBlockCollection(const CFARootRef& root)
      : AutomationObject(kFAScriptBlockCollectionTable, CLSID_FAScriptBlockCollection),
        CComChildObject(root, *root->model().getScriptMgr()) {}

  HRESULT Item(int32_t Index, IFAScriptBlock** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    // Item(1) asks for block 0 and Item(3) for block 2; Item(0) passes -1.
    return guarded([&] { return newFAScriptBlock(rootRef(), *wrapped().getBlock(toModelIndex(Index)), ppIObj); });
  }
  HRESULT get_Count(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    return guarded([&] {
      std::vector<IFGScriptBlock*> blocks;
      wrapped().getBlocks(blocks);
      *pVal = static_cast<int32_t>(blocks.size());
      return S_OK;
    });
  }
  HRESULT Add(int32_t Index, IFAScriptBlock** ppIObj) override {
    if (ppIObj == nullptr) return E_POINTER;
    *ppIObj = nullptr;
    return guarded([&] {
      // Add(1), also what an omitted index means in the member table, becomes addBlock(0).
      IFGScriptBlock* block = wrapped().addBlock(toModelIndex(Index));
      setModified();
      return newFAScriptBlock(rootRef(), *block, ppIObj);
    });
  }
  HRESULT Clear() override {
    return guarded([&] {
      // Spans the removal, so it is destroyed after the blocks are cleared, also when clear()
      // throws.
      CFASweepAfter sweep(root());
      wrapped().clear();
      // Marks the model even if there were no blocks to clear.
      setModified();
      return S_OK;
    });
  }
  HRESULT Remove(int32_t Index) override {
    return guarded([&] {
      CFASweepAfter sweep(root());
      // The blocks behind the removed one move down, so a client removing several by index should
      // start with the highest.
      wrapped().removeBlock(toModelIndex(Index));
      setModified();
      return S_OK;
    });
  }
  HRESULT Move(int32_t CurrentIndex, int32_t NewIndex) override {
    return guarded([&] {
      // Both indexes are converted alike: Move(3, 1) becomes moveBlock(2, 0). No sweep is needed,
      // as no block goes away.
      wrapped().moveBlock(toModelIndex(CurrentIndex), toModelIndex(NewIndex));
      setModified();
      return S_OK;
    });
  }
  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      std::vector<IFGScriptBlock*> blocks;
      wrapped().getBlocks(blocks);
      // Objects are made for the blocks as they stand now; a later Move() does not reorder the
      // enumerator.
      return enumerateItems(rootRef(), blocks, newFAScriptBlock, pVal);
    });
  }
};

// Stays on its block when other blocks are added, removed or moved.
class CFAScriptBlock : public platform::AutomationObject<IFAScriptBlock>, public CComItemObject<IFGScriptBlock> {
 public:
  // The block's address goes to the base along with its kind; no index is kept, so renumbering
  // cannot redirect this object.
  CFAScriptBlock(const CFARootRef& root, IFGScriptBlock& block)
      : AutomationObject(kFAScriptBlockTable, CLSID_FAScriptBlock),
        CComItemObject(root, block, FAItemKind::ScriptBlock, &block) {}

  HRESULT get_Condition(IFAExpression** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    // The type of wrapped() picks the script block overload of newFAExpression(), not the one for
    // links. A new expression object is made on each read.
    return guarded([&] { return newFAExpression(rootRef(), wrapped(), pVal); });
  }
  HRESULT get_Script(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getScript()); });
  }
  HRESULT put_Script(BSTR newVal) override {
    return guarded([&] {
      wrapped().setScript(platform::fromBstr(newVal));
      setModified();
      return S_OK;
    });
  }
};

}  // namespace

HRESULT newFAScriptMgr(const CFARootRef& root, IFAScriptMgr** out) {
  return makeFAObject<CFAScriptMgr>(out, root);
}

HRESULT newFAScriptBlockCollection(const CFARootRef& root, IFAScriptBlockCollection** out) {
  return makeFAObject<CFAScriptBlockCollection>(out, root);
}

HRESULT newFAScriptBlock(const CFARootRef& root, IFGScriptBlock& block, IFAScriptBlock** out) {
  return makeFAObject<CFAScriptBlock>(out, root, block);
}
