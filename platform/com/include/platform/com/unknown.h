#pragma once
// The root interface of every object and the class factory that makes objects of one class.
#include <cstdint>

#include "platform/com/guid.h"

using ULONG = uint32_t;

extern const IID IID_IUnknown;
extern const IID IID_IClassFactory;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;
};
