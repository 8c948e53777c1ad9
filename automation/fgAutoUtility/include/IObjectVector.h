/*
 * Gives automation clients a growable list of COM objects, reached by index, from either end or
 * through an enumerator. Indexes start at 1, so the first element is Item(1) and loops run up to
 * and including Size. By the COM rule, an object pointer handed out comes with a reference that
 * the caller releases.
 */
#pragma once
// The designer's one-based vector of object references; every stored entry holds one reference.
// Dual interface IObjectVector of class ObjectVector.
#include <cstdint>

#include "platform/com/dispatch.h"

// {E43DF85F-B570-4D7C-B043-5393897C43A0}
inline const IID IID_IObjectVector = {0xE43DF85F, 0xB570, 0x4D7C, {0xB0, 0x43, 0x53, 0x93, 0x89, 0x7C, 0x43, 0xA0}};
// {12BE414B-73D8-457B-87DE-B2709B8DA7EF}
inline const CLSID CLSID_ObjectVector = {0x12BE414B, 0x73D8, 0x457B, {0x87, 0xDE, 0xB2, 0x70, 0x9B, 0x8D, 0xA7, 0xEF}};

class IObjectVector : public IDispatch {
 public:
  // By automation convention this is the member behind For Each: it supplies the enumerator object
  // that a script engine steps through.
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT Item(int32_t Index, IUnknown** ppItem) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Insert(IUnknown* Item, int32_t Index, int32_t n) = 0;
  virtual HRESULT get_Empty(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT PushBack(IUnknown* Item) = 0;
  virtual HRESULT get_Size(int32_t* pVal) = 0;
  virtual HRESULT get_MaxSize(int32_t* pVal) = 0;
  virtual HRESULT Resize(int32_t n) = 0;
  virtual HRESULT At(int32_t Index, IUnknown** ppItem) = 0;
  virtual HRESULT get_Capacity(int32_t* pVal) = 0;
  virtual HRESULT Reserve(int32_t n) = 0;
  virtual HRESULT get_Front(IUnknown** pVal) = 0;
  virtual HRESULT get_Back(IUnknown** pVal) = 0;
  virtual HRESULT PopBack() = 0;
  virtual HRESULT SwapItems(int32_t FirstIndex, int32_t SecondIndex) = 0;
  virtual HRESULT Erase(int32_t FirstIndex, int32_t LastIndex) = 0;
  virtual HRESULT Copy(IObjectVector* VectorToCopy) = 0;
  virtual HRESULT MoveItem(int32_t CurrentIndex, int32_t NewIndex) = 0;
};
