#pragma once
// The graph view control's nodes by index or key.
#include "GraphNode.h"

inline constexpr CLSID CLSID_Nodes = {0x336BC8DE, 0x6E00, 0x44EB, {0x87, 0xCC, 0xFF, 0x93, 0x13, 0xB3, 0x46, 0x97}};
inline constexpr IID IID_Nodes = {0x2CF2EC13, 0x3B16, 0x445A, {0xB4, 0x06, 0x43, 0x7D, 0x83, 0x1B, 0x74, 0x2D}};

class Nodes : public IDispatch {
 public:
  // Label, Left, Top and Tag may be missing (VT_ERROR with DISP_E_PARAMNOTFOUND).
  virtual HRESULT Add(BSTR key, int32_t imageIndex, VARIANT label, VARIANT left, VARIANT top, VARIANT tag,
                      GraphNode** node) = 0;
  virtual HRESULT get_Item(VARIANT indexKey, GraphNode** node) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT Remove(VARIANT indexKey) = 0;
  virtual HRESULT get_NewEnum(IUnknown** enumerator) = 0;
  virtual HRESULT Clear() = 0;
};
