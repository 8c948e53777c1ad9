/*
 * Serves IDispatch from a table that describes an interface's members. GetIDsOfNames turns a
 * member name into its identifier and parameter names into positions. Invoke finds the member by
 * identifier and kind, lines the caller's arguments up with its parameters in a CallFrame,
 * converts them where types differ and calls the member's thunk. The result, or the error
 * information the member left, then goes back to the caller. Conversion failures are reported with
 * the index of the offending argument.
 */
#include "platform/com/dispatchtable.h"

#include <cstring>
#include <new>
#include <vector>

#include "platform/com/errorinfo.h"

namespace platform {

namespace {

// Folds A to Z only, independent of the locale; characters beyond ASCII all become one value.
char lowerAscii(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char>(c - u'A' + 'a');
  return c < 0x80 ? static_cast<char>(c) : '\x80';
}

bool nameEquals(const char* name, const char16_t* wide) {
  size_t i = 0;
  for (; name[i] != '\0' && wide[i] != u'\0'; ++i) {
    // Needed because lowerAscii folds all characters beyond ASCII together, which would make
    // different ones look equal.
    if (static_cast<unsigned char>(name[i]) >= 0x80 || wide[i] >= 0x80) return false;
    if (lowerAscii(static_cast<char16_t>(name[i])) != lowerAscii(wide[i])) return false;
  }
  // Both names must end here, or a prefix such as Na would match Name.
  return name[i] == '\0' && wide[i] == u'\0';
}

bool nameEquals(const char* a, const char* b) {
  size_t i = 0;
  for (; a[i] != '\0' && b[i] != '\0'; ++i) {
    if (lowerAscii(static_cast<unsigned char>(a[i])) != lowerAscii(static_cast<unsigned char>(b[i]))) return false;
  }
  return a[i] == '\0' && b[i] == '\0';
}

// This error value in place of an argument is how automation clients mark one they leave out.
bool isMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Storage for one call: where each parameter's value comes from, the values handed to the
// method (those converted here are owned and cleared afterwards), and the result. Members have few
// parameters: up to kInline of them need no allocation.
class CallFrame {
 public:
  static constexpr size_t kInline = 8;

  explicit CallFrame(size_t slotCount) : count_(slotCount) {
    // The vectors are sized before the loop, because place() and slot() choose their storage by
    // count_ alone.
    if (count_ > kInline) {
      extra_.resize(count_);
      extraSlots_.resize(count_);
    }
    for (size_t i = 0; i < count_; ++i) {
      place(i) = Place{};
      VariantInit(&slot(i));
    }
    VariantInit(&result);
  }
  ~CallFrame() {
    for (size_t i = 0; i < count_; ++i) {
      // Slots that merely repeat a caller's argument are left alone; clearing one would free a
      // string the caller still owns.
      if (owned(i)) VariantClear(&slot(i));
    }
    VariantClear(&result);
  }
  CallFrame(const CallFrame&) = delete;
  CallFrame& operator=(const CallFrame&) = delete;

  // The element of rgvarg that feeds parameter i (-1: none).
  int64_t& source(size_t i) { return place(i).source; }
  bool& owned(size_t i) { return place(i).owned; }
  // The slots lie side by side in either storage, so the thunk can take them as one array.
  VARIANT* slots() { return count_ > kInline ? extraSlots_.data() : slots_; }
  VARIANT& slot(size_t i) { return slots()[i]; }

  VARIANT result;

 private:
  struct Place {
    int64_t source = -1;
    bool owned = false;
  };
  Place& place(size_t i) { return count_ > kInline ? extra_[i] : places_[i]; }

