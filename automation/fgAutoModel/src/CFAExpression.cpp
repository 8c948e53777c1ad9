// FAExpression, the condition of a link or script block, and FAExpressionPart, a detached part.
#include <string>

#include "CComChildObject.h"
#include "FAObjects.h"
#include "FATypeLib.h"
#include "FGAUTOMODELLib.h"
#include "IFGExpression.h"
#include "IFGExpressionPart.h"
#include "IFGLink.h"
#include "IFGScriptBlock.h"
#include "platform/com/automationobject.h"
#include "platform/com/comptr.h"

namespace {

using platform::fromBstr;

// Wraps a condition but lives by the link or script block that contains it. Once that owner is
// removed, calls that reach the condition fail instead of touching it.
class CFAExpression : public platform::AutomationObject<IFAExpression>, public CComItemObject<IFGExpression> {
 public:
  // Tracks the link's address, not the condition's: the sweep lists links and would never find an
  // expression's address among them.
  CFAExpression(const CFARootRef& root, IFGLink& owner)
      : AutomationObject(kFAExpressionTable, CLSID_FAExpression),
        CComItemObject(root, *owner.getCondition(), FAItemKind::Link, &owner) {}
  // The kind must match the owner. A block tracked as Link would make the sweep fetch links only,
  // and with no other block tracked it would be taken for gone.
  CFAExpression(const CFARootRef& root, IFGScriptBlock& owner)
      : AutomationObject(kFAExpressionTable, CLSID_FAExpression),
        CComItemObject(root, *owner.getCondition(), FAItemKind::ScriptBlock, &owner) {}

  HRESULT AddRelationalExpr(BSTR variable, FARelationalOp relationalOp, BSTR value, FALogicalOp logicalOp) override {
    return guarded([&] {
      wrapped().addRelationalExpr(fromBstr(variable), relationalOp, fromBstr(value), logicalOp);
      setModified();
      return S_OK;
    });
  }
  HRESULT Clear() override {
    return guarded([&] {
      // No sweep follows, because the condition's owner stays in the model and parts handed out
      // earlier are detached copies.
      wrapped().clear();
      setModified();
      return S_OK;
    });
  }
  HRESULT get_Text(BSTR* pVal) override {
    return guarded([&] { return platform::putBstr(pVal, wrapped().getText()); });
  }
  HRESULT get_Parts(int32_t Index, IFAExpressionPart** pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] {
      // The client's index goes through toModelIndex before it reaches the model. An index for
      // which the model has no part gives S_OK with a null result.
      const IFGExpressionPart* part = wrapped().getPart(toModelIndex(Index));
      if (part == nullptr) return S_OK;
      // Holds the new part while it is filled, so each early return releases it. The caller
      // receives it through detach() only after all four values are in, and never sees a
      // half-filled part.
      platform::ComPtr<IFAExpressionPart> copy;
      HRESULT hr = newFAExpressionPart(copy.put());
      if (FAILED(hr)) return hr;
      hr = putString(copy.get(), &IFAExpressionPart::put_variable, part->getVariable());
      // Each step runs only if the one before succeeded, so hr keeps the first failure.
      if (SUCCEEDED(hr)) hr = copy->put_relationalOp(static_cast<FARelationalOp>(part->getRelationalOp()));
      if (SUCCEEDED(hr)) hr = putString(copy.get(), &IFAExpressionPart::put_value, part->getValue());
      if (SUCCEEDED(hr)) hr = copy->put_logicalOp(static_cast<FALogicalOp>(part->getLogicalOp()));
      if (FAILED(hr)) return hr;
      *pVal = copy.detach();
      return S_OK;
    });
  }

 private:
  static HRESULT putString(IFAExpressionPart* part, HRESULT (IFAExpressionPart::*setter)(BSTR),
                           const std::string& text) {
    // The setter only borrows this string. CFAExpressionPart::put_variable and put_value store
    // their own copy, so it is freed here whether the setter succeeds or not.
    BSTR value = platform::newBstr(text);
    const HRESULT hr = (part->*setter)(value);
    SysFreeString(value);
    return hr;
  }
};

