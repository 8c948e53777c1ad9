#pragma once
// File monikers, as far as paths are asked of them: the display name of a path and the relative
// path from one file to another. Paths are POSIX; a moniker's path is taken as it is given.
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

extern const IID IID_IMoniker;
extern const IID IID_IBindCtx;

constexpr HRESULT MK_S_HIM = 0x000401E2;

class IBindCtx : public IUnknown {};

class IMoniker : public IUnknown {
 public:
  // The path of other as seen from this moniker's file (its folder is the starting point): ".."
  // for each folder to climb, then the rest of other's path, joined by "/". MK_S_HIM, with other
  // itself as the result, when one path is absolute and the other relative, or other is not a
  // file moniker.
  virtual HRESULT RelativePathTo(IMoniker* other, IMoniker** relative) = 0;
  // The path as a new string of the task allocator (CoTaskMemFree).
  virtual HRESULT GetDisplayName(IBindCtx* context, IMoniker* left, OLECHAR** name) = 0;
};

// E_INVALIDARG for a null path.
HRESULT CreateFileMoniker(LPCOLESTR path, IMoniker** moniker);
HRESULT CreateBindCtx(uint32_t reserved, IBindCtx** context);
