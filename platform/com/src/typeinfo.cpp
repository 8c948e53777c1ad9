/*
 * Answers ITypeInfo questions from static description tables. One TableTypeInfo describes either a
 * dispatch interface, through its member table, or a class, through its list of interfaces; the
 * create functions choose which by passing one pointer and leaving the other null. A class type
 * info hands out references that are plain positions in its interface list, and GetRefTypeInfo
 * turns such a position into a new interface type info. Tables are pointed at and not copied, so
 * they must outlive the objects made from them.
 */
#include "platform/com/typeinfo.h"

#include <new>

#include "platform/com/standaloneobject.h"
#include "platform/com/typelib.h"

// These are the fixed ids callers ask for by value, so each byte matters: with one changed, no
// query for the interface would match.
const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IProvideClassInfo2 = {0xA6BC3AC0, 0xDBAA, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

namespace platform {
namespace {

// A null out means the caller doesn't want the text and counts as success. A missing text becomes
// an empty string, so null is left to mean that memory ran out. The caller owns the string.
HRESULT putText(BSTR* out, const char* text) {
  if (out == nullptr) return S_OK;
  *out = toBstr(text == nullptr ? "" : text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// Exactly one of table_ and class_ is set. Methods about members therefore test table_, and
// methods about implemented interfaces test class_.
class TableTypeInfo final : public StandaloneObject<ITypeInfo, IID_ITypeInfo> {
 public:
  TableTypeInfo(const DispInterface* table, uint32_t typeFlags, const ClassDescription* klass)
      : table_(table), typeFlags_(typeFlags), class_(klass) {}

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (attr == nullptr) return E_POINTER;
    *attr = new (std::nothrow) TYPEATTR{};
    if (*attr == nullptr) return E_OUTOFMEMORY;
    if (class_ != nullptr) {
      (*attr)->guid = *class_->clsid;
      (*attr)->typekind = TKIND_COCLASS;
      (*attr)->cImplTypes = static_cast<uint16_t>(class_->interfaces.size());
    } else {
      (*attr)->guid = *table_->iid;
      (*attr)->typekind = TKIND_DISPATCH;
      (*attr)->cFuncs = static_cast<uint16_t>(table_->members.size());
    }
    (*attr)->wTypeFlags = typeFlags_;
    return S_OK;
  }
  // The attributes were allocated with new in GetTypeAttr, so they have to come back here and not
  // go to another allocator.
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  // The index is a position in the member table, not a member id. A class has no members of its
  // own, so each index fails there.
  HRESULT GetFuncDesc(uint32_t index, FUNCDESC** desc) override {
    if (desc == nullptr) return E_POINTER;
    *desc = nullptr;
    if (table_ == nullptr || index >= table_->members.size()) return E_INVALIDARG;
    const DispMember& member = table_->members[index];
    auto* out = new (std::nothrow) FUNCDESC{};
    ELEMDESC* params = member.params.empty() ? nullptr : new (std::nothrow) ELEMDESC[member.params.size()];
    // Both allocations are checked together. Deleting a null pointer does nothing, so whichever
    // one succeeded is freed.
    if (out == nullptr || (!member.params.empty() && params == nullptr)) {
      delete out;
      delete[] params;
      return E_OUTOFMEMORY;
    }
    out->memid = member.id;
    out->invkind = member.kind;
    out->cParams = static_cast<int16_t>(member.params.size());
    for (size_t i = 0; i < member.params.size(); ++i) {
      params[i] = {member.params[i].vt, member.params[i].flags};
      // Optional parameters are counted in both fields: three parameters of which one is optional
      // give cParams 3 and cParamsOpt 1.
      if ((member.params[i].flags & PARAMFLAG_FOPT) != 0) ++out->cParamsOpt;
    }
    out->lprgelemdescParam = params;
    out->elemdescFunc = {member.resultVt, 0};
    out->wFuncFlags = member.hidden ? FUNCFLAG_FHIDDEN : 0;
    *desc = out;
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC* desc) override {
    if (desc == nullptr) return;
    // The parameter array belongs to the description and is reachable only through it, so it is
    // freed first.
    delete[] desc->lprgelemdescParam;
    delete desc;
  }

  // Fills in the member's name and then its parameters' names in order. With room for 2 and a
  // member of three named parameters, the caller gets the member and the first parameter, and
  // count is 2.
  HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) override {
    if (names == nullptr || count == nullptr) return E_POINTER;
    *count = 0;
    const DispMember* member = anyKind(id);
    if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (maxNames == 0) return S_OK;
    if (FAILED(putText(&names[0], member->name))) return E_OUTOFMEMORY;
    *count = 1;
    for (const DispParam& param : member->params) {
      // An unnamed parameter ends the list, since skipping it would shift the later names away
      // from their positions.
      if (*count >= maxNames || param.name == nullptr) break;
      // Here count still tells how many names were stored before memory ran out; those belong to
      // the caller.
      if (FAILED(putText(&names[*count], param.name))) return E_OUTOFMEMORY;
      ++*count;
    }
    return S_OK;
  }
  HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, MEMBERID* ids) override {
    if (table_ == nullptr) return DISP_E_UNKNOWNNAME;
    return dispatchGetIDsOfNames(*table_, names, count, ids);
  }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, uint32_t* helpContext, BSTR* helpFile) override {
    if (helpContext != nullptr) *helpContext = 0;
    if (helpFile != nullptr) *helpFile = nullptr;
    // class_ has to be tested before table_ is read, because table_ is null in a class type info.
    const char* typeName = class_ != nullptr ? class_->name : table_->name;
    const char* typeHelp = class_ != nullptr ? class_->helpString : table_->helpString;
    // MEMBERID_NIL asks about the type itself; any other id is looked up among the members, which
    // fails for a class.
    if (id == MEMBERID_NIL) {
      HRESULT hr = putText(name, typeName);
      if (SUCCEEDED(hr)) hr = putText(doc, typeHelp);
      return hr;
    }
    const DispMember* member = anyKind(id);
    if (member == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    HRESULT hr = putText(name, member->name);
    if (SUCCEEDED(hr)) hr = putText(doc, member->helpString);
    return hr;
  }
  // The reference is simply the index, so it has meaning only for a type info of the same class.
  // An interface type info has none to give.
  HRESULT GetRefTypeOfImplType(uint32_t index, HREFTYPE* ref) override {
    if (ref == nullptr) return E_POINTER;
    if (class_ == nullptr || index >= class_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *ref = index;
    return S_OK;
  }
  HRESULT GetImplTypeFlags(uint32_t index, int32_t* flags) override {
    if (flags == nullptr) return E_POINTER;
    if (class_ == nullptr || index >= class_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = class_->interfaces[index].implFlags;
    return S_OK;
  }
  // Builds a new object on each call, with the flags listed for that interface in the class; the
  // caller releases it.
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (class_ == nullptr || ref >= class_->interfaces.size()) return TYPE_E_ELEMENTNOTFOUND;
    return createInterfaceTypeInfo(*class_->interfaces[ref].table, class_->interfaces[ref].typeFlags, info);
  }

 private:
  // Returns the first member with the id, whatever its invoke kind. The accessors of a property
  // usually share one id, so the name and help text come from whichever stands first in the table.
  const DispMember* anyKind(MEMBERID id) const {
    if (table_ == nullptr) return nullptr;
    for (const DispMember& member : table_->members)
      if (member.id == id) return &member;
    return nullptr;
  }

  const DispInterface* table_;
  uint32_t typeFlags_;
  const ClassDescription* class_;
};

// The reference added here is the caller's. On failure *out is null, provided out itself isn't.
HRESULT make(const DispInterface* table, uint32_t flags, const ClassDescription* klass, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* info = new (std::nothrow) TableTypeInfo(table, flags, klass);
  if (info == nullptr) return E_OUTOFMEMORY;
  info->AddRef();
  *out = info;
  return S_OK;
}

}  // namespace

HRESULT createInterfaceTypeInfo(const DispInterface& table, uint32_t typeFlags, ITypeInfo** out) {
  return make(&table, typeFlags, nullptr, out);
}

// Describes the table as a dual interface, for callers that have no type flags of their own to
// give.
HRESULT dispatchTypeInfo(const DispInterface& table, ITypeInfo** out) {
  return createInterfaceTypeInfo(table, kDualInterfaceFlags, out);
}

HRESULT createClassTypeInfo(const ClassDescription& description, ITypeInfo** out) {
  return make(nullptr, 0, &description, out);
}

const DispInterface* defaultSourceInterface(const ClassDescription& description) {
  for (const ClassInterface& entry : description.interfaces) {
    // Both bits must be set. Testing for either one would also accept the default incoming
    // interface, or a source interface that isn't the default.
    if ((entry.implFlags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) == (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE))
      return entry.table;
  }
  return nullptr;
}

// Answers only the request for the default event interface. The guid is set to GUID_NULL first, so
// it holds a defined value when the kind is unknown or the class has no such interface.
HRESULT classInfoGuid(const ClassDescription& description, uint32_t kind, GUID* guid) {
  if (guid == nullptr) return E_POINTER;
  *guid = GUID_NULL;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
  const DispInterface* source = defaultSourceInterface(description);
  if (source == nullptr) return E_INVALIDARG;
  *guid = *source->iid;
  return S_OK;
}

}  // namespace platform
