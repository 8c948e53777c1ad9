#pragma once
// Type information built from the member tables (dispatchtable.h): one object per interface
// (its members with their DISPIDs, kinds, parameters, hidden flags and help strings) and one per
// class (its interfaces, the default one and the default source), for GetTypeInfo and
// IProvideClassInfo2. The objects describe static tables and own nothing else.
#include <cstdint>
#include <span>

#include "platform/com/dispatchtable.h"

extern const IID IID_ITypeInfo;
extern const IID IID_IProvideClassInfo;
extern const IID IID_IProvideClassInfo2;

using HREFTYPE = uint32_t;

enum TYPEKIND : uint16_t { TKIND_ENUM = 0, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH, TKIND_COCLASS };

constexpr int32_t IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr int32_t IMPLTYPEFLAG_FSOURCE = 0x2;
constexpr uint16_t FUNCFLAG_FHIDDEN = 0x40;
constexpr uint32_t GUIDKIND_DEFAULT_SOURCE_DISP_IID = 1;

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  uint16_t cFuncs;
  uint16_t cImplTypes;
  uint32_t wTypeFlags;
};

struct ELEMDESC {
  VARTYPE vt;
  uint16_t paramFlags;  // PARAMFLAG_* (dispatchtable.h)
};

struct FUNCDESC {
  MEMBERID memid;
  uint16_t invkind;  // DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
  int16_t cParams;
  int16_t cParamsOpt;
  ELEMDESC* lprgelemdescParam;
  ELEMDESC elemdescFunc;  // the result; VT_EMPTY when there is none
  uint16_t wFuncFlags;
};

class ITypeInfo : public IUnknown {
 public:
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  // Members in table order (an interface); E_INVALIDARG past the end or for a class.
  virtual HRESULT GetFuncDesc(uint32_t index, FUNCDESC** desc) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
  // The member's name, then its parameters' names.
  virtual HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t maxNames, uint32_t* count) = 0;
  virtual HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, MEMBERID* ids) = 0;
  // MEMBERID_NIL (-1) asks for the type itself. Any output may be null.
  virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, uint32_t* helpContext, BSTR* helpFile) = 0;
  // The interfaces of a class.
  virtual HRESULT GetRefTypeOfImplType(uint32_t index, HREFTYPE* ref) = 0;
  virtual HRESULT GetImplTypeFlags(uint32_t index, int32_t* flags) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
};

constexpr MEMBERID MEMBERID_NIL = -1;

class IProvideClassInfo : public IUnknown {
 public:
  virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;
};

class IProvideClassInfo2 : public IProvideClassInfo {
 public:
  virtual HRESULT GetGUID(uint32_t kind, GUID* guid) = 0;
};

namespace platform {

struct ClassInterface {
  const DispInterface* table;
  uint32_t typeFlags;  // TYPEFLAG_* (typelib.h)
  int32_t implFlags;   // IMPLTYPEFLAG_*
};

struct ClassDescription {
  const char* name;
  const CLSID* clsid;
  const char* helpString;
  std::span<const ClassInterface> interfaces;
};

HRESULT createInterfaceTypeInfo(const DispInterface& table, uint32_t typeFlags, ITypeInfo** out);
HRESULT createClassTypeInfo(const ClassDescription& description, ITypeInfo** out);
// The default source interface of a class: the one flagged default and source.
const DispInterface* defaultSourceInterface(const ClassDescription& description);
// IProvideClassInfo2::GetGUID of a class so described: the default source interface's identifier
// for GUIDKIND_DEFAULT_SOURCE_DISP_IID, E_INVALIDARG (and GUID_NULL) for any other kind.
HRESULT classInfoGuid(const ClassDescription& description, uint32_t kind, GUID* guid);

}  // namespace platform