// Holds its own four values and is tied to no model. Its accessors cannot fail but for memory.
class CFAExpressionPart : public platform::AutomationObject<IFAExpressionPart> {
 public:
  CFAExpressionPart() : AutomationObject(kFAExpressionPartTable, CLSID_FAExpressionPart) {}
  ~CFAExpressionPart() override {
    // SysFreeString accepts null, so values that were never set need no test.
    SysFreeString(variable_);
    SysFreeString(value_);
  }

  HRESULT get_variable(BSTR* pVal) override { return copyOut(variable_, pVal); }
  HRESULT put_variable(BSTR newVal) override { return copyIn(newVal, variable_); }
  HRESULT get_relationalOp(FARelationalOp* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = relationalOp_;
    return S_OK;
  }
  HRESULT put_relationalOp(FARelationalOp newVal) override {
    relationalOp_ = newVal;
    return S_OK;
  }
  HRESULT get_value(BSTR* pVal) override { return copyOut(value_, pVal); }
  HRESULT put_value(BSTR newVal) override { return copyIn(newVal, value_); }
  HRESULT get_logicalOp(FALogicalOp* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = logicalOp_;
    return S_OK;
  }
  HRESULT put_logicalOp(FALogicalOp newVal) override {
    logicalOp_ = newVal;
    return S_OK;
  }

 private:
  // The whole stored string (a null one reads as empty).
  static HRESULT copyOut(BSTR stored, BSTR* out) {
    // For a null stored string SysStringLen gives 0 and the allocation yields an empty string, so
    // a null result can only mean that memory ran out.
    if (out == nullptr) return E_POINTER;
    *out = SysAllocStringLen(stored, SysStringLen(stored));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  // A copy up to the first NUL character; a null string is stored as null.
  static HRESULT copyIn(BSTR given, BSTR& stored) {
    BSTR copy = nullptr;
    if (given != nullptr) {
      const std::u16string_view text = platform::bstrView(given);
      // For the five characters "ab", NUL, "cd", find gives 2 and two characters are copied.
      // Without a NUL, find gives npos and substr keeps the whole text. An empty but non-null
      // string is stored as an empty string, not as null.
      copy = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.substr(0, text.find(u'\0')).size()));
      if (copy == nullptr) return E_OUTOFMEMORY;
    }
    // The old value is freed only after the copy exists, so running out of memory leaves it
    // unchanged, and passing in the stored string itself would still work.
    SysFreeString(stored);
    stored = copy;
    return S_OK;
  }

  BSTR variable_ = nullptr;
  // No code until the client sets one: 0 is neither an operator nor a join.
  FARelationalOp relationalOp_ = static_cast<FARelationalOp>(0);
  BSTR value_ = nullptr;
  // Starts at 0 for the same reason as relationalOp_.
  FALogicalOp logicalOp_ = static_cast<FALogicalOp>(0);
};

// One body for both kinds of owner; the type of owner selects the matching CFAExpression
// constructor and with it the tracked kind.
template <class Owner>
HRESULT makeExpression(const CFARootRef& root, Owner& owner, IFAExpression** out) {
  return makeFAObject<CFAExpression>(out, root, owner);
}

}  // namespace

HRESULT newFAExpression(const CFARootRef& root, IFGLink& owner, IFAExpression** out) {
  return makeExpression(root, owner, out);
}

HRESULT newFAExpression(const CFARootRef& root, IFGScriptBlock& owner, IFAExpression** out) {
  return makeExpression(root, owner, out);
}

HRESULT newFAExpressionPart(IFAExpressionPart** out) {
  return makeFAObject<CFAExpressionPart>(out);
}

// Lets a part be created through a class factory. That works because its constructor takes no
// arguments, while an expression needs a root and an owner.
HRESULT getFAExpressionPartClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CFAExpressionPart>(iid, out);
}