  size_t count_;
  Place places_[kInline];
  VARIANT slots_[kInline];
  std::vector<Place> extra_;
  std::vector<VARIANT> extraSlots_;
};

// Fills in for an omitted argument: a declared default is converted from its text, so "5" for a
// 32-bit integer becomes 5; a VARIANT without a default gets the missing-argument mark; another
// type gets what an empty value converts to, such as 0. The caller of this function has to clear
// out.
HRESULT defaultFor(const DispParam& param, VARIANT& out) {
  VariantInit(&out);
  if (param.flags & PARAMFLAG_FHASDEFAULT) {
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = toBstr(param.defaultValue == nullptr ? "" : param.defaultValue);
    if (text.bstrVal == nullptr) return E_OUTOFMEMORY;
    const VARTYPE base = param.vt & VT_TYPEMASK;
    HRESULT hr = base == VT_VARIANT ? VariantCopy(&out, &text) : VariantChangeType(&out, &text, 0, base);
    VariantClear(&text);
    return hr;
  }
  if (param.vt == VT_VARIANT) {
    out.vt = VT_ERROR;
    out.scode = DISP_E_PARAMNOTFOUND;
    return S_OK;
  }
  VARIANT empty;
  VariantInit(&empty);
  return VariantChangeType(&out, &empty, 0, param.vt & VT_TYPEMASK);
}

// A by-reference value for the slot of an in/out parameter of type vt (VT_BYREF|base).
void byrefTo(VARIANT& slot, VARTYPE base, VARIANT& storage) {
  VariantInit(&slot);
  slot.vt = VT_BYREF | base;
  if (base == VT_VARIANT) {
    slot.pvarVal = &storage;
  } else {
    slot.byref = &storage.lVal;  // every member of the union starts at the same address
  }
}

}  // namespace

const DispMember* findMember(const DispInterface& table, const char* name) {
  if (name == nullptr) return nullptr;
  for (const DispMember& member : table.members) {
    if (nameEquals(member.name, name)) return &member;
  }
  return nullptr;
}

// A getter and a setter can share an identifier, so kind decides between them; one common bit is
// enough.
const DispMember* findMember(const DispInterface& table, DISPID id, uint16_t kind) {
  for (const DispMember& member : table.members) {
    if (member.id == id && (member.kind & kind) != 0) return &member;
  }
  return nullptr;
}

HRESULT dispatchGetIDsOfNames(const DispInterface& table, OLECHAR** names, uint32_t count, DISPID* ids) {
  if (count == 0) return S_OK;
  if (names == nullptr || ids == nullptr) return E_INVALIDARG;
  // Set before the lookup, so a failure leaves no id unassigned.
  for (uint32_t i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  if (names[0] == nullptr) return DISP_E_UNKNOWNNAME;
  // The getter and setter share a name; parameters are named after the member that has the most.
  const DispMember* found = nullptr;
  for (const DispMember& member : table.members) {
    if (!nameEquals(member.name, names[0])) continue;
    // A setter has the new value as an extra parameter, so its list also covers the getter's
    // names. Only a longer list replaces the choice; on a tie the first in the table stays.
    if (found == nullptr || member.params.size() > found->params.size()) found = &member;
  }
  if (found == nullptr) return DISP_E_UNKNOWNNAME;
  ids[0] = found->id;
  HRESULT hr = S_OK;
  // An unknown parameter name does not stop the loop: the other names still get their positions,
  // and the call as a whole answers DISP_E_UNKNOWNNAME.
  for (uint32_t i = 1; i < count; ++i) {
    for (size_t p = 0; p < found->params.size(); ++p) {
      if (names[i] != nullptr && found->params[p].name != nullptr && nameEquals(found->params[p].name, names[i]))
        ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

namespace {

// Does the work of one call: choose the member, map arguments to parameters, fill the slots, run
// the thunk, hand back the result. Each early return relies on the frame's destructor to clear
// what has been converted so far. It may throw, which dispatchInvoke catches.
HRESULT invokeMember(const DispInterface& table, void* self, DISPID id, uint16_t flags, DISPPARAMS* params,
                     VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
  if (params == nullptr) return E_INVALIDARG;
  const bool isPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  // A caller may set both the method and the property-get flag when its syntax does not tell them
  // apart; the mask then accepts either kind.
  const DispMember* member = findMember(table, id, isPut ? (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
                                                         : (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)));
  if (member == nullptr) {
    // A put of a property without a setter of that kind: try the other put kind.
    if (isPut) member = findMember(table, id, DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  }
  const size_t paramCount = member->params.size();
  const uint32_t named = params->cNamedArgs;
  if (params->cArgs < named || (params->cArgs > 0 && params->rgvarg == nullptr) ||
      (named > 0 && params->rgdispidNamedArgs == nullptr))
    return E_INVALIDARG;
  const uint32_t positional = params->cArgs - named;
  if (positional > paramCount) return DISP_E_BADPARAMCOUNT;

  const bool hasResult = member->resultVt != VT_EMPTY;
  // A member with a result gets one more slot, after its parameters, through which the method
  // writes it.
  CallFrame frame(paramCount + (hasResult ? 1 : 0));
  // Automation passes arguments last first, with the named ones in front. With three arguments of
  // which one is named, parameter 0 reads rgvarg[2], parameter 1 reads rgvarg[1], and rgvarg[0] is
  // the named one.
  for (uint32_t k = 0; k < positional; ++k) frame.source(k) = static_cast<int64_t>(params->cArgs) - 1 - k;
  for (uint32_t j = 0; j < named; ++j) {
    DISPID target = params->rgdispidNamedArgs[j];
    // A property put names its new value with this special identifier instead of a position; it
    // always belongs to the last parameter, after any indexes.
    if (target == DISPID_PROPERTYPUT && isPut && paramCount > 0) target = static_cast<DISPID>(paramCount - 1);
    // A source other than -1 means the parameter already has an argument, so giving it both by
    // position and by name is refused.
    if (target < 0 || static_cast<size_t>(target) >= paramCount || frame.source(target) != -1) {
      if (argumentError != nullptr) *argumentError = j;
      return DISP_E_PARAMNOTFOUND;
    }
    frame.source(target) = j;
  }

  for (size_t p = 0; p < paramCount; ++p) {
    const DispParam& param = member->params[p];
    VARIANT& slot = frame.slot(p);
    const int64_t source = frame.source(p);
    const VARIANT* given = source >= 0 ? &params->rgvarg[source] : nullptr;
    if (given == nullptr || isMissing(*given)) {
      // A required parameter can be absent in two ways: with no argument at all the count is
      // wrong, while an explicit missing mark can be reported with its index.
      if ((param.flags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) == 0) {
        if (given == nullptr) return DISP_E_BADPARAMCOUNT;
        if (argumentError != nullptr) *argumentError = static_cast<uint32_t>(source);
        return DISP_E_PARAMNOTOPTIONAL;
      }
      if (param.vt & VT_BYREF) {
        // An optional in/out parameter left out: the method works on a value of its own.
        return DISP_E_PARAMNOTOPTIONAL;
      }
      const HRESULT hr = defaultFor(param, slot);
      if (FAILED(hr)) return hr;
      // From here on the frame clears the slot; a default may hold a string allocated for this
      // call.
      frame.owned(p) = true;
      continue;
    }
    const uint32_t argIndex = static_cast<uint32_t>(source);
    if (param.vt & VT_BYREF) {
      if (param.vt == (VT_BYREF | VT_VARIANT) && (given->vt & VT_BYREF) == 0) {
        slot.vt = VT_BYREF | VT_VARIANT;
        // The method gets the caller's own VARIANT, so whatever it writes shows up in the argument
        // array.
        slot.pvarVal = const_cast<VARIANT*>(given);
        continue;
      }
      // By-reference types must match exactly: a converted copy would take the method's writes,
      // and the caller's variable would not change.
      if (given->vt != param.vt || given->byref == nullptr) {
        if (argumentError != nullptr) *argumentError = argIndex;
        return DISP_E_TYPEMISMATCH;
      }
      slot = *given;
      continue;
    }
    if (param.vt == VT_VARIANT || given->vt == param.vt) {
      slot = *given;  // passed as it came (the caller keeps it): in parameters are only read
      continue;
    }
    // A 16-bit integer given for a 32-bit parameter, for example, is widened into the slot, and
    // the caller's argument stays as it was.
    const HRESULT hr = VariantChangeType(&slot, given, 0, param.vt);
    if (FAILED(hr)) {
      if (argumentError != nullptr) *argumentError = argIndex;
      return hr;
    }
    frame.owned(p) = true;
  }
  if (hasResult) {
    // Apart from a VARIANT result, the method writes only the bare value through the pointer, so
    // the type has to be set beforehand.
    frame.result.vt = member->resultVt == VT_VARIANT ? static_cast<VARTYPE>(VT_EMPTY) : member->resultVt;
    byrefTo(frame.slot(paramCount), member->resultVt, frame.result);
  }

  const HRESULT hr = member->thunk(self, frame.slots());
  if (FAILED(hr)) {
    // Without a place for the details the caller gets the member's own code; otherwise that code
    // moves into scode and the call answers DISP_E_EXCEPTION.
    if (exception == nullptr) return hr;
    *exception = EXCEPINFO{};
    exception->scode = hr;
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK) {
      // The strings fetched here pass to the caller, who frees them.
      info->GetSource(&exception->bstrSource);
      info->GetDescription(&exception->bstrDescription);
      info->GetHelpFile(&exception->bstrHelpFile);
      info->GetHelpContext(&exception->dwHelpContext);
      info->Release();
    }
    return DISP_E_EXCEPTION;
  }
  if (hasResult && result != nullptr) {
    // The caller's VARIANT must be initialised, because its old content is released first. The
    // result is then moved, not copied.
    VariantClear(result);
    *result = frame.result;
    // Without this the frame's destructor would free the string or object just handed to the
    // caller.
    VariantInit(&frame.result);
  }
  return hr;
}

}  // namespace

HRESULT dispatchInvoke(const DispInterface& table, void* self, DISPID id, uint16_t flags, DISPPARAMS* params,
                       VARIANT* result, EXCEPINFO* exception, uint32_t* argumentError) {
  // Clears what an earlier call left on the thread, so error information found after a failure
  // comes from this call.
  SetErrorInfo(0, nullptr);
  // The argument frame is built before any member's own guard runs: nothing may escape Invoke.
  try {
    return invokeMember(table, self, id, flags, params, result, exception, argumentError);
  } catch (const std::bad_alloc&) {
    // The frame's vectors can throw this when a call needs more than eight slots.
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace platform
