/*
 * Abstract automation interface to one edge, with its ids. Both ends are given as strings rather
 * than as node objects, and each of the four properties can be written as well as read.
 */
#pragma once
// An edge of the graph view control.
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_GraphEdge = {0xAEB6A81D, 0xC484, 0x40E6, {0xB6, 0x77, 0x8E, 0xDB, 0x99, 0x01, 0x1C, 0x4A}};
inline constexpr IID IID_GraphEdge = {0x4E527CED, 0x91DD, 0x440B, {0x9B, 0x6D, 0x09, 0x5A, 0x71, 0x9F, 0x86, 0xEB}};

class GraphEdge : public IDispatch {
 public:
  virtual HRESULT put_ToNode(BSTR value) = 0;
  virtual HRESULT get_ToNode(BSTR* value) = 0;
  virtual HRESULT put_FromNode(BSTR value) = 0;
  virtual HRESULT get_FromNode(BSTR* value) = 0;
  virtual HRESULT put_Label(BSTR value) = 0;
  virtual HRESULT get_Label(BSTR* value) = 0;
  virtual HRESULT put_Selected(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Selected(VARIANT_BOOL* value) = 0;
};
