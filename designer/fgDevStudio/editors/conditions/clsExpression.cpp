/*
 * Implements a condition as a list of part objects in a server-made vector, reachable both from
 * C++ and through the IFAExpression interface. The C++ members do the work and throw on failure;
 * the interface members check their out pointer, then call them inside a guard that turns
 * exceptions into results. Text and the interface's part access both go through Parts, whose null
 * answer past the end is also what stops Clone.
 */
#include "editors/conditions/clsExpression.h"

#include "platform/com/activation.h"
#include "platform/com/automationobject.h"
#include "platform/com/bstr.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"

using modAutomation::Check;
using platform::ComPtr;

namespace {

constexpr uint16_t kIn = platform::PARAMFLAG_FIN;
// A dispatch caller may leave such an argument out; the parameter table then supplies its default,
// "1" for logicalOp.
constexpr uint16_t kOptional = platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOPT | platform::PARAMFLAG_FHASDEFAULT;
// The members and dispatch identifiers of the model server's condition.
const platform::DispParam kAddParams[] = {{"variable", VT_BSTR, kIn, nullptr},
                                          {"relationalOp", VT_I4, kIn, nullptr},
                                          {"value", VT_BSTR, kIn, nullptr},
                                          {"logicalOp", VT_I4, kOptional, "1"}};
const platform::DispParam kIndexParam[] = {{"Index", VT_I4, kIn, nullptr}};
const platform::DispMember kMembers[] = {
    {"AddRelationalExpr", 1, DISPATCH_METHOD, kAddParams, VT_EMPTY, false, "method AddRelationalExpr",
     platform::dispThunk<static_cast<HRESULT (IFAExpression::*)(BSTR, FARelationalOp, BSTR, FALogicalOp)>(
         &IFAExpression::AddRelationalExpr)>},
    {"Clear", 2, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Clear", platform::dispThunk<&IFAExpression::Clear>},
    {"Text", 3, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "The string representation of the expression",
     platform::dispThunk<&IFAExpression::get_Text>},
    {"Parts", 4, DISPATCH_PROPERTYGET, kIndexParam, VT_DISPATCH, true, "property Parts",
     platform::dispThunk<&IFAExpression::get_Parts>},
};
const platform::DispInterface kTable = {"IFAExpression", &IID_IFAExpression, "Fieldgate Expression Interface",
                                        kMembers};

// Throws when the vector cannot be created, so a failed construction never leaves an expression
// without a vector.
ComPtr<IObjectVector> newVector() {
  ComPtr<IObjectVector> vector;
  Check(CoCreateInstance(CLSID_ObjectVector, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectVector,
                         reinterpret_cast<void**>(vector.put())));
  return vector;
}

// No exception may leave a COM method, so each interface member runs its throwing work in here and
// answers with the result automationCall makes of it.
template <class Body>
HRESULT guarded(Body&& body) noexcept {
  return platform::automationCall(GUID_NULL, IID_IFAExpression, std::forward<Body>(body));
}

}  // namespace

clsExpression::clsExpression() : StandaloneDispatch(kTable), parts_(newVector()) {}

ComPtr<clsExpression> clsExpression::Create() { return ComPtr<clsExpression>(new clsExpression()); }

// The pointer must not be null: Count, Parts, Clone and the adding and clearing members call
// through it without a check.
void clsExpression::PartsVector(ComPtr<IObjectVector> vData) { parts_ = std::move(vData); }

int32_t clsExpression::Count() const {
  int32_t size = 0;
  Check(parts_->get_Size(&size));
  return size;
}

std::string clsExpression::Text() const {
  std::string text;
  const int32_t count = Count();
  for (int32_t index = 1; index <= count; ++index) {
    ComPtr<IFAExpressionPart> part = Parts(index);
    text += modAutomation::ReadText(part.get(), &IFAExpressionPart::get_variable) + " ";
    FARelationalOp relationalOp = efaEqual;
    Check(part->get_relationalOp(&relationalOp));
    text += modAppUtility::RelationalOpText(relationalOp) + " ";
    text += modAutomation::ReadText(part.get(), &IFAExpressionPart::get_value) + " ";
    // The last part's logical operator joins nothing and is left out, but the blank after it is
    // still added. One part with variable x and value 5 gives x, operator, 5 and two blanks.
    if (index < count) {
      FALogicalOp logicalOp = efaAnd;
      Check(part->get_logicalOp(&logicalOp));
      text += modAppUtility::LogicalOpText(logicalOp);
    }
    text += " ";
  }
  return text;
}

ComPtr<IFAExpressionPart> clsExpression::Parts(int32_t index) const {
  ComPtr<IFAExpressionPart> part;
  // Checked before the vector is asked, so that an index outside the range gives null and not an
  // error. With two parts, 0 and 3 give null, 1 and 2 a part.
  if (index < 1 || index > Count()) return part;
  ComPtr<IUnknown> item;
  Check(parts_->Item(index, item.put()));
  Check(item->QueryInterface(IID_IFAExpressionPart, reinterpret_cast<void**>(part.put())));
  return part;
}

// The old parts go first, so other must not use this same vector, or nothing would be left to
// copy. Reading stops at the first null part; if a read fails on the way, the parts taken so far
// stay.
void clsExpression::Clone(IFAExpression& other) {
  Check(parts_->Clear());
  for (int32_t index = 1;; ++index) {
    ComPtr<IFAExpressionPart> part;
    Check(other.get_Parts(index, part.put()));
    if (!part) return;
    Check(parts_->PushBack(part.get()));
  }
}

void clsExpression::AddRelationalExpr(const std::string& variable, int32_t relationalOp, const std::string& value,
                                      int32_t logicalOp) {
  // The part is filled completely before it is pushed, so a failure in any step leaves the vector
  // as it was.
  ComPtr<IFAExpressionPart> part;
  Check(CoCreateInstance(CLSID_FAExpressionPart, nullptr, CLSCTX_INPROC_SERVER, IID_IFAExpressionPart,
                         reinterpret_cast<void**>(part.put())));
  modAutomation::WriteText(part.get(), &IFAExpressionPart::put_variable, variable);
  Check(part->put_relationalOp(static_cast<FARelationalOp>(relationalOp)));
  modAutomation::WriteText(part.get(), &IFAExpressionPart::put_value, value);
  Check(part->put_logicalOp(static_cast<FALogicalOp>(logicalOp)));
  Check(parts_->PushBack(part.get()));
}

HRESULT clsExpression::AddRelationalExpr(BSTR variable, FARelationalOp relationalOp, BSTR value,
                                         FALogicalOp logicalOp) {
  return guarded([&] {
    // The std::string arguments select the throwing overload, not this one again. The conversions
    // stand inside the guard so that their exceptions are caught too.
    AddRelationalExpr(platform::fromBstr(variable), relationalOp, platform::fromBstr(value), logicalOp);
    return S_OK;
  });
}

HRESULT clsExpression::Clear() {
  return guarded([&] {
    Check(parts_->Clear());
    return S_OK;
  });
}

HRESULT clsExpression::get_Text(BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  // The out pointer is already null at this point, so a failure while building the text leaves the
  // caller nothing to free.
  return guarded([&] { return platform::putBstr(pVal, Text()); });
}

HRESULT clsExpression::get_Parts(int32_t Index, IFAExpressionPart** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  // detach hands the part's reference to the caller, who must release it. An index outside the
  // range is no error here: the answer is S_OK with a null part.
  return guarded([&] {
    *pVal = Parts(Index).detach();
    return S_OK;
  });
}
