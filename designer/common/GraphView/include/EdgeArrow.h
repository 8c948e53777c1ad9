/*
 * Abstract automation interface, with its class and interface ids, for placing, turning and sizing
 * an arrow head. Width, height, indent and scale can be read back through pointers, while the tip
 * and the angle can only be set; every call reports through its HRESULT.
 */
#pragma once
// The arrow head the graph view control draws at the end of its edges.
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_EdgeArrow = {0x6EFA424A, 0x5BFE, 0x414A, {0x96, 0x68, 0xE3, 0x3D, 0x90, 0x23, 0xC8, 0xD1}};
inline constexpr IID IID_EdgeArrow = {0x2D50CBE6, 0x8EA5, 0x4BF3, {0xAD, 0x9E, 0x7D, 0xC8, 0xA2, 0x01, 0x55, 0xAC}};

class EdgeArrow : public IDispatch {
 public:
  virtual HRESULT put_Tip(int32_t x, int32_t y) = 0;
  virtual HRESULT put_Width(int32_t value) = 0;
  virtual HRESULT get_Width(int32_t* value) = 0;
  virtual HRESULT put_Height(int32_t value) = 0;
  virtual HRESULT get_Height(int32_t* value) = 0;
  virtual HRESULT put_Indent(int32_t value) = 0;
  virtual HRESULT get_Indent(int32_t* value) = 0;
  virtual HRESULT put_ScaleFactor(float value) = 0;
  virtual HRESULT get_ScaleFactor(float* value) = 0;
  virtual HRESULT put_Angle(double value) = 0;
};
