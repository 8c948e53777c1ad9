/*
 * Implements a link that holds its page names as plain strings and its condition as a private
 * clsExpression. Cloning reads another link through the IFALink interface, so it takes any
 * implementation, and passes the condition on to the setter, which makes the new expression. The
 * interface getters then serve these held values.
 */
#include "editors/conditions/clsLink.h"

#include "platform/com/automationobject.h"
#include "platform/com/bstr.h"
#include "shell/modAutomation.h"

using modAutomation::Check;
using platform::ComPtr;

namespace {

// The members and dispatch identifiers of the model server's link.
const platform::DispMember kMembers[] = {
    {"FromPage", 1, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property FromPage",
     platform::dispThunk<&IFALink::get_FromPage>},
    {"ToPage", 2, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ToPage", platform::dispThunk<&IFALink::get_ToPage>},
    {"Condition", 3, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Condition",
     platform::dispThunk<&IFALink::get_Condition>},
};
const platform::DispInterface kTable = {"IFALink", &IID_IFALink, "Fieldgate Link Interface", kMembers};

}  // namespace

clsLink::clsLink() : StandaloneDispatch(kTable) {}

ComPtr<clsLink> clsLink::Create() { return ComPtr<clsLink>(new clsLink()); }

// The copy is finished before it replaces the held condition, so a failure keeps the old one, and
// passing the held condition itself works too.
void clsLink::Condition(IFAExpression& rExpression) {
  ComPtr<clsExpression> copy = clsExpression::Create();
  copy->Clone(rExpression);
  condition_ = std::move(copy);
}

// The page names are taken over before the condition is read; if that read fails, the new names
// stand beside the old condition.
void clsLink::Clone(IFALink& rAnotherLink) {
  FromPage = modAutomation::ReadText(&rAnotherLink, &IFALink::get_FromPage);
  ToPage = modAutomation::ReadText(&rAnotherLink, &IFALink::get_ToPage);
  ComPtr<IFAExpression> condition;
  Check(rAnotherLink.get_Condition(condition.put()));
  if (condition) {
    Condition(*condition.get());
  } else {
    // A source without a condition must also remove the one held from before.
    condition_.reset();
  }
}

HRESULT clsLink::get_FromPage(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return platform::automationCall(GUID_NULL, IID_IFALink, [&] { return platform::putBstr(pVal, FromPage); });
}

HRESULT clsLink::get_ToPage(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return platform::automationCall(GUID_NULL, IID_IFALink, [&] { return platform::putBstr(pVal, ToPage); });
}

// Gives the held object itself with a reference added for the caller, so changes made through it
// change this link. With no condition the answer is S_OK and null.
HRESULT clsLink::get_Condition(IFAExpression** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  if (condition_) {
    condition_->AddRef();
    *pVal = condition_.get();
  }
  return S_OK;
}
