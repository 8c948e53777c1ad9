/*
 * Abstract automation interface to one node, with its ids: position, selection, image, texts and a
 * caller's own tag. Width and height can be read but not set through it, and values come back
 * through pointers while the HRESULT reports the call.
 */
#pragma once
// A node of the graph view control.
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_GraphNode = {0x5A24ED47, 0x6E62, 0x421D, {0x86, 0x70, 0xE1, 0xFD, 0xCE, 0x23, 0x7F, 0x94}};
inline constexpr IID IID_GraphNode = {0x5EBAB304, 0x28A2, 0x43A0, {0xAB, 0x77, 0x6D, 0xAA, 0x08, 0xA5, 0x89, 0xA6}};

class GraphNode : public IDispatch {
 public:
  virtual HRESULT put_x(int32_t value) = 0;
  virtual HRESULT get_x(int32_t* value) = 0;
  virtual HRESULT put_y(int32_t value) = 0;
  virtual HRESULT get_y(int32_t* value) = 0;
  virtual HRESULT put_Left(float value) = 0;
  virtual HRESULT get_Left(float* value) = 0;
  virtual HRESULT put_Top(float value) = 0;
  virtual HRESULT get_Top(float* value) = 0;
  virtual HRESULT put_Selected(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Selected(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_Width(int32_t* value) = 0;
  virtual HRESULT get_Height(int32_t* value) = 0;
  virtual HRESULT put_ImageIndex(int32_t value) = 0;
  virtual HRESULT get_ImageIndex(int32_t* value) = 0;
  virtual HRESULT put_Key(BSTR value) = 0;
  virtual HRESULT get_Key(BSTR* value) = 0;
  virtual HRESULT put_Label(BSTR value) = 0;
  virtual HRESULT get_Label(BSTR* value) = 0;
  virtual HRESULT put_ToolTipText(BSTR value) = 0;
  virtual HRESULT get_ToolTipText(BSTR* value) = 0;
  virtual HRESULT put_Tag(VARIANT value) = 0;
  // By COM convention putref takes an assignment of an object reference and put one of a plain
  // value, so a Tag needs both.
  virtual HRESULT putref_Tag(VARIANT value) = 0;
  virtual HRESULT get_Tag(VARIANT* value) = 0;
  virtual HRESULT Move(int32_t dx, int32_t dy) = 0;
  virtual HRESULT Refresh() = 0;
  // The answer comes back in result, apart from the HRESULT of the call.
  virtual HRESULT EnsureVisible(VARIANT_BOOL* result) = 0;
};
